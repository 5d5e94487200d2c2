/*
 * Builds a 3D scene as plain data: models, a particle system and ini documents. Box makes six
 * calls to Face, which appends corners and triangles to a part, and Single wraps one finished part
 * into a model. Up is negative z and the ground lies at z = 0, so things standing on it have
 * negative heights. Motion is baked frame by frame: the robot's in part matrices, the cloth's in
 * whole vertex sets, the fountain's in particle positions. The ini documents refer to models,
 * parts, cameras and the light by name only, so a rename has to be made in both places.
 */
#include "gen/scene3d.h"

#include <cmath>

#include "gen/art3d.h"

namespace demo {

namespace {

using V3 = std::array<float, 3>;

V3 Add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V3 Scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
V3 Cross(V3 a, V3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// A square face around c spanned by u and v (half sizes included); it faces u x v, the
// side from which its corners run counter-clockwise on the screen (the side the device
// draws and picking hits). The texture repeats `tiles` times.
void Face(kt::M3DPart& part, std::size_t slot, V3 c, V3 u, V3 v, float tiles = 1.f) {
    // u and v must be non-zero and not parallel, or the length below is zero and the division
    // fails. For the ground, u = (0, 10, 0) and v = (10, 0, 0) give (0, 0, -100), so the normal is
    // (0, 0, -1), straight up.
    V3 n = Cross(u, v);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    n = Scale(n, 1.f / len);
    // Taken before the corners are pushed, so the indices stay right when a part already holds
    // other faces. Indices are 16-bit, which limits a part to 65536 vertices.
    const auto base = std::uint16_t(part.vertices.size());
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // Corner i + 2j: 0 is c - u - v, 1 is c + u - v, 2 is c - u + v and 3 is c + u + v.
            // Each face adds its own four corners, since faces meeting at an edge need different
            // normals there.
            const V3 p = Add(Add(c, Scale(u, i ? 1.f : -1.f)), Scale(v, j ? 1.f : -1.f));
            part.vertices.push_back({p[0], p[1], p[2], n[0], n[1], n[2], 0xFFFFFFFF, i * tiles, j * tiles});
        }
    // Slots already present keep their picture and key; slots added here are default ones, so
    // callers set theirs up first.
    if (part.slots.size() <= slot) part.slots.resize(slot + 1);
    // Both triangles share the edge between corners 1 and 2 and run the same way round; reversing
    // one would turn it away from the other.
    part.slots[slot].faces.push_back({base, std::uint16_t(base + 2), std::uint16_t(base + 1)});
    part.slots[slot].faces.push_back({std::uint16_t(base + 2), std::uint16_t(base + 3), std::uint16_t(base + 1)});
}

// A box around c of half sizes h; slots[k] takes the faces across axis k (x, y, z).
void Box(kt::M3DPart& part, V3 c, V3 h, const std::size_t slots[3]) {
    // Swapping the two spanning vectors flips the normal: Y x Z points along +x, Z x Y along -x.
    // Each opposite pair below relies on this to face outwards.
    const V3 X{h[0], 0, 0}, Y{0, h[1], 0}, Z{0, 0, h[2]};
    Face(part, slots[0], Add(c, X), Y, Z);
    Face(part, slots[0], Add(c, Scale(X, -1)), Z, Y);
    Face(part, slots[1], Add(c, Y), Z, X);
    Face(part, slots[1], Add(c, Scale(Y, -1)), X, Z);
    Face(part, slots[2], Add(c, Z), X, Y);
    Face(part, slots[2], Add(c, Scale(Z, -1)), Y, X);
}

kt::M3DSlot Slot(const char* picture, std::uint32_t key = kt::kNoKey, std::uint32_t mips = 0) {
    kt::M3DSlot s;
    s.picture = picture;
    s.key = key;
    s.mips = mips;
    return s;
}

kt::M3DModelDesc Single(kt::M3DPart part, std::uint32_t frames = 1) {
    kt::M3DModelDesc m;
    m.frames = frames;
    // The part gets one matrix for each frame, all identity, so a model made here moves only if
    // its vertices do.
    part.matrices.assign(frames, kt::Identity());
    m.parts.push_back(std::move(part));
    return m;
}

// Row-vector matrices: p' = p x M.
kt::Matrix Multiply(const kt::Matrix& a, const kt::Matrix& b) {
    // Must start at zero, because the loops add into it. With row vectors the left factor acts
    // first: p x (a x b) applies a, then b.
    kt::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

kt::Matrix Translation(float x, float y, float z) {
    kt::Matrix m = kt::Identity();
    // The offset sits in the last row, where a row vector with w = 1 picks it up.
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

kt::Matrix RotationX(float a) {
    kt::Matrix m = kt::Identity();
    // Gives y' = y cos a - z sin a and z' = y sin a + z cos a, so a positive angle turns +y
    // towards +z.
    m[5] = std::cos(a), m[6] = std::sin(a), m[9] = -std::sin(a), m[10] = std::cos(a);
    return m;
}

constexpr float kPi = 3.14159265f;

}  // namespace

kt::M3DModelDesc GroundModel() {
    kt::M3DPart ground;
    ground.name = "ground";
    ground.slots.push_back(Slot(kCheckerTexture, kt::kNoKey, 2));
    // Half sizes of 10 make the 20 x 20 plane; 5 repeats make each texture tile 4 units wide.
    Face(ground, 0, {0, 0, 0}, {0, 10, 0}, {10, 0, 0}, 5.f);
    return Single(ground);
}

kt::M3DModelDesc CrateModel() {
    kt::M3DPart crate;
    crate.name = "crate";
    crate.slots = {Slot(kCheckerTexture), Slot(kCheckerTexture), Slot(kCheckerTexture)};
    const std::size_t slots[3] = {0, 1, 2};
    // Centred half a side above the ground, so the crate's bottom rests on z = 0.
    Box(crate, {0, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, slots);
    return Single(crate);
}

kt::M3DModelDesc RobotModel() {
    kt::M3DModelDesc m;
    m.frames = kSceneFrames;
    // All three axes map to slot 0, so each box of the robot needs a single texture slot.
    const std::size_t one[3] = {0, 0, 0};
    const struct {
        const char* name;
        V3 c, h;
    } parts[] = {
        {"body", {0, 0, -1.1f}, {0.5f, 0.3f, 1.1f}},
        {"head", {0, 0, -2.5f}, {0.3f, 0.3f, 0.3f}},
        {"leftarm", {-0.75f, 0, -1.6f}, {0.15f, 0.15f, 0.6f}},
        {"rightarm", {0.75f, 0, -1.6f}, {0.15f, 0.15f, 0.6f}},
    };
    for (const auto& p : parts) {
        kt::M3DPart part;
        part.name = p.name;
        part.slots.push_back(Slot(kCheckerTexture));
        Box(part, p.c, p.h, one);
        // Body and head get 0, which makes their angle zero and their matrices identity.
        const float side = part.name == "leftarm" ? 1.f : part.name == "rightarm" ? -1.f : 0.f;
        for (int f = 0; f < kSceneFrames; ++f) {
            // The arms swing about the shoulder (z = -2.2) in opposite directions.
            const float a = side * 0.6f * std::sin(2 * kPi * f / kSceneFrames);
            // Moves the shoulder to the origin, turns, and moves it back. At frame 15 the left
            // arm's angle is 0.6: its lower end at z = -1 goes to 1.2, turns to y = -0.68, z =
            // 0.99, and ends at z = -1.21. Frame 60 would equal frame 0, so the swing loops
            // without a jump.
            part.matrices.push_back(Multiply(Multiply(Translation(0, 0, 2.2f), RotationX(a)), Translation(0, 0, -2.2f)));
        }
        m.parts.push_back(std::move(part));
    }
    return m;
}

kt::M3DModelDesc FlagModel() {
    constexpr int kCols = 9, kRows = 5;
    auto grid = [](int f) {
        std::vector<kt::M3DVertex> v;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const float x = 1.6f * c / (kCols - 1), z = -3.f + 0.8f * r / (kRows - 1);
                // The factor x / 1.6 holds the edge at x = 0 still and lets the ripple grow to
                // 0.18 at the free edge. The phase makes one full turn in kFlagFrames, so the last
                // frame leads back into the first.
                const float wave = 0.18f * (x / 1.6f) * std::sin(4.f * x - 2 * kPi * f / kFlagFrames);
                v.push_back({x, wave, z, 0, -1, 0, 0xFFFFFFFF, float(c) / (kCols - 1), float(r) / (kRows - 1)});
            }
        return v;
    };
    kt::M3DPart flag;
    flag.name = "cloth";
    flag.vertices = grid(0);
    flag.slots.push_back(Slot(kCheckerTexture));
    for (int r = 0; r + 1 < kRows; ++r)
        for (int c = 0; c + 1 < kCols; ++c) {
            // Vertices run along a row first, so b is the next column, d the next row and e the
            // diagonal. For r = 1, c = 2 they are a = 11, b = 12, d = 20, e = 21.
            const auto a = std::uint16_t(r * kCols + c), b = std::uint16_t(a + 1), d = std::uint16_t(a + kCols), e = std::uint16_t(d + 1);
            flag.slots[0].faces.push_back({a, b, d});
            flag.slots[0].faces.push_back({d, b, e});
        }
    // Each frame has its own full vertex set in the same order as grid(0), which is why one face
    // list serves them all.
    for (int f = 0; f < kFlagFrames; ++f) flag.frameVertices.push_back(grid(f));
    return Single(flag, kFlagFrames);
}

kt::M3DModelDesc GlowModel() {
    kt::M3DPart glow;
    glow.name = "glow";
    glow.slots.push_back(Slot(kGlowTexture, 0x000000));
    // Spanned by x and z, so it stands upright and faces -y, the side both scene cameras look
    // from.
    Face(glow, 0, {0, 0, -1.f}, {0.8f, 0, 0}, {0, 0, 0.8f});
    return Single(glow);
}

kt::M3DModelDesc BlobModel() {
    kt::M3DPart blob;
    blob.name = "blob";
    blob.slots.push_back(Slot(kBlobTexture, 0xFFFFFF));
    // Lifted 0.01 off the ground, as two surfaces in the same plane would flicker through each
    // other.
    Face(blob, 0, {0, 0, -0.01f}, {0, 0.9f, 0}, {0.9f, 0, 0});
    return Single(blob);
}

kt::M3DParticleDesc FountainParticles() {
    kt::M3DParticleDesc d;
    d.frames = kSceneFrames;
    kt::M3DParticleSystem s;
    s.name = "spray";
    s.texture = kParticleTexture;
    s.key = 0x000000;
    s.columns = 4;
    s.cells = 8;
    s.cellSize = 0.25f;
    s.halfWidth = s.halfHeight = 0.3f;
    s.capacity = kFountainParticles;
    for (int f = 0; f < kSceneFrames; ++f) {
        kt::M3DParticleFrame frame;
        for (int i = 0; i < kFountainParticles; ++i) {
            // Each particle is born at its own frame and lives one cycle.
            const int age = (f - i * kSceneFrames / kFountainParticles + kSceneFrames) % kSceneFrames;
            // Adding kSceneFrames keeps the age from going negative: at f = 0, particle 100 has 0
            // - 30 + 60 = 30, so t = 1.5. As 37 and 200 share no factor, i * 37 % 200 gives each
            // particle a different heading, with neighbours in the list far apart.
            const float t = age / 20.f, heading = 2 * kPi * float(i * 37 % kFountainParticles) / kFountainParticles;
            const float speed = 0.5f + 0.3f * float(i % 5) / 4.f;
            // Peaks at 1.6 when t = 1 and is back to zero at t = 2, age 40. Older particles would
            // sink below the ground, so the height is clamped to 0 while they keep sliding
            // outwards.
            const float height = 3.2f * t - 1.6f * t * t;
            frame.positions.push_back({speed * t * std::cos(heading), speed * t * std::sin(heading), -std::max(height, 0.f)});
            frame.fades.push_back(float(age) / kSceneFrames);
        }
        s.frames.push_back(std::move(frame));
    }
    d.systems.push_back(std::move(s));
    return d;
}

kt::IniDoc RobotKeys() {
    kt::IniDoc ini;
    // In each section COUNT has to match the number of KEY entries, numbered from 0.
    ini.Add("MATERIALKEY").Add("COUNT", 3)
        .Add("KEY0", "SCRIPT_CREATEMATERIALKEY -1 0 1 1 1 1")
        .Add("KEY1", "SCRIPT_CREATEMATERIALKEY -1 59 0.8 0.9 1 1")
        .Add("KEY2", "SCRIPT_CREATEMODELMATERIALKEY 0 1 1 0 0 0");
    ini.Add("ALPHAKEY").Add("COUNT", 2)
        .Add("KEY0", "SCRIPT_CREATEALPHAKEY head -1 0")
        .Add("KEY1", "SCRIPT_CREATEMODELALPHAKEY -1 0");
    // "head" is a part name from RobotModel.
    ini.Add("DRAWKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEDRAWKEY head 0 1");
    ini.Add("PAUSEKEY").Add("COUNT", 0);
    // Front and Top are the camera names given in DemoScene, and Lamp below is its light.
    ini.Add("SWITCHKEY").Add("COUNT", 2)
        .Add("KEY0", "SCRIPT_CREATESWITCHKEY Front 0")
        .Add("KEY1", "SCRIPT_CREATESWITCHKEY Top 30");
    ini.Add("LIGHTKEY").Add("COUNT", 3)
        .Add("KEY0", "SCRIPT_CREATETURNONKEY Lamp 20 0")
        .Add("KEY1", "SCRIPT_CREATETURNONKEY Lamp 25 1")
        .Add("KEY2", "SCRIPT_CREATELIGHTRANGEAKEY Lamp 0 60");
    ini.Add("LIGHTAMBKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATELIGHTAMBKEY 0 70 70 80");
    return ini;
}

kt::IniDoc WorldKeys() {
    kt::IniDoc ini;
    ini.Add("LIGHTAMBKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATELIGHTAMBKEY 0 90 90 100");
    return ini;
}

kt::IniDoc DemoScene() {
    kt::IniDoc ini;
    // These counts must agree with the numbered sections written below.
    ini.Add("Scene").Add("Frames", kSceneFrames).Add("FrameTime", 50).Add("Objects", 7).Add("Cameras", 2)
        .Add("Lights", 1).Add("Particles", 1);
    const struct {
        const char* model;
        const char* keys;
        const char* x;
        const char* y;
        const char* heading;
        int alpha;
    } objects[] = {
        {"3D\\Robot.m3d", "3D\\Robot.ini", "0", "0", "0", 0},
        {"3D\\Ground.m3d", "3D\\World.ini", "0", "0", "0", 0},
        {"3D\\Crate.m3d", "3D\\World.ini", "2.5", "0.5", "0.4", 0},
        {"3D\\Flag.m3d", "", "-3.2", "1.5", "0", 0},
        {"3D\\Glow.m3d", "", "2.5", "-0.6", "0", 1},
        {"3D\\Blob.m3d", "", "0", "0", "0", 1},
        {"3D\\Crate.m3d", "3D\\World.ini", "-2", "3", "0", 0},
    };
    // The bound repeats the table's length and the Objects count; adding a row means changing all
    // three.
    for (int i = 0; i < 7; ++i) {
        auto& s = ini.Add("Object" + std::to_string(i));
        s.Add("Model", objects[i].model).Add("Keys", objects[i].keys).Add("X", objects[i].x).Add("Y", objects[i].y)
            .Add("Heading", objects[i].heading).Add("Alpha", objects[i].alpha);
    }
    ini.Add("Camera0").Add("Name", "Front").Add("From", "0 -9 -4.2").Add("FromEnd", "1.5 -8 -3.6").Add("To", "0 0 -1.3")
        .Add("ToEnd", "0 0 -1.3").Add("Fov", "0.9").Add("Near", "0.5").Add("Far", "60");
    // The start and end points are equal, so this view stays still, while Front's From moves to a
    // different FromEnd.
    ini.Add("Camera1").Add("Name", "Top").Add("From", "0 -3 -14").Add("FromEnd", "0 -3 -14").Add("To", "0 0 0")
        .Add("ToEnd", "0 0 0").Add("Fov", "0.9").Add("Near", "0.5").Add("Far", "60");
    ini.Add("Light0").Add("Name", "Lamp").Add("Colour", "0.3 0.3 0.27").Add("Position", "-2 -4 -5").Add("Range", "40")
        .Add("Shadow", 1);
    ini.Add("Particle0").Add("File", "3D\\Fountain.m3p").Add("X", "-2.5").Add("Y", "-1").Add("Z", "0");
    return ini;
}

}  // namespace demo

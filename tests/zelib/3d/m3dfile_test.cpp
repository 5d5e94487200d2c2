/*
 * Builds model and particle files in memory, loads them through the engine and compares the
 * fields, then damages copies one field at a time and expects each to be refused. TwoParts and
 * Spray are the source of most cases, and the byte offsets in the damage tables hold for exactly
 * these two descriptions. Tests on FileTest go through the loaders and check that the process-wide
 * lists are empty again afterwards. The remaining tests need no graph mode: they run the writer,
 * the text form and the checkers that work on bytes alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "3d/m3dfile.h"
#include "lib/m3d_text.h"
#include "lib/m3d_writer.h"
#include "world_fixture.h"

namespace {

namespace hl = plat::headless;
using world::WorldTest;

// Overwrites four bytes in place, lowest byte first. There is no range check of its own, so at + 3
// must lie inside the buffer.
void PutU32(kt::Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Copies the bit pattern, so NaN and infinity reach the file as they are.
void PutF32(kt::Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, at, v);
}

// Nine 4-byte values make the 36 bytes per vertex that the damage offsets count with. Everything
// after the position is the same for each vertex.
kt::M3DVertex V(float x, float y, float z) { return {x, y, z, 0, 0, -1, 0xFFFFFFFF, 0, 0}; }

// Body: a triangle on two slots (the second without a picture); Cloth: deformable over the
// two frames, the second frame lifted by 1.
kt::M3DModelDesc TwoParts() {
    kt::M3DModelDesc m;
    m.frames = 2;
    kt::M3DPart body;
    body.name = "Body";
    body.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    kt::M3DSlot painted;
    painted.picture = "red.pcx";
    painted.mips = 1;
    painted.faces = {{0, 1, 2}};
    kt::M3DSlot bare;
    // The reversed order makes the first index 2, which tells this slot from the painted one when
    // read back.
    bare.faces = {{2, 1, 0}};
    body.slots = {painted, bare};
    body.matrices = {kt::Identity(), kt::Identity()};
    // Element 12 starts the fourth row, the shift along x; the loaded matrix shows it as _41.
    body.matrices[1][12] = 5;
    kt::M3DPart cloth;
    cloth.name = "Cloth";
    cloth.vertices = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)};
    cloth.slots = {bare};
    cloth.matrices = {kt::Identity(), kt::Identity()};
    cloth.frameVertices = {cloth.vertices, {V(0, 0, -1), V(2, 0, -1), V(0, 2, -1)}};
    m.parts = {body, cloth};
    return m;
}

// The second frame holds three particles and so fills the capacity of 3 exactly; a capacity of 2
// is already too small.
kt::M3DParticleDesc Spray() {
    kt::M3DParticleDesc d;
    d.frames = 2;
    d.kind = 0;
    kt::M3DParticleSystem s;
    s.name = "spray";
    s.texture = "red.pcx";
    s.columns = 4;
    s.cells = 8;
    s.cellSize = 0.25f;
    s.capacity = 3;
    s.frames = {{{{1, 2, 3}}, {0.5f}}, {{{4, 5, 6}, {7, 8, 9}, {1, 1, 1}}, {0, 0.25f, 1}}};
    d.systems = {s};
    return d;
}

class FileTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WritePicture("red.pcx", {200, 0, 0});
    }
    // The flush matters where a name such as bad.m3d is written again and again. A failed
    // assertion here leaves only this helper, not the calling test.
    static void Write(const char* name, const kt::Bytes& b) {
        ASSERT_TRUE(kt::WriteFile(name, b));
        plat::FlushPathCache();
    }
};

TEST_F(FileTest, ModelFilesReadBackWhatTheBuilderWrote) {
    Write("two.m3d", kt::MakeM3DModel(TwoParts()));
    CM3DModel* model = nullptr;
    CM3DAnimation* anim = nullptr;
    ASSERT_EQ(M3D_LoadModel("two.m3d", &model, &anim), 1) << Boxes();
    ASSERT_EQ(model->m_dwModelNum, 2);
    EXPECT_STREQ(model->m_lpModelInfo[1].szName, "Cloth");
    const ModelInfo& body = model->m_lpModelInfo[0];
    EXPECT_EQ(body.dwPVertexNum, 3u);
    EXPECT_EQ(body.dwTextureNum, 2u);
    EXPECT_NE(body.lpTexture[0], nullptr);
    EXPECT_EQ(body.lpTexture[0]->m_nMipMaps, 1);
    EXPECT_EQ(body.lpTexture[1], nullptr);
    EXPECT_EQ(body.dwFaceNum[1], 1u);
    EXPECT_EQ(body.lpFace[1][0], 2);
    EXPECT_EQ(body.lpPosition[1].x, 1.f);
    void* data = nullptr;
    ASSERT_EQ(body.lpD3DPVertexBufferCurrent->Lock(0, &data, nullptr), D3D_OK);
    // The buffer is read as nine floats per vertex, so vertex 1 starts at float 9.
    EXPECT_EQ(static_cast<const float*>(data)[9 + 0], 1.f) << "vertex 1's x";
    body.lpD3DPVertexBufferCurrent->Unlock();
    EXPECT_EQ(anim->m_dwFrameNum, 2u);
    EXPECT_EQ(anim->m_lpAnimationInfo[0].lpFrameMatrix[1]._41, 5.f);
    EXPECT_EQ(anim->m_lpAnimationInfo[0].bDeformable, 0);
    const AnimationInfo& cloth = anim->m_lpAnimationInfo[1];
    ASSERT_EQ(cloth.bDeformable, 1);
    EXPECT_EQ(cloth.lpDeformablePosition[1].x, 2.f);
    ASSERT_NE(cloth.lpDeformableVertex[1], nullptr);
    ASSERT_EQ(cloth.lpDeformableVertex[1]->Lock(0, &data, nullptr), D3D_OK);
    EXPECT_EQ(static_cast<const float*>(data)[2], -1.f) << "frame 1 lifted";
    cloth.lpDeformableVertex[1]->Unlock();
    // Boxes made from the vertices: the whole box reaches x = 2.
    EXPECT_EQ(anim->m_lpAnimationInfo[0].lpBoundingBox[1].x, 1.f);
    // Cloth reaches x = 2. Body's matrix shifts it by 5 in frame 1, yet the box does not grow: the
    // matrices are not counted in.
    EXPECT_EQ(anim->m_lpBoundingBox[1].x, 2.f);

    // Shared by name: the same objects, one more holder each.
    CM3DModel* again = nullptr;
    CM3DAnimation* againAnim = nullptr;
    ASSERT_EQ(M3D_LoadModel("two.m3d", &again, &againAnim), 1);
    EXPECT_EQ(again, model);
    EXPECT_EQ(againAnim, anim);
    EXPECT_EQ(model->m_dwRefCount, 2u);
    // Neither 0 nor 1, so both answers below have to be written by Destroy itself.
    BOOL freed = 7;
    model->Destroy(&freed);
    EXPECT_EQ(freed, 0);
    model->Destroy(&freed);
    EXPECT_EQ(freed, 1);
    // The last hold on the model takes the hold on its red.pcx texture with it.
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 0u);
}

TEST_F(FileTest, DamagedModelFilesAreRefusedWhole) {
    // The first sub-model's name starts at 116 and takes 64 bytes, which puts its vertex count at
    // 180 and its three vertices at 184 to 291. The slot count follows at 292. Slot 0 starts at
    // 296 with 76 bytes before its indices, so the first index is at 372; a 3 there is one past
    // the last vertex.
    const kt::Bytes good = kt::MakeM3DModel(TwoParts());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // Plain function pointers cannot capture, so the not-a-number value is passed to every row
        // for the one that needs it.
        void (*damage)(kt::Bytes&, float);
        const char* field;
    } cases[] = {
        {"foreign magic", [](kt::Bytes& b, float) { b[0] = 'X'; }, "magic"},
        {"version 2", [](kt::Bytes& b, float) { PutU32(b, 8, 2); }, "version"},
        {"no sub-models", [](kt::Bytes& b, float) { PutU32(b, 12, 0); }, "sub-model count"},
        {"257 sub-models", [](kt::Bytes& b, float) { PutU32(b, 12, 257); }, "sub-model count"},
        {"no frames", [](kt::Bytes& b, float) { PutU32(b, 16, 0); }, "frame count"},
        {"a box corner not a number", [](kt::Bytes& b, float n) { PutF32(b, 20, n); }, "animation box"},
        {"unterminated name", [](kt::Bytes& b, float) { std::memset(&b[116], 'A', 64); }, "sub-model 0 name"},
        {"no vertices", [](kt::Bytes& b, float) { PutU32(b, 180, 0); }, "sub-model 0 vertex count"},
        {"65,536 vertices", [](kt::Bytes& b, float) { PutU32(b, 180, 65536); }, "sub-model 0 vertex count"},
        {"a vertex past the file", [](kt::Bytes& b, float) { PutU32(b, 180, 60000); }, "sub-model 0 vertices"},
        {"65 slots", [](kt::Bytes& b, float) { PutU32(b, 184 + 3 * 36, 65); }, "sub-model 0 slot count"},
        // Slot 0: picture (64), key, mips, faces, then the indices.
        {"a face index past the vertices", [](kt::Bytes& b, float) { b[184 + 3 * 36 + 4 + 76] = 3; }, "face index past"},
        {"short file", [](kt::Bytes& b, float) { b.resize(b.size() - 1); }, "the file ends"},
        {"bytes after the end", [](kt::Bytes& b, float) { b.push_back(0); }, "end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::Bytes bad = good;
        c.damage(bad, nan);
        char error[256] = {};
        // The same damage is tried twice, first on the bytes in memory and then through the
        // loader, and both messages must name the damaged field.
        EXPECT_EQ(M3D_CheckModelFile(bad.data(), bad.size(), error, sizeof error), 0);
        EXPECT_NE(std::string(error).find(c.field), std::string::npos) << error;
        Write("bad.m3d", bad);
        // A junk address that is never followed: it shows that a refused load sets the caller's
        // pointer to null.
        CM3DModel* model = reinterpret_cast<CM3DModel*>(1);
        CM3DAnimation* anim = nullptr;
        EXPECT_EQ(M3D_LoadModel("bad.m3d", &model, &anim), 0);
        EXPECT_EQ(model, nullptr);
        const auto boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("bad.m3d : "), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.field), std::string::npos) << boxes[0];
        // The counts are unsigned, so the sum is 0 only if all three lists are empty.
        EXPECT_EQ(g_M3D_ModelList.GetCount() + g_M3D_ModelRegistry.GetCount() + g_M3D_AnimationList.GetCount(), 0u);
    }
    char error[256];
    // The undamaged file passes, so the refusals above come from the damage alone.
    EXPECT_EQ(M3D_CheckModelFile(good.data(), good.size(), error, sizeof error), 1);

    // A picture that cannot be loaded: refused after making, and everything made goes.
    kt::M3DModelDesc missing = TwoParts();
    // The file itself is well formed; the load fails only when the picture is looked for.
    missing.parts[0].slots[0].picture = "none.pcx";
    Write("missing.m3d", kt::MakeM3DModel(missing));
    CM3DModel* model = nullptr;
    CM3DAnimation* anim = nullptr;
    EXPECT_EQ(M3D_LoadModel("missing.m3d", &model, &anim), 0);
    const auto boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("none.pcx"), std::string::npos) << boxes.back();
    EXPECT_EQ(g_M3D_ModelList.GetCount() + g_M3D_ModelRegistry.GetCount(), 0u);

    // A picture name of a damaged file: every box shows its bytes escaped.
    kt::M3DModelDesc noise = TwoParts();
    // Holds a control byte and a byte above 127, neither of which may reach a box unescaped.
    noise.parts[0].slots[0].picture = "n\x01\xC4.pcx";
    Write("noise.m3d", kt::MakeM3DModel(noise));
    EXPECT_EQ(M3D_LoadModel("noise.m3d", &model, &anim), 0);
    const auto noiseBoxes = TakeBoxes();
    ASSERT_FALSE(noiseBoxes.empty());
    for (const std::string& box : noiseBoxes) {
        EXPECT_EQ(box.find('\x01'), std::string::npos) << box;
        // The doubled backslashes make this a search for the visible characters \x01 and \xC4, not
        // for the bytes.
        EXPECT_NE(box.find("n\\x01\\xC4.pcx"), std::string::npos) << box;
    }
    EXPECT_EQ(graph3d::LiveBlocksOf("m3dfile.cpp") + graph3d::LiveBlocksOf("m3dmodel.cpp"), 0);
}

TEST_F(FileTest, ParticleFilesReadBackAndDamagedOnesAreRefused) {
    Write("spray.m3p", kt::MakeM3DParticle(Spray()));
    CM3DParticle* p = M3D_LoadParticle("spray.m3p");
    ASSERT_NE(p, nullptr) << Boxes();
    EXPECT_EQ(p->m_dwFrameNum, 2u);
    EXPECT_EQ(p->GetCapacity(0), 3u);
    const ParticleInfo& info = p->m_lpParticleInfo[0];
    EXPECT_STREQ(info.szName, "spray");
    EXPECT_EQ(info.dwCellColumns, 4u);
    EXPECT_EQ(info.lpFrameInfo[1].dwParticleNum, 3u);
    EXPECT_EQ(info.lpFrameInfo[1].lpPosition[1].y, 8.f);
    EXPECT_EQ(info.lpFrameInfo[1].lpFade[1], 0.25f);
    EXPECT_EQ(info.lpFrameInfo[0].lpPosition[0].z, 3.f);
    EXPECT_NE(info.lpTexture, nullptr);
    EXPECT_EQ(M3D_LoadParticle("spray.m3p"), p);
    EXPECT_EQ(p->m_dwRefCount, 2u);
    BOOL freed = 0;
    p->Destroy(&freed);
    p->Destroy(&freed);
    EXPECT_EQ(freed, 1);
    // Destroy reports that the last hold is gone but leaves the object, which the test deletes
    // itself.
    delete p;
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 0u);

    // Frame 0 has its particle count at 256 and its single position at 260 to 271, so the fade is
    // at 272. The capacity at 252 stays 3, which makes a count of 4 one too many. Infinity is
    // refused like a value that is not a number.
    const kt::Bytes good = kt::MakeM3DParticle(Spray());
    struct Case {
        const char* what;
        void (*damage)(kt::Bytes&);
        const char* field;
    } cases[] = {
        {"foreign magic", [](kt::Bytes& b) { b[3] = 0; }, "magic"},
        {"no systems", [](kt::Bytes& b) { PutU32(b, 12, 0); }, "system count"},
        {"no frames", [](kt::Bytes& b) { PutU32(b, 16, 0); }, "frame count"},
        {"unterminated texture", [](kt::Bytes& b) { std::memset(&b[96], 'T', 64); }, "system 0 texture"},
        {"no cells", [](kt::Bytes& b) { PutU32(b, 168, 0); }, "system 0 cells"},
        {"capacity 16,385", [](kt::Bytes& b) { PutU32(b, 252, 16385); }, "system 0 capacity"},
        {"a frame over capacity", [](kt::Bytes& b) { PutU32(b, 256, 4); }, "over capacity"},
        {"a fade not a number", [](kt::Bytes& b) { PutF32(b, 260 + 12, std::numeric_limits<float>::infinity()); },
         "positions and fades"},
        {"short file", [](kt::Bytes& b) { b.resize(b.size() - 2); }, "the file ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::Bytes bad = good;
        c.damage(bad);
        Write("bad.m3p", bad);
        EXPECT_EQ(M3D_LoadParticle("bad.m3p"), nullptr);
        const auto boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.field), std::string::npos) << boxes[0];
        EXPECT_EQ(g_M3D_ParticleRegistry.GetCount(), 0u);
    }
}

// The writer keeps the reader's limits and throws instead of writing. A name of 64 letters, for
// one, leaves no room for the terminator in its 64-byte field.
TEST(M3DWriter, DescriptionsTheReaderWouldRefuseAreRefused) {
    const struct {
        const char* what;
        void (*spoil)(kt::M3DModelDesc&);
    } cases[] = {
        {"a name of 64 bytes", [](kt::M3DModelDesc& m) { m.parts[0].name = std::string(64, 'n'); }},
        {"a face index past the vertices", [](kt::M3DModelDesc& m) { m.parts[0].slots[0].faces[0][1] = 3; }},
        {"65 slots", [](kt::M3DModelDesc& m) { m.parts[0].slots.resize(65); }},
        {"a matrix missing", [](kt::M3DModelDesc& m) { m.parts[0].matrices.pop_back(); }},
        {"frame vertices of another count", [](kt::M3DModelDesc& m) { m.parts[1].frameVertices[1].pop_back(); }},
        {"not a number", [](kt::M3DModelDesc& m) { m.parts[0].vertices[0].x = std::nanf(""); }},
    };
    for (const auto& c : cases) {
        // Made anew each round, because the spoiling changes the description in place.
        kt::M3DModelDesc m = TwoParts();
        c.spoil(m);
        EXPECT_THROW(kt::MakeM3DModel(m), std::invalid_argument) << c.what;
    }
    kt::M3DParticleDesc over = Spray();
    // The second frame's three particles no longer fit.
    over.systems[0].capacity = 2;
    EXPECT_THROW(kt::MakeM3DParticle(over), std::invalid_argument);
}

TEST(M3DText, DescriptionsBuildFilesTheReaderTakes) {
    // Order carries the meaning: a face belongs to the slot above it and a slot to the part above
    // it. A slot line gives picture, key and mips, and a dash means no picture.
    const std::string model = R"([Model]
frames=2
[Part]
name=Body
vertex=0 0 0  0 0 -1  0 0
vertex=1 0 0  0 0 -1  1 0
vertex=0 1 0  0 0 -1  0 1
slot=Checker 0 2
face=0 1 2
slot=-
face=2 1 0
matrix=1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
matrix=1 0 0 0 0 1 0 0 0 0 1 0 3 0 0 1
)";
    const kt::M3DModelDesc m = kt::M3DModelFromDesc(kt::ParseDesc(model));
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].slots.size(), 2u);
    EXPECT_EQ(m.parts[0].slots[0].key, 0u);
    EXPECT_EQ(m.parts[0].slots[0].mips, 2u);
    EXPECT_EQ(m.parts[0].slots[1].picture, "");
    EXPECT_EQ(m.parts[0].slots[1].faces[0][0], 2);
    // The thirteenth number of the second matrix line, the shift along x.
    EXPECT_EQ(m.parts[0].matrices[1][12], 3.f);
    const kt::Bytes bytes = kt::MakeM3DModel(m);
    char error[128];
    // No picture named Checker is written; the check sees only the bytes and loads nothing.
    EXPECT_EQ(M3D_CheckModelFile(bytes.data(), bytes.size(), error, sizeof error), 1) << error;

    // Each particle in a frame line is a position followed by its fade, with a comma between
    // particles.
    const std::string particles = R"([Particles]
frames=1
[System]
name=spray
texture=Particles
cells=4 8 0.25
half=0.3 0.3
capacity=2
frame=0 0 0 0, 1 1 1 0.5
)";
    const kt::M3DParticleDesc p = kt::M3DParticleFromDesc(kt::ParseDesc(particles));
    ASSERT_EQ(p.systems.size(), 1u);
    EXPECT_EQ(p.systems[0].frames[0].fades[1], 0.5f);
    EXPECT_EQ(p.systems[0].cells, 8u);
    const kt::Bytes pb = kt::MakeM3DParticle(p);
    EXPECT_EQ(M3D_CheckParticleFile(pb.data(), pb.size(), error, sizeof error), 1) << error;

    // In order: a letter in place of a number, a face before any slot, a part with no model above
    // it, and a frame count of 0. The throw may come from either of the two calls.
    for (const char* bad : {"[Model]\n[Part]\nname=A\nvertex=0 0 x 0 0 -1 0 0\n", "[Model]\n[Part]\nname=A\nface=0 1 2\n",
                            "[Part]\nname=A\n", "[Model]\nframes=0\n"})
        EXPECT_THROW(kt::M3DModelFromDesc(kt::ParseDesc(bad)), std::invalid_argument) << bad;
}

}  // namespace

// The 3D viewer on the demo's data through its own main loop on the headless host with the
// fake clock: the window shows the lit, textured quad on the clear colour, the screenshot is
// that picture, the demo scene plays, and leaving 3D mode lets go of every Direct3D object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "lib/bmp_file.h"
#include "lib/m3dview_app.h"
#include "platform/d3d_test.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

namespace hl = plat::headless;

uint16_t To565(uint32_t xrgb) {
    return uint16_t(((xrgb >> 19) & 31) << 11 | ((xrgb >> 10) & 63) << 5 | ((xrgb >> 3) & 31));
}
uint16_t To565(kt::Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

int Brightness(const kt::Picture& p, int x0, int y0, int x1, int y1) {
    long sum = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += p.At(x, y).r + p.At(x, y).g + p.At(x, y).b;
    return n ? int(sum / n) : 0;
}

int RedPixels(const kt::Picture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) n += p.At(x, y).r > 230 && p.At(x, y).g < 30 && p.At(x, y).b < 30;
    return n;
}

class M3DViewRun : public testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = demotest::BuildShared("demo-3d", {"3d-textures", "3d-scene"}); }
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        plat::ddtest::Reset();
        plat::d3dtest::Reset();
        m_previous = fs::current_path();
        demotest::EnterDir(s_dir);
        fs::remove("shot.bmp");
    }
    void TearDown() override {
        demotest::EnterDir(m_previous);
        plat::d3dtest::Reset();
        plat::ddtest::Reset();
        hl::Reset();
    }

    static inline fs::path s_dir;
    fs::path m_previous;
};

TEST_F(M3DViewRun, TheWindowShowsTheLitTexturedQuadAndTheShotIsThatPicture) {
    kt::M3DViewOptions opt;
    opt.frames = 12;
    opt.shot = "shot.bmp";
    ASSERT_EQ(kt::RunM3DView(opt), 0) << hl::DebugOutput();
    for (const auto& box : hl::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;

    const hl::Frame frame = hl::LastFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_GE(hl::FrameCount(), 12u);
    const uint16_t clear = To565(kt::kM3DViewClearColor);
    // The corners show the clear colour; the middle shows the quad.
    for (auto [x, y] : {std::pair{2, 2}, {637, 2}, {2, 477}, {637, 477}})
        EXPECT_EQ(To565(frame.pixels[size_t(y) * 640 + x]), clear) << x << "," << y;
    // Both checker colours, lit: warm squares (red above blue) and cool ones (blue above red).
    int warm = 0, cool = 0, other = 0;
    for (int y = 140; y < 340; ++y)
        for (int x = 220; x < 420; ++x) {
            const uint32_t p = frame.pixels[size_t(y) * 640 + x];
            const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            if (To565(p) == clear) continue;
            if (r > b + 60 && g > b) ++warm;
            else if (b > r + 40) ++cool;
            else ++other;
        }
    EXPECT_GT(warm, 8000);
    EXPECT_GT(cool, 8000);
    EXPECT_LT(other, (warm + cool) / 10);

    kt::Bytes file;
    ASSERT_TRUE(kt::ReadFile("shot.bmp", file));
    kt::Picture shot;
    std::string error;
    ASSERT_TRUE(kt::DecodeBmp(file, shot, error)) << error;
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) differ += To565(shot.At(x, y)) != To565(frame.pixels[size_t(y) * 640 + x]);
    EXPECT_EQ(differ, 0);

    EXPECT_EQ(hl::DebugOutput().find("still referenced"), std::string::npos);
    EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
}

TEST_F(M3DViewRun, WithoutTheTexturePackerTheViewerSaysSoAndEnds) {
    // A folder of its own without the packer: the shared data set stays whole for the
    // test that runs beside this one in another process.
    const testsupport::ScratchDir empty;
    kt::M3DViewOptions opt;
    opt.frames = 2;
    const int result = kt::RunM3DView(opt);
    EXPECT_EQ(result, 1);
    bool named = false;
    for (const auto& box : hl::MessageBoxes()) named = named || box.text.find("3D\\Texture.pak") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
}

// The demo scene: the robot, ground and crate lit by the lamp, the lamp's turn-on keys, the
// switch to the top camera, the fountain, a click that picks the robot's left arm, and Esc.
TEST_F(M3DViewRun, PlaysTheDemoSceneWithItsKeysCamerasFountainAndPicking) {
    std::map<int, kt::Picture> shots;
    int last = -1;
    kt::M3DViewOptions opt;
    opt.scene = "3D\\Demo.ini";
    opt.frames = 200;
    opt.onFrame = [&](int frame) {
        last = frame;
        shots[frame] = kt::FrontBufferPicture();
        if (frame == 10) hl::InjectMouseButton(0, true, 280, 215);
        if (frame == 10 + 1) hl::InjectMouseButton(0, false, 280, 215);
        if (frame == 40) hl::PressKey(VK_ESCAPE);
    };
    ASSERT_EQ(kt::RunM3DView(opt), 0) << hl::DebugOutput();
    for (const auto& box : hl::MessageBoxes()) ADD_FAILURE() << box.caption << ": " << box.text;
    EXPECT_LT(last, 45) << "Esc ends the viewer";
    ASSERT_GE(last, 40);

    // Frame 0: the lit checker on the crate's front face and on the ground, the sky above.
    const kt::Picture& first = shots[0];
    const kt::Rgb crate = first.At(445, 285);
    EXPECT_TRUE(crate.r > crate.b + 40 || crate.b > crate.r + 40) << int(crate.r) << " " << int(crate.g) << " " << int(crate.b);
    int warm = 0, cool = 0;
    for (int y = 380; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const kt::Rgb c = first.At(x, y);
            warm += c.r > c.b + 60;
            cool += c.b > c.r + 60;
        }
    EXPECT_GT(warm, 10000);
    EXPECT_GT(cool, 10000);
    const kt::Rgb sky = first.At(320, 40);
    EXPECT_LT(sky.r + sky.g + sky.b, 150);

    // The lamp goes off at frame 20 and on again at 25: the robot's body darkens between.
    const int before = Brightness(shots[19], 300, 220, 340, 300);
    const int off = Brightness(shots[22], 300, 220, 340, 300);
    const int after = Brightness(shots[26], 300, 220, 340, 300);
    EXPECT_LT(off * 10, before * 8) << before << " " << off;
    EXPECT_GT(after * 10, before * 9) << before << " " << after;

    // The top camera from frame 30: the sky at the top of the screen becomes ground.
    EXPECT_LT(Brightness(shots[29], 0, 0, 640, 60), 120);
    EXPECT_GT(Brightness(shots[35], 0, 0, 640, 60), 160);

    // The fountain adds light to the ground it stands on.
    EXPECT_GT(Brightness(first, 120, 240, 220, 300), Brightness(first, 520, 240, 620, 300) + 40);

    // The click on the left arm picks it and its boxes are drawn from the next frame.
    EXPECT_NE(hl::DebugOutput().find("sub-model leftarm"), std::string::npos);
    EXPECT_EQ(RedPixels(shots[9]), 0);
    EXPECT_GT(RedPixels(shots[11]), 50);

    EXPECT_EQ(hl::DebugOutput().find("still referenced"), std::string::npos);
    EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
}

}  // namespace

// A damaged scene file, model or fountain: the viewer names the scene in its box and ends,
// and no box or debug line names a source line.
TEST_F(M3DViewRun, ADamagedSceneFileIsNamedWithoutAnAssertion) {
    struct Case {
        const char* file;  // host path inside the data set
        const char* state;
    };
    for (const Case c : {Case{"3D/Demo.ini", "header"}, Case{"3D/Robot.m3d", "cut"}, Case{"3D/Fountain.m3p", "empty"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.state);
        hl::Reset();
        hl::SetDebugEcho(false);
        plat::d3dtest::Reset();
        const testsupport::ScratchDir copy;
        fs::copy(s_dir, fs::current_path(), fs::copy_options::recursive);
        std::string bytes = testsupport::ReadBytes(c.file);
        ASSERT_GT(bytes.size(), 32u);
        if (std::string(c.state) == "header") {
            for (size_t i = 0; i < 16; ++i) bytes[i] = char(0xA5 ^ i);
        } else if (std::string(c.state) == "cut") {
            bytes.resize(bytes.size() / 2);
        } else {
            bytes.clear();
        }
        testsupport::WriteBytes(c.file, bytes);

        kt::M3DViewOptions opt;
        opt.scene = "3D\\Demo.ini";
        opt.frames = 2;
        EXPECT_EQ(kt::RunM3DView(opt), 1);
        bool named = false;
        for (const auto& box : hl::MessageBoxes()) {
            named = named || box.text.find("3D\\Demo.ini") != std::string::npos;
            EXPECT_EQ(box.text.find("Assert("), std::string::npos) << box.text;
            EXPECT_EQ(box.caption.find("Assert("), std::string::npos) << box.caption;
        }
        EXPECT_TRUE(named);
        EXPECT_EQ(hl::DebugOutput().find("Assert("), std::string::npos) << hl::DebugOutput();
        EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
    }
}

namespace {

// How a file of the 3D set is damaged: 64 bytes of its middle overwritten, cut to its first
// byte, 4 KiB of noise appended, or the 8 bytes after its second '=' (in a key file the
// first key line's word) overwritten with bytes that are no text.
enum class Spoiled { Middle, FirstByte, Appended, Word };

std::string Spoil(std::string bytes, Spoiled how) {
    switch (how) {
        case Spoiled::Middle:
            for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64 && i < bytes.size(); ++i) bytes[i] = char(0x5A ^ i);
            break;
        case Spoiled::FirstByte: bytes.resize(std::min<size_t>(bytes.size(), 1)); break;
        case Spoiled::Appended:
            for (size_t i = 0; i < 4096; ++i) bytes.push_back(char(i * 131 + 7));
            break;
        case Spoiled::Word: {
            const size_t first = bytes.find('=');
            const size_t second = first == std::string::npos ? first : bytes.find('=', first + 1);
            if (second != std::string::npos) bytes.replace(second + 1, 8, "\x01\x1B\x7F\xAE\xAF\x80\xFF\x81", 8);
            break;
        }
    }
    return bytes;
}

// Whether a box's text is text: no control character but a line end, and every byte past
// ASCII in a GBK character that stands for one (the decoder gives '?' for the others).
bool IsText(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') continue;
        if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xFF) return false;
        if (c < 0x80) continue;
        if (++i == text.size()) return false;
        const auto trail = static_cast<unsigned char>(text[i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    }
    const std::string decoded = plat::GbkToUtf8(text.c_str());
    return std::count(decoded.begin(), decoded.end(), '?') == std::count(text.begin(), text.end(), '?');
}

}  // namespace

// Every file of the 3D set, damaged in each of the four ways, under the quad and under the
// demo scene: the viewer either plays or ends with a box that names the damaged file (the
// robot's key file too, not the scene that names it); no box shows the file's bytes as
// text, and no box and no debug line is an assertion's.
TEST_F(M3DViewRun, EveryDamagedFileIsNamedWithoutAnAssertion) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(s_dir / "3D"))
        if (e.is_regular_file()) files.push_back(fs::relative(e.path(), s_dir).generic_string());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
        for (const Spoiled how : {Spoiled::Middle, Spoiled::FirstByte, Spoiled::Appended, Spoiled::Word})
            for (const bool scene : {false, true}) {
                SCOPED_TRACE(file + " damage " + std::to_string(int(how)) + (scene ? " scene" : " quad"));
                hl::Reset();
                hl::SetDebugEcho(false);
                plat::d3dtest::Reset();
                const testsupport::ScratchDir copy;
                fs::copy(s_dir, fs::current_path(), fs::copy_options::recursive);
                testsupport::WriteBytes(file, Spoil(testsupport::ReadBytes(file), how));

                kt::M3DViewOptions opt;
                if (scene) opt.scene = "3D\\Demo.ini";
                opt.frames = 2;
                const int result = kt::RunM3DView(opt);
                std::string name = file;
                std::replace(name.begin(), name.end(), '/', '\\');
                bool named = false;
                for (const auto& box : hl::MessageBoxes()) {
                    named = named || box.text.find(name) != std::string::npos;
                    EXPECT_TRUE(IsText(box.text)) << box.text;
                    EXPECT_EQ(box.text.find("Assert("), std::string::npos) << box.text;
                    EXPECT_EQ(box.caption.find("Assert("), std::string::npos) << box.caption;
                }
                if (result != 0) {
                    EXPECT_TRUE(named) << "the viewer ended without naming " << name;
                }
                EXPECT_EQ(hl::DebugOutput().find("Assert("), std::string::npos) << hl::DebugOutput();
                EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
            }
}

// The 3D viewer on the demo's textures through its own main loop on the headless host:
// the window shows the lit, textured quad on the clear colour, the screenshot is that
// picture, and leaving 3D mode lets go of every Direct3D object.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "demo/demo_fixture.h"
#include "lib/bmp_file.h"
#include "lib/m3dview_app.h"
#include "platform/d3d_test.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

namespace hl = plat::headless;

uint16_t To565(uint32_t xrgb) {
    return uint16_t(((xrgb >> 19) & 31) << 11 | ((xrgb >> 10) & 63) << 5 | ((xrgb >> 3) & 31));
}
uint16_t To565(kt::Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

class M3DViewRun : public testing::Test {
protected:
    static void SetUpTestSuite() { s_dir = demotest::BuildShared("demo-3d", {"3d-textures"}); }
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

}  // namespace

// Screen transitions played frame by frame as the scene drives them, ripple and particles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bmp_file.h"
#include "platform/win.h"
#include "core/screenswitch.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using drawtest::DisplayTest;

// The new picture: every pixel tells where it is.
WORD NewPixel(int x, int y) { return static_cast<WORD>((x * 7 + y * 13) | 1); }

// Holds the new picture in a system-memory surface and plays frames against the display. A
// transition that presents frames itself turns g_bFlipEnable off, so the flag is shared between it
// and Frame().
class Switch : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_TRUE(m_new.Create(640, 480, 0, DDSURF_SYSTEMMEMORY));
        int pitch = 0;
        WORD* p = static_cast<WORD*>(m_new.Lock(&pitch, nullptr));
        ASSERT_NE(p, nullptr);
        // This pitch is used as a count of 16-bit pixels, unlike the byte pitch in
        // FrontMismatches.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) p[y * pitch + x] = NewPixel(x, y);
        m_new.Unlock();
        // The flag is global, so each test starts with normal presenting on, whatever an earlier
        // one left.
        g_bFlipEnable = TRUE;
    }
    void TearDown() override {
        m_new.Release();
        DisplayTest::TearDown();
    }

    // One frame of the main loop: the scene draws the new picture, the transition steps
    // last, and the back buffer is presented unless the transition shows frames itself.
    void Frame(CScreenSwitch& sw) {
        m_new.BltToBack(0, 0);
        sw.DrawFrame();
        // Tested after DrawFrame, because the transition may change the flag during that very
        // step.
        if (g_bFlipEnable) DD_FlipScreen();
    }

    // Pixels of the front buffer's game area that differ from the new picture.
    int FrontMismatches() {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        EXPECT_TRUE(DD_LockSurface(DD_GetFrontScreen(), &d));
        POINT o{0, 0};
        // The front buffer covers the whole screen, so the window's client origin is added to find
        // the game area.
        ClientToScreen(DD_GetMainWindow(), &o);
        int bad = 0;
        for (int y = 0; y < 480; ++y) {
            // lPitch counts bytes, so the row is found on a BYTE pointer; o.x is added after the
            // cast and counts pixels.
            const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + (y + o.y) * d.lPitch) + o.x;
            for (int x = 0; x < 640; ++x) bad += row[x] != NewPixel(x, y);
        }
        DD_UnlockSurface(DD_GetFrontScreen());
        return bad;
    }

    CDDSurface m_new;
};

}  // namespace

struct Effect {
    const char* name;
    // The number of Frame() calls until IsRunning() turns false.
    int steps;  // -1: depends on the random draws
};

class EachEffect : public Switch, public testing::WithParamInterface<Effect> {};

TEST_P(EachEffect, EndsOnTheNewPicture) {
    const Effect c = GetParam();
    CScreenSwitch sw;
    // A fixed seed, so that effects using random draws play the same way in each run.
    plat::srand(7);
    // Flipped to the front before Start, so the transition has a visible old picture that differs
    // from the new one.
    DD_EraseBackScreen(0x1234, nullptr);  // the old picture
    DD_FlipScreen();
    sw.Start(c.name);
    ASSERT_TRUE(sw.IsRunning());
    const int index = sw.GetIndex();
    sw.Start("Helix");  // ignored while one runs
    EXPECT_EQ(sw.GetIndex(), index);
    int steps = 0;
    // The cap of 2000 ends the loop for an effect that never finishes; it is also the only limit
    // checked for one whose length is random.
    while (sw.IsRunning() && steps < 2000) {
        Frame(sw);
        ++steps;
    }
    if (c.steps >= 0) {
        EXPECT_EQ(steps, c.steps);
    } else {
        EXPECT_LT(steps, 2000);
    }
    EXPECT_TRUE(g_bFlipEnable);
    // One more frame after the end: the finished transition must leave the scene's picture alone,
    // so the front buffer shows it whole.
    Frame(sw);
    EXPECT_EQ(FrontMismatches(), 0);
}

// Names in any letter case.
INSTANTIATE_TEST_SUITE_P(Transitions, EachEffect,
                         testing::Values(Effect{"zigzag", 48}, Effect{"ZOOMIN", 15}, Effect{"SinWave", 26},
                                         Effect{"LeftStreth", 305}, Effect{"CellRect", 26}, Effect{"Helix", 26},
                                         Effect{"Mosaic", 18}, Effect{"RippleChange", 111}, Effect{"ChaosFly", -1}),
                         [](const testing::TestParamInfo<Effect>& info) { return std::string(info.param.name); });

TEST_F(Switch, UnknownNamesAndFullTables) {
    CScreenSwitch sw;
    sw.Start("NoSuchEffect");
    EXPECT_FALSE(sw.IsRunning());
    sw.DrawFrame();
    // -1 is the index while nothing runs; DrawFrame above must also cope with that.
    EXPECT_EQ(sw.GetIndex(), -1);
    auto init = [] { return true; };
    EXPECT_FALSE(sw.AddSwitch("", init, init));
    EXPECT_FALSE(sw.AddSwitch("X", nullptr, init));
    int added = 0;
    while (sw.AddSwitch("Extra", init, init)) ++added;
    // The table has 32 places and nine are taken by the built-in effects, which leaves 23. The
    // refused calls above, with an empty name or a null function, took none.
    EXPECT_EQ(added, 32 - 9);
    // Starts by index instead of name; 31 is the last place, filled by the loop above.
    sw.Start(31);
    EXPECT_TRUE(sw.IsRunning());
}

TEST_F(Switch, FadesUseTheGammaRamp) {
    CScreenSwitch sw;
    ASSERT_TRUE(sw.HasGamma());
    // Time comes from the headless clock, so the fade's waiting can be measured as at least 2000
    // ms.
    uint64_t before = hl::Now();
    sw.FadeOut();
    EXPECT_GE(hl::Now() - before, 100u * 20u) << "a hundred steps of 20 ms on the fake clock";
}

TEST_F(Switch, RippleStartsWithOneStoneAndStaysInside) {
    CRipple ripple;
    EXPECT_FALSE(ripple.Init(nullptr, 0));
    ASSERT_TRUE(ripple.Init(&m_new, 0));
    ASSERT_TRUE(ripple.Init(&m_new, 0)) << "a second start reuses its memory";
    int nonZero = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) nonZero += ripple.GetHeight(x, y) != 0;
    EXPECT_EQ(nonZero, 1);
    // The single disturbed cell is the centre of the 640x480 surface. Dropping a stone pushes the
    // height below zero.
    EXPECT_EQ(ripple.GetHeight(320, 240), -102);
    ripple.Drop(5, 5, 10, 10, 50);  // its box crosses the border
    // The box would reach from -5 to 15, so the whole stone is refused, not clipped.
    EXPECT_EQ(ripple.GetHeight(5, 5), 0);
    ripple.Drop(100, 100, 3, 3, 50);
    EXPECT_EQ(ripple.GetHeight(100, 100), -50);
    EXPECT_EQ(ripple.GetHeight(102, 102), -50);  // 2*2 + 2*2 is below 3*3
    // At 3 cells away on both axes, 9 + 9 = 18 is not below 9, so the corner of the box stays
    // flat.
    EXPECT_EQ(ripple.GetHeight(97, 97), 0);
    ripple.SetParam(1);  // a stone of radius 480 would cross the border: none
    EXPECT_FALSE(ripple.Update());
    // The radius is 480 divided by the parameter: 480 for 1, which is too big, and 48 for 10.
    ripple.SetParam(10);  // radius 48
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ripple.Update());
    // 47 cells to the side is inside the radius of 48, while 49 on both axes is outside it.
    EXPECT_EQ(ripple.GetHeight(320 + 47, 240), -102);
    EXPECT_EQ(ripple.GetHeight(320 + 49, 240 + 49), 0);
}

TEST_F(Switch, ParticlesLiveTheirTimeOnScreen) {
    kt::WriteBmp("Spark.bmp", kt::Picture(2, 2, {255, 255, 255}));
    CParticleEffect fx;
    fx.LoadPicture("Spark.bmp", nullptr);
    fx.LoadPicture("Missing.bmp", nullptr);  // keeps the first picture
    hl::SetTime(5000);
    fx.Emit(0, 10, 20, 30, 40, 100, 1, 2, 0, 0, 0);
    EXPECT_EQ(fx.GetActiveCount(), 100);
    for (int i = 0; i < 100; ++i) {
        const auto& p = fx.GetParticle(i);
        EXPECT_GE(p.x, 10);
        EXPECT_LE(p.x, 30);
        EXPECT_GE(p.y, 20);
        EXPECT_LE(p.y, 40);
    }
    // A copy, not a reference, so the old position can be compared after Emit and Update have run
    // on the same slot.
    CParticleEffect::Particle first = fx.GetParticle(0);
    hl::AdvanceTime(50);
    fx.Update();
    EXPECT_EQ(fx.GetActiveCount(), 100);
    fx.Emit(0, 600, 400, 700, 500, 100, 0, 0, 0, 0, 0);  // all busy: nobody moves
    // All 100 particles are still live, so the second Emit finds no free one and the first keeps
    // its place.
    EXPECT_EQ(fx.GetParticle(0).x, first.x);
    DD_EraseBackScreen(0, nullptr);
    fx.Draw();
    EXPECT_EQ(drawtest::ReadPixel(DD_GetBackScreen(), int(first.x), int(first.y)), 0xFFFF);
    // This brings the age to 101 ms, just past the lifetime; at 50 ms they were all still live.
    hl::AdvanceTime(51);
    fx.Update();
    EXPECT_EQ(fx.GetActiveCount(), 0) << "older than their lifetime";
}

TEST(MapHelpers, TransposeAndErrorLine) {
    std::vector<unsigned char> src(120 * 90 * 44), dst(src.size());
    // Cells are 44 bytes, in 120 rows of 90, each filled with one value made from its row and
    // column. All 44 bytes are alike, so a cell moved only in part would show.
    for (int r = 0; r < 120; ++r)
        for (int c = 0; c < 90; ++c) std::memset(&src[(r * 90 + c) * 44], (r * 3 + c) & 0xFF, 44);
    MAP_TransposeGrid(src.data(), dst.data());
    // Cell (100, 7) of the source lands at (7, 100), in rows that are now 120 long: 307 & 0xFF =
    // 51. Byte 43 is the cell's last.
    EXPECT_EQ(dst[(7 * 120 + 100) * 44 + 43], (100 * 3 + 7) & 0xFF);
    EXPECT_EQ(dst[(89 * 120 + 119) * 44], (119 * 3 + 89) & 0xFF);

    hl::ClearDebugOutput();
    MAP_PrintError("bad cell");
    EXPECT_EQ(hl::DebugOutput(), ">>>>>MapError>>>>>bad cell>>>>>\n");
    hl::ClearDebugOutput();
    MAP_PrintError(std::string(300, 'x').c_str());
    // A long message is cut so that the whole output, prefix included, is 127 characters.
    EXPECT_EQ(hl::DebugOutput().size(), 127u);
}

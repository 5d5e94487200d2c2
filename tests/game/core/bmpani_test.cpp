// Frame animations loaded from builder-made animation and bitmap packs, played on the
// fake clock onto a small surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/anipack_writer.h"
#include "lib/bmp_file.h"
#include "core/bmpani.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using drawtest::DisplayTest;

// The transparent colour. Pixels of it are skipped when a frame is drawn, so what lay on the
// surface stays visible there.
constexpr kt::Rgb kKey{0, 255, 0};

// A w x h frame of one colour with a key-coloured top-left pixel.
kt::Picture Frame(int w, int h, kt::Rgb c) {
    // The one key pixel lets a test tell a keyed draw from a plain copy by looking at a single
    // corner.
    kt::Picture p(w, h, c);
    p.At(0, 0) = kKey;
    return p;
}

void WriteFile(const std::string& path, const kt::Bytes& b) {
    // Building the string from an iterator range keeps the zero bytes, which a C string would end
    // at.
    testsupport::WriteBytes(path, std::string(b.begin(), b.end()));
}

// Each test gets Anis.GD with three animations and an 8x8 surface to play on. Walk and Modes take
// their frames from Frames.GD, while Plain reads a bitmap file of its own.
class BmpAni : public DisplayTest {
protected:
    void SetUp() override {
        // The base class sets up the display first because surfaces are created on it; TearDown
        // releases m_screen before the base class takes the display down.
        DisplayTest::SetUp();
        kt::AnimationDesc walk;
        walk.name = "Walk";
        // Ten frames a second make 100 ms a frame, the figure behind all the time steps in these
        // tests.
        walk.framesPerSecond = 10;
        walk.colorKey = kKey;
        walk.bitmapPack = "Frames.GD";
        walk.framePrefix = "Walk";
        walk.frames = {{Frame(4, 4, {255, 0, 0})}, {Frame(4, 4, {0, 0, 255})}, {Frame(4, 4, {255, 255, 255})}};
        walk.frames[1].hotX = 2;  // frame 1 half off the left edge at x = 0
        // A copy made after the hot spot was set, so frame 1 of Modes is shifted by 2 as well.
        // With the same prefix and pack it shares Walk's pictures, which is why only Walk's are
        // added to Frames.GD.
        kt::AnimationDesc modes = walk;
        modes.name = "Modes";
        modes.framePrefix = "Walk";
        modes.frames[0].drawMode = 300;  // blends like 256
        modes.frames[1].drawMode = -5;   // not drawn
        modes.frames[2].drawMode = -1;   // additive
        kt::AnimationDesc plain = walk;
        plain.name = "Plain";
        // Without a pack name the frames are read from separate files called prefix plus number,
        // here Pic0.bmp.
        plain.bitmapPack.clear();
        plain.framePrefix = "Pic";
        plain.frames.resize(1);
        // The order matters: LoadFailures patches the first and second table entries by offset,
        // and the hot spot test copies animation 0.
        m_anis.animations = {walk, modes, plain};
        WriteFile("Anis.GD", kt::MakeAniPack(m_anis));
        kt::BmpPackDesc frames;
        kt::AddFramePictures(frames, walk);
        kt::WriteBmpPack("Frames.GD", frames);
        kt::WriteBmp("Pic0.bmp", Frame(4, 4, {255, 0, 0}));
        ASSERT_TRUE(m_screen.Create(8, 8, 0, DDSURF_SYSTEMMEMORY));
        hl::SetTime(1000);
    }
    void TearDown() override {
        m_screen.Release();
        DisplayTest::TearDown();
    }
    WORD At(int x, int y) { return drawtest::ReadPixelAt(m_screen, x, y); }
    void Clear() { m_screen.Erase(0); }

    kt::AniPackDesc m_anis;
    CDDSurface m_screen;
};

}  // namespace

TEST_F(BmpAni, PlaysByTimeAndStopsOnTheLastFrame) {
    CBmpAni ani;
    ASSERT_TRUE(ani.Load("anis.gd", "WALK", 0));  // names in any case
    EXPECT_EQ(ani.GetFrameCount(), 3);
    std::vector<int> frames;
    // 36 calls, from 0 to 350 ms. A frame changes only when more than 100 ms have passed, so frame
    // 0 is returned at 0 to 100, frame 1 at 110 to 210 and frame 2 at 220 to 320, eleven calls
    // each. The call at 330 finds the end and the last two return -1.
    for (int t = 0; t <= 350; t += 10) {
        frames.push_back(ani.Play(0, 0, m_screen.GetSurface(), false));
        hl::AdvanceTime(10);
    }
    // Frame 0 until more than 100 ms passed, one step per call, then playing stops.
    std::vector<int> expect(11, 0);
    expect.resize(22, 1);
    expect.resize(33, 2);
    expect.push_back(2);  // the step that finds the end keeps the last frame
    expect.resize(36, -1);
    EXPECT_EQ(frames, expect);
    EXPECT_FALSE(ani.IsPlaying());
    EXPECT_TRUE(ani.IsLastFrame());

    ani.Start();
    ani.SetPlaying(true);
    EXPECT_EQ(ani.Play(0, 0, m_screen.GetSurface(), true), 0);
    hl::ClearDebugOutput();
    // Valid positions are 0 to 2. A refused one leaves a message in the debug output and the
    // current frame as it was.
    EXPECT_FALSE(ani.SetPosition(3));
    EXPECT_NE(hl::DebugOutput().find("CBmpAni::SetPosition"), std::string::npos);
    EXPECT_EQ(ani.GetFrame(), 0);
    EXPECT_TRUE(ani.SetPosition(2));
    // 101 ms is the shortest whole step that passes the 100 ms limit; exactly 100 would leave the
    // frame unchanged.
    hl::AdvanceTime(101);
    EXPECT_EQ(ani.Play(0, 0, m_screen.GetSurface(), true), 0) << "a looping animation starts again";
}

TEST_F(BmpAni, FramesAreClippedAndDrawnByTheirMode) {
    CBmpAni ani;
    ASSERT_TRUE(ani.Load("Anis.GD", "Walk", 0));
    ani.Play(2, 2, m_screen.GetSurface(), false);  // frame 0 keyed copy at (2, 2)
    EXPECT_EQ(At(2, 2), 0) << "key pixel left alone";
    EXPECT_EQ(At(3, 2), 0xF800);
    EXPECT_EQ(At(5, 5), 0xF800);
    EXPECT_EQ(At(6, 6), 0);
    // The rectangle belongs to the class, not to one animation, so it is copied out and fetched
    // anew after the next Play. Right is exclusive: four columns from 2 end at 6.
    RECT last = *CBmpAni::GetLastDrawRect();
    EXPECT_EQ(last.left, 2);
    EXPECT_EQ(last.right, 6);

    Clear();
    hl::AdvanceTime(101);
    EXPECT_EQ(ani.Play(0, 0, m_screen.GetSurface(), false), 1);  // hot spot (2, 0): half off the left
    // The frame is drawn at x minus its hot spot, so it spans columns -2 to 1. Screen pixel (0, 0)
    // shows frame pixel (2, 0), and the key pixel falls off the left edge.
    EXPECT_EQ(At(0, 0), 0x001F);
    EXPECT_EQ(At(1, 3), 0x001F);
    EXPECT_EQ(At(2, 0), 0);
    last = *CBmpAni::GetLastDrawRect();
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.right, 2);

    Clear();
    hl::AdvanceTime(101);
    EXPECT_EQ(ani.Play(-50, -50, m_screen.GetSurface(), false), 2) << "off screen: nothing drawn, time still moves";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(i, i), 0);

    CBmpAni modes;
    ASSERT_TRUE(modes.Load("Anis.GD", "modes", 0));
    // One step of red instead of black makes an untouched pixel differ from one drawn black, and
    // gives the additive frame something to add to.
    m_screen.Erase(0x0800);
    modes.Play(0, 0, m_screen.GetSurface(), false);  // 300: source only, key kept
    EXPECT_EQ(At(0, 0), 0x0800);
    EXPECT_EQ(At(1, 0), 0xF800);
    m_screen.Erase(0x0800);
    hl::AdvanceTime(101);
    modes.Play(0, 0, m_screen.GetSurface(), false);  // -5: nothing
    EXPECT_EQ(At(1, 1), 0x0800);
    // Mode -5 drew nothing, so the surface still holds 0x0800 for the additive frame. Red 31 + 1
    // stays at 31, which leaves white at 0xFFFF.
    hl::AdvanceTime(101);
    modes.Play(0, 0, m_screen.GetSurface(), false);  // additive white saturates
    EXPECT_EQ(At(1, 1), 0xFFFF);
    EXPECT_EQ(At(0, 0), 0x0800);
}

TEST_F(BmpAni, LoadFailures) {
    CBmpAni ani;
    ASSERT_TRUE(ani.Load("Anis.GD", "Plain", 0)) << "frames from plain bitmap files";
    EXPECT_EQ(ani.GetFrameSurface(0)->GetSize().cx, 4);
    EXPECT_STREQ(ani.GetLoadFault(), "");

    kt::Bytes bad = kt::MakeAniPack(m_anis);
    const int32_t zero = 0, many = 60;
    // Table entries start at byte 136 and take 996 bytes each, with the frame count at 128 and the
    // rate at 132. Walk's rate is thus at 268 and Modes' count at 1260. These offsets must follow
    // any change of the layout.
    std::memcpy(&bad[136 + 132], &zero, 4);             // Walk: 0 frames per second
    std::memcpy(&bad[136 + 996 + 128], &many, 4);      // Modes: 60 frames
    WriteFile("Bad.GD", bad);
    struct Case {
        const char* pak;
        const char* name;
        const char* text;
    } cases[] = {
        {"Missing.GD", "Walk", "在打开动画包Missing.GD文件时出错"},
        {"Frames.GD", "Walk", "不是一个动画包文件"},
        {"Anis.GD", "Run", "没有找到动画文件Run"},
        {"Bad.GD", "Walk", "animation has 3 frames at 0 per second"},
        {"Bad.GD", "Modes", "animation has 60 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        hl::ClearDebugOutput();
        EXPECT_FALSE(ani.Load(c.pak, c.name, 0));
        EXPECT_NE(hl::DebugOutput().find(c.text), std::string::npos) << hl::DebugOutput();
        // Plain was loaded into the same object beforehand, so -3 also shows that a failed load
        // does not leave the earlier animation playable.
        EXPECT_EQ(ani.Play(0, 0, m_screen.GetSurface(), false), -3);
        EXPECT_STREQ(ani.GetLoadFault(), c.pak) << "the animation pack is at fault";
    }
    ASSERT_TRUE(ani.Load("Anis.GD", "Plain", 0));
    EXPECT_STREQ(ani.GetLoadFault(), "") << "a load that succeeds has no fault";
    // A frame missing: the pack the frames lie in is at fault (or the plain picture).
    kt::BmpPackDesc partial;
    // The pack is rewritten with frame 0 alone, so loading gets through the first picture and
    // fails on the second.
    partial.entries.push_back({"Walk0.bmp", Frame(4, 4, {1, 2, 3})});
    kt::WriteBmpPack("Frames.GD", partial);
    hl::ClearDebugOutput();
    EXPECT_FALSE(ani.Load("Anis.GD", "Walk", 0));
    EXPECT_NE(hl::DebugOutput().find("Walk1.bmp"), std::string::npos);
    EXPECT_TRUE(ani.GetFrameSurface(0)->IsCreated()) << "frames made before the failure stay";
    EXPECT_STREQ(ani.GetLoadFault(), "Frames.GD");
    std::remove("Pic0.bmp");
    EXPECT_FALSE(ani.Load("Anis.GD", "Plain", 0));
    EXPECT_STREQ(ani.GetLoadFault(), "Pic0.bmp");
}

TEST_F(BmpAni, HotSpotsAtTheEndsOfTheIntegerRangeLeaveTheFrameOffTheSurface) {
    kt::AnimationDesc far = m_anis.animations[0];
    far.name = "Far";
    // Subtracting these in 32 bits would overflow: 7 - INT32_MIN is 2147483655, above the largest
    // int, and -8 - INT32_MAX is -2147483655, below the smallest. A wrapped result could land back
    // on the surface.
    far.frames[0].hotX = INT32_MIN;
    far.frames[0].hotY = INT32_MAX;
    WriteFile("Far.GD", kt::MakeAniPack(kt::AniPackDesc{{far}}));
    CBmpAni ani;
    ASSERT_TRUE(ani.Load("Far.GD", "Far", 0));
    for (int x : {0, 7, -8}) {
        EXPECT_EQ(ani.Play(x, x, m_screen.GetSurface(), false), 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(At(i, i), 0);
    }
}

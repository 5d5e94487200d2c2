// Script animations: slots, playing at map points, the end of a play without looping, the
// view origin, and the gamma fades through the scene's transition.
#include "lib/anipack_writer.h"
#include "lib/bmppack_writer.h"
#include "script_fixture.h"
#include "core/screenswitch.h"

using namespace scripttest;

namespace {

int g_aniEnds = 0;

LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SCRIPTANI_END) ++g_aniEnds;
    return EngineWndProc(h, m, w, l);
}

// "Ani.GD" with the named animations, each three red 8x8 frames at 10 frames a second
// (a frame lasts 100 ms), hot spot at the frame's centre; the frames in "Frames.GD".
void WriteAnimations(const std::vector<std::string>& names) {
    kt::AniPackDesc pack;
    kt::BmpPackDesc frames;
    for (const std::string& name : names) {
        kt::AnimationDesc ani;
        ani.name = name;
        ani.framesPerSecond = 10;
        ani.bitmapPack = "Frames.GD";
        ani.framePrefix = name;
        for (int i = 0; i < 3; ++i) ani.frames.push_back({kt::Picture(8, 8, {255, 0, 0}), kt::kAniDrawKeyed, 4, 4});
        kt::AddFramePictures(frames, ani);
        pack.animations.push_back(ani);
    }
    ASSERT_TRUE(kt::WriteAniPack("Ani.GD", pack));
    ASSERT_TRUE(kt::WriteBmpPack("Frames.GD", frames));
    plat::FlushPathCache();
}

WORD BackPixel(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }

int NamedSlots() {
    int n = 0;
    for (int i = 0; i < SCRIPT_MAX_ANI; ++i) n += g_ScriptCmdTable.GetAniSlot(i)->szName[0] != 0;
    return n;
}

class ScriptAniTest : public ScriptDisplayTest {
protected:
    void SetUp() override {
        ScriptDisplayTest::SetUp();
        m_counting = std::make_unique<testsupport::TestWindow>("ScriptAniWindow", CountingProc);
        DD_SetMainWindow(m_counting->Handle());
        g_aniEnds = 0;
    }
    void TearDown() override {
        m_engine->StopRunning();
        m_engine->Reset();
        DD_SetMainWindow(m_window->Handle());
        m_counting.reset();
        g_ScriptCmdTable.SetViewOrigin(0, 0);
        ScriptDisplayTest::TearDown();
    }
    // One frame of the scene: the script's step, then its draw.
    int Frame(uint64_t ms) {
        plat::headless::AdvanceTime(ms);
        DD_EraseBackScreen(0, nullptr);
        int r = m_engine->Run();
        m_engine->Draw();
        return r;
    }
    std::unique_ptr<testsupport::TestWindow> m_counting;
};

}  // namespace

TEST_F(ScriptAniTest, LoadingFillsSlotsOncePerName) {
    std::vector<std::string> names;
    for (int i = 0; i < 21; ++i) names.push_back("A" + std::to_string(i));
    WriteAnimations(names);
    plat::headless::ClearDebugOutput();
    g_ScriptCmdTable.Execute("AniLoad(Missing,Ani.GD)");
    EXPECT_NE(plat::headless::DebugOutput().find("装入动画：Missing失败"), std::string::npos);
    g_ScriptCmdTable.Execute("AniLoad()");
    g_ScriptCmdTable.Execute("AniLoad(A0)");
    EXPECT_NE(plat::headless::DebugOutput().find("Script: A0 --Invalid Param"), std::string::npos);
    EXPECT_EQ(NamedSlots(), 0);

    g_ScriptCmdTable.Execute("AniLoad(A0,Ani.GD)");
    g_ScriptCmdTable.Execute("AniLoad(a0,Ani.GD)");  // loaded already: not again
    EXPECT_EQ(NamedSlots(), 1);
    for (const std::string& n : names) g_ScriptCmdTable.Execute(("AniLoad(" + n + ",Ani.GD)").c_str());
    EXPECT_EQ(NamedSlots(), 20);
    EXPECT_STREQ(g_ScriptCmdTable.GetAniSlot(19)->szName, "A19");  // the 21st found no slot

    plat::headless::ClearDebugOutput();
    g_ScriptCmdTable.Execute("AniPlay(A20,0,0,1)");
    EXPECT_NE(plat::headless::DebugOutput().find("脚本：找不到动画: A20 ，请确认已经装入动画: A20"), std::string::npos);

    m_engine->Reset();
    EXPECT_EQ(NamedSlots(), 0);
    EXPECT_FALSE(const_cast<SCRIPT_ANI_SLOT*>(g_ScriptCmdTable.GetAniSlot(0))->ani.GetFrameSurface(0)->IsCreated());
}

TEST_F(ScriptAniTest, PlayedOnceItResumesTheScriptExactlyOnce) {
    WriteAnimations({"Wave"});
    EXPECT_EQ(Start({"AniLoad(Wave,Ani.GD)", "AniPlay(wave,100,50,0)", "Rec(after)", "Hold"}), -1);
    EXPECT_TRUE(m_engine->IsWaiting());
    m_engine->Draw();
    EXPECT_NE(BackPixel(100, 50), 0);  // hot spot on the map point
    EXPECT_NE(BackPixel(96, 46), 0);
    EXPECT_EQ(BackPixel(95, 50), 0);

    // Three frames of 100 ms: the end comes when the last one has passed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame(101), -1);
        EXPECT_TRUE(TakeCalls().empty()) << i;
    }
    EXPECT_EQ(g_aniEnds, 1);
    EXPECT_EQ(Frame(1), -1);  // goes on to the next wait
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:after"}));
    for (int i = 0; i < 5; ++i) Frame(150);
    EXPECT_EQ(g_aniEnds, 1);
    EXPECT_EQ(BackPixel(100, 50), 0);  // ended: no longer drawn
    EXPECT_STREQ(g_ScriptCmdTable.GetAniSlot(0)->szName, "Wave");  // but still loaded
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

TEST_F(ScriptAniTest, LoopingPlaysOnAtTheViewOriginUntilHidden) {
    WriteAnimations({"Fire"});
    EXPECT_EQ(Start({"AniLoad(Fire,Ani.GD)", "AniPlay(Fire,300,200,1)", "Rec(after)", "Hold"}), -1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:after"}));  // no wait
    g_ScriptCmdTable.SetViewOrigin(100, 50);
    for (int i = 0; i < 8; ++i) {
        Frame(101);
        EXPECT_NE(BackPixel(200, 150), 0) << i;
    }
    EXPECT_EQ(g_aniEnds, 0);
    g_ScriptCmdTable.Execute("AniSetVisible(FIRE,0)");
    Frame(10);
    EXPECT_EQ(BackPixel(200, 150), 0);
    g_ScriptCmdTable.Execute("AniSetVisible(Fire,1)");
    Frame(10);
    EXPECT_NE(BackPixel(200, 150), 0);

    // Map points at the ends of the integer range lie off the screen, whatever the origin.
    for (const char* at : {"-2147483648,-2147483648", "2147483647,2147483647"}) {
        g_ScriptCmdTable.SetViewOrigin(at[0] == '-' ? 100 : -100, at[0] == '-' ? 50 : -50);
        g_ScriptCmdTable.Execute((std::string("AniPlay(Fire,") + at + ",1)").c_str());
        Frame(10);
        EXPECT_EQ(BackPixel(0, 0), 0) << at;
        EXPECT_EQ(BackPixel(639, 479), 0) << at;
    }

    // Stopping the script takes the animations with it.
    m_engine->StopRunning();
    EXPECT_EQ(NamedSlots(), 0);
}

TEST_F(ScriptAniTest, GammaFadesGoThroughTheScenesTransition) {
    plat::headless::ClearDebugOutput();
    g_ScriptCmdTable.Execute("FadeOutScreenGammaSync()");  // no scene: reported
    EXPECT_NE(plat::headless::DebugOutput().find("FadeOutScreenGammaSync"), std::string::npos);

    CScreenSwitch sw;
    ASSERT_TRUE(sw.HasGamma());
    g_ScriptCmdTable.SetScreenSwitch(&sw);
    DD_EraseFrontScreen(0xFFFF, nullptr);
    g_ScriptCmdTable.Execute("FadeOutScreenGammaSync()");
    EXPECT_EQ(drawtest::ReadPixel(DD_GetFrontScreen(), 320, 240), 0);  // faded out ends black
    g_ScriptCmdTable.Execute("FadeInScreenGammaSync()");
    g_ScriptCmdTable.SetScreenSwitch(nullptr);
}

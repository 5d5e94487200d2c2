// The demo's intro script on the game's script engine, as the title screen runs it: one
// update and one draw a frame on the fake clock, with the media player for its music and
// the scene's transition for its fades, from the first line to the end message.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "demo/demo_fixture.h"
#include "game/world/script_fixture.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "core/gameglobals.h"
#include "core/screenswitch.h"

using namespace scripttest;

namespace {

namespace fs = std::filesystem;

class DemoIntro : public ScriptDisplayTest {
protected:
    static void SetUpTestSuite() { s_dir = demotest::BuildShared("demo-data"); }
    void SetUp() override {
        ScriptDisplayTest::SetUp();
        demotest::EnterDir(s_dir);
        ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));
        g_MediaPlayer = new CDMDevice;
        m_switch = std::make_unique<CScreenSwitch>();
        g_ScriptCmdTable.SetScreenSwitch(m_switch.get());
    }
    void TearDown() override {
        m_engine->StopRunning();
        g_ScriptCmdTable.SetScreenSwitch(nullptr);
        m_switch.reset();
        delete g_MediaPlayer;
        g_MediaPlayer = nullptr;
        DS_QuitSound();
        demotest::EnterDir(m_scripts.Path());
        ScriptDisplayTest::TearDown();
    }

    static inline fs::path s_dir;
    std::unique_ptr<CScreenSwitch> m_switch;
};

WORD BackPixel(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }

// Some pixel of the band where the story cards stand is lit.
bool CardBandLit() {
    for (int y = 190; y < 290; y += 2)
        for (int x = 100; x < 540; x += 3)
            if (BackPixel(x, y) != 0) return true;
    return false;
}

}  // namespace

TEST_F(DemoIntro, TheIntroPlaysItsCardsSkyTitleAndMusicThenEnds) {
    plat::headless::ClearDebugOutput();
    ASSERT_TRUE(m_engine->RunScript("Script\\Title.scr"));
    bool card = false, sky = false, music = false;
    int frames = 0;
    for (; frames < 60 * 33 && g_endMessages == 0; ++frames) {
        m_engine->Run();
        if (g_endMessages != 0) break;
        DD_EraseBackScreen(0xFFFF, nullptr);  // whatever the intro leaves uncovered shows white
        m_engine->Draw();
        // The black screen covers everything; the story cards light its middle.
        EXPECT_NE(BackPixel(5, 5), 0xFFFF) << frames;
        card = card || (BackPixel(5, 5) == 0 && CardBandLit());
        sky = sky || BackPixel(5, 5) != 0;
        if (!music && g_MediaPlayer->GetControl() != nullptr) {
            OAFilterState state = -1;
            g_MediaPlayer->GetControl()->GetState(0, &state);
            music = state == State_Running;
        }
        Pump();
        plat::headless::AdvanceTime(33);
    }
    EXPECT_EQ(g_endMessages, 1);
    EXPECT_GT(frames, 15 * 33);  // a real intro, not a flash
    EXPECT_TRUE(card);
    EXPECT_TRUE(sky);
    EXPECT_TRUE(music);
    // Every line was a command the engine knows, with its animation and file found.
    EXPECT_EQ(plat::headless::DebugOutput().find("Error"), std::string::npos) << plat::headless::DebugOutput();
}

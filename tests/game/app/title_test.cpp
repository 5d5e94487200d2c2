// The title screen's messages and its intro, on a started game.
#include <gtest/gtest.h>

#include <new>

#include "lib/keyconfig_writer.h"
#include "lib/soundpack_writer.h"
#include "media/dsapi.h"
#include "platform/dinput.h"
#include "core/input.h"
#include "startup_fixture.h"

using namespace startuptest;

TEST_F(GameTest, IntroEndOpensTheStartMenuOnce) {
    Init();
    ASSERT_TRUE(g_pTitle->GetScript().IsRunning());
    // The intro waits a second, then ends and says so to the main window.
    for (int i = 0; i < 60 && g_pTitle->GetState() == CTitle::INTRO; ++i) {
        UpdateFrame();
        GameDrawFrame();
        Pump();
    }
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    Send(WM_SCRIPT_END);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
}

TEST_F(GameTest, HeldCancelKeySkipsTheIntroOnAnyMessage) {
    Init();
    plat::headless::InjectKeyDown(VK_ESCAPE);
    Pump();  // the key-down itself skips the intro as a key message; start over to test the slot
    ASSERT_EQ(g_pTitle->GetState(), CTitle::START_MENU);

    g_pTitle->SetState(CTitle::INTRO);
    g_Input.Update();
    ASSERT_TRUE(g_Input.IsKeyDown(KEYSLOT_CANCEL));
    Send(WM_NULL);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    EXPECT_FALSE(g_pTitle->GetScript().IsRunning());
    plat::headless::InjectKeyUp(VK_ESCAPE);
    Pump();
}

// Through the real loop: the cancel key of the key map (here X, so no Esc message helps)
// is read by the loop's per-frame input update, the next message skips the intro, and the
// skip plays its click.
TEST_F(GameTest, TheLoopsInputUpdateLetsTheCancelKeySkipTheIntroWithAClick) {
    WriteTitleScript({"Sleep(5000)"});
    kt::KeyConfigDesc keys;
    keys.scanCodes[5] = DIK_X;
    ASSERT_TRUE(kt::WriteKeyConfig("KeyConfig.cfg", keys));
    std::filesystem::create_directories("SoundEffect");
    kt::SoundPackDesc sounds;
    sounds.entries.push_back(
        {"soundeffect\\combatsound\\selected.WAV", kt::PcmFormat(22050, 1, 16), kt::Bytes(22050 * 2, 0x40)});
    ASSERT_TRUE(kt::WriteSoundPack("SoundEffect/QEL.GD", sounds));
    plat::FlushPathCache();
    g_Input.~CInputMgr();
    new (&g_Input) CInputMgr();  // the key map is read when the input object is made

    Timeline t;
    int stateBefore = -1, stateAfter = -1;
    bool clicking = false;
    t.At(300, [&] {
        stateBefore = g_pTitle->GetState();
        plat::headless::InjectKeyDown('X');
    });
    t.At(400, [] { PostMessage(DD_GetMainWindow(), WM_NULL, 0, 0); });
    t.At(500, [&] {
        stateAfter = g_pTitle->GetState();
        clicking = g_SoundPlayer != nullptr && g_SoundPlayer->IsPlaying();
        plat::headless::InjectKeyUp('X');
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    EXPECT_EQ(stateBefore, CTitle::INTRO);
    EXPECT_EQ(stateAfter, CTitle::START_MENU);
    EXPECT_TRUE(clicking) << "the skip plays its click";
    // The next run's input object reads the default keys again.
    std::filesystem::remove("KeyConfig.cfg");
}

TEST_F(GameTest, StartMenuResults) {
    Init();
    Send(WM_KEYDOWN, VK_ESCAPE);
    Send(WM_KEYUP, VK_ESCAPE);
    ASSERT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    // Without a scene no choice starts a game; unknown results do nothing.
    for (LPARAM result : {5026, 5027, 5028, 5030, 5224, 5225, 5228}) {
        SCOPED_TRACE(result);
        Send(WM_MENU_FINISHED, 0, result);
        EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
        EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    }
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, g_hWndMain, WM_DESTROY, WM_DESTROY, PM_NOREMOVE));

    // Quit ends the program through the posted destroy message, not at once.
    Send(WM_MENU_FINISHED, 0, 5029);
    EXPECT_TRUE(g_bInitDone);
    ASSERT_TRUE(PeekMessage(&m, g_hWndMain, WM_DESTROY, WM_DESTROY, PM_NOREMOVE));
    Pump();
    ExpectAllReleased();
}

TEST_F(GameTest, OtherStatesIgnoreMessages) {
    Init();
    g_pTitle->SetState(CTitle::PRESS_START);
    Send(WM_KEYDOWN, VK_ESCAPE);
    Send(WM_SCRIPT_END);
    Send(WM_MENU_FINISHED, 0, 5029);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::PRESS_START);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, g_hWndMain, WM_DESTROY, WM_DESTROY, PM_NOREMOVE));
}

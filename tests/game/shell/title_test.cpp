// The title screen's messages and its intro, on a started game.
#include <gtest/gtest.h>

#include "platform/dinput.h"
#include "shell/input.h"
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

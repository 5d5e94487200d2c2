// The main window's procedure and the frame, on a started game.
#include <gtest/gtest.h>

#include "core/input.h"
#include "startup_fixture.h"

using namespace startuptest;

namespace {

// Each character is handled before the next is sent, as SendMessage returns only after the window
// procedure has. The cast to unsigned char keeps bytes above 127 from being sign-extended into
// huge WPARAM values.
void TypeChars(const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(g_hWndMain, WM_CHAR, WPARAM((unsigned char)*p), 0);
}

// The phrase is worked out from the local date on each call, the same way start-up gets the one it
// listens for, so no phrase is fixed in the tests.
std::string TodaysPhrase() {
    SYSTEMTIME today;
    GetLocalTime(&today);
    char phrase[16];
    GAME_UnlockPhrase(today, phrase, sizeof phrase);
    return phrase;
}

// Reads one 16-bit pixel of the visible screen, or 0 if the lock fails.
uint16_t FrontPixel(int x, int y) {
    DDSURFACEDESC2 desc{};
    // DirectDraw checks dwSize to tell which structure it was given, so it has to be filled in
    // before the lock.
    desc.dwSize = sizeof desc;
    uint16_t v = 0;
    if (DD_LockFrontScreen(&desc)) {
        // lPitch counts bytes and may exceed the visible width, so the row offset is added to a
        // byte pointer; only then does the cast let x count whole pixels.
        v = reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
        DD_UnlockFrontScreen();
    }
    return v;
}

}  // namespace

TEST_F(GameTest, HeldKeyFlagsFollowKeyDownAndUp) {
    Init();
    struct Case {
        int vk;
        int* flag;
    };
    for (Case c : {Case{VK_RETURN, &g_KeyEnter}, Case{VK_SPACE, &g_KeySpace}, Case{VK_LEFT, &g_KeyLeft},
                   Case{VK_UP, &g_KeyUp}, Case{VK_RIGHT, &g_KeyRight}, Case{VK_DOWN, &g_KeyDown},
                   Case{VK_ESCAPE, &g_KeyEsc}}) {
        SCOPED_TRACE(c.vk);
        Send(WM_KEYDOWN, c.vk);
        EXPECT_EQ(*c.flag, 1);
        // The frame between press and release matters: without it the release would wait for the
        // next frame and the flag would still be 1 after the key-up.
        UpdateFrame();
        GameDrawFrame();
        *c.flag = 1;  // as if no poller took it
        Send(WM_KEYUP, c.vk);
        EXPECT_EQ(*c.flag, 0) << "a press a frame has seen ends with its release";
    }
    Send(WM_KEYDOWN, 'A');
    // The flags are 0 or 1, so a sum of 0 shows that a key without a flag has set none of them.
    EXPECT_EQ(g_KeyEnter + g_KeyEsc + g_KeySpace + g_KeyLeft + g_KeyRight + g_KeyUp + g_KeyDown, 0);
}

// A key-up that arrives before a frame has run is held back, so a quick tap is not lost to code
// that polls the flags once a frame. The frame that sees the press then carries out the release.
TEST_F(GameTest, ATapBetweenTwoFramesHoldsItsFlagForOneFrame) {
    Init();
    for (int vk : {VK_DOWN, VK_SPACE}) {
        int* flag = vk == VK_DOWN ? &g_KeyDown : &g_KeySpace;
        Send(WM_KEYDOWN, vk);
        Send(WM_KEYUP, vk);
        EXPECT_EQ(*flag, 1) << "no frame has seen the press yet";
        UpdateFrame();
        GameDrawFrame();
        EXPECT_EQ(*flag, 0) << "released once a frame has seen it";
    }
    // Pressed again before the frame: the key is held, and the second press has a frame of
    // its own after its release.
    Send(WM_KEYDOWN, VK_LEFT);
    Send(WM_KEYUP, VK_LEFT);
    // The second press cancels the release still waiting from the first, which is why the flag
    // stays 1 after the frame below.
    Send(WM_KEYDOWN, VK_LEFT);
    UpdateFrame();
    GameDrawFrame();
    EXPECT_EQ(g_KeyLeft, 1);
    Send(WM_KEYUP, VK_LEFT);
    EXPECT_EQ(g_KeyLeft, 1) << "the second press has not had a frame of its own yet";
    UpdateFrame();
    GameDrawFrame();
    EXPECT_EQ(g_KeyLeft, 0);
    // An activation change forgets a waiting release with the flags.
    Send(WM_KEYDOWN, VK_UP);
    Send(WM_KEYUP, VK_UP);
    // The application is active already, yet the message still clears the flags and the waiting
    // release.
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(g_KeyUp, 0);
    Send(WM_KEYDOWN, VK_UP);
    // Had the old release survived the activation message, this frame would carry it out and drop
    // the new press.
    UpdateFrame();
    GameDrawFrame();
    EXPECT_EQ(g_KeyUp, 1);
    Send(WM_KEYUP, VK_UP);
}

TEST_F(GameTest, ActivationChangeClearsHeldKeysAndStopsFrames) {
    Init();
    for (int vk : {VK_RETURN, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN}) Send(WM_KEYDOWN, vk);
    EXPECT_EQ(Send(WM_ACTIVATEAPP, 0), 0);
    EXPECT_EQ(g_bAppActive, 0);
    EXPECT_EQ(g_KeyEnter + g_KeyEsc + g_KeySpace + g_KeyLeft + g_KeyRight + g_KeyUp + g_KeyDown, 0);
    // A key pressed while the game is inactive must not count as held on return, so coming back
    // clears the flags as leaving does.
    Send(WM_KEYDOWN, VK_LEFT);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(g_bAppActive, 1);
    EXPECT_EQ(g_KeyLeft, 0);
}

// The frame count is sampled at 150 ms, after the window was left, and again at 400 ms just before
// it returns. A running loop would add about eight frames in those 250 ms; here the count must not
// move.
TEST_F(GameTest, InactiveLoopRunsNoFrameUntilReactivated) {
    WriteTitleScript();
    DWORD atLeave = 0, beforeReturn = 0;
    Timeline t;
    t.At(100, [] { plat::headless::InjectActivate(false); });
    t.At(150, [&] { atLeave = g_FrameCounter.GetFrameCount(); });
    t.At(400, [&] {
        beforeReturn = g_FrameCounter.GetFrameCount();
        plat::headless::InjectActivate(true);
    });
    // The late quit leaves time for frames to run again after the return at 400 ms.
    t.At(2000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    EXPECT_GT(atLeave, 0u);
    EXPECT_EQ(beforeReturn, atLeave);
    EXPECT_GT(g_FrameCounter.GetFrameCount(), beforeReturn);
}

TEST_F(GameTest, EscSetsTheFlagAndReachesTheTitleOnce) {
    Init();
    ASSERT_EQ(g_pTitle->GetState(), CTitle::INTRO);
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(g_KeyEsc, 1);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    EXPECT_FALSE(g_pTitle->GetScript().IsRunning());
    Send(WM_KEYUP, VK_ESCAPE);
    // The release came before any frame had seen the press, so one frame has to pass before
    // g_KeyEsc drops to 0.
    UpdateFrame();
    GameDrawFrame();
    EXPECT_EQ(g_KeyEsc, 0);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
}

TEST_F(GameTest, F1OpensTheConsoleOnlyAfterTheUnlockPhrase) {
    Init();
    Send(WM_KEYDOWN, VK_F1);
    EXPECT_FALSE(g_Console->IsVisible());
    // The matcher's own default word unlocks nothing: start-up replaced it.
    TypeChars("ZORBLINK");
    Send(WM_KEYDOWN, VK_F1);
    EXPECT_FALSE(g_Console->IsVisible());
    EXPECT_EQ(g_bDevUnlocked, 0);

    TypeChars(TodaysPhrase().c_str());
    EXPECT_EQ(g_bDevUnlocked, 1);
    Send(WM_KEYDOWN, VK_F1);
    EXPECT_TRUE(g_Console->IsVisible());
    // F1 works as a switch: the same key that opened the console closes it.
    Send(WM_KEYDOWN, VK_F1);
    EXPECT_FALSE(g_Console->IsVisible());
    // Typing the phrase again turns the matcher off, never the unlock.
    TypeChars(TodaysPhrase().c_str());
    EXPECT_EQ(g_bDevUnlocked, 1);
    Send(WM_KEYDOWN, VK_F1);
    EXPECT_TRUE(g_Console->IsVisible());
}

TEST_F(GameTest, VisibleConsoleSeesMessagesBeforeTheTitleAndKeepsItsKeys) {
    Init();
    TypeChars(TodaysPhrase().c_str());
    Send(WM_KEYDOWN, VK_F1);
    ASSERT_TRUE(g_Console->IsVisible());
    TypeChars("/ShowFPS 1");
    Send(WM_KEYDOWN, VK_RETURN);
    // ResetGlobals had set this to 0, so the 1 can only come from the typed command, which Enter
    // runs.
    EXPECT_EQ(g_bShowFPS, 1);
    EXPECT_EQ(g_KeyEnter, 0) << "the console's Enter is held for the game";
    // Esc clears the console's line; the intro behind it goes on.
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_STREQ(g_Console->GetShownLine(), "");
    EXPECT_EQ(g_KeyEsc, 0);
    // Without the console this Esc would have ended the intro, so the unchanged state shows that
    // the key went no further.
    EXPECT_EQ(g_pTitle->GetState(), CTitle::INTRO);
    // Messages that are no typing still reach the title: the intro's end opens the menu.
    Send(WM_SCRIPT_END);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    EXPECT_EQ(g_Console->GetInput().GetMaxLength(), 255);
}

TEST_F(GameTest, SystemCloseIsSwallowedAndOtherCommandsGoOn) {
    Init();
    // The answer 1 means the message is dealt with, so the default handling that would close the
    // window does not run.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE), 1);
    // This close comes from the platform's side and waits in the queue, so it takes a Pump to
    // reach the window procedure.
    plat::headless::InjectClose();
    Pump();
    EXPECT_TRUE(IsWindow(g_hWndMain));
    EXPECT_TRUE(g_bInitDone);
    // Only the exact SC_CLOSE is swallowed; the value one above it gets the answer 0.
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE + 1), 0);
    EXPECT_EQ(Send(WM_SETCURSOR), 1);
}

TEST_F(GameTest, SurfaceLossMessageErasesBothScreens) {
    Init();
    // Both screens are filled with white first, so the zero pixels read later can only come from
    // the message.
    DD_EraseFrontScreen(0xFFFF, nullptr);
    DD_EraseBackScreen(0xFFFF, nullptr);
    Send(WM_DD_SURFACELOST);
    EXPECT_EQ(FrontPixel(0, 0), 0);
    // Together with (0, 0) this is the opposite corner of the 640 by 480 screen, so a partial
    // erase would show.
    EXPECT_EQ(FrontPixel(639, 479), 0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_TRUE(DD_LockBackScreen(&desc));
    EXPECT_EQ(static_cast<const uint16_t*>(desc.lpSurface)[0], 0);
    DD_UnlockBackScreen();
}

TEST_F(GameTest, FrameWithoutFlipStillWaitsAndOtherModesDrawNothing) {
    Init();
    g_bFlipEnable = 0;
    const int shown = plat::ddtest::ShowCount();
    const DWORD frames = g_FrameCounter.GetFrameCount();
    const uint64_t t0 = plat::headless::Now();
    GameDrawFrame();
    GameDrawFrame();
    EXPECT_EQ(plat::ddtest::ShowCount(), shown);
    EXPECT_EQ(g_FrameCounter.GetFrameCount(), frames + 2);
    // Two frames 30 ms apart contain at least one full wait, even if the first one is due at once.
    EXPECT_GE(plat::headless::Now() - t0, 30u);

    // An unknown mode leaves the title alone: its intro is not stepped. The back buffer
    // holds a new picture, which the flips show.
    g_bFlipEnable = 1;
    DD_EraseBackScreen(0x1234, nullptr);
    g_GameState->SetState(7);
    ASSERT_TRUE(g_pTitle->GetScript().IsRunning());
    // Fifty frames of 30 ms make 1500 ms, longer than the intro's one-second sleep, so a title
    // that was still being stepped would have reached its end.
    for (int i = 0; i < 50; ++i) {
        UpdateFrame();
        GameDrawFrame();
    }
    // The intro reports its end by a message; without this Pump a waiting one would go unnoticed
    // and the state check would prove nothing.
    Pump();
    EXPECT_EQ(g_pTitle->GetState(), CTitle::INTRO);
    EXPECT_GT(plat::ddtest::ShowCount(), shown);
}

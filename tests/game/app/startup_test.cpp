// The entry, the start-up and its failures, and the shutdown.
#include <gtest/gtest.h>

#include "platform/audiodev.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "startup_fixture.h"

using namespace startuptest;

namespace {

// Ends the run a little after it started, from inside the loop.
void QuitAt(Timeline& t, uint64_t ms) {
    // The window is looked up when the event fires, not when it is set up: at set-up time the game
    // has not started and has no main window yet.
    t.At(ms, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
}

}  // namespace

// A named mutex held by the test plays the first copy. The run must give up with -2 before the
// full-screen question, so no box is recorded and no window is made.
TEST_F(GameTest, SecondCopyLeavesBeforeAnyBox) {
    // The handle has to stay open until the run is over, because a named mutex exists only while
    // some handle to it does.
    HANDLE other = CreateMutex(nullptr, FALSE, "Kelvarin2");
    testing::internal::CaptureStderr();
    EXPECT_EQ(testsupport::RunGame(), -2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Kelvarin2 is already running"), std::string::npos) << said;
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    EXPECT_EQ(DD_GetMainWindow(), nullptr);
    CloseHandle(other);
}

// Each answer gets a complete run of its own, from the intro script to the shutdown. Only IDYES
// may turn on full screen and the exclusive sound level; IDCANCEL shows that leaving the question
// counts as no.
TEST_F(GameTest, OnlyYesGivesFullScreen) {
    struct Case {
        int answer;
        BYTE fullScreen;
        DWORD soundLevel;
    };
    for (Case c : {Case{IDYES, 1, DSSCL_EXCLUSIVE}, Case{IDNO, 0, DSSCL_NORMAL}, Case{IDCANCEL, 0, DSSCL_NORMAL}}) {
        SCOPED_TRACE(c.answer);
        WriteTitleScript();
        plat::headless::ClearMessageBoxes();
        // The answer is queued before the run, since the box comes up inside RunGame, where the
        // test has no chance to reply.
        plat::headless::PushMessageBoxAnswer(c.answer);
        Timeline t;
        QuitAt(t, 200);
        t.Start();
        EXPECT_EQ(testsupport::RunGame(), 0);
        t.Stop();
        EXPECT_EQ(g_bFullScreen, c.fullScreen);
        EXPECT_EQ(plat::audio::LastCooperativeLevel(), c.soundLevel);

        auto boxes = plat::headless::MessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].caption, "《Kelvarin II》");
        EXPECT_EQ(boxes[0].text, "使用全屏幕方式运行游戏么？");
        EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
        ExpectAllReleased();
        // The fixture is undone by hand so that the next answer starts from a fresh state.
        // ResetGlobals then makes a new g_GameState, which the shutdown left null. After the last
        // pass gtest calls TearDown once more, so it must bear running twice in a row.
        TearDown();
        ResetGlobals();
    }
}

TEST_F(GameTest, StartUpMakesEveryObjectAndTheLoopDrawsFrames) {
    WriteTitleScript();
    Timeline t;
    uint64_t framesAt300 = 0;
    // These checks run from inside the loop, because the objects live only between start-up and
    // shutdown: once RunGame returns, the pointers are null again.
    t.At(300, [&] {
        EXPECT_TRUE(g_bInitDone);
        EXPECT_NE(g_Console, nullptr);
        EXPECT_NE(g_MediaPlayer, nullptr);
        EXPECT_NE(g_SoundPlayer, nullptr);
        EXPECT_NE(g_pTitle, nullptr);
        EXPECT_NE(g_pScene, nullptr);
        EXPECT_TRUE(DD_IfGraphInitialized());
        EXPECT_EQ(DD_GetMainWindow(), g_hWndMain);
        framesAt300 = g_FrameCounter.GetFrameCount();
    });
    QuitAt(t, 600);
    t.Start();
    // Frames are counted from this baseline, not from zero. At 30 ms a frame, the event at 300 ms
    // should find 300 / 30 = 10 of them, give or take one.
    const DWORD before = g_FrameCounter.GetFrameCount();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    // One update and one draw per 30 ms frame of the cap.
    EXPECT_NEAR(double(framesAt300 - before), 10.0, 1.0);
    ExpectAllReleased();
}

namespace {
class GameWithoutMenuPictureTest : public GameTest {
protected:
    // The flag is set in the constructor because SetUp reads it before the test body runs; setting
    // it in the body would come too late.
    GameWithoutMenuPictureTest() { withStartMenuPicture = false; }
};
}  // namespace

// A start menu that cannot be built must not leave the title standing deaf to every key:
// the intro ends, the error is shown and the game closes by itself.
TEST_F(GameWithoutMenuPictureTest, AStartMenuThatCannotBeBuiltClosesTheGameWithItsError) {
    WriteTitleScript();
    Timeline t;
    bool stillRunning = false;
    // This is a fallback that ends a run which failed to close by itself. The intro lasts one
    // second, so a game still initialised at five seconds is stuck, and the flag records that.
    t.At(5000, [&] {
        stillRunning = g_bInitDone != 0;
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    EXPECT_FALSE(stillRunning) << "the game stood on its title";
    auto boxes = BoxesCaptioned("Error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "无法建立开始菜单：菜单图片缺失或损坏，游戏将关闭。");
    ExpectAllReleased();
}

TEST_F(GameTest, NoSoundShowsTheWarningAndClosesBeforeAnyFrame) {
    WriteTitleScript();
    // The failure is armed before the run, as the sound device is created during start-up. No quit
    // is scheduled: the game has to end by itself, and it does so with 0, unlike the -1 of a
    // missing display.
    plat::audio::InjectFailure(plat::audio::FailPoint::Create, DSERR_NODRIVER);
    const DWORD framesBefore = g_FrameCounter.GetFrameCount();
    const int shownBefore = plat::ddtest::ShowCount();
    EXPECT_EQ(testsupport::RunGame(), 0);

    auto boxes = BoxesCaptioned("Error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "初始化 Direct Sound 声音出错!!请检查您的系统设置是否符合要求");
    EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(g_FrameCounter.GetFrameCount(), framesBefore);
    EXPECT_LE(plat::ddtest::ShowCount() - shownBefore, 1);  // at most the graph start's blank screen
    ExpectAllReleased();
}

TEST_F(GameTest, NoDisplayShutsDownAndMakesNoGameObject) {
    WriteTitleScript();
    plat::ddtest::FailCall(plat::ddtest::Call::DirectDrawCreate, DDERR_NODIRECTDRAWHW, -1);
    EXPECT_EQ(testsupport::RunGame(), -1);

    auto boxes = BoxesCaptioned("Error");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "初始化 Direct Draw 显示出错!!请检查您的系统设置是否符合要求");
    // The shutdown ran at once: sound closed, nothing made, the quit message waits.
    ExpectAllReleased();
    MSG m;
    // PM_NOREMOVE only looks, and the filter from WM_QUIT to WM_QUIT passes over other messages.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

// The second release must find nothing left to free. The messages and the frame after it have no
// expectations: they pass by returning without touching a deleted object.
TEST_F(GameTest, ShutdownRunsTwiceWithoutDeletingTwice) {
    Init();
    ReleaseGameObjects();
    ExpectAllReleased();
    ReleaseGameObjects();
    ExpectAllReleased();
    // Messages after the shutdown reach no deleted object.
    Send(WM_KEYDOWN, VK_ESCAPE);
    Send(WM_SCRIPT_END);
    Send(WM_CHAR, 'a');
    UpdateFrame();
    GameDrawFrame();
}

TEST_F(GameTest, ShutdownChecksTheFreedBlocksBeforeTheLeakList) {
    Init();
    auto* stale = static_cast<unsigned char*>(MEM_ALLOC(32));
    // The file name and line given here are made up, and must come back unchanged in the
    // shutdown's report.
    MEM_FreeAt(stale, "stale.cpp", 8);
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the stale write would stop the program before the game's own check
    // could find it, so that single byte is opened first.
    __asan_unpoison_memory_region(stale, 1);
#endif
    stale[0] = 'X';  // a write through a pointer kept past the free
    // Earlier output is dropped, so the searches below see only what the shutdown prints.
    plat::headless::ClearDebugOutput();
    ReleaseGameObjects();
    const std::string out = plat::headless::DebugOutput();
    const auto freed = out.find("was freed!\n");
    ASSERT_NE(freed, std::string::npos) << out;
    EXPECT_NE(out.find("Block was first freed at stale.cpp:8.\n"), std::string::npos);
    EXPECT_LT(freed, out.find("--------------- memory block list"));
}

TEST_F(GameTest, UnlockPhraseFollowsTheDate) {
    SYSTEMTIME a{}, b{};
    a.wYear = b.wYear = 2024;
    a.wMonth = b.wMonth = 5;
    a.wDay = 1;
    b.wDay = 2;
    char pa[16], pb[16];
    // The buffer of 16 has room for the longest phrase, eight characters and the NUL.
    GAME_UnlockPhrase(a, pa, sizeof pa);
    GAME_UnlockPhrase(b, pb, sizeof pb);
    EXPECT_STRNE(pa, pb);
    for (const char* p : {pa, pb}) {
        EXPECT_GE(std::strlen(p), 7u);
        EXPECT_LE(std::strlen(p), 8u);
    }
    // With only the day changed the first six characters agree, so the difference must lie in the
    // one or two that follow.
    EXPECT_EQ(std::string(pa, 6), std::string(pb, 6));
}

TEST_F(GameTest, StartUpSeedsTheRandomNumbersFromTheClock) {
    for (uint64_t ms : {0ull, 7000ull}) {
        plat::headless::SetTime(ms);
        // A known seed goes in first, which Init must replace.
        plat::srand(1);
        Init();
        const unsigned seed = static_cast<unsigned>(plat::time(nullptr));
        // The runtime's generator: x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF.
        const unsigned first = ((seed * 214013u + 2531011u) >> 16) & 0x7FFF;
        // This must be the first number drawn since seeding, so start-up may not draw one
        // afterwards. As an example of the formula, seed 1 gives 2745024 >> 16 = 41.
        EXPECT_EQ(plat::rand(), static_cast<int>(first)) << ms;
        TearDown();
        ResetGlobals();
    }
}

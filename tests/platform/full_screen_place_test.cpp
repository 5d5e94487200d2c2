// Full screen and back on a real X server (Xvfb) with no window manager, where the host
// itself lays the window over the screen and puts it back: the window comes back at the
// size and place the player had given it. (SDL's dummy driver puts a window back by itself:
// tests/platform/window_scale_test.cpp.)
#include "own_x_server.h"

#include <fstream>
#include <iterator>

#include "platform/host.h"
#include "platform/present.h"

using xtest::GameProc;
using xtest::Geometry;
using xtest::OnScreen;
using xtest::WaitFor;

// The game's side: its window full screen and back; the host, finding no window manager,
// lays the window over the screen itself, and gives it back at the size and place the
// player had given it, as the X server has it. Run only by the test below, in a process of
// its own on the test's X server.
TEST(FullScreenGame, DISABLED_GoingFullScreenAndBack) {
    plat::SelectHost(plat::HostKind::Sdl);
    WNDCLASS wc{};
    wc.lpfnWndProc = GameProc;
    wc.lpszClassName = "FullScreenGame";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "FullScreenGame", "Kelvarin", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    const xtest::SdlX11Window game = xtest::GameXWindow();
    ASSERT_NE(game.window, 0u);
    SDL_Window* sdl = game.sdl;
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window x = game.window;
    // The game's messages handled until the X server has the window at `want`, and the
    // events of the moves that took it there with them (the host reads the window's place
    // from what SDL made of them): what the host did reaches the server in milliseconds,
    // and a window that never gets there is told by the checks after.
    auto settleAt = [&](Geometry want) {
        xtest::PumpUntil(8000, [&] {
            const Geometry g = OnScreen(d, x);
            // The events of the server's moves reach SDL's queue before this returns.
            XSync(game.display, False);
            return g.x == want.x && g.y == want.y && g.width == want.width && g.height == want.height;
        });
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    };
    struct Place {
        int x, y, w, h;
    } places[] = {{10, 20, 700, 500}, {300, 150, 640, 480}};
    for (const Place& p : places) {
        SDL_SetWindowSize(sdl, p.w, p.h);
        SDL_SetWindowPosition(sdl, p.x, p.y);
        settleAt({p.x, p.y, p.w, p.h});
        plat::SetFullScreen(true);
        settleAt({0, 0, 1024, 768});  // laid over the whole screen
        Geometry g = OnScreen(d, x);
        EXPECT_EQ(g.width, 1024) << "full screen";
        EXPECT_EQ(g.height, 768) << "full screen";
        plat::SetFullScreen(false);
        settleAt({p.x, p.y, p.w, p.h});
        g = OnScreen(d, x);
        EXPECT_EQ(g.x, p.x);
        EXPECT_EQ(g.y, p.y);
        EXPECT_EQ(g.width, p.w);
        EXPECT_EQ(g.height, p.h);
    }
    XCloseDisplay(d);
    DestroyWindow(window);
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

namespace {
class FullScreenPlace : public xtest::OwnXServer {};
}  // namespace

TEST_F(FullScreenPlace, LeavingFullScreenWithNoWindowManagerGivesTheWindowBackWhereItWas) {
    StartX("full-screen", "1024x768x24");
    if (HasFatalFailure() || IsSkipped()) return;
    m_game = fork();
    ASSERT_GE(m_game, 0);
    if (m_game == 0) {
        setenv("DISPLAY", m_displayName.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const int out = open((m_dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execl("/proc/self/exe", "fullscreen-game", "--gtest_filter=FullScreenGame.DISABLED_GoingFullScreenAndBack",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_TRUE(WaitFor(120000, [&] { return waitpid(m_game, &status, WNOHANG) == m_game; }));
    m_game = -1;
    std::ifstream in(m_dir / "out.txt");
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

// An X server of the test's own (Xvfb on a free display, with no window manager) for what
// only a real X server shows, and a temporary folder; the helpers the tests on it share.
#pragma once

// gtest before Xlib, whose None macro would rename a gtest type.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win.h"

namespace xtest {

inline int64_t NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

template <typename F>
bool WaitFor(int64_t boundMs, F done) {
    for (const int64_t until = NowMs() + boundMs; NowMs() < until;) {
        if (done()) return true;
        usleep(10000);
    }
    return done();
}

// The game's messages handled until done() holds, for at most boundMs; whether it came to hold.
template <typename F>
bool PumpUntil(int64_t boundMs, F done) {
    return WaitFor(boundMs, [&] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        return done();
    });
}

// SDL's window under the game's one, its X window and SDL's connection to the server.
struct SdlX11Window {
    SDL_Window* sdl = nullptr;
    Display* display = nullptr;
    Window window = 0;
};
inline SdlX11Window GameXWindow() {
    SdlX11Window w;
    for (Uint32 id = 1; id < 16 && !w.sdl; ++id) w.sdl = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w.sdl != nullptr && SDL_GetWindowWMInfo(w.sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
        w.display = info.info.x11.display;
        w.window = info.info.x11.window;
    }
    return w;
}

// The game's window procedure: the window's end ends the message loop.
inline LRESULT GameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// Where a window lies on the screen, as the X server has it.
inline Geometry OnScreen(Display* d, Window w) {
    XWindowAttributes a;
    Geometry g;
    Window child;
    if (!XGetWindowAttributes(d, w, &a)) return g;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

// StartX in the test (or its SetUp) starts the server; the game's side runs in a process of
// its own (m_game), ended with the server when the test ends.
class OwnXServer : public testing::Test {
protected:
    // `fontPath` (Xvfb's -fp) names the server's fonts; none: its usual ones.
    void StartX(const std::string& name, const char* screen, const char* fontPath = nullptr) {
        if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
            // scripts/test.sh installs it and asks for it: there a missing one fails.
            const char* required = std::getenv("KEL_REQUIRE_TOOLS");
            if (required != nullptr && std::strcmp(required, "1") == 0)
                FAIL() << "Xvfb is not installed (Debian's xvfb; scripts/deps.sh installs it)";
            GTEST_SKIP() << "Xvfb is not installed";
        }
        m_dir = std::filesystem::temp_directory_path() / ("kel-x-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "run");
        std::filesystem::permissions(m_dir / "run", std::filesystem::perms::owner_all);
        // Xvfb picks a free display and tells which.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        m_xvfb = fork();
        ASSERT_GE(m_xvfb, 0);
        if (m_xvfb == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (fontPath != nullptr)
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-fp",
                       fontPath, static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        char c;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_displayName = ":" + number;
        m_display = XOpenDisplay(m_displayName.c_str());
        ASSERT_NE(m_display, nullptr);
    }

    void TearDown() override {
        if (m_game > 0 && waitpid(m_game, nullptr, WNOHANG) == 0) {
            kill(m_game, SIGKILL);
            waitpid(m_game, nullptr, 0);
        }
        if (m_display != nullptr) XCloseDisplay(m_display);
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            waitpid(m_xvfb, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path m_dir;
    pid_t m_xvfb = -1, m_game = -1;
    std::string m_displayName;
    Display* m_display = nullptr;
};

}  // namespace xtest

#include <gtest/gtest.h>

#include <cstdlib>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <string>

#include "platform/host.h"
#include "platform/win.h"

TEST(Host, TestProgramsRunHeadless) { EXPECT_TRUE(plat::IsHeadless()); }

// Without a display the real host opens no window, says why, and the start-up fails (the
// game then exits with an error) instead of running unseen on a driver that shows nothing.
TEST(Host, TheSdlHostWithoutADisplayRefusesToOpenAWindow) {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(var);
    plat::SelectHost(plat::HostKind::Sdl);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "NoDisplayTest";
    RegisterClass(&wc);
    testing::internal::CaptureStderr();
    HWND window = CreateWindowEx(0, "NoDisplayTest", "Kelvarin2", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(window, nullptr);
    EXPECT_NE(said.find("needs a graphical session"), std::string::npos) << said;
    if (window != nullptr) DestroyWindow(window);
    plat::SelectHost(plat::HostKind::Headless);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

// The program asks before anything else (before its first question box): without a display
// the one thing said is that a graphical session is needed.
TEST(Host, WithoutADisplayTheProgramSaysOnlyThatItNeedsAGraphicalSession) {
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(var);
    plat::SelectHost(plat::HostKind::Sdl);
    testing::internal::CaptureStderr();
    const bool display = plat::HasDisplay();
    const std::string said = testing::internal::GetCapturedStderr();
    plat::SelectHost(plat::HostKind::Headless);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(display);
    EXPECT_EQ(said,
              "Kelvarin needs a graphical session (X11 or Wayland): start it from the desktop, or set DISPLAY or "
              "WAYLAND_DISPLAY.\n");
}

// A display that is named but cannot be opened (a server that is not running): the word
// names that display and gives SDL's reason, not that a graphical session is missing.
TEST(Host, ADisplayThatCannotBeOpenedIsNamedWithTheReason) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        const char* named;
    } cases[] = {
        {":9871", nullptr, nullptr, "the X display \":9871\" (DISPLAY)"},
        {nullptr, "kel-no-such-wayland", nullptr, "the Wayland display \"kel-no-such-wayland\" (WAYLAND_DISPLAY)"},
        {nullptr, nullptr, "kel-no-such-driver", "SDL's video driver \"kel-no-such-driver\" (SDL_VIDEODRIVER)"},
    };
    for (const Case& c : cases) {
        for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(var);
        if (c.display) setenv("DISPLAY", c.display, 1);
        if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1);
        if (c.driver) setenv("SDL_VIDEODRIVER", c.driver, 1);
        plat::SelectHost(plat::HostKind::Sdl);
        testing::internal::CaptureStderr();
        // SDL's X11 attempt opens a D-Bus connection whose buffer only dbus_shutdown frees,
        // which SDL leaves to the program.
#ifdef __SANITIZE_ADDRESS__
        __lsan_disable();
#endif
        const bool display = plat::HasDisplay();
#ifdef __SANITIZE_ADDRESS__
        __lsan_enable();
#endif
        const std::string said = testing::internal::GetCapturedStderr();
        plat::SelectHost(plat::HostKind::Headless);
        EXPECT_FALSE(display) << c.named;
        // The last line (the Wayland library may complain first): the display, then SDL's
        // reason after the colon.
        const std::string head = std::string("Kelvarin cannot open ") + c.named + ": ";
        const size_t at = said.find(head);
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << said;
        EXPECT_GT(said.size(), at + head.size() + 2) << said;
        EXPECT_EQ(said.find('\n', at), said.size() - 1) << said;
        EXPECT_EQ(said.find("needs a graphical session"), std::string::npos) << said;
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

#include <gtest/gtest.h>

#include <cstdlib>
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

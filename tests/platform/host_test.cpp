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
}

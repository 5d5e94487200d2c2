// The window that scales: where the 640x480 picture lies in a window of any size, the
// first window's size, and mouse positions through the real sdl host (SDL's dummy driver)
// landing on the picture's pixels at every size.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host.h"
#include "platform/present.h"
#include "platform/win.h"
#include "sdl_host_window.h"

namespace {

TEST(WindowScale, ThePictureFillsTheWindowWithItsShapeKept) {
    struct Case {
        int w, h;
        plat::PictureRect want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480, true}},
        {1280, 960, {0, 0, 1280, 960, true}},
        {1920, 1080, {240, 0, 1440, 1080, false}},  // bars left and right
        {1000, 1000, {0, 125, 1000, 750, false}},   // bars above and below
        {1300, 960, {10, 0, 1280, 960, true}},      // a whole multiple with thin bars
        {320, 240, {0, 0, 320, 240, false}},
    };
    for (const Case& c : cases) {
        const plat::PictureRect r = plat::FitPicture(c.w, c.h, 640, 480);
        EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
        EXPECT_EQ(r.sharp, c.want.sharp) << c.w << "x" << c.h;
    }
}

TEST(WindowScale, TheFirstWindowIsTheLargestWholeMultipleThatFitsComfortably) {
    EXPECT_EQ(plat::FirstWindowScale(1024, 768, 640, 480), 1);
    EXPECT_EQ(plat::FirstWindowScale(1920, 1080, 640, 480), 2);
    EXPECT_EQ(plat::FirstWindowScale(1920, 1050, 640, 480), 1);  // 960 leaves too little room
    EXPECT_EQ(plat::FirstWindowScale(2560, 1440, 640, 480), 2);
    EXPECT_EQ(plat::FirstWindowScale(3840, 2160, 640, 480), 4);
    EXPECT_EQ(plat::FirstWindowScale(800, 600, 640, 480), 1);
    EXPECT_EQ(plat::FirstWindowScale(0, 0, 640, 480), 1);
}

TEST(WindowScale, WindowPointsMapToPicturePixelsAndBack) {
    struct Case {
        int w, h;
    } sizes[] = {{640, 480}, {1280, 960}, {1920, 1080}, {1000, 600}, {800, 1000}, {2560, 1440}};
    for (const Case& c : sizes) {
        const plat::PictureRect fit = plat::FitPicture(c.w, c.h, 640, 480);
        for (int py : {0, 1, 239, 240, 478, 479})
            for (int px : {0, 1, 319, 320, 638, 639}) {
                int wx = 0, wy = 0, bx = -1, by = -1;
                plat::PictureToWindow(fit, 640, 480, px, py, &wx, &wy);
                plat::WindowToPicture(fit, 640, 480, wx, wy, &bx, &by);
                EXPECT_EQ(bx, px) << c.w << "x" << c.h << " at " << wx << "," << wy;
                EXPECT_EQ(by, py) << c.w << "x" << c.h << " at " << wx << "," << wy;
            }
        // The bars and the window's corners clamp onto the picture's edge.
        int px = -1, py = -1;
        plat::WindowToPicture(fit, 640, 480, 0, 0, &px, &py);
        EXPECT_EQ(px, 0);
        EXPECT_EQ(py, 0);
        plat::WindowToPicture(fit, 640, 480, c.w - 1, c.h - 1, &px, &py);
        EXPECT_EQ(px, 639);
        EXPECT_EQ(py, 479);
    }
}

// A click on the window of the real host at several sizes reaches the program at the
// picture's coordinates (WM_LBUTTONDOWN's position and GetCursorPos).
TEST(WindowScale, ClicksOnTheSdlWindowLandOnThePictureAtEverySize) {
    const sdltest::HostWindow opened = sdltest::OpenHostWindow("ScaleClickTest");
    HWND window = opened.window;
    SDL_Window* sdlWindow = opened.sdl;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(sdlWindow, nullptr);

    struct Case {
        int w, h, wx, wy, px, py;
    } cases[] = {
        {640, 480, 100, 200, 100, 200},   {1280, 960, 201, 401, 100, 200},  {1280, 960, 1279, 959, 639, 479},
        {1920, 1080, 240, 0, 0, 0},       {1920, 1080, 960, 540, 320, 240}, {1920, 1080, 100, 540, 0, 240},
        {1000, 600, 100 + 400, 300, 320, 240},
    };
    for (const Case& c : cases) {
        SDL_SetWindowSize(sdlWindow, c.w, c.h);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(sdlWindow);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = c.wx;
        e.button.y = c.wy;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        bool clicked = false;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_LBUTTONDOWN) {
                clicked = true;
                EXPECT_EQ(GET_X_LPARAM(msg.lParam), c.px) << c.w << "x" << c.h << " at " << c.wx << "," << c.wy;
                EXPECT_EQ(GET_Y_LPARAM(msg.lParam), c.py) << c.w << "x" << c.h << " at " << c.wx << "," << c.wy;
            }
            DispatchMessage(&msg);
        }
        EXPECT_TRUE(clicked) << c.w << "x" << c.h;
        POINT p{};
        GetCursorPos(&p);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
    }
    DestroyWindow(window);
    plat::SelectHost(plat::HostKind::Headless);
}

// Full screen and back (graph mode going exclusive and normal again): the window comes
// back at the size and place the player had given it, not at its first ones. (Whether it
// was maximised is not seen here: SDL's dummy driver does not maximise.)
TEST(WindowScale, LeavingFullScreenGivesTheWindowBackAtThePlayersSizeAndPlace) {
    const sdltest::HostWindow opened = sdltest::OpenHostWindow("FullScreenTest");
    HWND window = opened.window;
    SDL_Window* sdlWindow = opened.sdl;
    ASSERT_NE(window, nullptr);
    ASSERT_NE(sdlWindow, nullptr);
    auto takeMessages = [] {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    };
    SDL_ShowWindow(sdlWindow);
    struct Place {
        int x, y, w, h;
    } places[] = {{10, 20, 1000, 600}, {300, 150, 800, 700}, {0, 0, 640, 480}, {123, 45, 400, 300}};
    for (const Place& player : places) {
        SDL_SetWindowSize(sdlWindow, player.w, player.h);
        SDL_SetWindowPosition(sdlWindow, player.x, player.y);
        takeMessages();
        plat::SetFullScreen(true);
        takeMessages();
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowSize(sdlWindow, &w, &h);
        EXPECT_TRUE(w != player.w || h != player.h) << "full screen at " << player.w << "x" << player.h;
        plat::SetFullScreen(false);
        takeMessages();
        SDL_GetWindowSize(sdlWindow, &w, &h);
        SDL_GetWindowPosition(sdlWindow, &x, &y);
        EXPECT_EQ(w, player.w);
        EXPECT_EQ(h, player.h);
        EXPECT_EQ(x, player.x) << player.w << "x" << player.h;
        EXPECT_EQ(y, player.y) << player.w << "x" << player.h;
    }
    DestroyWindow(window);
    plat::SelectHost(plat::HostKind::Headless);
}

}  // namespace

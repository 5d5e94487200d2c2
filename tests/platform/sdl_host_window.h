// The real sdl host's main window on SDL's dummy video driver, for the tests that look at
// what the host does through SDL. The test destroys the window and selects the headless
// host again.
#pragma once

#include <SDL.h>

#include <cstdlib>

#include "platform/host.h"
#include "platform/win.h"

namespace sdltest {

// The program's window (null when it could not be made) and SDL's window under it.
struct HostWindow {
    HWND window = nullptr;
    SDL_Window* sdl = nullptr;
};

inline HostWindow OpenHostWindow(const char* className) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    plat::SelectHost(plat::HostKind::Sdl);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    HostWindow w;
    w.window = CreateWindowEx(0, className, "Kelvarin2", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    for (Uint32 id = 1; w.window && id < 16 && !w.sdl; ++id) w.sdl = SDL_GetWindowFromID(id);
    return w;
}

}  // namespace sdltest

// Showing a finished picture in the window. The display layer calls this with the picture
// the window must show (the front buffer converted to 32-bit XRGB); the host scales it to
// the window. Call it from the window thread.
#pragma once

#include <cstdint>

namespace plat {

// sdl host: uploads to a streaming texture and presents it, scaled nearest-neighbour and
// letterboxed to the window. headless host: keeps a copy (plat::headless::LastFrame()).
void ShowFrame(const uint32_t* xrgb8888, int width, int height);

// Full screen is the desktop's full screen with the 640x480 picture scaled and letterboxed;
// off is a 640x480 window.
void SetFullScreen(bool on);
bool IsFullScreen();

}  // namespace plat

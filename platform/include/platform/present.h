// Showing a finished picture in the window. The display layer calls this with the picture
// the window must show (the front buffer converted to 32-bit XRGB); the host scales it to
// the window. Call it from the window thread.
#pragma once

#include <cstdint>

namespace plat {

// A rectangle of the picture that changed since the picture shown before.
struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// sdl host: scales the picture into the window and shows it; only the `count` rectangles
// changed since the picture before (the host may redraw more). headless host: keeps a
// copy (plat::headless::LastFrame()).
void ShowFrame(const uint32_t* xrgb8888, int width, int height, const FrameRect* changed, int count);

// Full screen covers the whole screen with the picture scaled and letterboxed; off is the
// window at the size it had before.
void SetFullScreen(bool on);
bool IsFullScreen();

// Where the picture lies in a window: as large as fits with its shape kept, centred, the
// rest black bars. `sharp`: a whole multiple of the picture, shown pixel for pixel.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool sharp = true;
};
PictureRect FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight);

// The first window's scale: the largest whole multiple of the picture that leaves a tenth
// of the usable screen free for the window's frame and the desktop (at least 1).
int FirstWindowScale(int usableWidth, int usableHeight, int pictureWidth, int pictureHeight);

// A point of the window as a point of the picture (clamped into it).
void WindowToPicture(const PictureRect& fit, int pictureWidth, int pictureHeight, int wx, int wy, int* px, int* py);
// A point of the picture as a point of the window (the centre of the pixel's block).
void PictureToWindow(const PictureRect& fit, int pictureWidth, int pictureHeight, int px, int py, int* wx, int* wy);

}  // namespace plat

#include "platform/present.h"

#include <algorithm>
#include <atomic>

#include "host_backend.h"

namespace plat {

namespace {
std::atomic<bool> g_fullScreen{false};
}

void ShowFrame(const uint32_t* xrgb8888, int width, int height, const FrameRect* changed, int count) {
    Host().ShowFrame(xrgb8888, width, height, changed, count);
}

void SetFullScreen(bool on) {
    g_fullScreen.store(on);
    Host().SetFullScreen(on);
}

bool IsFullScreen() { return g_fullScreen.load(); }

PictureRect FitPicture(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
    PictureRect r;
    if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return r;
    // The side that limits the picture fills the window; the other keeps the shape.
    if (int64_t(windowWidth) * pictureHeight <= int64_t(windowHeight) * pictureWidth) {
        r.w = windowWidth;
        r.h = std::max(1, int(int64_t(windowWidth) * pictureHeight / pictureWidth));
    } else {
        r.h = windowHeight;
        r.w = std::max(1, int(int64_t(windowHeight) * pictureWidth / pictureHeight));
    }
    r.x = (windowWidth - r.w) / 2;
    r.y = (windowHeight - r.h) / 2;
    r.sharp = r.w % pictureWidth == 0 && r.h == r.w / pictureWidth * pictureHeight;
    return r;
}

int FirstWindowScale(int usableWidth, int usableHeight, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
    int k = 1;
    while (int64_t(k + 1) * pictureWidth * 10 <= int64_t(usableWidth) * 9 &&
           int64_t(k + 1) * pictureHeight * 10 <= int64_t(usableHeight) * 9)
        ++k;
    return k;
}

void WindowToPicture(const PictureRect& fit, int pictureWidth, int pictureHeight, int wx, int wy, int* px, int* py) {
    if (fit.w <= 0 || fit.h <= 0) {
        *px = std::clamp(wx, 0, pictureWidth - 1);
        *py = std::clamp(wy, 0, pictureHeight - 1);
        return;
    }
    // Floor division, so that a point left of or above the picture stays outside it.
    auto scale = [](int v, int from, int size, int to) {
        int64_t d = int64_t(v - from) * to;
        int64_t q = d >= 0 ? d / size : -((-d + size - 1) / size);
        return int(std::clamp<int64_t>(q, 0, to - 1));
    };
    *px = scale(wx, fit.x, fit.w, pictureWidth);
    *py = scale(wy, fit.y, fit.h, pictureHeight);
}

void PictureToWindow(const PictureRect& fit, int pictureWidth, int pictureHeight, int px, int py, int* wx, int* wy) {
    if (fit.w <= 0 || fit.h <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        *wx = px;
        *wy = py;
        return;
    }
    // Window pixel v shows picture pixel v * picture / window: the block of a picture pixel
    // runs from the first v that shows it to the last.
    auto centre = [](int p, int size, int to) {
        auto first = [&](int q) { return int((int64_t(q) * size + to - 1) / to); };
        return (first(p) + first(p + 1) - 1) / 2;
    };
    *wx = fit.x + centre(std::clamp(px, 0, pictureWidth - 1), fit.w, pictureWidth);
    *wy = fit.y + centre(std::clamp(py, 0, pictureHeight - 1), fit.h, pictureHeight);
}

}  // namespace plat

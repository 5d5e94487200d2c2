// Pictures of ".GD" packs in the display's 565 pixels, and front-buffer sampling, for the
// whole-game runs that compare what the screen shows with the pictures it came from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "draw/ddapi.h"
#include "core/cbmppak.h"

namespace testsupport {

inline uint16_t To565(uint8_t r, uint8_t g, uint8_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

struct Picture565 {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    uint16_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Empty when the pack or the picture is missing.
inline Picture565 LoadPackPicture(const char* pack, const char* name) {
    CBmpPak pak;
    pak.SetPak(pack);
    Picture565 out;
    const BYTE* rows = pak.LoadBmp(name);
    if (rows == nullptr) return out;
    out.width = pak.GetWidth();
    out.height = pak.GetHeight();
    out.pixels.resize(size_t(out.width) * out.height);
    const int pitch = CBmpPak::RowBytes(out.width);
    for (int y = 0; y < out.height; ++y) {
        const BYTE* row = rows + size_t(out.height - 1 - y) * pitch;
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * out.width + x] = To565(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    }
    return out;
}

// f(x, y, pixel) for every 16th pixel of the front buffer from (4, 4), under one lock.
template <class F>
void ForFrontPixels(F&& f) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!DD_LockFrontScreen(&desc)) return;
    for (int y = 4; y < 480; y += 16)
        for (int x = 4; x < 640; x += 16)
            f(x, y, reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x]);
    DD_UnlockFrontScreen();
}

// f(x, y, pixel) for every pixel inside a rectangle of the front buffer, under one lock.
template <class F>
void ForFrontRect(int x0, int y0, int x1, int y1, F&& f) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!DD_LockFrontScreen(&desc)) return;
    for (int y = std::max(0, y0); y < std::min(480, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(640, x1); ++x)
            f(x, y, reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x]);
    DD_UnlockFrontScreen();
}

// Pixels of the colour inside a rectangle of the front buffer.
inline int CountFront(int x0, int y0, int x1, int y1, uint16_t colour) {
    int n = 0;
    ForFrontRect(x0, y0, x1, y1, [&](int, int, uint16_t v) { n += v == colour; });
    return n;
}

}  // namespace testsupport

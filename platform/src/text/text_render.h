// Drawing text into 16-bit pixels: DrawText's layout (line breaks, alignment, the "&"
// prefix, clipping to the rectangle) and TextOut, over a plain pixel target so the
// device-context layer only has to say where the pixels are.
#pragma once

#include <cstdint>

#include "font_instance.h"
#include "platform/wintypes.h"

namespace plat::text {

struct PixelTarget {
    std::uint16_t* pixels = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0, height = 0;
    bool is555 = false;
};

struct TextStyle {
    COLORREF color = 0;
    bool opaque = false;  // OPAQUE background mode: the text's cells are filled first
    COLORREF background = 0xFFFFFF;
};

// COLORREF to a pixel, truncating each channel.
std::uint16_t ColorToPixel(COLORREF c, bool is555);

// DrawText on the target: len < 0 means up to the terminating zero. Returns the height of
// the laid-out text in pixels.
int DrawTextOn(const PixelTarget& target, FontInstance& font, const char* gbk, int len, const RECT& rect,
               UINT format, const TextStyle& style);

// TextOut: one line at (x, y), the top left of its cell; clipped to the target only.
void TextOutOn(const PixelTarget& target, FontInstance& font, int x, int y, const char* gbk, int len,
               const TextStyle& style);

}  // namespace plat::text

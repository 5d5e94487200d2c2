// Drawing text into a device context's pixels: DrawText's layout (line breaks, alignment,
// the "&" prefix, clipping to the rectangle) and TextOut. Glyph coverage is blended into
// what lies below, in the target's own pixel layout (16-bit 565 or 555, or 32-bit).
#pragma once

#include "../gdi/gdi_internal.h"
#include "font_instance.h"

namespace plat::text {

struct TextStyle {
    COLORREF color = 0;
    bool opaque = false;  // OPAQUE background mode: the text's cells are filled first
    COLORREF background = 0xFFFFFF;
};

// DrawText on the target: len < 0 means up to the terminating zero. Returns the height of
// the laid-out text in pixels.
int DrawTextOn(const gdi::Target& target, FontInstance& font, const char* gbk, int len, const RECT& rect,
               UINT format, const TextStyle& style);

// TextOut: one line at (x, y), the top left of its cell; clipped to the target only.
void TextOutOn(const gdi::Target& target, FontInstance& font, int x, int y, const char* gbk, int len,
               const TextStyle& style);

}  // namespace plat::text

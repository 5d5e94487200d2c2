// Pixel layouts of surfaces and bitmaps, and the one conversion between COLORREF and
// pixel values that GDI, colour keys and the present share.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/wintypes.h"

namespace plat::dd {

struct PixelFormat {
    int bytes = 2;  // 1 (palette indices), 2 or 4
    uint32_t rMask = 0xF800, gMask = 0x07E0, bMask = 0x001F;
    uint32_t aMask = 0;

    bool Indexed() const { return bytes == 1; }
    int Bits() const { return bytes * 8; }
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat Rgb565() { return {2, 0xF800, 0x07E0, 0x001F}; }
    static PixelFormat Rgb555() { return {2, 0x7C00, 0x03E0, 0x001F}; }
    static PixelFormat Xrgb8888() { return {4, 0xFF0000, 0x00FF00, 0x0000FF}; }
    static PixelFormat Indexed8() { return {1, 0, 0, 0}; }
};

namespace detail {
// One channel byte into its field: keep the field's width of top bits.
inline uint32_t Pack(uint32_t byte, uint32_t mask) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = bits >= 8 ? byte << (bits - 8) : byte >> (8 - bits);
    return (v << shift) & mask;
}
// A field back to a byte, low bits zero.
inline uint32_t Unpack(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    return bits >= 8 ? v >> (bits - 8) : v << (8 - bits);
}
}  // namespace detail

// COLORREF is 0x00BBGGRR. Not for indexed formats (those need a palette).
inline uint32_t ColorToPixel(const PixelFormat& f, COLORREF c) {
    return detail::Pack(c & 0xFF, f.rMask) | detail::Pack((c >> 8) & 0xFF, f.gMask) |
           detail::Pack((c >> 16) & 0xFF, f.bMask);
}

inline COLORREF PixelToColor(const PixelFormat& f, uint32_t p) {
    return detail::Unpack(p, f.rMask) | detail::Unpack(p, f.gMask) << 8 | detail::Unpack(p, f.bMask) << 16;
}

}  // namespace plat::dd

// The pixel loops behind Blt, BltFast and colour fills. Rectangles reaching these loops
// are already clipped to both surfaces. The inner loops work in fixed chunks so that the
// compiler turns them into vector code at the project's optimisation level.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::dd {

// One side of a copy: the first pixel of the area and the byte pitch.
struct PixelArea {
    uint8_t* bits;
    long pitch;
};

// How source pixels are chosen: keys are exact pixel values.
struct CopyKeys {
    bool useSrcKey = false;
    uint32_t srcKey = 0;
    bool useDestKey = false;
    uint32_t destKey = 0;
};

// Copies a w x h area between surfaces of `bytes` bytes per pixel. src and dst must not
// overlap (the caller copies a surface onto itself through a temporary).
void CopyArea(PixelArea dst, PixelArea src, int w, int h, int bytes, const CopyKeys& keys);

// Nearest-pixel stretch: destination column i (of w) takes source column xs[i], row j (of
// h) takes source row ys[j]; the source area is addressed from src.bits.
void StretchArea(PixelArea dst, PixelArea src, const std::vector<int>& xs, const std::vector<int>& ys,
                 int bytes, const CopyKeys& keys);

void FillArea(PixelArea dst, int w, int h, int bytes, uint32_t value);

}  // namespace plat::dd

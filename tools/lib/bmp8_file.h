// 256-colour (8-bit, uncompressed) Windows BMP files, the input of the 256-colour pack
// builder (lwcpack).
//
//   kt::Bmp8 bmp{13, 2, indices, palette};   // indices top row first, palette <= 256
//   kt::Bytes file = kt::MakeBmp8(bmp);
//
// Layout written: 14-byte file header ("BM", file size, pixel offset 1078), 40-byte
// information header (8 bits, BI_RGB, 256 colours used), a colour table of 256 entries
// (blue, green, red, 0; missing entries black), then the rows bottom row first, each
// padded with zeros to a multiple of 4 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

struct Bmp8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // width * height palette indices, top row first
    std::vector<Rgb> palette;           // at most 256 colours
};

Bytes MakeBmp8(const Bmp8& bmp);

// A picture of at most 256 colours as palette indices (colours numbered in order of
// first appearance); refuses a picture with more colours.
Bmp8 ToBmp8(const Picture& pic);

}  // namespace kt

// Plain Windows BMP files and the pixel rows that BMP files and ".GD" bitmap packs share.
//
//   kt::Picture pic(32, 16, {0, 128, 255});
//   kt::Bytes file = kt::MakeBmp(pic);              // 24-bit, bottom-up
//   kt::Bytes hi   = kt::MakeBmp(pic, 16);          // 16-bit 555 (BI_RGB)
//   kt::WriteBmp("out/pic.bmp", pic);
//
// Layout written: 14-byte file header ("BM", file size, pixel offset 54), 40-byte
// information header (BI_RGB, no palette), then the rows: bottom row first unless
// `topDown` (negative height), blue-green-red bytes for 24 bits, little-endian 555 words
// for 16 bits, every row padded with zeros to a multiple of 4 bytes.
#pragma once

#include <string>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

// Bytes of one stored row (padded to 4) of a picture `width` pixels wide at `bpp` 16 or 24.
std::size_t BmpRowBytes(int width, int bpp);

// The pixel array of a BMP file: rows bottom-up (or top-down), padded.
Bytes BmpPixelRows(const Picture& pic, int bpp, bool topDown = false);

Bytes MakeBmp(const Picture& pic, int bpp = 24, bool topDown = false);
bool WriteBmp(const std::string& hostPath, const Picture& pic, int bpp = 24);

// Reads a BMP file given to the commands as input: uncompressed 24-bit, or 16-bit 555,
// either row order. Returns false with a reason in `error` for anything else.
bool DecodeBmp(const Bytes& file, Picture& out, std::string& error);

}  // namespace kt

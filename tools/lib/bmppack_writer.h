// ".GD" bitmap packs ("BmpPackage"): many named pictures in one file, read by name or by
// index as BMP-style pixel rows.
//
//   kt::BmpPackDesc pack;
//   pack.entries.push_back({"Pictures\\Programm\\Debug\\StepPrint.bmp", pic});
//   kt::Bytes file = kt::MakeBmpPack(pack);
//   kt::WriteBmpPack("data/Programm.GD", pack);
//
// Layout written (little-endian):
//   0    20   "BmpPackage", NUL-padded
//   20   64   zero
//   84   4    entry count
//   88   4    data base = 92 + 276 * count (the pixel rows follow the entry table)
//   92   276 * count entries:
//        0    256  picture name, NUL-padded, every byte scrambled (below)
//        256  4    width       260  4  height       264  4  bits per pixel
//        268  4    offset of the rows from the data base
//        272  4    zero
//   data base: each picture's rows in entry order, stored as a BMP file stores them
//   (bottom row first, padded to 4 bytes; 24-bit blue-green-red or 16-bit 555).
//
// Name scrambling: byte k of the 256-byte name field is XORed with the low byte of
// (k + CBmpPak::kNameKey), the key of the game's pack reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

inline constexpr std::size_t kBmpPackHeaderSize = 92;
inline constexpr std::size_t kBmpPackEntrySize = 276;

struct BmpPackEntry {
    std::string name;  // GBK, at most 255 bytes; looked up without regard to case
    Picture picture;
    int bpp = 24;      // 24 (what the game loads) or 16 (555 words)
};

struct BmpPackDesc {
    std::vector<BmpPackEntry> entries;  // stored in this order (index = position)
};

// The name field as stored: `name` NUL-padded to 256 bytes, then scrambled. The same call
// unscrambles a stored field.
void ScrambleBmpPackName(std::uint8_t field[256]);

Bytes MakeBmpPack(const BmpPackDesc& pack);
bool WriteBmpPack(const std::string& hostPath, const BmpPackDesc& pack);

}  // namespace kt

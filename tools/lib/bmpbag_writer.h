// Bitmap bags ("BmpBag2.0"): named true-colour pictures stored ready to copy into a
// 16-bit surface; a 16-bit picture is stored twice, in the 555 and in the 565 layout.
//
//   kt::BmpBagDesc bag;
//   bag.pictures.push_back({"menu\\bk.bmp", pic});          // 16-bit, both copies
//   kt::WriteBmpBag("data/Pictures/bitmap.gd", bag);
//
// Layout written (little-endian):
//   0    16   "BmpBag2.0", NUL-padded     16  4  zero
//   20   4    picture count               24  8  zero
//   32   4    index size = 284 * count    36  4  zero
//   40   284 * count index records:
//        0    4    bits per pixel (16 or 24)   4  4  width   8  4  height
//        12   256  name, NUL-padded
//        268  4    absolute offset of the first pixel byte       272  4  zero
//        276  4    bytes of one copy (row bytes * height)        280  4  zero
//   then the pixels of each picture in index order: rows top to bottom with no padding;
//   for 16 bits the 555 copy, then the 565 copy right behind it; for 24 bits one copy of
//   blue-green-red bytes.
#pragma once

#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

inline constexpr std::size_t kBmpBagHeaderSize = 40;
inline constexpr std::size_t kBmpBagRecordSize = 284;

struct BmpBagPicture {
    std::string name;  // GBK, at most 255 bytes; looked up without regard to case
    Picture picture;
    int bpp = 16;      // 16 (two copies) or 24
};

struct BmpBagDesc {
    std::vector<BmpBagPicture> pictures;  // picture 1 first
};

Bytes MakeBmpBag(const BmpBagDesc& bag);
bool WriteBmpBag(const std::string& hostPath, const BmpBagDesc& bag);

}  // namespace kt

/*
 * Lays out a bag of named pictures in memory: header, index, then pixels. A first pass validates
 * every picture and records the size of one copy, the index pass turns those sizes into absolute
 * addresses, and a last pass emits the pixels through PutRows. The index and pixel passes must
 * keep the same order and the same number of copies, or the addresses point to the wrong data.
 */
#include "lib/bmpbag_writer.h"

#include <stdexcept>

namespace kt {

namespace {

// Pixels go out in the order the picture holds them, with no row padding. is555 matters only at 16
// bits.
void PutRows(ByteSink& s, const Picture& pic, int bpp, bool is555) {
    for (const Rgb& c : pic.pixels) {
        if (bpp == 24) {
            s.U8(c.b);
            s.U8(c.g);
            s.U8(c.r);
        } else {
            s.U16(is555 ? ToPixel555(c) : ToPixel565(c));
        }
    }
}

}  // namespace

Bytes MakeBmpBag(const BmpBagDesc& bag) {
    const std::size_t count = bag.pictures.size();
    std::size_t address = kBmpBagHeaderSize + count * kBmpBagRecordSize;
    std::vector<std::size_t> copyBytes;
    for (const BmpBagPicture& p : bag.pictures) {
        CheckFits(p.name, 256, "bitmap bag picture name");
        CheckPicture(p.picture, "bitmap bag picture");
        if (p.bpp != 16 && p.bpp != 24) throw std::invalid_argument("bitmap bag pictures are 16 or 24 bits");
        copyBytes.push_back(p.picture.pixels.size() * (p.bpp / 8));
    }

    Bytes file;
    ByteSink s(file);
    s.FixedText("BmpBag2.0", 16, "magic");
    s.I32(0);
    s.I32(static_cast<std::int32_t>(count));
    s.Zeros(8);
    s.I32(static_cast<std::int32_t>(count * kBmpBagRecordSize));
    s.I32(0);
    for (std::size_t i = 0; i < count; ++i) {
        const BmpBagPicture& p = bag.pictures[i];
        // The address goes into a signed 32-bit field, so it is tested before the cast.
        if (address > 0x7FFFFFFF) throw std::invalid_argument("bitmap bag larger than 2 GiB");
        s.I32(p.bpp);
        s.I32(p.picture.width);
        s.I32(p.picture.height);
        s.FixedText(p.name, 256, "bitmap bag picture name");
        s.I32(static_cast<std::int32_t>(address));
        s.I32(0);
        s.I32(static_cast<std::int32_t>(copyBytes[i]));
        s.I32(0);
        // A 16-bit picture of 10 by 4 has copies of 80 bytes and moves the address on by 160; at
        // 24 bits its single copy takes 120.
        address += copyBytes[i] * (p.bpp == 16 ? 2 : 1);
    }
    for (const BmpBagPicture& p : bag.pictures) {
        if (p.bpp == 16) {
            PutRows(s, p.picture, 16, true);
            PutRows(s, p.picture, 16, false);
        } else {
            PutRows(s, p.picture, 24, false);
        }
    }
    return file;
}

bool WriteBmpBag(const std::string& hostPath, const BmpBagDesc& bag) {
    return WriteFile(hostPath, MakeBmpBag(bag));
}

}  // namespace kt

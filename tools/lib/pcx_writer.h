// PCX pictures: single ZSoft PCX files and the image packer that holds many PCX-coded
// pictures under names.
//
//   kt::PcxPackerDesc packer;
//   packer.pictures.push_back({"tex\\wall.pcx", wallPic, true});   // 256-colour
//   packer.pictures.push_back({"tex\\sky.pcx", skyPic, false});     // true colour
//   kt::WritePcxPacker("data/Texture.pak", packer);
//   kt::WritePcx("data/tex/sky.pcx", skyPic, false);
//
// Scan lines are run-length coded (a byte of 0xC0 or more is a count in its low six bits,
// followed by the value), one colour plane at a time and never across a plane or line;
// bytes per line is the width rounded up to even. A 256-colour picture has one plane of
// palette indices and ends with the 769-byte palette block (0x0C, then 256 red, green,
// blue triples); its palette is made from the picture's own colours (at most 256). A
// true-colour picture has three planes (red, green, blue) and no block.
//
// Packer file (little-endian):
//   0    1    0x27       1  3  zero       4  4  picture count
//   8    396 * count entries: 0 4 zero; 4 name[256]; 260 offset from the data area;
//                             264 size; 268 128 zero
//   8 + 396 * count: the data area; each picture: u16 width, u16 height,
//        u16 bytes per line, the coded lines, then the palette block for 256 colours.
//   The file is zero-padded to at least 128 bytes (the packer's first read).
// Single file: the 128-byte PCX header (manufacturer 10, version 5, coding 1, 8 bits,
// window 0,0,w-1,h-1, 1 or 3 planes at 65, bytes per line at 66), lines from 128, then
// the palette block for 256 colours.
//
// The picture kind is told by a 0x0C byte 769 bytes before the end; a true-colour
// picture whose coded data happens to hold 0x0C there gets one more zero byte at its end,
// which the decoder never reaches.
#pragma once

#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

inline constexpr std::size_t kPcxPackerEntrySize = 396;
inline constexpr std::size_t kPcxHeaderSize = 128;
inline constexpr std::size_t kPcxPaletteBlockSize = 769;

struct PcxPicture {
    std::string name;     // GBK, at most 255 bytes; looked up without regard to case
    Picture picture;      // at most 65535 pixels a side
    bool palette = false; // 256-colour kind (at most 256 distinct colours)
};

struct PcxPackerDesc {
    std::vector<PcxPicture> pictures;
};

// The run-length coded scan lines of a picture (no header, no palette block), and the
// palette chosen for the 256-colour kind.
Bytes EncodePcxLines(const Picture& pic, bool palette, std::vector<Rgb>* paletteOut = nullptr);

// A picture as the packer stores it: the 6-byte header, the lines, the palette block.
Bytes MakePcxPackerPicture(const Picture& pic, bool palette);

Bytes MakePcxPacker(const PcxPackerDesc& packer);
bool WritePcxPacker(const std::string& hostPath, const PcxPackerDesc& packer);

Bytes MakePcx(const Picture& pic, bool palette);
bool WritePcx(const std::string& hostPath, const Picture& pic, bool palette);

}  // namespace kt

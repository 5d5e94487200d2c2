// Animation packs ("Advance Bitmap Animation Package"): named frame animations whose
// pictures live in a ".GD" bitmap pack (or in plain ".bmp" files).
//
//   kt::AnimationDesc ani;
//   ani.name = "PressStart";
//   ani.framesPerSecond = 8;
//   ani.colorKey = {0, 255, 0};
//   ani.bitmapPack = "Programm.GD";      // the pack the game opens for the frames
//   ani.framePrefix = "PressStart";      // frame i is "PressStart<i>.bmp"
//   ani.frames = {{pic0}, {pic1, 0, 8, 8}};   // picture, draw mode, hot spot
//   kt::AniPackDesc anis{{ani}};
//   kt::WriteAniPack("data/ProgrammAni.GD", anis);
//   kt::BmpPackDesc frames;
//   kt::AddFramePictures(frames, ani);     // "PressStart0.bmp", "PressStart1.bmp"
//   kt::WriteBmpPack("data/Programm.GD", frames);
//
// Layout written (little-endian):
//   0    64   "Advance Bitmap Animation Package", NUL-padded
//   64   64   zero        128  4  zero        132  4  record count
//   136  996 * count records:
//        0    128  name           128  4  frame count (1..50)   132  4  frames per second
//        136  200  50 draw modes (unused frames 0)
//        336  4    colour key 0x00BBGGRR
//        340  400  50 hot spots {x, y} (unused frames 0)
//        740  128  bitmap pack name (empty: plain ".bmp" files)
//        868  128  frame picture name prefix
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/bmppack_writer.h"
#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

inline constexpr std::size_t kAniPackHeaderSize = 136;
inline constexpr std::size_t kAniRecordSize = 996;
inline constexpr int kAniMaxFrames = 50;

// Frame draw modes as the game reads them.
inline constexpr std::int32_t kAniDrawKeyed = 0;         // colour-keyed copy
inline constexpr std::int32_t kAniDrawAdditive = -1;
inline constexpr std::int32_t kAniDrawSubtractive = -2;
inline constexpr std::int32_t kAniDrawHidden = -3;       // -3 and below: not drawn
// 1..256: alpha blend with that weight (256 = source only).

struct AniFrame {
    Picture picture;      // used by AddFramePictures; the record stores no pixels
    std::int32_t drawMode = kAniDrawKeyed;
    std::int32_t hotX = 0, hotY = 0;  // in the frame's own pixels
};

struct AnimationDesc {
    std::string name;          // at most 127 bytes, matched without regard to case
    std::int32_t framesPerSecond = 10;  // above 0
    Rgb colorKey{0, 255, 0};
    std::string bitmapPack;    // at most 127 bytes; empty = plain ".bmp" files
    std::string framePrefix;   // at most 127 bytes; must not be empty
    std::vector<AniFrame> frames;  // 1..50
};

struct AniPackDesc {
    std::vector<AnimationDesc> animations;
};

// Name of frame i as the game asks for it: prefix, decimal i, ".bmp".
std::string AniFrameName(const AnimationDesc& ani, int i);

Bytes MakeAniPack(const AniPackDesc& pack);
bool WriteAniPack(const std::string& hostPath, const AniPackDesc& pack);

// Appends the animation's frame pictures to a bitmap pack under the names the game asks
// for (24-bit rows).
void AddFramePictures(BmpPackDesc& pack, const AnimationDesc& ani);

// An animation of one w x h frame of one colour, keyed on pure green, its hot spot at the
// bottom centre, its frame named "<name>_0.bmp" in the bitmap pack.
AnimationDesc SolidAnimation(const std::string& name, const std::string& bitmapPack, int w, int h, Rgb colour);

}  // namespace kt

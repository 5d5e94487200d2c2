// The demo's world pictures, drawn by code: the walking figures of the characters, the
// animated map objects and the map backgrounds, painted from the same grid of cells that
// gives the map its heights, so what the eye sees is what the feet meet.
#pragma once

#include <string>
#include <vector>

#include "gen/canvas.h"
#include "lib/anipack_writer.h"

namespace demo {

// For each figure (Hero, Maid, Elder, Farmer, Girl): "<Figure>Stand<d>" (one frame) and
// "<Figure>Walk<d>" (four frames) for the directions d = 0 right, 1 down, 2 left, 3 up;
// the hot spot lies so that a figure drawn at a cell's corner stands in that cell.
std::vector<kt::AnimationDesc> HumanAnimations(const std::string& pack);

// "Tree" (swaying leaves) and "Well" (glinting water), hot spots as for the figures.
std::vector<kt::AnimationDesc> MapObjectAnimations(const std::string& pack);

// One 16 x 16 cell per character of the rows: "." grass, "f" flowers, "," path, "G" gate,
// "F" fence, "H" house (each block of H one house), "T" terrace, "2" to "4" ramp, "W" water,
// "=" bridge, "r" rock, "B" notice board.
Canvas MapBackground(const std::vector<std::string>& rows, unsigned seed);

}  // namespace demo

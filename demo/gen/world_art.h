// The demo's world pictures, drawn by code: the walking figures of the characters, the
// animated map objects and the map backgrounds, painted from the same grid of cells that
// gives the map its heights, so what the eye sees is what the feet meet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gen/canvas.h"
#include "lib/anipack_writer.h"

namespace demo {

// An animation whose frames lie in the bitmap pack `pack` under "Pictures\World\<name>_",
// and one more frame of it: the canvas as a sprite with its hot spot.
kt::AnimationDesc Animation(const std::string& name, int fps, const std::string& pack);
void Frame(kt::AnimationDesc& a, const Canvas& c, int hx, int hy);

// For each figure (Hero, Maid, Elder, Farmer, Girl, Sailor, Bandit): "<Figure>Stand<d>" (one frame) and
// "<Figure>Walk<d>" (four frames) for the directions d = 0 right, 1 down, 2 left, 3 up;
// the hot spot lies so that a figure drawn at a cell's corner stands in that cell.
std::vector<kt::AnimationDesc> HumanAnimations(const std::string& pack);

// "Tree" (swaying leaves) and "Well" (glinting water), hot spots as for the figures, and
// "Board" (the notice board, one frame: its posts on its cell, its panel up to 30 pixels
// above the cell's top).
std::vector<kt::AnimationDesc> MapObjectAnimations(const std::string& pack);

// One 16 x 16 cell per character of the rows: "." grass, "f" flowers, "," path, "G" gate,
// "F" fence, "H" house (each block of H one house), "T" terrace, "2" to "4" ramp, "W" water,
// "=" bridge, "r" rock, "B" grass under the notice board (a map object), "S" and "E" paths out to the world map.
Canvas MapBackground(const std::vector<std::string>& rows, unsigned seed);

// A place of the world map: where it lies and what stands there ('V' village, 'C'
// crossroads, 'F' field, 'H' harbour, anything else a ruin).
struct WorldMapSpot {
    int x, y;
    char kind;
};
// The 640 x 480 world map: plains, hills and a river, roads along the lines (pairs of place
// numbers from 1) and a landmark at each place.
Canvas WorldMapBackground(const std::vector<WorldMapSpot>& spots, const std::vector<std::pair<int, int>>& roads);
// "WmMarker" (a place's flag), "WmSelect" (4-frame ring around the cursor), "WmHero" (the
// hero walking), "WmClouds" and "WmBirds".
std::vector<kt::AnimationDesc> WorldMapAnimations(const std::string& pack);
// The place-name panel, 220 x 50.
Canvas WorldMapNamePanel();

}  // namespace demo

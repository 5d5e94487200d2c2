// The pictures and the film of the story's later places, drawn by code: the ruins' background
// painted from their grid, the chest and the seal's burst of light, and the short film that
// opens the second chapter.
#pragma once

#include <string>
#include <vector>

#include "gen/art.h"
#include "gen/canvas.h"
#include "lib/anipack_writer.h"
#include "lib/media_writer.h"

namespace demo {

// One 16 x 16 cell per character of the rows: "#" rock wall, "." flagstones, "o" rubble,
// "P" pillar, "A" altar with the moonstone, "C" closed chest, "X" the hall's threshold,
// "E" the way out.
Canvas RuinsBackground(const std::vector<std::string>& rows);

// "ChestOpen" (the opened chest, one cell, hot spot at its corner: a script places it with no
// offset) and "SealBreak" (the altar's seal bursting, played once, hot spot in its middle).
std::vector<kt::AnimationDesc> StoryAnimations(const std::string& pack);

// The film between the first and the second chapter: a boat sailing toward the harbour under
// the chapter's title, 320 x 240 at 25 frames a second, with a short tune.
kt::VideoDesc ChapterVideo(const ArtFonts& fonts);

}  // namespace demo

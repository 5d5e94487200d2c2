// World maps described in a description file (see desc_text.h):
//
//   [worldmap]
//   picpack=Map\WorldPic.GD
//   anipack=Map\WorldAni.GD
//   soundpack=
//   pointani=Marker              # default animation of a place
//   selectani=Ring
//   roleani=Hero                 # repeatable: figures 1 to 5
//   defaultroleani=Hero
//   music=Music\WorldMap.mp3
//   background=World
//   namedialog=worldmap\name.bmp
//
//   [bgani]                      # at most 9; [topani] at most 4
//   name=Clouds
//   pos=120 40
//
//   [point]                      # numbered in order from 1, at most 29
//   name=青石村
//   pos=120 300
//   visible=1
//   entryani=Marker              # optional
//   map=Map\Village.map          # optional unless enter is above 0
//   entry=2
//   enter=1
//
//   [line]                       # numbered in order from 1, at most 29
//   points=1 2
#pragma once

#include <vector>

#include "lib/desc_text.h"
#include "lib/worldmap_writer.h"

namespace kt {

// Refuses (std::invalid_argument, naming the section's line) unknown sections and keys and
// numbers that are not numbers; CheckWorldMap refuses the rest.
WorldMapDesc WorldMapFromDesc(const std::vector<DescSection>& sections);

}  // namespace kt

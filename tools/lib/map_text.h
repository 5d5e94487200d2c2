// Maps described in a description file (see desc_text.h):
//
//   [map]
//   name=青石村
//   picpack=Map\MapPic.GD
//   background=Village
//   encounters=301 302          # at most 20 enemy ids
//   music=Music\Village.mp3
//   ambientpack=SoundEffect\Ambient.GD
//   ambient=birds
//   battleback=menu\combatbk\field.bmp
//
//   [character]                 # at most 20, ids distinct
//   id=201
//   cell=20 12
//   wander=1
//
//   [object]                    # at most 64; the builder marks the cell
//   cell=5 6
//   pack=MapObjAni.GD
//   animation=Tree
//   offset=-8 -24               # pixels from the cell's corner
//   sub=0 8                     # sub-cell x and y (y orders the drawing)
//
//   [trigger]                   # at most 32, numbered in order from 0
//   name=gate                   # what the legend calls it
//   kind=1                      # 1: command line; else a script file
//   activation=0                # 0: stepped on; 1: Space facing it
//   text=LoadScene(Map\Field.map,0)
//   cell=59 20                  # repeatable; the grid can name it too
//
//   [entry]                     # numbered in order from 0; up to five places
//   place=30 22
//
//   [grid]
//   legend=. 0                  # a character, its height level, optionally a trigger
//   legend=G 0 gate
//   row=....GG....              # rows from the top, at most 90 of at most 120 cells
#pragma once

#include <vector>

#include "lib/desc_text.h"
#include "lib/map_writer.h"

namespace kt {

// Refuses (std::invalid_argument, naming the section's line) unknown sections and keys,
// numbers out of range, unknown legend characters, rows of unequal length and triggers the
// legend names but no section defines; MakeMapFile refuses the rest.
MapDesc MapFromDesc(const std::vector<DescSection>& sections);

// The grid rows of a description as written (one character per cell), for drawing a
// background that follows the layout.
std::vector<std::string> MapGridRows(const std::vector<DescSection>& sections);

}  // namespace kt

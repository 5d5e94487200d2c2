// Model and particle files described in text (lib/desc_text.h), for the m3dfile command.
//
//   [Model]                       [Particles]
//   frames=2                      frames=2
//   [Part]                        alpha=1
//   name=Body                     textured=1
//   vertex=0 0 0  0 0 -1  0 0     kind=0
//   vertex=1 0 0  0 0 -1  1 0     [System]
//   vertex=0 1 0  0 0 -1  0 1     name=spray
//   slot=Checker 0xFFFFFFFF 2     texture=Particles
//   face=0 1 2                    key=0
//   matrix=1 0 0 0 ... (16)       cells=4 8 0.25        (columns, cells, cell size)
//   frame=0 1 2 ... (deformable)  half=0.3 0.3
//                                 capacity=256
//                                 frame=x y z fade, x y z fade ...   (one line a frame)
//
// A part's "vertex" is x y z, normal, u v and an optional colour; "slot" is a picture ("-"
// for none), an optional colour key and mip levels; "face" three vertex indices of the last
// slot; "matrix" one per frame (none: identity in every frame); "frame" the positions of a
// deformable part's vertices in one frame (x y z per vertex). Numbers that do not fit
// are refused with std::invalid_argument naming the section's line.
#pragma once

#include <vector>

#include "lib/desc_text.h"
#include "lib/m3d_writer.h"

namespace kt {

M3DModelDesc M3DModelFromDesc(const std::vector<DescSection>& sections);
M3DParticleDesc M3DParticleFromDesc(const std::vector<DescSection>& sections);

}  // namespace kt

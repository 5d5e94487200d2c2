// Model files (.m3d) and particle files (.m3p): reading them into models, animations and
// particle objects, shared by name through the registries.
//
// Both formats are little-endian, floats IEEE single precision, names zero-terminated in
// fixed 64-byte fields. A file is refused whole (0, a box naming the file and the field,
// nothing made or registered) for a foreign magic or version, a short or overlong file, an
// unterminated name, a number that is not finite or a count out of range.
//
// .m3d:
//   0   8  magic "M3DMODEL"
//   8   4  version 1
//   12  4  sub-models (1..256)
//   16  4  frames (1..65535)
//   20  96 box of the whole animation: 8 corners of 3 floats
//   then per sub-model:
//     64  name
//     4   vertices V (1..65535), then V vertices of 36 bytes: position, normal (3 floats
//         each), diffuse colour 0xAARRGGBB, one texture pair (2 floats)
//     4   texture slots S (0..64), then per slot: 64 picture name ("" no texture),
//         4 colour key (0xFFFFFFFF none), 4 mip levels (0..8), 4 faces F (0..1,000,000),
//         F faces of three 16-bit vertex indices below V
//     4   deformable (0 or 1)
//     frames x 64  frame matrices (16 floats, row by row)
//     deformable only: frames x V x 36 frame vertices, then V x 12 pick positions
//     96  box of the sub-model
//
// .m3p:
//   0   8  magic "M3DPARTS"
//   8   4  version 1
//   12  4  systems (1..64)
//   16  4  frames (1..65535)
//   20  4  alpha flag, 24 4 texture-cell flag (0 or 1 each), 28 4 kind
//   then per system (208 bytes and its frames):
//     64 name, 64 texture picture ("" none), 4 colour key, 4 cell columns (1..256),
//     4 cells (1..65536), 4 cell size (float), 4 fade flag (0 or 1), 4 half width,
//     4 half height (floats), 64 placement matrix, 4 capacity (1..16,384)
//     per frame: 4 particles n (at most the capacity), n x 12 positions, n x 4 fades
#pragma once

#include <cstddef>

#include "3d/m3dmodel.h"
#include "3d/m3dparticle.h"

#define M3D_FILE_NAME 64
#define M3D_MAX_SUBMODELS 256
#define M3D_MAX_VERTICES 65535
#define M3D_MAX_MIP_LEVELS 8
#define M3D_MAX_FACES 1000000
#define M3D_MAX_FRAMES 65535
#define M3D_MAX_SYSTEMS 64
#define M3D_MAX_PARTICLES 16384

// Checks a whole .m3d or .m3p image without making anything; 1 when it would be read,
// else 0 with the field's name in error.
BOOL M3D_CheckModelFile(const BYTE* data, std::size_t size, char* error, int errorSize);
BOOL M3D_CheckParticleFile(const BYTE* data, std::size_t size, char* error, int errorSize);

// The model and animation of the file, shared: a name read before hands back the same two
// objects with one more holder each (Destroy lets go of one). Textures come from the open
// image packer or picture files, shared by name. 0 after the box; *lpModel and
// *lpAnimation are then null.
BOOL M3D_LoadModel(const char* name, CM3DModel** lpModel, CM3DAnimation** lpAnimation);
// The particle object of the file, shared by name (kind 0) the same way.
CM3DParticle* M3D_LoadParticle(const char* name);

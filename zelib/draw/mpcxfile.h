// PCX pictures decoded straight into 16-bit surfaces in the display's pixel layout, from
// single PCX files or from the image packer, a file of many PCX-coded pictures under
// names. The 3D engine makes and restores its textures through it.
//
// Packer file (little-endian): byte 0x27 at 0; picture count (int32) at 4; from 8, one
// entry of 396 bytes a picture (name[256] at 4, offset from the data area at 260, size at
// 264); the data area follows the entries. A picture there: width, height and bytes per
// line (unsigned 16-bit), the run-length coded lines, and for 256 colours the palette
// block of 769 bytes (0x0C, then 256 red, green, blue triples) at its end.
//
// One packer is open at a time, module-wide; while it is open every load looks in it
// first and falls back to a file of the given name.
#pragma once

#include <cstdio>

#include "platform/ddraw.h"

class CMDSurface;

#define MPCXF_PACKER_MARK 0x27
#define MPCXF_ENTRY_SIZE 396
#define MPCXF_PALETTE_BLOCK 769

// Picture kinds of MPCXF_DecodePCXLines.
#define MPCXF_TRUECOLOR 0
#define MPCXF_PALETTE 1

extern FILE* g_MPCXF_fPackerFile;

BOOL MPCXF_OpenPacker(const char* name);
void MPCXF_ClosePacker();

// Loads a picture into a new texture of the surface object (bRaw 0: made here with
// CMDSurface::Create from the name, the picture's size, nCreate mip-map levels and the
// colour key), or into the caller's raw surface (bRaw not 0). dwUnused is not read.
BOOL MPCXF_Load(const char* name, CMDSurface* pSurface, DWORD dwUnused, BOOL bRaw, LPDIRECTDRAWSURFACE7 lpRaw,
                int nCreate, DWORD dwColorKey);
// The same into the surface object's existing surface (a texture being restored).
BOOL MPCXF_LoadTexture(const char* name, CMDSurface* pSurface, DWORD dwUnused, BOOL bRaw,
                       LPDIRECTDRAWSURFACE7 lpRaw, int nCreate, DWORD dwColorKey);

// Decodes nHeight run-length coded scan lines from the file's position into pixels with a
// pitch in 16-bit pixels; nKind MPCXF_PALETTE takes the palette (256 entries of red,
// green, blue and an unused byte). Only the part inside nTargetWidth x nTargetHeight is
// written; a run is cut at the end of its line. At most nDataBytes bytes are read (the
// coded lines' share of the picture; negative: up to the end of the file). The number of
// lines decoded before the data ran out. Pixels take the layout of pFormat (its red, green
// and blue masks; alpha bits stay clear), or the display's 565 or 555 layout without one.
int MPCXF_DecodePCXLines(FILE* fp, WORD* pPixels, int nPitch, int nKind, int nWidth, int nHeight,
                         int nBytesPerLine, const BYTE* pPalette, int nTargetWidth, int nTargetHeight,
                         long nDataBytes = -1, const DDPIXELFORMAT* pFormat = nullptr);

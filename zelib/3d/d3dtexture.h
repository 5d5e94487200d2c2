// Textures of the 3D engine: the device's texture formats, texture surfaces made from PCX
// pictures (from the open image packer or from files) and shared by name with a reference
// count, their reload after the display was lost, and direct pixel work on 16-bit surfaces.
// Every texture made here is kept in g_DDSurfaceList.
#pragma once

#include "draw/ddglobals.h"
#include "platform/d3d.h"

class CDDSurface;

// Fills D3D_TextureFormat and D3D_AlphaTextureFormat for the bit count; the alpha format
// goes to the caller's record. A format the device does not list keeps what was held.
void ChooseTexture(LPDIRECT3DDEVICE7 device, DWORD dwBitCount, DDPIXELFORMAT* format);
HRESULT FindTexture(LPDDPIXELFORMAT pixelFormat, LPVOID context);

// *lpSurface must be null. With share 1 a texture of the same name and texture flag is
// shared. On failure *lpSurface stays null and nothing is registered.
BOOL MD_CreateSurfaceFromPCX(CDDSurface** lpSurface, const char* name, BOOL share, BOOL textureFlag, int mipLevels,
                             DWORD colourKey);
void D3D_RestoreTextures();

// Pixels of the back buffer: pointer to the first pixel of the rectangle (null: all),
// pitch in 16-bit pixels; null when the lock failed.
WORD* D3D_LockBackScreen(int* pitch, RECT* rect);
void D3D_UnlockBackScreen(RECT* rect);
// 1 for 5-5-5 pixels, 0 for another layout, -1 when the surface cannot be read.
int D3D_If555(LPDIRECTDRAWSURFACE7 surface);

// Whole-surface pixel work on 16-bit pixels; a null surface is the back buffer.
void MD_MirrorSurface(CDDSurface* surface);
void MD_FlipSurface(CDDSurface* surface);
// The pixels with x + y even take the colour (a checkerboard).
void MD_DitherFill(WORD colour, CDDSurface* surface);

// The display state itself. Drawing code reads it through the accessors of ddapi.h;
// only the display layer and the 3D engine's own graph start write it.
#pragma once

#include "draw/ddapi.h"
#include "tools/zestruct.h"

extern HWND DD_hwndGame;
extern HINSTANCE DD_hInstance;
extern HWND DD_hwndChild[DD_MAX_CHILDWINDOWS];

extern LPDIRECTDRAW7 DD_lpDD;
extern LPDIRECTDRAWSURFACE7 DD_lpDDSFront;
extern LPDIRECTDRAWSURFACE7 DD_lpDDSBack;
extern LPDIRECTDRAWPALETTE DD_lpDDPal;

extern BOOL DD_bGraphInitialized;
extern BOOL DD_bDoubleBuffer;
extern BOOL DD_bWindowMode;
extern BOOL DD_bPrimaryDriverOnly;
extern char DD_strDriverName[256];
extern int DD_nDesktopWidth, DD_nDesktopHeight, DD_nDesktopBpp;
extern int DD_nGraphWidth, DD_nGraphHeight, DD_nGraphBpp;
extern BOOL DD_bModeChanged;
extern int DD_bIs555;

extern CDDSurface* DD_SurfaceTable[DD_MAX_SURFACES];
extern int DD_nSurfaceCounter;
extern int DD_nSurfacePeak;
extern CDDPalette* DD_PaletteTable[DD_MAX_PALETTES];
extern int DD_nPaletteCounter;

// Texture surfaces the 3D engine shares by name; the surface class takes entries out
// again when it releases them.
extern CContainer<CDDSurface*, 256> g_DDSurfaceList;

// Texture formats chosen by the 3D engine: one without alpha, one with. A texture
// surface with a colour key takes the alpha format's pixel layout.
struct D3DTextureFormat {
    DWORD dwAlpha;     // 0 without alpha, 1 with
    DWORD dwBitCount;  // bits per pixel
    DDPIXELFORMAT ddpf;
};
extern D3DTextureFormat D3D_TextureFormat;
extern D3DTextureFormat D3D_AlphaTextureFormat;

// The texture the 3D engine set last: a surface released while it is set must not be
// taken for a new one made at the same address.
extern LPDIRECTDRAWSURFACE7 D3D_lpCurrentTexture;

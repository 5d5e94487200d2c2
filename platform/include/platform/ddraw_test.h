// Test control of the DirectDraw stand-in: the display the host pretends to have, failures
// injected into chosen calls, and loss of surfaces. Tests call Reset() first; the settings
// hold until changed and apply to objects created afterwards.
#pragma once

#include "platform/ddraw.h"

namespace plat::ddtest {

enum class Layout { Rgb565, Rgb555 };

// Everything back to the defaults: 640 x 480 desktop at 16 bits in 565, 32 MB of video
// memory, no injected failures, call counts zero.
void Reset();

// The 16-bit layout of every surface made from now on (the sdl host always uses 565).
void SetLayout(Layout layout);
// The desktop mode that GetDisplayMode reports in a window (and that the display returns
// to). Depth 16 gives 16-bit surfaces in the chosen layout, 32 gives 32-bit surfaces.
void SetDesktopMode(int width, int height, int bpp);
// Video memory: surfaces not asked for in system memory take their bytes from this total;
// asking for video memory when it is short fails with DDERR_OUTOFVIDEOMEMORY, and a
// surface with no placement then goes to system memory.
void SetVideoMemory(DWORD totalBytes);

// Calls whose failure can be injected.
enum class Call {
    DirectDrawCreate,
    GetDisplayMode,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreatePalette,
    CreateClipper,
    GetCaps,
    RestoreAllSurfaces,
    Blt,
    BltFast,
    Flip,
    Lock,
    GetDC,
    SetColorKey,
    GetSurfaceDesc,
    SetPalette,
    GetAttachedSurface,
    Restore,
    QueryGammaControl,
    AddAttachedSurface,
    DeleteAttachedSurface,
    QueryDirect3D,
    Count_
};

// The next `times` calls of `call` (after letting `skip` calls through) fail with
// `result` and do nothing else. times < 0: every call from then on.
void FailCall(Call call, HRESULT result, int times = 1, int skip = 0);
void ClearFailures();
// How many times the call was made since Reset (failed ones included).
int CallCount(Call call);

// Every surface not in system memory becomes lost: its operations answer
// DDERR_SURFACELOST until it is restored (Restore, RestoreAllSurfaces), which gives it
// back its memory with undefined (here: garbage) contents.
void LoseSurfaces();

// How many times the front buffer has been shown since Reset.
int ShowCount();

}  // namespace plat::ddtest

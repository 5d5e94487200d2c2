/*
 * Makes two plain offscreen DirectDraw surfaces through DD_lpDD on the first call, which therefore
 * needs graph mode up, and hands the same pair to each later caller.
 */
#include "pcx_surfaces.h"

#include "draw/ddglobals.h"
#include "fuzz_file.h"

namespace fuzz {

namespace {

LPDIRECTDRAWSURFACE7 MakeSurface(int w, int h) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // No pixel format is given, so the surface takes the display mode's.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    LPDIRECTDRAWSURFACE7 s = nullptr;
    if (DD_lpDD->CreateSurface(&desc, &s, nullptr) != DD_OK) Fail("no surface");
    return s;
}

}  // namespace

std::array<LPDIRECTDRAWSURFACE7, 2> PcxSurfaces() {
    static std::array<LPDIRECTDRAWSURFACE7, 2> surfaces{MakeSurface(64, 64), MakeSurface(8, 3)};
    return surfaces;
}

}  // namespace fuzz

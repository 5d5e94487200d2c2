// Software pixel routines on locked DirectDraw surfaces, for the effects the display
// layer's blits do not offer: additive, subtractive and alpha blending with a colour key,
// a 50 % average, drawing by an animation frame's draw mode, and writing a surface area
// to a 24-bit ".bmp" file.
//
// Pixel layouts: 15 = 5-5-5, 16 = 5-6-5 (16-bit pixels); 24 = blue, green, red bytes;
// 32 = blue, green, red and a fourth byte that is left alone. A colour key is a pixel
// value of the source; source pixels equal to it leave the destination as it was.
//
// The source rectangle's area is drawn with its top-left at (x, y) of the destination.
// Callers clip; an area that still reaches past either surface is cut to what lies on
// both, so nothing outside them is ever touched.
#pragma once

#include "platform/ddraw.h"

// Additive: per channel source + destination, saturated. E_FAIL unless the destination
// has 16 bits per pixel; the ignored value is what DDEX_DrawByMode passes along.
HRESULT DDEX_AdditiveBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                         WORD wIgnored, DWORD dwColorKey);
// Subtractive: per channel destination - source, floored at 0; the layout is the back
// buffer's.
HRESULT DDEX_SubtractiveBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                            WORD wIgnored, DWORD dwColorKey);
// The 50 % average of source and destination.
HRESULT DDEX_HalfBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y,
                     WORD wIgnored, DWORD dwColorKey);
// Alpha blend: each channel d + floor(alpha * (s - d) / 256); alpha above 256 counts as
// 256 (source only). Layout 15, 16, 24 or 32; any other draws nothing.
void DDEX_BlendBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, RECT rcSrc, WORD wAlpha,
                   DWORD dwColorKey, int nLayout);
// Draws by an animation frame's mode, clipped to the destination: 1 and above alpha with
// that weight (5-6-5), 0 colour-keyed copy, -1 additive, others nothing. 1; -1 when the
// destination cannot be locked.
int DDEX_DrawByMode(LPDIRECTDRAWSURFACE7 lpSrc, RECT rcSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, int nMode,
                    DWORD dwColorKey);
// Writes the area (right and bottom excluded) as a 24-bit bottom-up ".bmp" file; 1 written.
int SaveSurfaceToBmp(LPDIRECTDRAWSURFACE7 lpSurface, int left, int top, int right, int bottom, const char* szFile);

// The arithmetic of one pixel, shared with the animation frames' drawing.
namespace ddex {
WORD Additive(WORD s, WORD d, DWORD rMask, DWORD gMask, DWORD bMask);
WORD Subtractive(WORD s, WORD d, bool b555);
WORD Half(WORD s, WORD d, bool b555);
// One 16-bit pixel (layout 15 or 16) or one 8-bit channel (a = 0..256).
WORD Blend16(WORD s, WORD d, unsigned a, bool b555);
inline BYTE Blend8(BYTE s, BYTE d, unsigned a) { return static_cast<BYTE>((a * s + (256 - a) * d) >> 8); }
}  // namespace ddex

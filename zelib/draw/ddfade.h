// Fades of the whole screen to black and back: through the primary surface's gamma ramp
// (what the game uses), through the primary palette (8-bit modes), and step by step in
// software between two locked 16-bit surfaces. The gamma and palette fades run all their
// steps in one call, sleeping between steps.
#pragma once

#include "draw/ddapi.h"

// The primary's gamma ramp is kept, so that it can be put back after a fade.
void DD_FadeSaveGama();
// Puts the kept ramp back (the identity ramp when none was kept).
void DD_FadeResetGama();
// Ramps down to black over nSteps steps of nMs milliseconds, then erases both screens and
// puts the kept ramp back: the screen ends black.
void DD_FadeOutScreenGamma(int nSteps, int nMs);
// Presents the back buffer under a black ramp, then ramps up to the identity ramp.
void DD_FadeInScreenGamma(int nSteps, int nMs);
// Adds the amount (as a 16-bit value, wrapping) to every entry of the current ramp.
void DD_FadeOutScreenGamma2(int nAmount);
// Rebuilds the red table as (i * i - 1) * factor, i from 1 to 256, capped at 65,535.
void DD_FadeOutScreenGamma3(float fFactor);
// The identity ramp on all three tables.
void DD_FadeOutScreenGamma4();

// Palette fades of the primary palette.
void FadeOutScreen(int nSteps, int nMs);
void FadeInScreen(int nSteps, int nMs, LPDIRECTDRAWPALETTE lpNewPalette);

// One step of a software fade from the source into the destination (both the back buffer
// when null), over the area at pPoint of pSize (the whole source when null), nValue levels
// of 31 a step (1 to 32). 1 when the fade has run its last step. A caller keeps calling one
// routine until it answers 1 before starting another fade with it.
BOOL BMP_FadeOutScreen(int nValue, LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, const POINT* pPoint,
                       const SIZE* pSize);
BOOL BMP_FadeInScreen(int nValue, LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, const POINT* pPoint,
                      const SIZE* pSize);

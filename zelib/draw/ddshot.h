// Screenshots of the back buffer as 24-bit BMP files, and conversions between colour
// values (0x00BBGGRR) and 16-bit pixels in the two layouts the display may use.
#pragma once

#include "platform/wintypes.h"

// Writes the back buffer to "ScreenShot\Scn%04d.bmp" under the first free number, searched
// from the number of the last screenshot of the run. Failures are written to the debugger.
void DRAW_CopyScreen();

// Red in bits 10 to 14, green 5 to 9, blue 0 to 4; the low bits of each byte are dropped.
WORD RGBTo555(const DWORD* pColor);
// Red in bits 11 to 15, green 5 to 10, blue 0 to 4.
WORD RGBTo565(const DWORD* pColor);
// The colour of a pixel; the bits a channel lacks are 0.
DWORD Pixel555ToRGB(const DWORD* pPixel);
DWORD Pixel565ToRGB(const DWORD* pPixel);

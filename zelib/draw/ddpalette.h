// A 256-colour palette of 8-bit graph modes, registered in the display's palette table
// so that graph mode releases it when it ends. Registered by address: not copyable.
#pragma once

#include "draw/ddapi.h"
#include "tools/debugapi.h"

class CDDPalette : public CMemObject {
public:
    CDDPalette();
    ~CDDPalette();
    CDDPalette(const CDDPalette&) = delete;
    CDDPalette& operator=(const CDDPalette&) = delete;

    LPDIRECTDRAWPALETTE GetPalette() const { return m_lpPalette; }

    // Loads the 256 colours of a bitmap (resource or file), of a raw palette file of
    // PALETTEENTRY records, or of a buffer of 256 of them, and registers the palette; with
    // bSetNow they also become the primary palette. A failure leaves graph mode through
    // the start-up error box.
    BOOL LoadPalette(const char* szName, BOOL bSetNow);
    BOOL LoadPalettePAL(const char* szName, BOOL bSetNow);
    BOOL LoadPaletteBUF(const PALETTEENTRY* pBuffer, BOOL bSetNow);
    // Copies the colours into the primary palette and attaches it to the screens; a deeper
    // graph mode than 8 bits refuses the attach, which is no failure.
    BOOL SetPalette();
    // Releases and loads again from the same file; a buffer palette stays released.
    BOOL Restore();
    // Gives the palette up and leaves the table.
    void Release();

    LPDIRECTDRAWPALETTE m_lpPalette;
    int m_nKind;  // -1 none, 0 from a bitmap, 1 from a palette file, 2 from a buffer
    char m_szName[256];
};

// Whether a live palette object of the table holds this DirectDraw palette.
BOOL DDPAL_IsRegistered(LPDIRECTDRAWPALETTE lpPalette);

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
    // Gives the palette up and leaves the table.
    void Release();

    LPDIRECTDRAWPALETTE m_lpPalette;
    int m_nKind;  // -1 none, 0 from a bitmap, 1 from a palette file, 2 from a buffer
    char m_szName[256];
};

// Whether a live palette object of the table holds this DirectDraw palette.
BOOL DDPAL_IsRegistered(LPDIRECTDRAWPALETTE lpPalette);

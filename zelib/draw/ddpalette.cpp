// The palette object's lifetime in the palette table.
#include "draw/ddpalette.h"

#include "draw/ddinternal.h"

CDDPalette::CDDPalette() : m_lpPalette(nullptr), m_nKind(-1), m_szName{} {}

CDDPalette::~CDDPalette() {
    if (m_lpPalette) Release();
}

void CDDPalette::Release() {
    if (!DD_lpDD) {
        OutputDebugString("CDDPalette::Release (0) - You have quit graph mode already!");
        return;
    }
    // Reset even when no palette is held, so a caller that wants to load again must save the kind
    // first, as Restore does.
    m_nKind = -1;
    if (!m_lpPalette) return;
    // Dropped before the reference goes, so that SetPalette finds null here instead of a released
    // palette.
    if (m_lpPalette == DD_lpDDPal) DD_lpDDPal = nullptr;
    for (int i = 0; i < DD_MAX_PALETTES; ++i) {
        if (DD_PaletteTable[i] != this) continue;
        DD_PaletteTable[i] = nullptr;
        --DD_nPaletteCounter;
        break;
    }
    m_lpPalette->Release();
    m_lpPalette = nullptr;
}

BOOL DDPAL_IsRegistered(LPDIRECTDRAWPALETTE lpPalette) {
    for (int i = 0; i < DD_MAX_PALETTES; ++i) {
        if (DD_PaletteTable[i] && DD_PaletteTable[i]->m_lpPalette == lpPalette) return 1;
    }
    return 0;
}

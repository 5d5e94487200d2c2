// Loading palettes and making them the primary palette.
#include <cstdio>
#include <cstring>

#include "draw/ddinternal.h"
#include "draw/ddpalette.h"

namespace {

// The texts of one load operation, by what failed.
struct LoadTexts {
    const char* noGraph;
    int createStep;         // CreatePalette failed (0: reported as a load error)
    const char* createPrefix;
    int loadStep;
    const char* loadText;
    int fullStep;
    const char* fullText;
    int setStep;            // 0: the result of SetPalette is not examined
    const char* setText;
};

const LoadTexts kBitmapTexts = {
    "CDDPalette::LoadPalette(0) - did not init graph before update screen!",
    0, nullptr,
    160, "CDDPalette LoadPalette - <LOADPALETTE> Load palette error.",
    158, "CDDPalette LoadPalette - <LOADPALETTE> Palette list is full.",
    159, "CDDPalette LoadPalette - <SETPALETTE> Set palette error."};
const LoadTexts kPalTexts = {
    "CDDPalette::LoadPalettePAL(0) - did not init graph before update screen!",
    161, "CDDPalette LoadPalettePAL - ",
    164, "CDDPalette LoadPalettePAL - <LOADPALETTE> Load palette error.",
    162, "CDDPalette LoadPalettePAL - <LOADPALETTE> Palette list is full.",
    163, "CDDPalette LoadPalettePAL - <SETPALETTE> Set palette error."};
const LoadTexts kBufferTexts = {
    "CDDPalette::LoadPaletteBUF(0) - did not init graph before update screen!",
    165, "CDDPalette LoadPaletteBUF - ",
    167, "CDDPalette LoadPaletteBUF - <LOADPALETTE> Load palette error.",
    166, "CDDPalette LoadPaletteBUF - <LOADPALETTE> Palette list is full.",
    0, nullptr};

}  // namespace

// The steps every load shares once it has its colours (or its palette): create, register,
// set. `make` fills m_lpPalette and answers the CreatePalette result (DD_OK when it does
// not create one itself).
template <class Make>
static BOOL LoadWith(CDDPalette* self, const LoadTexts& t, int kind, BOOL bSetNow, Make&& make) {
    if (!DD_lpDD) {
        OutputDebugString(t.noGraph);
        return 0;
    }
    if (self->m_lpPalette) {
        OutputDebugString("CDDPalette::LoadPalette(1) - palette has been already created");
        return 0;
    }
    HRESULT hr = make();
    if (hr != DD_OK && t.createStep != 0 && !(kind == 2 && hr == DDERR_SURFACELOST && DD_RestoreLostSurfaces()))
        return DD_REPORT_FATAL(t.createPrefix, hr, t.createStep);
    self->m_nKind = kind;
    if (!self->m_lpPalette) return DD_FAIL(DD_hwndGame, t.loadStep, t.loadText);

    int slot = 0;
    while (slot < DD_MAX_PALETTES && DD_PaletteTable[slot]) ++slot;
    if (slot == DD_MAX_PALETTES) {
        // Nothing would ever release a palette outside the table.
        self->m_lpPalette->Release();
        self->m_lpPalette = nullptr;
        return DD_FAIL(DD_hwndGame, t.fullStep, t.fullText);
    }
    DD_PaletteTable[slot] = self;
    ++DD_nPaletteCounter;

    if (bSetNow) {
        const BOOL set = self->SetPalette();
        if (!set && t.setStep != 0) return DD_FAIL(DD_hwndGame, t.setStep, t.setText);
    }
    return 1;
}

static HRESULT CreateFromEntries(PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* out) {
    return DD_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, out, nullptr);
}

BOOL CDDPalette::LoadPalette(const char* szName, BOOL bSetNow) {
    return LoadWith(this, kBitmapTexts, 0, bSetNow, [&] {
        std::snprintf(m_szName, sizeof m_szName, "%s", szName ? szName : "");
        m_lpPalette = DDLoadPalette(DD_lpDD, szName);
        return HRESULT(DD_OK);
    });
}

BOOL CDDPalette::LoadPalettePAL(const char* szName, BOOL bSetNow) {
    return LoadWith(this, kPalTexts, 1, bSetNow, [&] {
        std::snprintf(m_szName, sizeof m_szName, "%s", szName ? szName : "");
        // A missing or short file gives no colours, and so no palette.
        PALETTEENTRY entries[256];
        if (!DD_LoadPalFile(szName, entries, 256)) return HRESULT(DD_OK);
        return CreateFromEntries(entries, &m_lpPalette);
    });
}

BOOL CDDPalette::LoadPaletteBUF(const PALETTEENTRY* pBuffer, BOOL bSetNow) {
    return LoadWith(this, kBufferTexts, 2, bSetNow, [&] {
        PALETTEENTRY entries[256] = {};
        if (pBuffer) std::memcpy(entries, pBuffer, sizeof entries);
        return CreateFromEntries(entries, &m_lpPalette);
    });
}

BOOL CDDPalette::SetPalette() {
    if (!m_lpPalette) {
        OutputDebugString("CDDPalette SetPalette(3): No palette pointer at all!");
        return 0;
    }
    PALETTEENTRY entries[256];
    HRESULT hr = m_lpPalette->GetEntries(0, 0, 256, entries);
    if (hr != DD_OK) return DD_REPORT_FATAL("CDDPalette SetPalette - ", hr, 168);
    hr = DD_lpDDPal ? DD_lpDDPal->SetEntries(0, 0, 256, entries) : DDERR_NOPALETTEATTACHED;
    if (hr != DD_OK) return DD_REPORT_FATAL("CDDPalette SetPalette - ", hr, 169);

    // The attach is made again after lost surfaces were restored, a bounded number of times.
    hr = DD_CallUntilDone([] {
        HRESULT attach = DD_lpDDSFront ? DD_lpDDSFront->SetPalette(DD_lpDDPal) : DDERR_INVALIDOBJECT;
        if (attach == DD_OK && DD_lpDDSBack) attach = DD_lpDDSBack->SetPalette(DD_lpDDPal);
        return attach;
    });
    if (hr == DD_OK || hr == DDERR_SURFACELOST) return 1;
    if (DD_nGraphBpp <= 8) return DD_REPORT_FATAL("CDDPalette SetPalette - ", hr, 170);
    OutputDebugString("CDDPalette SetPalette(4): Cannot set palette in high color mode.");
    return 1;
}

BOOL CDDPalette::Restore() {
    const int kind = m_nKind;
    char name[sizeof m_szName];
    std::memcpy(name, m_szName, sizeof name);
    Release();
    if (kind == 1) return LoadPalettePAL(name, 1);
    if (kind == 0) return LoadPalette(name, 0);
    return 0;
}

// The surface object: creation, loading, colour keys, locks, restoration and release.
#include "draw/ddsurface.h"

#include <cstdio>
#include <cstring>

#include "draw/ddhold.h"
#include "draw/ddinternal.h"
#include "draw/ddpalette.h"

namespace {

// Lowest and highest set bit of a pixel mask (0 for an empty mask).
WORD LowBit(DWORD mask) {
    // An empty mask has to leave here, since shifting 0 to the right never brings up a set bit and
    // the loop below would not end.
    if (!mask) return 0;
    // Counts the shifts needed to bring a set bit to position 0: the mask 0x07E0 takes 5.
    WORD n = 0;
    while (!(mask & 1)) mask >>= 1, ++n;
    return n;
}

// Works from the other end: n falls from 31 with each left shift until a set bit reaches the top,
// so 0x07E0 gives 10. An empty mask is again turned away first, because the loop could not end on
// it.
WORD HighBit(DWORD mask) {
    if (!mask) return 0;
    WORD n = 31;
    while (!(mask & 0x80000000u)) mask <<= 1, --n;
    return n;
}

// One channel of the 24-bit conversion: the byte reduced to the mask's width and moved
// to its place, truncating as the GDI colour conversion does.
struct Channel {
    // Position of the channel's lowest bit in the pixel, applied as the last shift.
    int low;
    int bits;
    // For a green mask of 0x07E0 (low 5, bits 6) the byte 200 becomes 200 >> 2 = 50, then 50 << 5
    // = 0x0640. The results for the three channels can be or-ed together as long as their masks
    // don't overlap.
    DWORD Convert(BYTE value) const {
        // A channel wider than a byte is shifted up instead, as 8 - bits would be a negative shift
        // count; its extra low bits stay 0.
        DWORD v = bits <= 8 ? DWORD(value) >> (8 - bits) : DWORD(value) << (bits - 8);
        return (v & 0xFFFF) << low;
    }
};

// Takes the mask to be one unbroken run of bits, as just its two ends are looked at: 0xF800 gives
// low 11, high 15 and so 5 bits.
Channel ChannelOf(DWORD mask) {
    int low = LowBit(mask), high = HighBit(mask);
    return Channel{low, high - low + 1};
}

}  // namespace

// Returns the slot taken, or -1 when the table is full. The counter rises here and falls in
// CDDSurface::Release when the slot is cleared, so the two must stay in step.
int DD_RegisterSurface(CDDSurface* pSurface) {
    for (int i = 0; i < DD_MAX_SURFACES; ++i) {
        // Release empties slots wherever they lie, so the table can have holes and the first one
        // is reused.
        if (DD_SurfaceTable[i]) continue;
        DD_SurfaceTable[i] = pSurface;
        ++DD_nSurfaceCounter;
        return i;
    }
    return -1;
}

CDDSurface::CDDSurface() { Init(); }

CDDSurface::~CDDSurface() {
    if (m_lpSurface) Release();
    m_bFromFile = 0;
}

// Sets the fields to their empty state without releasing anything. Whoever calls it on a used
// object must first have released the surface and the palette, or their references are lost.
void CDDSurface::Init() {
    m_lpSurface = nullptr;
    m_lpPalette = nullptr;
    m_bFromFile = 0;
    m_szName[0] = 0;
    m_nWidth = m_nHeight = 0;
    m_dwDrawFlag = 0;
    m_nMemory = DDSURF_ANYMEMORY;
    m_bLocked = 0;
    m_bTexture = 0;
    m_nMipMaps = 0;
    m_dwColorKey = CLR_INVALID;
    m_nRefCount = 0;
}

// Sets m_bFromFile as well, which is what makes ReloadPicture read the file again. A name too long
// for m_szName is cut, and a null name is stored as an empty one.
void CDDSurface::SetName(const char* name) {
    std::snprintf(m_szName, sizeof m_szName, "%s", name ? name : "");
    m_bFromFile = 1;
}

// ---------------------------------------------------------------- creation

BOOL CDDSurface::KeyFromFlag(BOOL bColorKey) {
    // The key is black (0). Without a key the draw flag is cleared, while the key setters set it
    // to 1; a surface must exist before this is called.
    if (bColorKey) return SetColorKeyRGB(0);
    m_dwDrawFlag = 0;
    return 1;
}

// Puts the surface into the table. A full table leaves graph mode; the surface is given
// back first, so no object keeps a surface that graph mode no longer knows of.
BOOL CDDSurface::Register(bool bPeak, int step, const char* text, int line) {
    if (DD_RegisterSurface(this) < 0) {
        m_lpSurface->Release();
        m_lpSurface = nullptr;
        // The palette is released before Init, which would merely drop the pointer.
        if (m_lpPalette) m_lpPalette->Release();
        Init();
        return DD_FailAt(__FILE__, line, DD_hwndGame, step, text);
    }
    // LoadBitmapEx passes false for bPeak: its surfaces are counted, but creating one does not
    // raise the peak by itself.
    if (bPeak && DD_nSurfaceCounter > DD_nSurfacePeak) DD_nSurfacePeak = DD_nSurfaceCounter;
    return 1;
}

// The size of a loaded picture, then its colour key.
BOOL CDDSurface::TakeLoadedSize(BOOL bColorKey, const char* prefix, int step) {
    // DirectDraw checks dwSize, so it must be filled in before the description is asked for.
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    HRESULT hr = m_lpSurface->GetSurfaceDesc(&ddsd);
    if (hr != DD_OK) return DD_ReportFatalAt(__FILE__, __LINE__, prefix, hr, step);
    // The loaders were called with a size of 0, 0, so the real size has to be read back from the
    // surface.
    m_nWidth = ddsd.dwWidth;
    m_nHeight = ddsd.dwHeight;
    return KeyFromFlag(bColorKey);
}

BOOL CDDSurface::Create(int nWidth, int nHeight, BOOL bColorKey, int nMemory) {
    DD_TestVideoMemory();
    if (!DD_lpDD) {
        DD_TRACE("CDDSurface::Create(1) - did not init graph before update screen!\n");
        return 0;
    }
    // Creating over a held surface would overwrite its pointer and lose the reference, so the
    // caller must Release first.
    if (m_lpSurface) {
        DD_TRACE("CDDSurface::Create(0) - surface has been already created\n ");
        return 0;
    }
    m_nMemory = nMemory;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.dwWidth = nWidth;
    ddsd.dwHeight = nHeight;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // With DDSURF_ANYMEMORY neither flag is added and DirectDraw chooses the place.
    if (nMemory == DDSURF_VIDEOMEMORY) ddsd.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    if (nMemory == DDSURF_SYSTEMMEMORY) ddsd.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;

    HRESULT hr = DD_lpDD->CreateSurface(&ddsd, &m_lpSurface, nullptr);
    if (hr == DDERR_TOOBIGSIZE || hr == DDERR_TOOBIGWIDTH || hr == DDERR_TOOBIGHEIGHT || hr == DDERR_INVALIDPARAMS) {
        // A size no surface can have is the asker's fault (a damaged picture record), not the
        // display's: only this surface fails.
        m_lpSurface = nullptr;
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("CDDSurface Create - ", hr, message);
        // The extra 64 bytes take the words and numbers put before the message: at most 61
        // characters, with 11 for each int.
        char text[DD_MESSAGE_SIZE + 64];
        std::snprintf(text, sizeof text, "CDDSurface Create - no surface of %d x %d: %s", nWidth, nHeight, message);
        return DD_PICTURE_FAIL(text);
    }
    if (hr != DD_OK) {
        m_lpSurface = nullptr;
        // Just a request for video memory gets a second attempt, in system memory; for the other
        // kinds the failure is final.
        if (nMemory != DDSURF_VIDEOMEMORY) return DD_REPORT_FATAL("CDDSurface Create - ", hr, 140);
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("CDDSurface Create in Video Memory- ", hr, message);
        // The caps are assigned anew rather than or-ed, because a surface cannot be asked for in
        // video and system memory at once.
        ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        hr = DD_lpDD->CreateSurface(&ddsd, &m_lpSurface, nullptr);
        if (hr != DD_OK) {
            m_lpSurface = nullptr;
            return DD_REPORT_FATAL("CDDSurface Create in System Memory- ", hr, 139);
        }
        // Marked as any memory, not system memory: ReloadPicture passes over surfaces marked
        // DDSURF_SYSTEMMEMORY, and this one must still qualify if a file is put into it later.
        m_nMemory = DDSURF_ANYMEMORY;
    }
    // On a full table Register has already given the surface back and reset the fields, so nothing
    // is left to undo. The size is stored afterwards for the same reason.
    if (!Register(true, 142, "CDDSurface Create - <CREATE> Surface list is full.", __LINE__)) return 0;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return KeyFromFlag(bColorKey);
}

BOOL CDDSurface::LoadBitmap(const char* szName, BOOL bColorKey, int nMemory) {
    if (!DD_lpDD) {
        DD_TRACE("CDDSurface::LoadBitmap(1) - did not init graph before update screen!\n");
        return 0;
    }
    if (m_lpSurface) {
        DD_TRACE("CDDSurface::LoadBitmap(0) - surface has been already created: ");
        OutputDebugString(szName ? szName : "");
        OutputDebugString("\n");
        return 0;
    }
    // The loaders below are given the stored copy, so a later reload uses exactly the same name,
    // cut or not.
    SetName(szName);
    DD_TestVideoMemory();

    char message[DD_MESSAGE_SIZE + sizeof m_szName];
    // Only 8-bit modes draw through a palette; in other depths m_lpPalette stays null.
    if (DD_nGraphBpp == 8) {
        m_lpPalette = DDLoadPalette(DD_lpDD, m_szName);
        if (!m_lpPalette) {
            std::snprintf(message, sizeof message, "CDDSurface LoadBitmap - <LOADPALETTE> create palette error : %s",
                          m_szName);
            // Must follow the formatting of the message, as Init empties m_szName. It also takes
            // back the m_bFromFile set by SetName.
            Init();
            return DD_PICTURE_FAIL(message);
        }
    }
    // Passed by address and stored in m_nMemory after the load, so the field holds what the loader
    // left there rather than the request.
    int memory = nMemory;
    m_lpSurface = DDLoadBitmap(DD_lpDD, m_szName, 0, 0, &memory);
    if (!m_lpSurface) {
        if (m_lpPalette) {
            m_lpPalette->Release();
            m_lpPalette = nullptr;
        }
        std::snprintf(message, sizeof message,
                      "CDDSurface LoadBitmap - <LOADBITMAP> Cannot load surface from bitmap : %s", m_szName);
        Init();
        return DD_PICTURE_FAIL(message);
    }
    m_nMemory = memory;
    if (!Register(true, 145, "CDDSurface LoadBitmap - <LOADBITMAP> Surface list is full.", __LINE__)) return 0;
    return TakeLoadedSize(bColorKey, "CDDSurface LoadBitmap - ", 146);
}

// Builds the surface from a bitmap in memory. No name is stored, so unlike LoadBitmap it gives
// ReloadPicture no file to read the picture from after a loss.
BOOL CDDSurface::LoadBitmapEx(const BITMAPINFO* pInfo, const void* pBits, BOOL bColorKey, int nMemory) {
    if (!DD_lpDD) {
        DD_TRACE("CDDSurface::LoadBitmapEx(0) - did not init graph before update screen!\n");
        return 0;
    }
    if (m_lpSurface) {
        DD_TRACE("CDDSurface::LoadBitmapEx(1) - surface has been already created\n");
        return 0;
    }
    DD_TestVideoMemory();
    int memory = nMemory;
    m_lpSurface = DDLoadBitmapEx(DD_lpDD, pInfo, pBits, 0, 0, &memory);
    if (!m_lpSurface) {
        return DD_PICTURE_FAIL("CDDSurface LoadBitmapEx - <LOADBITMAP> Cannot load surface from bitmap.");
    }
    m_nMemory = memory;
    if (!Register(false, 175, "CDDSurface LoadBitmapEx - <LOADBITMAP> Surface list is full.", __LINE__)) return 0;
    return TakeLoadedSize(bColorKey, "CDDSurface LoadBitmapEx - ", 176);
}

// Creation and lock shared by both LoadBuffer forms.
BOOL CDDSurface::LoadBufferCreate(int nWidth, int nHeight, BOOL bColorKey, int nMemory, DDSURFACEDESC2* pDesc) {
    // On success the surface is left locked and pDesc describes its memory; the caller must unlock
    // it. If only the lock fails, the surface remains created and needs a Release before the
    // object can be created again.
    if (!Create(nWidth, nHeight, bColorKey, nMemory)) {
        return DD_FAIL(DD_hwndGame, 147, "CDDSurface LoadBuffer - <CREATE> Create surface error.");
    }
    return LockRule(nullptr, pDesc, DDLOCK_WAIT, "CDDSurface LoadBuffer - ", __LINE__) == DD_OK;
}

// Expects 24-bit data laid out as in a BMP: blue, green, red, rows padded to four bytes, bottom
// row first. It writes 16-bit pixels. With a null buffer the surface is created but not filled.
BOOL CDDSurface::LoadBuffer(int nWidth, int nHeight, const BYTE* pBuffer, BOOL bColorKey, int nMemory) {
    DDSURFACEDESC2 ddsd;
    if (!LoadBufferCreate(nWidth, nHeight, bColorKey, nMemory, &ddsd)) return 0;

    // The layout of the screen, which every surface shares.
    DDPIXELFORMAT pf = ddsd.ddpfPixelFormat;
    // The surface's own format from the lock serves when there is no front screen or its format
    // cannot be read.
    if (DD_GetFrontScreen()) {
        DDPIXELFORMAT front{};
        front.dwSize = sizeof front;
        if (DD_GetFrontScreen()->GetPixelFormat(&front) == DD_OK) pf = front;
    }
    const Channel red = ChannelOf(pf.dwRBitMask), green = ChannelOf(pf.dwGBitMask), blue = ChannelOf(pf.dwBBitMask);

    if (pBuffer) {
        // Rounds up to a multiple of four: a width of 5 needs 15 bytes and takes 16.
        const int rowBytes = (nWidth * 3 + 3) & ~3;
        for (int y = 0; y < nHeight; ++y) {
            // Turns the picture over: with a height of 3, the top row of the surface comes from
            // source row 2.
            const BYTE* src = pBuffer + static_cast<size_t>(nHeight - 1 - y) * rowBytes;
            // lPitch counts bytes, so it is added before the cast to WORD*.
            WORD* dst = reinterpret_cast<WORD*>(static_cast<BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch);
            for (int x = 0; x < nWidth; ++x, src += 3) {
                dst[x] = static_cast<WORD>(blue.Convert(src[0]) | green.Convert(src[1]) | red.Convert(src[2]));
            }
        }
    }
    // Unlocked directly, not through Unlock(): LockRule does not set m_bLocked, so Unlock() would
    // refuse.
    m_lpSurface->Unlock(nullptr);
    return 1;
}

// Takes pixels already in the surface's 16-bit layout, top row first and without padding; nothing
// is converted.
BOOL CDDSurface::LoadBuffer(int nWidth, int nHeight, const WORD* pBuffer, BOOL bColorKey, int nMemory) {
    DDSURFACEDESC2 ddsd;
    if (!LoadBufferCreate(nWidth, nHeight, bColorKey, nMemory, &ddsd)) return 0;
    for (int y = 0; pBuffer && y < nHeight; ++y) {
        // Copied row by row because the pitch may be larger than nWidth * 2 bytes; one single copy
        // would then skew the picture.
        std::memcpy(static_cast<BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch, pBuffer + static_cast<size_t>(y) * nWidth,
                    nWidth * sizeof(WORD));
    }
    m_lpSurface->Unlock(nullptr);
    return 1;
}

// ---------------------------------------------------------------- contents and colour keys

BOOL CDDSurface::ReLoadBitmap(const char* szName) {
    // A null name keeps the stored one. The name and m_bFromFile are set even when there is no
    // surface and the call returns 0.
    if (szName) std::snprintf(m_szName, sizeof m_szName, "%s", szName);
    m_bFromFile = 1;
    if (!m_lpSurface) return 0;
    // A palette that is no longer registered is just forgotten; calling Release on it could touch
    // an object already gone.
    if (m_lpPalette && !DDPAL_IsRegistered(m_lpPalette)) m_lpPalette = nullptr;
    if (DDReLoadBitmap(m_lpSurface, m_szName) != DD_OK) {
        char message[DD_MESSAGE_SIZE + sizeof m_szName];
        std::snprintf(message, sizeof message, "CDDSurface ReLoadBitmap - <RELOADBITMAP> Reload bitmap error : %s",
                      m_szName);
        return DD_PICTURE_FAIL(message);
    }
    return 1;
}

HRESULT CDDSurface::CopyBitmap(HBITMAP hBitmap) { return DDCopyBitmap(m_lpSurface, hBitmap, 0, 0, 0, 0); }

// The key-setting rule: a lost surface is restored and the key set again, so no key is
// silently skipped; any other failure leaves graph mode.
BOOL CDDSurface::SetKey(DWORD dwKey, const char* prefix, int step, int line) {
    // dwKey is a raw pixel value in the surface's format, not a COLORREF. Equal low and high
    // values make the key a single colour instead of a range.
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = dwKey;
    key.dwColorSpaceHighValue = dwKey;
    HRESULT hr = DD_CallUntilDone([&] { return m_lpSurface->SetColorKey(DDCKEY_SRCBLT, &key); });
    if (hr == DD_OK) {
        m_dwDrawFlag = 1;
        return 1;
    }
    char message[DD_MESSAGE_SIZE];
    DD_ReportAt(__FILE__, line, prefix, hr, message);
    return DD_InitFail(DD_hwndGame, step, message);
}

// Uses the surface's first pixel as the key, so the picture must be in place before this is
// called.
BOOL CDDSurface::SetColorKeyDEF() {
    if (!m_lpSurface) {
        DD_TRACE("CDDSurface::SetColorKeyDEF(0): Set color key before create surface!\n");
        return 0;
    }
    DDSURFACEDESC2 ddsd;
    if (LockRule(nullptr, &ddsd, DDLOCK_WAIT, "CDDSurface SetColorKeyDEF - ", __LINE__) != DD_OK) return 0;
    // Read while the lock is held, since the memory ddsd points to is valid only until Unlock.
    DWORD key = DD_FirstPixel(ddsd);
    m_lpSurface->Unlock(nullptr);
    return SetKey(key, "CDDSurface SetColorKeyDEF - ", 150, __LINE__);
}

BOOL CDDSurface::SetColorKeyRGB(COLORREF rgb) {
    if (!m_lpSurface) {
        DD_TRACE("CDDSurface::SetColorKeyRGB(0): Set color key before create surface!\n");
        return 0;
    }
    HRESULT hr = DD_CallUntilDone([&] { return DDColorMatchKey(m_lpSurface, rgb); });
    if (hr != DD_OK) {
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("CDDSurface SetColorkeyRGB - ", hr, message);
        return DD_InitFail(DD_hwndGame, 152, message);
    }
    m_dwDrawFlag = 1;
    // Keeps the colour as asked for, while GetColorKey returns the pixel value it was matched to.
    // SetKey leaves this field alone.
    m_dwColorKey = rgb;
    return 1;
}

BOOL CDDSurface::SetColorKeyPAL(int nIndex) {
    if (!m_lpSurface) {
        DD_TRACE("CDDSurface::SetColorKeyPAL(0): Set color key before create surface!\n");
        return 0;
    }
    // Only the low 8 bits count, as a palette has 256 entries: 256 becomes 0 and -1 becomes 255.
    return SetKey(static_cast<DWORD>(nIndex) & 0xFF, "CDDSurface SetColorKeyPAL - ", 154, __LINE__);
}

// The cast picks the int overload; without it this function would call itself endlessly.
BOOL CDDSurface::SetColorKeyPAL(BYTE nIndex) { return SetColorKeyPAL(static_cast<int>(nIndex)); }

// Returns 0 without a surface, and the zeroed key if none can be read, so 0 does not prove that a
// black key is set.
DWORD CDDSurface::GetColorKey() {
    if (!m_lpSurface) return 0;
    DDCOLORKEY key{};
    m_lpSurface->GetColorKey(DDCKEY_SRCBLT, &key);
    return key.dwColorSpaceLowValue;
}

// ---------------------------------------------------------------- locks and device contexts

// The lock rule: a busy surface is asked again and a lost one restored and locked
// again (each a bounded number of times), so a success always means locked memory; a
// surface locked elsewhere is reported.
HRESULT CDDSurface::LockRule(RECT* pRect, DDSURFACEDESC2* pDesc, DWORD dwFlags, const char* prefix, int line) {
    // Leaves m_bLocked alone: the two public Lock forms set it, while internal users unlock
    // m_lpSurface themselves. Lock errors other than a busy surface are returned without a report
    // here.
    std::memset(pDesc, 0, sizeof *pDesc);
    pDesc->dwSize = sizeof *pDesc;
    HRESULT hr = DD_CallUntilDone([&] { return m_lpSurface->Lock(pRect, pDesc, dwFlags, nullptr); });
    if (hr == DDERR_SURFACEBUSY) {
        char message[DD_MESSAGE_SIZE];
        DD_ReportAt(__FILE__, line, prefix, hr, message);
    }
    return hr;
}

LPVOID CDDSurface::Lock(int* pPitch, RECT* pRect) {
    DEBUG_Assert(m_lpSurface != NULL);
    if (!m_lpSurface) return nullptr;
    DDSURFACEDESC2 ddsd;
    if (LockRule(pRect, &ddsd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, "CDDSurface:: Lock - ", __LINE__) != DD_OK) {
        return nullptr;
    }
    // The pitch is handed out in 16-bit pixels, so 1280 bytes become 640. The other Lock form
    // leaves lPitch in bytes.
    if (pPitch) *pPitch = ddsd.lPitch / 2;
    // Unlock does nothing without this flag, and Release uses it to end a lock still open.
    m_bLocked = 1;
    return ddsd.lpSurface;
}

BOOL CDDSurface::Lock(DDSURFACEDESC2* pDesc) {
    DEBUG_Assert(m_lpSurface != NULL);
    if (!m_lpSurface || !pDesc) return 0;
    if (LockRule(nullptr, pDesc, DDLOCK_WAIT, "CDDSurface:: Lock - ", __LINE__) != DD_OK) return 0;
    m_bLocked = 1;
    return 1;
}

void CDDSurface::Unlock() {
    if (!m_bLocked) {
        DD_TRACE("CDDSurface::Unlock - surface has not been locked.\n");
        return;
    }
    if (m_lpSurface) m_lpSurface->Unlock(nullptr);
    m_bLocked = 0;
}

HDC CDDSurface::GetDC() {
    if (!m_lpSurface) return nullptr;
    HDC hdc = nullptr;
    // Starting from this value lets the loop run its first attempt; any other result, a lost
    // surface included, ends the attempts. A context obtained here must go back through ReleaseDC.
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) hr = m_lpSurface->GetDC(&hdc);
    return hr == DD_OK ? hdc : nullptr;
}

void CDDSurface::ReleaseDC(HDC hdc) {
    if (m_lpSurface) m_lpSurface->ReleaseDC(hdc);
}

// ---------------------------------------------------------------- restoration and release

BOOL CDDSurface::Restore() {
    // Having no surface counts as success, as there is nothing to bring back; 0 is kept for a
    // restoration or reload that failed.
    if (!m_lpSurface) return 1;
    if (m_lpSurface->IsLost() != DDERR_SURFACELOST) return 1;
    if (m_lpSurface->Restore() != DD_OK) return 0;
    // DirectDraw gives back the memory but not the picture. Erasing first keeps stray pixels from
    // showing on surfaces that have no file to reload.
    Erase(0, nullptr);
    return ReloadPicture();
}

BOOL CDDSurface::ReloadPicture() {
    // Returns 1 when there is nothing to reload. System memory surfaces are skipped because their
    // contents are not lost with the display's memory.
    if (!m_lpSurface || !m_bFromFile || m_nMemory == DDSURF_SYSTEMMEMORY) return 1;
    if (m_lpPalette && !DDPAL_IsRegistered(m_lpPalette)) m_lpPalette = nullptr;
    if (DDReLoadBitmap(m_lpSurface, m_szName) != DD_OK) return 0;
    if (DD_lpDDSFront && DD_lpDDPal) DD_lpDDSFront->SetPalette(DD_lpDDPal);
    return 1;
}

void CDDSurface::Release() {
    if (!m_lpSurface) return;
    if (!DD_lpDD) {
        DD_TRACE("CDDSurface::Release - you have quit graph mode already!\n");
        return;
    }
    if (g_DDSurfaceList.GetCount() > 0) {
        DWORD seen = 0;
        // The list may have empty slots, so occupied ones are counted and the scan stops once all
        // have been seen: with entries at 0, 5 and 9 it ends after 9.
        for (DWORD i = 0; i < 256 && seen < g_DDSurfaceList.GetCount(); ++i) {
            CDDSurface** entry = g_DDSurfaceList.GetPtr(i);
            if (!entry) continue;
            ++seen;
            // By address: another surface of the same name is another picture.
            if (*entry != this) continue;
            // While the list holds this object, a call just lowers the count, say from 2 to 1, and
            // the one that reaches 0 takes the entry off the list. In both cases the call ends
            // before the steps below.
            if (--m_nRefCount == 0) g_DDSurfaceList.RemoveAt(i);
            return;
        }
    }
    m_nRefCount = 0;
    if (m_bLocked) m_lpSurface->Unlock(nullptr);
    // Done while the pointer is still valid, before the reference is given up.
    DD_ForgetSurface(m_lpSurface);
    m_lpSurface->Release();
    m_lpSurface = nullptr;
    // The counter drops only if a slot is found. Textures made by CMDSurface::Create are not put
    // into the table, so releasing one leaves the counter as it was.
    for (int i = 0; i < DD_MAX_SURFACES; ++i) {
        if (DD_SurfaceTable[i] != this) continue;
        DD_SurfaceTable[i] = nullptr;
        --DD_nSurfaceCounter;
        break;
    }
    if (m_lpPalette) {
        m_lpPalette->Release();
        m_lpPalette = nullptr;
    }
    // Comes last, because it clears the pointers without releasing what they point to.
    Init();
}

// ---------------------------------------------------------------- textures

BOOL CMDSurface::Create(const char* szName, int nWidth, int nHeight, int nMipMaps, DWORD dwColorKey,
                        BOOL bSystemMemory) {
    DEBUG_Assert(GetSurface() == NULL);
    // A second creation would lose the surface held.
    if (GetSurface() || !DD_lpDD) return 0;
    if (nWidth > DD_nGraphWidth) {
        DEBUG_Error(DD_GetMainWindow(), 181, "CMDSurface::Create : 平面尺寸不能宽于图形模式", nullptr);
        return 0;
    }
    if (nHeight != nWidth) {
        DEBUG_Error(DD_GetMainWindow(), 182, "CMDSurface::Create : 3D 平面必须为矩形", nullptr);
        return 0;
    }
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. The
    // lower bound is needed too, as 0 would pass that test.
    if (nWidth < 2 || nWidth > 256 || (nWidth & (nWidth - 1))) {
        DEBUG_Error(DD_GetMainWindow(), 183, "CMDSurface::Create : 3D 平面尺寸错误", nullptr);
        return 0;
    }

    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.dwWidth = nWidth;
    ddsd.dwHeight = nHeight;
    // Managed textures leave their place in video memory to the texture manager, which cannot be
    // combined with a request for system memory.
    if (!bSystemMemory) {
        ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        ddsd.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    } else {
        ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    }
    if (nMipMaps > 0) {
        ddsd.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        ddsd.dwFlags |= DDSD_MIPMAPCOUNT;
        // nMipMaps counts the levels below the full-size one: 3 on a 64-pixel texture asks for 4
        // levels, 64, 32, 16 and 8.
        ddsd.dwMipMapCount = nMipMaps + 1;
    }
    m_nMipMaps = nMipMaps;
    // DDSD_PIXELFORMAT is not set in this branch, so the texture takes the display's format.
    if (dwColorKey == CLR_INVALID) {
        ddsd.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        ddsd.ddpfPixelFormat.dwFlags = DDPF_RGB;
    } else {
        ddsd.ddpfPixelFormat = D3D_AlphaTextureFormat.ddpf;
        // A format chosen by the 3D start-up is asked for, so that keyed textures get
        // their alpha bits; before any choice the display's layout serves.
        if (D3D_AlphaTextureFormat.ddpf.dwSize != 0) ddsd.dwFlags |= DDSD_PIXELFORMAT;
    }

    HRESULT hr = DD_lpDD->CreateSurface(&ddsd, &m_lpSurface, nullptr);
    if (hr != DD_OK) {
        m_lpSurface = nullptr;
        MD_TryFailed("DD_lpDD->CreateSurface ( &DDSurfaceDescCurrent, &m_lpSurface, NULL )", hr, __FILE__, __LINE__);
        return 0;
    }
    // The key is merely remembered here; the alpha bits are written by AlphaFromColorKey, once the
    // texture has its pixels.
    m_dwColorKey = dwColorKey;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bTexture = 1;
    SetName(szName);
    return 1;
}

// Makes key pixels transparent by clearing their alpha bits and sets those bits on the others.
// Surfaces without an alpha mask are left as they are.
void CMDSurface::AlphaFromColorKey(DWORD dwColorKey) {
    if (!m_lpSurface || dwColorKey == CLR_INVALID) return;
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    if (m_lpSurface->GetPixelFormat(&pf) != DD_OK || !pf.dwRGBAlphaBitMask) return;

    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    // Only a surface still drawing is tried again; a lost one is not restored here, and the pixels
    // stay unchanged.
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) {
        hr = m_lpSurface->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr);
    }
    if (hr != DD_OK) return;
    const DWORD colourMask = pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask;
    const DWORD alpha = pf.dwRGBAlphaBitMask;
    // White is compared as all colour bits set, and any other key as 0, which is black.
    const DWORD key = dwColorKey == 0xFFFFFF ? colourMask : 0;
    const DWORD bits = pf.dwRGBBitCount;
    for (DWORD y = 0; y < ddsd.dwHeight; ++y) {
        BYTE* row = static_cast<BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch;
        for (DWORD x = 0; x < ddsd.dwWidth; ++x) {
            if (bits == 16) {
                WORD* p = reinterpret_cast<WORD*>(row) + x;
                // Alpha is stripped before comparing, so a second run gives the same result. With
                // 1555 pixels and a white key, 0x7FFF stays 0x7FFF and 0x1234 becomes 0x9234.
                WORD v = static_cast<WORD>(*p & ~alpha);
                *p = static_cast<WORD>(v == key ? v : v | alpha);
            } else if (bits == 32) {
                DWORD* p = reinterpret_cast<DWORD*>(row) + x;
                DWORD v = *p & ~alpha;
                *p = v == key ? v : v | alpha;
            }
        }
    }
    m_lpSurface->Unlock(nullptr);
}

// Windows bitmaps into DirectDraw surfaces and palettes, colour matching, palette files
// and the translation of the library's blit flags.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/ddinternal.h"
#include "platform/files.h"

namespace {

// Loads a bitmap by name: a resource of the program first, then a file.
HBITMAP LoadBitmapHandle(LPCSTR szBitmap, int dx, int dy) {
    if (!szBitmap) return nullptr;
    // With dx and dy zero the picture keeps its own size; other values scale it while loading.
    // LR_CREATEDIBSECTION keeps the bitmap's own colour format instead of converting it to the
    // display's.
    auto hbm = static_cast<HBITMAP>(
        LoadImage(GetModuleHandle(nullptr), szBitmap, IMAGE_BITMAP, dx, dy, LR_CREATEDIBSECTION));
    if (!hbm) {
        hbm = static_cast<HBITMAP>(
            LoadImage(nullptr, szBitmap, IMAGE_BITMAP, dx, dy, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    }
    return hbm;
}

// An off-screen surface for a bitmap in the memory asked for; falls back to any memory
// when video memory is refused and says so through *pMemory. The prefixes name the loader.
LPDIRECTDRAWSURFACE7 CreateBitmapSurface(LPDIRECTDRAW7 lpDD, int width, int height, int* pMemory,
                                         const char* videoPrefix, const char* systemPrefix, const char* prefix) {
    // Without a pMemory the placement is left to DirectDraw, as with any value other than 0 and 1:
    // no memory bit is set.
    int memory = pMemory ? *pMemory : -1;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    if (memory == 0) ddsd.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    if (memory == 1) ddsd.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
    ddsd.dwWidth = width;
    ddsd.dwHeight = height;

    LPDIRECTDRAWSURFACE7 surface = nullptr;
    char message[DD_MESSAGE_SIZE];
    HRESULT hr = lpDD->CreateSurface(&ddsd, &surface, nullptr);
    if (hr == DD_OK) return surface;
    // Only a request for video memory gets a second attempt; a refusal of any other is final.
    if (memory != 1) {
        DD_REPORT(prefix, hr, message);
        return nullptr;
    }
    DD_REPORT(videoPrefix, hr, message);
    // Assigning the caps anew drops the video memory bit, so DirectDraw may choose the place. This
    // point is reached only with memory equal to 1, which can only have come through pMemory, so
    // the write to *pMemory below never meets a null pointer.
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    surface = nullptr;
    hr = lpDD->CreateSurface(&ddsd, &surface, nullptr);
    if (hr != DD_OK) {
        DD_REPORT(systemPrefix, hr, message);
        return nullptr;
    }
    *pMemory = -1;
    return surface;
}

// Takes over hbm and deletes it on success and failure alike, so callers must not touch it
// afterwards. The surface gets the bitmap's own size, which makes the copy into it unscaled.
LPDIRECTDRAWSURFACE7 SurfaceFromBitmap(LPDIRECTDRAW7 lpDD, HBITMAP hbm, int* pMemory, const char* videoPrefix,
                                       const char* systemPrefix, const char* prefix) {
    BITMAP bm{};
    GetObject(hbm, sizeof bm, &bm);
    LPDIRECTDRAWSURFACE7 surface =
        CreateBitmapSurface(lpDD, bm.bmWidth, bm.bmHeight, pMemory, videoPrefix, systemPrefix, prefix);
    if (surface) DDCopyBitmap(surface, hbm, 0, 0, 0, 0);
    DeleteObject(hbm);
    return surface;
}

// Number of colour-table entries a bitmap's information header announces.
int ColourCount(const BITMAPINFOHEADER& bi) {
    // Only the 40-byte header with at most 8 bits per pixel is taken to have a table; anything
    // else counts as no entries.
    if (bi.biSize != sizeof(BITMAPINFOHEADER) || bi.biBitCount > 8) return 0;
    // The bound keeps a huge count from turning negative as an int; callers cut the result further
    // to 256.
    if (bi.biClrUsed) return static_cast<int>(std::min<DWORD>(bi.biClrUsed, 0x7FFFFFFF));
    // A zero biClrUsed means the full table for the depth: 16 entries at 4 bits, 256 at 8.
    return 1 << bi.biBitCount;
}

// Reads the two bitmap headers; false when the file is too short for them.
bool ReadBitmapHeaders(FILE* f, BITMAPINFOHEADER* bi) {
    // The file header is read only to step over it. After both reads the file stands at byte 54,
    // where the colour table follows a 40-byte header, and the callers read on from there.
    BYTE fileHeader[14];
    BYTE info[40];
    if (std::fread(fileHeader, 1, sizeof fileHeader, f) != sizeof fileHeader) return false;
    if (std::fread(info, 1, sizeof info, f) != sizeof info) return false;
    // Fields are put together byte by byte, lowest first, so neither alignment nor structure
    // padding matters.
    auto u32 = [&](int at) { return DWORD(info[at]) | DWORD(info[at + 1]) << 8 | DWORD(info[at + 2]) << 16 | DWORD(info[at + 3]) << 24; };
    // Only the three fields ColourCount uses are filled in; the rest of *bi keeps what the caller
    // put there.
    bi->biSize = u32(0);
    bi->biBitCount = static_cast<WORD>(info[14] | info[15] << 8);
    bi->biClrUsed = u32(32);
    return true;
}

// Colour-table entries (blue, green, red, reserved) become palette entries (red,
// green, blue, reserved as read).
void SwapRedBlue(PALETTEENTRY* entries, int count) {
    // Table bytes 10, 20, 30, 0 were read as red 10, green 20, blue 30; the swap gives red 30,
    // green 20, blue 10.
    for (int i = 0; i < count; ++i) std::swap(entries[i].peRed, entries[i].peBlue);
}

}  // namespace

// The caller owns the returned surface. *pMemory is both wish and answer: it changes to -1 when
// video memory was refused and the second attempt succeeded.
LPDIRECTDRAWSURFACE7 DDLoadBitmap(LPDIRECTDRAW7 lpDD, LPCSTR szBitmap, int dx, int dy, int* pMemory) {
    if (!lpDD) return nullptr;
    HBITMAP hbm = LoadBitmapHandle(szBitmap, dx, dy);
    if (!hbm) return nullptr;
    return SurfaceFromBitmap(lpDD, hbm, pMemory, "CDDSurface DDLoadBitmap in Video Memory - ",
                             "CDDSurface DDLoadBitmap in System Memory - ", "CDDSurface DDLoadBitmap - ");
}

// The two unnamed size arguments are ignored; the surface takes its size from the bitmap made from
// pInfo.
LPDIRECTDRAWSURFACE7 DDLoadBitmapEx(LPDIRECTDRAW7 lpDD, const BITMAPINFO* pInfo, const void* pBits, int, int,
                                    int* pMemory) {
    if (!lpDD || !pInfo) return nullptr;
    HDC hdcScreen = GetDC(nullptr);
    // CBM_INIT fills the new bitmap from pBits. The screen's context gives it the display's colour
    // format and is needed for this call only.
    auto hbm = static_cast<HBITMAP>(CreateDIBitmap(hdcScreen, &pInfo->bmiHeader, CBM_INIT, pBits, pInfo, DIB_RGB_COLORS));
    ReleaseDC(nullptr, hdcScreen);
    if (!hbm) {
        DD_TRACE("CDDSurface DDLoadBitmapEx CreateDIBitmap Error!");
        return nullptr;
    }
    return SurfaceFromBitmap(lpDD, hbm, pMemory, "CDDSurface DDLoadBitmapEx in Video Memory - ",
                             "CDDSurface DDLoadBitmapEx in System Memory - ", "CDDSurface DDLoadBitmapEx - ");
}

HRESULT DDReLoadBitmap(LPDIRECTDRAWSURFACE7 lpSurface, LPCSTR szBitmap) {
    // Loaded at its own size; DDCopyBitmap then stretches the picture over the surface, so a file
    // whose size has changed still fills it.
    HBITMAP hbm = LoadBitmapHandle(szBitmap, 0, 0);
    if (!hbm) {
        DD_TRACE("handle is null\n");
        return E_FAIL;
    }
    HRESULT hr = DDCopyBitmap(lpSurface, hbm, 0, 0, 0, 0);
    if (hr != DD_OK) DD_TRACE("ddcopybitmap failed\n");
    DeleteObject(hbm);
    return hr;
}

HRESULT DDCopyBitmap(LPDIRECTDRAWSURFACE7 lpSurface, HBITMAP hBitmap, int x, int y, int dx, int dy) {
    if (!lpSurface || !hBitmap) return E_FAIL;
    // A lost surface gives out no device context until its memory is restored.
    lpSurface->Restore();

    HDC hdcImage = CreateCompatibleDC(nullptr);
    if (!hdcImage) DD_TRACE("createcompatible dc failed\n");
    // The previous object is kept because it must go back into the context before the context is
    // deleted.
    HGDIOBJ old = hdcImage ? SelectObject(hdcImage, hBitmap) : nullptr;
    BITMAP bm{};
    GetObject(hBitmap, sizeof bm, &bm);
    // A zero extent means the bitmap's whole width or height.
    if (dx == 0) dx = bm.bmWidth;
    if (dy == 0) dy = bm.bmHeight;

    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    lpSurface->GetSurfaceDesc(&ddsd);

    HDC hdc = nullptr;
    HRESULT hr = lpSurface->GetDC(&hdc);
    if (hr == DD_OK) {
        if (hdcImage) {
            // The chosen part of the bitmap is stretched over the entire surface: a 64 x 64
            // picture on a 128 x 128 surface is doubled each way. x and y move the source, not the
            // destination.
            StretchBlt(hdc, 0, 0, ddsd.dwWidth, ddsd.dwHeight, hdcImage, x, y, dx, dy, SRCCOPY);
        }
        // The surface stays locked while its context is out, so it is released even when nothing
        // was drawn.
        lpSurface->ReleaseDC(hdc);
    }
    if (hdcImage) {
        // Callers delete hBitmap after this function returns, and GDI does not delete a bitmap
        // still selected into a context.
        SelectObject(hdcImage, old);
        DeleteDC(hdcImage);
    }
    // Without a memory context nothing was copied.
    return hdcImage ? hr : E_FAIL;
}

LPDIRECTDRAWPALETTE DDLoadPalette(LPDIRECTDRAW7 lpDD, LPCSTR szBitmap) {
    if (!lpDD || !szBitmap) return nullptr;
    FILE* f = plat::OpenFile(szBitmap, "rb");
    if (!f) return nullptr;

    PALETTEENTRY entries[256] = {};
    BITMAPINFOHEADER bi{};
    int colours = 0;
    if (ReadBitmapHeaders(f, &bi)) {
        // Up to 256 entries are read whatever the table's length, so pixel data may follow the
        // table into the buffer; the minimum cuts it off. A 16-colour file with 1000 bytes after
        // its headers gives got 250 and colours 16.
        size_t got = std::fread(entries, sizeof(PALETTEENTRY), 256, f);
        colours = std::min<int>({ColourCount(bi), static_cast<int>(got), 256});
    }
    std::fclose(f);
    // Entries the bitmap does not define stay black.
    std::memset(entries + colours, 0, sizeof(PALETTEENTRY) * (256 - colours));
    SwapRedBlue(entries, colours);

    LPDIRECTDRAWPALETTE palette = nullptr;
    // A file with short headers or no table still yields a palette, all black; null means the file
    // did not open or DirectDraw refused. DDPCAPS_ALLOW256 makes all 256 entries definable.
    HRESULT hr = lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr);
    if (hr != DD_OK) {
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("CDDPalette DDLoadPalette - ", hr, message);
        return nullptr;
    }
    return palette;
}

// Finds the raw pixel value for a colour by letting GDI write it at (0, 0), reading the memory
// back, and then restoring the old pixel. CLR_INVALID as the colour skips the writing, so the
// result is the value of the pixel already there.
DWORD DDColorMatch(LPDIRECTDRAWSURFACE7 lpSurface, COLORREF rgb) {
    if (!lpSurface) return CLR_INVALID;
    HDC hdc = nullptr;
    COLORREF saved = 0;
    bool changed = false;
    if (rgb != CLR_INVALID && lpSurface->GetDC(&hdc) == DD_OK) {
        saved = GetPixel(hdc, 0, 0);
        SetPixel(hdc, 0, 0, rgb);
        // The context must be given back before Lock, since a surface cannot be locked while its
        // context is out.
        lpSurface->ReleaseDC(hdc);
        changed = true;
    }

    DWORD value = CLR_INVALID;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    // Only a busy surface is tried again, up to DD_STILLDRAWING_TRIES times; any other result ends
    // the loop. hr starts as busy so that the first attempt is made.
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) {
        hr = lpSurface->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr);
    }
    if (hr == DD_OK) {
        value = DD_FirstPixel(ddsd);
        lpSurface->Unlock(nullptr);
    }

    // This must follow Unlock, because a locked surface hands out no context.
    if (changed && lpSurface->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, saved);
        lpSurface->ReleaseDC(hdc);
    }
    return value;
}

DWORD DD_FirstPixel(const DDSURFACEDESC2& ddsd) {
    // Only the first pixel's own bytes are read: a surface one 16-bit pixel wide has no
    // second pixel behind the first.
    DWORD bits = ddsd.ddpfPixelFormat.dwRGBBitCount;
    // Rounded up to whole bytes and capped at the size of value: 15 or 16 bits give 2, 24 give 3,
    // 32 give 4.
    DWORD bytes = std::min<DWORD>((bits + 7) / 8, 4);
    DWORD value = 0;
    if (ddsd.lpSurface) std::memcpy(&value, ddsd.lpSurface, bytes);
    // The mask clears bits above the pixel's depth, 0x7FFF remaining for 15 bits. Depths of 32 and
    // more take the constant, which keeps the shift count in range.
    std::uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (std::uint64_t(1) << bits) - 1;
    return static_cast<DWORD>(value & mask);
}

HRESULT DDColorMatchKey(LPDIRECTDRAWSURFACE7 lpSurface, COLORREF rgb) {
    if (!lpSurface) return DDERR_INVALIDPARAMS;
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = DDColorMatch(lpSurface, rgb);
    // Equal low and high values make a key of a single colour. CLR_INVALID as rgb takes the colour
    // of the pixel at (0, 0).
    key.dwColorSpaceHighValue = key.dwColorSpaceLowValue;
    return lpSurface->SetColorKey(DDCKEY_SRCBLT, &key);
}

BOOL DD_LoadPalFile(LPCSTR szName, PALETTEENTRY* pBuffer, int nCount) {
    FILE* f = szName ? plat::OpenFile(szName, "rb") : nullptr;
    if (!f) {
        MessageBox(nullptr, "Error Open Pal File !", "ERROR", MB_OK);
        return 0;
    }
    // The count is held to a palette's 256 entries, and success means that all of the clamped
    // count arrived: with nCount 300 a file of 256 entries is enough.
    int count = std::clamp(nCount, 0, 256);
    // The entries are taken in the file's order, with no exchange of red and blue as for bitmaps.
    size_t got = pBuffer ? std::fread(pBuffer, sizeof(PALETTEENTRY), count, f) : 0;
    std::fclose(f);
    return pBuffer && got == static_cast<size_t>(count);
}

void DD_LoadBitmapPalette(LPCSTR szName, PALETTEENTRY* pBuffer, int nCount) {
    if (!szName || !pBuffer) return;
    FILE* f = plat::OpenFile(szName, "rb");
    if (!f) return;
    BITMAPINFOHEADER bi{};
    if (ReadBitmapHeaders(f, &bi)) {
        // Limited by the caller's buffer, the bitmap's table and the size of a palette. Unlike in
        // DDLoadPalette, entries beyond those read keep their old contents.
        int count = std::min({std::max(nCount, 0), ColourCount(bi), 256});
        size_t got = std::fread(pBuffer, sizeof(PALETTEENTRY), count, f);
        SwapRedBlue(pBuffer, static_cast<int>(got));
    }
    std::fclose(f);
}

// Bits other than these three are dropped. DDBLTFAST_NOCOLORKEY is zero and so needs no
// counterpart.
DWORD DD_BltFlags(DWORD dwFlags) {
    DWORD flags = 0;
    if (dwFlags & DDBLTFAST_SRCCOLORKEY) flags |= DDBLT_KEYSRC;
    if (dwFlags & DDBLTFAST_DESTCOLORKEY) flags |= DDBLT_KEYDEST;
    if (dwFlags & DDBLTFAST_WAIT) flags |= DDBLT_WAIT;
    return flags;
}

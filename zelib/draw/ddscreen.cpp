// The present of the back buffer, colour fills, screen locks and device contexts, and
// blits between raw DirectDraw surfaces.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/ddinternal.h"

namespace {

// Which screen is locked (or whose device context is out) through this module:
// -1 none, 0 the back buffer, 1 the primary.
int g_nScreenLock = -1;
// Tracked apart from g_nScreenLock: LockScreen looks only at the lock, GetScreenDC only at this
// one.
int g_nScreenDC = -1;

// The outcome of an update, erase or blit: a lost surface that was restored counts as
// done (the next frame draws again); any other failure is reported behind the prefix.
BOOL FinishDrawing(DDOutcome outcome, HRESULT hr, const char* file, int line, const char* prefix) {
    if (outcome != DDOutcome::Failed) return 1;
    char message[DD_MESSAGE_SIZE];
    DD_ReportAt(file, line, prefix, hr, message);
    return 0;
}
#define FINISH_DRAWING(outcome, hr, prefix) FinishDrawing(outcome, hr, __FILE__, __LINE__, prefix)

// Locks a whole surface for reading and writing; the lock is tried again after lost
// surfaces were restored, so success always means locked memory.
BOOL LockWhole(LPDIRECTDRAWSURFACE7 lpSurface, DDSURFACEDESC2* pDesc, const char* file, int line,
               const char* prefix) {
    std::memset(pDesc, 0, sizeof *pDesc);
    pDesc->dwSize = sizeof *pDesc;
    HRESULT hr = DD_CallUntilDone([&] { return lpSurface->Lock(nullptr, pDesc, DDLOCK_WAIT, nullptr); });
    if (hr == DD_OK) return 1;
    char message[DD_MESSAGE_SIZE];
    DD_ReportAt(file, line, prefix, hr, message);
    return 0;
}

DDBLTFX FillDescriptor(DWORD dwColor) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = dwColor;
    return fx;
}

// A null pRect fills the whole surface. dwColor is a raw pixel value and must already be in the
// surface's own format. The Blt carries no wait flag; DD_CallWithRetry repeats it while the
// surface is busy.
BOOL FillSurface(LPDIRECTDRAWSURFACE7 lpSurface, RECT* pRect, DWORD dwColor, const char* prefix) {
    DDBLTFX fx = FillDescriptor(dwColor);
    HRESULT hr;
    DDOutcome outcome =
        DD_CallWithRetry([&] { return lpSurface->Blt(pRect, nullptr, nullptr, DDBLT_COLORFILL, &fx); }, &hr);
    return FINISH_DRAWING(outcome, hr, prefix);
}

// Hands out one device context at a time, whichever screen it belongs to. The state is set only
// after GetDC succeeds, so a failed call leaves nothing to release. Unlike in LockWhole, a lost
// surface is not restored here: it is reported and the caller gets null.
HDC GetScreenDC(LPDIRECTDRAWSURFACE7 lpSurface, int state, const char* busyText, const char* prefix) {
    if (g_nScreenDC != -1) {
        OutputDebugString(busyText);
        return nullptr;
    }
    if (!lpSurface) return nullptr;
    HDC hdc = nullptr;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) hr = lpSurface->GetDC(&hdc);
    if (hr != DD_OK) {
        char message[DD_MESSAGE_SIZE];
        DD_REPORT(prefix, hr, message);
        return nullptr;
    }
    g_nScreenDC = state;
    return hdc;
}

// Releases only when the state matches the screen that handed the context out. The state returns
// to -1 even if the screen pointer is null by now; otherwise later GetScreenDC calls would be
// refused. A mismatch releases nothing and goes to the log and the debugger output.
void ReleaseScreenDC(LPDIRECTDRAWSURFACE7 lpSurface, HDC hdc, int state, const char* file, int line,
                     const char* misuseText) {
    if (g_nScreenDC == state) {
        if (lpSurface) lpSurface->ReleaseDC(hdc);
        g_nScreenDC = -1;
        return;
    }
    char position[400];
    std::snprintf(position, sizeof position, "File <%s> Line <%d>\n", file, line);
    DEBUG_AppendText("ddapi.log", position);
    DD_TraceAt(file, line, misuseText);
}

}  // namespace

bool DD_SurfaceSize(LPDIRECTDRAWSURFACE7 lpSurface, int* pWidth, int* pHeight, HRESULT* pResult) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    *pResult = lpSurface->GetSurfaceDesc(&ddsd);
    if (*pResult != DD_OK) return false;
    *pWidth = static_cast<int>(ddsd.dwWidth);
    *pHeight = static_cast<int>(ddsd.dwHeight);
    return true;
}

RECT DD_ClientRectOnScreen() {
    POINT origin = {0, 0};
    ClientToScreen(DD_hwndGame, &origin);
    RECT rc{};
    GetClientRect(DD_hwndGame, &rc);
    // The client rectangle starts at 0,0, so moving it by the origin's screen position is enough:
    // a 640x480 client area at (100, 50) gives {100, 50, 740, 530}.
    OffsetRect(&rc, origin.x, origin.y);
    return rc;
}

// ---------------------------------------------------------------- present

BOOL DD_FlipScreen() {
    // DD_FlipScreen and DD_UpdateScreen hand over to each other when called in the wrong buffering
    // mode. They test DD_bDoubleBuffer for opposite values, so the hand-over happens once and
    // cannot loop.
    if (!DD_bDoubleBuffer) {
        OutputDebugString("Flip Screen - No Double Buffering, but flip screen!");
        return DD_UpdateScreen(nullptr);
    }
    if (!DD_lpDD || !DD_lpDDSFront || !DD_lpDDSBack) return 0;
    RECT dest = DD_ClientRectOnScreen();
    RECT src = {0, 0, DD_nGraphWidth, DD_nGraphHeight};
    // The whole back buffer goes to the whole client area, so Blt scales the picture when the two
    // sizes differ.
    HRESULT hr = DD_lpDDSFront->Blt(&dest, DD_lpDDSBack, &src, DDBLT_WAIT, nullptr);
    // A busy device passes as success, so the frame it did not take is dropped without a report.
    if (hr == DD_OK || hr == DDERR_WASSTILLDRAWING) return 1;
    char message[DD_MESSAGE_SIZE];
    DD_REPORT("Flip Screen in window mode - ", hr, message);
    return 0;
}

BOOL DD_UpdateScreen(const RECT* pArea) {
    if (!DD_lpDD) {
        OutputDebugString("Update Screen - did not init graph before update screen!");
        return 0;
    }
    if (DD_bDoubleBuffer) {
        OutputDebugString("Double Buffering, update screen is obslute!");
        return DD_FlipScreen();
    }
    if (!DD_lpDDSFront || !DD_lpDDSBack) return 0;
    RECT src = pArea ? *pArea : RECT{0, 0, DD_nGraphWidth, DD_nGraphHeight};
    HRESULT hr;
    DDOutcome outcome;
    if (DD_bWindowMode) {
        RECT client = DD_ClientRectOnScreen();
        // Same size as the source, only shifted, so nothing is scaled: with the client area at
        // (100, 50), the area {10, 20, 30, 40} lands on {110, 70, 130, 90}.
        RECT dest = {client.left + src.left, client.top + src.top, client.left + src.right, client.top + src.bottom};
        outcome = DD_CallWithRetry([&] { return DD_lpDDSFront->Blt(&dest, DD_lpDDSBack, &src, 0, nullptr); }, &hr);
    } else {
        outcome = DD_CallWithRetry(
            [&] { return DD_lpDDSFront->BltFast(src.left, src.top, DD_lpDDSBack, &src, DDBLTFAST_NOCOLORKEY); }, &hr);
    }
    return FINISH_DRAWING(outcome, hr, "Update Screen - ");
}

// ---------------------------------------------------------------- fills

BOOL DD_EraseFrontScreen(DWORD dwColor, const RECT* pRect) {
    if (!DD_lpDD) {
        OutputDebugString("Erase Front Screen - did not init graph before update screen!");
        return 0;
    }
    if (!DD_lpDDSFront) return 0;
    RECT dest{};
    RECT* pDest = nullptr;
    // In window mode the primary surface covers the whole desktop, so a null rectangle has to
    // become the client area; passed on as null it would fill the other windows too. Outside
    // window mode null goes through and means the full screen.
    if (DD_bWindowMode) {
        dest = DD_ClientRectOnScreen();
        if (pRect) {
            RECT moved = *pRect;
            OffsetRect(&moved, dest.left, dest.top);
            dest = moved;
        }
        pDest = &dest;
    } else if (pRect) {
        dest = *pRect;
        pDest = &dest;
    }
    return FillSurface(DD_lpDDSFront, pDest, dwColor, "Erase Front Screen - ");
}

BOOL DD_EraseBackScreen(DWORD dwColor, const RECT* pRect) {
    if (!DD_lpDD) {
        OutputDebugString("Erase Back Screen - did not init graph before update screen!");
        return 0;
    }
    if (!DD_lpDDSBack) return 0;
    RECT dest = pRect ? *pRect : RECT{};
    return FillSurface(DD_lpDDSBack, pRect ? &dest : nullptr, dwColor, "Erase Back Screen - ");
}

BOOL DD_EraseSurface(LPDIRECTDRAWSURFACE7 lpSurface, DWORD dwColor) {
    if (!DD_lpDD) {
        OutputDebugString("Erase Back Screen - did not init graph before update screen!");
        return 0;
    }
    if (!lpSurface) return 0;
    return FillSurface(lpSurface, nullptr, dwColor, "Erase Back Screen - ");
}

// ---------------------------------------------------------------- locks

namespace {

// The screen locks: one of the two screens at a time, tracked in the lock state.
BOOL LockScreen(LPDIRECTDRAWSURFACE7 lpScreen, int state, DDSURFACEDESC2* pDesc, const char* noGraphText,
                const char* busyText, const char* prefix) {
    if (!DD_lpDD) {
        OutputDebugString(noGraphText);
        return 0;
    }
    if (g_nScreenLock != -1) {
        OutputDebugString(busyText);
        return 0;
    }
    if (!lpScreen || !pDesc) return 0;
    if (!LockWhole(lpScreen, pDesc, __FILE__, __LINE__, prefix)) return 0;
    g_nScreenLock = state;
    return 1;
}

// The call must name the screen that was locked; one for the other screen is only reported and the
// lock stays. The state is cleared even when the screen pointer is null.
void UnlockScreen(LPDIRECTDRAWSURFACE7 lpScreen, int state, const char* notLockedText) {
    if (g_nScreenLock != state) {
        OutputDebugString(notLockedText);
        return;
    }
    if (lpScreen) lpScreen->Unlock(nullptr);
    g_nScreenLock = -1;
}

}  // namespace

BOOL DD_LockBackScreen(DDSURFACEDESC2* pDesc) {
    return LockScreen(DD_lpDDSBack, 0, pDesc, "Lock Back Screen - did not init graph before update screen!",
                      "Lock Back Screen - You should unlock back screen first!", "Lock Back Screen - ");
}

BOOL DD_LockFrontScreen(DDSURFACEDESC2* pDesc) {
    return LockScreen(DD_lpDDSFront, 1, pDesc, "Lock Front Screen - did not init graph before update screen!",
                      "Lock Back Screen - You should unlock front screen first!", "Lock Front Screen - ");
}

void DD_UnlockBackScreen() { UnlockScreen(DD_lpDDSBack, 0, "Unlock Back Buffer - surface has not been locked."); }

void DD_UnlockFrontScreen() { UnlockScreen(DD_lpDDSFront, 1, "Unlock Front Screen - surface has not been locked."); }

// Leaves the screen lock state alone, so the caller must pair a success with DD_UnlockSurface. A
// screen locked through here is unknown to DD_UnlockBackScreen and DD_UnlockFrontScreen, which
// would not unlock it.
BOOL DD_LockSurface(LPDIRECTDRAWSURFACE7 lpSurface, DDSURFACEDESC2* pDesc) {
    if (!DD_lpDD) {
        OutputDebugString("Lock Surface - did not init graph before update screen!");
        return 0;
    }
    if (!lpSurface || !pDesc) return 0;
    return LockWhole(lpSurface, pDesc, __FILE__, __LINE__, "Lock Surface - ");
}

void DD_UnlockSurface(LPDIRECTDRAWSURFACE7 lpSurface) {
    if (lpSurface) lpSurface->Unlock(nullptr);
}

// The screens are unlocked behind this module's back when graph mode ends.
void DD_ForgetScreenLocks() {
    // Without this reset, a lock or device context still out when graph mode ends would block the
    // screens of the next graph mode.
    g_nScreenLock = -1;
    g_nScreenDC = -1;
}

// ---------------------------------------------------------------- device contexts

HDC DD_GetDCFrontScreen() {
    return GetScreenDC(DD_lpDDSFront, 1, "Lock Back Screen - You should release DC of front screen first!",
                       "Get DC Front Screen - ");
}

HDC DD_GetDCBackScreen() {
    DEBUG_Assert(DD_lpDDSBack);
    return GetScreenDC(DD_lpDDSBack, 0, "Lock Back Screen (0) - You should release DC of back screen first!",
                       "Get DC back screen - ");
}

void ReleaseDCFrontScreen(HDC hdc) {
    ReleaseScreenDC(DD_lpDDSFront, hdc, 1, __FILE__, __LINE__,
                    "ReleaseDCFrontScreen() - You should Get DC from Front Screen first!");
}

void ReleaseDCBackScreen(HDC hdc) {
    ReleaseScreenDC(DD_lpDDSBack, hdc, 0, __FILE__, __LINE__,
                    "ReleaseDCBackScreen() - You should Get DC from Back Screen first!");
}

// ---------------------------------------------------------------- raw blits

BOOL DD_BltSurface(LPDIRECTDRAWSURFACE7 lpDest, int x, int y, LPDIRECTDRAWSURFACE7 lpSrc, const RECT* pSrcRect,
                   DWORD dwFlags) {
    if (!DD_lpDD || !lpDest || !lpSrc) return 0;
    HRESULT hr;
    DDOutcome outcome;
    RECT* pSrc = pSrcRect ? const_cast<RECT*>(pSrcRect) : nullptr;
    if (DD_bWindowMode) {
        // dwFlags holds BltFast flags, which go to BltFast unchanged outside window mode; Blt has
        // flags of its own, so they pass through DD_BltFlags first.
        DWORD flags = DD_BltFlags(dwFlags);
        POINT origin = {0, 0};
        if (lpDest == DD_lpDDSFront) {
            RECT client = DD_ClientRectOnScreen();
            origin = {client.left, client.top};
        }
        RECT dest;
        dest.left = origin.x + x;
        dest.top = origin.y + y;
        // The destination takes the source's size, so nothing is scaled: x 10, y 20 and the source
        // {0, 0, 32, 16} give {10, 20, 42, 36}.
        if (pSrcRect) {
            dest.right = dest.left + (pSrcRect->right - pSrcRect->left);
            dest.bottom = dest.top + (pSrcRect->bottom - pSrcRect->top);
        } else {
            int w, h;
            if (!DD_SurfaceSize(lpSrc, &w, &h, &hr)) return DD_REPORT_FATAL("DD_BltSurface - ", hr, 138);
            dest.right = dest.left + w;
            dest.bottom = dest.top + h;
        }
        outcome = DD_CallWithRetry([&] { return lpDest->Blt(&dest, lpSrc, pSrc, flags, nullptr); }, &hr);
    } else {
        outcome = DD_CallWithRetry([&] { return lpDest->BltFast(x, y, lpSrc, pSrc, dwFlags); }, &hr);
    }
    return FINISH_DRAWING(outcome, hr, "BltSurface - ");
}

BOOL DD_BltSurfaceRect(LPDIRECTDRAWSURFACE7 lpDest, RECT destRect, LPDIRECTDRAWSURFACE7 lpSrc, RECT srcRect,
                       DWORD dwFlags) {
    // Both rectangles came by value, so the offset below does not reach the caller. dwFlags goes
    // to Blt as it is and must hold DDBLT_ values, unlike in DD_BltSurface. Rectangles of
    // different sizes scale the picture.
    if (!DD_lpDD || !lpDest || !lpSrc) return 0;
    if (DD_bWindowMode && lpDest == DD_lpDDSFront) {
        RECT client = DD_ClientRectOnScreen();
        OffsetRect(&destRect, client.left, client.top);
    }
    HRESULT hr;
    DDOutcome outcome =
        DD_CallWithRetry([&] { return lpDest->Blt(&destRect, lpSrc, &srcRect, dwFlags, nullptr); }, &hr);
    return FINISH_DRAWING(outcome, hr, "BltSurface - ");
}

// ---------------------------------------------------------------- software blend

namespace {

const int kBlendWidth = 640;
const int kBlendHeight = 480;

// Mixes each colour channel separately, weighted by the source pixel's whole 16-bit value: 65535
// replaces the destination, 0 leaves it as it was. In 565, source 0xF800 (weight 63488) over
// destination 0x001F gives red 31 * 63488 / 65535 = 30 and blue 31 * 2047 / 65535 = 0, so 0xF000.
// The sums stay below 63 * 65535 + 1 and fit a DWORD.
WORD BlendPixel(WORD s, WORD d, bool is565) {
    const DWORD w = s;
    const DWORD iw = 65535 - w;
    DWORD sr, sg, sb, dr, dg, db;
    if (is565) {
        sr = s >> 11, sg = (s >> 5) & 0x3F, sb = s & 0x1F;
        dr = d >> 11, dg = (d >> 5) & 0x3F, db = d & 0x1F;
    } else {
        sr = (s >> 10) & 0x1F, sg = (s >> 5) & 0x1F, sb = s & 0x1F;
        dr = (d >> 10) & 0x1F, dg = (d >> 5) & 0x1F, db = d & 0x1F;
    }
    DWORD r = (dr * iw + sr * w) / 65535;
    DWORD g = (dg * iw + sg * w) / 65535;
    DWORD b = (db * iw + sb * w) / 65535;
    return static_cast<WORD>(is565 ? (b | g << 5 | r << 11) : (b | g << 5 | r << 10));
}

}  // namespace

BOOL DD_BltSurfaceBlend(LPDIRECTDRAWSURFACE7 lpDest, int x, int y, LPDIRECTDRAWSURFACE7 lpSrc, const RECT* pSrcRect,
                        DWORD dwKey) {
    if (!DD_lpDD || !lpDest || !lpSrc) return 0;
    POINT origin = {0, 0};
    if (lpDest == DD_lpDDSFront) {
        RECT client = DD_ClientRectOnScreen();
        origin = {client.left, client.top};
    }

    HRESULT hr;
    int srcWidth, srcHeight;
    if (!DD_SurfaceSize(lpSrc, &srcWidth, &srcHeight, &hr)) return DD_REPORT_FATAL("DD_BltSurface - ", hr, 138);

    // The area of the source that is blended: the rectangle (or all of it), inside the
    // source and no larger than the work buffer.
    RECT area = pSrcRect ? *pSrcRect : RECT{0, 0, srcWidth, srcHeight};
    RECT bounds = {0, 0, srcWidth, srcHeight};
    IntersectRect(&area, &area, &bounds);
    const int w = std::min<int>(area.right - area.left, kBlendWidth);
    const int h = std::min<int>(area.bottom - area.top, kBlendHeight);
    // A rectangle that misses the source comes out of IntersectRect empty; having nothing to draw
    // counts as success.
    if (w <= 0 || h <= 0) return 1;

    // The source is copied out first so that the two surfaces are never locked together.
    static std::vector<WORD> work(kBlendWidth * kBlendHeight);
    std::fill(work.begin(), work.end(), WORD{0});
    DDSURFACEDESC2 sd;
    if (!LockWhole(lpSrc, &sd, __FILE__, __LINE__, "BltSurface - ")) return 0;
    // The blend works on WORD pixels, so other depths are turned away. The lock is already held
    // here, so the early return has to unlock first.
    if (sd.ddpfPixelFormat.dwRGBBitCount != 16) {
        lpSrc->Unlock(nullptr);
        return 0;
    }
    for (int r = 0; r < h; ++r) {
        // lPitch counts bytes and may exceed the visible row, so the row is addressed in bytes, 2
        // for a pixel, and packed into work at a fixed step of kBlendWidth pixels.
        const BYTE* row = static_cast<const BYTE*>(sd.lpSurface) + (area.top + r) * sd.lPitch + area.left * 2;
        std::memcpy(&work[r * kBlendWidth], row, w * 2);
    }
    lpSrc->Unlock(nullptr);

    if (lpDest->IsLost() == DDERR_SURFACELOST) lpDest->Restore();
    DDSURFACEDESC2 dd;
    if (!LockWhole(lpDest, &dd, __FILE__, __LINE__, "BltSurface - ")) return 0;
    if (dd.ddpfPixelFormat.dwRGBBitCount != 16) {
        lpDest->Unlock(nullptr);
        return 0;
    }
    const bool is565 = DD_bIs555 == 0;
    const int left = origin.x + x, top = origin.y + y;
    // Clips to the destination, in columns and rows of the copied block. With w 64 and a
    // destination 640 wide, left -10 gives c0 10 and c1 64, so columns 10 to 63 land on 0 to 53;
    // left 600 gives c0 0 and c1 40. A block wholly outside leaves an empty range, and the
    // function still returns 1.
    const int c0 = std::max(0, -left), r0 = std::max(0, -top);
    const int c1 = std::min(w, static_cast<int>(dd.dwWidth) - left);
    const int r1 = std::min(h, static_cast<int>(dd.dwHeight) - top);
    for (int r = r0; r < r1; ++r) {
        // With a negative left, row points before the line's first pixel; starting at c0 brings
        // row[c] back to column 0.
        WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(dd.lpSurface) + (top + r) * dd.lPitch) + left;
        const WORD* src = &work[r * kBlendWidth];
        for (int c = c0; c < c1; ++c) {
            // Pixels equal to the key stay undrawn. The comparison uses the raw 16-bit value, so a
            // key above 65535 matches no pixel and the whole clipped block is blended.
            if (DWORD{src[c]} == dwKey) continue;
            row[c] = BlendPixel(src[c], row[c], is565);
        }
    }
    lpDest->Unlock(nullptr);
    return 1;
}

// Drawing with surface objects: fills, copies onto the screens, the clipped fast copy,
// and copies of raw surfaces onto an object.
#include <algorithm>

#include "draw/ddinternal.h"
#include "draw/ddsurface.h"

namespace {

// Fills and copies between surface objects, the two screens and raw surfaces. BltToBack at a point
// and BltSurface take one path: CopySize finds the extent, ClipCopy cuts it to the target, and
// CopyInMode sends it by Blt or BltFast as DD_bWindowMode tells. Erase, BltToFront and the
// rectangle form of BltToBack hand their rectangles to DirectDraw unclipped, under the same
// DD_CallWithRetry. Finish turns the outcome of those calls into 1 or 0 and reports only a Failed
// one, so any other outcome counts as success. BltFast stands apart: it clips for itself and calls
// DirectDraw once.
BOOL Finish(DDOutcome outcome, HRESULT hr, int line, const char* prefix) {
    if (outcome != DDOutcome::Failed) return 1;
    char message[DD_MESSAGE_SIZE];
    DD_ReportAt(__FILE__, line, prefix, hr, message);
    return 0;
}

// Inverted rectangles count as empty too, as does the all-zero one ClipCopy leaves when nothing
// overlaps.
bool IsEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// Width and height of a copy: the source rectangle's, or the whole surface's.
bool CopySize(LPDIRECTDRAWSURFACE7 lpSurface, const RECT* pSrcRect, int* pWidth, int* pHeight, HRESULT* pResult) {
    // Only this query can fail and fill *pResult; a given rectangle is measured as it stands,
    // without a check against the surface.
    if (!pSrcRect) return DD_SurfaceSize(lpSurface, pWidth, pHeight, pResult);
    *pWidth = pSrcRect->right - pSrcRect->left;
    *pHeight = pSrcRect->bottom - pSrcRect->top;
    return true;
}

// Destination and source of a copy of w x h pixels to (x, y), clipped to a target of
// the given size; the source keeps its offset to the destination.
void ClipCopy(int x, int y, int w, int h, const RECT* pSrcRect, int targetWidth, int targetHeight, RECT* pDest,
              RECT* pSrc) {
    *pDest = {x, y, x + w, y + h};
    *pSrc = pSrcRect ? *pSrcRect : RECT{0, 0, w, h};
    // A copy that fits the target keeps its source rectangle unchanged.
    if (x >= 0 && y >= 0 && pDest->right <= targetWidth && pDest->bottom <= targetHeight) return;
    // The offset carries target coordinates into source coordinates. A 32 x 32 copy of source {64,
    // 0, 96, 32} to (-10, 0) has dest {-10, 0, 22, 32}, clipped to {0, 0, 22, 32}; dx is 74, so
    // the source becomes {74, 0, 96, 32}, again 22 pixels wide.
    const int dx = pSrc->left - x, dy = pSrc->top - y;
    RECT target = {0, 0, targetWidth, targetHeight};
    if (!IntersectRect(pDest, pDest, &target)) *pDest = {};
    RECT moved = *pDest;
    OffsetRect(&moved, dx, dy);
    if (!IntersectRect(pSrc, pSrc, &moved)) *pSrc = {};
}

// An unstretched, already clipped copy under the retry rule: Blt in a window (library
// flags converted), BltFast at the destination's corner in full screen.
DDOutcome CopyInMode(LPDIRECTDRAWSURFACE7 lpDest, RECT dest, LPDIRECTDRAWSURFACE7 lpSrc, RECT src, DWORD dwFlags,
                     HRESULT* pResult) {
    // The flags arrive in BltFast's form, and Blt uses other bits for the same wishes, hence the
    // conversion.
    if (DD_bWindowMode) {
        const DWORD flags = DD_BltFlags(dwFlags);
        return DD_CallWithRetry([&] { return lpDest->Blt(&dest, lpSrc, &src, flags, nullptr); }, pResult);
    }
    // BltFast takes a corner and no size: the extent comes from src alone, so src must already be
    // clipped together with dest.
    return DD_CallWithRetry([&] { return lpDest->BltFast(dest.left, dest.top, lpSrc, &src, dwFlags); }, pResult);
}

}  // namespace

BOOL CDDSurface::Erase(DWORD dwColor, RECT* pRect) {
    DEBUG_Assert(m_lpSurface);
    // A null pRect fills the whole surface. dwColor is a raw pixel value in the surface's own
    // format, not a COLORREF.
    if (!m_lpSurface || !DD_lpDD) return 0;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = dwColor;
    HRESULT hr;
    DDOutcome outcome =
        DD_CallWithRetry([&] { return m_lpSurface->Blt(pRect, nullptr, nullptr, DDBLT_COLORFILL, &fx); }, &hr);
    return Finish(outcome, hr, __LINE__, "CDDSurface::Erase - ");
}

BOOL CDDSurface::BltToFront(int x, int y, RECT* pSrcRect) {
    DEBUG_Assert(m_lpSurface);
    DEBUG_Assert(DD_lpDDSFront);
    if (!m_lpSurface || !DD_lpDDSFront || !DD_lpDD) return 0;
    HRESULT hr;
    DDOutcome outcome;
    if (DD_bWindowMode) {
        const DWORD flags = DD_BltFlags(m_dwDrawFlag);
        RECT client = DD_ClientRectOnScreen();
        int w, h;
        if (!CopySize(m_lpSurface, pSrcRect, &w, &h, &hr)) return DD_REPORT_FATAL("CDDSurface BltToFront - ", hr, 155);
        // In a window the front surface is addressed in screen coordinates, so the client area's
        // corner is added. With the client area at (100, 50), a 32 x 32 picture at (8, 4) goes to
        // {108, 54, 140, 86}.
        RECT dest = {client.left + x, client.top + y, client.left + x + w, client.top + y + h};
        outcome = DD_CallWithRetry([&] { return DD_lpDDSFront->Blt(&dest, m_lpSurface, pSrcRect, flags, nullptr); },
                                   &hr);
    } else {
        // Full screen needs no offset. Nothing is clipped here, and BltFast refuses a destination
        // that reaches outside the surface.
        outcome =
            DD_CallWithRetry([&] { return DD_lpDDSFront->BltFast(x, y, m_lpSurface, pSrcRect, m_dwDrawFlag); }, &hr);
    }
    return Finish(outcome, hr, __LINE__, "CDDSurface::BltToFront - ");
}

BOOL CDDSurface::BltToBack(int x, int y, RECT* pSrcRect) {
    DEBUG_Assert(m_lpSurface);
    DEBUG_Assert(DD_lpDDSBack);
    if (!m_lpSurface || !DD_lpDDSBack || !DD_lpDD) return 0;
    HRESULT hr;
    int w, h;
    if (!CopySize(m_lpSurface, pSrcRect, &w, &h, &hr)) {
        return DD_bWindowMode ? DD_REPORT_FATAL("CDDSurface BltToBack - ", hr, 156)
                              : DD_REPORT_FATAL("CDDSurface BltSurface - ", hr, 157);
    }
    RECT dest, src;
    // The limits are the graph mode's size, not a size asked of the back surface.
    ClipCopy(x, y, w, h, pSrcRect, DD_nGraphWidth, DD_nGraphHeight, &dest, &src);
    // Wholly off the screen: nothing to draw.
    if (IsEmpty(dest) || IsEmpty(src)) return 1;

    DDOutcome outcome = CopyInMode(DD_lpDDSBack, dest, m_lpSurface, src, m_dwDrawFlag, &hr);
    return Finish(outcome, hr, __LINE__, "CDDSurface::BltToBack - ");
}

BOOL CDDSurface::BltToBack(RECT* pDestRect, RECT* pSrcRect) {
    DEBUG_Assert(m_lpSurface);
    DEBUG_Assert(DD_lpDDSBack);
    if (!m_lpSurface || !DD_lpDDSBack || !DD_lpDD || !pDestRect) return 0;
    // This form uses Blt in both modes because BltFast cannot stretch; the flags are therefore
    // converted in full screen as well.
    const DWORD flags = DD_BltFlags(m_dwDrawFlag);
    RECT dest = *pDestRect;
    HRESULT hr;
    // Without a source rectangle only the destination's corner counts and the whole surface is
    // drawn unstretched: {10, 20, 500, 400} with a 64 x 32 surface becomes {10, 20, 74, 52}. The
    // change is made in a copy, so the caller's rectangle stays as it was.
    if (!pSrcRect) {
        int w, h;
        if (!DD_SurfaceSize(m_lpSurface, &w, &h, &hr)) return DD_REPORT_FATAL("CDDSurface BltToBack - ", hr, 156);
        dest.right = dest.left + w;
        dest.bottom = dest.top + h;
    }
    DDOutcome outcome =
        DD_CallWithRetry([&] { return DD_lpDDSBack->Blt(&dest, m_lpSurface, pSrcRect, flags, nullptr); }, &hr);
    return Finish(outcome, hr, __LINE__, "CDDSurface::BltToBack - ");
}

BOOL CDDSurface::BltSurface(int x, int y, LPDIRECTDRAWSURFACE7 lpsrcSurface, RECT* pSrcRect, DWORD dwFlags) {
    DEBUG_Assert(m_lpSurface);
    DEBUG_Assert(lpsrcSurface);
    if (!m_lpSurface || !lpsrcSurface || !DD_lpDD) return 0;
    HRESULT hr;
    int w, h;
    if (!CopySize(lpsrcSurface, pSrcRect, &w, &h, &hr)) return DD_REPORT_FATAL("CDDSurface BltSurface - ", hr, 157);
    RECT dest, src;
    // This object is the target, so its recorded size must match the real surface. The flags come
    // from the caller in BltFast's form; m_dwDrawFlag plays no part.
    ClipCopy(x, y, w, h, pSrcRect, m_nWidth, m_nHeight, &dest, &src);
    if (IsEmpty(dest) || IsEmpty(src)) return 1;

    DDOutcome outcome = CopyInMode(m_lpSurface, dest, lpsrcSurface, src, dwFlags, &hr);
    if (outcome == DDOutcome::Failed) DEBUG_Assert(0);
    return Finish(outcome, hr, __LINE__, "CDDSurface::BltSurface - ");
}

BOOL CDDSurface::BltFast(int x, int y, CDDSurface* pDest, RECT* pSrcRect, RECT* pClipRect) {
    // A null pDest means the front screen.
    LPDIRECTDRAWSURFACE7 lpDest = pDest ? pDest->GetSurface() : DD_GetFrontScreen();
    if (!m_lpSurface || !lpDest || !DD_lpDD) return 0;

    RECT src = pSrcRect ? *pSrcRect : RECT{0, 0, m_nWidth, m_nHeight};
    const int sx = src.left, sy = src.top;
    RECT clip;
    if (pClipRect) {
        clip = *pClipRect;
    } else if (!pDest) {
        clip = {0, 0, DD_nGraphWidth, DD_nGraphHeight};
    } else {
        clip = {0, 0, pDest->m_nWidth, pDest->m_nHeight};
    }
    // The source is moved to where it would land, cut there, and moved back. For {0, 0, 20, 20}
    // drawn at (-5, 0) on a 100 x 100 target it becomes {-5, 0, 15, 20}, then {0, 0, 15, 20}, and
    // finally {5, 0, 20, 20}.
    OffsetRect(&src, x - sx, y - sy);
    if (!IntersectRect(&src, &src, &clip)) src = {};
    OffsetRect(&src, sx - x, sy - y);
    // The corner must follow the cut made at the left and top, or the remaining pixels would land
    // too far out; in the example above x goes from -5 to 0.
    if (pClipRect) {
        x = std::max<int>(x, clip.left);
        y = std::max<int>(y, clip.top);
    } else {
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    if (IsEmpty(src)) return 1;

    // The key applies only when m_dwDrawFlag is exactly TRUE. DDBLTFAST_WAIT lets DirectDraw wait
    // out a busy blitter, since this call is not under the retry rule.
    const DWORD flags = (m_dwDrawFlag == TRUE ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY) | DDBLTFAST_WAIT;
    HRESULT hr = lpDest->BltFast(x, y, m_lpSurface, &src, flags);
    if (hr != DD_OK) {
        MD_TryFailed(pDest ? "lpDestSurface->GetSurface()->BltFast ( nDestX, nDestY, GetSurface(), &SrcRect, ( "
                             "m_dwDrawFlag == TRUE ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY ) | DDBLTFAST_WAIT )"
                           : "DD_GetFrontScreen()->BltFast ( nDestX, nDestY, GetSurface(), &SrcRect, ( m_dwDrawFlag "
                             "== TRUE ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY ) | DDBLTFAST_WAIT )",
                     hr, __FILE__, __LINE__);
    }
    return 1;
}

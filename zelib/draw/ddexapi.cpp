/*
 * Adds a frame-rate display and an animated bitmap cursor to the DirectDraw layer. One cursor at a
 * time is current through a file-level pointer that does not own it. Load has to succeed before a
 * cursor draws; Update then steps its animation and draws it, into the back buffer with double
 * buffering, otherwise onto the screen through a mix buffer. A shadow is a second cursor, owned by
 * the first and blended into the back buffer. DDEX_UpdateScreen paints the current cursor into the
 * back buffer, presents and puts the covered pixels back.
 */
#include "draw/ddexapi.h"

#include <algorithm>
#include <cstring>

#include "draw/ddglobals.h"

namespace {

// ---------------------------------------------------------------- frame rate
CDDSurface g_FPSDigits;
BOOL g_bFPSEnabled = 0;
// Counts the frames since g_dwFPSStart; the two are always reset together, or the next rate would
// mix two periods.
DWORD g_dwFPSFrames = 0;
DWORD g_dwFPSStart = 0;
DWORD g_dwFPS = 0;

// The largest value that the six digits of DDEX_DrawFPS can show.
constexpr DWORD kMaxFPS = 999999;

// ---------------------------------------------------------------- cursor
CDDCursor* g_pCurrentCursor = nullptr;
// Size of the background piece PaintBeforePresent put in the mix buffer, kept for
// RestoreAfterPresent. There is one for all cursors, so the two calls have to come in pairs.
SIZE g_SavedSize = {0, 0};
// The step counters belong to the file and not to a cursor, so DDEX_SetCursor zeroes them. The
// shadow has its own, because Update steps cursor and shadow in one call and a shared counter
// would advance twice.
int g_nUpdateCounter = 0;
int g_nUpdateBlendCounter = 0;

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r;
    if (!IntersectRect(&r, &a, &b)) return RECT{0, 0, 0, 0};
    return r;
}

// Plain minimum and maximum, so an empty rectangle still stretches the result, unlike with
// UnionRect.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT Moved(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

RECT GraphRect() {
    int w = 0, h = 0, d = 0;
    DD_GetGraphMode(&w, &h, &d);
    return RECT{0, 0, w, h};
}

// The part of a frame that lands on `cut`, a part of the rectangle `whole` it is drawn to.
RECT CutSource(const RECT& source, const RECT& whole, const RECT& cut) {
    // A frame {32,0,64,32} drawn to {-10,5,22,37} and cut to {0,5,22,37} gives {42,0,64,32}: the
    // ten columns left of the edge are skipped.
    return RECT{source.left + cut.left - whole.left, source.top + cut.top - whole.top,
                source.left + cut.right - whole.left, source.top + cut.bottom - whole.top};
}

void CursorError(unsigned number, const char* text, const char* detail = nullptr) {
    DEBUG_Error(DD_GetMainWindow(), number, text, detail);
}

}  // namespace

// ================================================================ frame-rate digits

BOOL DDEX_LoadFPSDigits(const char* szFile) {
    g_dwFPSStart = timeGetTime();
    return g_FPSDigits.LoadBitmap(szFile, 0, DDSURF_SYSTEMMEMORY);
}

void DDEX_ReleaseFPSDigits() { g_FPSDigits.Release(); }

void DDEX_StartFPS(BOOL bEnable) {
    g_bFPSEnabled = bEnable;
    g_dwFPSFrames = 0;
    g_dwFPSStart = timeGetTime();
}

void DDEX_UpdateFPS() {
    if (!g_bFPSEnabled) return;
    ++g_dwFPSFrames;
    const DWORD now = timeGetTime();
    // Unsigned subtraction stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x00000300 it
    // gives 1024 ms.
    const DWORD elapsed = now - g_dwFPSStart;
    if (elapsed > 1000) {
        // Divides by the real elapsed time, not by a nominal second: 61 frames in 1010 ms give 60.
        // The 64-bit product keeps a large frame count from overflowing.
        g_dwFPS = static_cast<DWORD>(static_cast<unsigned long long>(g_dwFPSFrames) * 1000 / elapsed);
        g_dwFPSStart = now;
        g_dwFPSFrames = 0;
    }
    if (g_dwFPS > kMaxFPS) g_dwFPS = kMaxFPS;
    DDEX_DrawFPS();
}

void DDEX_DrawFPS() {
    if (!g_bFPSEnabled || !g_FPSDigits.IsCreated()) return;
    DWORD value = std::min(g_dwFPS, kMaxFPS);
    // Draws from the last digit leftwards, at x = 80 down to 0, and keeps leading zeros. For 75
    // the 5 lands at 80, the 7 at 64 and zeros fill the rest.
    for (int i = 0; i < 6; ++i) {
        const int d = static_cast<int>(value % 10);
        RECT source{16 * d, 0, 16 * d + 16, 16};
        g_FPSDigits.BltToBack(80 - 16 * i, 0, &source);
        value /= 10;
    }
}

DWORD DDEX_GetFPS() { return g_dwFPS; }

// ================================================================ cursor

CDDCursor::CDDCursor()
    : m_bHasShadow(0),
      m_pShadow(nullptr),
      m_nShadowX(0),
      m_nShadowY(0),
      m_bSystemPosition(1),
      m_bCreatedC(0),
      m_bVisible(1),
      m_pMix(nullptr),
      m_nFrameWidth(0),
      m_nFrameHeight(0),
      m_nX(0),
      m_nY(0),
      m_rcClip{0, 0, 0, 0},
      m_nAnimations(0),
      m_nAnimation(0),
      m_nPrevAnimation(0),
      m_nFrame(0),
      m_nPrevFrame(0),
      m_nFrameDelay(5),
      m_HotSpots{},
      m_pfnPosition(nullptr) {
    // One frame per row is the smallest valid count; Step divides by it, and Load relies on it
    // when no counts are passed.
    for (int& n : m_nFrameCounts) n = 1;
    POINT p{0, 0};
    GetCursorPos(&p);
    m_nX = p.x;
    m_nY = p.y;
}

CDDCursor::~CDDCursor() {
    if (m_bCreatedC) Release();
    // The current pointer does not own the cursor, so it has to be cleared here or the DDEX
    // functions would use a destroyed object.
    if (g_pCurrentCursor == this) g_pCurrentCursor = nullptr;
}

bool CDDCursor::AssertCreated() const {
    if (m_bCreatedC == TRUE) return true;
    (DEBUG_Assert)("m_bCreatedC == TRUE", __FILE__, __LINE__, nullptr);
    return false;
}

// The bitmap is a grid with one row per animation and one column per frame. A 128x64 bitmap with 2
// animations of 4 and 2 frames has 32x32 frames, since the longest row sets the width. m_bCreatedC
// is set last, so a load that stops early leaves the cursor undrawable.
BOOL CDDCursor::Load(const char* szFile, int nAnimations, const int* pFrameCounts, const POINT* pHotSpots) {
    if (IsCreated()) {
        CursorError(207, "Animated cursor - cannot load cursor twice!");
        return 0;
    }
    if (!LoadBitmap(szFile, 1, DDSURF_SYSTEMMEMORY)) {
        CursorError(200, "Animated cursor - Cannot open cursor bitmap file! ", szFile);
        return 0;
    }
    m_rcClip = GraphRect();
    m_nFrameWidth = m_nWidth;
    m_nFrameHeight = m_nHeight;
    // The tables hold 16 animations.
    if (nAnimations > DDCURSOR_MAX_ANIMATIONS) {
        (DEBUG_Assert)("nAnimations <= 16", __FILE__, __LINE__, nullptr);
        nAnimations = DDCURSOR_MAX_ANIMATIONS;
    }
    int largest = 1;
    for (int i = 0; i < nAnimations; ++i) {
        if (pFrameCounts) {
            if (pFrameCounts[i] <= 0) {
                CursorError(208, "Animated cursor - row cannot be zero.", szFile);
                return 0;
            }
            m_nFrameCounts[i] = pFrameCounts[i];
        }
        largest = std::max(largest, m_nFrameCounts[i]);
        if (pHotSpots) m_HotSpots[i] = pHotSpots[i];
    }
    // Has to precede the division by nAnimations.
    if (nAnimations <= 0) {
        CursorError(201, "Animated cursor - Column cannot be zero!");
        return 0;
    }
    m_nAnimations = nAnimations;
    m_nFrameHeight = m_nHeight / nAnimations;
    m_nFrameWidth = m_nWidth / largest;
    if (m_pMix) {
        CursorError(204, "Animated cursor - cannot load cursor mix buffer twice!");
        return 0;
    }
    // Twice the frame size holds the old and the new place of the cursor together whenever they
    // overlap, which Draw and Hide depend on.
    m_pMix = ZE_NEW CDDSurface;
    if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0 ||
        !m_pMix->Create(2 * m_nFrameWidth, 2 * m_nFrameHeight, 0, DDSURF_SYSTEMMEMORY)) {
        delete m_pMix;
        m_pMix = nullptr;
        CursorError(203, "Animated cursor - Cannot create mix buffer for cursor!");
        return 0;
    }
    m_nAnimation = m_nPrevAnimation = 0;
    m_nFrame = m_nPrevFrame = 0;
    m_bCreatedC = TRUE;
    return 1;
}

BOOL CDDCursor::CreateShadow(const char* szFile, const int* pFrameCounts) {
    m_bHasShadow = 1;
    if (!m_pShadow) m_pShadow = ZE_NEW CDDCursor;
    const POINT origin{0, 0};
    // The shadow has one animation and its hot spot at the origin; its offset from the cursor
    // comes from the values copied below.
    if (m_pShadow->Load(szFile, 1, pFrameCounts, &origin)) {
        m_pShadow->m_nShadowX = m_nShadowX;
        m_pShadow->m_nShadowY = m_nShadowY;
        return 1;
    }
    // A shadow that did not load is not drawn.
    m_pShadow->Release();
    delete m_pShadow;
    m_pShadow = nullptr;
    m_bHasShadow = 0;
    return 0;
}

void CDDCursor::SetShadowOffset(int x, int y) {
    for (CDDCursor* c = this; c; c = c->m_pShadow) {
        c->m_nShadowX = x;
        c->m_nShadowY = y;
    }
}

void CDDCursor::SetPositionSource(BOOL bSystem, DDCursorPositionFunc pfnPosition) {
    m_bSystemPosition = bSystem;
    if (!bSystem) m_pfnPosition = pfnPosition;
}

BOOL CDDCursor::Restore() {
    // The surface memory has to be back before the bitmap is read again, because restoring a lost
    // surface does not bring back its pixels.
    if (CDDSurface::Restore() && ReLoadBitmap(nullptr)) return 1;
    CursorError(200, "Animated cursor - Cannot open cursor bitmap file! ", m_szName);
    return 0;
}

void CDDCursor::Release() {
    if (m_pShadow) {
        m_pShadow->Release();
        delete m_pShadow;
        m_pShadow = nullptr;
    }
    m_bHasShadow = 0;
    CDDSurface::Release();
    if (m_pMix) {
        m_pMix->Release();
        delete m_pMix;
        m_pMix = nullptr;
    }
    m_bCreatedC = 0;
}

RECT CDDCursor::SetClipRect(RECT* pPrevious, const RECT* pNew) {
    const RECT previous = m_rcClip;
    if (m_bCreatedC) {
        RECT shown;
        GetRect(&shown);
        shown = Intersect(shown, GraphRect());
        // Presenting the old place from the back buffer removes the cursor before the clip
        // rectangle changes.
        if (!IsEmpty(shown)) DD_UpdateScreen(&shown);
    }
    if (pNew) m_rcClip = *pNew;
    // Also confines the system mouse pointer. With pNew null the existing rectangle is applied
    // again.
    ClipCursor(&m_rcClip);
    if (m_bCreatedC) Draw(TRUE);
    if (pPrevious) *pPrevious = previous;
    return previous;
}

int CDDCursor::SetAnimation(int nAnimation) {
    // Runs before the change, while the fields still describe what is on the screen. The new
    // animation is not drawn here.
    if (m_bCreatedC) Hide();
    const int previous = m_nAnimation;
    // Animations beyond the loaded rows have no frames.
    if (nAnimation < 0 || nAnimation >= std::max(m_nAnimations, 1)) return previous;
    m_nPrevAnimation = m_nAnimation;
    m_nAnimation = nAnimation;
    m_nPrevFrame = m_nFrame;
    m_nFrame = 0;
    return previous;
}

int CDDCursor::SetFrame(int nFrame) {
    const int previous = m_nFrame;
    if (nFrame < 0 || nFrame >= m_nFrameCounts[m_nAnimation]) return previous;
    m_nPrevFrame = m_nFrame;
    m_nFrame = nFrame;
    if (m_bCreatedC) Draw(TRUE);
    return previous;
}

int CDDCursor::SetFrameDelay(int nDelay) {
    const int previous = m_nFrameDelay;
    m_nFrameDelay = nDelay;
    return previous;
}

// Places the frame so that its hot spot lies on the position: at (100,50) with hot spot (4,2), a
// 32x32 frame covers {96,48,128,80}.
RECT CDDCursor::RectAt(int x, int y, int nAnimation) const {
    const POINT hot = m_HotSpots[nAnimation];
    return RECT{x - hot.x, y - hot.y, x - hot.x + m_nFrameWidth, y - hot.y + m_nFrameHeight};
}

void CDDCursor::GetRect(RECT* pRect) const { *pRect = RectAt(m_nX, m_nY, m_nAnimation); }

RECT CDDCursor::FrameSource(int nAnimation, int nFrame) const {
    return RECT{nFrame * m_nFrameWidth, nAnimation * m_nFrameHeight, nFrame * m_nFrameWidth + m_nFrameWidth,
                nAnimation * m_nFrameHeight + m_nFrameHeight};
}

POINT CDDCursor::ReadPosition() const {
    POINT p{m_nX, m_nY};
    if (m_bSystemPosition)
        GetCursorPos(&p);
    else if (m_pfnPosition)
        p = m_pfnPosition();
    // The point from m_pfnPosition is converted like the system's, so in window mode that function
    // has to return screen coordinates.
    if (DD_IsWindowMode()) ScreenToClient(DD_GetMainWindow(), &p);
    return p;
}

void CDDCursor::Step(int* pCounter) {
    if (!m_bCreatedC) return;
    // With the default delay of 5, the frame changes on every fifth call.
    if (++*pCounter < m_nFrameDelay) return;
    *pCounter = 0;
    m_nPrevFrame = m_nFrame;
    m_nFrame = (m_nFrame + 1) % m_nFrameCounts[m_nAnimation];
}

void CDDCursor::Update() {
    Step(&g_nUpdateCounter);
    if (m_bCreatedC) Draw(TRUE);
    if (m_pShadow) m_pShadow->UpdateBlend();
}

void CDDCursor::UpdateBlend() {
    Step(&g_nUpdateBlendCounter);
    if (m_bCreatedC) DrawBlend();
}

void CDDCursor::Draw(BOOL bForce) {
    if (!AssertCreated() || !m_bVisible) return;
    if (DD_IsDoubleBuffer()) {
        DrawToBack(bForce);
        return;
    }
    // No back buffer to draw into: the cursor goes onto the screen itself, and the back
    // buffer stays the clean picture under it.
    const RECT old = RectAt(m_nX, m_nY, m_nPrevAnimation);
    const POINT p = ReadPosition();
    // A cursor at rest is not redrawn, so callers that changed the frame pass bForce.
    if (p.x == m_nX && p.y == m_nY && !bForce) return;
    m_nX = p.x;
    m_nY = p.y;
    const RECT now = RectAt(m_nX, m_nY, m_nAnimation);
    RECT source = FrameSource(m_nAnimation, m_nFrame);
    RECT overlap;
    // Places that do not overlap may be too far apart for the mix buffer, so the old one is erased
    // and the new one drawn separately.
    if (!IntersectRect(&overlap, &old, &now)) {
        RECT back = Intersect(old, m_rcClip);
        if (!IsEmpty(back)) DD_BltSurface(DD_GetFrontScreen(), back.left, back.top, DD_GetBackScreen(), &back, 0);
        RECT cut = Intersect(now, m_rcClip);
        if (!IsEmpty(cut)) {
            RECT part = CutSource(source, now, cut);
            BltToFront(cut.left, cut.top, &part);
        }
    } else {
        // Both places in one picture: the mix buffer of twice the frame size holds them.
        const RECT all = Union(old, now);
        RECT shown = Intersect(all, m_rcClip);
        if (!IsEmpty(shown))
            m_pMix->BltSurface(shown.left - all.left, shown.top - all.top, DD_GetBackScreen(), &shown, 0);
        m_pMix->BltSurface(now.left - all.left, now.top - all.top, GetSurface(), &source, m_dwDrawFlag);
        if (!IsEmpty(shown)) {
            RECT mixed = Moved(shown, -all.left, -all.top);
            // A single copy erases and draws at once, so the screen never shows the gap between
            // the two. Moving from {100,100,132,132} to {110,100,142,132}, the frame sits at
            // (10,0) in the mix buffer.
            m_pMix->BltToFront(shown.left, shown.top, &mixed);
        }
    }
    m_nPrevAnimation = m_nAnimation;
    m_nPrevFrame = m_nFrame;
}

// Erases nothing at the old place; the back buffer has to be repainted before the next frame.
void CDDCursor::DrawToBack(BOOL bForce) {
    if (!AssertCreated() || !m_bVisible) return;
    const POINT p = ReadPosition();
    if (p.x == m_nX && p.y == m_nY && !bForce) return;
    m_nX = p.x;
    m_nY = p.y;
    const RECT now = RectAt(m_nX, m_nY, m_nAnimation);
    const RECT cut = Intersect(now, m_rcClip);
    if (!IsEmpty(cut)) {
        RECT part = CutSource(FrameSource(m_nAnimation, m_nFrame), now, cut);
        BltToBack(cut.left, cut.top, &part);
    }
    m_nPrevAnimation = m_nAnimation;
    m_nPrevFrame = m_nFrame;
}

void CDDCursor::DrawBlend() {
    if (!AssertCreated() || !m_bVisible) return;
    const POINT p = ReadPosition();
    m_nX = p.x;
    m_nY = p.y;
    const RECT now = RectAt(m_nX, m_nY, m_nAnimation);
    // The blend does not clip: keep it inside the clip rectangle and the back buffer.
    const RECT moved = Moved(now, m_nShadowX, m_nShadowY);
    // The clip rectangle moves with the shadow, so the shadow is cut at the same columns and rows
    // as an unshifted frame would be.
    const RECT cut = Intersect(Intersect(moved, Moved(m_rcClip, m_nShadowX, m_nShadowY)), GraphRect());
    if (!IsEmpty(cut)) {
        RECT part = CutSource(FrameSource(m_nAnimation, m_nFrame), moved, cut);
        DD_BltSurfaceBlend(DD_GetBackScreen(), cut.left, cut.top, GetSurface(), &part, 0);
    }
    m_nPrevAnimation = m_nAnimation;
    m_nPrevFrame = m_nFrame;
}

// Copies the back buffer over the cursor on the screen. The position and m_bVisible stay as they
// are, so the next forced Draw shows it again.
void CDDCursor::Hide() {
    if (!AssertCreated() || !m_bVisible) return;
    const RECT old = RectAt(m_nX, m_nY, m_nPrevAnimation);
    const POINT p = ReadPosition();
    const RECT now = RectAt(p.x, p.y, m_nAnimation);
    RECT overlap;
    if (!IntersectRect(&overlap, &old, &now)) {
        RECT back = Intersect(old, m_rcClip);
        if (!IsEmpty(back)) DD_BltSurface(DD_GetFrontScreen(), back.left, back.top, DD_GetBackScreen(), &back, 0);
        return;
    }
    const RECT all = Union(old, now);
    RECT shown = Intersect(all, m_rcClip);
    if (IsEmpty(shown)) return;
    m_pMix->BltSurface(shown.left - all.left, shown.top - all.top, DD_GetBackScreen(), &shown, 0);
    RECT mixed = Moved(shown, -all.left, -all.top);
    m_pMix->BltToFront(shown.left, shown.top, &mixed);
}

void CDDCursor::PaintBeforePresent(const RECT* pArea) {
    if (!m_bCreatedC) return;
    // Uses the stored position and does not read the mouse, so that RestoreAfterPresent computes
    // the same rectangle.
    const RECT now = RectAt(m_nX, m_nY, m_nAnimation);
    const RECT area = pArea ? *pArea : GraphRect();
    // The mix buffer holds twice the frame, enough for any part of one frame.
    const RECT cut = Intersect(Intersect(now, area), GraphRect());
    if (IsEmpty(cut)) return;
    g_SavedSize = SIZE{cut.right - cut.left, cut.bottom - cut.top};
    RECT under = cut;
    m_pMix->BltSurface(0, 0, DD_GetBackScreen(), &under, 0);
    RECT part = CutSource(FrameSource(m_nAnimation, m_nFrame), now, cut);
    DD_BltSurface(DD_GetBackScreen(), cut.left, cut.top, GetSurface(), &part, m_dwDrawFlag);
}

// Needs the same area as PaintBeforePresent, with no move or animation change in between, or the
// saved pixels return to the wrong place.
void CDDCursor::RestoreAfterPresent(const RECT* pArea) {
    if (!m_bCreatedC) return;
    const RECT now = RectAt(m_nX, m_nY, m_nAnimation);
    const RECT area = pArea ? *pArea : GraphRect();
    const RECT cut = Intersect(Intersect(now, area), GraphRect());
    if (IsEmpty(cut)) return;
    RECT saved{0, 0, g_SavedSize.cx, g_SavedSize.cy};
    DD_BltSurface(DD_GetBackScreen(), cut.left, cut.top, m_pMix->GetSurface(), &saved, 0);
}

// Takes no ownership, and null leaves no current cursor. The outgoing cursor is hidden and set
// back to animation 0; the new one is not drawn yet.
BOOL DDEX_SetCursor(CDDCursor* pCursor) {
    if (g_pCurrentCursor && g_pCurrentCursor->IsCursorCreated()) {
        g_pCurrentCursor->Hide();
        g_pCurrentCursor->SetAnimation(0);
    }
    g_nUpdateCounter = 0;
    g_nUpdateBlendCounter = 0;
    g_pCurrentCursor = pCursor;
    return 1;
}

CDDCursor* DDEX_GetCursor() { return g_pCurrentCursor; }

void DDEX_UpdateCursor() {
    if (g_pCurrentCursor) g_pCurrentCursor->UpdateBlend();
}

void DDEX_UpdateScreen(const RECT* pArea) {
    const RECT area = pArea ? *pArea : GraphRect();
    if (g_pCurrentCursor) g_pCurrentCursor->PaintBeforePresent(&area);
    // Has to stand between the two cursor calls: the screen gets the picture with the cursor, and
    // the back buffer ends without it.
    DD_UpdateScreen(&area);
    if (g_pCurrentCursor) g_pCurrentCursor->RestoreAfterPresent(&area);
}

// ================================================================ other extras

void DDEX_FrameRectOnSurface(LPDIRECTDRAWSURFACE7 lpSurface, const RECT* pRect, COLORREF color) {
    HDC hdc = nullptr;
    // Leaves before anything is acquired; after a successful GetDC each path reaches ReleaseDC,
    // without which the surface would stay locked.
    if (!lpSurface || !pRect || lpSurface->GetDC(&hdc) != DD_OK) return;
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(hdc, pRect, brush);
    DeleteObject(brush);
    lpSurface->ReleaseDC(hdc);
}

void DDEX_FrameRect(const RECT* pRect, COLORREF color, BOOL bFront) {
    DDEX_FrameRectOnSurface(bFront ? DD_GetFrontScreen() : DD_GetBackScreen(), pRect, color);
}

BOOL DDEX_IsWindowMode(POINT*) { return DD_IsWindowMode(); }

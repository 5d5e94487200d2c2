// The dialog's state machine, its effects and its controls.
#include "ui/uimdialog.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Right and bottom lie just outside the rectangle, so equal edges already mean no pixels; reversed
// edges count as empty too.
bool IsEmptyRect(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }

// One edge of a zoom moving by step towards its goal and stopping there; a step of 0 or
// less gets there at once.
int Approach(int edge, int goal, int step) {
    if (step <= 0) return goal;
    // The goal limits the last step: from 95 to 100 by 20 gives 100, not 115. The zooms end on
    // equality tests, which an overshoot would never satisfy.
    return edge < goal ? std::min(edge + step, goal) : std::max(edge - step, goal);
}

}  // namespace

// The controls are neither destroyed nor deleted here; they only lose their pointer to this
// dialog.
CUIMDialog::~CUIMDialog() {
    for (DWORD i = 0; i < UI_MAX_CONTROLS; ++i) {
        CUISurface* control = nullptr;
        if (m_Controls.Get(i, &control)) control->SetDialog(nullptr);
    }
    m_Controls.Clear();
}

// Leaves the dialog closed and dirty, so unless Open comes first the next Update posts
// UI_MSG_CLOSED with result 0. DestroyControls runs this as well as the constructor, so styles,
// steps and show time set earlier fall back to these defaults, while the control list is not
// touched.
void CUIMDialog::Init() {
    m_bDirty = 1;
    m_bClosed = 1;
    m_bOpened = 0;
    m_nTargetY = m_nTargetX = 0;
    m_nMove = m_nZoomTop = m_nZoomRight = m_nZoomBottom = 0;
    m_nCountdown = 0;
    m_rcZoomStart = RECT{0, 0, 0, 0};
    m_nLeadSteps = 0;
    m_nLeadAxis = 0;
    m_nOpenStyle = UIDS_SHOW;
    m_nCloseStyle = UIDS_HIDE;
    m_nState = UIDS_CLOSED;
    m_nSlideDirection = UISLIDE_TOP;
    m_nZoomStepX = m_nZoomStepY = 20;
    m_nSlideStep = 1;
    // A negative time never counts down in StepOpen, so the dialog stays open until Close is
    // called.
    m_nShowTime = -1;
    m_rcDest = RECT{0, 0, 0, 0};
    m_nXBack = m_nYBack = 0;
    m_nReserved = 1;
    m_nResult = 0;
    m_nFrameCount = 1;
}

// ---------------------------------------------------------------- opening and closing

BOOL CUIMDialog::Open(int nShowFrames, int nOpenStyle, int nCloseStyle) {
    // The flag is cleared by the first Update of an opening state, not here, so a second Open
    // before that Update is still accepted and replaces the style.
    if (!m_bClosed) return 0;
    if (nOpenStyle != -1) m_nOpenStyle = nOpenStyle;
    if (nCloseStyle != -1) m_nCloseStyle = nCloseStyle;
    m_nState = m_nOpenStyle;
    // Any negative count keeps the stored time, so going back to no time limit needs SetShowTime.
    if (nShowFrames >= 0) m_nShowTime = nShowFrames;
    m_bDirty = 1;
    return 1;
}

BOOL CUIMDialog::Close(int nResult) {
    // m_bOpened is raised only when an opening effect has finished, so a Close during the effect
    // returns 0 and is not remembered.
    if (!m_bOpened) return 0;
    m_nState = m_nCloseStyle;
    m_bDirty = 1;
    m_nResult = nResult;
    return 1;
}

BOOL CUIMDialog::OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) {
    if (!CUISurface::OnKeyDown(nKey, nDown, pfnHandler, hArg) || nDown != 1) return 0;
    // While an effect runs neither state matches and the key does nothing. Only opening can answer
    // 1; closing answers 0.
    if (m_nState == UIDS_CLOSED) return Open(-1, -1, -1);
    if (m_nState == UIDS_OPEN) Close(0);
    return 0;
}

// ---------------------------------------------------------------- one frame

int CUIMDialog::FrameHeight() const {
    int fw, fh;
    GetFrameSize(&fw, &fh);
    return fh;
}

void CUIMDialog::ScreenSize(int* pWidth, int* pHeight) {
    int bpp;
    DD_GetGraphMode(pWidth, pHeight, &bpp);
}

// Does one step of the current state, then posts at most one message. Whoever changes the state
// also sets m_bDirty, and the new state clears it on its first frame. With the show and hide
// styles, the first Update after Open draws and posts UI_MSG_CHANGED and the second posts
// UI_MSG_OPENED; after Close, the first posts UI_MSG_CHANGED and the second UI_MSG_CLOSED.
void CUIMDialog::Update(int nValue) {
    // Saved before the step, because the step may clear the flag or raise it again for the
    // following state.
    const BOOL wasDirty = m_bDirty;
    int code = 1;
    switch (m_nState) {
    case UIDS_CLOSED:
        if (m_bDirty) {
            m_bDirty = 0;
            code = 3;
        }
        break;
    case UIDS_SHOW:
        CUISurface::Draw();
        // Each opening style records the home position and each closing style restores it, so a
        // dialog moved while open opens at home next time.
        m_nXBack = m_nX;
        m_nYBack = m_nY;
        m_nState = UIDS_OPEN;
        m_bDirty = 1;
        m_bClosed = 0;
        m_bOpened = 1;
        break;
    case UIDS_HIDE:
        m_nState = UIDS_CLOSED;
        m_bDirty = 1;
        m_nX = m_nXBack;
        m_nY = m_nYBack;
        m_bClosed = 1;
        m_bOpened = 0;
        break;
    case UIDS_SLIDEIN:
        code = StepSlideIn(m_bDirty);
        break;
    case UIDS_SLIDEOUT:
        code = StepSlideOut(m_bDirty);
        break;
    case UIDS_ZOOMIN:
        code = StepZoomIn(m_bDirty);
        break;
    case UIDS_ZOOMOUT:
        code = StepZoomOut(m_bDirty);
        break;
    case UIDS_OPEN:
        code = StepOpen(m_bDirty);
        break;
    default:
        code = 0;
        break;
    }

    HWND hWnd = DD_GetMainWindow();
    const WPARAM id = static_cast<WPARAM>(m_nID);
    if (code == 2) {
        PostMessage(hWnd, UI_MSG_OPENED, id, 0);
    } else if (code == 3) {
        PostMessage(hWnd, UI_MSG_CLOSED, id, static_cast<LPARAM>(m_nResult));
    } else if (code == 1 && wasDirty) {
        PostMessage(hWnd, UI_MSG_CHANGED, id, 0);
    }
}

int CUIMDialog::StepOpen(BOOL bFirst) {
    int code = 1;
    if (bFirst) {
        m_nCountdown = m_nShowTime;
        m_bDirty = 0;
        code = 2;
    }
    // With a show time of 3, the first open frame loads 3 and lowers it to 2, the next two reach 1
    // and 0, and the fourth switches to the close style while still drawing. A time of 0 reports
    // opened and switches in the same frame.
    if (m_nCountdown == 0) {
        m_nState = m_nCloseStyle;
        m_bDirty = 1;
        m_nCountdown = m_nShowTime;
    } else if (m_nCountdown > 0) {
        --m_nCountdown;
    }
    CUISurface::Draw();
    return code;
}

// ---------------------------------------------------------------- slides

void CUIMDialog::PlaceSlide() {
    if (m_nSlideDirection == UISLIDE_TOP || m_nSlideDirection == UISLIDE_BOTTOM) {
        m_nY = m_nMove;
    } else {
        m_nX = m_nMove;
    }
}

int CUIMDialog::StepSlideIn(BOOL bFirst) {
    const bool vertical = m_nSlideDirection == UISLIDE_TOP || m_nSlideDirection == UISLIDE_BOTTOM;
    // Coming from the top or the left the coordinate grows towards the target.
    const bool growing = m_nSlideDirection == UISLIDE_TOP || m_nSlideDirection == UISLIDE_LEFT;
    if (bFirst) {
        int width, height;
        ScreenSize(&width, &height);
        m_nXBack = m_nTargetX = m_nX;
        m_nYBack = m_nTargetY = m_nY;
        m_bDirty = 0;
        m_bClosed = 0;
        // The start lies just outside the screen on the chosen side: minus the frame's own size
        // for top and left, the full screen size for bottom and right.
        switch (m_nSlideDirection) {
        case UISLIDE_TOP: m_nMove = -FrameHeight(); break;
        case UISLIDE_BOTTOM: m_nMove = height; break;
        case UISLIDE_LEFT: m_nMove = -m_nWidth; break;
        default: m_nMove = width; break;
        }
    }
    const int target = vertical ? m_nTargetY : m_nTargetX;
    // Arrival means strictly past the target, after which the exact target replaces the
    // coordinate. A frame 60 high sliding from the top to y 5 by 20 is drawn at -40, -20, 0 and
    // 20, then set to 5.
    const bool passed = growing ? m_nMove > target : m_nMove < target;
    // A step below 1 would never arrive: the dialog is in place at once.
    if (passed || m_nSlideStep < 1) {
        m_nState = UIDS_OPEN;
        m_bDirty = 1;
        m_bOpened = 1;
        m_nX = m_nTargetX;
        m_nY = m_nTargetY;
    } else {
        m_nMove += growing ? m_nSlideStep : -m_nSlideStep;
        PlaceSlide();
    }
    CUISurface::Draw();
    return 1;
}

int CUIMDialog::StepSlideOut(BOOL bFirst) {
    const bool vertical = m_nSlideDirection == UISLIDE_TOP || m_nSlideDirection == UISLIDE_BOTTOM;
    // Leaving by the top or the left the coordinate shrinks towards the target.
    const bool shrinking = m_nSlideDirection == UISLIDE_TOP || m_nSlideDirection == UISLIDE_LEFT;
    if (bFirst) {
        int width, height;
        ScreenSize(&width, &height);
        m_bDirty = 0;
        m_bOpened = 0;
        int target;
        switch (m_nSlideDirection) {
        case UISLIDE_TOP: target = -FrameHeight(); break;
        case UISLIDE_BOTTOM: target = height; break;
        case UISLIDE_LEFT: target = -m_nWidth; break;
        default: target = width; break;
        }
        if (vertical) {
            m_nTargetY = target;
            // Starts from where the dialog stands now, which need not be its home position.
            m_nMove = m_nY;
        } else {
            m_nTargetX = target;
            m_nMove = m_nX;
        }
    }
    const int target = vertical ? m_nTargetY : m_nTargetX;
    const bool passed = shrinking ? m_nMove < target : m_nMove > target;
    if (passed || m_nSlideStep < 1) {
        m_nState = UIDS_CLOSED;
        m_bDirty = 1;
        m_bClosed = 1;
        // Home is restored without drawing; a draw here would show the dialog in place again for
        // one frame after it had left.
        m_nX = m_nXBack;
        m_nY = m_nYBack;
    } else {
        m_nMove += shrinking ? -m_nSlideStep : m_nSlideStep;
        PlaceSlide();
        CUISurface::Draw();
    }
    return 1;
}

// ---------------------------------------------------------------- zooms

void CUIMDialog::PlaceZoom() {
    m_nX = m_nMove;
    m_nY = m_nZoomTop;
    m_rcDest = RECT{m_nMove, m_nZoomTop, m_nZoomRight, m_nZoomBottom};
}

int CUIMDialog::StepZoomIn(BOOL bFirst) {
    const int fh = FrameHeight();
    if (bFirst) {
        m_rcZoomStart = RECT{m_nX, m_nY, m_nX + m_nWidth, m_nY + fh};
        m_nXBack = m_nTargetX = m_nX;
        m_nYBack = m_nTargetY = m_nY;
        m_bDirty = 0;
        m_bClosed = 0;
        // All four edges start at the centre as an empty rectangle and take their first step in
        // this same frame. A frame of 400 by 200 with steps of 20 needs 10 frames across and 5
        // down.
        m_nMove = m_nZoomRight = m_nX + m_nWidth / 2;
        m_nZoomTop = m_nZoomBottom = m_nY + fh / 2;
        DEBUG_Assert(m_nXBack >= 0);
    }
    m_nMove = Approach(m_nMove, m_rcZoomStart.left, m_nZoomStepX);
    m_nZoomRight = Approach(m_nZoomRight, m_rcZoomStart.right, m_nZoomStepX);
    m_nZoomTop = Approach(m_nZoomTop, m_rcZoomStart.top, m_nZoomStepY);
    m_nZoomBottom = Approach(m_nZoomBottom, m_rcZoomStart.bottom, m_nZoomStepY);
    PlaceZoom();
    // The position stays on the screen and never left of or above home.
    m_nX = std::max({m_nX, 0, m_nXBack});
    m_nY = std::max({m_nY, 0, m_nYBack});
    // The two axes usually finish on different frames, so the zoom is over only when all four
    // edges are home.
    if (m_nMove == m_rcZoomStart.left && m_nZoomTop == m_rcZoomStart.top && m_nZoomRight == m_rcZoomStart.right &&
        m_nZoomBottom == m_rcZoomStart.bottom) {
        m_nState = UIDS_OPEN;
        m_bDirty = 1;
        m_bOpened = 1;
        m_nX = m_nTargetX;
        m_nY = m_nTargetY;
    }
    if (!IsEmptyRect(m_rcDest) && !DrawToScreen(0)) return 0;
    return 1;
}

int CUIMDialog::StepZoomOut(BOOL bFirst) {
    const int fh = FrameHeight();
    if (bFirst) {
        // The goal is the centre of the home position, while the edges below start from the
        // current position.
        m_nTargetX = m_nXBack + m_nWidth / 2;
        m_nTargetY = m_nYBack + fh / 2;
        m_bDirty = 0;
        m_bOpened = 0;
        // From the whole frame where the dialog stands now.
        m_nMove = m_nX;
        m_nZoomTop = m_nY;
        m_nZoomRight = m_nX + m_nWidth;
        m_nZoomBottom = m_nY + fh;
        // Lets the axis that needs more frames shrink alone first, so both end close together. For
        // 400 by 200 with steps of 20, stepsX is 10 and stepsY is 5, so the horizontal edges lead
        // for 6 frames; they then need 4 more and the vertical ones 5.
        const int stepsX = m_nZoomStepX > 0 ? (m_nWidth / m_nZoomStepX) / 2 : 0;
        const int stepsY = m_nZoomStepY > 0 ? (fh / m_nZoomStepY) / 2 : 0;
        m_nLeadAxis = stepsX > stepsY ? 1 : stepsX < stepsY ? 2 : 0;
        m_nLeadSteps = m_nLeadAxis == 0 ? 0 : std::abs(stepsX - stepsY) + 1;
    }
    const bool leading = m_nLeadSteps > 0;
    const bool moveX = !leading || m_nLeadAxis == 1;
    const bool moveY = !leading || m_nLeadAxis == 2;
    if (leading) --m_nLeadSteps;
    if (moveX) {
        m_nMove = Approach(m_nMove, m_nTargetX, m_nZoomStepX);
        m_nZoomRight = Approach(m_nZoomRight, m_nTargetX, m_nZoomStepX);
    }
    if (moveY) {
        m_nZoomTop = Approach(m_nZoomTop, m_nTargetY, m_nZoomStepY);
        m_nZoomBottom = Approach(m_nZoomBottom, m_nTargetY, m_nZoomStepY);
    }
    PlaceZoom();
    int code = 1;
    // Drawn before home is restored below, since DrawToScreen also looks at m_nX and m_nY. A
    // failed draw gives code 0, for which Update posts nothing.
    if (!IsEmptyRect(m_rcDest) && !DrawToScreen(0)) code = 0;
    if (m_nMove == m_nTargetX && m_nZoomTop == m_nTargetY) {
        m_nState = UIDS_CLOSED;
        m_bDirty = 1;
        m_bClosed = 1;
        m_nX = m_nXBack;
        m_nY = m_nYBack;
    }
    return code;
}

BOOL CUIMDialog::DrawToScreen(int nValue) {
    LPDIRECTDRAWSURFACE7 lpBack = DD_GetBackScreen();
    LPDIRECTDRAWSURFACE7 lpBitmap = m_BitmapSurface.GetSurface();
    if (!lpBack || !lpBitmap) return 0;
    const int fh = FrameHeight();
    const DWORD flags = DD_BltFlags((m_bColorKey ? DDBLTFAST_SRCCOLORKEY : 0) | DDBLTFAST_WAIT);
    int width, height;
    ScreenSize(&width, &height);
    if (IsEmptyRect(m_rcDest)) return 1;
    // Wholly on the screen, the full frame is stretched into the destination, so a zoom scales the
    // picture rather than uncovering it.
    if (m_nX >= 0 && m_nY >= 0 && m_rcDest.left >= 0 && m_rcDest.top >= 0 && m_rcDest.right <= width &&
        m_rcDest.bottom <= height) {
        m_rcWidget = RECT{0, 0, m_nWidth, m_nHeight};
        return DD_BltSurfaceRect(lpBack, m_rcDest, lpBitmap, RECT{0, 0, m_nWidth, fh}, flags);
    }
    // Partly off the screen: the visible part of the frame as it stands at home.
    const RECT screen = {0, 0, width, height};
    RECT dest, src;
    const RECT home = {m_nXBack, m_nYBack, m_nXBack + m_nWidth, m_nYBack + fh};
    // Having nothing visible is not a failure, so it answers 1 and the zoom goes on.
    if (!IntersectRect(&dest, &m_rcDest, &screen) || !IntersectRect(&src, &home, &screen)) return 1;
    // Turns screen coordinates into picture coordinates. With home x at -50 and a width of 200,
    // the visible 0 to 150 becomes columns 50 to 200 of the frame.
    OffsetRect(&src, -m_nXBack, -m_nYBack);
    return DD_BltSurfaceRect(lpBack, dest, lpBitmap, src, flags);
}

// ---------------------------------------------------------------- controls

BOOL CUIMDialog::AddControl(CUISurface* pControl) {
    if (!pControl) return 0;
    // A control belongs to one dialog at a time, so that leaving it empties every list.
    CUIMDialog* previous = pControl->GetDialog();
    if (previous && previous != this) previous->RemoveControl(pControl);
    if (m_Controls.Add(pControl) < 0) return 0;
    // Must come before Draw, because a control draws into the picture of the dialog it belongs to.
    pControl->SetDialog(this);
    pControl->Draw();
    return 1;
}

BOOL CUIMDialog::RemoveControl(CUISurface* pControl) {
    if (!pControl || m_Controls.Remove(pControl) < 0) return 0;
    // Added twice, it leaves with every entry.
    while (m_Controls.Remove(pControl) >= 0) {
    }
    pControl->SetDialog(nullptr);
    return 1;
}

void CUIMDialog::DrawControls() {
    // Visits all 64 slots and skips those without a control, so gaps left by removed controls do
    // no harm.
    for (DWORD i = 0; i < UI_MAX_CONTROLS; ++i) {
        CUISurface* control = nullptr;
        if (m_Controls.Get(i, &control)) control->Draw();
    }
}

CUISurface* CUIMDialog::GetControl(int nIndex) {
    CUISurface* control = nullptr;
    // The index is a slot number, not a position among the present controls. Negative values are
    // refused before the cast, which would turn them into huge unsigned ones.
    if (nIndex < 0 || !m_Controls.Get(static_cast<DWORD>(nIndex), &control)) return nullptr;
    return control;
}

void CUIMDialog::DestroyControls() {
    for (DWORD i = 0; i < UI_MAX_CONTROLS; ++i) {
        CUISurface* control = nullptr;
        if (!m_Controls.Get(i, &control)) continue;
        // Destroy runs while the control still knows its dialog; the link and the list entry go
        // afterwards. The control object itself is not deleted.
        control->Destroy();
        control->SetDialog(nullptr);
        m_Controls.Remove(control);
    }
    // Also puts the dialog straight into the closed state, without running its close style.
    Init();
}

void CUIMDialog::EnableControls(BOOL bEnable) {
    for (DWORD i = 0; i < UI_MAX_CONTROLS; ++i) {
        CUISurface* control = nullptr;
        if (m_Controls.Get(i, &control)) control->Enable(bEnable);
    }
}

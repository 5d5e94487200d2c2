/*
 * Turns mouse and key input into frame changes and WM_COMMAND messages. A left press inside the
 * button sets m_bPressed, and the release counts as a click only if that flag is set and the
 * pointer is still inside. A key press sends no command itself: it hands the given handler a mouse
 * message at the button's centre.
 */
#include "ui/uibutton.h"

#include "ui/uimdialog.h"

BOOL CUIButton::OnLButtonDown(int x, int y) {
    if (!HitTest(x, y)) return 0;
    UI_PlaySound(m_nClickSound);
    m_bPressed = 1;
    SetFrame(UI_FRAME_PRESSED, TRUE);
    return 1;
}

BOOL CUIButton::OnLButtonUp(int x, int y) {
    if (!m_bEnabled || !m_bPressed) return 0;
    m_bPressed = 0;
    if (HitTest(x, y)) {
        SetFrame(UI_FRAME_NORMAL, TRUE);
        PostMessage(DD_GetMainWindow(), WM_COMMAND, static_cast<WPARAM>(m_nID), 0);
        return 1;
    }
    if (!m_bKeyHeld) SetFrame(UI_FRAME_NORMAL, TRUE);
    return 0;
}

BOOL CUIButton::OnRButtonDown(int x, int y) { return HitTest(x, y); }

BOOL CUIButton::OnRButtonUp(int x, int y) {
    if (!HitTest(x, y)) return 0;
    PostMessage(DD_GetMainWindow(), WM_COMMAND, static_cast<WPARAM>(m_nID), 1);
    return 1;
}

BOOL CUIButton::OnMouseMove(int x, int y) {
    if (HitTest(x, y)) {
        if (m_bHoverArmed == 1 && CUISurface::GetSoundFile()[0] && m_nHoverSound != UI_NO_SOUND) {
            UI_PlaySound(m_nHoverSound);
            m_bHoverArmed = 0;
        }
        // A button still pressed when the pointer comes back shows its pressed frame again, not
        // the hover frame.
        if (m_nFrame == UI_FRAME_NORMAL) SetFrame(m_bPressed ? UI_FRAME_PRESSED : UI_FRAME_HOVER, TRUE);
        return 1;
    }
    // While the key is held, the pressed frame stays even if the pointer is elsewhere.
    if (m_nFrame == UI_FRAME_HOVER || (m_nFrame == UI_FRAME_PRESSED && !m_bKeyHeld)) SetFrame(UI_FRAME_NORMAL, TRUE);
    return 0;
}

BOOL CUIButton::OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) {
    if (!CUISurface::OnKeyDown(nKey, nDown, pfnHandler, hArg)) return 0;
    // The widget's rectangle is relative to its dialog; GetCursorPos and SetCursorPos need the
    // origin added.
    const POINT origin = DialogOrigin();
    RECT onScreen = m_rcWidget;
    OffsetRect(&onScreen, origin.x, origin.y);
    const int cx = (onScreen.left + onScreen.right) / 2;
    const int cy = (onScreen.top + onScreen.bottom) / 2;
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    if (!PtInRect(&onScreen, cursor)) SetCursorPos(cx, cy);
    const LPARAM centre = MAKELPARAM(cx, cy);
    if (nDown == 1) {
        m_bKeyHeld = 1;
        if (pfnHandler) pfnHandler(hArg, WM_LBUTTONDOWN, 0, centre);
    } else {
        m_bKeyHeld = 0;
        if (pfnHandler) pfnHandler(hArg, WM_LBUTTONUP, 0, centre);
    }
    return 1;
}

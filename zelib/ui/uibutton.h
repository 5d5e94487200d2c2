// A push button: pressed and hover frames, a click and a hover sound, and a click reported
// to the main window as WM_COMMAND (wParam its id; lParam 0 for the left button, 1 for
// the right). Its hot key presses and releases it exactly as the mouse does.
#pragma once

#include "ui/uisurface.h"

class CUIButton : public CUISurface {
public:
    CUIButton() { Init(); }

    BOOL OnLButtonDown(int x, int y) override;
    BOOL OnLButtonUp(int x, int y) override;
    BOOL OnRButtonDown(int x, int y) override;
    BOOL OnRButtonUp(int x, int y) override;
    BOOL OnMouseMove(int x, int y) override;
    // nDown 1 presses (handler gets WM_LBUTTONDOWN), anything else releases (WM_LBUTTONUP);
    // the cursor is moved onto the button first when it is not on it already.
    BOOL OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) override;

    BOOL IsPressed() const { return m_bPressed; }

protected:
    void Init() {
        m_bPressed = 0;
        m_nButtonReserved = 0;
        m_nID = -1;
        m_bHoverArmed = 1;
    }

    BOOL m_bPressed;
    int m_nButtonReserved;
};

// A window-like panel: a one-frame bitmap that owns up to 64 controls drawn into it, opens
// and closes with one of eight effects, can close itself after a number of frames, and
// announces itself to the game by posting to the main window:
//   UI_MSG_OPENED   wParam = its id                  the dialog is fully open
//   UI_MSG_CLOSED   wParam = its id, lParam = result  the dialog is closed
//   UI_MSG_CHANGED  wParam = its id                  a new open, close or effect state began
// The game calls Update once a frame for every dialog it shows.
#pragma once

#include "tools/zestruct.h"
#include "ui/uiimage.h"

#define UI_MSG_OPENED 2024
#define UI_MSG_CLOSED 2025
#define UI_MSG_CHANGED 2026

#define UI_MAX_CONTROLS 64

// States; the same numbers serve as open and close styles.
#define UIDS_CLOSED 0
#define UIDS_SHOW 1
#define UIDS_HIDE 2
#define UIDS_SLIDEIN 3
#define UIDS_SLIDEOUT 4
#define UIDS_ZOOMIN 5
#define UIDS_ZOOMOUT 6
#define UIDS_OPEN 7

// Slide directions: the side the dialog comes from and leaves to.
#define UISLIDE_TOP 0
#define UISLIDE_BOTTOM 1
#define UISLIDE_LEFT 2
#define UISLIDE_RIGHT 3

class CUIMDialog : public CUIImage {
public:
    CUIMDialog() { Init(); }
    // Controls still listed are let go, so none keeps pointing here.
    ~CUIMDialog() override;

    // Hot key with nDown 1: a closed dialog opens (1), an open one closes with result 0.
    BOOL OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) override;
    // The frame into the zoom's destination rectangle of the back buffer.
    virtual BOOL DrawToScreen(int nValue);
    virtual void Init();

    // -1 keeps the stored show time or style. Only a closed dialog opens.
    BOOL Open(int nShowFrames, int nOpenStyle, int nCloseStyle);
    // Only an open dialog closes; the result comes back with UI_MSG_CLOSED.
    BOOL Close(int nResult);
    // One frame of the state machine; nValue has no effect.
    void Update(int nValue);

    // ---- controls
    BOOL AddControl(CUISurface* pControl);
    BOOL RemoveControl(CUISurface* pControl);
    CUISurface* GetControl(int nIndex);
    int GetControlCount() const { return static_cast<int>(m_Controls.GetCount()); }
    void DestroyControls();
    void EnableControls(BOOL bEnable);
    // Every control draws itself into the dialog's picture again (after it was reloaded).
    void DrawControls();

    // ---- settings and state
    void SetShowTime(int nFrames) { m_nShowTime = nFrames; }
    int GetShowTime() const { return m_nShowTime; }
    void SetOpenStyle(int nStyle) { m_nOpenStyle = nStyle; }
    int GetOpenStyle() const { return m_nOpenStyle; }
    void SetCloseStyle(int nStyle) { m_nCloseStyle = nStyle; }
    int GetCloseStyle() const { return m_nCloseStyle; }
    void SetState(int nState) { m_nState = nState; }
    int GetState() const { return m_nState; }
    void SetDirty(BOOL bDirty) { m_bDirty = bDirty; }
    BOOL IsDirty() const { return m_bDirty; }
    void SetClosed(BOOL bClosed) { m_bClosed = bClosed; }
    BOOL IsClosed() const { return m_bClosed; }
    void SetOpened(BOOL bOpened) { m_bOpened = bOpened; }
    BOOL IsOpened() const { return m_bOpened; }
    void SetSlideDirection(int nDirection) { m_nSlideDirection = nDirection; }
    int GetSlideDirection() const { return m_nSlideDirection; }
    void SetSlideStep(int nStep) { m_nSlideStep = nStep; }
    int GetSlideStep() const { return m_nSlideStep; }
    // Pixels a frame for each edge of a zoom; 0 or less zooms at once.
    void SetAnimStep(int nStepX, int nStepY) {
        m_nZoomStepX = nStepX;
        m_nZoomStepY = nStepY;
    }
    void GetAnimStep(int* pStepX, int* pStepY) const {
        *pStepX = m_nZoomStepX;
        *pStepY = m_nZoomStepY;
    }
    int GetResult() const { return m_nResult; }

protected:
    // Each returns the frame's result code: 0 failed, 1 running, 2 opened, 3 closed.
    int StepSlideIn(BOOL bFirst);
    int StepSlideOut(BOOL bFirst);
    int StepZoomIn(BOOL bFirst);
    int StepZoomOut(BOOL bFirst);
    int StepOpen(BOOL bFirst);
    // The frame height and the screen size.
    int FrameHeight() const;
    static void ScreenSize(int* pWidth, int* pHeight);
    // The moving coordinate of a slide becomes the dialog's y or x.
    void PlaceSlide();
    // The zoom's edges become the position and the destination rectangle.
    void PlaceZoom();

    BOOL m_bDirty;
    BOOL m_bClosed;
    BOOL m_bOpened;
    int m_nTargetY, m_nTargetX;
    // The moving coordinate of a slide, which is also the left edge of a zoom.
    int m_nMove;
    int m_nZoomTop, m_nZoomRight, m_nZoomBottom;
    int m_nCountdown;
    RECT m_rcZoomStart;
    int m_nLeadSteps;
    int m_nLeadAxis;  // 0 both, 1 horizontal first, 2 vertical first
    int m_nOpenStyle;
    int m_nCloseStyle;
    int m_nState;
    int m_nSlideDirection;
    int m_nZoomStepX, m_nZoomStepY;
    int m_nSlideStep;
    int m_nShowTime;
    RECT m_rcDest;
    int m_nXBack, m_nYBack;
    int m_nReserved;
    CContainer<CUISurface*, UI_MAX_CONTROLS> m_Controls;
    int m_nResult;
};

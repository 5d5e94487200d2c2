// Screen extras on top of the surfaces: a frame-rate counter drawn with bitmap digits, a
// software-drawn animated mouse cursor (one current cursor for the whole program), a
// present that paints the current cursor into the back buffer for its length, rectangle
// outlines and the window-mode query.
#pragma once

#include "draw/ddsurface.h"

// ================================================================ frame-rate digits

// The digits 0 to 9 side by side, 16 x 16 pixels each. Also starts the measuring span.
BOOL DDEX_LoadFPSDigits(const char* szFile);
void DDEX_StartFPS(BOOL bEnable);
// Counts a frame, recomputes the rate once a second has passed, and draws it.
void DDEX_UpdateFPS();
// Six digits, leading zeros included, at the top-left corner of the back buffer.
void DDEX_DrawFPS();
DWORD DDEX_GetFPS();
// Gives the digit surface back (its picture is released with graph mode anyway).
void DDEX_ReleaseFPSDigits();

// ================================================================ animated cursor

#define DDCURSOR_MAX_ANIMATIONS 16

using DDCursorPositionFunc = POINT (*)();

// The surface holds the frame sheet: one row per animation, frames side by side.
// Registered by address (through its surface): not copyable.
class CDDCursor : public CDDSurface {
public:
    CDDCursor();
    ~CDDCursor();

    // Loads the sheet (black is transparent) with nAnimations rows; frame counts and hot
    // spots (from the frame's top-left corner) per animation, or null for 1 and (0, 0).
    BOOL Load(const char* szFile, int nAnimations, const int* pFrameCounts, const POINT* pHotSpots);
    // A linked second cursor from the same file, drawn blended at the shadow offset.
    BOOL CreateShadow(const char* szFile, const int* pFrameCounts);
    void SetShadowOffset(int x, int y);
    // bSystem 1: the position comes from the system cursor; 0: from the callback.
    void SetPositionSource(BOOL bSystem, DDCursorPositionFunc pfnPosition);
    BOOL Restore();
    void Release();

    // Hides the cursor, stores the rectangle, confines the system cursor to it and draws
    // again; the previous rectangle comes back (also in *pPrevious when given).
    RECT SetClipRect(RECT* pPrevious, const RECT* pNew);
    int SetAnimation(int nAnimation);
    int SetFrame(int nFrame);
    int SetFrameDelay(int nDelay);
    void GetRect(RECT* pRect) const;

    // One frame: steps the animation, draws, and updates the shadow.
    void Update();
    void UpdateBlend();
    void Draw(BOOL bForce);
    void DrawToBack(BOOL bForce);
    void DrawBlend();
    void Hide();
    void PaintBeforePresent(const RECT* pArea);
    void RestoreAfterPresent(const RECT* pArea);

    BOOL IsCursorCreated() const { return m_bCreatedC; }
    int GetAnimation() const { return m_nAnimation; }
    int GetFrame() const { return m_nFrame; }
    CDDCursor* GetShadow() const { return m_pShadow; }

private:
    POINT ReadPosition() const;
    RECT RectAt(int x, int y, int nAnimation) const;
    RECT FrameSource(int nAnimation, int nFrame) const;
    void Step(int* pCounter);
    bool AssertCreated() const;

    BOOL m_bHasShadow;
    CDDCursor* m_pShadow;
    int m_nShadowX, m_nShadowY;
    BOOL m_bSystemPosition;
    BOOL m_bCreatedC;
    BOOL m_bVisible;
    CDDSurface* m_pMix;
    int m_nFrameWidth, m_nFrameHeight;
    int m_nX, m_nY;
    RECT m_rcClip;
    int m_nAnimations;
    int m_nAnimation, m_nPrevAnimation;
    int m_nFrame, m_nPrevFrame;
    int m_nFrameDelay;
    POINT m_HotSpots[DDCURSOR_MAX_ANIMATIONS];
    int m_nFrameCounts[DDCURSOR_MAX_ANIMATIONS];
    DDCursorPositionFunc m_pfnPosition;
};

// Hides the current cursor and rewinds it to animation 0, then makes this one current
// (null: none), the frame delay counts that all cursors share starting over; 1.
BOOL DDEX_SetCursor(CDDCursor* pCursor);
CDDCursor* DDEX_GetCursor();
void DDEX_UpdateCursor();
// Presents the area (null: the whole screen) with the current cursor painted in.
void DDEX_UpdateScreen(const RECT* pArea);

// ================================================================ other extras

// One-pixel outline in the colour, on the primary (bFront not 0) or the back buffer.
void DDEX_FrameRect(const RECT* pRect, COLORREF color, BOOL bFront);
void DDEX_FrameRectOnSurface(LPDIRECTDRAWSURFACE7 lpSurface, const RECT* pRect, COLORREF color);
// 1 windowed, 0 full screen; the point is neither read nor changed.
BOOL DDEX_IsWindowMode(POINT* pPoint);

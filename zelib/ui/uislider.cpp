/*
 * Draws a number by blitting the base widget once per digit, lowest digit first, stepping the base
 * position leftwards while the separately kept home point stays fixed for the next draw.
 */
#include "ui/uislider.h"

void CUISlider::Init() {
    m_nDigitCount = 6;
    m_nFullWidth = m_nFullHeight = 0;
    m_nHomeX = m_nHomeY = 0;
    m_nNumber = 0;
    m_bFramesStacked = 0;
    m_nFrameCount = UI_SLIDER_FRAMES;
}

BOOL CUISlider::Create(const char* szFile, BOOL bColorKey) {
    if (!CUISurface::Create(szFile, bColorKey, DDSURF_SYSTEMMEMORY)) return 0;
    m_nFullWidth = m_nWidth;
    m_nFullHeight = m_nHeight;
    return 1;
}

CUISlider* CUISlider::SetPosition(int x, int y) {
    CUISurface::SetPosition(x, y);
    m_nHomeX = x;
    m_nHomeY = y;
    return this;
}

BOOL CUISlider::Draw() {
    const int number = m_nNumber;
    // Unsigned, so that the most negative number has a magnitude too.
    unsigned int v = number < 0 ? 0u - static_cast<unsigned int>(number) : static_cast<unsigned int>(number);
    const int place = m_nWidth / UI_SLIDER_FRAMES;
    auto drawAt = [&](int frame, int p) {
        m_nFrame = frame;
        // With home x 100, places 10 wide and 6 digits, -42 puts the 2 at 150, the 4 at 140 and
        // the minus at 130.
        CUISurface::SetPosition(m_nHomeX + place * (m_nDigitCount - 1) - place * p, m_nHomeY);
        return CUISurface::Draw();
    };
    for (int p = 0; p < m_nDigitCount; ++p) {
        if (v != 0) {
            if (!drawAt(static_cast<int>(v % 10), p)) return 0;
            v /= 10;
            continue;
        }
        // The magnitude is used up here; zero gets here at place 0, so it still shows one digit.
        if (number < 0) return drawAt(UI_SLIDER_MINUS, p);
        if (number == 0) return drawAt(0, p);
        break;
    }
    return 1;
}

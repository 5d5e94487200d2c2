// A signed whole number drawn right-aligned, one digit picture per place, from a bitmap of
// 11 frames side by side: the digits 0 to 9, then the minus sign. The number ends on the
// place (digit count - 1) places right of the home point; digits beyond the digit count
// are not drawn, and the minus sign is left out when the digits fill every place.
#pragma once

#include "ui/uisurface.h"

#define UI_SLIDER_FRAMES 11
#define UI_SLIDER_MINUS 10

class CUISlider : public CUISurface {
public:
    CUISlider() { Init(); }
    ~CUISlider() override { Init(); }

    BOOL Draw() override;
    virtual void Init();
    // From system memory, as the bar.
    virtual BOOL Create(const char* szFile, BOOL bColorKey);
    using CUISurface::Create;
    // Moves the home point with the widget.
    virtual CUISlider* SetPosition(int x, int y);

    void SetDigitCount(int nCount) { m_nDigitCount = nCount; }
    int GetDigitCount() const { return m_nDigitCount; }
    void SetNumber(int nNumber) { m_nNumber = nNumber; }
    int GetNumber() const { return m_nNumber; }

protected:
    int m_nFullWidth, m_nFullHeight;
    int m_nHomeX, m_nHomeY;
    int m_nDigitCount;
    int m_nNumber;
};

// A bar whose drawn width (or height) follows a percentage of its bitmap: the base draws
// only the left (or top) part. It never vanishes: 0 percent still draws one column or row.
#pragma once

#include "ui/uisurface.h"

class CUIProgress : public CUISurface {
public:
    CUIProgress() { Init(); }
    ~CUIProgress() override { CUISurface::Destroy(); }

    virtual void Init();
    // From system memory; the bitmap's size becomes the full size of the bar.
    virtual BOOL Create(const char* szFile, BOOL bColorKey);
    using CUISurface::Create;

    // 0 to 100; above 100 is reported. A bar in a dialog draws at once.
    void SetPercent(int nPercent);
    int GetPercent() const { return m_nPercent; }
    void SetVertical(BOOL bVertical) { m_bVertical = bVertical; }
    BOOL IsVertical() const { return m_bVertical; }

protected:
    int m_nFullWidth, m_nFullHeight;
    int m_nPercent;
    BOOL m_bVertical;
};

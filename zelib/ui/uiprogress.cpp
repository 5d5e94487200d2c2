/*
 * Shrinks the width or height that the base cuts its blit from, always working from the full size
 * kept at creation, so repeated changes lose nothing to rounding.
 */
#include "ui/uiprogress.h"

void CUIProgress::Init() {
    m_nFullWidth = m_nFullHeight = 0;
    m_nPercent = 100;
    m_bVertical = 0;
    m_nFrameCount = 1;
}

BOOL CUIProgress::Create(const char* szFile, BOOL bColorKey) {
    if (!CUISurface::Create(szFile, bColorKey, DDSURF_SYSTEMMEMORY)) return 0;
    m_nFullWidth = m_nWidth;
    m_nFullHeight = m_nHeight;
    return 1;
}

void CUIProgress::SetPercent(int nPercent) {
    DEBUG_Assert(nPercent <= 100);
    if (nPercent > 100) nPercent = 100;
    if (nPercent < 0) nPercent = 0;
    m_nPercent = nPercent;
    if (m_bVertical) {
        m_nHeight = m_nFullHeight * nPercent / 100;
        if (m_nHeight == 0) m_nHeight = 1;
    } else {
        // Rounds down: a full width of 150 at 33 percent gives 49.
        m_nWidth = m_nFullWidth * nPercent / 100;
        if (m_nWidth == 0) m_nWidth = 1;
    }
    if (m_pDialog) Draw();
}

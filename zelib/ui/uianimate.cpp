/*
 * Counts draws against the delay and, while playing, picks the next frame before the base class
 * draws.
 */
#include "ui/uianimate.h"

void CUIAnimate::Init() {
    m_dwDelay = 0;
    m_dwCounter = 0;
    m_bPlaying = 0;
    m_bForward = 1;
    m_nFrameCount = 1;
}

BOOL CUIAnimate::Draw() {
    if (!m_bCreated) return 0;
    if (m_bPlaying) {
        // With a delay of 2, two draws raise the counter to 2 and the third changes the frame.
        if (m_dwDelay > m_dwCounter) {
            ++m_dwCounter;
        } else {
            m_dwCounter = 0;
            int frame;
            if (m_bForward) {
                frame = m_nFrame + 1;
                if (frame >= m_nFrameCount) frame = 0;
            } else {
                frame = m_nFrame - 1;
                if (frame <= 0) frame = 0;
            }
            SetFrame(frame, FALSE);
        }
    }
    return CUISurface::Draw() ? 1 : 0;
}

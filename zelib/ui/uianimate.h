// A widget that plays the frames of its bitmap one after another, one step every
// (delay + 1) draws; forward it loops, backward it runs down to frame 0 and stays there.
#pragma once

#include "ui/uisurface.h"

class CUIAnimate : public CUISurface {
public:
    CUIAnimate() { Init(); }

    BOOL Draw() override;
    virtual void Init();

    void SetDelay(DWORD dwDraws) { m_dwDelay = dwDraws; }
    DWORD GetDelay() const { return m_dwDelay; }
    void Play() { m_bPlaying = 1; }
    void Stop() { m_bPlaying = 0; }
    BOOL IsPlaying() const { return m_bPlaying; }
    CUIAnimate* SetForward(BOOL bForward) {
        m_bForward = bForward;
        return this;
    }
    BOOL IsForward() const { return m_bForward; }

protected:
    DWORD m_dwDelay;
    DWORD m_dwCounter;
    BOOL m_bPlaying;
    BOOL m_bForward;
};

// A plain one-frame picture; also the base of the dialog.
#pragma once

#include "ui/uisurface.h"

class CUIImage : public CUISurface {
public:
    CUIImage() { Init(); }

protected:
    void Init() {
        m_nFrameCount = 1;
    }
};

// Named full-screen transitions between the picture on screen and the next one, played
// one step per frame. The scene starts one by name and calls DrawFrame as the last thing
// of its drawing every frame until IsRunning says false. Most effects write straight to
// the front buffer and clear g_bFlipEnable while they run, so the main loop does not
// present over them; they set it again when they end.
//
// Effects: "ZigZag", "ZoomIn", "SinWave", "LeftStreth", "CellRect", "Helix", "Mosaic",
// "RippleChange", "ChaosFly".
#pragma once

#include "draw/ddsurface.h"
#include "core/effect.h"
#include "core/flipenable.h"

// Initialise functions return true; step functions true to go on, false when finished.
typedef bool (*SWITCH_Func)();

// One tile of the effects that move pieces of the picture.
struct CScreenSwitchCell {
    int bDoneX, bDoneY, bMoving;
    int nStepX, nStepY;
    int nLayer, nLayerCount;
    RECT rcCurrent, rcTarget;
    int nKind;

    void SetRects(const RECT& current, const RECT& target) {
        rcCurrent = current;
        rcTarget = target;
    }
    void SetKind(int kind) { nKind = kind; }
    void SetSteps(int x, int y) {
        nStepX = x;
        nStepY = y;
    }
};

class CScreenSwitch : public CMemObject {
public:
    enum { MAX_SWITCHES = 32 };

    struct Entry {
        char szName[32];
        SWITCH_Func pInit;
        SWITCH_Func pStep;
    };

    CScreenSwitch();
    virtual ~CScreenSwitch();
    CScreenSwitch(const CScreenSwitch&) = delete;
    CScreenSwitch& operator=(const CScreenSwitch&) = delete;

    bool AddSwitch(const char* szName, SWITCH_Func pInit, SWITCH_Func pStep);
    // Ignored while an effect runs; a name not in the table does nothing.
    void Start(const char* szName);
    void Start(int n);
    void DrawFrame();
    // True exactly while an effect is under way.
    bool IsRunning() const { return m_nIndex != -1; }
    int GetIndex() const { return m_nIndex; }
    // Gamma fades of the whole screen; nothing without gamma control.
    void FadeIn();
    void FadeOut();
    bool HasGamma() const { return m_bGamma; }

private:
    void Begin(int n);

    int m_nIndex;
    bool m_bGamma;
    DDGAMMARAMP m_SavedRamp;
    Entry m_Entries[MAX_SWITCHES];
};

// The back buffer as it was when the running transition started.
extern CDDSurface g_SwitchSnapshot;

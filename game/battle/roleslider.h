// A number that rises from a fighter's picture and vanishes: the HP and MP changes and the
// poison damage. Each party panel and each enemy picture owns five, one per kind, each
// drawn from its own strip of ten digits.
#pragma once

#include "ui/uislider.h"

#define SLIDER_UP 0
#define SLIDER_DOWN 1
#define SLIDER_LEFT 2
#define SLIDER_RIGHT 3

// The five kinds, in the order the owners hold them.
#define SLIDER_HP_GAIN 0
#define SLIDER_HP_LOSS 1
#define SLIDER_MP_GAIN 2
#define SLIDER_MP_LOSS 3
#define SLIDER_POISON 4
#define SLIDER_KINDS 5

class CRoleSlider : public CUISlider {
public:
    CRoleSlider();

    // Nothing for an empty name; else the strip of 10 digits, 3 of them drawn.
    void Load(const char* szFile, BOOL bColorKey);
    void SetDirection(int nDirection) { m_nDirection = nDirection; }
    // Start and current position; the number moves there.
    void SetStart(int x, int y);
    void SetValue(int nValue) { SetNumber(nValue); }
    // 0 shows and sets the number moving, anything else hides it.
    void SetHidden(int bHidden);
    // One frame while shown: the number moves by its speed and, past its distance from the
    // start, stops at exactly that distance and hides; the frame it arrives is still drawn.
    void Update();
    // The widget destroyed, speed, distance and positions as new.
    void Release();

    int IsHidden() const { return m_bHidden; }
    int IsMoving() const { return m_bMoving; }
    POINT GetCurrent() const { return POINT{m_nCurX, m_nCurY}; }

private:
    void ResetMotion();

    int m_nSpeed;
    int m_nDistance;
    int m_nCurX, m_nCurY;
    int m_nStartX, m_nStartY;
    int m_bHidden;
    int m_bMoving;
    int m_nDirection;
};

// The five numbers of one fighter, loaded from "menu\blood\" and hidden, rising.
struct ROLE_Sliders {
    CRoleSlider m_Sliders[SLIDER_KINDS];

    void Load();
    void Release();
    void Update();
    // The number of a kind shown from (x, y).
    void Show(int nKind, int x, int y, int nValue);
    // Shows a change of HP or MP from (x, y): the gain kind above 0, the loss kind with
    // its magnitude below 0, nothing at 0.
    void ShowChange(int nGainKind, int x, int y, int nChange);
};

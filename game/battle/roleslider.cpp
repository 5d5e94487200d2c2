/*
 * Moves a number a few pixels a frame away from a start point and hides it once it has gone its
 * distance. The owner loads its five numbers once, which leaves them hidden, then starts one with
 * Show or ShowChange and calls Update each frame. Show sets the start point and value before it
 * clears the hidden flag, because clearing that flag sets the number moving.
 */
#include "battle/roleslider.h"

#include <climits>

namespace {

constexpr int kSpeed = 3;
constexpr int kDistance = 80;
constexpr int kDigitFrames = 10;
constexpr int kDigitCells = 3;
constexpr COLORREF kKeyGreen = 0x00FF00;

const char* const kSliderPictures[SLIDER_KINDS] = {
    "menu\\blood\\upblood.bmp", "menu\\blood\\downblood.bmp", "menu\\blood\\upmagic.bmp",
    "menu\\blood\\downmagic.bmp", "menu\\blood\\poisonblood.bmp",
};

}  // namespace

CRoleSlider::CRoleSlider() : m_bHidden(0), m_bMoving(0), m_nDirection(SLIDER_UP) { ResetMotion(); }

// Leaves the hidden and moving flags and the direction alone, so Release does not change them.
void CRoleSlider::ResetMotion() {
    m_nSpeed = kSpeed;
    m_nDistance = kDistance;
    m_nCurX = m_nCurY = m_nStartX = m_nStartY = 0;
}

void CRoleSlider::Load(const char* szFile, BOOL bColorKey) {
    if (!szFile || !szFile[0]) return;
    if (!Create(szFile, bColorKey)) return;
    SetFrameCount(kDigitFrames);
    SetDigitCount(kDigitCells);
}

void CRoleSlider::SetStart(int x, int y) {
    m_nStartX = m_nCurX = x;
    m_nStartY = m_nCurY = y;
    SetPosition(x, y);
}

void CRoleSlider::SetHidden(int bHidden) {
    m_bHidden = bHidden;
    m_bMoving = bHidden ? 0 : 1;
}

void CRoleSlider::Update() {
    if (m_bHidden) return;
    if (m_bMoving) {
        // Up, down, left, right.
        static const int kStepX[4] = {0, 0, -1, 1};
        static const int kStepY[4] = {-1, 1, 0, 0};
        if (m_nDirection >= SLIDER_UP && m_nDirection <= SLIDER_RIGHT) {
            const int dx = kStepX[m_nDirection], dy = kStepY[m_nDirection];
            m_nCurX += dx * m_nSpeed;
            m_nCurY += dy * m_nSpeed;
            // The distance along the direction, positive whichever way it goes. With speed 3 and
            // distance 80 it is 78 after 26 frames and 81 after 27, so the 27th frame is set back
            // to 80 and is the last one drawn.
            const int travelled = (m_nCurX - m_nStartX) * dx + (m_nCurY - m_nStartY) * dy;
            if (travelled > m_nDistance) {
                m_nCurX = m_nStartX + dx * m_nDistance;
                m_nCurY = m_nStartY + dy * m_nDistance;
                SetHidden(1);
            }
        }
        // The frame it arrives at the end is still drawn, where it arrived.
        SetPosition(m_nCurX, m_nCurY);
    }
    Draw();
}

void CRoleSlider::Release() {
    Destroy();
    // The widget's own settings too (frames in a row): the base's Destroy forgets them.
    CUISlider::Init();
    ResetMotion();
}

void ROLE_Sliders::Load() {
    for (int i = 0; i < SLIDER_KINDS; ++i) {
        CRoleSlider& s = m_Sliders[i];
        s.Load(kSliderPictures[i], 1);
        s.SetColorKey(kKeyGreen);
        s.SetDirection(SLIDER_UP);
        s.SetHidden(1);
    }
}

void ROLE_Sliders::Release() {
    for (CRoleSlider& s : m_Sliders) s.Release();
}

void ROLE_Sliders::Update() {
    for (CRoleSlider& s : m_Sliders) s.Update();
}

void ROLE_Sliders::Show(int nKind, int x, int y, int nValue) {
    if (nKind < 0 || nKind >= SLIDER_KINDS) return;
    CRoleSlider& s = m_Sliders[nKind];
    s.SetStart(x, y);
    s.SetValue(nValue);
    s.SetHidden(0);
}

void ROLE_Sliders::ShowChange(int nGainKind, int x, int y, int nChange) {
    // A loss kind must directly follow its gain kind, as 1 follows 0 and 3 follows 2. The lowest
    // int has no positive counterpart, so it is shown as INT_MAX and not negated.
    if (nChange > 0)
        Show(nGainKind, x, y, nChange);
    else if (nChange < 0)
        Show(nGainKind + 1, x, y, nChange == INT_MIN ? INT_MAX : -nChange);
}

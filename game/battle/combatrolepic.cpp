/*
 * Shows a party member's fighter on screen as a panel with a head, three kinds of value bars with
 * their numbers, a pointer and rising change numbers. The fighter's working record is the source:
 * after a change, the display operations hand its values to the bars as targets, and each Update
 * moves the bars a step and prints the value they currently show. Build makes the panel, SetSlot
 * then gives it its place and its two backgrounds, and a change of form runs through both again. A
 * panel part whose picture is missing is left out, except for the panel's own picture, without
 * which the build fails.
 */
#include "battle/combatrolepic.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "menukit/menuini.h"
#include "core/gamefont.h"

namespace {

constexpr COLORREF kKeyGreen = 0x00FF00;
constexpr COLORREF kValueColour = 0x4080FF;
constexpr int kPanelNames = 13;
// A head this high or higher stands at the panel's top edge.
constexpr int kTallHead = 71;

// Returns 0 for an empty name or a failed Create and leaves the colour key unset; callers either
// give up or do without the widget.
BOOL CreateKeyed(CUISurface& widget, const char* name, int frames) {
    widget.SetFrameCount(frames);
    if (!name[0] || !widget.Create(name, 1, DDSURF_SYSTEMMEMORY)) return 0;
    widget.SetColorKey(kKeyGreen);
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- bar

void CRoleBar::SetNow(int nValue, int nMax) {
    m_nShown = m_nTarget = nValue;
    m_nMax = nMax;
    m_nStep = 0;
    Redraw();
}

// The step is a tenth of the way, rounded toward zero but at least 1: from 100 to 55 it is -4, so
// eleven steps reach 56 and the twelfth lands on 55. A new target set midway starts from the value
// shown at that moment.
void CRoleBar::AnimateTo(int nValue, int nMax) {
    m_nTarget = nValue;
    m_nMax = nMax;
    const int64_t difference = static_cast<int64_t>(m_nTarget) - m_nShown;
    int64_t step = difference / 10;
    if (step == 0) step = difference > 0 ? 1 : -1;
    m_nStep = static_cast<int>(step);
}

void CRoleBar::Step() {
    if (m_nShown != m_nTarget) {
        // The distance is taken in 64 bits, since the difference of two ints may not fit in an
        // int.
        const int64_t left = static_cast<int64_t>(m_nTarget) - m_nShown;
        const int64_t magnitude = left < 0 ? -left : left;
        const int64_t step = m_nStep < 0 ? -static_cast<int64_t>(m_nStep) : m_nStep;
        // Straight to the target when it is nearer than a step (or the step points away).
        if (magnitude <= step || (left > 0) != (m_nStep > 0))
            m_nShown = m_nTarget;
        else
            m_nShown += m_nStep;
    }
    Redraw();
}

void CRoleBar::Redraw() {
    // The value goes on counting in Step even when the bar has no picture, so the number beside it
    // stays right.
    if (!IsCreated()) return;
    // The clean background comes back first; otherwise a shrinking bar would leave its old, longer
    // fill behind. An empty bar or a maximum of 0 stops after this, before the division.
    RestoreBackground();
    if (m_nShown <= 0 || m_nMax <= 0) return;
    const int64_t percent = static_cast<int64_t>(m_nShown) * 100 / m_nMax;
    SetPercent(static_cast<int>(std::min<int64_t>(percent, 100)));
}

// ---------------------------------------------------------------- panel

CRoleStatusPanel::CRoleStatusPanel()
    : m_szNormal{}, m_szActive{}, m_szHead{}, m_szBars{}, m_szLabel{}, m_szText{}, m_bActive(0), m_szRoleName{},
      m_nSlot(0) {}

CRoleStatusPanel::~CRoleStatusPanel() { Release(); }

int CRoleStatusPanel::Build(int nRoleId, const char* szName) {
    // Lets a built panel be built again for another form. The slot number outlives the Release,
    // but the position and both backgrounds do not, so SetSlot must follow.
    Release();
    char names[kPanelNames][128];
    if (MENU_ReadIniValues("SIGLE_ROLE", "NAME", names[0], sizeof names[0], kPanelNames) == 0) {
        (DEBUG_Assert)("readbmp_err", __FILE__, __LINE__, nullptr);
        return 0;
    }
    // The order of the names is fixed: PANEL_SLOTS normal backgrounds, as many active ones, then
    // the text picture at 8, the bars from 9 and the label at 12. A change to PANEL_SLOTS or
    // PANEL_BARS has to move these places and kPanelNames too.
    for (int i = 0; i < PANEL_SLOTS; ++i) {
        std::memcpy(m_szNormal[i], names[i], 128);
        std::memcpy(m_szActive[i], names[PANEL_SLOTS + i], 128);
    }
    std::memcpy(m_szText, names[8], 128);
    for (int i = 0; i < PANEL_BARS; ++i) std::memcpy(m_szBars[i], names[9 + i], 128);
    std::memcpy(m_szLabel, names[12], 128);
    std::snprintf(m_szHead, sizeof m_szHead, PANEL_HEAD_FORMAT, nRoleId);
    std::snprintf(m_szRoleName, sizeof m_szRoleName, "%s", szName ? szName : "");

    if (!CreateKeyed(m_Dialog, m_szNormal[0], 1)) return 0;
    m_Dialog.SetPosition(19, 389);
    m_Dialog.SetOpenStyle(UIDS_SHOW);
    m_Dialog.SetCloseStyle(UIDS_HIDE);

    if (CreateKeyed(m_Head, m_szHead, 1)) {
        int w = 0, h = 0;
        m_Head.GetSize(&w, &h);
        m_Head.SetPosition(20, h < kTallHead ? 5 : 0);
        m_Dialog.AddControl(&m_Head);
    }
    for (int i = 0; i < PANEL_BARS; ++i) {
        if (CreateKeyed(m_Labels[i], m_szLabel, 1)) {
            // Rows stand 13 apart, so row 1 has its label at 70, its bar at 71 and its number at
            // 69.
            m_Labels[i].SetPosition(1, 57 + 13 * i);
            m_Dialog.AddControl(&m_Labels[i]);
        }
        // The bar's own Create keeps the full width that the fills are cut from.
        if (m_szBars[i][0] && m_Bars[i].Create(m_szBars[i], 1)) {
            m_Bars[i].SetColorKey(kKeyGreen);
            m_Bars[i].SetVertical(0);
            // Redraw restores this saved background before each fill.
            m_Bars[i].SetSaveBackground(1);
            m_Bars[i].SetPosition(9, 58 + 13 * i);
            m_Bars[i].Enable(0);
            m_Dialog.AddControl(&m_Bars[i]);
        }
    }
    for (int i = 0; i < PANEL_BARS; ++i) {
        CUIList& text = m_Values[i];
        if (!m_szText[0] || !text.Create(m_szText, 1)) continue;
        text.SetColorKey(kKeyGreen);
        text.SetFrameCount(1);
        text.SetSaveBackground(1);
        text.Enable(0);
        text.SetPosition(110, 56 + 13 * i);
        text.SetFont(&g_FontArial14);
        text.SetNormalColor(kValueColour);
        text.SetTextPos(0, 0);
        m_Dialog.AddControl(&text);
    }
    return 1;
}

void CRoleStatusPanel::PaintBackground(CUISurface& background) {
    if (!m_Dialog.IsCreated() || !background.IsCreated()) return;
    int w = 0, h = 0;
    background.GetSize(&w, &h);
    RECT all{0, 0, w, h};
    // The background is copied straight onto the dialog's own surface, over the controls already
    // drawn there. Pixels in the key colour are not copied.
    m_Dialog.GetSurface()->BltSurface(0, 0, background.GetSurface()->GetSurface(), &all,
                                      DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    // Everything on the panel draws again over the new picture; the bars and the texts
    // first take their saved backgrounds from it.
    if (m_Head.IsCreated()) m_Head.Draw();
    for (CUISurface& label : m_Labels)
        if (label.IsCreated()) label.Draw();
    for (CRoleBar& bar : m_Bars) {
        if (!bar.IsCreated()) continue;
        bar.SetDialog(&m_Dialog);
        bar.Redraw();
    }
    for (CUIList& text : m_Values) {
        if (!text.IsCreated()) continue;
        text.SetDialog(&m_Dialog);
        text.Draw();
    }
    m_Dialog.SetDirty(1);
}

void CRoleStatusPanel::SetSlot(int nSlot) {
    if (nSlot < 0 || nSlot >= PANEL_SLOTS) return;
    m_nSlot = nSlot;
    // Slots are 153 apart: slot 0 stands at x 19, slot 1 at 172.
    m_Dialog.SetPosition(19 + 153 * nSlot, 362);
    m_Background.Destroy();
    m_ActiveBackground.Destroy();
    CreateKeyed(m_Background, m_szNormal[nSlot], 1);
    CreateKeyed(m_ActiveBackground, m_szActive[nSlot], 1);
    PaintBackground(m_Background);
}

void CRoleStatusPanel::SetActive(int nFlag) {
    const int want = nFlag == 1 ? 1 : 0;
    // The picture's Update calls this each time, so the panel is repainted only when the flag
    // really changes.
    if (m_bActive == want) return;
    m_bActive = want;
    PaintBackground(want ? m_ActiveBackground : m_Background);
}

void CRoleStatusPanel::SetBarNow(int i, int v, int max) {
    m_Bars[i].SetNow(v, max);
    ShowValue(i);
}

void CRoleStatusPanel::ShowValue(int i) {
    CUIList& text = m_Values[i];
    if (!text.IsCreated()) return;
    char value[16];
    // Prints the value the bar shows now, not its target, so the digits count along with the bar.
    std::snprintf(value, sizeof value, "%3d", m_Bars[i].GetShown());
    if (std::strcmp(value, text.GetText()) == 0) return;
    // From the clean picture: the old digits must not show through the new ones.
    text.RestoreBackground();
    text.SetText(value);
}

void CRoleStatusPanel::Update() {
    for (int i = 0; i < PANEL_BARS; ++i) {
        m_Bars[i].Step();
        ShowValue(i);
    }
    m_Dialog.Update(0);
}

void CRoleStatusPanel::Release() {
    for (CUIList& text : m_Values) {
        text.SetText("");
        text.Destroy();
    }
    for (int i = 0; i < PANEL_BARS; ++i) {
        m_Bars[i].Destroy();
        m_Labels[i].Destroy();
    }
    m_Head.Destroy();
    m_Background.Destroy();
    m_ActiveBackground.Destroy();
    m_Dialog.Destroy();
    // With the flag cleared, the next SetActive(1) after a rebuild counts as a change and paints
    // the active background.
    m_bActive = 0;
}

// ---------------------------------------------------------------- party picture

CCombatRolePic::CCombatRolePic() = default;

CCombatRolePic::~CCombatRolePic() { Release(); }

// Clears the fighter's values only; the panel, the numbers and the pointer stay until Release.
void CCombatRolePic::Reset() { CCombatRole::Reset(); }

int CCombatRolePic::LoadPictures(const CRoleRecord* record) {
    // The record has to be loaded first, because Build takes the role number and the name from the
    // working copy. A failure of either gives everything back and clears the fighter.
    if (!LoadFromRecord(record) || !m_Panel.Build(m_Work.m_nId, m_Work.m_szName)) {
        Release();
        return 0;
    }
    SetBarsNow();
    m_Numbers.Load();
    // Four frames side by side.
    m_Pointer.SetFrameCount(4);
    m_Pointer.SetFramesStacked(0);
    if (m_Pointer.Create(PANEL_POINTER_PICTURE, 1, DDSURF_SYSTEMMEMORY)) {
        m_Pointer.SetColorKey(kKeyGreen);
        m_Pointer.SetDelay(3);
        m_Pointer.Play();
    }
    m_nSide = COMBAT_SIDE_PARTY;
    return 1;
}

void CCombatRolePic::SetSlot(int nSlot) {
    if (nSlot < 0 || nSlot >= PANEL_SLOTS) return;
    // The panel moves first, since the position read below is the dialog's.
    m_Panel.SetSlot(nSlot);
    int x = 0, y = 0, w = 0, h = 0, pw = 0, ph = 0;
    GetPosition(&x, &y);
    GetSize(&w, &h);
    m_Pointer.GetSize(&pw, &ph);
    // Centres one frame over the panel: pw spans four frames, so pw / 8 is half a frame. With x
    // 172, w 100 and pw 80 the pointer stands at 212.
    m_Pointer.SetPosition(x + w / 2 - pw / 8, y - 10);
}

void CCombatRolePic::ReopenPanel() {
    CUIMDialog* dialog = m_Panel.GetDialog();
    // Only a fully closed panel is opened; one on its way in or out is left to finish.
    if (dialog->IsCreated() && dialog->GetState() == UIDS_CLOSED) dialog->Open(-1, -1, -1);
}

void CCombatRolePic::ClosePanel() {
    CUIMDialog* dialog = m_Panel.GetDialog();
    if (dialog->IsCreated() && dialog->GetState() == UIDS_OPEN) dialog->Close(0);
}

void CCombatRolePic::GetPosition(int* x, int* y) { m_Panel.GetDialog()->GetPosition(x, y); }

void CCombatRolePic::GetSize(int* w, int* h) { m_Panel.GetDialog()->GetSize(w, h); }

int CCombatRolePic::Update() {
    m_Panel.SetActive(m_bActive == 1 ? 1 : 0);
    m_Panel.Update();
    m_Numbers.Update();
    // Drawn last, so the pointer lies over the panel and the numbers.
    if (m_bPointed == 1) return m_Pointer.Draw();
    return m_bPointed;
}

void CCombatRolePic::Release() {
    m_Panel.Release();
    m_Numbers.Release();
    m_Pointer.Destroy();
    CCombatRole::Reset();
}

void CCombatRolePic::SetBarsNow() {
    m_Panel.SetHPNow(m_Work.m_nHP, m_Work.m_nMaxHP);
    m_Panel.SetMPNow(m_Work.m_nMP, m_Work.m_nMaxMP);
    m_Panel.SetRageNow(m_Work.m_nRage, m_Work.m_nMaxRage);
}

void CCombatRolePic::NumberStart(int* x, int* y) {
    int w = 0, h = 0;
    GetPosition(x, y);
    GetSize(&w, &h);
    *x += w / 2;
    *y -= 20;
}

void CCombatRolePic::ShowHPChange() {
    int x = 0, y = 0;
    NumberStart(&x, &y);
    // Both the HP and the MP bar move here, while ShowMPChange only shows a number; the rage bar
    // is moved by GainRage. The number is working minus backup, so it must be shown before
    // SaveRestore(1) levels the two.
    m_Panel.AnimateHP(m_Work.m_nHP, m_Work.m_nMaxHP);
    m_Panel.AnimateMP(m_Work.m_nMP, m_Work.m_nMaxMP);
    m_Numbers.ShowChange(SLIDER_HP_GAIN, x, y, GetHPChange());
}

void CCombatRolePic::ShowMPChange() {
    int x = 0, y = 0;
    NumberStart(&x, &y);
    m_Numbers.ShowChange(SLIDER_MP_GAIN, x, y, GetMPChange());
}

void CCombatRolePic::GainRage() {
    ApplyRageRule();
    m_Panel.AnimateRage(m_Work.m_nRage, m_Work.m_nMaxRage);
}

int CCombatRolePic::PoisonTick() {
    const int left = CCombatRole::PoisonTick();
    // The number shown is the HP left, not the HP lost: 100 shows 90. A tick that ends at 0 shows
    // nothing.
    if (left > 0) {
        int x = 0, y = 0;
        NumberStart(&x, &y);
        m_Numbers.Show(SLIDER_POISON, x, y, left);
    }
    return left;
}

int CCombatRolePic::Reload(int nMode) {
    if (!CCombatRole::Reload(nMode)) return 0;
    const int slot = m_Panel.GetSlot();
    // A panel that cannot be built for the new form stays away; the fighter fights on.
    if (!m_Panel.Build(m_Work.m_nId, m_Work.m_szName)) return 1;
    // The new form's values appear at once, without the bars counting up from empty. SetSlot then
    // moves the panel from Build's starting place back to the member's slot and makes its
    // backgrounds before it opens.
    SetBarsNow();
    SetSlot(slot);
    ReopenPanel();
    return 1;
}

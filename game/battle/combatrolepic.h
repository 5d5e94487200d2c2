// A party member shown as a panel along the bottom of the screen: the head picture, three
// labelled bars for HP, MP and rage with their values, and a background that changes
// while the member acts. The battle shows four in party slots 0 to 3; the shops and the
// system menu load the same panels to show the party.
//
// The panel's pictures are the thirteen NAME values of the SIGLE_ROLE section of
// "Pictures\QEL_Menu.ini": four normal backgrounds (one per slot), four active ones, the
// value texts' picture, the HP, MP and rage bars and the bars' label.
#pragma once

#include "battle/combatrole.h"
#include "battle/roleslider.h"
#include "ui/uianimate.h"
#include "ui/uilist.h"
#include "ui/uimdialog.h"
#include "ui/uiprogress.h"

#define PANEL_SLOTS 4
#define PANEL_BARS 3  // HP, MP, rage
#define PANEL_POINTER_PICTURE "menu\\blood\\RolePointer.bmp"
#define PANEL_HEAD_FORMAT "menu\\RolePic\\head_%d.bmp"

// A bar that shows a value of a maximum and walks toward a new value in about ten steps.
class CRoleBar : public CUIProgress {
public:
    CRoleBar() : m_nMax(0), m_nShown(0), m_nTarget(0), m_nStep(0) {}

    // Shown and target become the value at once.
    void SetNow(int nValue, int nMax);
    // The target becomes the value; each Step moves a tenth of the way, at least 1.
    void AnimateTo(int nValue, int nMax);
    // One step toward the target, then the bar redrawn over its saved background: empty
    // at 0 or below and whenever the maximum is 0.
    void Step();

    int GetMax() const { return m_nMax; }
    int GetShown() const { return m_nShown; }
    int GetTarget() const { return m_nTarget; }
    int GetStep() const { return m_nStep; }
    // The bar's area back to its saved background, then the fill of the shown value.
    void Redraw();

private:

    int m_nMax;
    int m_nShown;
    int m_nTarget;
    int m_nStep;
};

class CRoleStatusPanel : public CMemObject {
public:
    CRoleStatusPanel();
    ~CRoleStatusPanel();
    CRoleStatusPanel(const CRoleStatusPanel&) = delete;
    CRoleStatusPanel& operator=(const CRoleStatusPanel&) = delete;

    // The panel for a role number: 1, or 0 when the pictures' names or the panel's own
    // picture are missing.
    int Build(int nRoleId, const char* szName);
    // Slot 0..3: the panel moves to (19 + 153 i, 362) and takes that slot's backgrounds.
    void SetSlot(int nSlot);
    // 1 shows the slot's active background, anything else the normal one.
    void SetActive(int nFlag);
    void SetHPNow(int v, int max) { SetBarNow(0, v, max); }
    void SetMPNow(int v, int max) { SetBarNow(1, v, max); }
    void SetRageNow(int v, int max) { SetBarNow(2, v, max); }
    void AnimateHP(int v, int max) { m_Bars[0].AnimateTo(v, max); }
    void AnimateMP(int v, int max) { m_Bars[1].AnimateTo(v, max); }
    void AnimateRage(int v, int max) { m_Bars[2].AnimateTo(v, max); }
    // The bars step, the value texts follow them, the dialog draws.
    void Update();
    void Release();

    CUIMDialog* GetDialog() { return &m_Dialog; }
    CDDSurface* GetDialogSurface() { return m_Dialog.GetSurface(); }
    CUISurface* GetHead() { return &m_Head; }
    CRoleBar* GetBar(int i) { return i >= 0 && i < PANEL_BARS ? &m_Bars[i] : nullptr; }
    CUIList* GetValueText(int i) { return i >= 0 && i < PANEL_BARS ? &m_Values[i] : nullptr; }
    int GetSlot() const { return m_nSlot; }
    int IsActive() const { return m_bActive; }
    const char* GetRoleName() const { return m_szRoleName; }

private:
    void SetBarNow(int i, int v, int max);
    // The value text of bar i: its shown value, padded to three characters.
    void ShowValue(int i);
    // The background copied into the dialog's picture over the keyed parts; the texts
    // take their new background and everything on it redraws.
    void PaintBackground(CUISurface& background);

    char m_szNormal[PANEL_SLOTS][128];
    char m_szActive[PANEL_SLOTS][128];
    char m_szHead[128];
    char m_szBars[PANEL_BARS][128];
    char m_szLabel[128];
    char m_szText[128];
    int m_bActive;
    char m_szRoleName[128];
    CUIMDialog m_Dialog;
    CUISurface m_Background;
    CUISurface m_ActiveBackground;
    CUISurface m_Head;
    CRoleBar m_Bars[PANEL_BARS];
    CUISurface m_Labels[PANEL_BARS];
    CUIList m_Values[PANEL_BARS];
    int m_nSlot;
};

class CCombatRolePic : public CCombatRole {
public:
    CCombatRolePic();
    ~CCombatRolePic() override;

    void Reset() override;
    // The fighter switches form (see CCombatRole) and its panel is built again for the new
    // record in the same slot, bars set at once, and reopened. 0, nothing changed, when the
    // form is not found.
    int Reload(int nMode) override;
    // One frame: the background follows the active flag, the bars step and the panel
    // draws; the pointer while the member is pointed at. The pointer's draw result, or
    // the pointed flag.
    int Update() override;
    // From the panel's top middle, 20 above: the HP change rises as a gain or a loss and
    // the HP and MP bars walk to the present values.
    void ShowHPChange() override;
    // The MP change rises; the bars stay.
    void ShowMPChange() override;
    // A loss of HP grants an eighth of it as rage, at least 1, never past the maximum;
    // the rage bar walks there.
    void GainRage() override;
    // The poison's tick; the HP left rises as the poison number.
    int PoisonTick() override;

    // The record into the combatant and its panel built with the bars set at once, the
    // pointer made. 0, with everything reset, when the record or the panel fails.
    int LoadPictures(const CRoleRecord* record);
    // Slot 0..3 for the panel, the pointer above it; other values do nothing.
    void SetSlot(int nSlot);
    void ReopenPanel();
    void ClosePanel();
    void GetPosition(int* x, int* y);
    void GetSize(int* w, int* h);
    void Release();

    CRoleStatusPanel* GetPanel() { return &m_Panel; }
    CUIAnimate* GetPointer() { return &m_Pointer; }
    CRoleSlider* GetNumber(int nKind) {
        return nKind >= 0 && nKind < SLIDER_KINDS ? &m_Numbers.m_Sliders[nKind] : nullptr;
    }

private:
    // Where the numbers start: the panel's top middle, 20 above.
    void NumberStart(int* x, int* y);
    void SetBarsNow();

    CRoleStatusPanel m_Panel;
    ROLE_Sliders m_Numbers;
    CUIAnimate m_Pointer;
};

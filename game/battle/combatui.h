// The battle screen: everything a battle shows. It owns the four party panels and the
// three enemy pictures (the fighters the logic keeps on its field), the attack animation,
// the end dialog, the message box, the auto-combat sign, the speech bubble and the command
// menu, whose own dialog is the full-screen battle background; it counts the money the
// enemies bring.
//
// Layers, bottom to top: background, enemies, panels, auto-combat sign and message box and
// speech bubble, attack animation, command menu, end dialog.
#pragma once

#include "battle/enemypic.h"
#include "battle/combatmenu.h"
#include "battle/combatrolepic.h"
#include "battle/combatview.h"
#include "menukit/menubase.h"
#include "menukit/talkdialog.h"

class CAttackAni;

#define COMBAT_END_PICTURE "menu\\combatmenu\\CombatEnddlg.bmp"
#define COMBAT_MESSAGE_PICTURE "menu\\combatmenu\\talkdlg.bmp"
#define COMBAT_AUTO_PICTURE "menu\\combatmenu\\autocombatdlg.bmp"
#define COMBAT_SOUND_FOLDER "SoundEffect\\GfcSound\\"

class CCombatUI : public CCombatView {
public:
    CCombatUI();
    ~CCombatUI() override;

    int Init(const char* szBackground) override;
    void Release() override;
    void Draw() override;
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    CCombatRole* AddRolePic(const CRoleRecord* record) override;
    CCombatRole* AddEnemyPic(int nRoleId) override;
    void LayoutEnemies() override;
    void StartEnemyDeath(int nBattleId) override;
    CCombatRole* GetRolePic(int i) override;
    CCombatRole* GetEnemyPic(int i) override;
    CCombatRole* FindRolePic(int nBattleId) override;
    CCombatRole* FindEnemyPic(int nBattleId) override;
    POINT GetCombatantCentre(int nBattleId) override;
    int GetBattleMoney() const override { return m_nMoney; }

    int LoadAttackAni(const char* szName, int x, int y) override;
    int IsHitFrame() override;
    int IsAnimationEnded() override { return m_bAniEnded; }

    void ShowMessage(const char* szText) override;
    void HideMessage() override;
    void Speak(int nBattleId, const char* szText) override;
    int CloseSpeech() override;
    void ShowAutoCombat() override;
    void HideAutoCombat() override;
    void ShowEndDialog(int nResult) override;
    void CloseEndDialog() override;

    void OpenCommandMenu() override;
    void SetDisableKeys(const int* pKeys) override;
    int GetDisableKey(int i) const override;

    // ---- what the tests look at
    CCombatRolePic* GetPanel(int i) { return i >= 0 && i < COMBAT_PARTY_PANELS ? &m_Party[i] : nullptr; }
    CCombatEnemyPic* GetEnemy(int i) { return i >= 0 && i < COMBAT_ENEMY_PICTURES ? &m_Enemies[i] : nullptr; }
    int GetLayoutCount() const { return m_nLayout; }
    CAttackAni* GetAttackAni() { return m_pAni; }
    CUIMDialog* GetMessageBox() { return &m_MessageBox; }
    CUIMDialog* GetAutoSign() { return &m_AutoSign; }
    CUIMDialog* GetEndDialog() { return &m_EndDialog; }
    CTalkDialog* GetSpeech() { return &m_Speech; }
    int GetSpeaker() const { return m_nSpeaker; }
    CCombatMenu* GetMenu() { return &m_Menu; }

private:
    // Battle money, layout count, animation, flags and speaker back to none.
    void Clear();
    int EnemySlot(int nBattleId) const;
    // The slot of the picture whose fade-out reported the id: the one StartEnemyDeath
    // started, never a newcomer of the same id; -1 when none.
    int LeavingSlot(int nBattleId) const;
    // The speaker stops acting and the logic goes on.
    void ReleaseSpeaker();
    // A menu key for the bubble: it takes one pressed after the bubble stood open, and each
    // press does one thing (types the rest, turns the page, closes it). 1 when it closed.
    int SpeechTakesKey();
    // Text with its shadow into a dialog's picture.
    static void DrawShadowed(CUIMDialog& dialog, const char* szText, int x, int y, int shadowDX, COLORREF crText);
    static void WipeWith(CUIMDialog& dialog, CUISurface& clean);

    CCombatRolePic m_Party[COMBAT_PARTY_PANELS];
    int m_nMoney;
    int m_nLayout;
    CCombatEnemyPic m_Enemies[COMBAT_ENEMY_PICTURES];
    // 1 from an enemy picture's death start until its fade-out has ended.
    int m_bLeaving[COMBAT_ENEMY_PICTURES];
    CAttackAni* m_pAni;
    CUIMDialog m_MessageBox;
    CUISurface m_MessageClean;
    CUIMDialog m_AutoSign;
    CTalkDialog m_Speech;
    // A key held from before the bubble stood open (the one that read the last page before
    // the battle) and its repeats would close it before it is seen.
    CFreshKey m_SpeechKey;
    int m_nSpeaker;
    CUIMDialog m_EndDialog;
    // The end dialog closes on a key pressed after it stood open, not on the command
    // key still held from the last turn.
    CFreshKey m_EndKey;
    CCombatMenu m_Menu;
    int m_nKeys[COMBAT_DISABLE_KEYS];
    int m_bHit;
    int m_bAniEnded;
    // Messages are taken once Init has run.
    bool m_bInit = false;
};

// The screen the battle's objects are made with in the game.
CCombatView* COMBAT_MakeScreen();

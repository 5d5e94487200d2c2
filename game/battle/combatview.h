// What the battle logic sees of the battle screen: the pictures of the fighters, the attack
// animation it waits on, the dialogs, the command menu. The screen proper implements it;
// CCombatLogView (combatlogview.h) stands in for it where no picture is drawn and records
// every call instead.
//
// The screen owns the fighters: AddRolePic and AddEnemyPic hand back the combatant that the
// logic then keeps on its field. Enemy pictures post 2024 (entry over) and 2025 (gone) with
// the enemy's battle id to the main window; the screen's own dialogs post the same messages
// with their ids, which no enemy may take (see COMBAT_IsReservedId).
#pragma once

#include "platform/win.h"
#include "tools/debugapi.h"

class CCombatRole;
class CRoleRecord;

// Ids of the screen's dialogs and timers.
#define COMBAT_MESSAGE_ID 777     // the message box and its closing timer
#define COMBAT_MESSAGE_MS 1500    // the message box closes this long after it has opened
#define COMBAT_END_DIALOG_ID 888  // the end dialog; its 2025 ends the battle
#define COMBAT_SPEECH_ID 999      // the speech bubble and its typing timer
#define COMBAT_COMMAND_LIST_ID 4100
#define COMBAT_ITEM_LIST_ID 4200

// The end dialog's headings.
#define COMBAT_END_VICTORY 1
#define COMBAT_END_DEFEAT 2
#define COMBAT_END_OTHER 3

#define COMBAT_PARTY_PANELS 4
#define COMBAT_ENEMY_PICTURES 3
#define COMBAT_DISABLE_KEYS 7
// The disable key that forbids the escape entry.
#define COMBAT_KEY_ESCAPE 5

class CCombatView : public CMemObject {
public:
    CCombatView() = default;
    virtual ~CCombatView() = default;
    CCombatView(const CCombatView&) = delete;
    CCombatView& operator=(const CCombatView&) = delete;

    // Builds the screen over the background picture: 1, or 0 when it cannot show a battle.
    virtual int Init(const char* szBackground) = 0;
    // Gives back every picture and dialog; harmless when repeated.
    virtual void Release() = 0;
    // One frame of update and drawing, after the script and logic steps.
    virtual void Draw() = 0;
    // Window messages while the battle runs (after the script's timer handler).
    virtual int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    // ---- the fighters
    // The first free party panel that loads the record; null when none does.
    virtual CCombatRole* AddRolePic(const CRoleRecord* record) = 0;
    // The first free enemy picture that loads role id (ids below 1: null); its money joins
    // the battle money and the logic's acting flag goes to 1 until its entry has played.
    virtual CCombatRole* AddEnemyPic(int nRoleId) = 0;
    // Reopens the living panels and places the enemies, each starting its entry.
    virtual void LayoutEnemies() = 0;
    // The enemy's death sequence; its 2025 comes when it has left.
    virtual void StartEnemyDeath(int nBattleId) = 0;
    // Slot 0..3 / 0..2, or battle id; null for a free slot or an unknown id.
    virtual CCombatRole* GetRolePic(int i) = 0;
    virtual CCombatRole* GetEnemyPic(int i) = 0;
    virtual CCombatRole* FindRolePic(int nBattleId) = 0;
    virtual CCombatRole* FindEnemyPic(int nBattleId) = 0;
    // The centre of a fighter's picture, panels first; (0, 0) for an unknown id.
    virtual POINT GetCombatantCentre(int nBattleId) = 0;
    // The sum of the money of every enemy added in this battle.
    virtual int GetBattleMoney() const = 0;

    // ---- the attack animation
    // 1 when the animation loaded and plays at (x, y); 0 when it cannot.
    virtual int LoadAttackAni(const char* szName, int x, int y) = 0;
    // 1 from the hit frame until the animation ends; 0 while it is stopped.
    virtual int IsHitFrame() = 0;
    // 1 once the animation has shown its last frame.
    virtual int IsAnimationEnded() = 0;

    // ---- dialogs
    virtual void ShowMessage(const char* szText) = 0;
    virtual void HideMessage() = 0;
    virtual void Speak(int nBattleId, const char* szText) = 0;
    // 1 when it closed a finished bubble; an unfinished one is hurried and gives 0.
    virtual int CloseSpeech() = 0;
    virtual void ShowAutoCombat() = 0;
    virtual void HideAutoCombat() = 0;
    // COMBAT_END_VICTORY (the rewards are given: COMBAT_GiveRewards), COMBAT_END_DEFEAT or
    // another value. Its closing (2025 with COMBAT_END_DIALOG_ID) ends the battle.
    virtual void ShowEndDialog(int nResult) = 0;
    virtual void CloseEndDialog() = 0;

    // ---- the command menu
    // The current party member needs a command: the menu opens for it. The chosen line runs
    // through the command table with the script state set to running; the escape entry sets
    // the state over and posts 2025 with COMBAT_END_DIALOG_ID; auto-combat sets the logic's
    // flag.
    virtual void OpenCommandMenu() = 0;
    // The battle's seven disable keys (null: all 0) and one of them (0 outside 0..6).
    virtual void SetDisableKeys(const int* pKeys) = 0;
    virtual int GetDisableKey(int i) const = 0;

    // A line of the logic's own progress (machine states, sleeps); only a recording view
    // keeps it.
    virtual void Note(const char*) {}
};

// The victory's rewards: the battle money to the party's money, one of every looted item
// record to its inventory. Nothing without a battle or a party.
void COMBAT_GiveRewards(int nMoney);
// The battle money with one more enemy's reward added. A damaged character file may hold
// rewards whose sum no int holds: the sum stops at the int's bounds.
int COMBAT_AddReward(int nMoney, int nReward);

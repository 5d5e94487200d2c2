// The battle's logic: the field of up to seven fighters (four party members and three
// enemies at a time, further enemies queued), the turn order, the action being played and
// the eight-state machine that plays it, the enemy rule, the result and the loot.
//
// Every battle command line (battle/scriptcommand.h) ends in one of the actions below; an
// action changes the fighters' working records at once and fills the action record, which
// Step then plays: animation, hit, shown changes, end of the turn. Actions are refused while
// another plays. All random draws come from core/random.h, so a seed replays a battle.
#pragma once

#include <cstdint>

#include "tools/debugapi.h"
#include "world/itemlist.h"

class CCombatRole;
class CCombatView;
class CHumanQueue;

#define COMBAT_SLOTS 7
#define COMBAT_MAX_PARTY 4
#define COMBAT_MAX_ENEMIES 3
#define COMBAT_QUEUED 3
#define COMBAT_ENEMY_IDS 6
#define COMBAT_ACTION_TARGETS 4
// Battle ids above this are beast forms.
#define COMBAT_BEAST_ID 10400

// The results.
#define COMBAT_RESULT_WON 0  // also after an escape
#define COMBAT_RESULT_LOST 1

// The animation an action without a name of its own plays.
#define COMBAT_DEFAULT_ANI "GFC000"

class CCombatAction {
public:
    CCombatAction() { Reset(); }
    // Actor 0, targets 0, name empty, point (0, 0), hurt flag 1.
    void Reset();

    int GetActor() const { return m_nActor; }
    void SetActor(int id) { m_nActor = id; }
    // Target 0..3; an entry counts only when above 0.
    int GetTarget(int i) const { return i >= 0 && i < COMBAT_ACTION_TARGETS ? m_nTargets[i] : 0; }
    void SetTarget(int i, int id);
    const char* GetAniName() const { return m_szAni; }
    void SetAniName(const char* szName);
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    // x kept in 0..639, y in 0..479.
    void SetPoint(int x, int y);
    int GetHurt() const { return m_bHurt; }
    void SetHurt(int v) { m_bHurt = v; }

private:
    int32_t m_nActor;
    int32_t m_nTargets[COMBAT_ACTION_TARGETS];
    char m_szAni[128];
    int32_t m_nX, m_nY;
    int32_t m_bHurt;
};

class CCombat : public CMemObject {
public:
    CCombat();
    ~CCombat();
    CCombat(const CCombat&) = delete;
    CCombat& operator=(const CCombat&) = delete;

    // Enemy line empty, result won, cycle 0, current slot 0, field and queue empty, action
    // reset, state 0, idle, not acting, no auto-combat, loot empty.
    void Reset();

    void SetParty(CHumanQueue* party) { m_pParty = party; }
    CHumanQueue* GetParty() const { return m_pParty; }

    // ---- starting
    // The screen over the background, up to four party members, up to three enemies (drops
    // rolled) and three queued, the layout, a 2500 ms sleep before the first turn, the
    // disable keys (null: none), the order. 1, or 0 when nothing can fight: no party, a
    // screen that does not build, no party member or no enemy on the field (logged).
    int Start(const char* szBackground, const int* pEnemies, const int* pKeys);
    // Start with the background, enemies and keys of the battle's section of
    // "Pictures\combatScript.ini"; 0 when the file or the section is missing.
    int LoadFromScript(const char* szName);

    // ---- the field
    // Puts a fighter on the field (see the .cpp for the enemy id rule); 1 when placed.
    int AddCombatant(CCombatRole* pRole, int nSide);
    // An enemy by role id during the battle: its picture, its place, its drops. 1 when it
    // stands. Does not lay the enemies out.
    int AddEnemy(int nRoleId);
    // The first queued enemy that loads stands and the enemies are laid out: 1; 0 when the
    // queue holds nobody who loads.
    int BringQueuedEnemy();
    // Takes a fighter off the field: later slots move down. 1 when it stood there.
    int RemoveCombatant(int nBattleId);
    // The battle id an enemy of role id would take now, or 0 when it may not stand (an id of
    // the screen's dialogs, one in use on the field or by an enemy picture other than
    // pSelf, or one past its role's tens).
    int NextEnemyId(int nRoleId, const CCombatRole* pSelf = nullptr) const;

    CCombatRole* GetSlot(int i) const;
    int GetSlotSide(int i) const { return i >= 0 && i < COMBAT_SLOTS ? m_Slots[i].nSide : 1; }
    CCombatRole* GetCombatant(int nBattleId) const;
    CCombatRole* GetCurrent() const;
    int GetCurrentSlot() const { return m_nCurrent; }
    void SetCurrentSlot(int i) { m_nCurrent = i; }
    // The number of times the turn order has wrapped.
    int GetTurn() const { return m_nCycle; }
    int CountRoles() const;
    int CountEnemies() const;
    int CountSlots() const;
    // The sum of the HP of the party fighters on the field.
    int64_t SumPartyHP() const;
    int GetQueued(int i) const { return i >= 0 && i < COMBAT_QUEUED ? m_nQueued[i] : 0; }
    // The sum of the queued ids.
    int64_t SumQueued() const;

    // ---- turns
    void SortSlots();
    // The next fighter who can act; a pass that finds nobody keeps the current slot.
    void NextCombatant();
    // "Attack(actor,0,target)" against a random living fighter of the other side, or null.
    const char* MakeEnemyAction(int nBattleId);

    // ---- the action machine
    // One state a call while an action waits (see the .cpp for the table).
    void Step();
    int GetStepState() const { return m_nStepState; }
    int IsActing() const { return m_bActing; }
    void SetActing(int v) { m_bActing = v; }
    int IsIdle() const { return m_bIdle; }
    void SetIdle(int v) { m_bIdle = v; }
    int IsAutoCombat() const { return m_bAutoCombat; }
    void SetAutoCombat(int v) { m_bAutoCombat = v; }
    CCombatAction& GetAction() { return m_Action; }

    // ---- actions (1 started, 0 refused; refused while acting)
    int Attack(int nActor, int nBonus, int nTarget);
    void Defend(int nActor, int n);
    // subtract 1 takes the item's deltas away (magic).
    int ItemUse(int nActor, int nItem, int nTarget, int nSubtract);
    int Magic(int nActor, int nMagic, int nTarget);
    int Baowu(int nActor, int nTarget);
    int Animal(int nActor, int nMode);
    int RunAway(int nBattleId);
    void HealthRole(int nBattleId);

    // ---- the rules as functions of their draws
    // The target's HP after an attack, before its clamp: defence = defenceSum / 2 (toward
    // zero), h = hp - (attack - defence); h + s when r <= 50, else h - s.
    static int64_t AttackHP(int64_t attack, int64_t defenceSum, int hp, int r, int s);
    // The upper bound of the spread s for a remaining h: |h / 10|.
    static int Spread(int64_t h);
    // The enemy rule's pick among n candidates for a draw r of 0..97: r / (100 / n).
    static int PickTarget(int r, int n);

    // The item database's record of an id, or null.
    static const ITEM_Struct* FindItem(int nId);

    // ---- outcome
    int GetResult() const { return m_nResult; }
    void SetResult(int v) { m_nResult = v; }
    CItemList& GetLoot() { return m_Loot; }
    const char* GetEnemyLine() const { return m_szEnemyLine; }

private:
    struct Slot {
        CCombatRole* pRole;
        int32_t nSide;
    };

    CCombatView* View() const;
    // Sleeps the battle script and notes it.
    void Sleep(int ms);
    void Note(const char* format, ...);
    void RollDrops(CCombatRole* pRole);
    int AddEnemyPicture(int nRoleId);
    // Whether an enemy picture of the screen other than pSelf carries the battle id.
    bool PictureHolds(int nBattleId, const CCombatRole* pSelf) const;
    void StartAction(const char* szAni, int x, int y, int hurt);
    void SidePoint(int nSide, int* x, int* y) const;
    // Up to four fighters of a side in slot order.
    int SideTargets(int nSide, bool bLivingOnly, CCombatRole** out) const;
    // The party member whose role number x 10 is the battle id, among the first four.
    int PartyPlace(int nBattleId) const;
    void EndOfAction();

    char m_szEnemyLine[128];
    CCombatAction m_Action;
    int32_t m_nStepState;
    int32_t m_bIdle;
    int32_t m_bActing;
    int32_t m_bAutoCombat;
    Slot m_Slots[COMBAT_SLOTS];
    int32_t m_nCycle;
    int32_t m_nCurrent;
    int32_t m_nQueued[COMBAT_QUEUED];
    CHumanQueue* m_pParty;
    int32_t m_nResult;
    CItemList m_Loot;
};

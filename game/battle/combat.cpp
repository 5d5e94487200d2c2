// The field, the start, the turn order, the enemy rule and the action machine. The actions
// themselves are in combat_actions.cpp.
#include "battle/combat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/battle.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatview.h"
#include "core/random.h"
#include "tools/zeinifile.h"
#include "world/human.h"
#include "world/humanqueue.h"

// ---------------------------------------------------------------- action record

void CCombatAction::Reset() {
    m_nActor = 0;
    for (int32_t& t : m_nTargets) t = 0;
    m_szAni[0] = 0;
    m_nX = m_nY = 0;
    m_bHurt = 1;
}

void CCombatAction::SetTarget(int i, int id) {
    if (i >= 0 && i < COMBAT_ACTION_TARGETS) m_nTargets[i] = id;
}

void CCombatAction::SetAniName(const char* szName) {
    std::snprintf(m_szAni, sizeof m_szAni, "%s", szName ? szName : "");
}

void CCombatAction::SetPoint(int x, int y) {
    m_nX = x < 0 ? 0 : x > 639 ? 639 : x;
    m_nY = y < 0 ? 0 : y > 479 ? 479 : y;
}

// ---------------------------------------------------------------- the logic

CCombat::CCombat() : m_pParty(nullptr) { Reset(); }

CCombat::~CCombat() { Reset(); }

void CCombat::Reset() {
    m_szEnemyLine[0] = 0;
    m_nResult = COMBAT_RESULT_WON;
    m_nCycle = 0;
    m_nCurrent = 0;
    for (Slot& s : m_Slots) s = {nullptr, COMBAT_SIDE_PARTY};
    for (int32_t& q : m_nQueued) q = 0;
    m_Action.Reset();
    m_nStepState = 0;
    m_bIdle = 1;
    m_bActing = 0;
    m_bAutoCombat = 0;
    m_Loot.Clear();
}

CCombatView* CCombat::View() const { return g_pCombatUI; }

void CCombat::Note(const char* format, ...) {
    CCombatView* view = View();
    if (!view) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    view->Note(text);
}

void CCombat::Sleep(int ms) {
    Note("Sleep %d", ms);
    COMBAT_Sleep(ms);
}

// ---------------------------------------------------------------- the field

CCombatRole* CCombat::GetSlot(int i) const { return i >= 0 && i < COMBAT_SLOTS ? m_Slots[i].pRole : nullptr; }

CCombatRole* CCombat::GetCombatant(int nBattleId) const {
    for (const Slot& s : m_Slots)
        if (s.pRole && s.pRole->GetId() == nBattleId) return s.pRole;
    return nullptr;
}

CCombatRole* CCombat::GetCurrent() const { return GetSlot(m_nCurrent); }

int CCombat::CountSlots() const {
    int n = 0;
    for (const Slot& s : m_Slots) n += s.pRole != nullptr;
    return n;
}

int CCombat::CountRoles() const {
    int n = 0;
    for (const Slot& s : m_Slots) n += s.pRole && s.nSide == COMBAT_SIDE_PARTY;
    return n;
}

int CCombat::CountEnemies() const {
    int n = 0;
    for (const Slot& s : m_Slots) n += s.pRole && s.nSide == COMBAT_SIDE_ENEMY;
    return n;
}

int64_t CCombat::SumPartyHP() const {
    int64_t sum = 0;
    for (const Slot& s : m_Slots)
        if (s.pRole && s.nSide == COMBAT_SIDE_PARTY) sum += s.pRole->GetHP();
    return sum;
}

int64_t CCombat::SumQueued() const {
    int64_t sum = 0;
    for (int32_t q : m_nQueued) sum += q;
    return sum;
}

int CCombat::NextEnemyId(int nRoleId, const CCombatRole* pSelf) const {
    if (nRoleId < 1 || nRoleId > INT32_MAX / 10) return 0;
    const int base = nRoleId * 10;
    // One more than the highest id of the standing enemies of the same tens, from the
    // role's own id on.
    int id = base;
    for (const Slot& s : m_Slots) {
        if (!s.pRole || s.nSide != COMBAT_SIDE_ENEMY) continue;
        const int other = s.pRole->GetId();
        if (other / 10 == base / 10 && other >= base - 1 && other + 1 > id) id = other + 1;
    }
    // A picture still fading out keeps its enemy's id until its 2025 has come: a newcomer
    // sharing it would be taken for the one that left, and released in its place.
    while (PictureHolds(id, pSelf)) ++id;
    // An id past the role's tens would be another role's; an id of the screen's dialogs
    // would route the dialog's messages to the enemy; an id in use would stand twice.
    if (id / 10 != base / 10 || COMBAT_IsReservedId(id) || GetCombatant(id)) return 0;
    return id;
}

bool CCombat::PictureHolds(int nBattleId, const CCombatRole* pSelf) const {
    CCombatView* view = View();
    if (!view) return false;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        const CCombatRole* pic = view->GetEnemyPic(i);
        if (pic && pic != pSelf && pic->GetId() == nBattleId) return true;
    }
    return false;
}

int CCombat::AddCombatant(CCombatRole* pRole, int nSide) {
    if (!pRole) return 0;
    if (nSide == COMBAT_SIDE_PARTY) {
        if (CountRoles() >= COMBAT_MAX_PARTY) return 0;
        if (GetCombatant(pRole->GetId())) {
            COMBAT_Report("battle: fighter %d already stands\n", pRole->GetId());
            return 0;
        }
    } else {
        if (CountEnemies() >= COMBAT_MAX_ENEMIES) return 0;
        const int id = NextEnemyId(pRole->GetRoleId(), pRole);
        if (id == 0) {
            COMBAT_Report("battle: enemy %d cannot take a battle id (reserved, in use or past its tens)\n",
                          pRole->GetRoleId());
            return 0;
        }
        pRole->SetId(id);
    }
    int placed = 0;
    for (Slot& s : m_Slots) {
        if (s.pRole) continue;
        s = {pRole, nSide};
        placed = 1;
        break;
    }
    SortSlots();
    return placed;
}

int CCombat::RemoveCombatant(int nBattleId) {
    for (int i = 0; i < COMBAT_SLOTS; ++i) {
        if (!m_Slots[i].pRole || m_Slots[i].pRole->GetId() != nBattleId) continue;
        for (int k = i; k + 1 < COMBAT_SLOTS; ++k) m_Slots[k] = m_Slots[k + 1];
        m_Slots[COMBAT_SLOTS - 1] = {nullptr, COMBAT_SIDE_PARTY};
        return 1;
    }
    return 0;
}

void CCombat::RollDrops(CCombatRole* pRole) {
    // A random source made for the rolls: one kept from the program's first battle would
    // make a battle's draws depend on the battles before it, and a seed would not replay.
    CRandom source;
    for (int i = 0; i < ROLE_ITEMS; ++i) {
        const ROLE_ItemEntry* drop = pRole->GetDrop(i);
        if (!drop || drop->nId <= 0) continue;
        if (source.Range(100, 0) <= drop->nPercent && drop->nCount > 0) m_Loot.AddItem(drop->nId, drop->nCount);
    }
}

int CCombat::AddEnemyPicture(int nRoleId) {
    CCombatView* view = View();
    if (nRoleId < 1 || !view) return 0;
    if (CountEnemies() >= COMBAT_MAX_ENEMIES) return 0;
    if (NextEnemyId(nRoleId) == 0) {
        COMBAT_Report("battle: enemy %d cannot take a battle id (reserved, in use or past its tens)\n", nRoleId);
        return 0;
    }
    CCombatRole* pic = view->AddEnemyPic(nRoleId);
    if (!pic) {
        COMBAT_Report("battle: enemy %d does not load\n", nRoleId);
        return 0;
    }
    pic->SetSide(COMBAT_SIDE_ENEMY);
    if (!AddCombatant(pic, COMBAT_SIDE_ENEMY)) return 0;
    RollDrops(pic);
    return 1;
}

int CCombat::AddEnemy(int nRoleId) { return AddEnemyPicture(nRoleId); }

int CCombat::BringQueuedEnemy() {
    // A queued enemy that does not load is passed over: the next one comes instead.
    for (int32_t& q : m_nQueued) {
        if (q <= 0) continue;
        const int id = q;
        q = 0;
        if (AddEnemyPicture(id)) {
            if (View()) View()->LayoutEnemies();
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- starting

int CCombat::Start(const char* szBackground, const int* pEnemies, const int* pKeys) {
    if (!m_pParty) {
        COMBAT_Report("battle: no party to fight\n");
        return 0;
    }
    CCombatView* view = View();
    if (!view || !view->Init(szBackground ? szBackground : "")) {
        COMBAT_Report("battle: the battle screen does not build over \"%s\"\n", szBackground ? szBackground : "");
        return 0;
    }
    for (int i = 0; i < PARTY_MAX; ++i) {
        CHuman* member = m_pParty->GetMember(i);
        if (!member || CountRoles() >= COMBAT_MAX_PARTY) continue;
        CCombatRole* pic = view->AddRolePic(&member->GetRecord());
        if (pic) AddCombatant(pic, COMBAT_SIDE_PARTY);
    }
    for (int i = 0; pEnemies && i < COMBAT_ENEMY_IDS && pEnemies[i] > 0; ++i) {
        if (i < COMBAT_MAX_ENEMIES)
            AddEnemyPicture(pEnemies[i]);
        else
            m_nQueued[i - COMBAT_MAX_ENEMIES] = pEnemies[i];
    }
    // None of the first three loaded: the queue stands in.
    while (CountEnemies() == 0 && SumQueued() > 0)
        if (!BringQueuedEnemy()) break;
    if (CountRoles() == 0 || CountEnemies() == 0) {
        COMBAT_Report("battle: nobody to fight (%d party members, %d enemies)\n", CountRoles(), CountEnemies());
        return 0;
    }
    view->LayoutEnemies();
    Sleep(2500);
    if (pKeys) view->SetDisableKeys(pKeys);
    SortSlots();
    m_nCurrent = 0;
    return 1;
}

namespace {

// Cut at a character boundary: a lead byte whose trail was cut goes too.
void CutWhole(char* text) {
    const size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81 && c <= 0xFE) {
            if (i + 1 >= n) {
                text[i] = 0;
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

}  // namespace

// The battle script, in the player's words.
constexpr const char* kScriptWhat = "战斗脚本";

int CCombat::LoadFromScript(const char* szName) {
    if (!szName || !szName[0]) return 0;
    CIniFile ini;
    if (!ini.OpenFileRead("Pictures\\combatScript.ini")) {
        COMBAT_Report("battle: Pictures\\CombatScript.ini does not open\n");
        COMBAT_SetStartFault(kScriptWhat, COMBAT_SCRIPT_FILE);
        return 0;
    }
    char section[256];
    std::snprintf(section, sizeof section, "%s", szName);
    if (!ini.ReadSection(section)) {
        ini.CloseFile();
        COMBAT_Report("battle: Pictures\\CombatScript.ini has no battle [%s]\n", szName);
        // The story names only battles the file was made with: a cut or overwritten file
        // has lost it.
        COMBAT_SetStartFault(kScriptWhat, COMBAT_SCRIPT_FILE);
        return 0;
    }
    char background[128] = {};
    if (!ini.ReadLine("BK", background, sizeof background)) background[0] = 0;
    CutWhole(background);
    int enemies[COMBAT_ENEMY_IDS] = {};
    int keys[COMBAT_DISABLE_KEYS] = {};
    for (int& e : enemies)
        if (!ini.ReadInt("enemyid", &e)) e = 0;
    for (int& k : keys)
        if (!ini.ReadInt("diskey", &k)) k = 0;
    ini.CloseFile();
    if (Start(background, enemies, keys)) return 1;
    // A section without its background or without one enemy lost them with the file; a
    // whole one that does not start lays the fault on the pictures, not named here.
    if (background[0] == 0 || enemies[0] <= 0) COMBAT_SetStartFault(kScriptWhat, COMBAT_SCRIPT_FILE);
    return 0;
}

// ---------------------------------------------------------------- turns

void CCombat::SortSlots() {
    // For k from the last occupied slot down to 1: the first lowest of slots 0..k goes to
    // k. Equal values therefore change places at each sort where they are the lowest.
    const int n = CountSlots();
    for (int k = n - 1; k >= 1; --k) {
        int low = 0;
        for (int i = 1; i <= k; ++i)
            if (m_Slots[i].pRole->GetSpeed() < m_Slots[low].pRole->GetSpeed()) low = i;
        const Slot t = m_Slots[low];
        m_Slots[low] = m_Slots[k];
        m_Slots[k] = t;
    }
}

void CCombat::NextCombatant() {
    const int n = CountSlots();
    if (n == 0) return;
    const int start = m_nCurrent;
    // One pass at most: when nobody can act the turn stays where it was.
    for (int tries = 0; tries <= n; ++tries) {
        ++m_nCurrent;
        // Two fighters leaving in one action can put the index past the end.
        if (m_nCurrent >= n) {
            m_nCurrent = 0;
            ++m_nCycle;
        }
        if (m_Slots[m_nCurrent].pRole->CanAct()) return;
    }
    m_nCurrent = start < n ? start : 0;
}

const char* CCombat::MakeEnemyAction(int nBattleId) {
    m_szEnemyLine[0] = 0;
    CCombatRole* actor = GetCombatant(nBattleId);
    if (!actor) return nullptr;
    CCombatRole* candidates[COMBAT_ACTION_TARGETS];
    int n = 0;
    for (const Slot& s : m_Slots) {
        if (!s.pRole || s.nSide == actor->GetSide() || s.pRole->GetHP() <= 0) continue;
        candidates[n++] = s.pRole;
        if (n == COMBAT_ACTION_TARGETS) break;
    }
    if (n == 0) return nullptr;
    const int pick = PickTarget(RandomRange(0, 97), n);
    std::snprintf(m_szEnemyLine, sizeof m_szEnemyLine, "Attack(%d,0,%d)", nBattleId, candidates[pick]->GetId());
    return m_szEnemyLine;
}

// ---------------------------------------------------------------- the action machine

void CCombat::SidePoint(int nSide, int* x, int* y) const {
    *x = 320;
    *y = nSide == COMBAT_SIDE_PARTY ? 450 : 300;
}

// Each call does one state; a state that waits for the screen returns and tries again in
// the next frame:
//   0  acting, the actor shown active
//   1  the animation (GFC000 when the action names none); a failed load does the work of
//      3 at once and goes on with 4
//   2  waits for the hit (or the animation's end): the targets hurt when the action hurts
//   3  waits for the animation's end: nobody hurt, the actor no longer active
//   4  the HP changes shown, the targets' rage rule; sleep 180
//   5  the MP changes shown; sleep 200
//   6  at the cycle's last slot every fighter's poison ticks; sleep 120
//   7  the changes become the base, the fallen leave, the next turn; sleep 650
void CCombat::Step() {
    if (m_bIdle) return;
    CCombatView* view = View();
    if (!view) return;
    CCombatRole* actor = GetCombatant(m_Action.GetActor());
    auto targets = [&](auto&& each) {
        for (int i = 0; i < COMBAT_ACTION_TARGETS; ++i) {
            if (m_Action.GetTarget(i) <= 0) continue;
            if (CCombatRole* t = GetCombatant(m_Action.GetTarget(i))) each(t);
        }
    };
    const int state = m_nStepState;
    switch (state) {
        case 0:
            m_bActing = 1;
            if (actor) actor->SetActive(1);
            m_nStepState = 1;
            break;
        case 1: {
            if (!m_Action.GetAniName()[0]) m_Action.SetAniName(COMBAT_DEFAULT_ANI);
            if (view->LoadAttackAni(m_Action.GetAniName(), m_Action.GetX(), m_Action.GetY())) {
                m_nStepState = 2;
            } else {
                targets([](CCombatRole* t) { t->SetHurt(0); });
                if (actor) actor->SetActive(0);
                m_nStepState = 4;
            }
            break;
        }
        case 2:
            // The screen clears the hit as the last frame draws: an animation that ended
            // without a hit goes on too.
            if (!view->IsHitFrame() && !view->IsAnimationEnded()) return;
            if (m_Action.GetHurt() == 1) targets([](CCombatRole* t) { t->SetHurt(1); });
            m_nStepState = 3;
            break;
        case 3:
            if (!view->IsAnimationEnded()) return;
            targets([](CCombatRole* t) { t->SetHurt(0); });
            if (actor) actor->SetActive(0);
            m_nStepState = 4;
            break;
        case 4:
            if (actor) actor->ShowHPChange();
            targets([](CCombatRole* t) {
                t->ShowHPChange();
                t->GainRage();
            });
            Sleep(180);
            m_nStepState = 5;
            break;
        case 5:
            if (actor) actor->ShowMPChange();
            targets([](CCombatRole* t) { t->ShowMPChange(); });
            Sleep(200);
            m_nStepState = 6;
            break;
        case 6:
            if (m_nCurrent == CountSlots() - 1) {
                for (const Slot& s : m_Slots)
                    if (s.pRole) s.pRole->PoisonTick();
                Sleep(120);
            }
            m_nStepState = 7;
            break;
        case 7:
            m_nStepState = 0;
            EndOfAction();
            break;
        default: m_nStepState = 0; break;
    }
    Note("state %d", state);
}

void CCombat::EndOfAction() {
    CCombatView* view = View();
    if (CCombatRole* actor = GetCombatant(m_Action.GetActor())) actor->SaveRestore(1);
    for (int i = 0; i < COMBAT_ACTION_TARGETS; ++i) {
        const int id = m_Action.GetTarget(i);
        CCombatRole* t = id > 0 ? GetCombatant(id) : nullptr;
        if (!t) continue;
        t->SaveRestore(1);
        if (t->GetHP() > 0) continue;
        if (t->GetSide() == COMBAT_SIDE_ENEMY) {
            if (view) view->StartEnemyDeath(id);
            RemoveCombatant(id);
        } else if (COMBAT_IsBeastId(id)) {
            t->Reload(0);
        }
    }
    m_Action.Reset();
    NextCombatant();
    m_bIdle = 1;
    m_bActing = 0;
    Sleep(650);
}

// The battle's actions: each checks its arguments, changes the fighters' working records at
// once and fills the action record that the action machine then plays. A refused action
// changes nothing. Sums and products are taken in 64 bits and kept inside int32.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatview.h"
#include "core/random.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"

namespace {

int Clamp32(int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The animation of a transformation, by the new battle id.
const char* FormAnimation(int id) {
    static const struct {
        int id;
        const char* name;
    } kForms[] = {{10010, "gfc070"}, {10210, "gfc033"}, {10220, "gfc034"}, {10230, "gfc070"},
                  {10490, "gfc070"}, {10500, "gfc033"}, {10510, "gfc034"}, {10520, "gfc070"}};
    for (const auto& f : kForms)
        if (f.id == id) return f.name;
    // An id outside the table gives an empty name, and Step puts COMBAT_DEFAULT_ANI in its place
    // before loading the animation.
    return "";
}

}  // namespace

// With attack 120, defence sum 60, hp 500 and s 5, h is 500 - (120 - 30) = 410: r = 50 gives 415,
// r = 51 gives 405. The result can lie below 0, and Attack narrows it to int32 before storing it.
int64_t CCombat::AttackHP(int64_t attack, int64_t defenceSum, int hp, int r, int s) {
    const int64_t h = hp - (attack - defenceSum / 2);
    return r <= 50 ? h + s : h - s;
}

// Dividing before negating keeps the negation from overflowing even for the lowest int64. An h of
// -47 gives 4; -9 to 9 gives 0, so no spread.
int CCombat::Spread(int64_t h) { return Clamp32(h / 10 < 0 ? -(h / 10) : h / 10); }

int CCombat::PickTarget(int r, int n) {
    if (n < 1) return 0;
    // With n = 3 the step is 33: draws 0..32 pick 0, 33..65 pick 1, 66..97 pick 2. n must not pass
    // 100, or the step would be 0; MakeEnemyAction passes at most four.
    const int pick = r / (100 / n);
    // The cap is for draws above 97: r = 99 with n = 3 would give 3, one past the last candidate.
    return pick < n ? pick : n - 1;
}

const ITEM_Struct* CCombat::FindItem(int nId) {
    if (nId <= 0) return nullptr;
    const int n = g_ItemList.GetCount(ITEM_CATEGORY_ALL);
    for (int i = 0; i < n; ++i) {
        const ITEM_Struct* item = g_ItemList.Get(i, ITEM_CATEGORY_ALL);
        if (item && item->nID == nId) return item;
    }
    return nullptr;
}

// Comes last in an action: the actor and targets must already be in the record, as they are not
// touched here. Clearing the idle flag lets Step run from state 0, and the acting flag refuses
// other actions until EndOfAction clears it.
void CCombat::StartAction(const char* szAni, int x, int y, int hurt) {
    m_Action.SetAniName(szAni);
    m_Action.SetPoint(x, y);
    m_Action.SetHurt(hurt);
    m_nStepState = 0;
    m_bIdle = 0;
    m_bActing = 1;
}

// out needs room for COMBAT_ACTION_TARGETS pointers; entries from the returned count on are left
// as they were.
int CCombat::SideTargets(int nSide, bool bLivingOnly, CCombatRole** out) const {
    int n = 0;
    for (const Slot& s : m_Slots) {
        if (!s.pRole || s.nSide != nSide || (bLivingOnly && s.pRole->GetHP() <= 0)) continue;
        out[n++] = s.pRole;
        if (n == COMBAT_ACTION_TARGETS) break;
    }
    return n;
}

int CCombat::PartyPlace(int nBattleId) const {
    if (!m_pParty) return -1;
    for (int i = 0; i < COMBAT_PARTY_PLACES; ++i) {
        CHuman* member = m_pParty->GetMember(i);
        // Role number 1001 stands as battle id 10010. The product is taken in 64 bits so that a
        // large role number cannot overflow.
        if (member && static_cast<int64_t>(member->GetRecord().m_nId) * 10 == nBattleId) return i;
    }
    return -1;
}

int CCombat::Attack(int nActor, int nBonus, int nTarget) {
    if (m_bActing) return 0;
    CCombatRole* actor = GetCombatant(nActor);
    CCombatRole* target = GetCombatant(nTarget);
    if (!actor || !target) return 0;
    const int64_t attack = int64_t(actor->GetAttack()) + nBonus + actor->GetEquipAttack(m_pParty);
    const int64_t defenceSum = int64_t(target->GetDefence()) + target->GetEquipDefence(m_pParty);
    // The spread is a tenth of what is left, either way.
    CRandom random;
    // r is drawn before s; swapping the two draws would change how a seeded battle replays.
    const int r = random.Range(100, 0);
    // A spread of 0 makes AttackHP return the bare h, whatever r is. For h = 410 the bound is 41,
    // so the target ends between 369 and 451.
    const int s = random.Range(Spread(AttackHP(attack, defenceSum, target->GetHP(), 100, 0)), 0);
    // The HP changes now but is shown only in Step's state 4, and a fallen enemy keeps its slot
    // until EndOfAction.
    target->SetHP(Clamp32(AttackHP(attack, defenceSum, target->GetHP(), r, s)));
    m_Action.Reset();
    m_Action.SetActor(nActor);
    m_Action.SetTarget(0, nTarget);
    const POINT p = View() ? View()->GetCombatantCentre(nTarget) : POINT{0, 0};
    StartAction(actor->GetAttackAni(), p.x, p.y, 1);
    return 1;
}

void CCombat::Defend(int nActor, int n) {
    if (m_bActing) return;
    CCombatRole* actor = GetCombatant(nActor);
    if (!actor) return;
    actor->SetDefendValue(n);
    m_Action.Reset();
    m_Action.SetActor(nActor);
    // As its own target the fighter also gets the GainRage call that Step makes for targets in
    // state 4.
    m_Action.SetTarget(0, nActor);
    const POINT p = View() ? View()->GetCombatantCentre(nActor) : POINT{0, 0};
    StartAction("GFC079", p.x, p.y, 0);
}

int CCombat::ItemUse(int nActor, int nItem, int nTarget, int nSubtract) {
    if (m_bActing) return 0;
    CCombatRole* actor = GetCombatant(nActor);
    CCombatRole* target = nTarget > 0 ? GetCombatant(nTarget) : nullptr;
    const ITEM_Struct* item = FindItem(nItem);
    // Nothing has been changed up to here, so a refusal costs no item.
    if (!actor || (nTarget > 0 && !target) || !item) return 0;

    CCombatRole* targets[COMBAT_ACTION_TARGETS] = {};
    int n = 0;
    int x = 0, y = 0;
    if (target) {
        targets[n++] = target;
        const POINT p = View() ? View()->GetCombatantCentre(nTarget) : POINT{0, 0};
        x = p.x;
        y = p.y;
    } else {
        // Magic on no target works on the other side, an item on the actor's own.
        const int side = nSubtract ? 1 - actor->GetSide() : actor->GetSide();
        // Fighters at 0 HP are included. If the side is empty, the item is still used up and the
        // action plays without targets.
        n = SideTargets(side, false, targets);
        SidePoint(side, &x, &y);
    }
    // An enemy uses up the loot, so what it spends can no longer be won.
    if (actor->GetSide() == COMBAT_SIDE_PARTY && m_pParty)
        m_pParty->GetInventory().RemoveItem(nItem, 1);
    else
        m_Loot.RemoveItem(nItem, 1);
    // The record is copied first: the inventory's copy may have just gone.
    const ITEM_Struct effect = *item;
    m_Action.Reset();
    m_Action.SetActor(nActor);
    for (int i = 0; i < n; ++i) {
        targets[i]->ApplyItemDeltas(&effect, nSubtract != 0);
        m_Action.SetTarget(i, targets[i]->GetId());
    }
    StartAction("GFC000", x, y, 0);
    return 1;
}

int CCombat::Magic(int nActor, int nMagic, int nTarget) {
    if (!ItemUse(nActor, nMagic, nTarget, 1)) return 0;
    // Setting the flag after ItemUse has started the action is in time, because Step first reads
    // it in state 2.
    m_Action.SetHurt(1);
    return 1;
}

int CCombat::Baowu(int nActor, int nTarget) {
    if (m_bActing) return 0;
    CCombatRole* actor = GetCombatant(nActor);
    // A treasure on nobody would play at the screen's corner and change nothing.
    CCombatRole* target = nTarget > 0 ? GetCombatant(nTarget) : nullptr;
    if (!actor || !target) return 0;
    const ITEM_Struct* item = FindItem(actor->GetTreasure());
    if (!item) return 0;
    // The treasure's deltas are taken away from the target, as with magic, but no item is removed
    // from the inventory or the loot.
    target->ApplyItemDeltas(item, true);
    m_Action.Reset();
    m_Action.SetActor(nActor);
    m_Action.SetTarget(0, nTarget);
    const POINT p = View() ? View()->GetCombatantCentre(nTarget) : POINT{0, 0};
    StartAction("GFC000", p.x, p.y, 1);
    return 1;
}

int CCombat::Animal(int nActor, int nMode) {
    if (m_bActing) return 0;
    CCombatRole* actor = GetCombatant(nActor);
    if (!actor) return 0;
    const int form = actor->GetAltForm();
    if (nMode == 1) {
        const int place = PartyPlace(nActor);
        // A place found also proves that m_pParty is set, which the copy below relies on.
        if (place < 0) return 0;
        // The form is read before anything changes: a form the character file lacks leaves
        // the member as it was, rage and all.
        std::unique_ptr<CRoleRecord> beast(ZE_NEW CRoleRecord);
        if (!ROLE_ReadFromFile(form, nullptr, beast.get())) {
            COMBAT_Report("battle: the form %d of %d does not load\n", form, nActor);
            return 0;
        }
        // Rage is cleared before the copy, so the member's stored record holds the spent rage too.
        actor->SetRage(0);
        // The member keeps its battle state while the beast fights.
        std::memcpy(static_cast<void*>(&m_pParty->GetMember(place)->GetRecord()), &actor->GetRecord(),
                    sizeof(CRoleRecord));
        if (!actor->Reload(1)) return 0;
    } else {
        // Turning back needs a party member whose role number is the other form; without one the
        // beast stays.
        bool found = false;
        for (int i = 0; m_pParty && i < COMBAT_PARTY_PLACES && !found; ++i) {
            CHuman* member = m_pParty->GetMember(i);
            found = member && member->GetRecord().m_nId == form;
        }
        if (!found) return 0;
        actor->SetRage(0);
        if (!actor->Reload(0)) return 0;
    }
    // Reload can change the battle id, so it is read again: Step looks fighters up by id and could
    // miss the old one.
    const int id = actor->GetId();
    m_Action.Reset();
    m_Action.SetActor(id);
    m_Action.SetTarget(0, id);
    const POINT p = View() ? View()->GetCombatantCentre(id) : POINT{0, 0};
    StartAction(FormAnimation(id), p.x, p.y, 0);
    return 1;
}

int CCombat::RunAway(int nBattleId) {
    if (m_bActing) return 0;
    CCombatRole* role = GetCombatant(nBattleId);
    if (!role) return 0;
    // For a party member this only reports success: nothing leaves the field and no action starts,
    // so the caller has to end the battle.
    if (role->GetSide() == COMBAT_SIDE_PARTY) return 1;
    // It leaves the field as its picture starts to go, so the battle can be won and the
    // next enemy can take its place.
    CCombatView* view = View();
    // The picture is checked first, so a refused enemy stays on the field.
    if (!view || !view->FindEnemyPic(nBattleId)) return 0;
    view->StartEnemyDeath(nBattleId);
    RemoveCombatant(nBattleId);
    return 1;
}

void CCombat::HealthRole(int nBattleId) {
    if (m_bActing) return;
    int x = 0, y = 0;
    const char* ani = COMBAT_DEFAULT_ANI;
    m_Action.Reset();
    // An id below 1 heals the whole party, the fallen included.
    if (nBattleId < 1) {
        CCombatRole* party[COMBAT_ACTION_TARGETS] = {};
        const int n = SideTargets(COMBAT_SIDE_PARTY, false, party);
        if (n == 0) return;
        for (int i = 0; i < n; ++i) {
            party[i]->SetHP(party[i]->GetMaxHP());
            party[i]->SetMP(party[i]->GetMaxMP());
            // The first fighter goes in as actor and the others as targets 0..2; Step shows the
            // changes of both, so all are displayed.
            if (i == 0)
                m_Action.SetActor(party[i]->GetId());
            else
                m_Action.SetTarget(i - 1, party[i]->GetId());
        }
        ani = "GFC077";
        SidePoint(COMBAT_SIDE_PARTY, &x, &y);
    } else {
        CCombatRole* role = GetCombatant(nBattleId);
        if (!role) return;
        role->SetHP(role->GetMaxHP());
        role->SetMP(role->GetMaxMP());
        m_Action.SetActor(nBattleId);
        const POINT p = View() ? View()->GetCombatantCentre(nBattleId) : POINT{0, 0};
        x = p.x;
        y = p.y;
    }
    StartAction(ani, x, y, 0);
}

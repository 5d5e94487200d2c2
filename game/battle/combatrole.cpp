/*
 * Keeps a fighter's numbers through a battle and the rules by which they change. Loading fills the
 * working and the backup record with the same bytes; items, poison and rage then change the
 * working one through clamping setters, and the difference between the two is what has changed
 * since the last mark. SaveRestore(1) sets that mark, and the rage rule and the change getters
 * read against it. Status, poison turns and side live outside both records, so loading another
 * form leaves them alone.
 */
#include "battle/combatrole.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "battle/battle.h"

#include "world/human.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"

CCombatRole::CCombatRole() { CCombatRole::Reset(); }

CCombatRole::~CCombatRole() { CCombatRole::Reset(); }

void CCombatRole::Reset() {
    // The records are cleared here, and copied elsewhere, as raw bytes, so CRoleRecord must stay
    // free of members that own memory.
    std::memset(static_cast<void*>(&m_Work), 0, sizeof m_Work);
    std::memset(static_cast<void*>(&m_Backup), 0, sizeof m_Backup);
    m_bActive = m_bPointed = m_bHurt = 0;
    m_nBattleId = 0;
    m_nSide = COMBAT_SIDE_PARTY;
    m_nStatus = m_nDefend = m_nPoison = m_nSpare = 0;
}

int CCombatRole::LoadFromRecord(const CRoleRecord* record) {
    if (!record) return 0;
    // A damaged character file may hold an id whose battle id no int holds: no fighter.
    const int64_t battleId = static_cast<int64_t>(record->m_nId) * 10;
    // The product is formed in 64 bits and tested before anything is stored: id 214748364 gives
    // 2147483640 and passes, 214748365 gives 2147483650 and is refused with the fighter unchanged.
    if (battleId > std::numeric_limits<int32_t>::max() || battleId < std::numeric_limits<int32_t>::min()) return 0;
    std::memcpy(static_cast<void*>(&m_Work), record, sizeof m_Work);
    std::memcpy(static_cast<void*>(&m_Backup), record, sizeof m_Backup);
    m_nBattleId = static_cast<int>(battleId);
    return 1;
}

int CCombatRole::LoadFromFile(int nRoleId, const char* szFile) {
    // The record is read aside: a failed read leaves the fighter as it was.
    std::unique_ptr<CRoleRecord> record(ZE_NEW CRoleRecord);
    if (!ROLE_ReadFromFile(nRoleId, szFile, record.get())) return 0;
    return LoadFromRecord(record.get());
}

// The new form brings its own HP, MP and rage; nothing is carried over from the old one. The
// battle id changes with the role number, and since both records are filled, all the change
// getters read 0 afterwards.
int CCombatRole::Reload(int nMode) {
    const int form = m_Work.m_nAltForm;
    if (nMode == 1) return LoadFromFile(form);
    CHumanQueue* party = COMBAT_GetParty();
    if (!party) return 0;
    for (int i = 0; i < COMBAT_PARTY_PLACES; ++i) {
        CHuman* member = party->GetMember(i);
        if (member && member->GetRecord().m_nId == form) return LoadFromRecord(&member->GetRecord());
    }
    return 0;
}

int CCombatRole::CanAct() const {
    if (m_Work.m_nHP < 1) return 0;
    return m_nStatus == 0 || m_nStatus == 4 ? 1 : 0;
}

int CCombatRole::PoisonTick() {
    if (m_nPoison < 1) return 0;
    // The division rounds down, so HP 105 becomes 94 and HP 1 becomes 0: poison can bring a
    // fighter down, and the 0 returned then looks the same as no poison.
    SetHP(static_cast<int>(static_cast<int64_t>(m_Work.m_nHP) * 9 / 10));
    --m_nPoison;
    return m_Work.m_nHP;
}

namespace {

// The bonus of the worn items: own value x delta for a flagged item, else the delta.
int EquipBonus(CHumanQueue* party, int roleId, ITEM_Stat stat, int32_t CRoleRecord::*own) {
    if (!party) return 0;
    for (int i = 0; i < COMBAT_PARTY_PLACES; ++i) {
        CHuman* member = party->GetMember(i);
        // Empty places are passed over, and the first member with the role number decides the
        // result.
        if (!member || member->GetRecord().m_nId != roleId) continue;
        const int64_t value = member->GetRecord().*own;
        int64_t bonus = 0;
        for (int k = 0; k < ROLE_EQUIPS; ++k) {
            const ITEM_Struct& item = member->GetEquip(k).Item;
            // Each item is worked out from the same record value, so bonuses add up and do not
            // compound: two unflagged items with deltas 5 and 3 give 8 in either order.
            bonus += ITEM_Change(value, item.nDelta[stat], item.nMultiply[stat]);
        }
        return static_cast<int>(std::clamp<int64_t>(bonus, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
    }
    return 0;
}

}  // namespace

int CCombatRole::GetEquipAttack(CHumanQueue* party) const {
    return EquipBonus(party, m_Work.m_nId, ITEM_ATTACK, &CRoleRecord::m_nAttack);
}

int CCombatRole::GetEquipDefence(CHumanQueue* party) const {
    return EquipBonus(party, m_Work.m_nId, ITEM_DEFENCE, &CRoleRecord::m_nDefence);
}

void CCombatRole::SaveRestore(int nMode) {
    if (nMode == 1)
        std::memcpy(static_cast<void*>(&m_Backup), &m_Work, sizeof m_Backup);
    else
        std::memcpy(static_cast<void*>(&m_Work), &m_Backup, sizeof m_Work);
}

const ROLE_ItemEntry* CCombatRole::GetDrop(int i) const {
    return i >= 0 && i < ROLE_ITEMS ? &m_Work.m_Items[i] : nullptr;
}

namespace {

int NotBelowZero(int v) { return v < 0 ? 0 : v; }

}  // namespace

void CCombatRole::SetHP(int v) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. Reaching 0 does not set the fallen status here; only the way back up is handled.
    m_Work.m_nHP = std::clamp(v, 0, std::max(m_Work.m_nMaxHP, 0));
    if (m_Work.m_nHP > 0 && m_nStatus == COMBAT_STATUS_FALLEN) m_nStatus = 0;
}
void CCombatRole::SetMP(int v) { m_Work.m_nMP = std::clamp(v, 0, std::max(m_Work.m_nMaxMP, 0)); }
void CCombatRole::SetRage(int v) { m_Work.m_nRage = std::clamp(v, 0, std::max(m_Work.m_nMaxRage, 0)); }
void CCombatRole::SetMaxHP(int v) { m_Work.m_nMaxHP = NotBelowZero(v); }
void CCombatRole::SetMaxMP(int v) { m_Work.m_nMaxMP = NotBelowZero(v); }
void CCombatRole::SetMaxRage(int v) { m_Work.m_nMaxRage = NotBelowZero(v); }
void CCombatRole::SetAttack(int v) { m_Work.m_nAttack = NotBelowZero(v); }
void CCombatRole::SetDefence(int v) { m_Work.m_nDefence = NotBelowZero(v); }
void CCombatRole::SetSpeed(int v) { m_Work.m_nTurnOrder = NotBelowZero(v); }

void CCombatRole::ApplyItemDeltas(const ITEM_Struct* item, bool subtract) {
    if (!item) return;
    struct Stat {
        int index;
        int (CCombatRole::*get)() const;
        void (CCombatRole::*set)(int);
    };
    // Maxima before their values, so a raised maximum makes room for the raised value.
    static const Stat kOrder[] = {
        {ITEM_MAXHP, &CCombatRole::GetMaxHP, &CCombatRole::SetMaxHP},
        {ITEM_HP, &CCombatRole::GetHP, &CCombatRole::SetHP},
        {ITEM_MAXMP, &CCombatRole::GetMaxMP, &CCombatRole::SetMaxMP},
        {ITEM_MP, &CCombatRole::GetMP, &CCombatRole::SetMP},
        {ITEM_MAXRAGE, &CCombatRole::GetMaxRage, &CCombatRole::SetMaxRage},
        {ITEM_RAGE, &CCombatRole::GetRage, &CCombatRole::SetRage},
        {ITEM_ATTACK, &CCombatRole::GetAttack, &CCombatRole::SetAttack},
        {ITEM_DEFENCE, &CCombatRole::GetDefence, &CCombatRole::SetDefence},
        {ITEM_SPEED, &CCombatRole::GetSpeed, &CCombatRole::SetSpeed},
    };
    // The HP, MP and rage setters run even when their own delta is 0, which pulls them under a
    // lowered maximum: with HP 90 of 100 and a maximum delta of -30, the maximum becomes 70 and HP
    // follows to 70.
    for (const Stat& s : kOrder) {
        const int64_t v = (this->*s.get)();
        const int64_t change = ITEM_Change(v, item->nDelta[s.index], item->nMultiply[s.index]);
        const int64_t result = subtract ? v - change : v + change;
        const int64_t clamped = std::clamp<int64_t>(result, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max());
        (this->*s.set)(static_cast<int>(clamped));
    }
}

void CCombatRole::ApplyRageRule() {
    if (m_Work.m_nHP >= m_Backup.m_nHP) return;
    // A loss of 40 gives 5 rage; a loss of 3 divides to 0 and is raised to 1. The loss is measured
    // from the backup, so that must still hold the HP from before the blow.
    const int64_t gain = std::max<int64_t>((int64_t(m_Backup.m_nHP) - m_Work.m_nHP) / 8, 1);
    SetRage(static_cast<int>(std::min<int64_t>(int64_t(m_Work.m_nRage) + gain, std::numeric_limits<int32_t>::max())));
}

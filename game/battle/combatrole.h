// One fighter of a battle, a party member or an enemy: a working copy of its character
// record, which every action changes, and a backup copy holding the values from before
// the current action, so the pictures can show what changed. The party panels and the
// enemy pictures derive from it and fill in the display operations.
#pragma once

#include <cstdint>

#include "tools/debugapi.h"
#include "world/rolerecord.h"

class CHumanQueue;
struct ITEM_Struct;

#define COMBAT_SIDE_ENEMY 0
#define COMBAT_SIDE_PARTY 1
// The status that a raised HP clears.
#define COMBAT_STATUS_FALLEN 6
// The party places a battle takes its fighters from.
#define COMBAT_PARTY_PLACES 4

class CCombatRole : public CMemObject {
public:
    CCombatRole();
    virtual ~CCombatRole();
    CCombatRole(const CCombatRole&) = delete;
    CCombatRole& operator=(const CCombatRole&) = delete;

    // Both records cleared, side party, every other field 0.
    virtual void Reset();
    // Switches between a party member and its other form, by the working record's
    // alternate-form id: mode 1 loads that record from the character file, any other mode
    // takes the record of the party member (of the first four) with that role number. 1
    // when switched; 0, nothing changed, when the form is not found.
    virtual int Reload(int nMode);
    // The display operations; nothing in the base.
    virtual int Update() { return 0; }
    virtual void ShowHPChange() {}
    virtual void ShowMPChange() {}
    virtual void GainRage() {}
    // Poison turns left: HP x 0.9, one turn less, the new HP returned; else 0.
    virtual int PoisonTick();
    virtual void SetId(int nId) { m_nBattleId = nId; }

    // The record into the working and the backup copy; battle id = role number x 10.
    // 0 for a null record.
    int LoadFromRecord(const CRoleRecord* record);
    // The record of role id from "QEL.hmn" (or the named file) through LoadFromRecord: 1, or
    // 0 with nothing changed when the file does not open, is no character file (both told
    // to the debugger output) or holds no such record.
    int LoadFromFile(int nRoleId, const char* szFile = nullptr);
    // 0 when HP is below 1; else 1 for status 0 or 4.
    int CanAct() const;
    // The equipment bonus of the party member (of the party's first four) whose role number
    // is the working record's id: per worn item, the member's own record value x delta when
    // the item's flag is set, else the delta. 0 for no such member or no party.
    int GetEquipAttack(CHumanQueue* party) const;
    int GetEquipDefence(CHumanQueue* party) const;
    // 1: the working values become the base of the next change; else the base comes back.
    void SaveRestore(int nMode);

    // Applies an item's nine stat deltas (max HP, HP, max MP, MP, max rage, rage, attack,
    // defence, speed, in this order) through the setters: with the stat's multiply flag 1
    // the value changes by value x delta, else by delta; subtracted when asked.
    void ApplyItemDeltas(const ITEM_Struct* item, bool subtract);
    // The party's rage rule: HP lost since the backup / 8, at least 1, up to the maximum.
    // Nothing when no HP was lost.
    void ApplyRageRule();

    // ---- the record
    int GetRoleId() const { return m_Work.m_nId; }
    const char* GetName() const { return m_Work.m_szName; }
    int GetSpeed() const { return m_Work.m_nTurnOrder; }
    int GetHP() const { return m_Work.m_nHP; }
    int GetMaxHP() const { return m_Work.m_nMaxHP; }
    int GetMP() const { return m_Work.m_nMP; }
    int GetMaxMP() const { return m_Work.m_nMaxMP; }
    int GetAttack() const { return m_Work.m_nAttack; }
    int GetDefence() const { return m_Work.m_nDefence; }
    int GetRage() const { return m_Work.m_nRage; }
    int GetMaxRage() const { return m_Work.m_nMaxRage; }
    int GetAltForm() const { return m_Work.m_nAltForm; }
    int GetTreasure() const { return m_Work.m_nEquip[ROLE_EQUIPS - 1]; }
    const char* GetAttackAni() const { return m_Work.m_szAttackAni; }
    // Drop entry 0..127, else null.
    const ROLE_ItemEntry* GetDrop(int i) const;
    // Working minus backup.
    int GetHPChange() const { return m_Work.m_nHP - m_Backup.m_nHP; }
    int GetMaxHPChange() const { return m_Work.m_nMaxHP - m_Backup.m_nMaxHP; }
    int GetMPChange() const { return m_Work.m_nMP - m_Backup.m_nMP; }
    int GetMaxMPChange() const { return m_Work.m_nMaxMP - m_Backup.m_nMaxMP; }
    int GetRageChange() const { return m_Work.m_nRage - m_Backup.m_nRage; }
    int GetMaxRageChange() const { return m_Work.m_nMaxRage - m_Backup.m_nMaxRage; }

    // HP, MP and rage are kept between 0 and their maximum (a raised HP clears the fallen
    // status); maxima, attack, defence and speed only from going negative.
    void SetHP(int v);
    void SetMP(int v);
    void SetRage(int v);
    void SetMaxHP(int v);
    void SetMaxMP(int v);
    void SetMaxRage(int v);
    void SetAttack(int v);
    void SetDefence(int v);
    void SetSpeed(int v);

    // ---- the fighter
    int GetId() const { return m_nBattleId; }
    int GetSide() const { return m_nSide; }
    void SetSide(int v) { m_nSide = v; }
    int IsActive() const { return m_bActive; }
    void SetActive(int v) { m_bActive = v; }
    int IsPointed() const { return m_bPointed; }
    void SetPointed(int v) { m_bPointed = v; }
    int IsHurt() const { return m_bHurt; }
    void SetHurt(int v) { m_bHurt = v; }
    int GetStatus() const { return m_nStatus; }
    void SetStatus(int v) { m_nStatus = v; }
    void SetDefendValue(int v) { m_nDefend = v; }
    void SetPoisonTurns(int v) { m_nPoison = v; }
    int GetPoisonTurns() const { return m_nPoison; }

    CRoleRecord& GetRecord() { return m_Work; }
    CRoleRecord& GetBackup() { return m_Backup; }

protected:
    int32_t m_bActive;
    int32_t m_bPointed;
    int32_t m_bHurt;
    int32_t m_nBattleId;
    int32_t m_nSide;
    int32_t m_nStatus;
    int32_t m_nDefend;
    int32_t m_nPoison;
    int32_t m_nSpare;
    CRoleRecord m_Work;
    CRoleRecord m_Backup;
};

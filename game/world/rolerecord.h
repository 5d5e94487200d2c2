// The character record: every character of the game (party members and their alternate
// forms, map characters, script roles, enemies) is one 9,980-byte record, stored raw in the
// character file "QEL.hmn" and in saved games, so its layout is binding to the byte.
//
// QEL.hmn: 0 an unused uint32; 4 the 64-byte GBK magic "Kelvarin人物文件" (NUL-padded);
// 68 the int32 record count; 72 the records, in any order, found by their id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/debugapi.h"

#define ROLE_FILE "QEL.hmn"
#define ROLE_FILE_MAGIC "Kelvarin人物文件"
#define ROLE_FILE_HEADER 72
#define ROLE_RECORD_SIZE 9980

#define ROLE_ITEMS 128
#define ROLE_EQUIPS 4
#define ROLE_ACTIONS 30
#define ROLE_DIRS 4
// Directions and the actions the map uses.
#define ROLE_DIR_RIGHT 0
#define ROLE_DIR_DOWN 1
#define ROLE_DIR_LEFT 2
#define ROLE_DIR_UP 3
#define ROLE_ACTION_STAND 0
#define ROLE_ACTION_WALK 1

// The index in the record's equipment ids of equipment slot k: the record keeps the ids of
// the third and fourth slots exchanged, and loading exchanges them back (and the other way
// round: the slot of stored index k).
constexpr int ROLE_EquipIndex(int k) { return k == 2 ? 3 : k == 3 ? 2 : k; }

// What joins the inventory with the character (up to the first count of 0), or an enemy's
// drop with its chance in percent.
struct ROLE_ItemEntry {
    int32_t nId;
    int32_t nCount;
    int32_t nPercent;
};
static_assert(sizeof(ROLE_ItemEntry) == 12);

class CRoleRecord : public CMemObject {
public:
    CRoleRecord() { Reset(); }
    // Zeroes every field; the id becomes -1.
    void Reset();
    // Cuts every text at the last byte of its buffer (records read from files).
    void Terminate();

    int32_t m_nUnused0;
    int32_t m_nUnused4;
    int32_t m_nUnused8;
    int32_t m_nId;            // the key in the character file; 0 or less names nobody
    char m_szName[128];
    int32_t m_nTurnOrder;     // the battle sorts its fighters by it
    char m_szTalk[128];       // runs when the leader talks to the character
    uint8_t m_bUnused276;
    uint8_t m_Pad277[3];
    int32_t m_nHP;
    int32_t m_nMaxHP;
    int32_t m_nMP;
    int32_t m_nMaxMP;
    int32_t m_nAttack;
    int32_t m_nDefence;
    int32_t m_nBattle[4];          // further battle values
    // Item ids worn, 0 empty, in the stored order: the third and fourth are those of the
    // fourth and third equipment slots (ROLE_EquipIndex); the fourth is the treasure.
    int32_t m_nEquip[ROLE_EQUIPS];
    ROLE_ItemEntry m_Items[ROLE_ITEMS];
    int32_t m_nUnused1872;
    uint8_t m_Unused1876[40];
    char m_szAniPack[128];    // the pack of the action animations
    char m_szAniNames[ROLE_ACTIONS][ROLE_DIRS][64];  // [action][direction]; empty: none
    uint8_t m_Unused9724[48];
    int32_t m_nRage;
    int32_t m_nMaxRage;
    int32_t m_nAltForm;       // the record id of the other form
    int32_t m_nMoney;         // brought to the party on joining
    char m_szAttackAni[64];
    char m_szEnemyPic[128];   // under "menu\enemypic\"
};
static_assert(sizeof(CRoleRecord) == 9980);
static_assert(offsetof(CRoleRecord, m_nUnused0) == 0);
static_assert(offsetof(CRoleRecord, m_nUnused4) == 4);
static_assert(offsetof(CRoleRecord, m_nUnused8) == 8);
static_assert(offsetof(CRoleRecord, m_nId) == 12);
static_assert(offsetof(CRoleRecord, m_szName) == 16);
static_assert(offsetof(CRoleRecord, m_nTurnOrder) == 144);
static_assert(offsetof(CRoleRecord, m_szTalk) == 148);
static_assert(offsetof(CRoleRecord, m_bUnused276) == 276);
static_assert(offsetof(CRoleRecord, m_nHP) == 280);
static_assert(offsetof(CRoleRecord, m_nMaxHP) == 284);
static_assert(offsetof(CRoleRecord, m_nMP) == 288);
static_assert(offsetof(CRoleRecord, m_nMaxMP) == 292);
static_assert(offsetof(CRoleRecord, m_nAttack) == 296);
static_assert(offsetof(CRoleRecord, m_nDefence) == 300);
static_assert(offsetof(CRoleRecord, m_nBattle) == 304);
static_assert(offsetof(CRoleRecord, m_nEquip) == 320);
static_assert(offsetof(CRoleRecord, m_Items) == 336);
static_assert(offsetof(CRoleRecord, m_nUnused1872) == 1872);
static_assert(offsetof(CRoleRecord, m_Unused1876) == 1876);
static_assert(offsetof(CRoleRecord, m_szAniPack) == 1916);
static_assert(offsetof(CRoleRecord, m_szAniNames) == 2044);
static_assert(offsetof(CRoleRecord, m_Unused9724) == 9724);
static_assert(offsetof(CRoleRecord, m_nRage) == 9772);
static_assert(offsetof(CRoleRecord, m_nMaxRage) == 9776);
static_assert(offsetof(CRoleRecord, m_nAltForm) == 9780);
static_assert(offsetof(CRoleRecord, m_nMoney) == 9784);
static_assert(offsetof(CRoleRecord, m_szAttackAni) == 9788);
static_assert(offsetof(CRoleRecord, m_szEnemyPic) == 9852);

// The rule every record the game holds keeps, so that a party saved with any record the
// character file gives loads back: texts end inside their fields; HP, MP and rage lie from 0
// to their maxima, which are not below 0; a worn id is 0 or an item id; the joining items, up
// to the first entry of count 0 (where joining stops reading), are item ids of 1 to 1,000
// pieces; the animation pack lies inside the data folder. Brings `record` to the rule: a text
// is cut at its field's end, a value held to its bounds, a worn id that is no item id
// emptied, a joining entry that adds nothing taken out (the later ones move up) and one of
// more pieces than an inventory holds cut to 1,000, a pack outside the data folder emptied
// (the character is then drawn without pictures). What was wrong first (for the log), or
// null when the record already kept the rule.
const char* ROLE_HoldRule(CRoleRecord& record);
// An item id: inside one of the ten categories' ranges.
inline bool ROLE_IsItemId(int32_t id) { return id > 10000 && id < 110000; }

// Fills `record` with the first record of the character file (null: "QEL.hmn") whose id is
// `nId`, brought to ROLE_HoldRule. False, with the record unchanged,
// when the file cannot be opened or is no character file (both told to the debugger
// output), or when no whole record holds the id.
bool ROLE_ReadFromFile(int32_t nId, const char* szFile, CRoleRecord* record);
// The character file (null: "QEL.hmn") opens, is a character file and holds at least one
// whole record.
bool ROLE_FileReadable(const char* szFile);
// The character file (null: "QEL.hmn") is one, but holds fewer bytes than its count of
// records takes: a record cut short, or records the count names and the file lost. The
// whole records before the cut are still read; those after it are lost with the cut.
bool ROLE_FileCut(const char* szFile);

// Items: the 1,808-byte item record and the list that holds up to 1,000 of them sorted by
// id. Three kinds of list exist: the item database g_ItemList, loaded once at start-up
// from "Object.QEL" and read-only afterwards; the party's inventory (one record per piece
// owned); a battle's loot. Inventories are filled by copying whole database records.
//
// "Object.QEL": 0 the GBK magic "Kelvarin物品文件" NUL-padded to 64 bytes; 64 the version
// 2001; 68 the record count (0..1000); 72 the records, in ascending order of id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#define ITEM_MAX_RECORDS 1000

// The order of the nine stat deltas and multiply flags.
enum ITEM_Stat {
    ITEM_ATTACK,
    ITEM_DEFENCE,
    ITEM_SPEED,
    ITEM_HP,
    ITEM_MAXHP,
    ITEM_MP,
    ITEM_MAXMP,
    ITEM_RAGE,
    ITEM_MAXRAGE,
    ITEM_STATS
};

// Category arguments beside 0..9: every id, and all four kinds of equipment together.
#define ITEM_CATEGORY_ALL (-1)
#define ITEM_CATEGORY_EQUIPMENT 10

// Stored byte for byte in the database file, in saved inventories and in equipment slots.
// Texts are GBK and NUL-terminated inside their buffers.
struct ITEM_Struct {
    int32_t nID;  // its range gives the category (ITEM_InCategory)
    char szName[128];
    char szDescription[256];
    char szShortText[128];  // the shop's information line
    int32_t nPrice;         // shops buy back at half
    int32_t nSpare1;
    int32_t nTradeKind;  // the shop that buys it back: 0 weapons, 4 jade, 7 food; else none
    int32_t nSpare2;
    int32_t nTargetMode;  // in battle: non-zero acts on one picked target, 0 on a whole side
    int32_t nSpare3;
    int32_t nDelta[ITEM_STATS];
    int32_t nMultiply[ITEM_STATS];  // 1: the delta multiplies the current value
    int32_t nSpare4[6];             // spare values 4 to 9
    int32_t nRate;
    int32_t nValue[4];
    char szText3[128];
    char szText4[1024];

    ITEM_Struct() { Reset(); }
    // Every byte 0 (texts empty, id 0), rate 100.
    void Reset();
    // Cuts every text at the last byte of its buffer (records read from files).
    void Terminate();
};

static_assert(sizeof(ITEM_Struct) == 1808);
static_assert(std::is_standard_layout_v<ITEM_Struct> && std::is_trivially_copyable_v<ITEM_Struct>);
static_assert(offsetof(ITEM_Struct, nID) == 0);
static_assert(offsetof(ITEM_Struct, szName) == 4);
static_assert(offsetof(ITEM_Struct, szDescription) == 132);
static_assert(offsetof(ITEM_Struct, szShortText) == 388);
static_assert(offsetof(ITEM_Struct, nPrice) == 516);
static_assert(offsetof(ITEM_Struct, nSpare1) == 520);
static_assert(offsetof(ITEM_Struct, nTradeKind) == 524);
static_assert(offsetof(ITEM_Struct, nSpare2) == 528);
static_assert(offsetof(ITEM_Struct, nTargetMode) == 532);
static_assert(offsetof(ITEM_Struct, nSpare3) == 536);
static_assert(offsetof(ITEM_Struct, nDelta) == 540);
static_assert(offsetof(ITEM_Struct, nMultiply) == 576);
static_assert(offsetof(ITEM_Struct, nSpare4) == 612);
static_assert(offsetof(ITEM_Struct, nRate) == 636);
static_assert(offsetof(ITEM_Struct, nValue) == 640);
static_assert(offsetof(ITEM_Struct, szText3) == 656);
static_assert(offsetof(ITEM_Struct, szText4) == 784);

// Category c (0..9) holds the ids strictly between (c + 1) x 10000 and (c + 2) x 10000;
// ITEM_CATEGORY_EQUIPMENT every id strictly between 10000 and 50000; ITEM_CATEGORY_ALL all.
bool ITEM_InCategory(int32_t id, int category);

// What an item's delta does to a value v: v x delta when the stat's multiply flag is
// exactly 1, else the delta itself (any other flag adds). In 64 bits: a large value times
// a large delta leaves the int32 range. Eating, items in battle, the battle's equipment
// bonus and the status page all go by it.
inline int64_t ITEM_Change(int64_t v, int32_t delta, int32_t multiply) { return multiply == 1 ? v * delta : delta; }

// The field family: one getter and one setter per field, taking an index: -1 the scratch
// record, 0 to 999 a slot (whether used or not). Out-of-range getters give the default.
#define ITEM_INT_FIELDS(X)                 \
    X(ID, nID, -1)                         \
    X(Price, nPrice, 0)                    \
    X(Spare1, nSpare1, 0)                  \
    X(TradeKind, nTradeKind, 0)            \
    X(Spare2, nSpare2, 0)                  \
    X(TargetMode, nTargetMode, 0)          \
    X(Spare3, nSpare3, 0)                  \
    X(Attack, nDelta[ITEM_ATTACK], 0)      \
    X(Defence, nDelta[ITEM_DEFENCE], 0)    \
    X(Speed, nDelta[ITEM_SPEED], 0)        \
    X(HP, nDelta[ITEM_HP], 0)              \
    X(MaxHP, nDelta[ITEM_MAXHP], 0)        \
    X(MP, nDelta[ITEM_MP], 0)              \
    X(MaxMP, nDelta[ITEM_MAXMP], 0)        \
    X(Rage, nDelta[ITEM_RAGE], 0)          \
    X(MaxRage, nDelta[ITEM_MAXRAGE], 0)    \
    X(AttackMul, nMultiply[ITEM_ATTACK], 0)   \
    X(DefenceMul, nMultiply[ITEM_DEFENCE], 0) \
    X(SpeedMul, nMultiply[ITEM_SPEED], 0)     \
    X(HPMul, nMultiply[ITEM_HP], 0)           \
    X(MaxHPMul, nMultiply[ITEM_MAXHP], 0)     \
    X(MPMul, nMultiply[ITEM_MP], 0)           \
    X(MaxMPMul, nMultiply[ITEM_MAXMP], 0)     \
    X(RageMul, nMultiply[ITEM_RAGE], 0)       \
    X(MaxRageMul, nMultiply[ITEM_MAXRAGE], 0) \
    X(Spare4, nSpare4[0], 0)               \
    X(Spare5, nSpare4[1], 0)               \
    X(Spare6, nSpare4[2], 0)               \
    X(Spare7, nSpare4[3], 0)               \
    X(Spare8, nSpare4[4], 0)               \
    X(Spare9, nSpare4[5], 0)               \
    X(Rate, nRate, 0)                      \
    X(Value1, nValue[0], -1)               \
    X(Value2, nValue[1], 0)                \
    X(Value3, nValue[2], 0)                \
    X(Value4, nValue[3], 0)

#define ITEM_TEXT_FIELDS(X)         \
    X(Name, szName)                 \
    X(Description, szDescription)   \
    X(ShortText, szShortText)       \
    X(Text3, szText3)               \
    X(Text4, szText4)

// The item database's file, loaded at start-up.
#define ITEM_DATABASE_FILE "Object.QEL"

class CItemList {
public:
    CItemList();
    ~CItemList();
    // Runs the constructor's reset again.
    void Construct();

    // Count 0, the scratch record and every slot reset.
    void Clear();
    // Every slot reset; the count stays.
    void ClearRecords();

    // Takes the file's records in file order; a record with a negative price is logged and
    // left out. A missing file, a foreign magic, another version, a count outside 0..1000
    // or a short file changes nothing.
    void Load(const char* file);
    // Writes the whole file, replacing an older one only once it is complete: 1, or 0 for
    // an empty name or a failed write (the older file then stays as it was).
    int Save(const char* file) const;

    // The inventory block of a saved game: the scratch record, all 1,000 slots and the
    // count, in this order (1,809,812 bytes). Read checks the count and takes nothing
    // from a short or bad block. 1 on success.
    int Write(FILE* fp) const;
    int Read(FILE* fp);

    // Copies the scratch record into slot count and sorts: 1, or 0 when the list is full.
    int Append();
    // Ascending by id, signed.
    void Sort();
    // Removes record index; later ones move down, the freed slot is reset. An index outside
    // the used records does nothing.
    void Delete(int index);
    // Copies the scratch record over record index (a used one) and sorts.
    void Store(int index);
    // Copies slot index (0..999) into the scratch record.
    void Fetch(int index);
    void ResetScratch();

    // ITEM_CATEGORY_ALL: the count; else the number of records in the category.
    int GetCount(int category) const;
    // n = -1: the scratch record. Another category: the n-th record of that category.
    // All items: record n when 0 <= n < count, else the first record whose id is n.
    ITEM_Struct* Get(int n, int category);
    const ITEM_Struct* Get(int n, int category) const;
    // The first record named exactly so (within the category); null for an empty name.
    ITEM_Struct* FindByName(const char* name, int category);

    // Adds n copies of the database's record of the id: 1, or 0 when the list filled up.
    // An id the database lacks adds nothing and gives 1.
    int AddItem(int32_t id, int n);
    // Removes the first n records of the id (fewer when fewer exist).
    void RemoveItem(int32_t id, int n);
    int CountItem(int32_t id) const;
    // The number of different ids (0 when the first record's id is below 1).
    int GetKindCount() const;

#define ITEM_DECLARE_INT(Name, member, none) \
    int32_t Get##Name(int index) const;      \
    void Set##Name(int index, int32_t value);
    ITEM_INT_FIELDS(ITEM_DECLARE_INT)
#undef ITEM_DECLARE_INT
    // Text setters cut the text to the buffer and refuse an empty one (0, nothing stored).
#define ITEM_DECLARE_TEXT(Name, member)  \
    const char* Get##Name(int index) const; \
    int Set##Name(int index, const char* text);
    ITEM_TEXT_FIELDS(ITEM_DECLARE_TEXT)
#undef ITEM_DECLARE_TEXT

private:
    ITEM_Struct* Slot(int index);
    const ITEM_Struct* Slot(int index) const;

    ITEM_Struct m_Scratch;
    ITEM_Struct m_Records[ITEM_MAX_RECORDS];
    int32_t m_nCount;
};

extern CItemList g_ItemList;

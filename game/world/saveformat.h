// Where everything lies in a saved game. A slot is three files under "Save\": the main file
// (below), the event machine's alias table and the food table. The scene writes and reads the
// main file field by field at these offsets, and the load list reads its header; nothing
// else may know a number of this layout.
//
// Main file, little-endian, in this order:
//
//   offset      size                   content
//   0           64                     banner SAVE_BANNER, zero-padded; checked on load
//   64          128                    a notice text, zero-padded; never checked
//   192         4                      int32 version SAVE_VERSION; checked on load
//   196         16                     the local time of the save: eight uint16 (year, month,
//                                      day of week, day, hour, minute, second, milliseconds)
//   212         1                      a random byte from 5 to 24; read by no one
//   213         260                    the current map file name
//   473         128 x 68               the story flags: {name, 64 bytes; int32 value}
//   9177        30 x 4                 the world map's point flags (int32)
//   9297        5 x 8                  the cells of role slots 0 to 4: {int32 x, int32 y}, -1 none
//   9337        4                      int32 party member count n
//   9341        12                     the party's three int32 values
//   9353        4                      int32 money
//   9357        n x 27228              the members in party order: int32 record id, the
//                                      member's character record (9980), its alternate form's
//                                      record (9980), its four equipment records (4 x 1816)
//   then        1809812                the inventory: a scratch item record (1808), 1000 item
//                                      record slots (1808 each, used or not), int32 count
//   then        4 + q x 8              the quest log: int32 count q, then q records
//                                      {int32 mission id, int32 state}
//
// The byte at 212 leaves every later field unaligned: read and write field by field.
#pragma once

// ---------------------------------------------------------------- the files of a slot
// Slot 0 is the quick save (F4/F5); slots 1 to 4 are chosen in the menus.
#define SAVE_MAIN_FILE "Save\\SaveFile%d"
#define SAVE_EVENT_FILE "Save\\File%d.dat"
#define SAVE_FOOD_FILE "Save\\FoodFile%d"
#define SAVE_QUICK_SLOT 0
#define SAVE_LAST_SLOT 4
// While a save replaces a slot, the slot's last whole save lies beside it under these names
// (the main file's "SaveFile%d.old" marks it); see world/scene_save.cpp.
#define SAVE_OLD_SUFFIX ".old"

// The files a load of the slot reads, and the load list shows: the slot's own, or, when a
// save of it stopped before it finished (its "SaveFile%d.old" is there), the whole set that
// save was replacing (previous true).
struct SAVE_SlotFiles {
    char main[72], events[72], food[72];
    bool previous;
};
SAVE_SlotFiles SAVE_FilesToRead(int slot);

// ---------------------------------------------------------------- header
#define SAVE_BANNER "《Kelvarin二》存盘文件"
#define SAVE_VERSION 2001

#define SAVE_OFFSET_BANNER 0
#define SAVE_BANNER_SIZE 64
#define SAVE_OFFSET_NOTICE 64
#define SAVE_NOTICE_SIZE 128
#define SAVE_OFFSET_VERSION 192
#define SAVE_OFFSET_TIME 196
#define SAVE_TIME_SIZE 16  // eight uint16, the order of a SYSTEMTIME
#define SAVE_OFFSET_RANDOM 212
#define SAVE_RANDOM_LOW 5
#define SAVE_RANDOM_HIGH 24
#define SAVE_OFFSET_MAP 213
#define SAVE_MAP_NAME_SIZE 260

// ---------------------------------------------------------------- the world's state
#define SAVE_OFFSET_FLAGS 473
#define SAVE_FLAG_COUNT 128
#define SAVE_FLAG_NAME_SIZE 64
#define SAVE_FLAG_RECORD_SIZE 68  // name, then int32 value
#define SAVE_OFFSET_WORLD_POINTS 9177
#define SAVE_WORLD_POINT_COUNT 30
#define SAVE_OFFSET_ROLE_CELLS 9297
#define SAVE_ROLE_CELL_COUNT 5  // role slots 0 to 4, {int32 x, int32 y} each

// ---------------------------------------------------------------- the party block
#define SAVE_OFFSET_PARTY 9337
#define SAVE_OFFSET_MEMBERS 9337  // int32 member count, first field of the party block
#define SAVE_OFFSET_PARTY_VALUES 9341
#define SAVE_PARTY_VALUE_COUNT 3
#define SAVE_OFFSET_MONEY 9353
#define SAVE_OFFSET_FIRST_MEMBER 9357
#define SAVE_MAX_MEMBERS 5

// One member, from its start.
#define SAVE_MEMBER_SIZE 27228
#define SAVE_MEMBER_OFFSET_ID 0
#define SAVE_MEMBER_OFFSET_RECORD 4
#define SAVE_MEMBER_OFFSET_FORM 9984
#define SAVE_MEMBER_OFFSET_EQUIP 19964
#define SAVE_EQUIP_COUNT 4
#define SAVE_EQUIP_SIZE 1816  // an item record, int32, int32

// The inventory, from its start.
#define SAVE_ITEM_SIZE 1808
#define SAVE_ITEM_SLOTS 1000
#define SAVE_INVENTORY_OFFSET_SLOTS 1808
#define SAVE_INVENTORY_OFFSET_COUNT 1809808
#define SAVE_INVENTORY_SIZE 1809812

// The quest log: int32 count, then records of {int32 mission id, int32 state}.
#define SAVE_QUEST_MAX 255
#define SAVE_QUEST_RECORD_SIZE 8

// ---------------------------------------------------------------- inside a character record
// The fields of a saved member's record that the load list shows.
#define ROLE_RECORD_SIZE 9980
#define ROLE_OFFSET_ID 12
#define ROLE_OFFSET_ANIPACK 1916
#define ROLE_ANIPACK_SIZE 128
// Four int32 item ids worn (0 empty), then 128 entries {int32 item id, int32 count, int32
// percent} of what joins with the character.
#define ROLE_OFFSET_EQUIP_IDS 320
#define ROLE_OFFSET_ITEMS 336
#define ROLE_ITEM_ENTRIES 128
#define ROLE_ITEM_ENTRY_SIZE 12
// 30 actions x 4 directions x 64 bytes, action-major.
#define ROLE_OFFSET_ANINAMES 2044
#define ROLE_ANINAME_SIZE 64
#define ROLE_DIRECTIONS 4

// ---------------------------------------------------------------- offsets that follow the party
// Where member k (from 0) starts.
constexpr long SAVE_MemberOffset(int k) { return SAVE_OFFSET_FIRST_MEMBER + static_cast<long>(k) * SAVE_MEMBER_SIZE; }
// Where the inventory starts in a file of n members.
constexpr long SAVE_InventoryOffset(int n) { return SAVE_MemberOffset(n); }
// Where the quest log starts in a file of n members.
constexpr long SAVE_QuestLogOffset(int n) { return SAVE_InventoryOffset(n) + SAVE_INVENTORY_SIZE; }
// The whole main file of n members and q quest records.
constexpr long SAVE_FileSize(int n, int q) {
    return SAVE_QuestLogOffset(n) + 4 + static_cast<long>(q) * SAVE_QUEST_RECORD_SIZE;
}

// Each field ends where the next begins.
static_assert(SAVE_OFFSET_NOTICE == SAVE_OFFSET_BANNER + SAVE_BANNER_SIZE);
static_assert(SAVE_OFFSET_VERSION == SAVE_OFFSET_NOTICE + SAVE_NOTICE_SIZE);
static_assert(SAVE_OFFSET_TIME == SAVE_OFFSET_VERSION + 4);
static_assert(SAVE_OFFSET_RANDOM == SAVE_OFFSET_TIME + SAVE_TIME_SIZE);
static_assert(SAVE_OFFSET_MAP == SAVE_OFFSET_RANDOM + 1);
static_assert(SAVE_OFFSET_FLAGS == SAVE_OFFSET_MAP + SAVE_MAP_NAME_SIZE);
static_assert(SAVE_FLAG_RECORD_SIZE == SAVE_FLAG_NAME_SIZE + 4);
static_assert(SAVE_OFFSET_WORLD_POINTS == SAVE_OFFSET_FLAGS + SAVE_FLAG_COUNT * SAVE_FLAG_RECORD_SIZE);
static_assert(SAVE_OFFSET_ROLE_CELLS == SAVE_OFFSET_WORLD_POINTS + SAVE_WORLD_POINT_COUNT * 4);
static_assert(SAVE_OFFSET_PARTY == SAVE_OFFSET_ROLE_CELLS + SAVE_ROLE_CELL_COUNT * 8);
static_assert(SAVE_OFFSET_PARTY_VALUES == SAVE_OFFSET_MEMBERS + 4);
static_assert(SAVE_OFFSET_MONEY == SAVE_OFFSET_PARTY_VALUES + SAVE_PARTY_VALUE_COUNT * 4);
static_assert(SAVE_OFFSET_FIRST_MEMBER == SAVE_OFFSET_MONEY + 4);
static_assert(SAVE_MEMBER_OFFSET_RECORD == SAVE_MEMBER_OFFSET_ID + 4);
static_assert(SAVE_MEMBER_OFFSET_FORM == SAVE_MEMBER_OFFSET_RECORD + ROLE_RECORD_SIZE);
static_assert(SAVE_MEMBER_OFFSET_EQUIP == SAVE_MEMBER_OFFSET_FORM + ROLE_RECORD_SIZE);
static_assert(SAVE_MEMBER_SIZE == SAVE_MEMBER_OFFSET_EQUIP + SAVE_EQUIP_COUNT * SAVE_EQUIP_SIZE);
static_assert(SAVE_EQUIP_SIZE == SAVE_ITEM_SIZE + 8);
static_assert(SAVE_INVENTORY_OFFSET_SLOTS == SAVE_ITEM_SIZE);
static_assert(SAVE_INVENTORY_OFFSET_COUNT == SAVE_INVENTORY_OFFSET_SLOTS + SAVE_ITEM_SLOTS * SAVE_ITEM_SIZE);
static_assert(SAVE_INVENTORY_SIZE == SAVE_INVENTORY_OFFSET_COUNT + 4);
static_assert(ROLE_OFFSET_ANINAMES == ROLE_OFFSET_ANIPACK + ROLE_ANIPACK_SIZE);
static_assert(ROLE_OFFSET_ITEMS == ROLE_OFFSET_EQUIP_IDS + 4 * 4);

// ---------------------------------------------------------------- names taken from a save
// A file name read from a saved game (its map, its members' animation packs) is used only
// when it names a file inside the data folder: relative, without a drive letter and without
// a ".." step. Anything else marks a damaged save, or one made to read other files.
inline bool SAVE_IsDataName(const char* name) {
    if (name[0] == '\\' || name[0] == '/') return false;
    if (name[0] != 0 && name[1] == ':') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

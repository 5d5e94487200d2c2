// The saved game's layout against the documented table: every offset and size the writer,
// the loader and the load list share, as literals.
#include <gtest/gtest.h>

#include <cstring>

#include "world/itemlist.h"
#include "world/saveformat.h"

// Layout constants and offset functions are compared with plain numbers, so a changed constant or
// structure size fails here instead of silently moving data in existing saves. The first test
// covers the fixed part and the sizes of the repeated blocks. The second covers the blocks whose
// place depends on the party and the number of quests, and the last one the file names and banner.
TEST(SaveFormat, OffsetsAndSizesAreTheDocumentedOnes) {
    struct Case {
        const char* what;
        long value;
        long documented;
    };
    // The rows check each other. Flags end at 473 + 128 * 68 = 9177, where the world points start;
    // 30 of 4 bytes lead to the role cells at 9297, and 5 of 8 bytes to the party at 9337. A
    // member is 4 + 2 * 9980 + 4 * 1816 = 27228 bytes. The inventory is 1808 + 1000 * 1808 bytes
    // plus a 4-byte count, 1809812. Changing one size therefore means changing the rows after it.
    const Case cases[] = {
        {"banner", SAVE_OFFSET_BANNER, 0},
        {"banner size", SAVE_BANNER_SIZE, 64},
        {"notice", SAVE_OFFSET_NOTICE, 64},
        {"notice size", SAVE_NOTICE_SIZE, 128},
        {"version", SAVE_OFFSET_VERSION, 192},
        {"version value", SAVE_VERSION, 2001},
        {"time", SAVE_OFFSET_TIME, 196},
        {"time size", SAVE_TIME_SIZE, 16},
        {"random byte", SAVE_OFFSET_RANDOM, 212},
        {"random low", SAVE_RANDOM_LOW, 5},
        {"random high", SAVE_RANDOM_HIGH, 24},
        {"map name", SAVE_OFFSET_MAP, 213},
        {"map name size", SAVE_MAP_NAME_SIZE, 260},
        {"flags", SAVE_OFFSET_FLAGS, 473},
        {"flag count", SAVE_FLAG_COUNT, 128},
        {"flag name size", SAVE_FLAG_NAME_SIZE, 64},
        {"flag record", SAVE_FLAG_RECORD_SIZE, 68},
        {"world points", SAVE_OFFSET_WORLD_POINTS, 9177},
        {"world point count", SAVE_WORLD_POINT_COUNT, 30},
        {"role cells", SAVE_OFFSET_ROLE_CELLS, 9297},
        {"role cell count", SAVE_ROLE_CELL_COUNT, 5},
        {"party", SAVE_OFFSET_PARTY, 9337},
        {"member count", SAVE_OFFSET_MEMBERS, 9337},
        {"party values", SAVE_OFFSET_PARTY_VALUES, 9341},
        {"party value count", SAVE_PARTY_VALUE_COUNT, 3},
        {"money", SAVE_OFFSET_MONEY, 9353},
        {"first member", SAVE_OFFSET_FIRST_MEMBER, 9357},
        {"most members", SAVE_MAX_MEMBERS, 5},
        {"member size", SAVE_MEMBER_SIZE, 27228},
        {"member id", SAVE_MEMBER_OFFSET_ID, 0},
        {"member record", SAVE_MEMBER_OFFSET_RECORD, 4},
        {"member form", SAVE_MEMBER_OFFSET_FORM, 9984},
        {"member equipment", SAVE_MEMBER_OFFSET_EQUIP, 19964},
        {"equipment count", SAVE_EQUIP_COUNT, 4},
        {"equipment size", SAVE_EQUIP_SIZE, 1816},
        {"item size", SAVE_ITEM_SIZE, 1808},
        {"item slots", SAVE_ITEM_SLOTS, 1000},
        {"inventory slots", SAVE_INVENTORY_OFFSET_SLOTS, 1808},
        {"inventory count", SAVE_INVENTORY_OFFSET_COUNT, 1809808},
        {"inventory size", SAVE_INVENTORY_SIZE, 1809812},
        {"most quests", SAVE_QUEST_MAX, 255},
        {"quest record", SAVE_QUEST_RECORD_SIZE, 8},
        {"role record", ROLE_RECORD_SIZE, 9980},
        {"role id", ROLE_OFFSET_ID, 12},
        {"animation pack", ROLE_OFFSET_ANIPACK, 1916},
        {"animation pack size", ROLE_ANIPACK_SIZE, 128},
        {"animation names", ROLE_OFFSET_ANINAMES, 2044},
        {"animation name size", ROLE_ANINAME_SIZE, 64},
        {"directions", ROLE_DIRECTIONS, 4},
        {"quick slot", SAVE_QUICK_SLOT, 0},
        {"last slot", SAVE_LAST_SLOT, 4},
        // The inventory's records are the item database's.
        {"item database record", long(sizeof(ITEM_Struct)), 1808},
        {"inventory object", long(sizeof(CItemList)), 1809812},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.documented) << c.what;
}

TEST(SaveFormat, BlocksAfterThePartyMoveWithTheMemberCount) {
    struct Case {
        int members, quests;
        long second, inventory, questLog, size;
    };
    // The inventory starts at 9357 + members * 27228 and the quest log 1809812 bytes later; the
    // file ends after a 4-byte count and 8 bytes per quest. For one member and three quests that
    // is 36585, 1846397 and 1846397 + 4 + 24 = 1846425. The last row is the largest party and
    // quest log.
    const Case cases[] = {
        {0, 0, 36585, 9357, 1819169, 1819173},
        {1, 3, 36585, 36585, 1846397, 1846425},
        {5, 255, 36585, 145497, 1955309, 1957353},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        // Members are indexed from 0, so index 1 is 9357 + 27228 = 36585 whatever the party size.
        EXPECT_EQ(SAVE_MemberOffset(1), c.second);
        EXPECT_EQ(SAVE_InventoryOffset(c.members), c.inventory);
        EXPECT_EQ(SAVE_QuestLogOffset(c.members), c.questLog);
        EXPECT_EQ(SAVE_FileSize(c.members, c.quests), c.size);
    }
}

TEST(SaveFormat, FileNamesAndBanner) {
    // The names are printf patterns taking one integer, so code that formats them must pass
    // exactly that.
    EXPECT_STREQ(SAVE_MAIN_FILE, "Save\\SaveFile%d");
    EXPECT_STREQ(SAVE_EVENT_FILE, "Save\\File%d.dat");
    EXPECT_STREQ(SAVE_FOOD_FILE, "Save\\FoodFile%d");
    // The banner is GBK text (the sources compile to GBK): 22 bytes, well inside its field.
    EXPECT_STREQ(SAVE_BANNER, "《Kelvarin二》存盘文件");
    // The count depends on the execution character set: 7 Chinese characters and marks at 2 bytes
    // plus 8 letters give 22, while UTF-8 would give 29 and fail.
    EXPECT_EQ(std::strlen(SAVE_BANNER), 22u);
}

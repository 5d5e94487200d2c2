// Binary records: the key map, the item database and the food table.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/foodtable_writer.h"
#include "lib/itemdb_writer.h"
#include "lib/keyconfig_writer.h"

using namespace kt_test;

// Builds the key map, the item database and the food table in memory and reads them back with I32
// and Text at fixed byte offsets, so a moved or resized field fails here. Each builder takes a
// description struct and returns the bytes, throwing std::invalid_argument for what has no place
// in the format. Item ids tie the parts together: their range gives the category, and
// IngredientIndex ranks the items of category 7 by id.
TEST(KeyConfig, SixtyBytesInFileOrder) {
    const kt::Bytes def = kt::MakeKeyConfig({});
    ASSERT_EQ(def.size(), 60u);
    const std::int32_t expected[15] = {203, 205, 200, 208, 28, 1, 57, 0, 1, 2, 3, 4, 5, 6, 11};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(I32(def, i * 4), expected[i]) << i;

    kt::KeyConfigDesc k;
    k.scanCodes[6] = -1;
    k.joystick[0] = 15;
    k.device = kt::kKeyDeviceJoystick0 + 1;
    const kt::Bytes f = kt::MakeKeyConfig(k);
    // scanCodes[6] is word 6, joystick[0] follows as word 7, and device closes the record as word
    // 14, at 14 * 4 = 56.
    EXPECT_EQ(I32(f, 24), -1);
    EXPECT_EQ(I32(f, 28), 15);
    EXPECT_EQ(I32(f, 56), 32);
}

TEST(ItemDb, HeaderAndRecordsAtDocumentedOffsets) {
    kt::ItemDesc sword;
    sword.id = 10002;
    sword.name = "铁剑";
    sword.description = "一把普通的铁剑。";
    sword.shortText = "攻击+5";
    sword.price = 120;
    sword.spare1 = 1;
    sword.tradeKind = kt::kTradeWeaponShop;
    sword.spare2 = 2;
    sword.targetMode = 1;
    sword.spare3 = 3;
    // Different numbers in each slot let the two ends of a run prove its stride: deltas[0] = 100
    // lies at 540 and deltas[8] = 108 at 540 + 8 * 4 = 572.
    for (int i = 0; i < 9; ++i) sword.deltas[i] = 100 + i;
    sword.multiply[kt::kStatHp] = 1;
    for (int i = 0; i < 6; ++i) sword.spare4to9[i] = 40 + i;
    sword.values = {7, 8, 9, 10};
    sword.text3 = "t3";
    sword.text4 = std::string(1023, 'z');
    kt::ItemDesc herb;
    herb.id = 80001;
    herb.name = "止血草";
    kt::ItemDesc first;
    first.id = 10001;
    first.name = "木剑";

    // Given out of order on purpose of the check below: the builder sorts, so the sword, passed
    // first, becomes the second record.
    const kt::Bytes f = kt::MakeItemDb({{sword, herb, first}});
    ASSERT_EQ(f.size(), 72u + 3 * 1808);
    // "Kelvarin" then 物品文件 as GBK bytes, 16 bytes in all, then NUL.
    const std::uint8_t magic[16] = {'K', 'e', 'l', 'v', 'a', 'r', 'i', 'n', 0xCE, 0xEF, 0xC6, 0xB7, 0xCE, 0xC4, 0xBC, 0xFE};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], magic[i]) << i;
    EXPECT_EQ(f[16], 0);
    EXPECT_EQ(I32(f, 64), 2001);
    EXPECT_EQ(I32(f, 68), 3);

    // Sorted by id: 10001, 10002, 80001.
    EXPECT_EQ(I32(f, 72), 10001);
    EXPECT_EQ(I32(f, 72 + 1808 * 2), 80001);
    const std::size_t r = 72 + 1808;
    EXPECT_EQ(I32(f, r), 10002);
    EXPECT_EQ(Text(f, r + 4, 128), "铁剑");
    EXPECT_EQ(Text(f, r + 132, 256), "一把普通的铁剑。");
    EXPECT_EQ(Text(f, r + 388, 128), "攻击+5");
    // Offsets within the record. The 0 at 524 is kTradeWeaponShop, not an empty field, and the 100
    // at 636 was never set above: it is the default rate.
    const std::pair<std::size_t, std::int32_t> ints[] = {
        {516, 120}, {520, 1}, {524, 0}, {528, 2}, {532, 1}, {536, 3}, {540, 100}, {572, 108},
        {576 + 4 * kt::kStatHp, 1}, {576, 0}, {612, 40}, {632, 45}, {636, 100}, {640, 7}, {652, 10}};
    for (const auto& [off, v] : ints) EXPECT_EQ(I32(f, r + off), v) << off;
    EXPECT_EQ(Text(f, r + 656, 128), "t3");
    EXPECT_EQ(Text(f, r + 784, 1024).size(), 1023u);
    // text4 starts at 784 and is 1024 bytes long, so its closing NUL is the last byte of the
    // record.
    EXPECT_EQ(f[r + 1807], 0);
    // A fresh record: rate 100, no shop buys it back.
    EXPECT_EQ(I32(f, 72 + 636), 100);
    EXPECT_EQ(I32(f, 72 + 524), -1);
}

TEST(ItemDb, RefusesWhatDoesNotFit) {
    kt::ItemDesc longName;
    longName.name = std::string(128, 'n');
    EXPECT_THROW(kt::MakeItemDb({{longName}}), std::invalid_argument);
    // The menus' lists keep 63 bytes of a name and find the item again by it.
    longName.name = std::string(64, 'n');
    EXPECT_THROW(kt::MakeItemDb({{longName}}), std::invalid_argument);
    longName.name = std::string(63, 'n');
    EXPECT_EQ(I32(kt::MakeItemDb({{longName}}), 68), 1);
    EXPECT_THROW(kt::MakeItemDb({std::vector<kt::ItemDesc>(1001)}), std::invalid_argument);
    // These thousand records share one default id, so repeated ids are accepted; only the count is
    // limited.
    EXPECT_EQ(I32(kt::MakeItemDb({std::vector<kt::ItemDesc>(1000)}), 68), 1000);
}

TEST(ItemDb, Categories) {
    // Category n covers (n + 1) * 10000 + 1 to (n + 1) * 10000 + 9999, so 80001 gives 8 - 1 = 7.
    // Round multiples such as 20000 belong to no category.
    const std::pair<std::int32_t, int> cases[] = {{10001, 0}, {19999, 0}, {20000, -1}, {80001, 7},
                                                  {109999, 9}, {110000, -1}, {10000, -1}, {5, -1}};
    for (const auto& [id, cat] : cases) EXPECT_EQ(kt::ItemCategory(id), cat) << id;
}

TEST(FoodTable, CellsAtDocumentedOffsets) {
    kt::FoodTableDesc food;
    food.SetPair(2, 5, 3, 80103);
    food.SetSingle(98, 1, 80200);
    const kt::Bytes f = kt::MakeFoodTable(food);
    ASSERT_EQ(f.size(), 158400u);
    // A pair is stored under both orders of its ingredients, as cells (2, 5) and (5, 2) of a 99 by
    // 99 table. A cell is four ints, and the third argument picks the one at 3 * 4 = 12.
    EXPECT_EQ(I32(f, (2 * 99 + 5) * 16 + 12), 80103);
    EXPECT_EQ(I32(f, (5 * 99 + 2) * 16 + 12), 80103);
    // The single-ingredient row follows the pairs, at 99 * 99 * 16 = 156816.
    EXPECT_EQ(I32(f, 156816 + 98 * 16 + 4), 80200);
    EXPECT_EQ(I32(f, 156816 + 98 * 16), 0);
    int nonZero = 0;
    for (std::size_t i = 0; i < f.size(); i += 4) nonZero += I32(f, i) != 0;
    // Two mirrored pair entries and one single; a stray write elsewhere would raise the count.
    EXPECT_EQ(nonZero, 3);

    EXPECT_THROW(food.SetPair(99, 0, 0, 1), std::invalid_argument);
    EXPECT_THROW(food.SetSingle(0, 4, 1), std::invalid_argument);
}

TEST(FoodTable, IngredientIndexFollowsCategorySevenIdOrder) {
    kt::ItemDbDesc db;
    for (std::int32_t id : {80300, 10001, 80101, 90001, 80102}) {
        kt::ItemDesc item;
        item.id = id;
        db.items.push_back(item);
    }
    EXPECT_EQ(kt::IngredientIndex(db, 80101), 0);
    EXPECT_EQ(kt::IngredientIndex(db, 80102), 1);
    // 80300 was added first but ranks third, behind 80101 and 80102; 10001 and 90001 take no rank.
    EXPECT_EQ(kt::IngredientIndex(db, 80300), 2);
    EXPECT_EQ(kt::IngredientIndex(db, 10001), -1);
    EXPECT_EQ(kt::IngredientIndex(db, 80999), -1);
}

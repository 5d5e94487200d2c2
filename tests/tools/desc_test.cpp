// Description files of the commands, and items described in them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/desc_text.h"
#include "lib/itemdb_text.h"

using namespace kt_test;

namespace {

// Description files are UTF-8 while plain literals of this project are GBK.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

TEST(DescText, SectionsKeysCommentsAndGbk) {
    const auto secs = kt::ParseDesc(U8(u8"top = 1\n# note\n\n[ 菜单 ]\r\nk=a=b\nk = 2 \n[x]\n"));
    ASSERT_EQ(secs.size(), 3u);
    EXPECT_EQ(secs[0].name, "");
    EXPECT_EQ(secs[0].Get("top"), "1");
    EXPECT_EQ(secs[1].name, "菜单");  // this literal is GBK, as the parser's output
    EXPECT_EQ(secs[1].line, 4);
    EXPECT_EQ(secs[1].All("k"), (std::vector<std::string>{"a=b", "2"}));
    EXPECT_EQ(secs[1].GetInt("k", 0), 2);
    EXPECT_EQ(secs[1].GetInt("absent", 7), 7);
    EXPECT_TRUE(secs[2].keys.empty());

    EXPECT_THROW(kt::ParseDesc("[a]\njust words\n"), std::invalid_argument);
    EXPECT_THROW(kt::ParseDesc("[a]\nk=12x\n")[0].GetInt("k", 0), std::invalid_argument);
    EXPECT_EQ(kt::ParseInt("0x00FF00", "c"), 0xFF00);
    EXPECT_EQ(kt::ParseByte("0xFF", "b"), 255);
    EXPECT_THROW(kt::ParseByte("256", "b"), std::invalid_argument);  // not 0
    EXPECT_THROW(kt::ParseByte("-1", "b"), std::invalid_argument);
    EXPECT_EQ(kt::SplitList(" 1, 2 3,,4 "), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// GBK has no form for some characters and the converter puts "?" for them: a source that
// would reach the game with question marks in its text is refused, naming the line.
TEST(DescText, TextThatGbkCannotHoldIsRefused) {
    EXPECT_EQ(kt::ToGbkText(U8(u8"标题?"), "t"), "标题?");
    for (const std::string& bad : {U8(u8"[a]\nk=勇者😀\n"), U8(u8"[菜单😀]\n"), std::string("[a]\nk=\xFF\n")}) {
        try {
            kt::ParseDesc(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("line "), std::string::npos) << e.what();
        }
    }
}

TEST(ItemText, FieldsFromADescription) {
    const auto db = kt::ItemDbFromDesc(kt::ParseDesc(U8(
        u8"[80001]\nname=止血草\nshort=回复\nprice=20\ntrade=7\ntarget=1\nhp=50\nmaxhp=2\nmultiply=maxhp, rage\n"
        "values=1,2\n[10001]\nname=木剑\nattack=5\n")));
    ASSERT_EQ(db.items.size(), 2u);
    const kt::ItemDesc& herb = db.items[0];
    EXPECT_EQ(herb.id, 80001);
    EXPECT_EQ(herb.name, "止血草");
    EXPECT_EQ(herb.shortText, "回复");
    EXPECT_EQ(herb.price, 20);
    EXPECT_EQ(herb.tradeKind, 7);
    EXPECT_EQ(herb.targetMode, 1);
    EXPECT_EQ(herb.deltas[kt::kStatHp], 50);
    EXPECT_EQ(herb.deltas[kt::kStatMaxHp], 2);
    EXPECT_EQ(herb.multiply[kt::kStatMaxHp], 1);
    EXPECT_EQ(herb.multiply[kt::kStatRage], 1);
    EXPECT_EQ(herb.multiply[kt::kStatHp], 0);
    EXPECT_EQ(herb.values[1], 2);
    EXPECT_EQ(db.items[1].tradeKind, -1);
    EXPECT_EQ(db.items[1].rate, 100);

    for (const char* bad : {"[abc]\nname=x\n", "[80001]\nmultiply=luck\n", "[80001]\nvalues=1,2,3,4,5\n"})
        EXPECT_THROW(kt::ItemDbFromDesc(kt::ParseDesc(bad)), std::invalid_argument) << bad;
}

TEST(FoodText, RecipesByItemIdsLandInTheIngredientsCells) {
    const auto db = kt::ItemDbFromDesc(kt::ParseDesc("[80105]\n[80101]\n[10001]\n[80102]\n"));
    const auto food = kt::FoodTableFromDesc(db, kt::ParseDesc("[r]\npair=80102 80105 3 80109\nsingle=80101 1 80110\n"));
    // Ingredient indices follow the ids: 80101 is 0, 80102 is 1, 80105 is 2.
    EXPECT_EQ(food.pair[1][2][3], 80109);
    EXPECT_EQ(food.pair[2][1][3], 80109);
    EXPECT_EQ(food.single[0][1], 80110);
    EXPECT_EQ(food.pair[1][2][0], 0);

    for (const char* bad : {"pair=80101 10001 0 80103\n", "pair=80101 80102 4 80103\n", "single=80101 0\n", "mix=80101 0 1\n"})
        EXPECT_THROW(kt::FoodTableFromDesc(db, kt::ParseDesc(bad)), std::invalid_argument) << bad;
}

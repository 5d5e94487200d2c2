// The food table's lookups by item ids and by indices, its file written and read back, and
// food mixing: the recipe list, cooking a known recipe and trying a new mix, with their
// messages.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "item_fixture.h"
#include "support/scratch_dir.h"
#include "world/foodmix.h"
#include "world/foodtable.h"
#include "world/itemlist.h"

namespace {

int32_t IntAt(const std::string& bytes, size_t offset) {
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// Tools 70001 and 70002; ingredients (by index) 80101 rice 0, 80102 beans 1, 80103
// porridge 2, 80104 mushroom 3, 80105 grilled mushroom 4; one weapon that is no ingredient.
class FoodTest : public worldtest::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        g_FoodTable.Reset();
        worldtest::AddToDatabase(10001, "木剑");
        worldtest::AddToDatabase(70001, "铁锅");
        worldtest::AddToDatabase(70002, "一个名字很长很长很长很长的烤架");  // 30 bytes and more
        worldtest::AddToDatabase(80101, "大米");
        worldtest::AddToDatabase(80102, "红豆");
        worldtest::AddToDatabase(80103, "红豆粥");
        worldtest::AddToDatabase(80104, "蘑菇");
        worldtest::AddToDatabase(80105, "烤蘑菇");
        g_FoodTable.Set(80101, 80102, 80103, 0);
        g_FoodTable.Set(80104, -2, 80105, 1);
        g_FoodTable.Set(80101, -2, 80105, 0);  // rice alone in the pot: read by the no-first-ingredient fault
    }
    void TearDown() override {
        g_FoodTable.Reset();
        DatabaseTest::TearDown();
    }
    std::unique_ptr<CItemList> inventory = std::make_unique<CItemList>();
    std::unique_ptr<CFoodTable> known = std::make_unique<CFoodTable>();
};

std::vector<std::vector<std::string>> Rows(const std::vector<FOOD_RecipeRow>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const FOOD_RecipeRow& r : rows) out.push_back({r.szFirst, r.szSecond, r.szTool, r.szDish});
    return out;
}

}  // namespace

TEST_F(FoodTest, CellsByIdsAndByIndices) {
    auto t = std::make_unique<CFoodTable>();
    t->Set(80102, 80104, 555, 3);
    EXPECT_EQ(t->Get(80104, 80102, 3), 555);
    EXPECT_EQ(t->GetCell(1, 3, 3), 555);
    EXPECT_EQ(t->GetCell(3, 1, 3), 555);
    EXPECT_EQ(t->Get(80104, 80102, 2), 0);

    // A second id below 1 reads the single cell; GetCell's second index 0 does too, so pair
    // cell [a][0] is out of its reach.
    t->Set(80104, 0, 777, 1);
    EXPECT_EQ(t->Get(80104, -2, 1), 777);
    EXPECT_EQ(t->Get(80104, INT_MIN, 1), 777);
    EXPECT_EQ(t->GetCell(3, 0, 1), 777);
    EXPECT_EQ(t->GetCell(3, -5, 1), 777);
    t->Set(80104, 80101, 888, 1);  // pair [3][0] and [0][3]
    EXPECT_EQ(t->GetCell(3, 0, 1), 777);
    EXPECT_EQ(t->GetCell(0, 3, 1), 888);
    EXPECT_EQ(t->Get(80104, 80101, 1), 888);

    // An id that is no ingredient counts as the first ingredient.
    EXPECT_EQ(t->Get(10001, 80104, 1), 888);
    EXPECT_EQ(t->Get(-2, 80104, 1), 888);

    // Indices and tools outside the table.
    struct Case {
        int a, b, tool;
    };
    for (const Case& c : {Case{99, 0, 0}, Case{-1, 0, 0}, Case{0, 99, 1}, Case{3, 0, 4}, Case{3, 0, -1}, Case{INT_MAX, INT_MAX, 0}})
        EXPECT_EQ(t->GetCell(c.a, c.b, c.tool), 0) << c.a << "," << c.b << "," << c.tool;
    t->Set(80104, 0, 1, 4);
    t->Set(80104, 0, 1, -1);
    EXPECT_EQ(t->Get(80104, 0, 4), 0);
    EXPECT_EQ(t->Get(80104, 0, 1), 777);

    t->Reset();
    EXPECT_EQ(t->GetCell(0, 3, 1), 0);
    EXPECT_EQ(t->GetCell(3, 0, 1), 0);
}

TEST_F(FoodTest, SaveThenLoad) {
    testsupport::ScratchDir dir;
    ASSERT_EQ(g_FoodTable.Save("Save\\FoodFile1"), 0);  // no such folder
    std::filesystem::create_directory("Save");
    plat::FlushPathCache();
    ASSERT_EQ(g_FoodTable.Save("save\\FoodFile1"), 1);
    const std::string bytes = testsupport::ReadBytes("Save/FoodFile1");
    ASSERT_EQ(bytes.size(), 158400u);
    EXPECT_EQ(IntAt(bytes, (0 * 99 + 1) * 16 + 0), 80103);  // [0][1] tool 0
    EXPECT_EQ(IntAt(bytes, (1 * 99 + 0) * 16 + 0), 80103);  // [1][0]
    EXPECT_EQ(IntAt(bytes, 156816 + 3 * 16 + 4), 80105);    // single [3] tool 1
    EXPECT_EQ(IntAt(bytes, 156816 + 0 * 16 + 0), 80105);    // single [0] tool 0

    auto back = std::make_unique<CFoodTable>();
    ASSERT_EQ(back->Load("Save\\FOODFILE1"), 1);
    for (int a = 0; a < FOOD_INGREDIENTS; ++a)
        for (int b = 0; b < FOOD_INGREDIENTS; ++b)
            for (int k = 0; k < FOOD_TOOLS; ++k) ASSERT_EQ(back->GetCell(a, b, k), g_FoodTable.GetCell(a, b, k));
    EXPECT_EQ(back->Get(80102, 80101, 0), 80103);

    // A failed save keeps the older file.
    std::filesystem::create_directory("Save/FoodFile1.new");
    plat::FlushPathCache();
    known->Set(80104, 80104, 1, 2);
    EXPECT_EQ(known->Save("Save\\FoodFile1"), 0);
    EXPECT_EQ(testsupport::ReadBytes("Save/FoodFile1"), bytes);
    EXPECT_EQ(known->Save(""), 0);
}

TEST_F(FoodTest, RecipeListShowsEachKnownRecipeOnce) {
    EXPECT_EQ(Rows(FOOD_RecipeList(*known)), (std::vector<std::vector<std::string>>{{"尝试调和", "", "", ""}}));
    const std::string longTool = std::string("一个名字很长很长很长很长的烤架").substr(0, 31);
    // Known: the pair in both orders, the single recipe, and a pair with the second tool.
    known->Set(80102, 80101, 80103, 0);
    known->Set(80104, -2, 80105, 1);
    known->Set(80104, 80102, 80105, 1);
    const std::vector<std::vector<std::string>> expected = {
        {"尝试调和", "", "", ""},
        {"大米", "红豆", "铁锅", "红豆粥"},
        {"红豆", "蘑菇", longTool, "烤蘑菇"},
        {"蘑菇", "", longTool, "烤蘑菇"},
    };
    EXPECT_EQ(Rows(FOOD_RecipeList(*known)), expected);
    // Tools past the category-6 items the database holds are not listed.
    known->Set(80101, -2, 80103, 3);
    EXPECT_EQ(Rows(FOOD_RecipeList(*known)), expected);
}

TEST_F(FoodTest, CookingAKnownRecipe) {
    known->Set(80101, 80102, 80103, 0);
    known->Set(80104, -2, 80105, 1);
    const std::vector<FOOD_RecipeRow> rows = FOOD_RecipeList(*known);
    ASSERT_EQ(rows.size(), 3u);
    const FOOD_RecipeRow& pair = rows[1];
    const FOOD_RecipeRow& single = rows[2];
    const std::string notEnough = "食材不够，无法调和！";

    struct Case {
        const char* what;
        std::vector<int32_t> have;
        const FOOD_RecipeRow* row;
        std::string message;
        int32_t gained;  // 0: nothing added
    };
    const Case cases[] = {
        {"both ingredients", {80101, 80102}, &pair, "调和成功，得到\xA3\xA0红豆粥", 80103},
        {"second missing", {80101}, &pair, notEnough, 0},
        {"first missing", {80102}, &pair, notEnough, 0},
        {"nothing", {}, &pair, notEnough, 0},
        {"single ingredient", {80104}, &single, "调和成功，得到\xA3\xA0烤蘑菇", 80105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inventory->Clear();
        for (int32_t id : c.have) ASSERT_EQ(inventory->AddItem(id, 1), 1);
        EXPECT_EQ(FOOD_CookRecipe(*c.row, *inventory), c.message);
        // The ingredients stay; the dish joins them.
        for (int32_t id : c.have) EXPECT_EQ(inventory->CountItem(id), 1) << id;
        EXPECT_EQ(inventory->GetCount(-1), int(c.have.size()) + (c.gained != 0));
        if (c.gained != 0) {
            EXPECT_EQ(inventory->CountItem(c.gained), 1);
        }
    }

    // A full inventory takes no dish, and the message does not claim one.
    inventory->Clear();
    ASSERT_EQ(inventory->AddItem(80101, 500), 1);
    ASSERT_EQ(inventory->AddItem(80102, 500), 1);
    EXPECT_EQ(FOOD_CookRecipe(pair, *inventory), "调和失败！");
    EXPECT_EQ(inventory->CountItem(80103), 0);
}

TEST_F(FoodTest, TryingANewMix) {
    const std::string failed = "调和失败！";
    struct Case {
        const char* what;
        int32_t first, second, tool;
        std::string message;
    };
    const Case cases[] = {
        {"no tool", 80101, 80102, FOOD_NO_CHOICE, failed},
        {"no first ingredient", FOOD_NO_CHOICE, FOOD_NO_CHOICE, 70001, failed},
        {"first is no ingredient", 10001, FOOD_NO_CHOICE, 70001, failed},
        {"a tool that is no tool", 80101, 80102, 80104, failed},
        {"no recipe with this tool", 80101, 80102, 70002, failed},
        {"no recipe for this pair", 80102, 80104, 70001, failed},
    };
    inventory->AddItem(80101, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FOOD_TryMix(c.first, c.second, c.tool, *inventory, *known), c.message);
        EXPECT_EQ(inventory->GetCount(-1), 1);
        EXPECT_EQ(FOOD_RecipeList(*known).size(), 1u);
    }

    // A recipe found: the dish joins the inventory, the recipe the list; nothing is used up.
    EXPECT_EQ(FOOD_TryMix(80102, 80101, 70001, *inventory, *known), "调和成功，得到红豆粥\xA3\xA0已经加入食谱！");
    EXPECT_EQ(inventory->CountItem(80103), 1);
    EXPECT_EQ(inventory->CountItem(80101), 1);
    EXPECT_EQ(known->Get(80101, 80102, 0), 80103);
    ASSERT_EQ(FOOD_RecipeList(*known).size(), 2u);
    EXPECT_STREQ(FOOD_RecipeList(*known)[1].szDish, "红豆粥");

    // No second ingredient: the single table.
    EXPECT_EQ(FOOD_TryMix(80104, FOOD_NO_CHOICE, 70002, *inventory, *known), "调和成功，得到烤蘑菇\xA3\xA0已经加入食谱！");
    EXPECT_EQ(known->Get(80104, FOOD_NO_CHOICE, 1), 80105);
    EXPECT_EQ(FOOD_RecipeList(*known).size(), 3u);

    // A full inventory: no dish, no recipe learnt.
    auto other = std::make_unique<CFoodTable>();
    ASSERT_EQ(inventory->AddItem(80102, 1000), 0);
    EXPECT_EQ(FOOD_TryMix(80101, 80102, 70001, *inventory, *other), failed);
    EXPECT_EQ(other->Get(80101, 80102, 0), 0);
}

/*
 * Turns the filled cells of a recipe table into rows of names, and a row or a chosen mix into a
 * dish in the inventory. The list walks the known table by position, while cooking works from a
 * row's names alone and consults neither table. Trying a mix looks its ids up in g_FoodTable and
 * copies a hit into the known table, where the next list finds it.
 */
#include "world/foodmix.h"

#include <algorithm>
#include <cstring>

#include "tools/zestring.h"

namespace {

constexpr int kToolCategory = 6;
constexpr int kIngredientCategory = 7;

// Two GBK bytes that stand between "得到" and the dish's name, or the name and the rest.
constexpr char kGap[] = "\xA3\xA0";

// Clears the whole field first, since add's row starts uninitialised.
template <size_t N>
void CopyName(char (&field)[N], const char* name) {
    std::memset(field, 0, N);
    StrCopy(field, int(N), name);
}

const char* ItemName(const ITEM_Struct* item) { return item != nullptr ? item->szName : ""; }

// The tool's place among the first four category-6 items, or -1.
int ToolIndex(int32_t id) {
    for (int k = 0; k < FOOD_TOOLS; ++k) {
        const ITEM_Struct* tool = g_ItemList.Get(k, kToolCategory);
        if (tool == nullptr) return -1;
        if (tool->nID == id) return k;
    }
    return -1;
}

std::string Failed() { return "调和失败！"; }

}  // namespace

std::vector<FOOD_RecipeRow> FOOD_RecipeList(const CFoodTable& known) {
    std::vector<FOOD_RecipeRow> rows(1);
    CopyName(rows[0].szFirst, "尝试调和");
    CopyName(rows[0].szSecond, "");
    CopyName(rows[0].szTool, "");
    CopyName(rows[0].szDish, "");
    // The item list may hold more entries than the table has cells, so both counts are capped.
    const int ingredients = std::min(g_ItemList.GetCount(kIngredientCategory), FOOD_INGREDIENTS);
    const int tools = std::min(g_ItemList.GetCount(kToolCategory), FOOD_TOOLS);
    auto add = [&](int a, int b, int k, int32_t dish) {
        FOOD_RecipeRow row;
        CopyName(row.szFirst, ItemName(g_ItemList.Get(a, kIngredientCategory)));
        CopyName(row.szSecond, b < 0 ? "" : ItemName(g_ItemList.Get(b, kIngredientCategory)));
        CopyName(row.szTool, ItemName(g_ItemList.Get(k, kToolCategory)));
        CopyName(row.szDish, ItemName(g_ItemList.Get(dish, -1)));
        rows.push_back(row);
    };
    for (int a = 0; a < ingredients; ++a) {
        for (int k = 0; k < tools; ++k)
            if (const int32_t dish = known.GetCell(a, 0, k); dish > 0) add(a, -1, k, dish);
        // Pairs are stored in both orders, so b starts past a: positions 2 and 5 are listed at
        // a=2, b=5 and not again at a=5. It also keeps b above 0, which GetCell would read as a
        // single recipe.
        for (int b = a + 1; b < ingredients; ++b)
            for (int k = 0; k < tools; ++k)
                if (const int32_t dish = known.GetCell(a, b, k); dish > 0) add(a, b, k, dish);
    }
    return rows;
}

std::string FOOD_CookRecipe(const FOOD_RecipeRow& row, CItemList& inventory) {
    const bool enough = inventory.FindByName(row.szFirst, -1) != nullptr &&
                        (row.szSecond[0] == 0 || inventory.FindByName(row.szSecond, -1) != nullptr);
    if (!enough) return "食材不够，无法调和！";
    const ITEM_Struct* dish = g_ItemList.FindByName(row.szDish, -1);
    // A full inventory takes no dish: saying one was made would be untrue.
    if (dish == nullptr || inventory.AddItem(dish->nID, 1) == 0) return Failed();
    return std::string("调和成功，得到") + kGap + dish->szName;
}

std::string FOOD_TryMix(int32_t first, int32_t second, int32_t tool, CItemList& inventory, CFoodTable& known) {
    // No first ingredient would read the first ingredient's recipes: nothing mixed from nothing.
    if (FOOD_IngredientIndex(first) < 0) return Failed();
    const int k = ToolIndex(tool);
    if (k < 0) return Failed();
    // A second of FOOD_NO_CHOICE is below 1, so Get and Set both use the single-ingredient cells.
    const int32_t dishId = g_FoodTable.Get(first, second, k);
    const ITEM_Struct* dish = dishId >= 1 ? g_ItemList.Get(dishId, -1) : nullptr;
    if (dish == nullptr || inventory.AddItem(dishId, 1) == 0) return Failed();
    // Reached only once the dish is in the inventory, so a failed mix teaches no recipe.
    known.Set(first, second, dishId, k);
    return std::string("调和成功，得到") + dish->szName + kGap + "已经加入食谱！";
}

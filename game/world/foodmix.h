// Food mixing for the system menu's food pages: the list of the recipes the party knows,
// cooking one of them, and trying a new mix. Each works over an inventory and the party's
// table of known recipes, with g_ItemList for names and g_FoodTable for every recipe, and
// gives back the rows or the message to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/foodtable.h"
#include "world/itemlist.h"

// Tool names in the list are cut to 31 bytes.
struct FOOD_RecipeRow {
    char szFirst[128];
    char szSecond[128];  // empty for a one-ingredient recipe
    char szTool[32];
    char szDish[128];
};

// A choice not (yet) made on the try-mixing page.
#define FOOD_NO_CHOICE (-2)

// Row 0 is "尝试调和" (try mixing); then each known recipe once, its lower-indexed
// ingredient first, ingredient by ingredient, single recipes before pairs, tool by tool.
std::vector<FOOD_RecipeRow> FOOD_RecipeList(const CFoodTable& known);

// Cooks a listed recipe: its ingredients must be in the inventory (they are not used up);
// one dish joins the inventory. The message: success with the dish's name, or not enough
// ingredients.
std::string FOOD_CookRecipe(const FOOD_RecipeRow& row, CItemList& inventory);

// Mixes the chosen ingredients (the second may be FOOD_NO_CHOICE) with the chosen tool by
// g_FoodTable. A dish joins the inventory and the recipe joins the known table; the
// message tells the dish and the new recipe, or the failure.
std::string FOOD_TryMix(int32_t first, int32_t second, int32_t tool, CItemList& inventory, CFoodTable& known);

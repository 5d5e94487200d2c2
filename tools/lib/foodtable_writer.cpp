/*
 * Fills and writes the table of dishes by ingredient and tool. Cells start at 0 and are set
 * through bounds-checked setters, whose indexes come from IngredientIndex; the file is then the
 * two arrays in memory order.
 */
#include "lib/foodtable_writer.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kt {

namespace {

void CheckCell(int a, int b, int tool) {
    if (a < 0 || a >= kFoodIngredients || b < 0 || b >= kFoodIngredients)
        throw std::invalid_argument("food table ingredient index outside 0..98");
    if (tool < 0 || tool >= kFoodTools) throw std::invalid_argument("food table tool outside 0..3");
}

}  // namespace

void FoodTableDesc::SetPair(int a, int b, int tool, std::int32_t dish) {
    CheckCell(a, b, tool);
    pair[a][b][tool] = dish;
    pair[b][a][tool] = dish;
}

void FoodTableDesc::SetSingle(int a, int tool, std::int32_t dish) {
    // The 0 merely satisfies the check of a second ingredient.
    CheckCell(a, 0, tool);
    single[a][tool] = dish;
}

Bytes MakeFoodTable(const FoodTableDesc& food) {
    Bytes out;
    out.reserve(kFoodTableSize);
    ByteSink s(out);
    // The tool varies fastest, then b, then a: pair[1][2] starts at byte (99 + 2) * 16 = 1616.
    for (const auto& row : food.pair)
        for (const auto& cell : row)
            for (std::int32_t v : cell) s.I32(v);
    for (const auto& cell : food.single)
        for (std::int32_t v : cell) s.I32(v);
    return out;
}

bool WriteFoodTable(const std::string& hostPath, const FoodTableDesc& food) {
    return WriteFile(hostPath, MakeFoodTable(food));
}

int IngredientIndex(const ItemDbDesc& db, std::int32_t id) {
    std::vector<std::int32_t> ids;
    for (const ItemDesc& item : db.items)
        if (ItemCategory(item.id) == 7) ids.push_back(item.id);
    // Database order does not matter: 80105 listed before 80101 still gets the higher index.
    std::stable_sort(ids.begin(), ids.end());
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return -1;
    const auto index = static_cast<int>(it - ids.begin());
    return index < kFoodIngredients ? index : -1;
}

}  // namespace kt

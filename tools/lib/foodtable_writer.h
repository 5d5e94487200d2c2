// The food table Food.fod (and the party's Save\FoodFile%d): 158,400 bytes, no header.
//
//   kt::FoodTableDesc food;
//   int a = kt::IngredientIndex(db, 80101), b = kt::IngredientIndex(db, 80102);
//   food.SetPair(a, b, 0, 80103);   // ingredients a + b with tool 0 give dish 80103
//   food.SetSingle(a, 1, 80104);    // ingredient a alone with tool 1
//   kt::WriteFoodTable("data/Food.fod", food);
//
// Layout: pair cell [a][b] at (a * 99 + b) * 16, then single cell [a] at 156,816 + a * 16;
// each cell four little-endian int32 dish ids, one per cooking tool (0: no dish).
// Ingredients are addressed by their position among the category-7 items of the item
// database in ascending id order, so a table only fits the database it was made for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lib/bytes.h"
#include "lib/itemdb_writer.h"

namespace kt {

inline constexpr int kFoodIngredients = 99;
inline constexpr int kFoodTools = 4;
inline constexpr std::size_t kFoodPairBytes = 156816;
inline constexpr std::size_t kFoodTableSize = 158400;

struct FoodTableDesc {
    using Cell = std::array<std::int32_t, kFoodTools>;
    std::array<std::array<Cell, kFoodIngredients>, kFoodIngredients> pair{};
    std::array<Cell, kFoodIngredients> single{};

    // Both [a][b] and [b][a], as the game stores a two-ingredient recipe.
    void SetPair(int a, int b, int tool, std::int32_t dish);
    void SetSingle(int a, int tool, std::int32_t dish);
};

Bytes MakeFoodTable(const FoodTableDesc& food);
bool WriteFoodTable(const std::string& hostPath, const FoodTableDesc& food);

// Position of an ingredient among the database's category-7 items (ascending id), or -1
// when the id is not one of them or lies beyond the table's 99.
int IngredientIndex(const ItemDbDesc& db, std::int32_t id);

}  // namespace kt

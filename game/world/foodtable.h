// The recipes: for each pair of ingredients and for each single ingredient, four dish ids,
// one per cooking tool. "Food.fod" holds the raw table: 99 x 99 pair cells, then 99 single
// cells, each four little-endian int32.
#pragma once

#include <cstdint>

#define FOOD_INGREDIENTS 99
#define FOOD_TOOLS 4

class CFoodTable {
public:
    CFoodTable();

    // 1 when the whole table was read, 0 when the file cannot be opened or is short
    // (the table is then left as it was).
    int Load(const char* file);
    int32_t GetPair(int a, int b, int tool) const;
    int32_t GetSingle(int a, int tool) const;

private:
    int32_t m_Pair[FOOD_INGREDIENTS][FOOD_INGREDIENTS][FOOD_TOOLS];
    int32_t m_Single[FOOD_INGREDIENTS][FOOD_TOOLS];
};

extern CFoodTable g_FoodTable;

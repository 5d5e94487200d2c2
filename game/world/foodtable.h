// The recipes: for each pair of ingredients and for each single ingredient, four dish ids,
// one per cooking tool (0: no dish). g_FoodTable holds every recipe of the game, loaded
// from "Food.fod"; the party's own table holds the ones it knows.
//
// An ingredient is addressed by its place among the category-7 items of g_ItemList
// (ascending id), a tool by its place among the category-6 items; a table only fits the
// database it was made for. "Food.fod" and "Save\FoodFile%d" hold the raw table: 99 x 99
// pair cells (cell [a][b] at (a x 99 + b) x 16), then 99 single cells (at 156,816 + a x 16),
// each four little-endian int32 in tool order; 158,400 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/debugapi.h"

// The game's recipes, loaded at start-up.
#define FOOD_TABLE_FILE "Food.fod"

#define FOOD_INGREDIENTS 99
#define FOOD_TOOLS 4

class CFoodTable : public CMemObject {
public:
    CFoodTable();
    ~CFoodTable();
    // Every cell 0.
    void Reset();
    // No cell names a dish: nothing can be cooked from it.
    bool Empty() const;

    // The ids become ingredient indices (an id that is no ingredient counts as the first
    // one). A second id of 1 or more addresses the pair cell, stored in both [a][b] and
    // [b][a]; a second id below 1 the single cell of the first. Indices or a tool outside
    // the table do nothing (Set) or give 0.
    void Set(int32_t first, int32_t second, int32_t dish, int tool);
    int32_t Get(int32_t first, int32_t second, int tool) const;
    // The same by indices: a second index of 1 or more gives pair cell [a][b], below 1 the
    // single cell [a].
    int32_t GetCell(int a, int b, int tool) const;

    // Writes the whole table, replacing an older file only once complete: 1, or 0.
    int Save(const char* file) const;
    // The raw table at the stream's position; false when a write failed.
    bool Write(FILE* fp) const;
    // 1 when the whole table was read, 0 when the file cannot be opened or is not a table
    // (shorter or longer than one); the table is then left as it was.
    int Load(const char* file);
    // What Set leaves in a table that started empty, as the party's does: no cell below 0,
    // each pair cell the same both ways.
    bool AsSetLeavesIt() const;

private:
    int32_t* Cell(int a, int b, int tool);

    int32_t m_Pair[FOOD_INGREDIENTS][FOOD_INGREDIENTS][FOOD_TOOLS];
    int32_t m_Single[FOOD_INGREDIENTS][FOOD_TOOLS];
};

// The ingredient index of an item id: its place among the category-7 items of g_ItemList;
// -1 when it is none of them.
int FOOD_IngredientIndex(int32_t id);

extern CFoodTable g_FoodTable;

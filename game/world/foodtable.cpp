/*
 * Keeps a dish id for each ingredient pair and tool and for each single ingredient and tool, with
 * 0 for no recipe. Set and Get take item ids and turn them into positions among the ingredients of
 * g_ItemList, so that list must be filled first; GetCell takes positions directly. Save and Load
 * move both arrays as raw bytes.
 */
#include "world/foodtable.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "world/itemlist.h"

// Cells go to and from files as the bytes they are in memory.
static_assert(std::endian::native == std::endian::little);

CFoodTable g_FoodTable;

namespace {

constexpr int kIngredientCategory = 7;
// Pair cells plus single cells, four bytes each; it must equal the two arrays' sizes together, as
// Load copies both out of one buffer.
constexpr size_t kTableBytes = (FOOD_INGREDIENTS * FOOD_INGREDIENTS + FOOD_INGREDIENTS) * FOOD_TOOLS * 4;

bool InRange(int i) { return i >= 0 && i < FOOD_INGREDIENTS; }

// An id that is no ingredient counts as the first one.
int IndexOrFirst(int32_t id) {
    const int index = FOOD_IngredientIndex(id);
    return index < 0 ? 0 : index;
}

}  // namespace

// Counts the ingredients listed before this id: in a list of ingredient, tool, ingredient, the
// last gets 1. Reordering the list therefore changes what a stored table means. The result is not
// capped at FOOD_INGREDIENTS, so callers check the range.
int FOOD_IngredientIndex(int32_t id) {
    if (!ITEM_InCategory(id, kIngredientCategory)) return -1;
    int index = 0;
    for (int i = 0; i < g_ItemList.GetCount(ITEM_CATEGORY_ALL); ++i) {
        const int32_t other = g_ItemList.Get(i, ITEM_CATEGORY_ALL)->nID;
        if (other == id) return index;
        index += ITEM_InCategory(other, kIngredientCategory);
    }
    return -1;
}

CFoodTable::CFoodTable() { Reset(); }

CFoodTable::~CFoodTable() { Reset(); }

void CFoodTable::Reset() {
    std::memset(m_Pair, 0, sizeof m_Pair);
    std::memset(m_Single, 0, sizeof m_Single);
}

bool CFoodTable::Empty() const {
    const auto none = [](const auto& cells) {
        return std::all_of(std::begin(cells), std::end(cells), [](const int32_t(&tools)[FOOD_TOOLS]) {
            return std::all_of(std::begin(tools), std::end(tools), [](int32_t dish) { return dish == 0; });
        });
    };
    // Each element of m_Pair has the same shape as the whole of m_Single, so one test serves both.
    return none(m_Single) && std::all_of(std::begin(m_Pair), std::end(m_Pair), none);
}

int32_t* CFoodTable::Cell(int a, int b, int tool) {
    if (!InRange(a) || tool < 0 || tool >= FOOD_TOOLS) return nullptr;
    // Any b below 1 means a single recipe, so a pair with position 0 is reached only with 0 as a:
    // (0, 3), not (3, 0).
    if (b < 1) return &m_Single[a][tool];
    return InRange(b) ? &m_Pair[a][b][tool] : nullptr;
}

void CFoodTable::Set(int32_t first, int32_t second, int32_t dish, int tool) {
    const int a = IndexOrFirst(first);
    if (second < 1) {
        if (int32_t* cell = Cell(a, 0, tool)) *cell = dish;
        return;
    }
    const int b = IndexOrFirst(second);
    if (!InRange(a) || !InRange(b) || tool < 0 || tool >= FOOD_TOOLS) return;
    // Both orders are written so that Get finds the pair whichever ingredient is chosen first.
    m_Pair[a][b][tool] = dish;
    m_Pair[b][a][tool] = dish;
}

int32_t CFoodTable::Get(int32_t first, int32_t second, int tool) const {
    const int a = IndexOrFirst(first);
    if (second < 1) return GetCell(a, 0, tool);
    const int b = IndexOrFirst(second);
    if (!InRange(a) || !InRange(b) || tool < 0 || tool >= FOOD_TOOLS) return 0;
    return m_Pair[a][b][tool];
}

int32_t CFoodTable::GetCell(int a, int b, int tool) const {
    // The cast lets the const reader share Cell's range rules; the cell is only read.
    const int32_t* cell = const_cast<CFoodTable*>(this)->Cell(a, b, tool);
    return cell != nullptr ? *cell : 0;
}

bool CFoodTable::Write(FILE* fp) const {
    return fp != nullptr && std::fwrite(m_Pair, 1, sizeof m_Pair, fp) == sizeof m_Pair &&
           std::fwrite(m_Single, 1, sizeof m_Single, fp) == sizeof m_Single;
}

int CFoodTable::Save(const char* file) const {
    return plat::ReplaceFile(file, [this](FILE* fp) { return Write(fp); }) ? 1 : 0;
}

int CFoodTable::Load(const char* file) {
    if (file == nullptr || file[0] == 0) return 0;
    FILE* fp = plat::OpenFile(file, "rb");
    if (fp == nullptr) return 0;
    // Read whole before the table changes; left unfilled, as fread overwrites it all.
    const auto raw = std::make_unique_for_overwrite<uint8_t[]>(kTableBytes);
    // A table is exactly its cells: a file cut short or grown past them is something else.
    const bool ok = std::fread(raw.get(), 1, kTableBytes, fp) == kTableBytes && std::fgetc(fp) == EOF;
    std::fclose(fp);
    if (!ok) return 0;
    // Pairs come first and singles follow, the order in which Write puts them out.
    std::memcpy(m_Pair, raw.get(), sizeof m_Pair);
    std::memcpy(m_Single, raw.get() + sizeof m_Pair, sizeof m_Single);
    return 1;
}

// True when no cell is negative and every pair holds the same dish in both orders. Load does not
// test this itself.
bool CFoodTable::AsSetLeavesIt() const {
    for (int a = 0; a < FOOD_INGREDIENTS; ++a)
        for (int k = 0; k < FOOD_TOOLS; ++k) {
            if (m_Single[a][k] < 0) return false;
            for (int b = 0; b < FOOD_INGREDIENTS; ++b)
                if (m_Pair[a][b][k] < 0 || m_Pair[a][b][k] != m_Pair[b][a][k]) return false;
        }
    return true;
}

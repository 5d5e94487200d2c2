#include "world/foodtable.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

CFoodTable g_FoodTable;

namespace {

constexpr size_t kCells = FOOD_INGREDIENTS * FOOD_INGREDIENTS + FOOD_INGREDIENTS;

bool InRange(int i) { return i >= 0 && i < FOOD_INGREDIENTS; }

}  // namespace

CFoodTable::CFoodTable() : m_Pair{}, m_Single{} {}

int CFoodTable::Load(const char* file) {
    if (file == nullptr || file[0] == 0) return 0;
    FILE* fp = plat::OpenFile(file, "rb");
    if (fp == nullptr) return 0;
    std::vector<uint8_t> raw(kCells * FOOD_TOOLS * 4);
    const bool ok = std::fread(raw.data(), 1, raw.size(), fp) == raw.size();
    std::fclose(fp);
    if (!ok) return 0;
    size_t at = 0;
    auto next = [&]() {
        const uint8_t* p = &raw[at];
        at += 4;
        return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    };
    for (auto& row : m_Pair)
        for (auto& cell : row)
            for (auto& dish : cell) dish = next();
    for (auto& cell : m_Single)
        for (auto& dish : cell) dish = next();
    return 1;
}

int32_t CFoodTable::GetPair(int a, int b, int tool) const {
    return InRange(a) && InRange(b) && tool >= 0 && tool < FOOD_TOOLS ? m_Pair[a][b][tool] : 0;
}

int32_t CFoodTable::GetSingle(int a, int tool) const {
    return InRange(a) && tool >= 0 && tool < FOOD_TOOLS ? m_Single[a][tool] : 0;
}

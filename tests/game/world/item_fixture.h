// The global item database filled record by record for a test, and emptied again after it
// (the food table and inventories look items up there).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "world/itemlist.h"

namespace worldtest {

inline void AddToDatabase(int32_t id, const char* name, int32_t price = 0) {
    g_ItemList.ResetScratch();
    g_ItemList.SetID(-1, id);
    g_ItemList.SetName(-1, name);
    g_ItemList.SetPrice(-1, price);
    ASSERT_EQ(g_ItemList.Append(), 1);
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { g_ItemList.Clear(); }
    void TearDown() override { g_ItemList.Clear(); }
};

}  // namespace worldtest

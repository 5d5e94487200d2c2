// The item database and the food table as start-up loads them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "lib/foodtable_writer.h"
#include "lib/itemdb_writer.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "world/foodtable.h"
#include "world/itemlist.h"

namespace {

// The ids go in descending, 80001 then 10001, while the tests expect 10001 at position 0, so a
// position in the loaded list can't be read off this order.
kt::ItemDbDesc TwoItems() {
    kt::ItemDbDesc db;
    kt::ItemDesc a;
    a.id = 80001;
    a.name = "止血草";
    a.price = 20;
    kt::ItemDesc b;
    b.id = 10001;
    b.name = "木剑";
    db.items = {a, b};
    return db;
}

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// a Load opens it.
void WriteBytes(const char* name, const kt::Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// memcpy works at any alignment and avoids reading the record through a pointer of another type.
int32_t IntAt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

TEST(ItemListLoad, TakesTheRecordsInFileOrder) {
    testsupport::ScratchDir dir;
    WriteBytes("Object.QEL", kt::MakeItemDb(TwoItems()));
    auto owner = std::make_unique<CItemList>();  // 1.8 MB: not on the stack
    CItemList& list = *owner;
    // The name differs in case from the one written, so the lookup has to ignore case.
    list.Load("OBJECT.qel");
    ASSERT_EQ(list.GetCount(-1), 2);
    // Read as raw bytes to pin the record's layout: id at 0, name at 4, price at 516. Get takes a
    // position here; the next test passes 80002 and gets the record with that id.
    const auto* second = reinterpret_cast<const uint8_t*>(list.Get(1, -1));
    EXPECT_EQ(IntAt(reinterpret_cast<const uint8_t*>(list.Get(0, -1))), 10001);
    EXPECT_EQ(IntAt(second), 80001);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 4), "止血草");
    EXPECT_EQ(IntAt(second + 516), 20);
    EXPECT_EQ(list.Get(2, -1), nullptr);
}

TEST(ItemListLoad, AnItemWithANegativePriceIsLoggedAndKept) {
    // The shops refuse to trade it; left out, a member wearing it would show an empty slot.
    testsupport::ScratchDir dir;
    kt::ItemDbDesc db = TwoItems();
    kt::ItemDesc bad;
    bad.id = 80002;
    bad.name = "赔钱货";
    bad.price = -30;
    db.items.push_back(bad);
    WriteBytes("Object.QEL", kt::MakeItemDb(db));
    auto owner = std::make_unique<CItemList>();
    CItemList& list = *owner;
    plat::headless::ClearDebugOutput();
    list.Load("Object.QEL");
    ASSERT_EQ(list.GetCount(-1), 3);
    ASSERT_NE(list.Get(80002, -1), nullptr);
    EXPECT_STREQ(list.Get(80002, -1)->szName, "赔钱货");
    EXPECT_EQ(list.Get(80002, -1)->nPrice, -30);
    EXPECT_NE(list.Get(80001, -1), nullptr);
    EXPECT_NE(list.Get(10001, -1), nullptr);
    EXPECT_NE(plat::headless::DebugOutput().find("80002"), std::string::npos);
}

// One list lives through every case, so a load that cleared or half filled it before refusing the
// file would show in the count or the first id.
TEST(ItemListLoad, BadFilesChangeNothing) {
    testsupport::ScratchDir dir;
    WriteBytes("Good.QEL", kt::MakeItemDb(TwoItems()));
    auto owner = std::make_unique<CItemList>();  // 1.8 MB: not on the stack
    CItemList& list = *owner;
    list.Load("Good.QEL");
    ASSERT_EQ(list.GetCount(-1), 2);

    const kt::Bytes good = kt::MakeItemDb(TwoItems());
    struct Case {
        const char* what;
        kt::Bytes bytes;
    };
    kt::Bytes magic = good, version = good, count = good, hugeCount = good;
    magic[0] ^= 1;
    version[64] = 0;
    count[68] = 3;  // three records announced, two present
    // The count is little-endian from byte 68: 0xE9 + 0x03 * 256 = 233 + 768.
    hugeCount[68] = 0xE9;
    hugeCount[69] = 0x03;  // 1,001
    kt::Bytes negative = good;
    // Byte 71 is the count's top byte, so 0x80 sets the sign and 2 becomes -2147483646, which a
    // check of the upper limit alone would let through.
    negative[71] = 0x80;
    for (const Case& c : {Case{"magic", magic}, Case{"version", version}, Case{"short", count},
                          Case{"too many", hugeCount}, Case{"negative", negative},
                          Case{"header cut", kt::Bytes(good.begin(), good.begin() + 40)}}) {
        SCOPED_TRACE(c.what);
        WriteBytes("Bad.QEL", c.bytes);
        list.Load("Bad.QEL");
        EXPECT_EQ(list.GetCount(-1), 2);
        EXPECT_EQ(list.Get(0, -1)->nID, 10001);
    }
    list.Load("Missing.QEL");
    list.Load("");
    list.Load(nullptr);
    EXPECT_EQ(list.GetCount(-1), 2);
}

TEST(FoodTableLoad, ReadsPairAndSingleCells) {
    testsupport::ScratchDir dir;
    kt::FoodTableDesc food;
    food.SetPair(3, 98, 2, 80103);
    food.SetSingle(98, 3, 80104);
    WriteBytes("Food.fod", kt::MakeFoodTable(food));
    auto owner = std::make_unique<CFoodTable>();
    CFoodTable& table = *owner;
    EXPECT_EQ(table.Load("food.FOD"), 1);
    EXPECT_EQ(table.GetCell(3, 98, 2), 80103);
    // A pair reads the same in either order of the first two arguments; a single is read with 0 as
    // the second.
    EXPECT_EQ(table.GetCell(98, 3, 2), 80103);
    EXPECT_EQ(table.GetCell(3, 98, 1), 0);
    EXPECT_EQ(table.GetCell(98, 0, 3), 80104);
    EXPECT_EQ(table.GetCell(99, 0, 3), 0);

    // A missing or short file gives 0 and keeps the table.
    EXPECT_EQ(table.Load("None.fod"), 0);
    // This table is empty, so had the short file been taken in, cell (3, 98, 2) would read 0
    // instead of 80103.
    const kt::Bytes bytes = kt::MakeFoodTable(kt::FoodTableDesc{});
    WriteBytes("Short.fod", kt::Bytes(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(table.Load("Short.fod"), 0);
    EXPECT_EQ(table.GetCell(3, 98, 2), 80103);
}

// Item records and item lists: the record's layout, lookups by index, id, category and
// name, the inventory operations over the item database, the field family, and the
// database file and inventory block written and read back.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lib/itemdb_writer.h"
#include "platform/files.h"
#include "support/scratch_dir.h"
#include "item_fixture.h"
#include "world/itemlist.h"

namespace {

// Copies four bytes out, so the offset needs no alignment and the base can be a record or a file's
// bytes. The caller keeps offset + 4 inside the buffer; nothing here checks it.
int32_t IntAt(const void* base, size_t offset) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(base) + offset, 4);
    return v;
}

// Returns an address inside the record, not a copy, so it serves both for reading a text and, in
// FieldFamily, for checking that a getter points at that very place.
const char* TextAt(const void* base, size_t offset) { return static_cast<const char*>(base) + offset; }

// Fills the list through the scratch record at index -1: reset it, set id and name, append. The
// reset keeps one record's fields out of the next. Append sorts by id, so ids may come in any
// order. The check is EXPECT because ASSERT returns without a value and does not compile in a
// function that returns one.
std::unique_ptr<CItemList> MakeList(std::initializer_list<int32_t> ids) {
    auto list = std::make_unique<CItemList>();  // 1.8 MB: never on the stack
    for (int32_t id : ids) {
        list->ResetScratch();
        list->SetID(-1, id);
        list->SetName(-1, ("item" + std::to_string(id)).c_str());
        EXPECT_EQ(list->Append(), 1);
    }
    return list;
}

// Reads the whole list (category -1) in its stored order. Each i is below the count, so Get takes
// it as an index and not as an id.
std::vector<int32_t> Ids(const CItemList& list) {
    std::vector<int32_t> out;
    for (int i = 0; i < list.GetCount(-1); ++i) out.push_back(list.Get(i, -1)->nID);
    return out;
}

using testsupport::ReadBytes;
using ItemListTest = worldtest::DatabaseTest;
using worldtest::AddToDatabase;

}  // namespace

TEST(ItemRecord, FieldsLieAtTheDocumentedOffsets) {
    ITEM_Struct r;
    EXPECT_EQ(IntAt(&r, 636), 100);  // a fresh record's rate
    for (size_t at : {0, 516, 520, 524, 540, 572, 576, 608, 612, 632, 640, 652}) EXPECT_EQ(IntAt(&r, at), 0) << at;
    for (size_t at : {4, 132, 388, 656, 784}) EXPECT_STREQ(TextAt(&r, at), "") << at;

    // The builder's record is the game's record byte for byte.
    kt::ItemDesc d;
    // Nearly every number differs from the others, so two swapped fields would show up in the
    // checks below.
    d.id = 80001;
    d.name = "止血草";
    d.description = "desc";
    d.shortText = "short";
    d.price = 20;
    d.spare1 = 21;
    d.tradeKind = 7;
    d.spare2 = 22;
    d.targetMode = 1;
    d.spare3 = 23;
    d.deltas = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    d.multiply = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    d.spare4to9 = {31, 32, 33, 34, 35, 36};
    d.rate = 77;
    d.values = {41, 42, 43, 44};
    d.text3 = "t3";
    d.text4 = "t4";
    const kt::Bytes bytes = kt::MakeItemRecord(d);
    ASSERT_EQ(bytes.size(), 1808u);
    // The size check above has to be an ASSERT: it ends the test before a record of another length
    // is copied over r.
    std::memcpy(&r, bytes.data(), bytes.size());
    EXPECT_EQ(r.nID, 80001);
    EXPECT_STREQ(r.szName, "止血草");
    EXPECT_STREQ(r.szDescription, "desc");
    EXPECT_STREQ(r.szShortText, "short");
    EXPECT_EQ(r.nPrice, 20);
    EXPECT_EQ(r.nSpare1, 21);
    EXPECT_EQ(r.nTradeKind, 7);
    EXPECT_EQ(r.nSpare2, 22);
    EXPECT_EQ(r.nTargetMode, 1);
    EXPECT_EQ(r.nSpare3, 23);
    // The deltas and the multiply flags share one order: HP is entry 3 and holds 4, MAXRAGE is
    // entry 8 and holds 9, and these two are the ones flagged in multiply.
    EXPECT_EQ(r.nDelta[ITEM_ATTACK], 1);
    EXPECT_EQ(r.nDelta[ITEM_HP], 4);
    EXPECT_EQ(r.nDelta[ITEM_MAXRAGE], 9);
    EXPECT_EQ(r.nMultiply[ITEM_HP], 1);
    EXPECT_EQ(r.nMultiply[ITEM_MAXRAGE], 1);
    EXPECT_EQ(r.nSpare4[5], 36);
    EXPECT_EQ(r.nRate, 77);
    EXPECT_EQ(r.nValue[0], 41);
    EXPECT_EQ(r.nValue[3], 44);
    EXPECT_STREQ(r.szText3, "t3");
    EXPECT_STREQ(r.szText4, "t4");

    // A reset record is not all zero: the rate goes back to 100, as in a fresh one.
    r.Reset();
    EXPECT_EQ(r.nRate, 100);
    EXPECT_EQ(r.nPrice, 0);
    EXPECT_EQ(r.nValue[3], 0);
    EXPECT_STREQ(r.szText4, "");
}

TEST(ItemRecord, Categories) {
    struct Case {
        int32_t id;
        int category;
        bool in;
    };
    // A plain category c holds the ids strictly between (c + 1) * 10000 and (c + 2) * 10000: for 7
    // that is 80001 to 89999. The round ids fall outside these. Category 10 instead spans 10001 to
    // 49999 and takes in 20000 and 40000, while -1 accepts even a negative id.
    for (const Case& c : {Case{10000, 0, false}, Case{10001, 0, true}, Case{19999, 0, true}, Case{20000, 0, false},
                          Case{20000, 1, false}, Case{30000, 1, false}, Case{80001, 7, true}, Case{89999, 7, true},
                          Case{90000, 7, false}, Case{70004, 6, true}, Case{10001, 10, true}, Case{20000, 10, true},
                          Case{40000, 10, true}, Case{49999, 10, true}, Case{50000, 10, false}, Case{10000, 10, false},
                          Case{50001, 10, false}, Case{-5, -1, true}, Case{INT_MIN, 3, false}, Case{INT_MAX, 7, false}}) {
        EXPECT_EQ(ITEM_InCategory(c.id, c.category), c.in) << c.id << " in " << c.category;
    }
}

TEST(ItemList, LookupsByIndexIdCategoryAndName) {
    auto list = MakeList({80001, 10002, 20000, 10001, 30000, 40000, 20001, 80002, 70001, 50001});
    EXPECT_EQ(Ids(*list), (std::vector<int32_t>{10001, 10002, 20000, 20001, 30000, 40000, 50001, 70001, 80001, 80002}));

    // n is an index below the count, an id above it.
    EXPECT_EQ(list->Get(5, -1)->nID, 40000);
    EXPECT_EQ(list->Get(10001, -1)->nID, 10001);
    EXPECT_EQ(list->Get(80002, -1)->nID, 80002);
    // 10 is the count itself, so it is no longer an index; it is looked up as an id, and no record
    // has it.
    EXPECT_EQ(list->Get(10, -1), nullptr);
    EXPECT_EQ(list->Get(12345, -1), nullptr);
    EXPECT_EQ(list->Get(-1, -1), list->Get(-1, 7));  // the scratch record

    struct Case {
        int category;
        int count;
        std::vector<int32_t> ids;
    };
    // With a category, n counts only the records in it: 20001 is entry 0 of category 1 though it
    // is entry 3 of the whole list. The round ids 20000, 30000 and 40000 show up only under
    // category 10 and -1.
    for (const Case& c : {Case{10, 6, {10001, 10002, 20000, 20001, 30000, 40000}}, Case{1, 1, {20001}}, Case{0, 2, {10001, 10002}},
                          Case{7, 2, {80001, 80002}}, Case{8, 0, {}}}) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(list->GetCount(c.category), c.count);
        for (size_t n = 0; n < c.ids.size(); ++n) EXPECT_EQ(list->Get(int(n), c.category)->nID, c.ids[n]);
        EXPECT_EQ(list->Get(int(c.ids.size()), c.category), nullptr);
    }
    EXPECT_EQ(list->GetCount(-1), 10);

    EXPECT_EQ(list->FindByName("item70001", -1)->nID, 70001);
    EXPECT_EQ(list->FindByName("item70001", 6)->nID, 70001);
    EXPECT_EQ(list->FindByName("item70001", 7), nullptr);
    EXPECT_EQ(list->FindByName("ITEM70001", -1), nullptr);  // exact bytes
    EXPECT_EQ(list->FindByName("item7000", -1), nullptr);
    EXPECT_EQ(list->FindByName("", -1), nullptr);
    EXPECT_EQ(list->FindByName(nullptr, -1), nullptr);
}

TEST(ItemList, AppendKeepsTheListSortedUntilFull) {
    auto list = MakeList({30001, 20001, 10001});
    list->ResetScratch();
    list->SetID(-1, 5);
    ASSERT_EQ(list->Append(), 1);
    EXPECT_EQ(Ids(*list), (std::vector<int32_t>{5, 10001, 20001, 30001}));
    // Equal ids lie side by side.
    list->SetID(-1, 20001);
    ASSERT_EQ(list->Append(), 1);
    EXPECT_EQ(Ids(*list), (std::vector<int32_t>{5, 10001, 20001, 20001, 30001}));
    // Five records but four different ids: the two 20001 count as one kind.
    EXPECT_EQ(list->GetKindCount(), 4);

    // Descending appends until full: each goes to the front.
    auto full = MakeList({});
    // The ids run from 90000 down to 89001, which makes each append move all the records already
    // there.
    for (int i = 0; i < ITEM_MAX_RECORDS; ++i) {
        full->SetID(-1, 90000 - i);
        ASSERT_EQ(full->Append(), 1);
    }
    full->SetID(-1, 1);
    EXPECT_EQ(full->Append(), 0);
    EXPECT_EQ(full->GetCount(-1), 1000);
    EXPECT_EQ(full->Get(0, -1)->nID, 90000 - 999);
    EXPECT_EQ(full->Get(999, -1)->nID, 90000);
    // Strictly rising ids over all 1,000 slots show that the shifting neither lost nor doubled a
    // record.
    for (int i = 1; i < 1000; ++i) ASSERT_LT(full->Get(i - 1, -1)->nID, full->Get(i, -1)->nID);
}

TEST(ItemList, DeleteStoreFetchAndTheirIndices) {
    auto list = MakeList({10001, 10002, 10003, 10004});
    // The price marks the last record, 10004, so the test can see that a deletion moves whole
    // records and not only ids.
    list->SetPrice(3, 99);
    // Neither -1, the scratch record, nor 4, the count, names a used record, so both calls change
    // nothing.
    list->Delete(-1);
    list->Delete(4);
    EXPECT_EQ(list->GetCount(-1), 4);
    list->Delete(1);
    EXPECT_EQ(Ids(*list), (std::vector<int32_t>{10001, 10003, 10004}));
    EXPECT_EQ(list->Get(2, -1)->nPrice, 99);  // moved down whole
    EXPECT_EQ(list->GetID(3), 0);             // the freed slot is reset
    EXPECT_EQ(list->GetPrice(3), 0);

    // Store: the scratch record over a used record, then sorted.
    list->Fetch(0);
    EXPECT_STREQ(list->GetName(-1), "item10001");
    list->SetID(-1, 20001);
    // The copy fetched from slot 0 now has the id 20001. Stored over 10001 it sorts to the end,
    // and its old name shows that it is the same record.
    list->Store(0);
    EXPECT_EQ(Ids(*list), (std::vector<int32_t>{10003, 10004, 20001}));
    EXPECT_STREQ(list->Get(2, -1)->szName, "item10001");
    // Store takes used records only. 3 is the count here, so it is refused although the slot
    // exists; Fetch below is wider.
    for (int bad : {-1, 3, 1000}) {
        list->Store(bad);
        EXPECT_EQ(Ids(*list), (std::vector<int32_t>{10003, 10004, 20001})) << bad;
    }
    // Fetch reaches every slot, used or not.
    list->Fetch(999);
    EXPECT_EQ(list->GetID(-1), 0);
    list->SetID(999, 777);
    // Slot 999 now holds 777 while the scratch id is still 0, so a refused index that was clamped
    // to the last slot would show.
    for (int bad : {-2, 1000}) list->Fetch(bad);
    EXPECT_EQ(list->GetID(-1), 0);
    list->Fetch(999);
    EXPECT_EQ(list->GetID(-1), 777);
    list->ResetScratch();
    EXPECT_STREQ(list->GetName(-1), "");
    EXPECT_EQ(list->GetRate(-1), 100);

    // ClearRecords resets the records but leaves the count, so three empty records remain in the
    // list; Clear sets the count to 0 as well.
    list->ClearRecords();
    EXPECT_EQ(list->GetCount(-1), 3);
    EXPECT_EQ(list->GetID(0), 0);
    list->Clear();
    EXPECT_EQ(list->GetCount(-1), 0);
    EXPECT_EQ(list->GetKindCount(), 0);
}

TEST_F(ItemListTest, AddAndRemoveCopiesOfDatabaseRecords) {
    AddToDatabase(80001, "止血草", 20);
    AddToDatabase(10001, "木剑", 120);
    auto bag = MakeList({});
    EXPECT_EQ(bag->AddItem(80001, 3), 1);
    EXPECT_EQ(bag->AddItem(10001, 1), 1);
    EXPECT_EQ(Ids(*bag), (std::vector<int32_t>{10001, 80001, 80001, 80001}));
    EXPECT_STREQ(bag->Get(1, -1)->szName, "止血草");
    EXPECT_EQ(bag->Get(1, -1)->nPrice, 20);
    EXPECT_EQ(bag->CountItem(80001), 3);
    EXPECT_EQ(bag->GetKindCount(), 2);
    EXPECT_EQ(bag->AddItem(80001, 0), 1);
    EXPECT_EQ(bag->AddItem(80001, -4), 1);
    EXPECT_EQ(bag->GetCount(-1), 4);

    // An id the database lacks costs nothing, whatever the count.
    EXPECT_EQ(bag->AddItem(99999, INT_MAX), 1);
    // The result 1 does not say that something was added: an unknown id, a count of 0 and a
    // negative count all give it.
    EXPECT_EQ(bag->GetCount(-1), 4);

    struct Case {
        int have;
        int remove;
        int left;
    };
    // Asking for more than there is removes what is there (2 less 5 leaves 0), and 0 or a negative
    // number removes nothing. The 10001 record in front must survive each case.
    for (const Case& c : {Case{2, 2, 0}, Case{3, 2, 1}, Case{2, 5, 0}, Case{2, 0, 2}, Case{2, -1, 2}}) {
        auto inv = MakeList({});
        ASSERT_EQ(inv->AddItem(10001, 1), 1);
        ASSERT_EQ(inv->AddItem(80001, c.have), 1);
        inv->RemoveItem(80001, c.remove);
        EXPECT_EQ(inv->CountItem(80001), c.left) << c.have << " less " << c.remove;
        EXPECT_EQ(inv->GetCount(-1), 1 + c.left);
        EXPECT_EQ(inv->Get(0, -1)->nID, 10001);
        EXPECT_EQ(inv->GetID(1 + c.left), 0);  // freed slots reset
    }

    // 999 records: of three copies one fits; a huge count stops at the full list.
    auto nearlyFull = MakeList({});
    ASSERT_EQ(nearlyFull->AddItem(10001, 999), 1);
    // A result of 0 does not mean that nothing changed: 999 + 1 fills the list, the other two
    // copies are dropped and the one that fitted stays.
    EXPECT_EQ(nearlyFull->AddItem(80001, 3), 0);
    EXPECT_EQ(nearlyFull->GetCount(-1), 1000);
    EXPECT_EQ(nearlyFull->CountItem(80001), 1);
    EXPECT_EQ(nearlyFull->AddItem(80001, INT_MAX), 0);
}

// Every field through its getter and setter, on the scratch record and on an unused slot,
// landing at its documented offset; outside both ranges getters give their default.
TEST(ItemList, FieldFamily) {
    struct IntField {
        const char* name;
        int32_t (CItemList::*get)(int) const;
        void (CItemList::*set)(int, int32_t);
        size_t offset;
        int32_t none;
    };
// The name is pasted into Get and Set, so a row compiles only if the list has both methods. The
// last argument is what the getter returns outside the slots: -1 for ID and Value1, 0 for the
// others.
#define ROW(Name, offset, none) IntField{#Name, &CItemList::Get##Name, &CItemList::Set##Name, offset, none}
    const IntField ints[] = {
        ROW(ID, 0, -1),        ROW(Price, 516, 0),      ROW(Spare1, 520, 0),     ROW(TradeKind, 524, 0),  ROW(Spare2, 528, 0),
        ROW(TargetMode, 532, 0), ROW(Spare3, 536, 0),   ROW(Attack, 540, 0),     ROW(Defence, 544, 0),    ROW(Speed, 548, 0),
        ROW(HP, 552, 0),       ROW(MaxHP, 556, 0),      ROW(MP, 560, 0),         ROW(MaxMP, 564, 0),      ROW(Rage, 568, 0),
        ROW(MaxRage, 572, 0),  ROW(AttackMul, 576, 0),  ROW(DefenceMul, 580, 0), ROW(SpeedMul, 584, 0),   ROW(HPMul, 588, 0),
        ROW(MaxHPMul, 592, 0), ROW(MPMul, 596, 0),      ROW(MaxMPMul, 600, 0),   ROW(RageMul, 604, 0),    ROW(MaxRageMul, 608, 0),
        ROW(Spare4, 612, 0),   ROW(Spare5, 616, 0),     ROW(Spare6, 620, 0),     ROW(Spare7, 624, 0),     ROW(Spare8, 628, 0),
        ROW(Spare9, 632, 0),   ROW(Rate, 636, 0),       ROW(Value1, 640, -1),    ROW(Value2, 644, 0),     ROW(Value3, 648, 0),
        ROW(Value4, 652, 0),
    };
#undef ROW
    auto list = MakeList({10001});
    // Goes up before each write, so no two writes share a value and a setter that hits a
    // neighbouring field or does nothing is noticed.
    int32_t value = 1000;
    for (const IntField& f : ints) {
        SCOPED_TRACE(f.name);
        for (int index : {-1, 0, 999}) {
            ++value;
            ((*list).*f.set)(index, value);
            EXPECT_EQ(((*list).*f.get)(index), value);
            // Get would take 999 as an id, because the list holds one record. The unused slot is
            // therefore reached by stepping from slot 0.
            const ITEM_Struct* rec = index == -1 ? list->Get(-1, -1) : list->Get(0, -1) + index;
            EXPECT_EQ(IntAt(rec, f.offset), value);
        }
        for (int index : {-2, 1000, INT_MIN}) {
            ((*list).*f.set)(index, 5);
            EXPECT_EQ(((*list).*f.get)(index), f.none);
        }
    }

    struct TextField {
        const char* name;
        const char* (CItemList::*get)(int) const;
        int (CItemList::*set)(int, const char*);
        size_t offset;
        size_t size;
    };
#define ROW(Name, offset, size) TextField{#Name, &CItemList::Get##Name, &CItemList::Set##Name, offset, size}
    const TextField texts[] = {ROW(Name, 4, 128), ROW(Description, 132, 256), ROW(ShortText, 388, 128), ROW(Text3, 656, 128),
                               ROW(Text4, 784, 1024)};
#undef ROW
    for (const TextField& f : texts) {
        SCOPED_TRACE(f.name);
        for (int index : {-1, 999}) {
            const ITEM_Struct* rec = index == -1 ? list->Get(-1, -1) : list->Get(0, -1) + index;
            EXPECT_EQ(((*list).*f.set)(index, "旧"), 1);
            // Compares addresses, not texts: the getter must return the field itself.
            EXPECT_EQ(((*list).*f.get)(index), TextAt(rec, f.offset));
            EXPECT_STREQ(TextAt(rec, f.offset), "旧");
            // An empty text is refused and the old one stays.
            EXPECT_EQ(((*list).*f.set)(index, ""), 0);
            EXPECT_EQ(((*list).*f.set)(index, nullptr), 0);
            EXPECT_STREQ(TextAt(rec, f.offset), "旧");
            // A text longer than the buffer is cut to it.
            const std::string longText(f.size + 10, 'x');
            EXPECT_EQ(((*list).*f.set)(index, longText.c_str()), 1);
            // For the name's 128 bytes, 138 characters go in, 127 stay and the last byte ends the
            // text. The setter still reports 1.
            EXPECT_EQ(std::strlen(TextAt(rec, f.offset)), f.size - 1);
        }
        EXPECT_EQ(((*list).*f.get)(1000), nullptr);
        EXPECT_EQ(((*list).*f.get)(-2), nullptr);
        EXPECT_EQ(((*list).*f.set)(1000, "x"), 0);
    }
}

TEST(ItemList, SaveThenLoad) {
    testsupport::ScratchDir dir;
    auto list = MakeList({80002, 10001, 80001});
    // Indices follow the sorted order, not the order given to MakeList: 0 is 10001, 1 is 80001 and
    // 2 is 80002.
    list->SetDescription(1, "描述");
    list->SetMaxRage(2, -7);
    list->SetText4(0, "last text");
    ASSERT_EQ(list->Save("Object.QEL"), 1);

    const std::string bytes = ReadBytes("Object.QEL");
    ASSERT_EQ(bytes.size(), 72u + 3 * 1808u);
    // The title is 16 bytes only if its four Chinese characters take two bytes each; in UTF-8 they
    // would take three, so this check depends on the encoding the file is compiled in.
    EXPECT_EQ(bytes.substr(0, 16), "Kelvarin物品文件");
    EXPECT_EQ(bytes.substr(16, 48), std::string(48, '\0'));
    EXPECT_EQ(IntAt(bytes.data(), 64), 2001);
    EXPECT_EQ(IntAt(bytes.data(), 68), 3);
    EXPECT_EQ(IntAt(bytes.data(), 72 + 1808), 80001);

    // Starts with a record of its own, which Load must replace, and asks for the file in lower
    // case, so the lookup has to ignore case.
    auto back = MakeList({12345});
    back->Load("object.qel");
    ASSERT_EQ(back->GetCount(-1), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(back->Get(i, -1), list->Get(i, -1), 1808), 0) << i;

    // A failed save keeps the older file; an empty name is refused.
    list->Delete(0);
    // A directory under this name makes the save fail. It is created outside the plat layer, hence
    // the flush of its cached paths. The deletion just before makes the list differ from the file,
    // so an overwritten file would be noticed.
    std::filesystem::create_directory("Object.QEL.new");
    plat::FlushPathCache();
    EXPECT_EQ(list->Save("Object.QEL"), 0);
    EXPECT_EQ(ReadBytes("Object.QEL"), bytes);
    EXPECT_EQ(list->Save(""), 0);
    EXPECT_EQ(list->Save(nullptr), 0);
}

TEST(ItemList, TextsFromFilesEndInsideTheirFields) {
    testsupport::ScratchDir dir;
    auto list = MakeList({10001});
    ITEM_Struct* r = list->Get(0, -1);
    // Fills the fields directly, since the setters would leave room for the end of the text.
    std::memset(r->szName, 'n', sizeof r->szName);
    std::memset(r->szDescription, 'd', sizeof r->szDescription);
    std::memset(r->szShortText, 's', sizeof r->szShortText);
    std::memset(r->szText3, '3', sizeof r->szText3);
    std::memset(r->szText4, '4', sizeof r->szText4);
    ASSERT_EQ(list->Save("Full.QEL"), 1);
    auto back = MakeList({});
    back->Load("Full.QEL");
    ASSERT_EQ(back->GetCount(-1), 1);
    const ITEM_Struct* b = back->Get(0, -1);
    // The bounded length gives 128 for a name without an end instead of reading on into the next
    // field.
    EXPECT_EQ(strnlen(b->szName, 128), 127u);
    EXPECT_EQ(strnlen(b->szDescription, 256), 255u);
    EXPECT_EQ(strnlen(b->szShortText, 128), 127u);
    EXPECT_EQ(strnlen(b->szText3, 128), 127u);
    EXPECT_EQ(strnlen(b->szText4, 1024), 1023u);
}

// The inventory block of a saved game: scratch record, 1,000 slots, count.
TEST(ItemList, InventoryBlockWriteThenRead) {
    testsupport::ScratchDir dir;
    auto list = MakeList({10001, 80001});
    list->SetID(-1, 4242);
    list->SetID(500, 5555);  // unused slots travel too
    FILE* fp = std::fopen("block", "wb");
    ASSERT_EQ(list->Write(fp), 1);
    std::fclose(fp);
    const std::string bytes = ReadBytes("block");
    // 1,001 records of 1808 bytes (scratch and slots) make 1,809,808, where the count starts; its
    // 4 bytes complete the size.
    ASSERT_EQ(bytes.size(), 1809812u);
    EXPECT_EQ(IntAt(bytes.data(), 0), 4242);
    EXPECT_EQ(IntAt(bytes.data(), 1808), 10001);
    EXPECT_EQ(IntAt(bytes.data(), 1808 + 1808), 80001);
    EXPECT_EQ(IntAt(bytes.data(), 1808 + 500 * 1808), 5555);
    EXPECT_EQ(IntAt(bytes.data(), 1809808), 2);

    auto back = MakeList({30001});
    fp = std::fopen("block", "rb");
    ASSERT_EQ(back->Read(fp), 1);
    std::fclose(fp);
    EXPECT_EQ(Ids(*back), (std::vector<int32_t>{10001, 80001}));
    EXPECT_EQ(back->GetID(-1), 4242);
    EXPECT_EQ(back->GetID(500), 5555);

    // A short block or a count outside 0..1000 takes nothing.
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string badCount = bytes;
    // Sets the top byte of the little-endian count, which turns 2 into a negative number. The two
    // bytes below, E9 03, make 1001, one more than the list can hold.
    badCount[1809808 + 3] = char(0x80);
    std::string tooMany = bytes;
    tooMany[1809808] = char(0xE9);
    tooMany[1809809] = char(0x03);
    for (const Case& c : {Case{"short", bytes.substr(0, bytes.size() - 1)}, Case{"negative", badCount}, Case{"1001", tooMany}}) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("bad", c.bytes);
        auto kept = MakeList({30001});
        fp = std::fopen("bad", "rb");
        // The count lies at the very end of the block, so Read can only keep the old list if it
        // replaces nothing before the whole block is read and checked.
        EXPECT_EQ(kept->Read(fp), 0);
        std::fclose(fp);
        EXPECT_EQ(Ids(*kept), (std::vector<int32_t>{30001}));
    }
    EXPECT_EQ(back->Read(nullptr), 0);
    EXPECT_EQ(back->Write(nullptr), 0);
}

/*
 * Exercises a fixed table of eight record slots and a linked list addressed by handle and by
 * index. Table tests add, remove and overwrite records and check that slots keep their index while
 * the count follows. List tests insert through returned handles, read back by index, and finally
 * replay random operations against a vector holding the same values and handles. Misuse is judged
 * by return values and by the message boxes the headless platform collects, so each test resets
 * that platform before it starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/headless.h"
#include "tools/zestruct.h"

namespace {

namespace hl = plat::headless;

struct Rec {
    int a;
    int b;
};

class ContainerTest : public testing::Test {
protected:
    void SetUp() override { hl::Reset(); }
    CContainer<Rec, 8> c;
};

// Values start at 1 because a record of two zeros would be refused. An ASSERT failing in here
// leaves only this helper, and the calling test carries on.
void Fill(CContainer<Rec, 8>& c) {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(c.Add(Rec{i + 1, 0}), i);
}

TEST_F(ContainerTest, FullTableRefusesAndFreedSlotIsReusedInPlace) {
    Fill(c);
    EXPECT_EQ(c.Add(Rec{99, 0}), -1);
    EXPECT_EQ(c.GetCount(), 8u);

    // Removing frees slot 3 without shifting the others: the record with a = 5 stays at index 4,
    // and the next Add takes the lowest hole, index 3. Indexes held elsewhere therefore survive a
    // removal.
    EXPECT_EQ(c.RemoveAt(3), 1);
    EXPECT_EQ(c.GetCount(), 7u);
    EXPECT_EQ(c.GetPtr(3), nullptr);
    EXPECT_EQ(c.Add(Rec{42, 0}), 3);
    EXPECT_EQ(c.GetPtr(3)->a, 42);
    // Nothing else moved.
    EXPECT_EQ(c.GetPtr(4)->a, 5);
    EXPECT_EQ(c.GetMax(), 8u);
}

TEST_F(ContainerTest, RemoveClearsOnlyTheLowerOfTwoEqualRecords) {
    c.Add(Rec{1, 0});
    c.Add(Rec{7, 7});
    c.Add(Rec{7, 7});
    EXPECT_EQ(c.Remove(Rec{7, 7}), 1);
    EXPECT_EQ(c.GetPtr(1), nullptr);
    ASSERT_NE(c.GetPtr(2), nullptr);
    EXPECT_EQ(c.Remove(Rec{5, 5}), -1);
    EXPECT_EQ(c.GetCount(), 2u);
}

TEST_F(ContainerTest, FreeSlotReadsLeaveOutputAloneAndSetRefusesIt) {
    c.Add(Rec{1, 2});
    // The -1 values are markers: had Get written anything for the free slot, even zeros, the check
    // on out.a would show it.
    Rec out{-1, -1};
    EXPECT_EQ(c.Get(5, &out), 0);
    EXPECT_EQ(out.a, -1);
    Rec* ptr = nullptr;
    EXPECT_EQ(c.GetPtr(5, &ptr), 0);
    EXPECT_EQ(ptr, nullptr);
    // Set replaces the record in an occupied slot but does not fill a free one, so it cannot
    // change the count.
    EXPECT_EQ(c.Set(5, Rec{3, 3}), 0);
    EXPECT_EQ(c.GetPtr(5), nullptr);

    EXPECT_EQ(c.Get(0, &out), 1);
    EXPECT_EQ(out.b, 2);
    EXPECT_EQ(c.Set(0, Rec{4, 4}), 1);
    EXPECT_EQ(c.GetPtr(0, &ptr), 1);
    EXPECT_EQ(ptr->a, 4);
    // Touching a free slot within the table is an ordinary miss and raises no message box, unlike
    // an index past the end.
    EXPECT_TRUE(hl::MessageBoxes().empty());
}

// An all-zero record reads as a free slot; storing or removing one would break the count.
TEST_F(ContainerTest, AllZeroRecordIsRefusedEverywhere) {
    c.Add(Rec{1, 1});
    EXPECT_EQ(c.Add(Rec{0, 0}), -1);
    EXPECT_EQ(c.Set(0, Rec{0, 0}), 0);
    EXPECT_EQ(c.Remove(Rec{0, 0}), -1);
    EXPECT_EQ(c.GetCount(), 1u);
    ASSERT_NE(c.GetPtr(0), nullptr);
    EXPECT_EQ(c.GetPtr(0)->a, 1);
}

TEST_F(ContainerTest, IndexPastTheTableIsReportedAndIgnored) {
    c.Add(Rec{1, 1});
    Rec out{-1, -1};
    EXPECT_EQ(c.Get(8, &out), 0);
    EXPECT_EQ(c.GetPtr(100), nullptr);
    EXPECT_EQ(c.Set(8, Rec{2, 2}), 0);
    // RemoveAt answers 1 even here, so the unchanged count is what shows that nothing was removed.
    EXPECT_EQ(c.RemoveAt(8), 1);
    EXPECT_EQ(c.GetCount(), 1u);
    auto boxes = hl::MessageBoxes();
    // One box for each of the four calls with index 8 or 100; valid indexes run from 0 to 7.
    ASSERT_EQ(boxes.size(), 4u);
    for (const auto& box : boxes) {
        EXPECT_NE(box.text.find("Assert(dwMemberIndex < dwMemberCount);"), std::string::npos) << box.text;
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONHAND));
    }
}

TEST_F(ContainerTest, ClearEmptiesEverySlot) {
    Fill(c);
    c.Clear();
    EXPECT_EQ(c.GetCount(), 0u);
    for (DWORD i = 0; i < 8; ++i) EXPECT_EQ(c.GetPtr(i), nullptr);
}

// ---------------------------------------------------------------- CLinkList

using List = CLinkList<int>;

std::vector<int> Contents(List& list) {
    std::vector<int> out;
    for (DWORD i = 0; i < list.GetCount(); ++i) out.push_back(*list.GetAt(i));
    return out;
}

// Empties the list from the head. Tests that fill a list call this before it goes out of scope.
void DeleteAll(List& list) {
    while (list.GetCount() > 0) list.DeleteAt(0);
}

TEST(LinkList, InsertBeforeFirstAndReadPastTheEnd) {
    hl::Reset();
    List list;
    // A null position appends, while a handle inserts in front of that element. The handle of 1
    // stays usable after 2 and 3 are appended, so putting 0 before it gives 0, 1, 2, 3.
    List* first = list.Insert(nullptr, 1);
    list.Insert(nullptr, 2);
    list.Insert(nullptr, 3);
    ASSERT_NE(list.Insert(first, 0), nullptr);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.GetAt(4), nullptr);
    DeleteAll(list);
}

TEST(LinkList, CursorMovesBackAndForward) {
    hl::Reset();
    List list;
    for (int v : {10, 20, 30}) list.Insert(nullptr, v);
    // Reading index 2, then 0, then 1 makes the cursor go back two places and forward one; a
    // purely ascending read would never test the way back.
    EXPECT_EQ(*list.GetAt(2), 30);
    EXPECT_EQ(*list.GetAt(0), 10);
    EXPECT_EQ(*list.GetAt(1), 20);
    DeleteAll(list);
}

TEST(LinkList, HandleOfAnotherListIsRefusedWithoutHarm) {
    hl::Reset();
    List list, other;
    list.Insert(nullptr, 1);
    list.Insert(nullptr, 2);
    // This handle is a real element, only of the wrong list, so the list has to check membership
    // and not just null.
    List* foreign = other.Insert(nullptr, 9);
    EXPECT_EQ(list.Insert(foreign, 5), nullptr);
    EXPECT_EQ(list.Delete(foreign), 0);
    EXPECT_EQ(list.Find(foreign), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(Contents(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.DeleteAt(2), 0);
    DeleteAll(list);
    DeleteAll(other);
}

TEST(LinkList, OperationsOnAnEmptyListReportAndReturnNothing) {
    hl::Reset();
    List list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_EQ(list.DeleteAt(0), 0);
    EXPECT_EQ(list.Delete(nullptr), 0);
    EXPECT_EQ(hl::MessageBoxes().size(), 3u);
}

// Random inserts, deletes (by handle and by index), reads and finds against a vector model,
// with reads by index mixed in so the cursor is exercised after every kind of change.
TEST(LinkList, RandomOperationsMatchAVectorModel) {
    hl::Reset();
    List list;
    struct Entry {
        int value;
        List* handle;
    };
    std::vector<Entry> model;
    std::mt19937 rng(20261212);
    // Returns an index from 0 to n - 1. n must be at least 1, or n - 1 wraps around; that is why
    // an empty model is sent to the insert branch, which picks from size + 1.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    int next = 1;
    for (int step = 0; step < 4000; ++step) {
        // Of ten values four insert, two delete and four look up, so the list grows by about one
        // element in five steps, to roughly 800 after 4000.
        const unsigned op = std::uniform_int_distribution<unsigned>(0, 9)(rng);
        if (op <= 3 || model.empty()) {
            // Insert before a random element, or append.
            std::size_t at = pick(model.size() + 1);
            // An index equal to the size stands for the end: null appends to the list just as
            // insert at end() does to the model.
            List* before = at < model.size() ? model[at].handle : nullptr;
            List* h = list.Insert(before, next);
            ASSERT_NE(h, nullptr);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), Entry{next, h});
            ++next;
        } else if (op == 4) {
            std::size_t at = pick(model.size());
            ASSERT_EQ(list.Delete(model[at].handle), 1);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 5) {
            std::size_t at = pick(model.size());
            ASSERT_EQ(list.DeleteAt(static_cast<DWORD>(at)), 1);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 6) {
            std::size_t at = pick(model.size());
            ASSERT_NE(list.Find(model[at].handle), nullptr);
            EXPECT_EQ(*list.Find(model[at].handle), model[at].value);
        } else {
            std::size_t at = pick(model.size());
            int* v = list.GetAt(static_cast<DWORD>(at));
            ASSERT_NE(v, nullptr);
            ASSERT_EQ(*v, model[at].value) << "step " << step;
        }
        ASSERT_EQ(list.GetCount(), model.size());
    }
    std::vector<int> expected;
    for (const auto& e : model) expected.push_back(e.value);
    EXPECT_EQ(Contents(list), expected);
    DeleteAll(list);
    EXPECT_TRUE(hl::MessageBoxes().empty());
}

}  // namespace

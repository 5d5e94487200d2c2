// The party: members and forms, starting items and money, the party block of a saved game
// at its documented offsets, and the scene's removal of a member with the cells of those
// behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "role_fixture.h"

namespace {

namespace hl = plat::headless;
using namespace roletest;

// The database: two swords, a helmet and three ingredients.
void FillDatabase() {
    for (int id : {10001, 10002, 20001, 80101, 80102, 80103}) {
        g_ItemList.SetID(-1, id);
        ASSERT_EQ(g_ItemList.Append(), 1);
    }
}

// Ids 1 to 8 join with 100 x id money; 1 brings two items then a stop then a third, and has
// the form 101; 2 names a form that the file lacks; 7 brings a huge count and 8 a negative.
std::vector<kt::RoleDesc> PartyRoles() {
    std::vector<kt::RoleDesc> all;
    for (int id = 1; id <= 8; ++id) {
        kt::RoleDesc r = Role(id);
        r.money = 100 * id;
        r.hp = r.maxHp = id;
        all.push_back(r);
    }
    all[0].altForm = 101;
    all[0].items = {{10001, 2, 0}, {20001, 1, 0}, {10002, 0, 0}, {10002, 5, 0}};
    all[0].equip[0] = 10002;
    all[1].altForm = 202;
    all[6].items = {{10001, std::numeric_limits<int32_t>::max(), 0}};
    all[7].items = {{10001, -3, 0}, {20001, 1, 0}};
    kt::RoleDesc form = Role(101);
    form.altForm = 1;
    all.push_back(form);
    return all;
}

class Party : public RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        FillDatabase();
        WriteCharacterFile(PartyRoles());
        m_party.reset(ZE_NEW CHumanQueue);
    }
    void TearDown() override {
        m_party.reset();
        RoleTest::TearDown();
    }
    std::vector<int> Ids() {
        std::vector<int> ids;
        for (int i = 0; i < 5; ++i) ids.push_back(m_party->GetMember(i) ? m_party->GetMember(i)->GetId() : 0);
        return ids;
    }
    std::unique_ptr<CHumanQueue> m_party;
};

TEST_F(Party, MembersJoinWithFormsItemsAndMoney) {
    EXPECT_TRUE(m_party->AddMember(1));
    EXPECT_EQ(m_party->GetMemberCount(), 1);
    EXPECT_EQ(m_party->GetForm(0)->GetId(), 101);
    EXPECT_EQ(m_party->GetMoney(), 100);
    // Exactly the entries before the first count of 0, sorted.
    CItemList& inv = m_party->GetInventory();
    EXPECT_EQ(inv.GetCount(ITEM_CATEGORY_ALL), 3);
    EXPECT_EQ(inv.Get(0, ITEM_CATEGORY_ALL)->nID, 10001);
    EXPECT_EQ(inv.Get(2, ITEM_CATEGORY_ALL)->nID, 20001);
    EXPECT_EQ(m_party->CountItem(10002), 0);
    EXPECT_EQ(m_party->GetMember(0)->GetEquip(0).Item.nID, 10002);

    EXPECT_TRUE(m_party->AddMember(2));  // its form is missing from the file
    ASSERT_NE(m_party->GetForm(1), nullptr);
    EXPECT_EQ(m_party->GetForm(1)->GetId(), -1);
    EXPECT_TRUE(m_party->AddMember(8));  // a negative count adds nothing, the next entry still joins
    EXPECT_EQ(m_party->CountItem(10001), 2);
    EXPECT_EQ(m_party->CountItem(20001), 2);

    EXPECT_FALSE(m_party->AddMember(42));
    EXPECT_EQ(m_party->GetMemberCount(), 3);
    EXPECT_EQ(m_party->GetMoney(), 100 + 200 + 800);
    EXPECT_TRUE(m_party->AddMember(3));
    EXPECT_TRUE(m_party->AddMember(4));
    EXPECT_FALSE(m_party->AddMember(5));  // a sixth
    EXPECT_EQ(m_party->GetMemberCount(), 5);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 8, 3, 4}));
    EXPECT_EQ(m_party->GetMoney(), 1800);
}

TEST_F(Party, AHugeItemCountStopsAtAFullInventory) {
    EXPECT_TRUE(m_party->AddMember(7));
    EXPECT_EQ(m_party->GetInventory().GetCount(ITEM_CATEGORY_ALL), 1000);
}

TEST_F(Party, RemovingAMemberMovesTheOthersUp) {
    for (int id = 1; id <= 5; ++id) ASSERT_TRUE(m_party->AddMember(id));
    CHuman* fourth = m_party->GetMember(3);
    CHuman* fourthForm = m_party->GetForm(3);
    const int money = m_party->GetMoney();
    EXPECT_FALSE(m_party->RemoveMember(9));
    EXPECT_TRUE(m_party->RemoveMember(3));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 4, 5, 0}));
    EXPECT_EQ(m_party->GetMember(2), fourth);
    EXPECT_EQ(m_party->GetForm(2), fourthForm);
    EXPECT_EQ(m_party->GetForm(4), nullptr);
    EXPECT_EQ(m_party->GetMemberCount(), 4);
    EXPECT_EQ(m_party->GetMoney(), money);
    EXPECT_EQ(m_party->GetMembers()[7], fourthForm);
}

TEST_F(Party, MoneyStaysFromNoneToTheTopOfTheIntRange) {
    const int max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* name;
        int start;  // added to 0 first
        bool spend;
        int n;
        int result;
    };
    const Case cases[] = {
        {"spend 50 of 30", 30, true, 50, 0},
        {"spend 30 of 50", 50, true, 30, 20},
        {"spend all", 50, true, 50, 0},
        {"add past the top", max - 5, false, 10, max},
        {"add the lowest number", 5, false, min, 0},
        {"spend a negative", max - 1, true, -10, max},
        {"spend the lowest number", 0, true, min, max},
        {"add a negative", 30, false, -10, 20},
        {"add a negative past none", 10, false, -30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_party->Reset();
        m_party->AddMoney(c.start);
        EXPECT_EQ(c.spend ? m_party->SpendMoney(c.n) : m_party->AddMoney(c.n), c.result);
        EXPECT_EQ(m_party->GetMoney(), c.result);
    }
}

TEST_F(Party, ResetForgetsMembersItemsMoneyAndRecipes) {
    ASSERT_TRUE(m_party->AddMember(1));
    m_party->GetFoodTable().Set(80101, 80102, 80103, 0);
    EXPECT_EQ(m_party->GetFoodTable().Get(80101, 80102, 0), 80103);
    m_party->Reset();
    EXPECT_EQ(m_party->GetMemberCount(), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m_party->GetMembers()[i], nullptr);
    EXPECT_EQ(m_party->GetMoney(), 0);
    EXPECT_EQ(m_party->GetInventory().GetCount(ITEM_CATEGORY_ALL), 0);
    EXPECT_EQ(m_party->GetFoodTable().Get(80101, 80102, 0), 0);
}

std::string ReadWhole(FILE* fp) {
    std::string bytes;
    std::rewind(fp);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    return bytes;
}

int32_t IntAt(const std::string& b, size_t offset) {
    int32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

TEST_F(Party, SaveWritesTheDocumentedBlockAndLoadRestoresIt) {
    const int ids[] = {1, 2, 3, 4, 6};
    for (int n = 0; n <= 5; ++n) {
        SCOPED_TRACE(n);
        m_party->Reset();
        for (int i = 0; i < n; ++i) ASSERT_TRUE(m_party->AddMember(ids[i]));
        for (int i = 0; i < n; ++i) {
            m_party->GetMember(i)->GetRecord().m_nHP = 1000 + i;  // changed since it joined
            m_party->GetForm(i)->GetRecord().m_nRage = 7;
            m_party->GetMember(i)->GetEquip(3).nValue1 = 55;
        }
        m_party->AddItem(80101, 2, 0);
        m_party->SpendMoney(30);
        FILE* fp = std::tmpfile();
        ASSERT_NE(fp, nullptr);
        ASSERT_TRUE(m_party->Save(fp));
        std::fputs("tail", fp);
        const std::string bytes = ReadWhole(fp);
        ASSERT_EQ(bytes.size(), 20u + n * 27228u + 1809812u + 4u);
        EXPECT_EQ(IntAt(bytes, 0), n);
        EXPECT_EQ(IntAt(bytes, 4), 0);
        EXPECT_EQ(IntAt(bytes, 16), m_party->GetMoney());
        for (int i = 0; i < n; ++i) {
            const size_t m = 20 + size_t(i) * 27228;
            EXPECT_EQ(IntAt(bytes, m), ids[i]);
            EXPECT_EQ(IntAt(bytes, m + 4 + 12), ids[i]);          // the member's record id
            EXPECT_EQ(IntAt(bytes, m + 4 + 280), 1000 + i);      // its HP
            EXPECT_EQ(IntAt(bytes, m + 4 + 9980 + 9772), 7);     // the form's rage
            EXPECT_EQ(IntAt(bytes, m + 4 + 19960 + 1808), 0);     // equipment slot 0's values
            EXPECT_EQ(IntAt(bytes, m + 4 + 19960 + 1812), 100);
            EXPECT_EQ(IntAt(bytes, m + 4 + 19960 + 3 * 1816 + 1812), 55);
        }
        const size_t inv = 20 + size_t(n) * 27228;
        const int count = m_party->GetInventory().GetCount(ITEM_CATEGORY_ALL);
        EXPECT_EQ(IntAt(bytes, inv + 1808 * 1001), count);
        EXPECT_EQ(IntAt(bytes, inv + 1808 + 1808 * (count - 1)), 80101);  // the last record

        // Into a party that holds other things: the saved state replaces them.
        auto party = std::make_unique<CHumanQueue>();  // megabytes: not on the stack
        CHumanQueue& other = *party;
        ASSERT_TRUE(other.AddMember(5));
        other.GetFoodTable().Set(80101, 80102, 80103, 1);
        std::rewind(fp);
        ASSERT_TRUE(other.Load(fp));
        char tail[5] = {};
        EXPECT_EQ(std::fread(tail, 1, 4, fp), 4u);  // the block was read to its end
        EXPECT_STREQ(tail, "tail");
        std::fclose(fp);
        EXPECT_EQ(other.GetMemberCount(), n);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(other.GetMember(i)->GetId(), ids[i]);
            EXPECT_EQ(other.GetMember(i)->GetRecord().m_nHP, 1000 + i);
            EXPECT_EQ(other.GetForm(i)->GetRecord().m_nRage, 7);
            EXPECT_EQ(other.GetMember(i)->GetEquip(3).nValue1, 55);
        }
        EXPECT_EQ(other.GetMoney(), m_party->GetMoney());
        EXPECT_EQ(other.GetInventory().GetCount(ITEM_CATEGORY_ALL), count);
        EXPECT_EQ(other.GetFoodTable().Get(80101, 80102, 1), 0);
    }
}

TEST_F(Party, SaveReportsAFailedWrite) {
    ASSERT_TRUE(m_party->AddMember(1));
    testsupport::WriteBytes("ro", "");
    FILE* fp = std::fopen("ro", "rb");  // open for reading only: every write fails
    ASSERT_NE(fp, nullptr);
    EXPECT_FALSE(m_party->Save(fp));
    std::fclose(fp);
}

// A block by hand: the header, then members by id with records from the file.
std::string Block(std::vector<int> ids, int n, int32_t money, int32_t inventoryCount = 0) {
    std::string b(20, '\0');
    std::memcpy(&b[0], &n, 4);
    const int32_t values[3] = {11, 12, 13};
    std::memcpy(&b[4], values, 12);
    std::memcpy(&b[16], &money, 4);
    for (int id : ids) {
        std::string m(27228, '\0');
        std::memcpy(&m[0], &id, 4);
        CRoleRecord r;
        r.m_nId = id;
        r.m_nHP = 500 + id;
        std::memcpy(&m[4], &r, 9980);
        CRoleRecord f;
        std::memcpy(&m[4 + 9980], &f, 9980);
        b += m;
    }
    std::string inv(1809812, '\0');
    std::memcpy(&inv[1809808], &inventoryCount, 4);
    return b + inv;
}

FILE* FileWith(const std::string& bytes) {
    FILE* fp = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    return fp;
}

TEST_F(Party, LoadLeavesOutAVanishedMemberAndRefusesABadBlock) {
    FILE* fp = FileWith(Block({1, 42, 3}, 3, 777));
    hl::ClearDebugOutput();
    ASSERT_TRUE(m_party->Load(fp));
    std::fclose(fp);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 0, 0, 0}));
    EXPECT_EQ(m_party->GetMember(1)->GetRecord().m_nHP, 503);
    EXPECT_EQ(m_party->GetMoney(), 777);
    EXPECT_EQ(m_party->GetValue(2), 13);
    EXPECT_NE(hl::DebugOutput().find("42"), std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string shortBlock = Block({2}, 1, 5);
    shortBlock.resize(shortBlock.size() - 1);
    const Case bad[] = {
        {"six members", Block({2, 2, 2, 2, 2, 2}, 6, 5)},
        {"a negative count", Block({}, -1, 5)},
        {"a short block", shortBlock},
        {"an inventory count above 1,000", Block({2}, 1, 5, 1001)},
        {"a negative inventory count", Block({2}, 1, 5, -1)},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        FILE* f = FileWith(c.bytes);
        hl::ClearDebugOutput();
        EXPECT_FALSE(m_party->Load(f));
        std::fclose(f);
        EXPECT_NE(hl::DebugOutput().find("Error!!!"), std::string::npos);
        EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 0, 0, 0}));
        EXPECT_EQ(m_party->GetMoney(), 777);
    }
}

// The scene's side of the party: slots 0 to 9 follow it, and a removed member's followers
// move up with the cells they stand on.
TEST_F(Party, RemovePartyMemberShiftsCellsAndOccupants) {
    for (int id = 1; id <= 5; ++id) ASSERT_TRUE(Scene().AddRole(id, TRUE));
    EXPECT_FALSE(Scene().AddRole(6, TRUE));
    EXPECT_EQ(Scene().GetRole(5)->GetId(), 101);
    EXPECT_NE(Scene().GetRole(9), nullptr);
    const int stranger = AddScriptRole(9);
    const int twin = AddScriptRole(3);  // shares its id with member 3
    for (int s : {0, 1, 2, 4}) ASSERT_TRUE(Scene().PutRoleInScene(s, (2 + s) * 16, 32, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(stranger, 8 * 16, 8 * 16, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(twin, 9 * 16, 8 * 16, FALSE));

    EXPECT_EQ(Scene().FindRoleIndex(3), 2);  // the member, not the map character
    // A map character's id or an unknown one: nothing changes.
    EXPECT_FALSE(Scene().RemovePartyMember(9));
    EXPECT_FALSE(Scene().RemovePartyMember(77));
    EXPECT_EQ(Cell(8, 8).nOccupant, stranger);
    EXPECT_EQ(Scene().GetRoleCell(stranger).x, 8);
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 5);

    // Member 2 (slot 1) goes; slot 3 stands on no cell, slot 4 behind it still moves up.
    EXPECT_TRUE(Scene().RemovePartyMember(2));
    const POINT want[5] = {{2, 2}, {4, 2}, {-1, -1}, {6, 2}, {-1, -1}};
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Scene().GetRoleCell(s).x, want[s].x);
        EXPECT_EQ(Scene().GetRoleCell(s).y, want[s].y);
        if (want[s].x >= 0) {
            EXPECT_EQ(Cell(want[s].x, want[s].y).nOccupant, s);
        }
    }
    EXPECT_EQ(Cell(3, 2).nOccupant, -1);
    EXPECT_EQ(Scene().GetRole(1)->GetId(), 3);
    EXPECT_EQ(Scene().GetRole(3)->GetId(), 5);
    EXPECT_EQ(Scene().GetRole(4), nullptr);
    EXPECT_EQ(Scene().GetRole(9), nullptr);

    // The member now in slot 1 is found before the map character with its id.
    EXPECT_TRUE(Scene().RemovePartyMember(3));
    EXPECT_EQ(Scene().GetRole(twin)->GetId(), 3);
    EXPECT_EQ(Cell(9, 8).nOccupant, twin);
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 3);
    // A member that joins an emptied slot stands on no cell.
    ASSERT_TRUE(Scene().AddRole(6, TRUE));
    EXPECT_EQ(Scene().GetRoleCell(3).x, -1);
    EXPECT_EQ(Scene().GetRoleCell(3).y, -1);
}

}  // namespace

// The system menu over a builder-made party: opening and leaving, the item pages and
// eating, missions, status and equipment, the cooking pages, and what stays behind after
// many openings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "menu/sysmenu.h"
#include "trade_fixture.h"
#include "draw/ddsurface.h"
#include "ui/uisurface.h"
#include "world/gamemission.h"
#include "world/human.h"

using namespace tradetest;

namespace {

constexpr int L = GAMEKEY_LEFT, R = GAMEKEY_RIGHT, U = GAMEKEY_UP, D = GAMEKEY_DOWN, E = GAMEKEY_ENTER,
              X = GAMEKEY_ESC;

// The test database: equipment, food, a tool.
constexpr int kWood = 10001;     // attack 10
constexpr int kIron = 10002;     // attack x2 (multiply flag 1)
constexpr int kCloth = 20001;    // defence -3
constexpr int kSandal = 30001;   // the third slot's kind
constexpr int kCharm = 40001;    // the fourth slot's kind
constexpr int kPill = 80001;     // HP +50
constexpr int kRiceId = 80101;   // the fixed recipe: rice and fish with tool 0 give porridge
constexpr int kFish = 80102;
constexpr int kPorridge = 80103;
constexpr int kShroom = 80104;   // with the grill alone: roast mushroom
constexpr int kRoast = 80105;
constexpr int kPot = 70001;      // tool 0
constexpr int kGrill = 70002;    // tool 1

class SysMenuTest : public TradeTest {
protected:
    void MorePictures(kt::BmpBagDesc& bag) override {
        TradeTest::MorePictures(bag);
        const kt::Picture pictures[SYSMENU_PICTURES] = {
            Plain(640, 480, {5, 5, 5}),        Plain(140, 310, {20, 20, 20}),
            Stacked(120, 30, {kRowNormal, kRowSelected}), Plain(204, 330, {20, 20, 20}),
            Stacked(184, 30, {kRowNormal, kRowSelected}), Plain(450, 330, {20, 20, 20}),
            Stacked(430, 30, {kRowNormal, kRowSelected}), Plain(450, 330, {20, 20, 20}),
            Stacked(430, 30, {kRowNormal, kRowSelected}), Plain(240, 160, {20, 20, 20}),
            Stacked(160, 32, {kRowNormal, kRowSelected}), Plain(250, 165, {30, 30, 30}),
            Plain(370, 76, {30, 30, 30}),      Plain(450, 330, {25, 25, 25}),
            Stacked(200, 26, {kRowNormal, kRowSelected}), Stacked(300, 26, {kRowNormal, kRowSelected}),
            Plain(220, 150, {20, 20, 20}),     Stacked(120, 26, {kRowNormal, kRowSelected}),
            Plain(250, 250, {30, 30, 30})};
        for (int i = 0; i < SYSMENU_PICTURES; ++i) bag.pictures.push_back({Name(i), pictures[i]});
        bag.pictures.push_back({"menu\\RolePic\\bhead_1.bmp", Plain(40, 40, {200, 100, 50})});
    }
    static std::string Name(int i) { return "menu\\sys\\" + std::to_string(i) + ".bmp"; }

    void MoreMenuSections(kt::IniDoc& menu) override {
        TradeTest::MoreMenuSections(menu);
        auto& s = menu.Add("SYSTEM_BMP");
        for (int i = 0; i < SYSMENU_PICTURES; ++i) s.Add("NAME", Name(i));
    }

    void MoreStrings(kt::IniDoc& sheet) override {
        TradeTest::MoreStrings(sheet);
        auto& s = sheet.Add("SYSTEM");
        for (const char* v : {"食材一", "食材二", "厨具", "菜肴", "选择食材一", "选择食材二", "选择厨具"})
            s.Add("SysFoodMakeTitle", v);
        for (const char* v : {"武器", "防具", "鞋子", "饰品"}) s.Add("SysWeaponTitle", v);
        for (const char* v : {"体力", "法力", "攻击", "防御", "速度", "怒气"}) s.Add("SysStatusTitle", v);
        for (const char* v : {"武器", "防具", "鞋子", "饰品"}) s.Add("SysWeaponTitle", v);
        s.Add("SysCheckText", "确定要回到标题画面吗？");
        for (const char* v : {"状态", "装备", "物品", "玉石", "食物", "杂物", "任务", "回到标题", "烹饪"})
            s.Add("SysFucList", v);
        // Twenty characters: the label keeps 31 bytes, fifteen whole characters.
        s.Add("SysMissionText", "已完成已完成已完成已完成已完成已完成已完成");
        s.Add("SysMissionText", "进行中");
        s.Add("SysFoodFull", "物品已满，无法调和！");
    }

    void WriteData() override {
        TradeTest::WriteData();
        kt::ItemDbDesc db;
        auto item = [&](int id, const char* name, int stat, int delta, int multiply) {
            kt::ItemDesc d;
            d.id = id;
            d.name = name;
            d.description = std::string(name) + "的说明";
            if (stat >= 0) {
                d.deltas[static_cast<size_t>(stat)] = delta;
                d.multiply[static_cast<size_t>(stat)] = multiply;
            }
            db.items.push_back(d);
        };
        item(kWood, "木剑", ITEM_ATTACK, 10, 0);
        item(kIron, "铁剑", ITEM_ATTACK, 2, 1);
        item(kCloth, "破衣", ITEM_DEFENCE, -3, 0);
        item(kSandal, "草鞋", -1, 0, 0);
        item(kCharm, "护身符", -1, 0, 0);
        item(kPot, "铁锅", -1, 0, 0);
        item(kGrill, "烤架", -1, 0, 0);
        item(kPill, "药丸", ITEM_HP, 50, 0);
        item(kRiceId, "大米", -1, 0, 0);
        item(kFish, "鲜鱼", -1, 0, 0);
        item(kPorridge, "鱼粥", ITEM_HP, 80, 0);
        item(kShroom, "野菇", -1, 0, 0);
        item(kRoast, "烤蘑菇", ITEM_HP, 40, 0);
        ASSERT_TRUE(kt::WriteItemDb("Object.QEL", db));

        std::vector<kt::RoleDesc> roles;
        for (int id = 1; id <= 3; ++id) {
            kt::RoleDesc r;
            r.id = id;
            r.name = "队员" + std::to_string(id);
            r.hp = 30 * id;
            r.maxHp = 100;
            r.maxRage = 100;
            r.attack = 50;
            r.defence = 20;
            r.turnOrder = 7;
            roles.push_back(r);
        }
        ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));
        std::filesystem::create_directories("Pictures");
        std::ofstream("Pictures/GameMission.ini") << "1=第一\r\n2=第二\r\n";
        plat::FlushPathCache();
        g_ItemList.Clear();
        g_ItemList.Load("Object.QEL");
        g_FoodTable.Reset();
        g_FoodTable.Set(kShroom, 0, kRoast, 1);
        g_GameMission.Clear();
    }

    void TearDown() override {
        g_FoodTable.Reset();
        g_GameMission.Clear();
        TradeTest::TearDown();
    }

    CSystemMenu* Menu() { return g_GameMenu->GetSystemMenu(); }

    // Opens the menu over the party and waits until the main list has the keys.
    CSystemMenu* Open(std::vector<int> ids, std::vector<std::pair<int, int>> items = {}) {
        MakeParty(ids, 0, items);
        EXPECT_TRUE(g_GameMenu->OpenSystemMenu());
        Frame(2);
        EXPECT_EQ(Menu()->GetLastID(), SYS_MAIN_LIST_ID);
        return Menu();
    }
    // A key and a second frame: a list that opens takes the keys once it has answered.
    static void Hit(int key) {
        Press(key);
        Frame();
    }
    // Main-list row r chosen from the top.
    void Row(int r) {
        for (int i = 0; i < r; ++i) Hit(D);
        Hit(E);
    }
    void Keys(std::vector<int> keys) {
        for (int k : keys) Hit(k);
    }
    std::vector<std::string> Cells(CColumnList* list, int column) {
        std::vector<std::string> out;
        for (int r = 0; r < list->GetCount(); ++r) out.push_back(list->GetCell(r, column));
        return out;
    }
    // Pixels of the list's rows in the text colours: cells drawn and not wiped.
    static int TextPixels(CBasicList* list) {
        auto to565 = [](COLORREF c) {
            return static_cast<uint16_t>(((c & 0xFF) >> 3) << 11 | ((c >> 8 & 0xFF) >> 2) << 5 | (c >> 16 & 0xFF) >> 3);
        };
        const uint16_t normal = to565(MENU_TEXT_NORMAL), highlight = to565(MENU_TEXT_HIGHLIGHT);
        CDDSurface* surface = list->GetDialog()->GetSurface();
        int pitch = 0;
        const auto* p = static_cast<const uint16_t*>(surface->Lock(&pitch, nullptr));
        if (!p) return -1;
        int n = 0;
        for (int r = 0; r < list->GetRows(); ++r) {
            const POINT at = list->GetLine(r)->GetPosition();
            int w = 0, h = 0;
            list->GetLine(r)->GetFrameSize(&w, &h);
            for (int y = at.y; y < at.y + h; ++y)
                for (int x = at.x; x < at.x + w; ++x) n += p[y * pitch + x] == normal || p[y * pitch + x] == highlight;
        }
        surface->Unlock();
        return n;
    }
    // Messages 5030 that reached the window.
    int backToTitle = 0;
    void SetUp() override {
        TradeTest::SetUp();
        SceneHook() = [this](UINT msg) {
            if (msg == WM_BACK_TO_TITLE) {
                ++backToTitle;
                Seen().push_back(Sent{msg, 0, 0});
            }
        };
    }
};

}  // namespace

TEST_F(SysMenuTest, LeavingWithEscOrToTheTitle) {
    EXPECT_FALSE(g_GameMenu->OpenSystemMenu()) << "no party";
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);

    struct Case {
        const char* what;
        std::vector<int> keys;
        std::vector<Sent> sent;
    };
    const Sent finished{WM_MENU_FINISHED, MENU_STATE_SYSTEM, 0};
    const Case cases[] = {
        {"Esc", {X}, {finished}},
        {"question declined", {D, D, D, D, D, D, D, E, X, X}, {finished}},
        {"question confirmed", {D, D, D, D, D, D, D, E, E}, {Sent{WM_BACK_TO_TITLE, 0, 0}, finished}},
    };
    for (const Case& c : cases) {
        CSystemMenu* menu = Open({1, 2});
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_SYSTEM) << c.what;
        Seen().clear();
        Keys(c.keys);
        Frame(6);
        std::vector<Sent> sent;
        for (const Sent& s : Seen())
            if (s.msg != WM_GAME_KEY) sent.push_back(s);
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE) << c.what;
        EXPECT_LT(menu->GetPanel(0)->GetRoleId(), 1) << c.what << ": panels released";
    }
}

TEST_F(SysMenuTest, TheBackToTitleQuestionSaysWhatEnterAndEscDo) {
    CSystemMenu* menu = Open({1, 2});
    Keys({D, D, D, D, D, D, D, E});
    ASSERT_EQ(menu->GetQuestion()->GetState(), UIDS_OPEN);
    // The question on its first line, the keys' line under it in the highlight colour.
    EXPECT_GT(CountColour(menu->GetQuestion(), RECT{16, 14, 370, 40}, MENU_TEXT_NORMAL), 50);
    EXPECT_GT(CountColour(menu->GetQuestion(), RECT{16, 44, 370, 64}, MENU_TEXT_HIGHLIGHT), 50);
    Keys({X, X});
}

// The description box (250 x 165) shows its text in lines 28 pixels apart from (10, 10):
// five lines, the last ending at y 144, 10 pixels inside the box's bottom. Fifty characters
// fill them even where a closing mark would begin the second line.
TEST_F(SysMenuTest, TheDescriptionStaysInsideItsBox) {
    const std::string ten = "一二三四五六七八九十";
    const std::string text = ten + "。" + ten + ten + ten + "一二三四五六七八九";
    ITEM_Struct* pill = g_ItemList.Get(kPill, ITEM_CATEGORY_ALL);
    ASSERT_NE(pill, nullptr);
    std::snprintf(pill->szDescription, sizeof pill->szDescription, "%s", text.c_str());
    CSystemMenu* menu = Open({1, 2}, {{kPill, 1}});
    Row(SYS_ROW_FOOD);
    ASSERT_EQ(menu->GetDescriptionText(), text);
    CUIMDialog* box = menu->GetDescription();
    EXPECT_EQ(CountColour(box, RECT{0, 145, 250, 165}, MENU_TEXT_NORMAL), 0) << "no line below the fifth";
    EXPECT_GT(CountColour(box, RECT{10, 122, 240, 145}, MENU_TEXT_NORMAL), 0) << "the fifth line";
    // Every line holds ten characters: nothing is left out.
    auto rightmost = [box](int top) {
        for (int x = 249; x >= 0; --x)
            if (CountColour(box, RECT{x, top, x + 1, top + 22}, MENU_TEXT_NORMAL) > 0) return x;
        return -1;
    };
    EXPECT_GE(rightmost(10), rightmost(38) - 10) << "the first line keeps its tenth character";
    EXPECT_GE(rightmost(122), rightmost(38) - 10) << "the fifth line reaches its tenth character";
    Keys({X, X, X});
    Frame(6);
}

TEST_F(SysMenuTest, EatingChangesThePanelAndTheMemberAfterTheClose) {
    // Two pills, one rice: the food page shows a row per id with its count.
    CSystemMenu* menu = Open({1, 2}, {{kPill, 2}, {kRiceId, 1}});
    Row(SYS_ROW_FOOD);
    EXPECT_EQ(Cells(menu->GetItemPage(), 0), (std::vector<std::string>{"药丸", "大米"}));
    EXPECT_EQ(Cells(menu->GetItemPage(), 1), (std::vector<std::string>{"2", "1"}));
    EXPECT_GT(TextPixels(menu->GetItemPage()), 0);
    EXPECT_EQ(menu->GetDescriptionText(), "药丸的说明");
    Hit(E);  // the pill: the panels choose who eats
    ASSERT_EQ(menu->GetLastID(), SYS_PANELS_ID);
    EXPECT_EQ(menu->GetPanel(0)->IsActive(), 1);
    Hit(E);
    EXPECT_EQ(menu->GetPanel(0)->GetHP(), 80);
    EXPECT_EQ(party->CountItem(kPill), 1);
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nHP, 30) << "the member changes at the close";
    Hit(E);  // the last pill: 80 + 50 stops at 100, and the keys go back to the food page
    EXPECT_EQ(menu->GetPanel(0)->GetHP(), 100);
    EXPECT_EQ(menu->GetLastID(), SYS_ITEM_PAGE_ID);
    Hit(E);  // the rice row moved under the cursor: choosing it asks who eats, nothing more
    EXPECT_EQ(party->CountItem(kRiceId), 1);
    Keys({X, X});
    // The status page reads the panel's working record.
    Keys({U, U, U, U, E, E});
    ASSERT_EQ(menu->GetLastID(), SYS_STATUS_PAGE_ID);
    EXPECT_EQ(menu->GetStatusRow(0), "100 / 100");
    Keys({X, X, X});
    Frame(6);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nHP, 100);
    EXPECT_EQ(party->GetMember(1)->GetRecord().m_nHP, 60);
}

TEST_F(SysMenuTest, PanelsStepOverEveryMemberAndNeverHangWithoutOne) {
    CSystemMenu* menu = Open({1, 2, 3});
    Row(SYS_ROW_STATUS);
    ASSERT_EQ(menu->GetLastID(), SYS_PANELS_ID);
    std::vector<int> seen;
    for (int k : {R, R, R, L}) {
        Hit(k);
        seen.push_back(menu->GetCurrentPanel());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 2}));
    Keys({X, X});
    Frame(6);

    // A party without members: rows 0 and 1 and Left/Right change nothing.
    MakeParty({}, 0, {{kPill, 1}});
    ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
    Frame(6);
    Keys({E, L, R});
    EXPECT_EQ(menu->GetLastID(), SYS_MAIN_LIST_ID);
    Keys({D, D, D, D, E, E});
    EXPECT_EQ(menu->GetLastID(), SYS_ITEM_PAGE_ID) << "nobody to eat";
    EXPECT_EQ(party->CountItem(kPill), 1);
}

TEST_F(SysMenuTest, MissionsNewestFirstWithLabelsCutOnWholeCharacters) {
    g_GameMission.Add(1);
    g_GameMission.Add(2);
    g_GameMission.GetAt(0)->nState = 1;
    CSystemMenu* menu = Open({1});
    Row(SYS_ROW_MISSIONS);
    EXPECT_EQ(menu->GetLastID(), SYS_MISSION_PAGE_ID);
    EXPECT_EQ(Cells(menu->GetMissionPage(), 0), (std::vector<std::string>{"第二", "第一"}));
    const std::string done = menu->GetMissionPage()->GetCell(1, 1);
    EXPECT_EQ(done.size(), 30u) << "fifteen characters in 31 bytes";
    EXPECT_EQ(done.substr(0, 4), "已完");
    EXPECT_STREQ(menu->GetMissionPage()->GetCell(0, 1), "进行中");
    EXPECT_GT(TextPixels(menu->GetMissionPage()), 0);
    Hit(X);
    EXPECT_EQ(menu->GetLastID(), SYS_MAIN_LIST_ID);
}

TEST_F(SysMenuTest, EquippingSwapsThroughTheInventoryAndShowsTheBonus) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> owned;
        int wornBefore;           // weapon slot of member 0
        std::vector<int> keys;    // from the equipment page of member 0, weapon slot
        int wornAfter;
        std::vector<std::pair<int, int>> ownedAfter;
        std::string attackBonus;  // the status page afterwards
    };
    const Case cases[] = {
        {"unequip empty", {{kWood, 1}}, 0, {E, D, E}, 0, {{kWood, 1}}, ""},
        {"equip", {{kWood, 1}}, 0, {E, E}, kWood, {{kWood, 0}}, "＋10"},
        {"second sword", {{kIron, 1}}, kWood, {E, E}, kIron, {{kWood, 1}, {kIron, 0}}, "＋100"},
        {"unequip", {}, kWood, {E, E}, 0, {{kWood, 1}}, ""},
    };
    for (const Case& c : cases) {
        MakeParty({1, 2}, 0, c.owned);
        if (c.wornBefore) {
            EQUIP_Struct& slot = party->GetMember(0)->GetEquip(0);
            slot.Item = *g_ItemList.Get(c.wornBefore, ITEM_CATEGORY_ALL);
        }
        ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
        Frame(6);
        CSystemMenu* menu = Menu();
        Keys({D, E, E});  // equipment, member 0
        ASSERT_EQ(menu->GetLastID(), SYS_EQUIP_PAGE_ID) << c.what;
        Keys(c.keys);
        EXPECT_EQ(party->GetMember(0)->GetEquip(0).Item.nID, c.wornAfter) << c.what;
        for (auto [id, n] : c.ownedAfter) EXPECT_EQ(party->CountItem(id), n) << c.what << " " << id;
        EXPECT_STREQ(menu->GetEquipPage()->GetString(0), c.wornAfter ? g_ItemList.Get(c.wornAfter, -1)->szName : " ")
            << c.what;
        Keys({X, X, X, U, E, E});  // to the status page of member 0
        ASSERT_EQ(menu->GetLastID(), SYS_STATUS_PAGE_ID) << c.what;
        EXPECT_EQ(menu->GetStatusBonus(0), c.attackBonus) << c.what;
        if (!c.attackBonus.empty()) {
            EXPECT_EQ(menu->GetStatusBonusColour(0), static_cast<COLORREF>(SYS_BONUS_COLOUR));
        }
        Keys({X, X, X});
        Frame(6);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE) << c.what;
    }
}

// The record keeps the ids of the third and fourth slots exchanged (the fourth stored id,
// the battle's treasure, is the third slot's item): what the page puts on goes there, in
// the member's record and in the copy the menu gives back when it closes.
TEST_F(SysMenuTest, TheThirdAndFourthSlotsGoToTheirStoredPlacesAndTheThirdIsTheTreasure) {
    // The equipment ids lie at offset 320 of the record, four int32.
    auto stored = [](CHuman* member, int index) {
        int32_t id = -1;
        std::memcpy(&id, reinterpret_cast<const uint8_t*>(&member->GetRecord()) + 320 + 4 * index, 4);
        return id;
    };
    auto treasure = [](CHuman* member) {
        CCombatRole fighter;
        fighter.LoadFromRecord(&member->GetRecord());
        return fighter.GetTreasure();
    };
    MakeParty({1, 2}, 0, {{kSandal, 1}, {kCharm, 1}});
    CHuman* member = party->GetMember(0);
    ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
    Frame(6);
    CSystemMenu* menu = Menu();
    Keys({D, E, E});  // equipment, member 0
    ASSERT_EQ(menu->GetLastID(), SYS_EQUIP_PAGE_ID);
    Keys({D, D, E, E, X});  // the third slot: the sandals
    Keys({D, E, E, X});     // the fourth slot: the charm
    EXPECT_EQ(member->GetEquip(2).Item.nID, kSandal);
    EXPECT_EQ(member->GetEquip(3).Item.nID, kCharm);
    EXPECT_EQ(stored(member, 2), kCharm);
    EXPECT_EQ(stored(member, 3), kSandal);
    EXPECT_EQ(treasure(member), kSandal);
    // The fourth slot off (its page has only the unequip row now): its stored place
    // empties, the treasure stays.
    Keys({E, E, X});
    EXPECT_EQ(member->GetEquip(3).Item.nID, 0);
    EXPECT_EQ(stored(member, 2), 0);
    EXPECT_EQ(stored(member, 3), kSandal);
    Keys({X, X, X});
    Frame(6);
    ASSERT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    EXPECT_EQ(stored(member, 2), 0) << "the menu's copy given back on closing";
    EXPECT_EQ(stored(member, 3), kSandal) << "the menu's copy given back on closing";
    EXPECT_EQ(treasure(member), kSandal);
}

TEST_F(SysMenuTest, StatusAndEquipmentFollowLeftAndRight) {
    MakeParty({1, 2}, 0);
    party->GetMember(1)->GetEquip(1).Item = *g_ItemList.Get(kCloth, ITEM_CATEGORY_ALL);
    ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
    Frame(6);
    CSystemMenu* menu = Menu();
    Keys({E, E});
    EXPECT_EQ(menu->GetStatusName(), "队员1");
    EXPECT_EQ(menu->GetStatusRow(0), "30 / 100");
    EXPECT_EQ(menu->GetStatusRow(5), "0 / 100");
    EXPECT_TRUE(menu->HasHead());
    Hit(R);
    EXPECT_EQ(menu->GetStatusName(), "队员2");
    EXPECT_EQ(menu->GetStatusRow(0), "60 / 100");
    EXPECT_EQ(menu->GetStatusSlot(1), "破衣");
    EXPECT_EQ(menu->GetStatusBonus(1), "－3");
    EXPECT_EQ(menu->GetStatusBonusColour(1), static_cast<COLORREF>(SYS_MALUS_COLOUR));
    EXPECT_FALSE(menu->HasHead()) << "no bhead_2 in the bag";
    Hit(L);
    EXPECT_EQ(menu->GetStatusBonus(1), "") << "the last character's bonus is gone";
    Keys({X, X, D, E, E});
    ASSERT_EQ(menu->GetLastID(), SYS_EQUIP_PAGE_ID);
    EXPECT_STREQ(menu->GetEquipPage()->GetString(1), " ");
    Hit(R);
    EXPECT_STREQ(menu->GetEquipPage()->GetString(1), "破衣");
}

TEST_F(SysMenuTest, EquipRefusesWhatWouldLoseAPiece) {
    MakeParty({1}, 0);
    CSystemMenu* menu = Menu();
    ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
    Frame(6);
    party->GetMember(0)->GetEquip(0).Item = *g_ItemList.Get(kWood, ITEM_CATEGORY_ALL);
    party->AddItem(kPill, ITEM_MAX_RECORDS, 0);
    ASSERT_EQ(party->GetInventory().GetCount(ITEM_CATEGORY_ALL), ITEM_MAX_RECORDS);
    EXPECT_EQ(menu->Equip(0, 0, 0), 0) << "no room for the sword taken off";
    EXPECT_EQ(party->GetMember(0)->GetEquip(0).Item.nID, kWood);
    EXPECT_EQ(menu->Equip(0, kIron, 0), 0) << "not owned";
    party->RemoveItem(kPill, 1);
    party->AddItem(kIron, 1, 0);
    EXPECT_EQ(menu->Equip(0, kIron, 0), 1) << "the swap makes its own room";
    EXPECT_EQ(party->CountItem(kWood), 1);
    EXPECT_EQ(party->GetMember(0)->GetEquip(0).Item.nID, kIron);
    EXPECT_EQ(menu->Equip(0, kPill, 0), 0) << "a pill is no weapon";
}

TEST_F(SysMenuTest, TheStatusPageShowsTheBonusTheBattleUses) {
    // Flag 1 multiplies; any other value (here 2 on the attack) adds the delta as it is.
    MakeParty({1, 2}, 0);
    CHuman* member = party->GetMember(0);
    member->GetRecord().m_nAttack = 20;
    member->GetRecord().m_nDefence = 7;
    ITEM_Struct& weapon = member->GetEquip(0).Item;
    weapon = *g_ItemList.Get(kWood, ITEM_CATEGORY_ALL);
    weapon.nDelta[ITEM_ATTACK] = 3;
    weapon.nMultiply[ITEM_ATTACK] = 2;
    ITEM_Struct& armour = member->GetEquip(1).Item;
    armour = *g_ItemList.Get(kCloth, ITEM_CATEGORY_ALL);
    armour.nDelta[ITEM_DEFENCE] = 2;
    armour.nMultiply[ITEM_DEFENCE] = 1;
    CCombatRole fighter;
    fighter.LoadFromRecord(&member->GetRecord());
    const int attack = fighter.GetEquipAttack(party.get());
    const int defence = fighter.GetEquipDefence(party.get());
    EXPECT_EQ(attack, 3);
    EXPECT_EQ(defence, 14);

    ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
    Frame(6);
    Keys({E, E});
    CSystemMenu* menu = Menu();
    ASSERT_EQ(menu->GetLastID(), SYS_STATUS_PAGE_ID);
    EXPECT_EQ(menu->GetStatusBonus(0), "＋" + std::to_string(attack));
    EXPECT_EQ(menu->GetStatusBonus(1), "＋" + std::to_string(defence));
}

TEST_F(SysMenuTest, EquipmentBonusStaysInsideInt32) {
    const int32_t deltas[4] = {2'000'000'000, 2'000'000'000, 0, 0};
    const int32_t plain[4] = {0, 0, 0, 0};
    const int32_t times[4] = {1, 0, 0, 0};
    EXPECT_EQ(SYS_EquipBonus(deltas, plain, 4, 1), INT32_MAX);
    EXPECT_EQ(SYS_EquipBonus(deltas, times, 4, -5), INT32_MIN + 2'000'000'000);
    const int32_t negative[4] = {-2'000'000'000, -2'000'000'000, 0, 0};
    EXPECT_EQ(SYS_EquipBonus(negative, plain, 4, 1), INT32_MIN);
}

TEST_F(SysMenuTest, RecipesCookingAndTryingMixes) {
    CSystemMenu* menu = Open({1}, {{kRiceId, 1}, {kShroom, 1}, {kGrill, 1}, {kPot, 1}});
    Row(SYS_ROW_COOKING);
    ASSERT_EQ(menu->GetLastID(), SYS_RECIPE_PAGE_ID);
    EXPECT_EQ(Cells(menu->GetRecipePage(), 0), (std::vector<std::string>{"尝试调和", "大米"}));
    EXPECT_STREQ(menu->GetRecipePage()->GetCell(1, 3), "鱼粥");
    EXPECT_GT(TextPixels(menu->GetRecipePage()), 0);
    Keys({D, E});  // no fish
    EXPECT_EQ(menu->GetResultText(), "食材不够，无法调和！");
    EXPECT_EQ(party->CountItem(kPorridge), 0);
    // Once the box stands open: the Enter held on (its repeats) leaves it, any key pressed
    // closes it.
    Frame(12);
    Press(E, true);
    Frame();
    EXPECT_TRUE(menu->IsResultShown());
    Hit(D);
    EXPECT_FALSE(menu->IsResultShown());
    EXPECT_EQ(menu->GetRecipePage()->GetCursor(), 1);

    struct Mix {
        const char* what;
        std::vector<int> keys;  // from the try-mixing page, focus on the first choice
        std::string result;
        int roast;
    };
    const Mix mixes[] = {
        {"nothing chosen", {U, E}, "调和失败！", 0},
        {"no tool", {E, D, E, U, E}, "调和失败！", 0},  // the mushroom, then the mixing button
        {"mushroom and grill", {E, D, E, D, D, E, D, E, D, E}, "调和成功，得到烤蘑菇\xA3\xA0已经加入食谱！", 1},
    };
    Keys({U, E});
    ASSERT_EQ(menu->GetLastID(), SYS_MIX_PAGE_ID);
    for (const Mix& m : mixes) {
        Keys(m.keys);
        EXPECT_EQ(menu->GetResultText(), m.result) << m.what;
        EXPECT_EQ(party->CountItem(kRoast), m.roast) << m.what;
        Frame(12);
        Hit(E);  // the box closes; the page keeps the keys
        EXPECT_EQ(menu->GetLastID(), SYS_MIX_PAGE_ID) << m.what;
        Keys({X});
        Keys({E});
        EXPECT_EQ(menu->GetChoice(0), FOOD_NO_CHOICE) << m.what;
        EXPECT_EQ(menu->GetMixFocus(), 0) << m.what;
    }
    // Esc on the item page leaves the choice as it was; the mixed recipe is listed.
    Keys({E, X});
    EXPECT_EQ(menu->GetLastID(), SYS_MIX_PAGE_ID);
    EXPECT_EQ(menu->GetChoice(0), FOOD_NO_CHOICE);
    Hit(X);
    EXPECT_EQ(menu->GetLastID(), SYS_RECIPE_PAGE_ID);
    EXPECT_EQ(Cells(menu->GetRecipePage(), 3), (std::vector<std::string>{"", "鱼粥", "烤蘑菇"}));
}

TEST_F(SysMenuTest, AFullInventoryMakesNoDish) {
    CSystemMenu* menu = Open({1}, {{kRiceId, 1}, {kFish, 1}});
    party->AddItem(kPill, ITEM_MAX_RECORDS - 2, 0);
    Row(SYS_ROW_COOKING);
    Keys({D, E});
    EXPECT_EQ(menu->GetResultText(), "物品已满，无法调和！");
    EXPECT_EQ(party->CountItem(kPorridge), 0);
    party->RemoveItem(kPill, 1);
    Frame(12);
    Keys({E, E});
    EXPECT_EQ(menu->GetResultText(), "调和成功，得到\xA3\xA0鱼粥");
    EXPECT_EQ(party->CountItem(kPorridge), 1);
}

TEST_F(SysMenuTest, OpeningAndClosingLeavesNothingBehind) {
    MakeParty({1, 2, 3}, 0);
    const DWORD built = g_SurfaceList.GetCount();
    DWORD open = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(g_GameMenu->OpenSystemMenu());
        Frame(6);
        if (i == 0) {
            Keys({D, D, D, D, D, D, D, D, E, U, E, E});  // the recipe and try-mixing pages, the item page
            open = g_SurfaceList.GetCount();
            Keys({X, X, X});
        }
        Hit(X);
        Frame(6);
        ASSERT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE) << i;
    }
    EXPECT_EQ(g_SurfaceList.GetCount(), built);
    EXPECT_LT(open, 256u);
    std::printf("widgets: %u with the system menu open and built\n", static_cast<unsigned>(open));
    delete g_GameMenu;
    g_GameMenu = nullptr;
    EXPECT_EQ(g_SurfaceList.GetCount(), 0u);
}

namespace {

// The menu's picture, the mission page, the status page and the result box missing.
class SysMenuMissingTest : public SysMenuTest {
protected:
    SysMenuMissingTest() {
        for (int i : {SYSBMP_MAIN, SYSBMP_MISSION_LIST, SYSBMP_MISSION_ROWS, SYSBMP_STATUS, SYSBMP_RESULT})
            leftOut.push_back(Name(i));
    }
};

}  // namespace

TEST_F(SysMenuMissingTest, PagesWithoutPicturesOpenAndCloseEmpty) {
    EXPECT_NE(plat::headless::DebugOutput().find("holds no picture"), std::string::npos) << "the missing pictures are reported";
    plat::headless::ClearMessageBoxes();
    CSystemMenu* menu = Open({1}, {{kShroom, 1}});
    struct Case {
        const char* what;
        std::vector<int> keys;  // from the main list's first row
        int open;
        std::vector<int> back;
    };
    const Case cases[] = {
        {"missions", {D, D, D, D, D, D, E}, SYS_MISSION_PAGE_ID, {X, U, U, U, U, U, U}},
        {"status", {E, E}, SYS_STATUS_PAGE_ID, {X, X}},
        // The recipe says what it made without a box: the keys stay on the list.
        {"cooking", {D, D, D, D, D, D, D, D, E, D, E}, SYS_RECIPE_PAGE_ID, {X}},
    };
    for (const Case& c : cases) {
        Keys(c.keys);
        EXPECT_EQ(menu->GetLastID(), c.open) << c.what;
        Keys(c.back);
        EXPECT_EQ(menu->GetLastID(), SYS_MAIN_LIST_ID) << c.what;
    }
    EXPECT_EQ(menu->GetResultText(), "食材不够，无法调和！");
    Hit(X);
    Frame(6);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
}

// The shops: the buy and sell lists, what a confirmation changes, refusals that change
// nothing, the finish that every kind sends, and the stock file's bad lines.
#include <gtest/gtest.h>

#include <string>

#include "menu/salemenu.h"
#include "menu/salestock.h"
#include "platform/headless.h"
#include "trade_fixture.h"

using namespace tradetest;

namespace {

constexpr int D = GAMEKEY_DOWN, E = GAMEKEY_ENTER, X = GAMEKEY_ESC;

class SaleMenuTest : public TradeTest {
protected:
    using Opener = void (CGameMenu::*)(const char*);

    // Opens a shop and waits until its function list has the keys.
    CSaleMenu* Open(Opener open, const char* section) {
        (g_GameMenu->*open)(section);
        CSaleMenu* shop = g_GameMenu->GetSaleMenu();
        EXPECT_NE(shop, nullptr);
        Frame(3);
        EXPECT_EQ(shop->GetLastID(), SALE_FUNC_LIST_ID);
        return shop;
    }

    static std::vector<std::string> Row(CSaleMenu* shop, int row) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c) cells.push_back(shop->GetItemList()->GetCell(row, c));
        return cells;
    }
};

}  // namespace

TEST_F(SaleMenuTest, BuyAndSellRowsAndWhatAConfirmationChanges) {
    struct Case {
        const char* what;
        Opener open;
        const char* section;
        std::vector<std::pair<int, int>> owned;
        std::vector<int> keys;  // after the function list has the keys
        int rows;
        std::vector<std::string> firstRow;
        int money;
        int stockOfFirst;
        int ownedOfFirst;
    };
    const Case cases[] = {
        // Five potions in stock, three owned: one row; buying one takes the price once.
        {"buy list", &CGameMenu::OpenFoodShop, "Food", {{kPotion, 3}}, {E}, 2, {"止血草", "10", "5", "3"}, 500, 5, 3},
        {"buy one", &CGameMenu::OpenFoodShop, "Food", {{kPotion, 3}}, {E, E}, 2, {"止血草", "10", "4", "4"}, 490, 4, 4},
        {"buy two", &CGameMenu::OpenFoodShop, "Food", {}, {E, E, E}, 2, {"止血草", "10", "3", "2"}, 480, 3, 2},
        {"buy the second row", &CGameMenu::OpenFoodShop, "Food", {}, {E, D, E}, 2, {"止血草", "10", "5", "0"}, 475,
         5, 0},
        // Selling a 25-priced item gives 12; the shop offers the piece afterwards.
        {"sell", &CGameMenu::OpenJadeShop, "Jade", {{kJade, 2}}, {D, E, E}, 1, {"青玉", "12", "3", "1"}, 512, 3, 1},
        // The weapon shop buys back category-0 items of trade kind 0 only, one row per id.
        {"weapon sell list", &CGameMenu::OpenWeaponShop, "Weapons", {{kSword, 2}, {kBlade, 1}, {kHat, 1}, {kJade, 1}},
         {D, E}, 1, {"青铜剑", "50", "3", "2"}, 500, 3, 2},
    };
    for (const Case& c : cases) {
        CHumanQueue& p = MakeParty({1}, 500, c.owned);
        CSaleMenu* shop = Open(c.open, c.section);
        for (int key : c.keys) Press(key);
        EXPECT_EQ(shop->GetItemList()->GetCount(), c.rows) << c.what;
        EXPECT_EQ(Row(shop, 0), c.firstRow) << c.what;
        EXPECT_EQ(p.GetMoney(), c.money) << c.what;
        EXPECT_STREQ(shop->GetMoneyLine()->GetText(), std::to_string(c.money).c_str()) << c.what;
        const int id = g_ItemList.FindByName(c.firstRow[0].c_str(), ITEM_CATEGORY_ALL)->nID;
        EXPECT_EQ(shop->GetStock().CountItem(id), c.stockOfFirst) << c.what;
        EXPECT_EQ(p.CountItem(id), c.ownedOfFirst) << c.what;
        Press(X);
        Press(X);
        EXPECT_EQ(g_GameMenu->GetSaleMenu(), nullptr) << c.what;
        TakeFinished();
    }
}

TEST_F(SaleMenuTest, TheInformationLineFollowsTheCursor) {
    MakeParty({1}, 500);
    CSaleMenu* shop = Open(&CGameMenu::OpenFoodShop, "Food");
    Press(E);
    EXPECT_STREQ(shop->GetInfoLine()->GetText(), "止血的草药");
    // The cursor row's cells are drawn in the highlight colour over the row's picture.
    CDDSurface* list = shop->GetItemList()->GetDialog()->GetSurface();
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(list->GetSurface()->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    int lit = 0;
    for (int y = 40; y < 70; ++y)
        for (int x = 10; x < 470; ++x)
            lit += reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x] == 0xFFE0;
    list->GetSurface()->Unlock(nullptr);
    EXPECT_GT(lit, 20);
    Press(D);
    EXPECT_STREQ(shop->GetInfoLine()->GetText(), "一袋大米");
    Press(X);
    EXPECT_EQ(shop->GetLastID(), SALE_FUNC_LIST_ID);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_FOOD_SHOP);
}

TEST_F(SaleMenuTest, EveryKindFinishesAsTheFoodShop) {
    struct Case {
        Opener open;
        int state;
        std::vector<int> keys;
    };
    const Case cases[] = {
        {&CGameMenu::OpenWeaponShop, MENU_STATE_WEAPON_SHOP, {D, D, E}},
        {&CGameMenu::OpenJadeShop, MENU_STATE_JADE_SHOP, {X}},
        {&CGameMenu::OpenFoodShop, MENU_STATE_FOOD_SHOP, {D, D, E}},
    };
    for (const Case& c : cases) {
        MakeParty({1}, 500);
        commands().clear();
        Open(c.open, "Weapons");
        EXPECT_EQ(g_MenuStatus.GetState(), c.state);
        for (int key : c.keys) Press(key);
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_FOOD_SHOP, 0}}));
        EXPECT_EQ(g_GameMenu->GetSaleMenu(), nullptr);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    }
}

TEST_F(SaleMenuTest, RefusedPurchasesChangeNothing) {
    struct Case {
        const char* what;
        int money;
        const char* section;
        int filler;  // pieces put in the inventory first
    };
    const Case cases[] = {
        {"too little money", 9, "Food", 0},
        {"empty stock", 500, "Nowhere", 0},
        {"full inventory", 500, "Food", 1000},
    };
    for (const Case& c : cases) {
        CHumanQueue& p = MakeParty({1}, c.money);
        if (c.filler) p.AddItem(kRice, c.filler, 0);
        const int before = p.GetInventory().GetCount(ITEM_CATEGORY_ALL);
        CSaleMenu* shop = Open(&CGameMenu::OpenFoodShop, c.section);
        const int stock = shop->GetStock().GetCount(ITEM_CATEGORY_ALL);
        Press(E);
        Press(E);
        EXPECT_EQ(p.GetMoney(), c.money) << c.what;
        EXPECT_EQ(p.GetInventory().GetCount(ITEM_CATEGORY_ALL), before) << c.what;
        EXPECT_EQ(shop->GetStock().GetCount(ITEM_CATEGORY_ALL), stock) << c.what;
        Press(X);
        Press(X);
        TakeFinished();
    }
    plat::headless::ClearDebugOutput();
}

// Money of exactly the price is enough: the purchase goes through and leaves nothing.
TEST_F(SaleMenuTest, ExactlyThePriceBuys) {
    CHumanQueue& p = MakeParty({1}, 10);
    CSaleMenu* shop = Open(&CGameMenu::OpenFoodShop, "Food");
    Press(E);
    Press(E);
    EXPECT_EQ(p.GetMoney(), 0);
    EXPECT_EQ(p.CountItem(kPotion), 1);
    EXPECT_EQ(shop->GetStock().CountItem(kPotion), 4);
    Press(X);
    Press(X);
    TakeFinished();
}

TEST_F(SaleMenuTest, FourPanelsForFiveMembers) {
    MakeParty({1, 2, 3, 4, 5}, 500);
    CSaleMenu* shop = Open(&CGameMenu::OpenFoodShop, "Food");
    for (int i = 0; i < SALE_PANELS; ++i) {
        EXPECT_EQ(shop->GetPanel(i)->GetRoleId(), i + 1);
        int x = 0, y = 0;
        shop->GetPanel(i)->GetPosition(&x, &y);
        EXPECT_EQ(x, 19 + 153 * i);
    }
    EXPECT_EQ(shop->GetPanel(4), nullptr);
}

class SaleWithoutPicturesTest : public SaleMenuTest {
protected:
    SaleWithoutPicturesTest() { shortSections = true; }
};

// Without its lists' pictures a shop cannot be shown: with a party it does not stay open (the
// player is told of the pack where a scene is) and the shop is finished at once, so the
// story that opened it goes on; without a party it still opens and Esc leaves it.
TEST_F(SaleWithoutPicturesTest, EndsAtOnceOrOpensAndLeaves) {
    MakeParty({1}, 500);
    g_GameMenu->OpenWeaponShop("Weapons");
    EXPECT_EQ(g_GameMenu->GetSaleMenu(), nullptr);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    Frame(3);
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_WEAPON_SHOP, 0}}));

    g_GameMenu->SetParty(nullptr);
    g_GameMenu->OpenWeaponShop("Weapons");
    ASSERT_NE(g_GameMenu->GetSaleMenu(), nullptr);
    Frame(3);
    Press(X);
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_FOOD_SHOP, 0}}));
    EXPECT_EQ(g_GameMenu->GetSaleMenu(), nullptr);
}

// ---------------------------------------------------------------- the stock file

class SaleStockTest : public TradeTest {
protected:
    void WriteStock() override {
        kt::IniDoc stock;
        stock.Add("Good").Add("TYPENUM", "2").Add("ITEM", "10001 3").Add("ITEM", "50001 2");
        stock.Add("Bad")
            .Add("TYPENUM", "6")
            .Add("ITEM", "10001")        // one number
            .Add("ITEM", "abc 2")        // no id
            .Add("ITEM", "99999 1")      // not in the database
            .Add("ITEM", "10001 0")      // count below 1
            .Add("ITEM", "10001 1001")   // count above 1000
            .Add("ITEM", "80001 4");
        stock.Add("Short").Add("TYPENUM", "3").Add("ITEM", "80001 1");
        stock.Add("Next").Add("TYPENUM", "1").Add("ITEM", "10001 9");
        stock.Add("TooMany").Add("TYPENUM", "1001").Add("ITEM", "10001 1");
        stock.Add("Negative").Add("TYPENUM", "-1").Add("ITEM", "10001 1");
        stock.Add("Words").Add("TYPENUM", "two").Add("ITEM", "10001 1");
        stock.Add("Huge").Add("TYPENUM", "2").Add("ITEM", "80001 900").Add("ITEM", "80002 900");
        ASSERT_TRUE(kt::WriteIni("Pictures/ItemSale.InI", stock));
    }
};

TEST_F(SaleStockTest, BadLinesAreSkippedAndShortSectionsStayShort) {
    struct Case {
        const char* section;
        std::vector<std::pair<int, int>> pieces;
        int errors;
    };
    const Case cases[] = {
        {"Good", {{kSword, 3}, {kJade, 2}}, 0},
        {"Bad", {{kPotion, 4}}, 5},
        {"Short", {{kPotion, 1}}, 0},  // never the next section's goods
        {"TooMany", {}, 1},
        {"Negative", {}, 1},
        {"Words", {}, 1},
        {"Missing", {}, 1},
        {"Huge", {{kPotion, 900}, {kRice, 100}}, 1},
    };
    for (const Case& c : cases) {
        plat::headless::ClearDebugOutput();
        CItemList stock;
        int total = 0;
        for (auto [id, n] : c.pieces) total += n;
        EXPECT_EQ(SALE_ReadStock(SALE_STOCK_FILE, c.section, stock), total) << c.section;
        for (auto [id, n] : c.pieces) EXPECT_EQ(stock.CountItem(id), n) << c.section;
        EXPECT_EQ(stock.GetCount(ITEM_CATEGORY_ALL), total) << c.section;
        const std::string out = plat::headless::DebugOutput();
        const std::string tag = "ItemSale.InI [" + std::string(c.section) + "]";
        int errors = 0;
        for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) ++errors;
        EXPECT_EQ(errors, c.errors) << c.section;
    }
    plat::headless::ClearDebugOutput();

    // A missing file: an empty stock and one line.
    std::filesystem::remove("Pictures/ItemSale.InI");
    plat::FlushPathCache();
    CItemList stock;
    stock.AddItem(kSword, 1);
    EXPECT_EQ(SALE_ReadStock(SALE_STOCK_FILE, "Good", stock), 0);
    EXPECT_EQ(stock.GetCount(ITEM_CATEGORY_ALL), 0);
}

namespace {

// An item whose price the database gives as negative: a fault of the data, not of the item.
constexpr int kCursed = 10003;

class NegativePriceTest : public SaleMenuTest {
protected:
    void MoreItems(kt::ItemDbDesc& db) override {
        kt::ItemDesc d;
        d.id = kCursed;
        d.name = "赔钱剑";
        d.price = -40;
        d.tradeKind = 0;
        db.items.push_back(d);
    }
    void WriteStock() override {
        kt::IniDoc stock;
        stock.Add("Weapons").Add("TYPENUM", "2").Add("ITEM", "10003 2").Add("ITEM", "10001 3");
        ASSERT_TRUE(kt::WriteIni("Pictures/ItemSale.InI", stock));
    }
};

}  // namespace

// Bought, it would pay the buyer; sold, it would cost the seller: the shop neither offers it
// nor buys it back, and the party keeps the piece it has.
TEST_F(NegativePriceTest, TheItemIsKeptButNotTraded) {
    ASSERT_NE(g_ItemList.Get(kCursed, ITEM_CATEGORY_ALL), nullptr);
    struct Case {
        const char* what;
        std::vector<int> keys;
    };
    const Case cases[] = {{"buy", {E, E}}, {"sell", {D, E, E}}};
    for (const Case& c : cases) {
        CHumanQueue& p = MakeParty({1}, 500, {{kCursed, 1}, {kSword, 1}});
        CSaleMenu* shop = Open(&CGameMenu::OpenWeaponShop, "Weapons");
        for (int key : c.keys) Press(key);
        EXPECT_EQ(shop->GetItemList()->GetCount(), 1) << c.what;
        EXPECT_EQ(Row(shop, 0)[0], "青铜剑") << c.what;
        EXPECT_EQ(p.CountItem(kCursed), 1) << c.what;
        EXPECT_EQ(shop->GetStock().CountItem(kCursed), 2) << c.what;
        Press(X);
        Press(X);
        TakeFinished();
    }
}

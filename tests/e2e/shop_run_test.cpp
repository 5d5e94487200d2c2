// The village's shops and inn in the whole game: New Game, the leader walked by held arrows
// to the smith, the grocer and the innkeeper, trading and resting with menu keys, a save
// from the inn into slot 2, and a second run that loads the slot from the Load list; the
// grocer's sell list, which takes no dish.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/hotelmenu.h"
#include "core/menustate.h"
#include "menu/salemenu.h"
#include "menu/savemenu.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/game_run.h"
#include "support/run_driver.h"
#include "support/timeline.h"
#include "world/human.h"
#include "world/scene.h"

namespace fs = std::filesystem;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Party;
using testsupport::Walking;

namespace {

constexpr int kSword = 10001, kBronze = 10002, kRice = 80101, kPorridge = 80103, kRoast = 80105, kChicken = 80107;

class ShopRun : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        static const fs::path data = demotest::BuildShared("e2e-data");
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        m_copy = fs::temp_directory_path() / ("kel-e2e-shop-" + std::to_string(getpid()));
        fs::remove_all(m_copy);
        fs::copy(data, m_copy, fs::copy_options::recursive);
        fs::current_path(m_copy);
        plat::FlushPathCache();
        if (g_GameState == nullptr) g_GameState = new CGameState;
    }
    void TearDown() override {
        testsupport::EndGameRun();
        fs::current_path(m_previous);
        plat::FlushPathCache();
        plat::ddtest::Reset();
        plat::headless::Reset();
        std::error_code ec;
        fs::remove_all(m_copy, ec);
    }
    fs::path m_previous, m_copy;
};

}  // namespace

TEST_F(ShopRun, TheVillageShopsTradeTheInnRestsAndSavesAndTheSlotLoads) {
    struct Seen {
        int money = -1, bronze = -1, sword = -1, rice = -1;
        int stockBronze = -1, hp[2] = {-1, -1}, maxHp[2] = {0, 0}, rested = -1;
        std::vector<std::string> rows;
    };
    auto look = [](Seen& s) {
        s.money = Party().GetMoney();
        s.bronze = Party().CountItem(kBronze);
        s.sword = Party().CountItem(kSword);
        s.rice = Party().CountItem(kRice);
        s.rested = g_pScene->GetHotelResult();
        for (int i = 0; i < 2; ++i) {
            CHuman* m = Party().GetMember(i);
            if (!m) continue;
            s.hp[i] = m->GetRecord().m_nHP;
            s.maxHp[i] = m->GetRecord().m_nMaxHP;
        }
    };

    Seen smithRows, afterSmith, afterGrocer, afterInn;
    int shopState = 0;
    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    // From the plaza to the smith (26, 35): up, left, down; he stands below.
    d.Walk({{30, 30}, {26, 30}, {26, 34}});
    d.Key(VK_SPACE);
    d.Until([&] { return MenuState() == MENU_STATE_WEAPON_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Do([&] { shopState = MenuState(); });
    d.Key(VK_RETURN);  // buy
    d.Do([&] {
        CColumnList* list = g_GameMenu->GetSaleMenu()->GetItemList();
        for (int r = 0; r < list->GetCount(); ++r) smithRows.rows.push_back(list->GetCell(r, 0));
    });
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);  // the bronze sword
    d.Do([&] { smithRows.stockBronze = g_GameMenu->GetSaleMenu()->GetStock().CountItem(kBronze); });
    d.Key(VK_ESCAPE);
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);  // sell: the wooden sword is the first row
    d.Key(VK_RETURN);
    d.Key(VK_ESCAPE);
    d.Key(VK_ESCAPE);
    d.Until(Walking);
    d.Do([&] { look(afterSmith); });

    // To the grocer (35, 35): right along row 34, up, right, down.
    d.Walk({{34, 34}, {34, 33}, {35, 33}, {35, 34}});
    d.Key(VK_SPACE);
    d.Until([] { return MenuState() == MENU_STATE_FOOD_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Key(VK_RETURN);  // buy: rice is the first row
    d.Key(VK_RETURN);
    d.Key(VK_ESCAPE);
    d.Key(VK_ESCAPE);
    d.Until(Walking);
    d.Do([&] { look(afterGrocer); });

    // To the innkeeper (34, 38): right, down column 36, left; he stands to the left.
    d.Walk({{36, 34}, {36, 38}, {35, 38}});
    d.Key(VK_SPACE);
    d.SpaceThrough([] { return MenuState() == MENU_STATE_HOTEL && g_GameMenu->GetHotelMenu()->GetLastID() == HOTEL_LIST_ID; });
    d.Key(VK_RETURN);  // rest
    d.Until([] { return g_GameMenu->GetHotelMenu() && g_GameMenu->GetHotelMenu()->GetLastID() == HOTEL_PROMPT_ID; });
    d.Key(VK_RETURN);  // agreed
    d.SpaceThrough(Walking);
    d.Do([&] { look(afterInn); });

    // Again to the innkeeper: save into the empty slot 2, then leave.
    d.Key(VK_SPACE);
    d.SpaceThrough([] { return MenuState() == MENU_STATE_HOTEL && g_GameMenu->GetHotelMenu()->GetLastID() == HOTEL_LIST_ID; });
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);
    d.Until([] { return g_GameMenu->GetHotelMenu() && g_GameMenu->GetHotelMenu()->GetLastID() == SAVE_LIST_ID; });
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);
    d.Until([] { return g_GameMenu->GetHotelMenu() && g_GameMenu->GetHotelMenu()->GetLastID() == HOTEL_LIST_ID; });
    d.Key(VK_DOWN);
    d.Key(VK_RETURN);
    d.SpaceThrough(Walking);
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    ASSERT_TRUE(testsupport::PlayNewGame(d, 120000)) << "stopped at step " << d.Reached();

    EXPECT_EQ(shopState, MENU_STATE_WEAPON_SHOP);
    EXPECT_EQ(smithRows.rows, (std::vector<std::string>{"木剑", "青铜剑"}));
    EXPECT_EQ(smithRows.stockBronze, 0);
    EXPECT_EQ(afterSmith.money, 180);  // 600 - 480 + 120 / 2
    EXPECT_EQ(afterSmith.bronze, 1);
    EXPECT_EQ(afterSmith.sword, 0);
    EXPECT_EQ(afterGrocer.money, 170);
    EXPECT_EQ(afterGrocer.rice, 3);  // the hero's, the maid's and the one bought
    EXPECT_EQ(afterInn.rested, 1);
    EXPECT_EQ(afterInn.money, 120);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(afterInn.hp[i], afterInn.maxHp[i]) << i;
    ASSERT_TRUE(fs::exists("Save/SaveFile2"));
    testsupport::ExpectNoSaveLeftovers();

    // Second run: slot 2 from the Load list.
    testsupport::RestartGameRun();
    Seen loaded;
    testsupport::PlayLoadedSlot(2, 7000, [&] { look(loaded); });
    EXPECT_EQ(loaded.money, 120);
    EXPECT_EQ(loaded.bronze, 1);
    EXPECT_EQ(loaded.sword, 0);
    EXPECT_EQ(loaded.rice, 3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(loaded.hp[i], loaded.maxHp[i]) << i;
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// Cooking keeps its ingredients, so a dish the grocer bought back would be money without
// end: his sell list shows the ingredients the party holds and none of its dishes (the
// chicken from home, and the porridge and roast mushroom as cooking leaves them in the bag).
TEST_F(ShopRun, TheGrocerBuysNoDish) {
    std::vector<std::string> rows;
    int moneyBefore = -1, moneyAfter = -1, chickens = -1, roasts = -1;
    Driver d;
    d.Until(Walking);
    d.Do([] {
        g_pScene->StopAllWanderers();
        Party().AddItem(kPorridge, 1, 0);
        Party().AddItem(kRoast, 1, 0);
    });
    d.Walk({{30, 30}, {26, 30}, {26, 34}, {34, 34}, {34, 33}, {35, 33}, {35, 34}});
    d.Hold(VK_SPACE);
    d.Until([] { return MenuState() == MENU_STATE_FOOD_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Hold(VK_DOWN);
    d.Hold(VK_RETURN);  // sell
    d.Do([&] {
        CColumnList* list = g_GameMenu->GetSaleMenu()->GetItemList();
        for (int r = 0; r < list->GetCount(); ++r) rows.push_back(list->GetCell(r, 0));
        moneyBefore = Party().GetMoney();
    });
    // Enter on the last row sells one mushroom, the cheapest ingredient.
    for (int r = 0; r < 5; ++r) d.Hold(VK_DOWN);
    d.Hold(VK_RETURN);
    d.Do([&] {
        moneyAfter = Party().GetMoney();
        chickens = Party().CountItem(kChicken);
        roasts = Party().CountItem(kRoast);
    });
    d.Hold(VK_ESCAPE);
    d.Hold(VK_ESCAPE);
    d.Until(Walking);
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    ASSERT_TRUE(testsupport::PlayNewGame(d, 120000)) << "stopped at step " << d.Reached();

    EXPECT_EQ(rows, (std::vector<std::string>{"大米", "鲜鱼", "野菇"}));
    EXPECT_EQ(moneyAfter, moneyBefore + 8 / 2);
    EXPECT_EQ(chickens, 2);
    EXPECT_EQ(roasts, 1);
}

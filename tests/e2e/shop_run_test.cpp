// The village's shops and inn in the whole game: New Game, the leader walked by held arrows
// to the smith, the grocer and the innkeeper, trading and resting with menu keys, a save
// from the inn into slot 2, and a second run that loads the slot from the Load list.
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
#include "menu/menustate.h"
#include "menu/salemenu.h"
#include "menu/savemenu.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "shell/gamemain.h"
#include "shell/gamestate.h"
#include "support/game_run.h"
#include "support/timeline.h"
#include "world/human.h"
#include "world/scene.h"

namespace fs = std::filesystem;
using testsupport::Timeline;

namespace {

constexpr int kSword = 10001, kBronze = 10002, kRice = 80101;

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

const int kArrows[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};

// Walks the leader through cells one held arrow at a time, then runs the steps that follow,
// each once the one before has reported itself done.
class Driver {
public:
    using Step = std::function<bool()>;  // true: done, go on

    void Walk(std::vector<POINT> cells) {
        for (POINT c : cells) m_steps.push_back([this, c] { return WalkTo(c); });
    }
    // A key pressed once, then a few frames: the menus take one key a frame, Enter first.
    void Key(int vk) {
        m_steps.push_back([vk] {
            plat::headless::PressKey(vk);
            return true;
        });
        Pause(150);
    }
    // Waits until the condition holds.
    void Until(std::function<bool()> condition) { m_steps.push_back(std::move(condition)); }
    // Waits ms of the clock.
    void Pause(uint64_t ms) {
        m_steps.push_back([this, ms, start = uint64_t(0)]() mutable {
            if (start == 0) start = plat::headless::Now();
            return plat::headless::Now() >= start + ms;
        });
    }
    // Presses Space while the story script waits with no menu open (a dialogue on the
    // screen), until the condition holds.
    void SpaceThrough(std::function<bool()> condition) {
        m_steps.push_back([condition, last = uint64_t(0)]() mutable {
            if (condition()) return true;
            const uint64_t now = plat::headless::Now();
            if (g_pScene->GetScript().IsRunning() && g_MenuStatus.GetState() == MENU_STATE_NONE && now >= last + 300) {
                plat::headless::PressKey(VK_SPACE);
                last = now;
            }
            return false;
        });
    }
    void Do(std::function<void()> action) {
        m_steps.push_back([action] {
            action();
            return true;
        });
    }

    // One look at the game; call it every few milliseconds of the clock.
    void Tick() {
        if (m_next >= m_steps.size()) return;
        if (m_steps[m_next]()) ++m_next;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    size_t Reached() const { return m_next; }

private:
    bool WalkTo(POINT target) {
        const POINT at = g_pScene->GetRoleCell(0);
        int want = -1;
        if (at.x > target.x) want = VK_LEFT;
        else if (at.x < target.x) want = VK_RIGHT;
        else if (at.y > target.y) want = VK_UP;
        else if (at.y < target.y) want = VK_DOWN;
        if (want != m_held) {
            if (m_held >= 0) plat::headless::InjectKeyUp(m_held);
            if (want >= 0) plat::headless::InjectKeyDown(want);
            m_held = want;
        }
        return want < 0;
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_held = -1;
};

int MenuState() { return g_MenuStatus.GetState(); }
bool Walking() {
    return g_pScene != nullptr && g_GameState->GetState() == CGameState::SCENE &&
           g_pScene->GetState().GetState() == CSceneState::MAP && MenuState() == MENU_STATE_NONE &&
           !g_pScene->GetScript().IsRunning();
}
CHumanQueue& Party() { return g_pScene->GetParty(); }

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

    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(3000, [] { plat::headless::PressKey(VK_RETURN); });  // New Game
    t.Every(10, [&] {
        if (plat::headless::Now() > 3500) d.Tick();
    });
    t.At(120000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    t.Stop();
    ASSERT_TRUE(d.Done()) << "stopped at step " << d.Reached();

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
    Timeline t2;
    t2.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t2.At(3000, [] { plat::headless::PressKey(VK_DOWN); });    // to the load item
    t2.At(3200, [] { plat::headless::PressKey(VK_RETURN); });  // the load list opens
    t2.At(4500, [] { plat::headless::PressKey(VK_DOWN); });    // slot 2
    t2.At(4700, [] { plat::headless::PressKey(VK_RETURN); });
    t2.At(7000, [&] {
        if (g_GameState->GetState() == CGameState::SCENE) look(loaded);
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t2.Start();
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    t2.Stop();
    EXPECT_EQ(loaded.money, 120);
    EXPECT_EQ(loaded.bronze, 1);
    EXPECT_EQ(loaded.sword, 0);
    EXPECT_EQ(loaded.rice, 3);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(loaded.hp[i], loaded.maxHp[i]) << i;
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

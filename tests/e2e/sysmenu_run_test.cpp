// The system menu in the whole game: New Game, Esc on the map, the status page, the wooden
// sword put on, fish porridge eaten, a recipe cooked and a new one found, the mission page;
// back on the map a save at the save stone into slot 3, then the menu's way back to the
// title; a second run loads slot 3 and finds everything kept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "media/dmapi.h"
#include "menu/savemenu.h"
#include "menu/sysmenu.h"
#include "platform/headless.h"
#include "platform/text_test.h"
#include "app/gamemain.h"
#include "support/demo_run.h"
#include "support/run_driver.h"
#include "world/gamemission.h"
#include "world/human.h"

using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Party;
using testsupport::Walking;

namespace {

constexpr int kWoodSword = 10001, kPorridge = 80103, kShroom = 80104, kRoast = 80105;

class SysMenuRun : public testsupport::DemoCopyRun {};

CSystemMenu* Menu() { return g_GameMenu->GetSystemMenu(); }
bool MenuHas(int id) { return MenuState() == MENU_STATE_SYSTEM && Menu()->GetLastID() == id; }
// The back-to-title question stands fully open: a key pressed while it opens answers nothing.
bool QuestionOpen() { return MenuHas(SYS_QUESTION_ID) && Menu()->GetQuestion()->GetState() == UIDS_OPEN; }
// Esc opens the menu only on a map that no screen change is drawing over.
bool EscOpens() { return Walking() && !g_pScene->GetSwitch().IsRunning(); }

std::vector<std::string> Column(CColumnList* list, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < list->GetCount(); ++r) out.push_back(list->GetCell(r, column));
    return out;
}

void Keys(Driver& d, std::vector<int> keys) {
    for (int k : keys) d.Key(k);
}
void Held(Driver& d, std::vector<int> keys) {
    for (int k : keys) d.Hold(k);
}

// From New Game to the menu's main list: the walkers stopped, Esc on the map (held as a
// person holds it, or pressed at once).
void ToTheMainList(Driver& d, bool held) {
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Until(EscOpens);
    if (held)
        d.Hold(VK_ESCAPE);
    else
        d.Key(VK_ESCAPE);
    d.Until([] { return MenuHas(SYS_MAIN_LIST_ID); });
}

}  // namespace

TEST_F(SysMenuRun, TheMenuPlaysEveryPageSavesAndGoesBackToTheTitle) {
    struct Seen {
        std::string hpRow, bonus, woodLeft = "?", hpAfterEating, mission;
        int woodOwned = -1, porridge = -1, roast = -1, hp = -1, worn = -1, panelHp = -1;
        std::vector<std::string> foodRows, recipes, equipRows;
        bool saved = false, title = false, musicStopped = false;
    } s;
    const int kEnter = VK_RETURN, kEsc = VK_ESCAPE, kUp = VK_UP, kDown = VK_DOWN;

    Driver d;
    ToTheMainList(d, false);
    // Status of the hero.
    Keys(d, {kEnter, kEnter});
    d.Until([] { return MenuHas(SYS_STATUS_PAGE_ID); });
    d.Do([&] { s.hpRow = Menu()->GetStatusRow(0); });
    Keys(d, {kEsc, kEsc});
    // Equipment: the wooden sword into the empty weapon slot.
    Keys(d, {kDown, kEnter, kEnter});
    d.Until([] { return MenuHas(SYS_EQUIP_PAGE_ID); });
    Keys(d, {kEnter, kEnter});
    d.Do([&] {
        s.woodOwned = Party().CountItem(kWoodSword);
        for (int k = 0; k < 4; ++k) s.equipRows.push_back(Menu()->GetEquipPage()->GetString(k));
    });
    Keys(d, {kEsc, kEsc, kEsc, kUp, kEnter, kEnter});
    d.Until([] { return MenuHas(SYS_STATUS_PAGE_ID); });
    d.Do([&] { s.bonus = Menu()->GetStatusBonus(0); });
    Keys(d, {kEsc, kEsc});
    // Food: the porridge (third row) eaten by the hero.
    Keys(d, {kDown, kDown, kDown, kDown, kEnter});
    d.Do([&] { s.foodRows = Column(Menu()->GetItemPage(), 0); });
    Keys(d, {kDown, kDown, kEnter, kEnter});
    d.Do([&] {
        s.panelHp = Menu()->GetPanel(0)->GetHP();
        s.porridge = Party().CountItem(kPorridge);
    });
    d.Key(kEsc);
    // Cooking: rice and fish, then the mushroom on the grill.
    Keys(d, {kDown, kDown, kDown, kDown, kEnter});
    d.Until([] { return MenuHas(SYS_RECIPE_PAGE_ID); });
    Keys(d, {kDown, kEnter, kEnter, kUp, kEnter});
    d.Until([] { return MenuHas(SYS_MIX_PAGE_ID); });
    Keys(d, {kEnter, kDown, kDown, kDown, kEnter, kDown, kDown, kEnter, kEnter, kDown, kEnter, kEnter, kEsc});
    d.Until([] { return MenuHas(SYS_RECIPE_PAGE_ID); });
    d.Do([&] { s.recipes = Column(Menu()->GetRecipePage(), 3); });
    d.Key(kEsc);
    // Missions.
    Keys(d, {kUp, kUp, kEnter});
    d.Until([] { return MenuHas(SYS_MISSION_PAGE_ID); });
    d.Do([&] { s.mission = Menu()->GetMissionPage()->GetCell(0, 0); });
    Keys(d, {kEsc, kEsc});
    d.Until(Walking);
    d.Do([&] {
        CHuman* hero = Party().GetMember(0);
        s.hp = hero->GetRecord().m_nHP;
        s.worn = hero->GetEquip(0).Item.nID;
        s.porridge = Party().CountItem(kPorridge);
        s.roast = Party().CountItem(kRoast);
    });

    // The save stone below the plaza's road: faced from two cells above it.
    d.Walk({{30, 30}, {30, 38}, {33, 38}, {33, 39}});
    d.Key(VK_SPACE);
    d.Until([] { return MenuState() == MENU_STATE_START_OR_SAVE && g_GameMenu->GetSaveMenu() != nullptr; });
    Keys(d, {kDown, kDown, kEnter});
    d.Until(Walking);
    d.Do([&] { s.saved = CSaveMenu::SlotExists(3); });

    // Back to the title through the question.
    d.Until(EscOpens);
    d.Key(kEsc);
    d.Until([] { return MenuHas(SYS_MAIN_LIST_ID); });
    Keys(d, {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kEnter});
    d.Until(QuestionOpen);
    d.Key(kEnter);
    d.Until([] { return g_GameState->GetState() == CGameState::TITLE && MenuState() == MENU_STATE_START_OR_SAVE; });
    d.Do([&] {
        s.title = g_GameMenu->GetStartMenu() != nullptr;
        s.musicStopped = g_pScene->GetMusicPlayer() == nullptr || g_pScene->GetMusicPlayer()->GetGraph() == nullptr;
    });
    d.Pause(500);
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    ASSERT_TRUE(testsupport::PlayNewGame(d, 150000)) << "stopped at step " << d.Reached();

    EXPECT_EQ(s.hpRow, "60 / 100");
    EXPECT_EQ(s.woodOwned, 0);
    // Each piece the hero starts with in its own slot: weapon, armour, shoes, ornament.
    EXPECT_EQ(s.equipRows, (std::vector<std::string>{"木剑", "布衣", "草鞋", " "}));
    EXPECT_EQ(s.bonus, "＋8");
    EXPECT_EQ(s.foodRows, (std::vector<std::string>{"大米", "鲜鱼", "鱼粥", "野菇", "叫花鸡"}));
    EXPECT_EQ(s.panelHp, 100);
    EXPECT_EQ(s.recipes, (std::vector<std::string>{"", "鱼粥", "烤蘑菇"}));
    EXPECT_EQ(s.mission, "去村子东门外的原野看看。");
    EXPECT_EQ(s.hp, 100);
    EXPECT_EQ(s.worn, kWoodSword);
    EXPECT_EQ(s.porridge, 1) << "eaten one, cooked one";
    EXPECT_EQ(s.roast, 1);
    EXPECT_TRUE(s.saved);
    EXPECT_TRUE(s.title);
    EXPECT_TRUE(s.musicStopped);
    // Every menu key clicks, whatever pack the map's ambient sound opened.
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;

    // Second run: slot 3 from the Load list.
    testsupport::RestartGameRun();
    struct Loaded {
        int worn = -1, hp = -1, roastRecipe = -1;
        bool mission = false;
    } loaded;
    testsupport::PlayLoadedSlot(3, 7500, [&] {
        CHuman* hero = Party().GetMember(0);
        loaded.worn = hero->GetEquip(0).Item.nID;
        loaded.hp = hero->GetRecord().m_nHP;
        loaded.roastRecipe = Party().GetFoodTable().Get(kShroom, FOOD_NO_CHOICE, 2);
        loaded.mission = g_GameMission.Find(2) != nullptr;
    });
    EXPECT_EQ(loaded.worn, kWoodSword);
    EXPECT_EQ(loaded.hp, 100);
    EXPECT_EQ(loaded.roastRecipe, kRoast);
    EXPECT_TRUE(loaded.mission);
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// Enter held on the way back to the title, as a person holds it, its repeats and all: the
// question it opened stands while the key is held and after it is let go; a fresh Esc says
// No, and a fresh Enter then goes back to the title.
TEST_F(SysMenuRun, EnterHeldOnTheTitleRowLeavesTheQuestionForAFreshKey) {
    namespace hl = plat::headless;
    int repeats = 0, answeredWhileHeld = 0, answeredAfterRelease = 0;
    uint64_t openFrames = 0;
    bool backOnList = false, title = false;

    Driver d;
    ToTheMainList(d, true);
    Held(d, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN});
    d.Until([] { return MenuHas(SYS_MAIN_LIST_ID) && Menu()->GetMainList()->GetTop() + Menu()->GetMainList()->GetCursor() == SYS_ROW_TITLE; });
    // Enter down, then the key's repeats every second frame, for 90 frames after the
    // question stood open.
    d.Until([&, down = false, lastRepeat = uint64_t(0), openedAt = uint64_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        if (!down) {
            hl::InjectKeyDown(VK_RETURN);
            down = true;
            lastRepeat = frame;
            return false;
        }
        if (frame >= lastRepeat + 2) {
            hl::InjectKeyDown(VK_RETURN, true);
            lastRepeat = frame;
            ++repeats;
        }
        const bool asked = MenuHas(SYS_QUESTION_ID);
        if (asked && openedAt == 0) openedAt = frame;
        else if (!asked && openedAt != 0) ++answeredWhileHeld;
        if (openedAt == 0 || frame < openedAt + 90) return false;
        hl::InjectKeyUp(VK_RETURN);
        openFrames = frame - openedAt;
        return true;
    });
    d.Until([&, since = uint64_t(0)]() mutable {
        if (since == 0) since = hl::LoopFrames();
        if (!MenuHas(SYS_QUESTION_ID)) ++answeredAfterRelease;
        return hl::LoopFrames() >= since + 20;
    });
    d.Hold(VK_ESCAPE);
    d.Until([] { return MenuHas(SYS_MAIN_LIST_ID); });
    d.Do([&] { backOnList = g_GameState->GetState() == CGameState::SCENE; });
    d.Hold(VK_RETURN);
    d.Until(QuestionOpen);
    d.Hold(VK_RETURN);
    d.Until([] { return g_GameState->GetState() == CGameState::TITLE && MenuState() == MENU_STATE_START_OR_SAVE; });
    d.Do([&] {
        title = true;
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });

    // Played to the end or not, what the held key did is told.
    EXPECT_TRUE(testsupport::PlayNewGame(d, 90000)) << "stopped at step " << d.Reached();
    EXPECT_GT(repeats, 40) << "Enter was not held on";
    EXPECT_GE(openFrames, 90u);
    EXPECT_EQ(answeredWhileHeld, 0) << "the held Enter answered the question";
    EXPECT_EQ(answeredAfterRelease, 0) << "the question went with no key pressed";
    EXPECT_TRUE(backOnList);
    EXPECT_TRUE(title);
}

// The third and fourth equipment slots, every key held as a person holds it: the charm taken
// off the companion's fourth slot and put into the hero's, the hero's sandals taken off the
// third slot and put on again. The record keeps those two slots' ids exchanged: the charm
// at the third stored place, the sandals at the fourth, which a battle takes as the hero's
// treasure.
TEST_F(SysMenuRun, TheThirdAndFourthSlotsReachTheRecordAndTheBattlesTreasure) {
    constexpr int kSandals = 30001, kCharm = 40001;
    const int kEnter = VK_RETURN, kEsc = VK_ESCAPE, kUp = VK_UP, kDown = VK_DOWN, kLeft = VK_LEFT, kRight = VK_RIGHT;
    struct Seen {
        std::vector<int> hero, companion;  // the records' equipment ids, as stored
        int charmsOwned = -1, treasure = -1;
    } s;
    auto slot = [](int member, int k) { return Party().GetMember(member)->GetEquip(k).Item.nID; };

    Driver d;
    // From the panels, the member the arrow steps to: its equipment page, the fourth slot's
    // item page, and Enter on the first row.
    auto firstRowForTheFourthSlot = [&d, kEnter, kDown](int arrow) {
        Held(d, {arrow, kEnter});
        d.Until([] { return MenuHas(SYS_EQUIP_PAGE_ID); });
        Held(d, {kDown, kDown, kDown, kEnter});
        d.Until([] { return MenuHas(SYS_ITEM_PAGE_ID); });
        d.Hold(kEnter);
    };
    ToTheMainList(d, true);
    // The companion's charm off (her page has only the unequip row).
    Held(d, {kDown, kEnter});
    d.Until([] { return MenuHas(SYS_PANELS_ID); });
    firstRowForTheFourthSlot(kRight);
    d.Until([&] { return slot(1, 3) == 0; });
    Held(d, {kEsc, kEsc});
    d.Until([] { return MenuHas(SYS_PANELS_ID); });
    // The hero: the charm on, the sandals off and on again.
    firstRowForTheFourthSlot(kLeft);
    d.Until([&] { return slot(0, 3) == kCharm; });
    Held(d, {kEsc, kUp, kEnter});
    d.Until([] { return MenuHas(SYS_ITEM_PAGE_ID); });
    d.Hold(kEnter);  // the only row: take them off
    d.Until([&] { return slot(0, 2) == 0; });
    d.Hold(kEnter);  // the sandals, now in the bag, on the first row
    d.Until([&] { return slot(0, 2) == kSandals; });
    Held(d, {kEsc, kEsc, kEsc, kEsc});
    d.Until(Walking);
    d.Do([&] {
        for (int member : {0, 1}) {
            const int32_t* ids = Party().GetMember(member)->GetRecord().m_nEquip;
            (member == 0 ? s.hero : s.companion).assign(ids, ids + 4);
        }
        s.charmsOwned = Party().CountItem(kCharm);
    });
    // The changed equipment quick-saved and quick-loaded.
    testsupport::QuickSaveRound quick;
    d.Until([&] { return quick.Tick(); });
    // A battle: the hero's combatant carries the treasure.
    d.Do([] { g_pScene->GetScript().RunCommand("EnterCombat(AutoFight)"); });
    d.Until([] { return MenuState() == MENU_STATE_COMBAT && g_pCombat != nullptr && g_pCombat->GetCombatant(10) != nullptr; });
    d.Do([&] { s.treasure = g_pCombat->GetCombatant(10)->GetTreasure(); });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    ASSERT_TRUE(testsupport::PlayNewGame(d, 60000)) << "stopped at step " << d.Reached();
    EXPECT_EQ(s.hero, (std::vector<int>{0, 20001, kCharm, kSandals}));
    EXPECT_EQ(s.companion, (std::vector<int>{0, 20001, 0, 0}));
    EXPECT_EQ(s.charmsOwned, 0);
    EXPECT_EQ(s.treasure, kSandals);
    EXPECT_TRUE(quick.checked) << "the quick save is called damaged";
    EXPECT_NE(quick.changed, quick.saved) << "nothing changed between the quick save and the load";
    EXPECT_EQ(quick.loaded, quick.saved);
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// On a system where fontconfig offers no font at all, the system menu's labels and the
// status page's numbers are drawn from the fonts the game ships under Misc: the page looks
// as it does with the system's Chinese font, of which the demo's fonts are copies (without
// them every word of the page is blank).
TEST_F(SysMenuRun, WithoutSystemFontsTheStatusPageDrawsItsWordsFromTheDataFolder) {
    namespace hl = plat::headless;
    auto statusPage = [] {
        hl::Frame shot;
        Driver d;
        ToTheMainList(d, true);
        Held(d, {VK_RETURN, VK_RETURN});
        d.Until([] { return MenuHas(SYS_STATUS_PAGE_ID); });
        d.Pause(500);
        d.Do([&shot] {
            shot = hl::LastFrame();
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        });
        EXPECT_TRUE(testsupport::PlayNewGame(d, 60000)) << "stopped at step " << d.Reached();
        return shot;
    };
    // First a system with the Chinese font alone, so that the Latin face the status numbers
    // ask for ("Arial") is the Chinese font in both runs.
    auto config = [this](const char* name, const std::string& body) {
        const std::string path = (m_copy / name).string();
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig>" << body << "</fontconfig>\n";
        plat::texttest::UseFontconfigFile(path.c_str());
    };
    config("cjk-fontconfig.conf", "<dir>/usr/share/fonts/truetype/wqy</dir>");
    const hl::Frame withSystemFonts = statusPage();

    testsupport::RestartGameRun();
    config("bare-fontconfig.conf", "");
    testing::internal::CaptureStderr();
    const hl::Frame withoutSystemFonts = statusPage();
    const std::string said = testing::internal::GetCapturedStderr();
    plat::texttest::UseFontconfigFile(nullptr);

    ASSERT_FALSE(withSystemFonts.pixels.empty());
    EXPECT_EQ(withoutSystemFonts.width, withSystemFonts.width);
    EXPECT_EQ(withoutSystemFonts.height, withSystemFonts.height);
    size_t differing = 0;
    for (size_t i = 0; i < withSystemFonts.pixels.size() && i < withoutSystemFonts.pixels.size(); ++i)
        differing += withSystemFonts.pixels[i] != withoutSystemFonts.pixels[i];
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(said.find("no font"), std::string::npos) << said;
}

// The battle's command menu over a running battle (the recording screen, placing the
// enemies where the battle screen does): each entry's line, the beast command's soul stone
// and rage, the escape and its disable key, Esc, and the target pointer among the enemies by
// their places on the screen.
#include <gtest/gtest.h>

#include <string>

#include "battle/combatlogview.h"
#include "battle/combatmenu.h"
#include "screen_fixture.h"
#include "core/keyflags.h"

using namespace screentest;

namespace {

// The recording screen with the battle screen's enemy places: with three, slot 0 in the
// middle, 1 left and 2 right; with two, 0 left and 1 right.
class PlacedView : public CCombatLogView {
public:
    POINT GetCombatantCentre(int nBattleId) override {
        int count = 0, slot = -1;
        for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
            CCombatRole* e = GetEnemyPic(i);
            if (!e) continue;
            ++count;
            if (e->GetId() == nBattleId) slot = i;
        }
        if (slot < 0) return CCombatLogView::GetCombatantCentre(nBattleId);
        if (layout < count) layout = count;
        static const int kX[4][3] = {{0, 0, 0}, {320, 0, 0}, {160, 480, 0}, {320, 106, 530}};
        return POINT{kX[layout][slot], 250};
    }
    int layout = 0;
};

class CombatMenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        COMBAT_SetViewMaker([]() -> CCombatView* { return new PlacedView; });
    }
    void TearDown() override {
        menu.reset();
        ScreenTest::TearDown();
    }

    // The battle, then the menu opened for the fighter of the role number.
    void Open(std::vector<int> enemies, std::vector<std::pair<int, int>> items = {}, const int* keys = nullptr,
              int actor = kHero) {
        StartBattle(enemies, items, keys);
        menu.reset(new CCombatMenu);
        ASSERT_EQ(menu->Init(), 1);
        TurnOf(Fighter(actor));
        menu->OpenForCurrent();
        Run();
        ASSERT_EQ(menu->GetLevel(), COMBAT_COMMAND_LIST_ID);
    }

    // Frames of the menu with its messages until no dialog moves (at most 60).
    void Run(int atLeast = 1) {
        for (int i = 0; i < 60; ++i) {
            plat::headless::AdvanceTime(33);
            menu->Draw();
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == UI_MSG_CLOSED && m.wParam == COMBAT_END_DIALOG_ID) ended = true;
                menu->OnEvent(DD_GetMainWindow(), m.message, m.wParam, m.lParam);
            }
            if (i + 1 >= atLeast && !menu->GetReply().IsActive()) return;
        }
    }
    void Key(int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            menu->OnKey(DD_GetMainWindow(), key);
            Run();
        }
    }
    // Down to the entry, Enter.
    void Choose(int entry) {
        Key(GAMEKEY_DOWN, entry);
        Key(GAMEKEY_ENTER);
    }
    static int Pointed() {
        int id = 0, n = 0;
        for (int i = 0; i < COMBAT_SLOTS; ++i)
            if (CCombatRole* r = g_pCombat->GetSlot(i))
                if (r->IsPointed()) id = r->GetId(), ++n;
        return n == 1 ? id : -n;
    }
    static PlacedView* View() { return static_cast<PlacedView*>(g_pCombatUI); }

    std::unique_ptr<CCombatMenu> menu;
    bool ended = false;
};

class CombatMenuShortTest : public CombatMenuTest {
protected:
    CombatMenuShortTest() { combatPictures = 4; }
};

}  // namespace

TEST_F(CombatMenuTest, EachEntryBuildsItsLine) {
    struct Case {
        const char* what;
        std::vector<int> keys;  // after the command list opened
        const char* line;
        int target;
        int wholeSide;
    };
    // The enemies: slime 3010 on the left, bat 3020 on the right.
    const Case cases[] = {
        {"attack", {GAMEKEY_ENTER, GAMEKEY_ENTER}, "Attack(10010,0,3010)", 3010, 0},
        {"attack the right one", {GAMEKEY_ENTER, GAMEKEY_RIGHT, GAMEKEY_ENTER}, "Attack(10010,0,3020)", 3020, 0},
        // Items: the list holds the dishes in id order, Herbs (whole party) and Tonic (one).
        {"dish for all", {GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_ENTER, GAMEKEY_ENTER}, "ItemUse(10010,80003,-1)", -1, 1},
        {"dish for one", {GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_RIGHT, GAMEKEY_ENTER},
         "ItemUse(10010,80004,20)", 20, 0},
        {"magic on one", {GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_ENTER, GAMEKEY_ENTER},
         "Magic(10010,50002,3010)", 3010, 0},
        {"magic on all", {GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_ENTER},
         "Magic(10010,50003,-1)", -1, 1},
        {"beast", {GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER}, "Animal(10010,1)", -2, -1},
        {"defend", {GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER}, "Defend(10010,1)", -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open({kSlime, kBat}, {{kHerbs, 2}, {kTonic, 1}, {kFireball, 1}, {kStorm, 1}, {kSoulStone, 1}});
        for (size_t k = 0; k < c.keys.size(); ++k) {
            if (k + 1 == c.keys.size() && c.target != -2) {
                EXPECT_EQ(menu->GetTarget(), c.target);
                EXPECT_EQ(menu->GetWholeSide(), c.wholeSide);
            }
            Key(c.keys[k]);
        }
        EXPECT_STREQ(menu->GetLine(), c.line);
        // The line ran once the command list had closed: the action plays.
        EXPECT_EQ(menu->GetLevel(), COMBAT_LEVEL_NONE);
        EXPECT_EQ(menu->GetCommandList()->GetDialog()->GetState(), UIDS_CLOSED);
        EXPECT_EQ(menu->GetItemList()->GetDialog()->GetState(), UIDS_CLOSED);
        EXPECT_EQ(Pointed(), 0);
        EXPECT_EQ(COMBAT_GetScriptState(), 2);
        menu.reset();
        COMBAT_DeleteObjects();
    }
}

TEST_F(CombatMenuTest, TheItemListShowsOneRowPerItemWithItsCount) {
    Open({kSlime}, {{kHerbs, 3}, {kTonic, 1}, {kFireball, 2}});
    Choose(COMBAT_CMD_ITEM);
    EXPECT_EQ(menu->GetLevel(), COMBAT_ITEM_LIST_ID);
    CColumnList* items = menu->GetItemList();
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_STREQ(items->GetCell(0, 0), "回春散");
    EXPECT_STREQ(items->GetCell(0, 1), "3");
    EXPECT_STREQ(items->GetCell(1, 0), "补气丹");
    EXPECT_NE(menu->GetInfoBox()->GetState(), UIDS_CLOSED);
    // Esc (or Left) closes the list and gives the keys back to the commands.
    Key(GAMEKEY_LEFT);
    EXPECT_EQ(menu->GetLevel(), COMBAT_COMMAND_LIST_ID);
    EXPECT_EQ(items->GetDialog()->GetState(), UIDS_CLOSED);
    Choose(COMBAT_CMD_MAGIC - COMBAT_CMD_ITEM);
    ASSERT_EQ(items->GetCount(), 1);
    EXPECT_STREQ(items->GetCell(0, 0), "火球术");
}

TEST_F(CombatMenuTest, TheOnlySpellShowsItsNameFromTheFrameTheListOpens) {
    // One spell: the cursor never moves, so its row must read when the list appears.
    Open({kSlime}, {{kFireball, 1}});
    Choose(COMBAT_CMD_MAGIC);
    ASSERT_EQ(menu->GetLevel(), COMBAT_ITEM_LIST_ID);
    CColumnList* items = menu->GetItemList();
    const POINT list = items->GetDialog()->GetPosition();
    const POINT row = items->GetLine(0)->GetPosition();
    // The cursor row's text in the highlight colour (0x00FFFF: yellow) on the screen.
    const WORD highlight = kt::ToPixel565({255, 255, 0});
    int text = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 244; ++x) text += BackPixel(list.x + row.x + x, list.y + row.y + y) == highlight;
    EXPECT_GT(text, 30);
}

TEST_F(CombatMenuTest, TheBeastNeedsItsSoulStoneAndFullRage) {
    struct Case {
        const char* what;
        int rage;
        bool stone;
        const char* message;
    };
    const Case cases[] = {
        {"no stone, full rage", 100, false, "没有魂之石，不能兽化！"},
        {"stone, rage short", 99, true, "怒值不够，不能兽化！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heroRage = c.rage;
        WriteData();
        std::vector<std::pair<int, int>> items;
        if (c.stone) items.push_back({kSoulStone, 1});
        Open({kSlime}, items);
        Choose(COMBAT_CMD_BEAST);
        auto* view = static_cast<CCombatLogView*>(g_pCombatUI);
        EXPECT_STREQ(view->GetMessage(), c.message);
        EXPECT_STREQ(menu->GetLine(), "");
        EXPECT_EQ(Fighter(kHero)->GetRage(), c.rage);
        EXPECT_EQ(menu->GetLevel(), COMBAT_COMMAND_LIST_ID);
        menu.reset();
        COMBAT_DeleteObjects();
    }
}

TEST_F(CombatMenuTest, ABeastTurnsBackWithoutAStone) {
    Open({kSlime});
    CCombatRole* hero = Fighter(kHero);
    g_pCombat->SetActing(0);  // the enemy's entry is over
    ASSERT_EQ(g_pCombat->Animal(hero->GetId(), 1), 1);
    CCombatRole* beast = Fighter(kBeast);
    ASSERT_NE(beast, nullptr);
    beast->SetRage(beast->GetMaxRage());
    beast->SaveRestore(1);
    g_pCombat->SetActing(0);
    g_pCombat->SetIdle(1);
    menu->GetCommandList()->Close();
    Run(30);
    TurnOf(beast);
    menu->OpenForCurrent();
    Run();
    // The beast's labels.
    EXPECT_STREQ(menu->GetCommandList()->GetString(COMBAT_CMD_BEAST), "还原");
    Choose(COMBAT_CMD_BEAST);
    EXPECT_STREQ(menu->GetLine(), "Animal(10490,0)");
}

TEST_F(CombatMenuTest, TheBeastLabelsStartAtTenThousandFourHundred) {
    for (auto [id, label] : {std::pair{10399, "兽化"}, std::pair{10400, "还原"}, std::pair{10401, "还原"}}) {
        SCOPED_TRACE(id);
        Open({kSlime});
        menu->GetCommandList()->Close();
        Run(30);
        Fighter(kHero)->SetId(id);
        menu->OpenForCurrent();
        Run();
        EXPECT_STREQ(menu->GetCommandList()->GetString(COMBAT_CMD_BEAST), label);
        menu.reset();
        COMBAT_DeleteObjects();
    }
}

TEST_F(CombatMenuTest, EscapeEndsTheBattleUnlessItsKeyForbidsIt) {
    const int keys[COMBAT_DISABLE_KEYS] = {0, 0, 0, 0, 0, 1, 0};
    Open({kSlime}, {}, keys);
    Choose(COMBAT_CMD_ESCAPE);
    EXPECT_FALSE(ended);
    EXPECT_NE(COMBAT_GetScriptState(), 4);
    EXPECT_EQ(menu->GetLevel(), COMBAT_COMMAND_LIST_ID);
    menu.reset();
    COMBAT_DeleteObjects();

    Open({kSlime});
    Choose(COMBAT_CMD_ESCAPE);
    EXPECT_TRUE(ended);
    EXPECT_EQ(COMBAT_GetScriptState(), 4);
}

TEST_F(CombatMenuTest, EscGoesBackFromTheTargetAndAutoCombatRunsNoLine) {
    Open({kSlime, kBat});
    Key(GAMEKEY_ENTER);
    EXPECT_EQ(menu->GetLevel(), COMBAT_LEVEL_ATTACK_TARGET);
    EXPECT_EQ(Pointed(), 3010);
    Key(GAMEKEY_ESC);
    EXPECT_EQ(menu->GetLevel(), COMBAT_COMMAND_LIST_ID);
    EXPECT_EQ(Pointed(), 0);

    Choose(COMBAT_CMD_AUTO);
    EXPECT_EQ(menu->GetLevel(), COMBAT_LEVEL_NONE);
    EXPECT_EQ(g_pCombat->IsAutoCombat(), 1);
    EXPECT_EQ(static_cast<CCombatLogView*>(g_pCombatUI)->IsAutoCombatShown(), 1);
    EXPECT_STREQ(menu->GetLine(), "");
    EXPECT_EQ(g_pCombat->GetAction().GetActor(), 0);
}

TEST_F(CombatMenuTest, ThePointerMovesByThePlacesOnTheScreen) {
    // Three: slot 0 (3010) in the middle, 1 (3011) left, 2 (3012) right.
    Open({kSlime, kSlime, kSlime});
    Key(GAMEKEY_ENTER);
    struct Step {
        int key;
        int pointed;
    };
    const Step three[] = {{GAMEKEY_LEFT, 3011}, {GAMEKEY_LEFT, 3011}, {GAMEKEY_RIGHT, 3010},
                          {GAMEKEY_RIGHT, 3012}, {GAMEKEY_RIGHT, 3012}, {GAMEKEY_LEFT, 3010}};
    EXPECT_EQ(Pointed(), 3010);
    for (const Step& s : three) {
        Key(s.key);
        EXPECT_EQ(Pointed(), s.pointed);
    }
    // The middle one dies and leaves: the two left keep their places and the pointer
    // goes between them, never onto the free slot.
    CCombatRole* middle = g_pCombat->GetCombatant(3010);
    middle->SetHP(0);
    g_pCombat->RemoveCombatant(3010);
    static_cast<CCombatLogView*>(g_pCombatUI)->GetEnemyPic(0)->Reset();
    Key(GAMEKEY_ESC);
    Key(GAMEKEY_ENTER);
    EXPECT_EQ(Pointed(), 3011);
    Key(GAMEKEY_RIGHT);
    EXPECT_EQ(Pointed(), 3012);
    Key(GAMEKEY_RIGHT);
    EXPECT_EQ(Pointed(), 3012);
    Key(GAMEKEY_LEFT);
    EXPECT_EQ(Pointed(), 3011);
    Key(GAMEKEY_ENTER);
    EXPECT_STREQ(menu->GetLine(), "Attack(10010,0,3011)");
}

TEST_F(CombatMenuTest, TwoEnemiesStandLeftAndRight) {
    Open({kSlime, kBat});
    Key(GAMEKEY_ENTER);
    EXPECT_EQ(Pointed(), 3010);
    Key(GAMEKEY_LEFT);
    EXPECT_EQ(Pointed(), 3010);
    Key(GAMEKEY_RIGHT);
    EXPECT_EQ(Pointed(), 3020);
    Key(GAMEKEY_RIGHT);
    EXPECT_EQ(Pointed(), 3020);
    Key(GAMEKEY_LEFT);
    EXPECT_EQ(Pointed(), 3010);
}

TEST_F(CombatMenuShortTest, FewerThanFivePicturesFailInit) {
    CCombatMenu m;
    EXPECT_EQ(m.Init(), 0);
    EXPECT_EQ(m.LoadConfig(), 4);
}

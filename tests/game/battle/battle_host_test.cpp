// Battles under the menu manager on the recording view: starts that fail end at once, whole
// battles run to victory, defeat and escape, the party gets its records and rewards back,
// and nothing of the battle (objects, timers, widgets, allocations) outlives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle_fixture.h"
#include "battle/scriptconsole.h"
#include "core/gameglobals.h"
#include "support/watchdog.h"
#include "ui/uisurface.h"

using namespace battletest;

namespace {

// The timers that fire within the next five seconds.
std::vector<WPARAM> TimersFiring() {
    std::vector<WPARAM> fired;
    // Fifty steps of 100 ms make the five seconds, with the queue drained after each step. A
    // repeating timer is listed once for every WM_TIMER taken out, so the result can hold the same
    // id several times.
    for (int i = 0; i < 50; ++i) {
        plat::headless::AdvanceTime(100);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) fired.push_back(m.wParam);
            // Still dispatched after being noted, so the handler of a leftover timer runs here as
            // well.
            DispatchMessage(&m);
        }
    }
    return fired;
}

}  // namespace

class BattleHost : public BattleTest {
protected:
    // Called by the fixture's WriteData, which writes the script file because this document has
    // sections. "Pack" is the battle that StartCombatFromScript can find by name.
    void MoreBattles(kt::IniDoc& ini) override {
        auto& pack = ini.Add("Pack");
        pack.Add("BK", "bk");
        // The same key is added once per enemy place, six in all, with 0 for an empty place.
        for (int id : {301, 301, 0, 0, 0, 0}) pack.Add("enemyid", id);
        // The sixth of the seven flags is the one set. The escape test depends on it to have its
        // first escape refused.
        for (int k : {0, 0, 0, 0, 0, 1, 0}) pack.Add("diskey", k);
        pack.Add("ScriptNum", 1);
        ini.Add("1").Add("Condition", "1").Add("Result", "Message(开战)").Add("Result", "END");
    }

    // Call this last in a test: the timer check moves the fake clock on by five seconds and
    // empties the message queue, so anything about posted messages has to be checked before it.
    void ExpectNoBattleLeft() {
        EXPECT_EQ(g_pCombatUI, nullptr);
        EXPECT_EQ(g_pCombat, nullptr);
        EXPECT_EQ(g_pScriptCommand, nullptr);
        EXPECT_EQ(g_pCombatScript, nullptr);
        EXPECT_FALSE(g_CombatBackground.IsCreated());
        EXPECT_EQ(TimersFiring(), std::vector<WPARAM>{});
    }
};

TEST_F(BattleHost, StartsThatCannotFightEndAtOnce) {
    struct Case {
        const char* what;
        std::vector<int> members;
        std::vector<int> enemies;
        const char* name;  // a named battle instead of the enemies
        bool initFails;
        // Defaults to false so that the rows which keep the font can leave it out.
        bool noFont = false;
    } const cases[] = {
        {"the screen does not build", {1}, {301}, nullptr, true},
        {"nobody in the party", {}, {301}, nullptr, false},
        {"no enemy loads", {1}, {999, 998}, nullptr, false},
        {"a battle the script file lacks", {1}, {}, "Nowhere", false},
        {"the console has no font", {1}, {301}, nullptr, false, true},
    };
    // The cases share one fixture, so each start after the first also runs on whatever the failed
    // start before it left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeParty(c.members);
        ViewSetup() = [&](CCombatLogView& v) { v.SetInitFails(c.initFails); };
        // The battle before this one was won: its result must not answer for this one.
        g_GameMenu->SetCombatResult(1);
        // Delivers what is already waiting before the two recordings are cleared, so that whatever
        // they hold later comes from this start.
        Pump();
        commands().clear();
        Seen().clear();
        std::vector<int> enemies = c.enemies;
        // The start takes a bare pointer to six places. The resize pads with 0: {999, 998} becomes
        // 999, 998, 0, 0, 0, 0.
        enemies.resize(6);
        if (c.noFont) std::filesystem::rename("Misc/GPSK00B.TTF", "Misc/kept.ttf");
        // Flushed after the rename, and again after the font is put back, so that no remembered
        // path answers for a file that has moved.
        plat::FlushPathCache();
        const int started = c.name ? g_GameMenu->StartCombatFromScript(c.name)
                                   : g_GameMenu->StartCombat(enemies.data(), "bk", nullptr);
        // Put back before the checks, so the font is in place again whatever they find.
        if (c.noFont) std::filesystem::rename("Misc/kept.ttf", "Misc/GPSK00B.TTF");
        plat::FlushPathCache();
        // A state change would be posted rather than made on the spot, so the queue has to be
        // pumped before empty recordings prove anything.
        Pump();
        EXPECT_EQ(started, 0);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
        EXPECT_TRUE(commands().empty()) << "a state change was posted";
        EXPECT_TRUE(Seen().empty());
        EXPECT_EQ(g_GameMenu->GetCombatResult(), 0);
        ExpectNoBattleLeft();
        EXPECT_NE(plat::headless::DebugOutput().find("battle not started"), std::string::npos);
    }
}

class BattleHostWithoutBackground : public BattleHost {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, since MorePictures reads it when the picture data is
        // put together.
        withBackground = false;
        BattleHost::SetUp();
    }
};

TEST_F(BattleHostWithoutBackground, StartFailsBeforeMakingAnything) {
    MakeParty({1});
    const int enemies[6] = {301};
    // Starts from 1, so the 0 read below must have been written by the failed start.
    g_GameMenu->SetCombatResult(1);
    EXPECT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 0);
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 0);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    ExpectNoBattleLeft();
    EXPECT_NE(plat::headless::DebugOutput().find("Menu\\CombatBK\\background.bmp"), std::string::npos);

}

TEST_F(BattleHost, AutoCombatWinsAndThePartyKeepsWhatHappened) {
    MakeParty({1, 2});
    // Brings the money to exactly 100 whatever the party started with. The wolf's 40 then makes
    // the 140 expected at the end.
    party->AddMoney(100 - party->GetMoney());
    const DWORD widgets = g_SurfaceList.GetCount();
    DWORD blocks = 0, bytes = 0;
    // Taken after the party is made and before the battle starts, so the party's own blocks count
    // on both sides of the comparison.
    MEM_GetLive(&blocks, &bytes);
    g_GameMenu->SetCombatResult(0);
    const int enemies[6] = {301};
    ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_COMBAT);
    int heroHP = 0, secondHP = 0;
    int frames = 0;
    while (g_MenuStatus.GetState() == MENU_STATE_COMBAT && frames++ < 3000) {
        Frame();
        // The frame just run may have deleted the battle, so the pointer is tested before View()
        // dereferences it.
        if (g_pCombatUI && View().IsEndDialogOpen()) {
            EXPECT_EQ(View().GetEndResult(), COMBAT_END_VICTORY);
            // Read while the end dialog holds the battle open, because the combatants are gone
            // once it closes. A member's battle id is the role number times ten: 10 and 20.
            heroHP = g_pCombat->GetCombatant(10)->GetHP();
            secondHP = g_pCombat->GetCombatant(20)->GetHP();
            g_KeyEnter = 1;
        }
    }
    ASSERT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE) << "the battle never ended";
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 1);
    EXPECT_EQ(party->GetMoney(), 140);
    EXPECT_EQ(party->CountItem(kPotion), 1);
    EXPECT_GT(heroHP, 0);
    // The two start with 70 and 100 HP, 170 together, so a smaller sum means that at least one
    // blow landed.
    EXPECT_LT(heroHP + secondHP, 170) << "the wolf never hit";
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nHP, heroHP);
    EXPECT_EQ(party->GetMember(1)->GetRecord().m_nHP, secondHP);
    ExpectNoBattleLeft();
    EXPECT_EQ(g_SurfaceList.GetCount(), widgets);
    DWORD blocksAfter = 0, bytesAfter = 0;
    MEM_GetLive(&blocksAfter, &bytesAfter);
    EXPECT_EQ(blocksAfter, blocks);
}

TEST_F(BattleHost, TheSameSeedPlaysTheSameBattle) {
    std::vector<std::string> logs[2];
    for (auto& log : logs) {
        // The clock and both random generators go back to the same point before each run, and
        // MakeParty builds new members, because the first battle changes their HP and inventory.
        plat::headless::SetTime(200000);
        plat::srand(11);
        RandomSetSeed(11);
        MakeParty({1, 2});
        ViewSetup() = [&](CCombatLogView& v) { v.SetAnimation(1, 2); };
        const int enemies[6] = {301, 302, 0};
        ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
        CCombatLogView* view = &View();
        // The state is tested first, so the view pointer is not followed once the battle has ended
        // and the view is gone.
        testsupport::StepUntil(
            "the battle's end", [&] { return g_MenuStatus.GetState() != MENU_STATE_COMBAT || view->IsEndDialogOpen(); },
            [&] { Frame(); });
        // Copied before Enter closes the dialog, since the view and its log go with the battle.
        log = view->GetLog();
        g_KeyEnter = 1;
        Frame(3);
        ASSERT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    }
    // Keeps two empty or very short logs from passing as equal.
    EXPECT_GT(logs[0].size(), 50u);
    EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(BattleHost, DefeatSetsTheResultTo0) {
    MakeParty({1});
    party->GetMember(0)->GetRecord().m_nHP = 1;
    ViewSetup() = [](CCombatLogView& v) { v.QueueCommand("Defend(10,1)"); };
    // The first three places stand on the field and the rest queue, so the second wolf, in the
    // fourth place, begins as a queued enemy.
    const int enemies[6] = {301, 0, 0, 301};
    ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
    RunToEnd();
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 0);
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nHP, 0);
    ExpectNoBattleLeft();
}

TEST_F(BattleHost, EscapeEndsWithoutRewardsUnlessItsKeyForbidsIt) {
    MakeParty({1});
    // Brings the money to 0, so any reward would show at the end.
    party->AddMoney(-party->GetMoney());
    ViewSetup() = [](CCombatLogView& v) { v.QueueCommand("escape"); };
    g_GameMenu->SetCombatResult(0);
    // The named battle forbids the escape.
    ASSERT_EQ(g_GameMenu->StartCombatFromScript("Pack"), 1);
    CCombatLogView* view = &View();
    // Waits at most 400 frames, about 13 seconds of fake time, for the menu to take the queued
    // command.
    for (int i = 0; i < 400 && view->Find("Menu escape").empty(); ++i) Frame();
    EXPECT_EQ(view->Find("Menu escape refused").size(), 1u);
    EXPECT_EQ(view->Find("ShowMessage 开战").size(), 1u) << "the entry's line ran";
    // Allowed, it ends the battle at once.
    g_pCombatUI->SetDisableKeys(nullptr);
    view->QueueCommand("escape");
    Frame(3);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    // An escape leaves the same result as a victory, 1. What tells them apart is the money, still
    // 0 although the two wolves carry 40 each.
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 1);
    EXPECT_EQ(party->GetMoney(), 0);
    ExpectNoBattleLeft();
}

TEST_F(BattleHost, EnemiesRunningAwayMakeRoomForTheQueueAndTheLastOneWins) {
    MakeParty({1});
    ViewSetup() = [](CCombatLogView& v) {
        // The three of role 302 have the ids 3020, 3021 and 3022: role number times ten, plus one
        // for each further fighter of the role.
        for (int id : {3020, 3021, 3022}) v.QueueCommand(("RunAway(" + std::to_string(id) + ")").c_str());
        // Refused (the menu asks again) until the queued wolf stands.
        for (int i = 0; i < 60; ++i) v.QueueCommand("RunAway(3010)");
    };
    const int enemies[6] = {302, 302, 302, 301};
    g_GameMenu->SetCombatResult(0);
    ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
    CCombatLogView* view = &View();
    for (int i = 0; i < 400 && view->Find("EnemyIn 3010").empty(); ++i) Frame();
    ASSERT_EQ(view->Find("EnemyIn 3010").size(), 1u) << "the queued enemy never entered";
    EXPECT_EQ(view->Find("ShowEndDialog").size(), 0u) << "won while an enemy was queued";
    EXPECT_EQ(g_pCombat->CountEnemies(), 1);
    RunToEnd();
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 1);
    // An enemy's drop joins the loot when it enters the field, not when it falls, so a wolf that
    // ran away still yields its potion.
    EXPECT_EQ(party->CountItem(kPotion), 1) << "the wolf's drop";
    ExpectNoBattleLeft();
}

TEST_F(BattleHost, BeastFormAtTheEndGoesBackToTheMember) {
    MakeParty({1});
    ViewSetup() = [](CCombatLogView& v) {
        v.QueueCommand("Animal(10,1)");
        // Escapes while still in beast form, so the change back has to come from the battle's end
        // and not from a second Animal command.
        v.QueueCommand("escape");
    };
    const int enemies[6] = {302};
    ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
    RunToEnd();
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    const CRoleRecord& hero = party->GetMember(0)->GetRecord();
    EXPECT_EQ(hero.m_nId, 1);
    EXPECT_EQ(hero.m_nMaxHP, 100);
    // The 70 HP the member had before the change, not the beast's 300. The rage of 100 was spent
    // on the change and stays at 0.
    EXPECT_EQ(hero.m_nHP, 70);
    EXPECT_EQ(hero.m_nRage, 0);
    ExpectNoBattleLeft();
}

TEST_F(BattleHost, F2ShowsTheConsoleOnceUnlockedAndTypingReachesItOnlyThen) {
    MakeParty({1});
    const int enemies[6] = {301};
    ASSERT_EQ(g_GameMenu->StartCombat(enemies, "bk", nullptr), 1);
    HWND hWnd = DD_GetMainWindow();
    g_bDevUnlocked = 0;
    SendMessage(hWnd, WM_KEYDOWN, VK_F2, 0);
    EXPECT_FALSE(SCRIPTCONSOLE_IsVisible());
    EXPECT_FALSE(SCRIPTCONSOLE_KeepsMessage(WM_CHAR, 'x'));
    SendMessage(hWnd, WM_CHAR, 'x', 0);
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "");
    g_bDevUnlocked = 1;
    SendMessage(hWnd, WM_KEYDOWN, VK_F2, 0);
    EXPECT_TRUE(SCRIPTCONSOLE_IsVisible());
    // Shown, the console keeps the typing, which the window procedure hands it; the menu
    // manager types nothing itself.
    for (char c : std::string("cls")) {
        EXPECT_TRUE(SCRIPTCONSOLE_KeepsMessage(WM_CHAR, static_cast<WPARAM>(c)));
        SCRIPTCONSOLE_OnMessage(WM_CHAR, static_cast<WPARAM>(c));
    }
    // Sent to the window, this character reaches the menu manager and not the console, so the
    // typed text stays "cls".
    SendMessage(hWnd, WM_CHAR, 'x', 0);
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "cls");
    Frame();
    EXPECT_TRUE(SCRIPTCONSOLE_KeepsMessage(WM_KEYDOWN, VK_F2));
    SCRIPTCONSOLE_OnMessage(WM_KEYDOWN, VK_F2);
    EXPECT_FALSE(SCRIPTCONSOLE_IsVisible());
    // The release belongs to the press the console took, so it is kept even though the console is
    // hidden by now. A new key press, as below, is let through.
    EXPECT_TRUE(SCRIPTCONSOLE_KeepsMessage(WM_KEYUP, VK_F2)) << "F2 went down while the console showed";
    EXPECT_FALSE(SCRIPTCONSOLE_KeepsMessage(WM_KEYDOWN, VK_RETURN));
    // A global that outlives the test, so it is locked again for the tests that follow. The battle
    // is still running here and is deleted by TearDown.
    g_bDevUnlocked = 0;
}

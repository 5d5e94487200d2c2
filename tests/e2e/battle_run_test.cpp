// The whole game fighting: New Game, the developer console takes the party to the field,
// Right is held until the field's encounter opens a battle, and Enter is pressed every
// 300 ms until the battle is over (it works with whichever battle screen the game has).
// Back on the map the party walks again with its music, and holds the money, the loot and
// the hit points the battle ended with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatview.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "core/random.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/field_walk.h"
#include "support/run_driver.h"
#include "support/timeline.h"
#include "lib/script_writer.h"
#include "media/dmapi.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace hl = plat::headless;
using testsupport::Console;
using testsupport::FieldWalk;
using testsupport::Timeline;

namespace {

using BattleRun = testsupport::DemoCopyRun;

// What the battle ended with, read while its objects still exist.
struct Outcome {
    // Stays false when no tick catches the battle in its over state, so the test can tell an
    // unread outcome from a real one.
    bool seen = false;
    int result = -1;
    int money = 0;
    int lootCount = 0;
    int lootId = 0;
    int hp[2] = {-1, -1};
};

// Copies the outcome while the battle script is in its over state and otherwise leaves it alone.
// Called on each tick of the battle step, it overwrites its earlier reading, so the last one
// before the battle closes counts.
void ReadOutcome(Outcome& o) {
    if (!g_pCombat || !g_pCombatScript || g_pCombatScript->GetState() != COMBAT_STATE_OVER) return;
    o.seen = true;
    o.result = g_pCombat->GetResult();
    o.money = g_pCombatUI->GetBattleMoney();
    CItemList& loot = g_pCombat->GetLoot();
    o.lootCount = loot.GetCount(ITEM_CATEGORY_ALL);
    o.lootId = o.lootCount > 0 ? loot.Get(0, ITEM_CATEGORY_ALL)->nID : 0;
    for (int i = 0; i < 2; ++i) {
        CHuman* member = g_pScene->GetParty().GetMember(i);
        // Combatants are looked up by ten times the record id, so the member with id 2 is fighter
        // 20. A member without a fighter keeps the -1 it started with.
        CCombatRole* fighter = member ? g_pCombat->GetCombatant(member->GetRecord().m_nId * 10) : nullptr;
        if (fighter) o.hp[i] = fighter->GetHP();
    }
}


}  // namespace

// Runs the game once while a 10 ms callback moves through the steps and notes what it sees in
// locals. The checks wait until the game has ended, so a failed one cannot leave it running.
TEST_F(BattleRun, ARandomBattleOnTheFieldPlaysToItsEnd) {
    // The order is the order of progress: the checks after the run compare steps with >=, so a new
    // step must go in at its place in time.
    enum Step { kWalk, kBattle, kBack, kDone, kQuick };
    Step step = kWalk;
    // The first is when the current wait began, the second when Enter was last pressed, both on
    // the headless clock in milliseconds.
    uint64_t since = 0, lastEnter = 0;
    int moneyBefore = 0, lootBefore = 0, battles = 0;
    Outcome out;
    int enemies[3] = {};
    bool musicOff = false, walkedAfter = false, musicBack = false;
    // Starts at -2 where the outcome starts at -1, so hit points read on neither side cannot pass
    // as equal.
    int hpAfter[2] = {-2, -2}, moneyAfter = 0, lootAfter = 0, sceneAfter = -1;

    testsupport::QuickSaveRound quick;
    // A seed whose first battle the party wins, so that what follows a won battle is played
    // (a lost one ends on the end screen: tests/e2e/battle_screen_test.cpp).
    FieldWalk walk(7);
    Timeline t;
    walk.NewGame(t);
    t.Every(10, [&] {
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        switch (step) {
            case kWalk:
                // The step stays at kWalk for as long as Tick returns false. The lambda handed to
                // it notes the money and item count that the sums after the battle start from.
                if (!walk.Tick(s, [&](CScene& s) {
                        moneyBefore = s.GetParty().GetMoney();
                        lootBefore = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                    }))
                    return;
                ++battles;
                musicOff = s.GetMusicPlayer()->GetGraph() == nullptr;
                for (int i = 0; i < 3; ++i) {
                    CCombatRole* enemy = g_pCombatUI ? g_pCombatUI->GetEnemyPic(i) : nullptr;
                    // An empty enemy place is noted as 0, which the checks accept for the second
                    // and third but not for the first.
                    enemies[i] = enemy ? enemy->GetRoleId() : 0;
                }
                step = kBattle;
                return;
            case kBattle:
                // Read before Enter is pressed, because that key may be what closes the finished
                // battle and takes its objects away.
                ReadOutcome(out);
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT) {
                    // The callback runs far more often than this: after an Enter at 5000 the ticks
                    // from 5010 to 5290 press nothing, and the next Enter comes at 5300 or later.
                    if (now >= lastEnter + 300) {
                        hl::PressKey(VK_RETURN);
                        lastEnter = now;
                    }
                    return;
                }
                since = now;
                step = kBack;
                return;
            case kBack:
                // Both must hold: 1.5 seconds since the battle closed and no scene switch still
                // running. Sooner, the map and its music might not be back yet.
                if (now < since + 1500 || s.GetSwitch().IsRunning()) return;
                sceneAfter = s.GetState().GetState();
                musicBack = s.GetMusicPlayer()->GetGraph() != nullptr;
                moneyAfter = s.GetParty().GetMoney();
                lootAfter = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                for (int i = 0; i < 2; ++i) hpAfter[i] = s.GetParty().GetMember(i)->GetRecord().m_nHP;
                // In another scene state the step stays here and reads everything again on the
                // next tick, until the time limit ends the run with the last values noted.
                if (sceneAfter == CSceneState::MAP) {
                    hl::InjectKeyDown(VK_LEFT);
                    since = now;
                    step = kDone;
                }
                return;
            case kDone:
                // Left is held down for 400 ms during this step. The direction is read in the same
                // tick as the release, before anything else can turn the leader.
                if (now < since + 400) return;
                hl::InjectKeyUp(VK_LEFT);
                walkedAfter = s.GetRole(0)->GetDirection() == ROLE_DIR_LEFT;
                step = kQuick;
                return;
            case kQuick:
                // The game after the battle, quick-saved and quick-loaded.
                if (!quick.Tick()) return;
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                // One past the last step, 5, has no name and falls to the default branch, so later
                // ticks do nothing while the window closes.
                step = static_cast<Step>(kQuick + 1);
                return;
            default: return;
        }
    });
    // Time limit: a run that gets stuck is closed here, and the checks on the step and the outcome
    // then tell how far it came.
    t.At(200000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_GE(step, kBattle) << "no battle on the field";
    EXPECT_EQ(battles, 1);
    EXPECT_TRUE(musicOff) << "the map's music plays on under the battle";
    for (int id : enemies) EXPECT_TRUE(id == 0 || id == 301 || id == 302) << id;
    EXPECT_NE(enemies[0], 0);
    ASSERT_TRUE(out.seen) << "the battle never came to its end";
    ASSERT_GE(step, kBack);
    ASSERT_EQ(out.result, COMBAT_RESULT_WON) << "the seed's battle is no longer won: choose one that is";
    EXPECT_EQ(sceneAfter, CSceneState::MAP);
    EXPECT_TRUE(musicBack) << "the field's music is not back";
    EXPECT_TRUE(walkedAfter) << "the party does not walk after the battle";
    EXPECT_EQ(moneyAfter, moneyBefore + out.money);
    EXPECT_EQ(lootAfter, lootBefore + out.lootCount);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(hpAfter[i], out.hp[i]) << i;
    EXPECT_TRUE(quick.checked) << "the quick save after the battle is called damaged";
    // Without a change in between, the next check would hold even if the load did nothing.
    EXPECT_NE(quick.changed, quick.saved) << "nothing changed between the quick save and the load";
    EXPECT_EQ(quick.loaded, quick.saved);
    EXPECT_EQ(g_pCombat, nullptr);
    // rfind with position 0 matches at the start alone, so other message boxes are allowed and one
    // that begins with "Assert(" fails.
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// Plays three cases in one run, each started from the developer console once the one before has
// settled: a battle that is won, one whose name is not in the file, and one that is lost and leads
// to the ending.
TEST_F(BattleRun, StoryBattlesByNameWinFailToStartAndLose) {
    // A script that names a battle the file lacks goes on once the player has read the
    // notice that names the file.
    ASSERT_TRUE(kt::WriteScript("Script/Nowhere.scr", kt::ScriptDesc{{"EnterCombat(Nowhere)", "SetFlag(AfterNowhere,1)"}}));
    // The script was written just now, so a path lookup remembered from before must not hide it.
    plat::FlushPathCache();
    enum Step { kStart, kAutoFight, kAfterAutoFight, kNowhere, kDoom, kEnding, kDone };
    Step step = kStart;
    uint64_t lastEnter = 0, since = 0;
    bool entryFired = false, autoFightSeen = false, doomSeen = false;
    int autoFightResult = -1, sceneAfterAutoFight = -1, nowhereFlag = 0, sceneAfterNowhere = -1, doomResult = -1,
        sceneAfterDoom = -1;
    std::string nowhereTold;
    // Shared by the battles and the notice, so presses stay at least 300 ms apart across the steps
    // too.
    auto pressEnter = [&](uint64_t now) {
        if (now < lastEnter + 300) return;
        hl::PressKey(VK_RETURN);
        lastEnter = now;
    };

    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });  // New Game
    t.Every(10, [&] {
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        const bool inBattle = g_MenuStatus.GetState() == MENU_STATE_COMBAT;
        switch (step) {
            case kStart:
                // The console command waits until the opening script and scene switch are over, so
                // that it does not run into them.
                if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
                // Both generators are seeded right before the battle, so the random numbers drawn
                // since the start of the game do not change how it goes.
                plat::srand(3);
                RandomSetSeed(3);
                Console("/Script EnterCombat(AutoFight)");
                step = kAutoFight;
                return;
            case kAutoFight:
                if (inBattle) {
                    autoFightSeen = true;
                    // Latched, because the entry is looked at tick by tick and a later look may
                    // find another one running.
                    if (g_pCombatScript && g_pCombatScript->GetRunning().IsFired()) entryFired = true;
                    pressEnter(now);
                    return;
                }
                // On the ticks between the command and the opening of the battle the menu state is
                // not combat either. Having seen the battle first tells "over" from "not yet
                // begun".
                if (!autoFightSeen) return;
                autoFightResult = g_GameMenu->GetCombatResult();
                since = now;
                step = kAfterAutoFight;
                return;
            case kAfterAutoFight:
                if (now < since + 1000) return;
                sceneAfterAutoFight = s.GetState().GetState();
                Console("/RunScriptFile Script\\Nowhere.scr");
                since = now;
                step = kNowhere;
                return;
            case kNowhere:
                // While the notice is open its text is kept and Enter is pressed. The test for the
                // script's end is not reached until it has closed.
                if (const char* notice = testsupport::OpenNotice()) {
                    nowhereTold = notice;
                    pressEnter(now);
                    return;
                }
                // The second counts from the console command and gives the script time to start; a
                // script not yet running would otherwise look finished.
                if (now < since + 1000 || s.GetScript().IsRunning()) return;
                // The flag is set by the script's line after the battle, so 1 shows that the
                // script went past it.
                nowhereFlag = SCRIPT_GetFlag("AfterNowhere");
                sceneAfterNowhere = s.GetState().GetState();
                Console("/Script EnterCombat(Doom)");
                step = kDoom;
                return;
            case kDoom:
                if (inBattle) {
                    doomSeen = true;
                    pressEnter(now);
                    return;
                }
                if (!doomSeen) return;
                doomResult = g_GameMenu->GetCombatResult();
                since = now;
                step = kEnding;
                return;
            case kEnding:
                if (now < since + 1000) return;
                sceneAfterDoom = s.GetState().GetState();
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                step = kDone;
                return;
            default: return;
        }
    });
    t.At(300000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_TRUE(autoFightSeen) << "AutoFight never started";
    EXPECT_TRUE(entryFired) << "the battle's script entry never ran";
    EXPECT_EQ(autoFightResult, 1);
    EXPECT_EQ(sceneAfterAutoFight, CSceneState::MAP);
    EXPECT_NE(nowhereTold.find("Pictures\\CombatScript.ini"), std::string::npos) << nowhereTold;
    EXPECT_EQ(nowhereFlag, 1) << "the script did not go on after the battle that could not start";
    EXPECT_EQ(sceneAfterNowhere, CSceneState::MAP);
    ASSERT_TRUE(doomSeen) << "Doom never started";
    EXPECT_EQ(doomResult, 0);
    // A run closed by the time limit stops at an earlier step and fails here.
    EXPECT_EQ(step, kDone);
    EXPECT_EQ(sceneAfterDoom, CSceneState::ENDING);
    EXPECT_EQ(g_pCombat, nullptr);
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

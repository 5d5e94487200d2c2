// Play on the map, frame by frame: the arrows steer the leader and the followers trail it,
// random battles by the numbers drawn, triggers and talking, and the camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "lib/script_writer.h"
#include "platform/win.h"
#include "play_fixture.h"
#include "core/random.h"

namespace {

namespace hl = plat::headless;
using namespace playtest;

class ScenePlay : public PlayTest {
protected:
    // The first seed whose draws of the C runtime's generator satisfy `want`.
    template <class F>
    static unsigned SeedWhere(F want) {
        for (unsigned seed = 1; seed < 50000000; ++seed) {
            plat::srand(seed);
            if (want()) return seed;
        }
        ADD_FAILURE() << "no seed";
        return 0;
    }
    // The draw that comes next, leaving the generator where it was not.
    static int NextDraw() { return plat::rand(); }
    static void HoldOnly(int* flag) {
        KEYFLAG_ClearAll();
        if (flag != nullptr) *flag = 1;
    }

    // The enemy ids of the battle last asked for, from the menu manager's report.
    static std::vector<int> LastBattle() {
        const std::string log = hl::DebugOutput();
        const size_t at = log.rfind("battle not started: ");
        if (at == std::string::npos) return {};
        int e[6];
        if (std::sscanf(log.c_str() + at, "battle not started: %d %d %d %d %d %d", &e[0], &e[1], &e[2], &e[3], &e[4],
                        &e[5]) != 6)
            return {};
        std::vector<int> out;
        for (int v : e)
            if (v != 0) out.push_back(v);
        return out;
    }
};

TEST_F(ScenePlay, ArrowsStepTheLeaderEightPixelsAndTheLastOneTurnsIt) {
    Play(BaseMap(), 1);
    struct Case {
        std::vector<int*> held;
        int dx, dy, dir;
    };
    const Case cases[] = {
        {{&g_KeyLeft}, -8, 0, 2}, {{&g_KeyRight}, 8, 0, 0}, {{&g_KeyUp}, 0, -8, 3},
        {{&g_KeyDown}, 0, 8, 1},  {{&g_KeyLeft, &g_KeyDown}, -8, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        ASSERT_TRUE(Scene().PutRoleInScene(0, 128, 128, FALSE));
        KEYFLAG_ClearAll();
        for (int* f : c.held) *f = 1;
        Scene().ControlLeader();
        EXPECT_EQ(Pixel(0).x, 128 + c.dx);
        EXPECT_EQ(Pixel(0).y, 128 + c.dy);
        EXPECT_EQ(Scene().GetRole(0)->GetDirection(), c.dir);
        EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_WALK);
    }
    HoldOnly(nullptr);
    Scene().ControlLeader();
    EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_STAND);
}

TEST_F(ScenePlay, FollowersGoWhereTheRoleAheadStoodFiveMovesEarlier) {
    Play(BaseMap(), 3);
    std::vector<POINT> leader;
    HoldOnly(&g_KeyRight);
    for (int frame = 1; frame <= 12; ++frame) {
        Scene().ControlLeader();
        leader.push_back(Pixel(0));
        SCOPED_TRACE(frame);
        if (frame >= 6) {
            EXPECT_EQ(Pixel(1).x, leader[frame - 6].x);
            EXPECT_EQ(Pixel(1).y, leader[frame - 6].y);
            EXPECT_EQ(Scene().GetRole(1)->GetDirection(), ROLE_DIR_RIGHT) << "it faces the one ahead";
        } else {
            EXPECT_EQ(Pixel(1).x, 64) << "not yet";
        }
        if (frame >= 11) {
            EXPECT_EQ(Pixel(2).x, leader[frame - 11].x);
        }
    }
}

TEST_F(ScenePlay, WhenTheLeaderStopsAndTurnsTheFollowerCatchesUpStandsAndTurnsWithIt) {
    Play(BaseMap(), 2);
    // Ten steps right, six frames still, ten steps down, six frames still. The follower
    // compares the point the leader's queue dropped last with its own point at its head
    // index: it walks (on the spot, once it has arrived) until that point of its own ring
    // holds where it stands, then it stands.
    struct Frame {
        int* held;
        int x, y;  // the follower's pixel point after the frame
        int action;
    };
    constexpr int S = ROLE_ACTION_STAND, W = ROLE_ACTION_WALK;
    std::vector<Frame> frames;
    for (int f = 1; f <= 5; ++f) frames.push_back({&g_KeyRight, 64, 80, S});
    for (int f = 6; f <= 10; ++f) frames.push_back({&g_KeyRight, 80 + 8 * (f - 5), 80, W});
    for (int action : {W, W, W, S, S, S}) frames.push_back({nullptr, 120, 80, action});
    for (int f = 17; f <= 21; ++f) frames.push_back({&g_KeyDown, 120 + 8 * (f - 16), 80, W});
    for (int f = 22; f <= 26; ++f) frames.push_back({&g_KeyDown, 160, 80 + 8 * (f - 21), W});
    for (int action : {W, W, S, S, S, S}) frames.push_back({nullptr, 160, 120, action});
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        HoldOnly(f.held);
        Scene().ControlLeader();
        EXPECT_EQ(Pixel(1).x, f.x);
        EXPECT_EQ(Pixel(1).y, f.y);
        EXPECT_EQ(Scene().GetRole(1)->GetAction(), f.action);
        if (i + 1 == 16) {
            EXPECT_EQ(Scene().GetRole(1)->GetDirection(), ROLE_DIR_RIGHT) << "towards the leader's cell";
        }
    }
    EXPECT_EQ(Pixel(0).x, 160);
    EXPECT_EQ(Pixel(0).y, 160);
    EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_STAND);
    EXPECT_EQ(Scene().GetRole(1)->GetDirection(), ROLE_DIR_DOWN) << "it turned with the leader";
}

TEST_F(ScenePlay, EveryFrameWithAnArrowHeldDrawsForABattleStepTakenOrNot) {
    kt::MapDesc m = BaseMap();
    m.encounters = {301};
    m.Cell(6, 5).level = 10;  // a wall to the right of the leader
    Play(m, 1);
    struct Case {
        const char* what;
        int* held;
        bool draws;
    };
    for (const Case& c : {Case{"a refused step", &g_KeyRight, true}, Case{"a step", &g_KeyDown, true},
                          Case{"no arrow", nullptr, false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Scene().PutRoleInScene(0, 92, 80, FALSE));  // a step right enters the wall
        // A seed whose first number starts no battle.
        const unsigned seed = SeedWhere([] { return plat::rand() % 10001 >= 50; });
        plat::srand(seed);
        const int first = NextDraw(), second = NextDraw();
        plat::srand(seed);
        HoldOnly(c.held);
        Scene().ControlLeader();
        EXPECT_EQ(NextDraw(), c.draws ? second : first);
        EXPECT_EQ(State(), CSceneState::MAP);
    }
    EXPECT_EQ(Pixel(0).x, 92) << "the wall held";

    // A map without encounters never draws.
    m.encounters.clear();
    ASSERT_TRUE(kt::WriteMapFile("Map/Play.map", m));
    ASSERT_TRUE(Scene().LoadScene("Map\\Play.map", 0));
    plat::srand(5);
    const int first = NextDraw();
    plat::srand(5);
    HoldOnly(&g_KeyDown);
    for (int i = 0; i < 50; ++i) Scene().ControlLeader();
    EXPECT_EQ(NextDraw(), first);
}

TEST_F(ScenePlay, RandomBattlesTakeTheirSizeAndEnemiesFromTheDrawsAndComeBackAtOnce) {
    kt::MapDesc m = BaseMap();
    m.encounters = {301, 302};
    Play(m, 5);
    // The list ends at its first gap: the file cannot say so, the scene's copy can.
    Scene().GetMap().nEncounter[3] = 303;
    struct Case {
        int r;         // the battle number drawn (0..10,000)
        int members;   // the party's size
        int extra;     // the second draw (0..2)
        int enemies;   // expected battle size; 0 no battle
    };
    const Case cases[] = {
        {49, 5, 0, 4}, {49, 5, 1, 5}, {49, 5, 2, 5}, {50, 5, 2, 0}, {0, 1, 0, 1}, {10, 1, 1, 1}, {3, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.members) + " " + std::to_string(c.extra));
        while (Scene().GetParty().GetMemberCount() > c.members)
            ASSERT_TRUE(Scene().RemovePartyMember(Scene().GetRole(Scene().GetParty().GetMemberCount() - 1)->GetId()));
        ASSERT_TRUE(Scene().PutRoleInScene(0, 128, 128, FALSE));
        const unsigned seed = SeedWhere([&] { return plat::rand() % 10001 == c.r && plat::rand() % 3 == c.extra; });
        hl::ClearDebugOutput();
        EndSwitch();
        plat::srand(seed);
        HoldOnly(&g_KeyDown);
        Scene().ControlLeader();
        const std::vector<int> enemies = LastBattle();
        ASSERT_EQ(static_cast<int>(enemies.size()), c.enemies);
        for (int id : enemies) EXPECT_TRUE(id == 301 || id == 302) << id << ": only the list's leading ids";
        EXPECT_EQ(Scene().GetSwitch().IsRunning(), c.enemies > 0) << "the battle's transition";
        // The battle cannot start yet: the map is back in the same frame.
        EXPECT_EQ(State(), CSceneState::MAP);
        EXPECT_EQ(Pixel(0).y, 136) << "the step comes before the number";
    }
    // Every enemy of the list's head turns up over many battles; none past its first gap.
    bool seen[2] = {};
    for (unsigned s = 1; s < 400; ++s) {
        plat::srand(s);
        hl::ClearDebugOutput();
        Scene().EnterRandomCombat(3);
        for (int id : LastBattle()) {
            ASSERT_TRUE(id == 301 || id == 302) << id;
            seen[id - 301] = true;
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(ScenePlay, AnEmptyPartyOrALeaderOffTheGridNeitherMovesNorScrolls) {
    kt::MapDesc m = BaseMap();
    m.background = "Wide";
    m.encounters = {301};
    Play(m, 0);
    plat::srand(9);
    const int first = NextDraw();
    plat::srand(9);
    HoldOnly(&g_KeyRight);
    Scene().Update();
    EXPECT_EQ(NextDraw(), first) << "no leader, no battle number";

    ASSERT_TRUE(Scene().AddRole(1, TRUE));
    ASSERT_TRUE(Scene().PutRoleInScene(0, 900, 700, FALSE));
    Scene().UpdateScroll();
    const POINT scroll = Scene().GetScrollOrigin();
    EXPECT_GT(scroll.x, 0);
    // Off the grid (the story's RoleRemove): the leader stays, the camera too.
    ASSERT_TRUE(Scene().TakeRoleOffGrid(0, FALSE));
    Scene().Update();
    EXPECT_EQ(Scene().GetRoleCell(0).x, -1);
    EXPECT_EQ(Scene().GetScrollOrigin().x, scroll.x);
    // A focus slot that has emptied.
    const int slot = PutRole(201, 3, 3);
    ASSERT_TRUE(Scene().SetFocusRole(201));
    ASSERT_TRUE(Scene().SetRole(slot, nullptr));
    Scene().Update();
    EXPECT_EQ(Scene().GetScrollOrigin().x, scroll.x);
    EXPECT_EQ(Scene().GetScrollOrigin().y, scroll.y);
}

TEST_F(ScenePlay, TheCameraKeepsTheFocusRoleInItsRectangleAndTheViewOnTheMap) {
    kt::MapDesc m = BaseMap();
    m.background = "Wide";
    Play(m, 1);
    ASSERT_TRUE(Scene().PutRoleInScene(0, 16, 14 * 16, FALSE));
    HoldOnly(&g_KeyRight);
    int most = 0;
    for (int frame = 0; frame < 130; ++frame) {
        Scene().Update();
        const POINT o = Scene().GetScrollOrigin();
        most = std::max<int>(most, o.x);
        const int sx = Pixel(0).x - o.x;
        if (o.x > 0 && o.x < 360) {
            EXPECT_EQ(sx, 420) << frame;
        }
    }
    EXPECT_EQ(most, 360) << "a 1,000-pixel map scrolls to 1000 - 640 and no further";
    EXPECT_GT(Pixel(0).x, 900);
    HoldOnly(&g_KeyLeft);
    for (int frame = 0; frame < 130; ++frame) Scene().Update();
    EXPECT_EQ(Scene().GetScrollOrigin().x, 0);

    // A background smaller than the screen never scrolls, even where the leader stands past
    // the focus rectangle.
    m.background = "Narrow";
    ASSERT_TRUE(kt::WriteMapFile("Map/Play.map", m));
    ASSERT_TRUE(Scene().LoadScene("Map\\Play.map", 0));
    ASSERT_TRUE(Scene().PutRoleInScene(0, 470, 380, FALSE));
    Scene().UpdateScroll();
    EXPECT_EQ(Scene().GetScrollOrigin().x, 0);
    EXPECT_EQ(Scene().GetScrollOrigin().y, 0);
}

TEST_F(ScenePlay, ASteppingTriggerRunsAsTheLeaderStepsOntoItsCellNotWhileItStands) {
    kt::MapDesc m = BaseMap();
    // Every cell here has x and y apart, so a lookup that swaps them finds another cell.
    m.entries[0] = {{{7, 4}, {8, 6}}};
    m.triggers.push_back({1, 0, "SetFlag(Stepped,1)", {{7, 4}}});
    m.triggers.push_back({1, 0, "", {{6, 4}}});
    m.triggers.push_back({1, 0, "SetFlag(Far,1)", {{17, 3}, {2, 13}}});
    m.triggers.push_back({1, 0, "SetFlag(Mirror,1)", {{4, 7}, {3, 17}, {13, 2}}});
    Play(m, 2);
    // The entry puts the leader on the trigger: it runs in the first frame, and the party
    // stands.
    Scene().Update();
    EXPECT_EQ(Flag("Stepped"), 1);
    EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_STAND);
    // Standing on it: nothing runs again, so between frames no script runs to keep the
    // menu keys away.
    for (int frame = 0; frame < 3; ++frame) {
        SCRIPT_SetFlag("Stepped", 0);
        Scene().Update();
        EXPECT_EQ(Flag("Stepped"), 0) << frame;
        EXPECT_FALSE(Scene().GetScript().IsRunning()) << frame;
    }
    // Off the cell (a trigger with no text runs nothing) and back onto it: it runs again.
    ASSERT_TRUE(Scene().PutRoleInScene(0, 6 * 16, 4 * 16, FALSE));
    EXPECT_FALSE(Scene().CheckScriptTrigger());
    EXPECT_FALSE(Scene().GetScript().IsRunning());
    ASSERT_TRUE(Scene().PutRoleInScene(0, 7 * 16, 4 * 16, FALSE));
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    Scene().GetScript().Run();
    EXPECT_EQ(Flag("Stepped"), 1);
    // Cells far from the diagonal, one beyond the map's height in x: the trigger of the
    // leader's own cell runs, never the one of its mirror cell.
    for (const POINT c : {POINT{17, 3}, POINT{2, 13}}) {
        SCOPED_TRACE(c.x);
        SCRIPT_SetFlag("Far", 0);
        ASSERT_TRUE(Scene().PutRoleInScene(0, c.x * 16 + 3, c.y * 16 + 9, FALSE));
        EXPECT_TRUE(Scene().CheckScriptTrigger());
        Scene().GetScript().Run();
        EXPECT_EQ(Flag("Far"), 1);
        EXPECT_EQ(Flag("Mirror"), SCRIPT_FLAG_ABSENT);
    }
    ASSERT_TRUE(Scene().PutRoleInScene(0, 7 * 16, 4 * 16, FALSE));
    SCRIPT_SetFlag("Stepped", 0);
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    Scene().GetScript().Run();
    EXPECT_EQ(Flag("Stepped"), 1);
    // The map taken again with the leader on the trigger's cell: it runs once more.
    SCRIPT_SetFlag("Stepped", 0);
    ASSERT_TRUE(Scene().LoadScene("Map\\Play.map", 0));
    EndSwitch();
    Scene().Update();
    EXPECT_EQ(Flag("Stepped"), 1);
}

TEST_F(ScenePlay, SpaceTalksToTheFirstRoleAheadAndAnEmptyTalkBlocks) {
    kt::MapDesc m = BaseMap();
    m.triggers.push_back({1, 1, "SetFlag(Board,1)", {{5, 8}}});
    Play(m, 1);
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    const int far = PutRole(201, 7, 5);  // two cells ahead
    g_KeySpace = 1;
    ASSERT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Talked"), 201);
    EXPECT_EQ(g_KeySpace, 0);
    EXPECT_EQ(Scene().GetRole(far)->GetDirection(), ROLE_DIR_LEFT) << "it turns to the leader";
    Scene().GetScript().Run();

    // One cell ahead and one across comes first; an empty talk there ends the search.
    const int near = PutRole(202, 6, 4);
    SCRIPT_SetFlag("Talked", 0);
    g_KeySpace = 1;
    EXPECT_FALSE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Talked"), 0);
    ASSERT_TRUE(Scene().TakeRoleOffGrid(near, FALSE));

    // Facing down: the talking trigger three cells below.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_DOWN);
    g_KeySpace = 1;
    ASSERT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Board"), 1);
    Scene().GetScript().Run();
    // Without Space nothing is looked for.
    SCRIPT_SetFlag("Board", 0);
    g_KeySpace = 0;
    EXPECT_FALSE(Scene().CheckScriptTrigger());

    // An occupant that names an empty slot is no role: the search goes on past it.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    Cell(6, 5).nOccupant = 50;
    g_KeySpace = 1;
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Talked"), 201);
}

// Space as the window procedure hands it on: the press that started a talk, held on with its
// repeats, starts no talk again once the talk is over; the key let go, or let go and pressed
// again before a frame saw it come up, does.
TEST_F(ScenePlay, ASpaceHeldFromATalkStartsItAgainOnlyOncePressedAfresh) {
    Play(BaseMap(), 1);
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    PutRole(201, 6, 5);
    auto talks = [this] {
        SCRIPT_SetFlag("Talked", 0);
        const bool talked = Scene().CheckScriptTrigger();
        Scene().GetScript().Run();
        KEYFLAG_EndFrame();
        return talked && Flag("Talked") == 201;
    };
    KEYFLAG_ClearAll();
    KEYFLAG_Press(VK_SPACE);
    EXPECT_TRUE(talks()) << "a press";
    KEYFLAG_Press(VK_SPACE, true);
    EXPECT_FALSE(talks()) << "its repeat after the talk";
    KEYFLAG_Press(VK_SPACE);  // a key-down of the key still down: a repeat too
    EXPECT_FALSE(talks()) << "its second key-down";
    KEYFLAG_Release(VK_SPACE);
    KEYFLAG_Press(VK_SPACE);
    EXPECT_TRUE(talks()) << "let go and pressed between two frames";
    KEYFLAG_Release(VK_SPACE);
    KEYFLAG_EndFrame();
    EXPECT_FALSE(talks()) << "nothing pressed";
    // Held down while the leader faced no one, it talks as he turns to someone.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_LEFT);
    KEYFLAG_Press(VK_SPACE);
    EXPECT_FALSE(talks());
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    KEYFLAG_Press(VK_SPACE, true);
    EXPECT_TRUE(talks()) << "a hold that found no one before";
    KEYFLAG_ClearAll();
}

// The party's own members never hide whom the leader faces: the look-ahead passes over
// them (their talk is empty) to the role or the talking trigger beyond, and a talking
// trigger under a member's feet answers.
TEST_F(ScenePlay, TheLookAheadPassesOverThePartysOwnMembers) {
    kt::MapDesc m = BaseMap();
    m.triggers.push_back({1, 1, "SetFlag(Well,1)", {{5, 3}}});
    Play(m, 3);
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    // The followers stand one and two cells ahead of the leader, the elder three.
    ASSERT_TRUE(Scene().PutRoleInScene(1, 6 * 16, 5 * 16, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(2, 7 * 16, 5 * 16, FALSE));
    PutRole(201, 8, 5);
    g_KeySpace = 1;
    ASSERT_TRUE(Scene().CheckScriptTrigger());
    Scene().GetScript().Run();
    EXPECT_EQ(Flag("Talked"), 201);
    // Facing up: a follower on the talking trigger's cell two rows above.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_UP);
    ASSERT_TRUE(Scene().PutRoleInScene(1, 5 * 16, 4 * 16, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(2, 5 * 16, 3 * 16, FALSE));
    g_KeySpace = 1;
    ASSERT_TRUE(Scene().CheckScriptTrigger());
    Scene().GetScript().Run();
    EXPECT_EQ(Flag("Well"), 1);
    // Anyone else with an empty talk still ends the search.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    SCRIPT_SetFlag("Talked", 0);
    PutRole(202, 6, 5);
    g_KeySpace = 1;
    EXPECT_FALSE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Talked"), 0);
}

// A corridor one cell wide: the party walks up it, and the leader turns back into his
// followers. He exchanges places with each follower in his way and walks out at the bottom;
// a role that is not his own still stops him.
TEST_F(ScenePlay, TheLeaderTurningBackInACorridorExchangesPlacesWithHisFollowers) {
    kt::MapDesc m = BaseMap();
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 20; ++x)
            if (!(x == 5 && y >= 3) && !(y == 13 && x >= 5)) m.Cell(x, y).level = 10;
    m.entries[0] = {{{5, 12}, {6, 13}, {7, 13}, {8, 13}, {9, 13}}};
    Play(m, 3);
    const int stranger = PutRole(202, 5, 11);
    HoldOnly(&g_KeyUp);
    for (int frame = 0; frame < 10; ++frame) Scene().ControlLeader();
    EXPECT_EQ(Scene().GetRoleCell(0).y, 12) << "a stranger blocks";
    ASSERT_TRUE(Scene().TakeRoleOffGrid(stranger, FALSE));
    for (int frame = 0; frame < 80 && Scene().GetRoleCell(0).y > 3; ++frame) Scene().ControlLeader();
    ASSERT_EQ(Scene().GetRoleCell(0).y, 3);
    for (int frame = 0; frame < 20; ++frame) Scene().ControlLeader();  // the followers catch up
    ASSERT_EQ(Scene().GetRoleCell(1).x, 5);
    ASSERT_EQ(Scene().GetRoleCell(2).x, 5);
    ASSERT_LT(Scene().GetRoleCell(2).y, 10);
    HoldOnly(&g_KeyDown);
    for (int frame = 0; frame < 80 && Scene().GetRoleCell(0).y < 13; ++frame) Scene().ControlLeader();
    ASSERT_EQ(Scene().GetRoleCell(0).y, 13) << "the leader walked back down past both";
    // Every member on a cell of its own, the grid naming each.
    for (int slot = 0; slot < 3; ++slot) {
        const POINT c = Scene().GetRoleCell(slot);
        EXPECT_EQ(Cell(c.x, c.y).nOccupant, slot) << slot;
    }
    // And on along the bottom row, the followers behind him.
    HoldOnly(&g_KeyRight);
    for (int frame = 0; frame < 80; ++frame) Scene().ControlLeader();
    EXPECT_GE(Scene().GetRoleCell(0).x, 15);
    EXPECT_GE(Scene().GetRoleCell(2).x, 10);
}

TEST_F(ScenePlay, TalkCommandsRunScriptsAndWanderersWaitForTheDialogueToEnd) {
    kt::MapDesc m = BaseMap();
    m.roles.push_back({203, 6, 5, 1});
    m.roles.push_back({204, 5, 6, 1});
    m.roles.push_back({205, 5, 4, 1});
    Play(m, 1);
    kt::ScriptDesc talk;
    talk.lines = {"SetFlag(FromFile,1)"};
    ASSERT_TRUE(kt::WriteScript("Script/Talk.scr", talk));
    plat::FlushPathCache();
    auto* w = dynamic_cast<CWanderHuman*>(Scene().GetRole(10));
    ASSERT_NE(w, nullptr);

    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    g_KeySpace = 1;
    ASSERT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_EQ(w->GetWanderState(), WANDER_STOPPED);
    EXPECT_TRUE(w->IsTalking());
    Scene().GetScript().Run();
    EXPECT_EQ(Flag("FromFile"), 1);
    // The dialogue's end sets it strolling again after a pause.
    SendMessage(DD_GetMainWindow(), WM_DIALOG_CLOSED, 0, 0);
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);
    EXPECT_FALSE(w->IsTalking());

    // "RunScriptFile" alone names no file: nothing runs.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_DOWN);
    g_KeySpace = 1;
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_FALSE(Scene().GetScript().IsRunning());

    // A talk command that changes the map deletes the role talked to: it was turned first.
    Scene().GetRole(0)->SetDirection(ROLE_DIR_UP);
    g_KeySpace = 1;
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    Scene().GetScript().Run();
    EXPECT_NE(Scene().GetRole(12), nullptr);
    EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_STAND);

    // A plain role in a script slot turns to the leader.
    const int plain = PutRole(201, 3, 5);
    Scene().GetRole(plain)->SetDirection(ROLE_DIR_LEFT);
    Scene().GetRole(0)->SetDirection(ROLE_DIR_LEFT);
    g_KeySpace = 1;
    EXPECT_TRUE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Scene().GetRole(plain)->GetDirection(), ROLE_DIR_RIGHT);
    EXPECT_EQ(Flag("Talked"), 201);
}

// The story command that sets a role's action: 1 walks, any other value stands, and only
// the role named changes.
TEST_F(ScenePlay, RoleSetActionWalksOnOneAndStandsOnAnyOtherValue) {
    Play(BaseMap(), 1);
    const int named = PutRole(201, 9, 9);
    const int other = PutRole(202, 11, 9);
    for (const auto& [line, action] : {std::pair{"RoleSetAction(201,1)", ROLE_ACTION_WALK},
                                       std::pair{"RoleSetAction(201,0)", ROLE_ACTION_STAND},
                                       std::pair{"RoleSetAction(201,1)", ROLE_ACTION_WALK},
                                       std::pair{"RoleSetAction(201,7)", ROLE_ACTION_STAND}}) {
        SCOPED_TRACE(line);
        Scene().GetScript().RunCommand(line);
        Scene().GetScript().Run();
        EXPECT_EQ(Scene().GetRole(named)->GetAction(), action);
        EXPECT_EQ(Scene().GetRole(other)->GetAction(), ROLE_ACTION_STAND);
        EXPECT_EQ(Scene().GetRole(0)->GetAction(), ROLE_ACTION_STAND);
    }
}

TEST_F(ScenePlay, TheLookAheadStopsAtTheMapsEdge) {
    Play(BaseMap(), 1);
    // Past the right edge the grid goes on in memory: a role standing there is not seen.
    const int slot = AddScriptRole(201);
    Cell(20, 5).nOccupant = slot;
    ASSERT_TRUE(Scene().PutRoleInScene(0, 19 * 16, 80, FALSE));
    Scene().GetRole(0)->SetDirection(ROLE_DIR_RIGHT);
    g_KeySpace = 1;
    EXPECT_FALSE(Scene().CheckScriptTrigger());
    EXPECT_EQ(Flag("Talked"), SCRIPT_FLAG_ABSENT);
    Cell(20, 5).nOccupant = -1;
}

}  // namespace

// The whole game walking the demo village: New Game, then a driver that holds the arrow keys
// frame by frame along paths found on the village's own grid: it talks to the elder, reads
// the notice board, quick-saves, walks on, quick-loads, leaves through the east gate onto the
// field and walks there until an encounter. After each leg the screen is compared with the
// map's background at the scroll origin, away from the characters and objects. The notice
// board and the save stone, each met from every side.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "core/menustate.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "core/flipenable.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "core/keyflags.h"
#include "support/demo_run.h"
#include "support/map_walk.h"
#include "support/pack_picture.h"
#include "support/run_driver.h"
#include "support/timeline.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::ArrowTowards;
using testsupport::Keys;
using testsupport::NextCell;
using testsupport::Timeline;

namespace {

int Flag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (name == std::string(f.szName)) return f.nValue;
    return SCRIPT_FLAG_ABSENT;
}

using VillageRun = testsupport::DemoCopyRun;

// From the title into New Game: Esc skips the intro, Enter takes the start menu's first choice.
void StartNewGame(Timeline& t) {
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });
}

// Ends the game's run: its main loop leaves.
void EndRun() { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); }

// The whole game with the timeline's actions, ended at `limitMs` of the clock at the latest.
void PlayFor(Timeline& t, uint64_t limitMs) {
    t.At(limitMs, EndRun);
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
}

// The game shows a scene this tick.
bool SceneShown() { return g_pScene != nullptr && g_GameState->GetState() == CGameState::SCENE && g_bFlipEnable; }

struct Leg {
    POINT cell;  // walk there; (-1, -1) for an action only
    int face;    // then turn with this arrow (the step is refused), 0 none
    int key;     // then press this key, 0 none
};

}  // namespace

TEST_F(VillageRun, WalkTalkReadSaveLoadAndLeaveForAnEncounter) {
    const testsupport::Picture565 village = testsupport::LoadPackPicture("Map\\MapPic.GD", "Village.bmp");
    const testsupport::Picture565 field = testsupport::LoadPackPicture("Map\\MapPic.GD", "Field.bmp");
    ASSERT_GT(village.width, 0);
    ASSERT_GT(field.width, 0);
    const uint16_t heroCloth = testsupport::To565(50, 90, 170);

    // The elder stands on (31, 16), the board is the cell (18, 20); the gate is column 59.
    const std::vector<Leg> legs = {
        {{31, 17}, VK_UP, VK_SPACE},     // 0 talk to the elder
        {{18, 21}, VK_UP, VK_SPACE},     // 1 read the board
        {{-1, -1}, 0, VK_F4},            // 2 quick save
        {{26, 25}, 0, 0},                // 3 walk on
        {{-1, -1}, 0, VK_F5},            // 4 quick load
        {{58, 22}, VK_RIGHT, 0},         // 5 through the east gate
    };
    Keys keys;
    size_t leg = 0;
    int stage = 0;  // within a leg: 0 walking, 1 turning, 2 pressed, 3 waiting
    bool ready = false, onField = false, encounter = false, done = false;
    uint64_t waitUntil = 0;
    // The leader, his follower and the elder, as the quick save found them and the load shows.
    std::array<POINT, 3> saved{}, loaded{};
    int mismatches = 0, samples = 0, checks = 0, leaderShown = 0, menuSeen = 0;
    bool elderTurned = false, elderBox = false, musicOnEncounter = false, fieldMusic = false;
    int boxSpaces = 0;
    uint64_t spaceAt = 0;

    auto checkScreen = [&] {
        CScene& s = *g_pScene;
        if (s.GetSwitch().IsRunning() || !g_bFlipEnable) return;
        const testsupport::Picture565& bg = onField ? field : village;
        const POINT o = s.GetScrollOrigin();
        // What the characters and objects may cover on the screen.
        std::vector<RECT> covered;
        for (int slot = 0; slot < SCENE_ROLES; ++slot) {
            if (s.GetRoleCell(slot).x < 0 || s.GetRole(slot) == nullptr) continue;
            const POINT p = s.GetRole(slot)->GetPixelPos();
            covered.push_back(RECT{p.x - o.x - 16, p.y - o.y - 44, p.x - o.x + 32, p.y - o.y + 20});
        }
        for (int cy = 0; cy < s.GetCellHeight(); ++cy)
            for (int cx = 0; cx < s.GetCellWidth(); ++cx)
                if (s.GetCell(cx, cy)->nObject >= 0)
                    covered.push_back(RECT{cx * 16 - o.x - 20, cy * 16 - o.y - 56, cx * 16 - o.x + 36, cy * 16 - o.y + 16});
        auto nearThing = [&](int x, int y) {
            for (const RECT& r : covered)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
            return false;
        };
        testsupport::ForFrontPixels([&](int x, int y, uint16_t v) {
            if (nearThing(x, y)) return;
            ++samples;
            if (x + o.x >= bg.width || y + o.y >= bg.height || bg.At(x + o.x, y + o.y) != v) ++mismatches;
        });
        const RECT r = s.GetRole(0)->GetLastDrawRect();
        if (testsupport::CountFront(r.left, r.top, r.right, r.bottom, heroCloth) > 20) ++leaderShown;
        ++checks;
    };

    Timeline t;
    StartNewGame(t);
    t.Every(10, [&] {
        if (done || !SceneShown()) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        if (onField && g_MenuStatus.GetState() == MENU_STATE_COMBAT) {
            // The encounter opened its battle: the map's music has stopped for it.
            encounter = true;
            musicOnEncounter = s.GetMusicPlayer()->GetGraph() != nullptr;
            keys.Hold(0);
            done = true;
            EndRun();
            return;
        }
        if (s.GetState().GetState() != CSceneState::MAP) ++menuSeen;
        if (!ready) {
            if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
            ready = true;
            s.StopAllWanderers();
            checkScreen();
            return;
        }
        // A dialogue box: Space once each page is complete, as a player reads it.
        if (CDialog& box = s.GetDialog(); box.IsVisible()) {
            if (leg == 0) elderBox = true;
            if (box.GetState() == CDialog::SHOWING && box.GetSubState() == CDialog::PAGE_COMPLETE && now >= spaceAt + 150) {
                hl::PressKey(VK_SPACE);
                spaceAt = now;
                ++boxSpaces;
            }
            return;
        }
        if (now < waitUntil || s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
        CHuman* leader = s.GetRole(0);
        const POINT at = s.GetRoleCell(0);
        if (onField) {
            // Back and forth along the road until the encounter.
            if (keys.Held() == 0 || (keys.Held() == VK_RIGHT && at.x >= 100)) keys.Hold(at.x >= 100 ? VK_LEFT : VK_RIGHT);
            if (keys.Held() == VK_LEFT && at.x <= 6) keys.Hold(VK_RIGHT);
            keys.Hold(keys.Held());
            if (now % 500 < 10) checkScreen();
            return;
        }
        if (std::string(s.GetMap().szMapFile) == "Map\\Field.map") {
            onField = true;
            leg = legs.size();  // the gate's leg ends with the map change
            fieldMusic = std::string(s.GetMusicName()) == "Music\\Field.mp3" && s.GetMusicPlayer()->GetGraph() != nullptr;
            EXPECT_EQ(at.x, 4);
            EXPECT_EQ(at.y, 44);
            // The village, its quick save and quick load allocate nothing the tracked allocator
            // cannot place; the battle is checked at the end.
            EXPECT_EQ(hl::DebugOutput().find("without CHK"), std::string::npos) << "before the field";
            hl::ClearDebugOutput();
            keys.Hold(0);
            // Nothing else draws on the field: a seed whose first battle number below 50 comes
            // after 30 to 60 frames of walking keeps the run short.
            for (unsigned seed = 1;; ++seed) {
                plat::srand(seed);
                int first = 0;
                while (first < 60 && plat::rand() % 10001 >= 50) ++first;
                if (first >= 30 && first < 60) {
                    plat::srand(seed);
                    break;
                }
            }
            return;
        }
        if (leg >= legs.size()) return;
        const Leg& l = legs[leg];
        switch (stage) {
            case 0: {
                if (l.cell.x < 0) {
                    stage = 1;
                    return;
                }
                const POINT p = leader->GetPixelPos();
                if (p.x == l.cell.x * 16 && p.y == l.cell.y * 16) {
                    keys.Hold(0);
                    checkScreen();
                    stage = 1;
                    return;
                }
                POINT next = NextCell(at, l.cell, false);
                if (next.x < 0) next = NextCell(at, l.cell, true);
                if (next.x < 0) return;
                // A step into a cell takes two frames: finish the one under way before turning.
                const bool between = p.x % 16 != 0 || p.y % 16 != 0;
                keys.Hold(between ? (keys.Held() != 0 ? keys.Held() : ArrowTowards(p, at)) : ArrowTowards(p, next));
                return;
            }
            case 1:
                if (l.face != 0 && leader->GetDirection() != (l.face == VK_UP ? 3 : l.face == VK_RIGHT ? 0 : 1)) {
                    keys.Hold(l.face);
                    return;
                }
                if (l.face != VK_RIGHT) keys.Hold(0);
                if (l.key == VK_F4) saved = {s.GetRoleCell(0), s.GetRoleCell(1), s.GetRoleCell(s.FindRoleIndex(201))};
                if (l.key != 0) hl::PressKey(l.key);
                stage = 2;
                waitUntil = now + 300;
                return;
            default:
                if (l.key == VK_F5) {
                    loaded = {s.GetRoleCell(0), s.GetRoleCell(1), s.GetRoleCell(s.FindRoleIndex(201))};
                    s.StopAllWanderers();  // the load brought the villagers back strolling
                }
                if (leg == 0) {
                    auto* elder = dynamic_cast<CWanderHuman*>(s.GetRole(s.FindRoleIndex(201)));
                    elderTurned = elder != nullptr && elder->GetDirection() == ROLE_DIR_DOWN;
                }
                checkScreen();
                ++leg;
                stage = 0;
                return;
        }
    });
    hl::ClearDebugOutput();
    PlayFor(t, 240000);
    // Nor does the battle on the field.
    EXPECT_EQ(hl::DebugOutput().find("without CHK"), std::string::npos) << "on the field";

    ASSERT_TRUE(ready) << "the opening never ended on the map";
    EXPECT_EQ(leg, legs.size()) << "stopped at leg " << leg << " stage " << stage;
    EXPECT_EQ(Flag("ElderMet"), 1);
    EXPECT_TRUE(elderTurned) << "the elder faces the leader";
    EXPECT_TRUE(elderBox) << "the elder's script opened its dialogue box";
    EXPECT_GE(boxSpaces, 4) << "the elder's two boxes and the board's were read to their end";
    EXPECT_EQ(Flag("BoardRead"), 1);
    EXPECT_TRUE(fs::exists("Save/SaveFile0"));
    // The story left the elder where the load shows him: back on his place after the board.
    EXPECT_EQ(Flag("Answer"), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded[i].x, saved[i].x) << i;
        EXPECT_EQ(loaded[i].y, saved[i].y) << i;
    }
    EXPECT_EQ(saved[2].x, 31);
    EXPECT_EQ(saved[2].y, 16);
    EXPECT_TRUE(onField);
    EXPECT_TRUE(fieldMusic) << "the field's music plays";
    EXPECT_TRUE(encounter) << "no encounter on the field";
    EXPECT_FALSE(musicOnEncounter) << "the map's music stops for the battle";
    EXPECT_EQ(menuSeen, 0) << "no menu showed before the encounter";
    EXPECT_GT(checks, 8);
    EXPECT_GT(samples, checks * 500) << "the characters and objects hid the map";
    EXPECT_EQ(mismatches, 0) << "the screen differs from the background at the scroll origin";
    EXPECT_EQ(leaderShown, checks) << "the leader's rectangle shows the leader";
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The notice board at (18, 20) stands on its cell: the leader, walked by the held arrows to
// each cell beside it and holding the arrow towards it, stays where he is, and reading it
// from the cell below he leaves its panel in sight above his head.
TEST_F(VillageRun, TheNoticeBoardBlocksItsCellAndShowsOverItsReader) {
    constexpr POINT kBoard{18, 20};
    struct Side {
        POINT cell;
        int arrow, dir;  // the arrow towards the board, and the way the leader then faces
    };
    const std::vector<Side> sides = {
        {{18, 21}, VK_UP, 3}, {{17, 20}, VK_RIGHT, 0}, {{19, 20}, VK_LEFT, 2}, {{18, 19}, VK_DOWN, 1}};
    const uint16_t paper = testsupport::To565(245, 240, 220);
    Keys keys;
    size_t side = 0;
    int stage = 0;  // 0 walking, 1 holding the arrow, 2 after letting go
    uint64_t since = 0;
    bool ready = false, done = false;
    int boardObject = -1, panelUnderReader = -1;
    std::vector<POINT> stoodAt;
    std::vector<int> faced;
    int boardTaken = 0;

    Timeline t;
    StartNewGame(t);
    t.Every(10, [&] {
        if (done || !SceneShown()) return;
        CScene& s = *g_pScene;
        if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
        if (!ready) {
            ready = true;
            s.StopAllWanderers();
            boardObject = s.GetCell(kBoard.x, kBoard.y)->nObject;
        }
        boardTaken += s.GetCell(kBoard.x, kBoard.y)->nOccupant != -1;
        CHuman* leader = s.GetRole(0);
        const Side& sd = sides[side];
        switch (stage) {
            case 0:
                if (testsupport::WalkLeaderTo(keys, sd.cell)) {
                    stage = 1;
                    since = hl::LoopFrames();
                }
                return;
            case 1:
                // Held as a player holds it: well past the frames a step takes.
                keys.Hold(sd.arrow);
                if (hl::LoopFrames() - since < 8) return;
                keys.Hold(0);
                stage = 2;
                since = hl::LoopFrames();
                return;
            default: {
                if (hl::LoopFrames() - since < 4) return;
                stoodAt.push_back(s.GetRoleCell(0));
                faced.push_back(leader->GetDirection());
                if (side == 0) {
                    // The panel's paper, in the board's picture 30 above its cell's top.
                    const POINT o = s.GetScrollOrigin();
                    const int x = kBoard.x * 16 - 6 - int(o.x), y = kBoard.y * 16 - 30 - int(o.y);
                    panelUnderReader = testsupport::CountFront(x, y, x + 28, y + 46, paper);
                }
                stage = 0;
                if (++side == sides.size()) {
                    done = true;
                    EndRun();
                }
                return;
            }
        }
    });
    PlayFor(t, 120000);

    ASSERT_TRUE(ready) << "the opening never ended on the map";
    ASSERT_EQ(stoodAt.size(), sides.size()) << "stopped beside the board at side " << side << " stage " << stage;
    EXPECT_GE(boardObject, 0) << "the board is an object of its cell";
    EXPECT_EQ(boardTaken, 0) << "someone stood on the board's cell";
    for (size_t i = 0; i < sides.size(); ++i) {
        EXPECT_EQ(stoodAt[i].x, sides[i].cell.x) << i;
        EXPECT_EQ(stoodAt[i].y, sides[i].cell.y) << i;
        EXPECT_EQ(faced[i], sides[i].dir) << i << ": he turned towards the board";
    }
    EXPECT_GT(panelUnderReader, 100) << "the board's panel shows above the head of the one reading it";
}

// The save stone at (33, 41) stands on its cell, and Space opens the save menu from each cell
// beside it: the leader comes onto the cell facing elsewhere, holds the arrow towards the stone
// (he turns, as the step is refused), holds Space, and Esc closes the menu again.
TEST_F(VillageRun, TheSaveStoneOpensTheSaveMenuFromEverySide) {
    constexpr POINT kStone{33, 41};
    struct Side {
        POINT from, cell;  // the last step onto the cell leaves him facing away from the stone
        int arrow, dir;    // the arrow towards the stone, and the way the leader then faces
    };
    const std::vector<Side> sides = {{{34, 40}, {33, 40}, VK_DOWN, 1},
                                     {{34, 40}, {34, 41}, VK_LEFT, 2},
                                     {{34, 42}, {33, 42}, VK_UP, 3},
                                     {{32, 42}, {32, 41}, VK_RIGHT, 0}};
    Keys keys;
    size_t side = 0;
    int stage = 0;  // 0, 1 walking; 2 holding the arrow; 3 holding Space; 4 waiting for the menu; 5 Esc; 6 back on the map
    uint64_t since = 0, sinceMs = 0;
    bool ready = false, done = false;
    int stoneTaken = 0;
    struct Seen {
        POINT at{-1, -1};
        int arrivedFacing = -1, faced = -1;
        bool menu = false, back = false;
    };
    std::vector<Seen> seen(sides.size());
    auto nextSide = [&] {
        stage = 0;
        if (++side == sides.size()) {
            done = true;
            EndRun();
        }
    };

    Timeline t;
    StartNewGame(t);
    t.Every(10, [&] {
        if (done || !SceneShown()) return;
        CScene& s = *g_pScene;
        if (!ready) {
            if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
            ready = true;
            s.StopAllWanderers();
        }
        stoneTaken += s.GetCell(kStone.x, kStone.y)->nOccupant != -1;
        CHuman* leader = s.GetRole(0);
        const Side& sd = sides[side];
        Seen& out = seen[side];
        const uint64_t frames = hl::LoopFrames();
        switch (stage) {
            case 0:
                if (testsupport::WalkLeaderTo(keys, sd.from)) stage = 1;
                return;
            case 1:
                if (!testsupport::WalkLeaderTo(keys, sd.cell)) return;
                out.arrivedFacing = leader->GetDirection();
                stage = 2;
                since = frames;
                return;
            case 2:
                // Held as a player holds it: well past the frames a step takes.
                keys.Hold(sd.arrow);
                if (frames - since < 8) return;
                keys.Hold(0);
                out.at = s.GetRoleCell(0);
                out.faced = leader->GetDirection();
                hl::InjectKeyDown(VK_SPACE);
                stage = 3;
                since = frames;
                return;
            case 3:
                if (frames - since < 4) return;
                hl::InjectKeyUp(VK_SPACE);
                stage = 4;
                sinceMs = hl::Now();
                return;
            case 4:
                out.menu = g_MenuStatus.GetState() == MENU_STATE_START_OR_SAVE && g_GameMenu->GetSaveMenu() != nullptr;
                if (!out.menu && hl::Now() - sinceMs < 3000) return;
                if (!out.menu) {
                    nextSide();  // still on the map
                    return;
                }
                // Let the menu open fully before closing it.
                if (hl::Now() - sinceMs < 1000) return;
                hl::InjectKeyDown(VK_ESCAPE);
                stage = 5;
                since = frames;
                return;
            case 5:
                if (frames - since < 4) return;
                hl::InjectKeyUp(VK_ESCAPE);
                stage = 6;
                sinceMs = hl::Now();
                return;
            default:
                out.back = testsupport::Walking() && !s.GetSwitch().IsRunning();
                if (out.back) {
                    nextSide();
                } else if (hl::Now() - sinceMs > 3000) {
                    done = true;  // a menu that stays open keeps him from the other sides
                    EndRun();
                }
                return;
        }
    });
    PlayFor(t, 120000);

    ASSERT_TRUE(ready) << "the opening never ended on the map";
    EXPECT_EQ(stoneTaken, 0) << "someone stood on the stone's cell";
    for (size_t i = 0; i < sides.size(); ++i) {
        SCOPED_TRACE("beside the stone at " + std::to_string(sides[i].cell.x) + "," + std::to_string(sides[i].cell.y));
        EXPECT_EQ(seen[i].at.x, sides[i].cell.x);
        EXPECT_EQ(seen[i].at.y, sides[i].cell.y);
        EXPECT_NE(seen[i].arrivedFacing, sides[i].dir) << "he came onto the cell already facing the stone";
        EXPECT_EQ(seen[i].faced, sides[i].dir) << "he turned towards the stone";
        EXPECT_TRUE(seen[i].menu) << "Space opened no save menu";
        EXPECT_TRUE(seen[i].back) << "Esc did not close the save menu";
    }
}

// The whole game on the demo data set, out to the world map and on to the field: New Game,
// the walk to the village's south exit, the world map with the party at the village, the
// cursor steered onto the field by arrows, the name panel, Space, the walk over the
// crossroads, the field on its entry 0, and the field's path back to the world map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "core/cbmppak.h"
#include "core/gameglobals.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/game_run.h"
#include "support/timeline.h"
#include "world/mapfile.h"
#include "world/scene.h"
#include "world/worldmap.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::Timeline;

namespace {

// Gives 0 when the lock fails, the same value as a black pixel. The pitch counts bytes, so the row
// offset is added to a BYTE pointer before the cast to 16-bit pixels. x and y are not checked and
// must lie on the screen.
uint16_t FrontPixel(int x, int y) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!DD_LockFrontScreen(&desc)) return 0;
    const uint16_t v = reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
    DD_UnlockFrontScreen();
    return v;
}

// Share of a grid of sample points where the front buffer shows the pack picture's pixel.
double BackgroundShare(const char* pack, const char* name) {
    CBmpPak pak;
    pak.SetPak(pack);
    const BYTE* rows = pak.LoadBmp(name);
    // A picture that fails to load or is not 640x480 counts as no match at all, so the caller's
    // threshold fails instead of the loop reading past the rows.
    if (rows == nullptr || pak.GetWidth() != 640 || pak.GetHeight() != 480) return 0;
    const int pitch = CBmpPak::RowBytes(640);
    int same = 0, all = 0;
    // Starting at 4 in steps of 16 gives 30 rows of 40 points, 1200 samples in all.
    for (int y = 4; y < 480; y += 16)
        for (int x = 4; x < 640; x += 16) {
            const BYTE* p = rows + size_t(479 - y) * pitch + x * 3;
            // Packs to 565 by dropping low bits, as the front buffer holds it: red 50, green 100,
            // blue 200 become 6, 25 and 25, which pack to 13113.
            const uint16_t want = uint16_t((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | (p[0] >> 3));
            ++all;
            same += FrontPixel(x, y) == want;
        }
    return double(same) / all;
}

// Distance from a point to the segment a-b.
double ToSegment(POINT p, POINT a, POINT b) {
    // Projects p onto the line through a and b, where t is 0 at a and 1 at b. The two ends must
    // differ, or the division has a zero divisor.
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    // Clamping makes the nearer end count for points beyond the segment: for (0,0)-(10,0) and the
    // point (13,4), t drops from 1.3 to 1 and the distance is 5.
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Runs the game from inside the demo data folder, since the maps and packs are opened by relative
// paths. The path cache is flushed after each change of folder, so that nothing resolved against
// the old one lingers.
class WorldMapRun : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        // Static, so the data set is built once for the process and shared by later tests of this
        // fixture.
        static const fs::path data = demotest::BuildShared("e2e-data");
        hl::Reset();
        hl::SetDebugEcho(false);
        plat::ddtest::Reset();
        fs::current_path(data);
        plat::FlushPathCache();
        if (g_GameState == nullptr) g_GameState = new CGameState;
    }
    void TearDown() override {
        // The run is ended while the data folder is still current; only then are the folder and
        // the platform state put back.
        testsupport::EndGameRun();
        fs::current_path(m_previous);
        plat::FlushPathCache();
        plat::ddtest::Reset();
        hl::Reset();
    }
    fs::path m_previous;
};

}  // namespace

// A timer callback drives the run as a state machine: each tick looks at the scene, does at most
// one step's work and returns to the game loop. The callback only records what it saw; nearly all
// checks come after the loop has ended.
TEST_F(WorldMapRun, FromTheVillageOverTheWorldMapToTheFieldAndBack) {
    const std::unique_ptr<MAP_Struct> field = MAP_ReadFile("Map\\Field.map");
    ASSERT_NE(field, nullptr);

    // The checks after the run compare steps with >=, so the enumerators must stay in the order
    // the run passes through them.
    enum Step { kStart, kWalkSouth, kOnWorldMap, kSteer, kSpace, kTravel, kInField, kWalkOut, kDone };
    Step step = kStart;
    uint64_t since = 0;
    // What the run saw.
    double background = 0;
    POINT figureAtOpen{-1, -1};
    int hotAtOpen = -1, presses = 0, travelSamples = 0, offRoute = 0, cursorMoved = 0, busyFrames = 0;
    bool dialogShown = false, dialogDrawn = false;
    std::string mapAfter, musicAfter;
    bool musicOpen = false, worldMapGone = false;
    POINT cells[2]{};
    int stateAfter = -1, hotAtReturn = -1;
    POINT figureAtReturn{-1, -1};
    // The world map's points count from 1, so places[0] is point 1, the village, and places[2] is
    // point 3, the field.
    POINT places[4]{};
    POINT cursorAtSpace{};

    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });  // New Game
    t.Every(30, [&] {
        const uint64_t now = hl::Now();
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& scene = *g_pScene;
        CWorldMap* wm = scene.GetWorldMap();
        const int state = scene.GetState().GetState();
        switch (step) {
            case kStart:
                if (scene.GetScript().IsRunning()) return;
                // The key stays down across ticks until the world map opens and the matching key
                // up is sent.
                hl::InjectKeyDown(VK_DOWN);  // south, along the lane
                step = kWalkSouth;
                return;
            case kWalkSouth:
                if (state != CSceneState::WORLDMAP || wm == nullptr) return;
                hl::InjectKeyUp(VK_DOWN);
                figureAtOpen = wm->GetRolePos();
                hotAtOpen = wm->GetHotScene();
                for (int i = 0; i < 4; ++i) places[i] = POINT{wm->GetPoint(i + 1).x, wm->GetPoint(i + 1).y};
                since = now;
                step = kOnWorldMap;
                return;
            case kOnWorldMap:
                // Once the transition is over, the world map's own picture fills the screen.
                if (now < since + 1500 || scene.GetSwitch().IsRunning()) return;
                background = BackgroundShare("Map\\WorldMapPic.GD", "WorldMap");
                since = now;
                step = kSteer;
                return;
            case kSteer: {
                const POINT c = wm->GetCursor(), goal = places[2];
                // Both conditions matter: the place must be selected and the cursor must sit
                // exactly on its point.
                if (wm->GetSelected() == 3 && c.x == goal.x && c.y == goal.y) {
                    since = now;
                    step = kSpace;
                    return;
                }
                // A press moves the cursor on its message and again on the frame's held key;
                // a cursor snapped onto a place comes back to it on the frame after.
                if (now < since + 100) return;
                since = now;
                const int dx = goal.x - c.x, dy = goal.y - c.y;
                // Moves along the axis with the longer way to go, horizontal on a tie: with dx 30
                // and dy -40 it presses Up.
                hl::PressKey(std::abs(dx) >= std::abs(dy) ? (dx > 0 ? VK_RIGHT : VK_LEFT) : (dy > 0 ? VK_DOWN : VK_UP));
                ++presses;
                return;
            }
            case kSpace: {
                if (now < since + 300) return;
                dialogShown = wm->IsNameShown() != 0;
                // The name panel covers the map where it stands.
                const POINT at = wm->GetNameDialog().GetPosition();
                int w = 0, h = 0;
                wm->GetNameDialog().GetSize(&w, &h);
                // Compares a pixel 5 inside the panel's left edge with one just past its right
                // edge, at half height: for a panel at x 100 and 80 wide, columns 105 and 184.
                dialogDrawn = w > 0 && FrontPixel(at.x + 5, at.y + h / 2) != FrontPixel(at.x + w + 4, at.y + h / 2);
                cursorAtSpace = wm->GetCursor();
                hl::PressKey(VK_SPACE);
                step = kTravel;
                return;
            }
            case kTravel:
                if (state == CSceneState::WORLDMAP && wm != nullptr) {
                    // Ticks before the figure sets off are not sampled.
                    if (!wm->IsBusy()) return;
                    ++busyFrames;
                    const POINT f = wm->GetRolePos();
                    ++travelSamples;
                    // The route runs from point 1 through point 2 to point 3, so the nearer of the
                    // two roads counts, with 1.5 pixels allowed for rounding to whole pixels.
                    if (std::min(ToSegment(f, places[0], places[1]), ToSegment(f, places[1], places[2])) > 1.5) ++offRoute;
                    if (wm->GetCursor().x != cursorAtSpace.x || wm->GetCursor().y != cursorAtSpace.y) ++cursorMoved;
                    hl::PressKey(VK_LEFT);  // ignored on the way
                    return;
                }
                // Reached on the first tick after the world map state ends, so these values show
                // the field as the party arrives.
                stateAfter = state;
                mapAfter = scene.GetMap().szMapFile;
                musicAfter = scene.GetMusicName();
                musicOpen = scene.GetMusicPlayer()->GetGraph() != nullptr;
                worldMapGone = wm == nullptr;
                for (int i = 0; i < 2; ++i) cells[i] = scene.GetRoleCell(i);
                since = now;
                step = kInField;
                return;
            case kInField:
                if (now < since + 1000 || scene.GetScript().IsRunning()) return;
                hl::InjectKeyDown(VK_DOWN);  // onto the path out to the world map
                step = kWalkOut;
                return;
            case kWalkOut:
                if (state != CSceneState::WORLDMAP || wm == nullptr) return;
                hl::InjectKeyUp(VK_DOWN);
                hotAtReturn = wm->GetHotScene();
                figureAtReturn = wm->GetRolePos();
                step = kDone;
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                return;
            case kDone: return;
        }
    });
    // A run that gets stuck is ended here, and the step it reached tells the checks below where it
    // stopped.
    t.At(90000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_GE(step, kOnWorldMap) << "the south exit never opened the world map";
    EXPECT_EQ(hotAtOpen, 1);
    EXPECT_EQ(figureAtOpen.x, places[0].x);
    EXPECT_EQ(figureAtOpen.y, places[0].y);
    EXPECT_GT(background, 0.6) << "the world map's picture is not on the screen";
    ASSERT_GE(step, kSpace) << "the cursor never reached the field";
    EXPECT_LT(presses, 150);
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(dialogDrawn);
    ASSERT_GE(step, kInField) << "the party never arrived";
    // Without enough samples, the two zero counts below would pass without proving anything.
    EXPECT_GT(travelSamples, 20);
    EXPECT_EQ(offRoute, 0) << "the figure left the roads";
    EXPECT_EQ(cursorMoved, 0) << "keys moved the cursor on the way";
    EXPECT_EQ(stateAfter, CSceneState::MAP);
    EXPECT_EQ(mapAfter, "Map\\Field.map");
    EXPECT_TRUE(worldMapGone);
    EXPECT_EQ(musicAfter, "Music\\Field.mp3");
    EXPECT_TRUE(musicOpen);
    for (int i = 0; i < 2; ++i) {
        // The expected cells come from the map file's entry 0, one place for each of the first two
        // roles, so a changed map needs no change here.
        EXPECT_EQ(cells[i].x, field->Entries[0].Places[i].nCellX) << i;
        EXPECT_EQ(cells[i].y, field->Entries[0].Places[i].nCellY) << i;
    }
    ASSERT_EQ(step, kDone) << "the field's path never brought the world map back";
    EXPECT_EQ(hotAtReturn, 3);
    EXPECT_EQ(figureAtReturn.x, places[2].x);
    EXPECT_EQ(figureAtReturn.y, places[2].y);
    // rfind from position 0 matches only at the start of the text, so just the boxes that begin
    // with "Assert(" fail the test.
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

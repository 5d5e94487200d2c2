// The scene with a world map: opening it from a map, entering a place when it asks (the
// world map deleted inside its own message), the failures on either side, the keys it gets
// from the held-key flags, and what a new game, the destructor and a saved game do with it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "lib/map_writer.h"
#include "lib/media_writer.h"
#include "media/dmapi.h"
#include "core/keyflags.h"
#include "support/scratch_dir.h"
#include "worldmap_fixture.h"

namespace {

namespace hl = plat::headless;

// Message 3024 is counted before it is handed to the scene, so the count rises even when the scene
// then fails to load the place. PlayUntilEntered relies on that to end its loop in both outcomes.
// The scene may delete the world map inside this call, so nothing here touches it afterwards.
LRESULT SceneWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 3024) {
        ++wmtest::g_enterCount;
        return g_pScene != nullptr ? g_pScene->OnMessage(hWnd, msg, wParam, lParam) : 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Every test starts with roles 1 and 2 in the party, places 1 to 3 usable and Map\A.map loaded at
// entry 0, on its own window whose procedure passes message 3024 to the scene.
class SceneWorldMap : public roletest::RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        // The window has to be the main window before a test opens the world map: GoToField and
        // the message that asks to enter a place both go through it.
        m_sceneWindow = std::make_unique<testsupport::TestWindow>("SceneWorldMapWindow", SceneWndProc);
        DD_SetMainWindow(m_sceneWindow->Handle());
        wmtest::g_enterCount = 0;
        wmtest::WritePictures();
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
        roletest::WriteCharacterFile({roletest::Role(1), roletest::Role(2)});
        kt::BmpPackDesc pics;
        // 320 x 240 pixels cover exactly the 20 x 15 cells that WriteMap gives each map, at 16
        // pixels a cell.
        pics.entries.push_back({"Small", kt::Picture(320, 240, {10, 20, 30})});
        ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
        const kt::PcmAudio tune = kt::SynthTune({{440, 2.0}});
        for (const char* m : {"Music/A.mp3", "Music/B.mp3", "Music/WorldMap.mp3"}) ASSERT_TRUE(kt::WriteMp3(m, tune));
        WriteMap("Map/A.map", "Music\\A.mp3", {{3, 3}, {4, 3}});
        WriteMap("Map/B.map", "Music\\B.mp3", {{7, 8}, {8, 8}});
        kt::WorldMapDesc w = wmtest::BaseDesc();
        w.music = "Music\\WorldMap.mp3";
        ASSERT_TRUE(kt::WriteWorldMapIni("Map/WorldMap.ini", w));
        plat::FlushPathCache();
        ASSERT_TRUE(Scene().AddRole(1, TRUE));
        ASSERT_TRUE(Scene().AddRole(2, TRUE));
        for (int i = 1; i <= 3; ++i) Scene().SetWorldMapPointUsable(i);
        // Loaded last, since the files, the characters and the party must be there first: the
        // entry's cells are handed out to the members, the leader on (3,3) and the second role on
        // (4,3).
        ASSERT_TRUE(Scene().LoadScene("Map\\A.map", 0));
    }
    void TearDown() override {
        KEYFLAG_ClearAll();
        CUISurface::SetPackFile("");
        RoleTest::TearDown();
        // The window goes last, so the handle given to DD_SetMainWindow stays valid while the base
        // class tears down.
        m_sceneWindow.reset();
    }

    // A 20 x 15 map with its music and entry 0 on the given cells.
    static void WriteMap(const char* path, const char* music, std::vector<std::pair<int, int>> cells) {
        kt::MapDesc m;
        m.name = path;
        m.picPack = "Map\\Pic.GD";
        m.background = "Small";
        m.music = music;
        m.SetSize(20, 15);
        kt::MapEntryDesc e;
        for (auto [x, y] : cells) e.places.push_back({x, y});
        m.entries.push_back(e);
        ASSERT_TRUE(kt::WriteMapFile(path, m));
    }
    static bool Playing(CDMDevice* dev) {
        OAFilterState s = -1;
        // A timeout of 0 asks for the state without waiting. A graph still changing state answers
        // with a success code other than S_OK, so it counts as not playing, as does a missing
        // device or control.
        return dev != nullptr && dev->GetControl() != nullptr && dev->GetControl()->GetState(0, &s) == S_OK &&
               s == State_Running;
    }
    // Frames of the scene on the world map until it asks to enter (or a limit).
    void PlayUntilEntered() {
        for (int i = 0; i < 200 && wmtest::g_enterCount == 0; ++i) {
            Scene().UpdateWorldMap();
            // The update before this can enter the place and delete the world map, so the pointer
            // is fetched afresh before drawing rather than kept across the two calls.
            if (Scene().GetWorldMap() != nullptr) Scene().DrawWorldMap();
        }
        // A fatal assertion leaves only this helper, not the test that called it; the test goes on
        // with its own checks.
        ASSERT_EQ(wmtest::g_enterCount, 1);
    }
    // Cursor onto the field (place 3) and Space.
    void GoToField() {
        CWorldMap* wm = Scene().GetWorldMap();
        ASSERT_NE(wm, nullptr);
        wm->SetCursor(250, 300);
        // The selection is worked out from the cursor during an update, so one must run between
        // moving the cursor and pressing Space. The key goes straight to the world map, which
        // leaves no held-key flag set for later frames.
        Scene().UpdateWorldMap();
        ASSERT_EQ(wm->GetSelected(), 3);
        wm->OnMessage(DD_GetMainWindow(), WM_KEYDOWN, VK_SPACE, 0);
    }

    std::unique_ptr<testsupport::TestWindow> m_sceneWindow;
};

TEST_F(SceneWorldMap, TheWorldMapOpensAndEntersTheChosenPlace) {
    ASSERT_TRUE(Playing(Scene().GetMusicPlayer()));
    // For a map the number picks an entry; for the world map it is the place the party comes from,
    // read back below through GetHotScene.
    ASSERT_TRUE(Scene().LoadScene("Map\\WorldMap.ini", 1));
    EXPECT_EQ(Scene().GetState().GetState(), CSceneState::WORLDMAP);
    ASSERT_NE(Scene().GetWorldMap(), nullptr);
    EXPECT_STREQ(Scene().GetMusicName(), "music\\WorldMap.mp3");
    EXPECT_FALSE(Playing(Scene().GetMusicPlayer())) << "the map's music stopped";
    EXPECT_TRUE(Playing(Scene().GetWorldMap()->GetMusic()));
    EXPECT_EQ(Scene().GetWorldMap()->GetHotScene(), 1);
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\A.map") << "the map stays until a place is entered";

    GoToField();
    PlayUntilEntered();
    EXPECT_EQ(Scene().GetWorldMap(), nullptr);
    EXPECT_EQ(Scene().GetState().GetState(), CSceneState::MAP);
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\B.map");
    // Cells (7,8) and (8,8) are entry 0 of Map\B.map as SetUp wrote it: the first goes to the
    // leader, the second to the follower.
    EXPECT_EQ(Scene().GetRoleCell(0).x, 7);
    EXPECT_EQ(Scene().GetRoleCell(0).y, 8);
    EXPECT_EQ(Scene().GetRoleCell(1).x, 8);
    EXPECT_STREQ(Scene().GetMusicName(), "Music\\B.mp3");
    EXPECT_TRUE(Playing(Scene().GetMusicPlayer()));
}

// A world map whose background or name panel does not load (missing from its pack, or a
// broken file) is refused: the log names the picture, graph mode stays on, and the party
// stays on the map with its music.
TEST_F(SceneWorldMap, AWorldMapThatDoesNotLoadLeavesTheMapPlaying) {
    // The file exists and begins like a bitmap, so this case fails on the contents and not on a
    // missing name.
    testsupport::WriteBytes("worldmap/broken.bmp", "BM broken");
    struct Case {
        const char* what;
        std::function<void(kt::WorldMapDesc&)> spoil;
        const char* packFile;  // the widgets' bitmap bag while the map loads
        const char* named;     // the picture the log names
    };
    const Case cases[] = {
        {"background not in its pack", [](auto& w) { w.background = "Missing"; }, "Pictures\\bitmap.gd", "Missing"},
        {"name panel not in the bag", [](auto& w) { w.nameDialog = "worldmap\\none.bmp"; }, "Pictures\\bitmap.gd",
         "worldmap\\none.bmp"},
        {"name panel a broken file", [](auto& w) { w.nameDialog = "worldmap\\broken.bmp"; }, "",
         "worldmap\\broken.bmp"},
    };
    // Kept to compare by identity: a player rebuilt with the same tune would pass the Playing
    // check but have another graph.
    IGraphBuilder* graph = Scene().GetMusicPlayer()->GetGraph();
    for (const Case& c : cases) {
        kt::WorldMapDesc w = wmtest::BaseDesc();
        c.spoil(w);
        ASSERT_TRUE(kt::WriteWorldMapIni("Map/WorldMapBad.ini", w));
        plat::FlushPathCache();
        CUISurface::SetPackFile(c.packFile);
        hl::ClearDebugOutput();
        // Entry 1 goes with the spoiled ini, entry 9 with the well-formed one from SetUp, so the
        // second refusal does not come from the spoiled picture. The log is cleared before both
        // and read after both.
        for (int entry : {1, 9}) {
            SCOPED_TRACE(std::string(c.what) + (entry == 1 ? "" : ", entry 9"));
            EXPECT_FALSE(Scene().LoadScene(entry == 1 ? "Map\\WorldMapBad.ini" : "Map\\WorldMap.ini", entry));
            EXPECT_TRUE(DD_IfGraphInitialized());
            EXPECT_EQ(Scene().GetState().GetState(), CSceneState::MAP);
            EXPECT_EQ(Scene().GetWorldMap(), nullptr);
            EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\A.map");
            EXPECT_EQ(Scene().GetMusicPlayer()->GetGraph(), graph);
            EXPECT_TRUE(Playing(Scene().GetMusicPlayer()));
            EXPECT_STREQ(Scene().GetMusicName(), "Music\\A.mp3");
        }
        const std::string said = hl::DebugOutput();
        EXPECT_NE(said.find("WorldMapBad.ini"), std::string::npos) << c.what;
        EXPECT_NE(said.find(c.named), std::string::npos) << c.what << ": " << said;
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
    }
    // The bag asserts on a name it lacks; no box ends graph mode.
    for (const std::string& box : TakeBoxes()) EXPECT_EQ(box.find("DirectX ERROR"), std::string::npos) << box;
}

TEST_F(SceneWorldMap, APlaceWhoseMapDoesNotLoadBringsThePartyBack) {
    std::filesystem::remove("Map/B.map");
    plat::FlushPathCache();
    const POINT leader = Scene().GetRoleCell(0);
    ASSERT_TRUE(Scene().LoadScene("Map\\WorldMap.ini", 1));
    GoToField();
    // Cleared only now, so that a mention of Map\B.map in the log can come only from the attempt
    // to enter it.
    hl::ClearDebugOutput();
    PlayUntilEntered();
    EXPECT_EQ(Scene().GetWorldMap(), nullptr);
    EXPECT_EQ(Scene().GetState().GetState(), CSceneState::MAP);
    EXPECT_NE(hl::DebugOutput().find("Map\\B.map"), std::string::npos);
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\A.map");
    EXPECT_EQ(Scene().GetRoleCell(0).x, leader.x);
    EXPECT_STREQ(Scene().GetMusicName(), "Music\\A.mp3");
    EXPECT_TRUE(Playing(Scene().GetMusicPlayer()));
}

TEST_F(SceneWorldMap, HeldKeysReachTheWorldMapOneAFrame) {
    ASSERT_TRUE(Scene().LoadScene("Map\\WorldMap.ini", 1));
    CWorldMap* wm = Scene().GetWorldMap();
    wm->SetCursor(400, 400);
    // Both flags are set, yet a frame hands on one key: Left moves x from 400 to 395, then to 391,
    // and Up never gets its turn.
    g_KeyLeft = 1;
    g_KeyUp = 1;
    Scene().DrawWorldMap();
    EXPECT_EQ(wm->GetCursor().x, 395) << "Left only, with the first step";
    EXPECT_EQ(wm->GetCursor().y, 400);
    Scene().DrawWorldMap();
    EXPECT_EQ(wm->GetCursor().x, 391) << "the flags stay set";
    // Left and Up are still held; Space takes the frame's one key, so the cursor stays at 391.
    g_KeySpace = 1;
    Scene().DrawWorldMap();
    EXPECT_EQ(wm->GetCursor().x, 391) << "Space first";
}

TEST_F(SceneWorldMap, ANewGameAndTheEndOfTheSceneLetTheWorldMapGo) {
    ASSERT_TRUE(Scene().LoadScene("Map\\WorldMap.ini", 1));
    Scene().Reset();
    EXPECT_EQ(Scene().GetWorldMap(), nullptr);
    EXPECT_EQ(Scene().GetState().GetState(), CSceneState::MAP);
    // SetUp made place 1 usable, so 0 here shows that the reset cleared it.
    EXPECT_EQ(Scene().GetWorldMapPoint(1), 0);
    // The scene itself goes with a world map held (the sanitizer sees no leak).
    ASSERT_TRUE(Scene().LoadScene("Map\\WorldMap.ini", 1));
}

TEST_F(SceneWorldMap, StoryCommandsOpenPlacesAndSavedGamesKeepThem) {
    // Clears the places SetUp made usable, so that only the commands below count.
    Scene().Reset();
    ASSERT_TRUE(Scene().AddRole(1, TRUE));
    ASSERT_TRUE(Scene().LoadScene("Map\\A.map", 0));
    // Places run from 0 to 29. Number 29 is the last valid one, 30 lies just past the end and must
    // change none of them, and 7 is opened and closed again, which leaves only 4 and 29 set.
    for (const char* line : {"SetWorldMapPointUsable(4)", "SetWorldMapPointUsable(29)", "SetWorldMapPointUsable(30)",
                             "SetWorldMapPointUsable(7)", "SetWorldMapPointUnUsable(7)"}) {
        Scene().GetScript().RunCommand(line);
        Scene().GetScript().Run();  // the command's run ends
    }
    int32_t want[30] = {};
    want[4] = want[29] = 1;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Scene().GetWorldMapPoint(i), want[i]) << i;
    ASSERT_TRUE(Scene().SaveGame(1));
    // Wipes the places between saving and loading, so the values checked next can only come from
    // the saved game.
    Scene().Reset();
    ASSERT_TRUE(Scene().LoadGame(1));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Scene().GetWorldMapPoint(i), want[i]) << i;
}

}  // namespace

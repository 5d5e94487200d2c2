// The whole game on the demo data set: the entry with its full-screen question, the title
// intro played by its script and the start menu after it, with the front buffer checked
// as the frames go by. Runs on the headless host; the fake clock is moved by the frame cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "demo/demo_fixture.h"
#include "media/dsapi.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "menu/savemenu.h"
#include "menu/startmenu.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "core/cbmppak.h"
#include "core/gameglobals.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "support/dev_console.h"
#include "support/game_run.h"
#include "support/pack_picture.h"
#include "support/save_slot.h"
#include "support/scratch_dir.h"
#include "support/timeline.h"
#include "media/dmapi.h"
#include "world/human.h"
#include "world/mapfile.h"
#include "world/rolerecord.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace fs = std::filesystem;
using testsupport::Timeline;

namespace {

using testsupport::CountFront;
using testsupport::ForFrontPixels;
using testsupport::LoadPackPicture;
using testsupport::Picture565;
using testsupport::To565;

std::vector<uint16_t> Samples() {
    std::vector<uint16_t> out;
    ForFrontPixels([&](int, int, uint16_t v) { out.push_back(v); });
    return out;
}

// Share of the sample points at which the front buffer holds the picture's pixel.
double MatchWith(const Picture565& pic) {
    int same = 0, all = 0;
    ForFrontPixels([&](int x, int y, uint16_t v) {
        ++all;
        if (x < pic.width && y < pic.height && pic.pixels[size_t(y) * pic.width + x] == v) ++same;
    });
    return all ? double(same) / all : 0;
}

double BlackShare() {
    int black = 0, all = 0;
    ForFrontPixels([&](int, int, uint16_t v) {
        ++all;
        black += v == 0;
    });
    return all ? double(black) / all : 0;
}

class TitleRun : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        static const fs::path data = demotest::BuildShared("e2e-data");
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        // A copy of its own: other tests' games write into the shared set (saves, logs, the
        // start menu's marker file), and the start menu counts its rows from what it finds.
        m_copy = fs::temp_directory_path() / ("kel-e2e-title-" + std::to_string(getpid()));
        fs::remove_all(m_copy);
        fs::copy(data, m_copy, fs::copy_options::recursive);
        fs::remove_all(m_copy / "Save");
        for (const auto& entry : fs::directory_iterator(m_copy / "Misc"))
            if (strcasecmp(entry.path().filename().c_str(), "QEL.BIN") == 0) fs::remove(entry.path());
        fs::current_path(m_copy);
        plat::FlushPathCache();
        m_sky = LoadPackPicture("Programm.GD", "Pictures\\Title\\IntroSky0.bmp");
        ASSERT_EQ(m_sky.width, 640);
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

    static int Title() { return g_pTitle != nullptr ? g_pTitle->GetState() : -1; }

    Picture565 m_sky;
    fs::path m_previous, m_copy;
};

// The title run whose copy of the data set holds a saved game in slot 4.
class TitleRunWithSave : public TitleRun {};

// Slot 4 as a save writes it.
void WriteSlot4(const char* mapFile, const std::vector<int32_t>& members, int32_t money) {
    testsupport::WriteSlot(4, testsupport::SlotBytes(mapFile, members, money));
}

}  // namespace

TEST_F(TitleRun, IntroPlaysToTheStartMenuAndQuitEndsTheGame) {
    plat::headless::PushMessageBoxAnswer(IDNO);
    Timeline t;
    double blackEarly = 0, bestSky = 0, menuBlack = 1;
    std::vector<uint16_t> onNewGame, onQuit;
    uint64_t menuAt = 0, menuAgainAt = 0;
    int step = 0;
    // Menus read held keys once a frame: a press lasts a few frames, as a player's does.
    uint64_t releaseAt = 0;
    int held = 0;
    auto press = [&](int vk, uint64_t now) {
        plat::headless::InjectKeyDown(vk);
        held = vk;
        releaseAt = now + 100;
    };
    t.At(300, [&] { blackEarly = BlackShare(); });
    // The intro, then the start menu: from New Game down to Quit.
    t.Every(100, [&] {
        const uint64_t now = plat::headless::Now();
        if (held != 0 && now >= releaseAt) {
            plat::headless::InjectKeyUp(held);
            held = 0;
            return;
        }
        if (held != 0) return;
        if (Title() == CTitle::INTRO) bestSky = std::max(bestSky, MatchWith(m_sky));
        if (menuAt == 0 && Title() == CTitle::START_MENU) menuAt = now;
        if (menuAt == 0 || now < menuAt + 1500) return;
        switch (step) {
            case 0:
                menuBlack = BlackShare();
                EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_START_OR_SAVE);
                EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
                menuAgainAt = now - 1500;
                step = 2;
                break;
            default:
                if (step >= 2 && step <= 4 && now >= menuAgainAt + 1500 + 200 * (step - 2)) {
                    if (step == 2) onNewGame = Samples();
                    press(VK_DOWN, now);
                    ++step;
                } else if (step == 5 && now >= menuAgainAt + 2500) {
                    onQuit = Samples();
                    press(VK_RETURN, now);
                    ++step;
                }
                break;
        }
    });
    // Only if the menu never let the player out.
    t.At(60000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    const uint64_t endedAt = plat::headless::Now();
    t.Stop();

    auto boxes = plat::headless::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "使用全屏幕方式运行游戏么？");
    EXPECT_FALSE(plat::IsFullScreen());
    // The intro starts on a black screen, shows the dusk sky, and ends by itself.
    EXPECT_GT(blackEarly, 0.99);
    EXPECT_GT(bestSky, 0.6) << "the sky of the intro never filled the screen";
    EXPECT_GT(menuAt, 5000u);
    EXPECT_LT(menuAt, 30000u);
    // The start menu shows, and its cursor moved from New Game down to Quit.
    EXPECT_LT(menuBlack, 0.5);
    ASSERT_EQ(onNewGame.size(), onQuit.size());
    EXPECT_NE(onNewGame, onQuit);
    EXPECT_EQ(step, 6);
    EXPECT_LT(endedAt, 60000u) << "Quit on the start menu did not end the game";
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
    EXPECT_EQ(g_pTitle, nullptr);
    EXPECT_EQ(g_GameMenu, nullptr);
    EXPECT_FALSE(DD_IfGraphInitialized());
}

TEST_F(TitleRun, EscSkipsTheIntro) {
    Timeline t;
    uint64_t menuAt = 0;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.Every(30, [&] {
        if (menuAt == 0 && Title() == CTitle::START_MENU) {
            menuAt = plat::headless::Now();
            EXPECT_FALSE(g_pTitle->GetScript().IsRunning());
        }
    });
    t.At(3000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    EXPECT_GE(menuAt, 1500u);
    EXPECT_LT(menuAt, 1600u);
}

// A run in the same process after one that ended inside a menu (tests, the soak) starts
// with no menu open, as a fresh process does.
TEST_F(TitleRun, AMenuTheRunBeforeLeftOpenIsForgotten) {
    g_MenuStatus.SetState(MENU_STATE_SYSTEM, nullptr);
    g_MenuStatus.SetState(MENU_STATE_COMBAT, nullptr);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    Timeline t;
    int state = -1, previous = -1;
    bool startMenu = false;
    t.At(500, [&] {
        state = g_MenuStatus.GetState();
        previous = g_MenuStatus.GetPrevState();
    });
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(2500, [&] { startMenu = g_MenuStatus.GetState() == MENU_STATE_START_OR_SAVE; });
    t.At(3000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    EXPECT_EQ(state, MENU_STATE_NONE);
    EXPECT_EQ(previous, 0);
    EXPECT_TRUE(startMenu);
}

TEST_F(TitleRun, QuickTapsBetweenFramesMoveTheStartMenu) {
    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    // Each key goes down and up before the next frame reads the held keys.
    for (uint64_t at : {3000, 3200, 3400}) t.At(at, [] { plat::headless::PressKey(VK_DOWN); });
    t.At(3600, [] { plat::headless::PressKey(VK_RETURN); });
    t.At(8000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    const uint64_t endedAt = plat::headless::Now();
    t.Stop();
    EXPECT_LT(endedAt, 4000u) << "three taps down and Enter pick Quit";
}

TEST_F(TitleRunWithSave, LoadListShowsTheSavedPlaceAndBothMembers) {
    WriteSlot4("Map\\Village.map", {1, 2}, 250);
    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(3000, [] { plat::headless::PressKey(VK_DOWN); });    // to the load item
    t.At(3200, [] { plat::headless::PressKey(VK_RETURN); });  // the load list opens
    for (uint64_t at : {4500, 4700, 4900}) t.At(at, [] { plat::headless::PressKey(VK_DOWN); });
    std::string place;
    CBmpAni* figures[2] = {};
    POINT list{};
    int hero = 0, maid = 0, heroElsewhere = 0;
    t.At(6000, [&] {
        ASSERT_NE(g_GameMenu, nullptr);
        CStartMenu* menu = g_GameMenu->GetStartMenu();
        ASSERT_NE(menu, nullptr);
        CSaveMenu* load = menu->GetLoadList();
        ASSERT_EQ(load->GetList()->GetCursor(), 3);
        place = load->GetSlotText(3, 0);
        figures[0] = load->GetFigure(3, 0, TRUE);
        figures[1] = load->GetFigure(3, 1, TRUE);
        // The figures of row 3 stand at (list + 60 + 60 k, list + 90 + 3 x 118), feet down:
        // the two members' clothes show there, and nowhere in the rows above.
        list = load->GetList()->GetDialog()->GetPosition();
        const int y = list.y + 90 + 3 * 118;
        hero = CountFront(list.x + 40, y - 50, list.x + 90, y + 20, To565(50, 90, 170));
        maid = CountFront(list.x + 100, y - 50, list.x + 150, y + 20, To565(200, 70, 90));
        heroElsewhere = CountFront(list.x, list.y, list.x + 640, y - 80, To565(50, 90, 170));
    });
    t.At(6500, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    EXPECT_EQ(place, "存盘地点：青石村");
    EXPECT_NE(figures[0], nullptr);
    EXPECT_NE(figures[1], nullptr);
    EXPECT_GT(hero, 20) << "the hero's figure is not on the slot's row";
    EXPECT_GT(maid, 20) << "the companion's figure is not on the slot's row";
    EXPECT_EQ(heroElsewhere, 0);
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// New Game plays the opening script into the village; a slot saved from the developer
// console is written whole, and a second run of the game loads it from the Load list.
TEST_F(TitleRunWithSave, NewGameReachesTheVillageAndASavedSlotLoadsInTheNextRun) {
    const std::unique_ptr<MAP_Struct> village = MAP_ReadFile("Map\\Village.map");
    ASSERT_NE(village, nullptr);
    const MAP_Place* entry = village->Entries[0].Places;

    struct Seen {
        std::string map;
        POINT cells[2]{};
        int members = 0, money = -1, started = 0;
    };
    auto look = [](Seen& s) {
        s.map = g_pScene->GetMap().szMapFile;
        s.members = g_pScene->GetParty().GetMemberCount();
        s.money = g_pScene->GetParty().GetMoney();
        for (int i = 0; i < 2; ++i) s.cells[i] = g_pScene->GetRoleCell(i);
        for (const SCRIPT_FLAG& f : g_ScriptFlags)
            if (std::string(f.szName) == "Started") s.started = f.nValue;
    };

    // First run: New Game, then "/Script GameSave(1)" on the console.
    Seen played;
    bool opened = false, musicOpen = false, cellsAlone = true;
    int villagers[3] = {};
    uint64_t readyAt = 0;
    int step = 0;
    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(3000, [] { plat::headless::PressKey(VK_RETURN); });  // New Game
    t.Every(100, [&] {
        const uint64_t now = plat::headless::Now();
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        if (readyAt == 0) {
            if (g_pScene->GetScript().IsRunning()) return;
            readyAt = now;
            opened = true;
            look(played);
            musicOpen = g_pScene->GetMusicPlayer()->GetGraph() != nullptr;
            for (int i = 0; i < 3; ++i)
                villagers[i] = g_pScene->GetRole(10 + i) != nullptr ? g_pScene->GetRole(10 + i)->GetId() : 0;
            for (int slot = 0; slot < SCENE_ROLES; ++slot) {
                const POINT c = g_pScene->GetRoleCell(slot);
                if (c.x >= 0 && g_pScene->GetCell(c.x, c.y)->nOccupant != slot) cellsAlone = false;
            }
            return;
        }
        if (step == 0 && now >= readyAt + 500) {
            testsupport::OpenConsole();
            ++step;
        } else if (step == 1 && now >= readyAt + 1000) {
            plat::headless::TypeText("/Script GameSave(1)");
            plat::headless::PressKey(VK_RETURN);
            ++step;
        } else if (step == 2 && now >= readyAt + 1500) {
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            ++step;
        }
    });
    t.At(40000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_TRUE(opened) << "the opening script never ended in game mode 1";
    EXPECT_EQ(played.map, "Map\\Village.map");
    EXPECT_EQ(played.members, 2);
    EXPECT_EQ(played.started, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(played.cells[i].x, entry[i].nCellX);
        EXPECT_EQ(played.cells[i].y, entry[i].nCellY);
    }
    EXPECT_EQ(villagers[0], 201);
    EXPECT_EQ(villagers[1], 202);
    EXPECT_EQ(villagers[2], 203);
    EXPECT_TRUE(cellsAlone) << "a role's cell names another slot";
    EXPECT_TRUE(musicOpen) << "the village's music is not open";
    EXPECT_EQ(step, 3);
    ASSERT_TRUE(fs::exists("Save/SaveFile1"));
    EXPECT_TRUE(fs::exists("Save/File1.dat"));
    EXPECT_TRUE(fs::exists("Save/FoodFile1"));
    testsupport::ExpectNoSaveLeftovers();

    // Second run: the Load list's first slot.
    testsupport::RestartGameRun();
    Seen loaded;
    Timeline t2;
    t2.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t2.At(3000, [] { plat::headless::PressKey(VK_DOWN); });    // to the load item
    t2.At(3200, [] { plat::headless::PressKey(VK_RETURN); });  // the load list opens
    t2.At(4500, [] { plat::headless::PressKey(VK_RETURN); });  // slot 1
    t2.At(6500, [&] {
        if (g_GameState->GetState() == CGameState::SCENE) look(loaded);
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t2.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t2.Stop();
    EXPECT_EQ(loaded.map, played.map);
    EXPECT_EQ(loaded.members, played.members);
    EXPECT_EQ(loaded.money, played.money);
    EXPECT_EQ(loaded.started, 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.cells[i].x, played.cells[i].x);
        EXPECT_EQ(loaded.cells[i].y, played.cells[i].y);
    }
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The scene's messages by state: Esc and the quick save and load keys on the map, what menus
// and battles report when they finish, the end screen's keys, battles started by the story,
// and the map's music going round under a menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "lib/media_writer.h"
#include "lib/script_writer.h"
#include "media/dmapi.h"
#include "core/menustate.h"
#include "play_fixture.h"
#include "core/flipenable.h"
#include "core/gamestate.h"
#include "core/input.h"

namespace {

namespace hl = plat::headless;
namespace fs = std::filesystem;
using namespace playtest;

// Sends messages to the main window and checks the scene right after, since SendMessage returns
// only once the message is handled. The game state and the menu status are globals that outlive a
// test, so each test starts by resetting them.
class SceneMessage : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // Made only when there is none yet; m_ownState records this, so TearDown deletes no game
        // state that somebody else made.
        if (g_GameState == nullptr) {
            g_GameState = new CGameState;
            m_ownState = true;
        }
        g_GameState->SetState(CGameState::SCENE);
        g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
        // The tune is short on purpose: the music test advances the clock by 600 ms to get past
        // its end.
        ASSERT_TRUE(kt::WriteMp3("Music/Map.mp3", kt::SynthTune({{440, 0.5}})));
        plat::FlushPathCache();
    }
    void TearDown() override {
        g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
        if (m_ownState) {
            delete g_GameState;
            g_GameState = nullptr;
        }
        PlayTest::TearDown();
    }
    static LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(DD_GetMainWindow(), msg, wParam, lParam);
    }
    static void KeyUp(int vk) { Send(WM_KEYUP, static_cast<WPARAM>(vk), 0); }
    // Sets the state alone and opens no menu, so a test can send a menu's closing message itself.
    void EnterMenuState() { Scene().GetState().SetState(CSceneState::MENU); }
    static bool SlotExists(int n) { return fs::exists("Save/SaveFile" + std::to_string(n)); }
    static kt::MapDesc MusicMap() {
        kt::MapDesc m = BaseMap();
        m.music = "Music\\Map.mp3";
        return m;
    }
    bool m_ownState = false;
};

TEST_F(SceneMessage, EscOpensNoSystemMenuWhileThereIsNoneNorDuringAScriptOrATransition) {
    Play(BaseMap(), 1);
    ASSERT_EQ(Scene().GetScript().RunCommand("SetFlag(a,1)"), 1);  // counts as a running script
    Send(WM_GAME_KEY, GAMEKEY_ESC, GAMEKEY_NEW_PRESS);
    EXPECT_EQ(State(), CSceneState::MAP);
    // Lets the pending command finish, so that only the transition stands in the way of the next
    // Esc.
    Scene().GetScript().Run();
    Scene().GetSwitch().Start("ZigZag");
    Send(WM_GAME_KEY, GAMEKEY_ESC, GAMEKEY_NEW_PRESS);
    EXPECT_EQ(State(), CSceneState::MAP);
    EndSwitch();
    Send(WM_GAME_KEY, GAMEKEY_ESC, GAMEKEY_NEW_PRESS);
    EXPECT_EQ(State(), CSceneState::MAP) << "the system menu does not exist yet";
    EXPECT_FALSE(Scene().GetSwitch().IsRunning());
}

TEST_F(SceneMessage, QuickSaveAndQuickLoadShowTheirDotsAndReplaceTheRunningGame) {
    Play(BaseMap(), 2);
    // F4 while a script runs saves nothing.
    Scene().GetScript().RunCommand("SetFlag(a,1)");
    KeyUp(VK_F4);
    EXPECT_FALSE(SlotExists(0));
    Scene().GetScript().Run();

    // Fills the front screen with 0xFFFF, so that any pixel of another value counts as drawn.
    DD_EraseFrontScreen(0xFFFF, nullptr);
    const uint64_t before = hl::Now();
    KeyUp(VK_F4);
    EXPECT_EQ(hl::Now() - before, 1200u) << "six dots, 200 ms each, through the clock";
    EXPECT_TRUE(SlotExists(0));
    EXPECT_EQ(g_bFlipEnable, 1);
    int lit = 0, dots = 0;
    DDSURFACEDESC2 desc{};
    // DirectDraw requires dwSize to be filled in before the structure is passed to a lock.
    desc.dwSize = sizeof desc;
    ASSERT_TRUE(DD_LockFrontScreen(&desc));
    for (int y = 30; y < 60; ++y) {
        // lPitch counts bytes and may be larger than the visible row, so the row's start is found
        // on a byte pointer before it is read as 16-bit pixels.
        const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch);
        // Columns 30 to 99 are counted as the text and 100 to 229 as the dots, so neither can make
        // up for the other if it is missing.
        for (int x = 30; x < 100; ++x) lit += row[x] != 0xFFFF;
        for (int x = 100; x < 230; ++x) dots += row[x] != 0xFFFF;
    }
    DD_UnlockFrontScreen();
    EXPECT_GT(lit, 20) << "the text on the front buffer";
    EXPECT_GT(dots, 6);

    // The game goes on: the leader walks, a script role and the debug grid come.
    ASSERT_TRUE(Scene().PutRoleInScene(0, 160, 160, FALSE));
    PutRole(201, 12, 12);
    Scene().ShowDebugGrid(2);
    const uint64_t again = hl::Now();
    KeyUp(VK_F5);
    EXPECT_EQ(hl::Now() - again, 1600u);
    EXPECT_EQ(Scene().GetRoleCell(0).x, 5);
    EXPECT_EQ(Scene().GetRoleCell(0).y, 5);
    EXPECT_EQ(Scene().GetRoleCell(1).x, 4);
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 2);
    EXPECT_EQ(Cell(12, 12).nOccupant, -1) << "the running game's script role is gone";
    EXPECT_EQ(Scene().GetDebugGridMode(), 0);
    EXPECT_EQ(g_bFlipEnable, 1);

    // A slot that does not load changes nothing.
    fs::remove("Save/SaveFile0");
    plat::FlushPathCache();
    // Away from the saved cell again: column 10 after the key shows that nothing was loaded.
    ASSERT_TRUE(Scene().PutRoleInScene(0, 160, 160, FALSE));
    KeyUp(VK_F5);
    EXPECT_EQ(Scene().GetRoleCell(0).x, 10);
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 2);
}

TEST_F(SceneMessage, FinishedMenusSaveSetTheHotelFlagAndGiveTheMapBack) {
    Play(BaseMap(), 1);
    struct Case {
        UINT msg;
        WPARAM w;
        LPARAM l;
        int slot;  // written; 0 none
    };
    // By this table 5127 as the menu's result saves to slot 3 and 5126 sent as a message of its
    // own saves to slot 2, while a result of 0 saves nothing.
    for (const Case& c : {Case{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, 5127, 3}, Case{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, 0, 0},
                          Case{5126, 0, 0, 2}}) {
        SCOPED_TRACE(c.msg);
        // Without this, a file from the row before would count as saved by this one.
        fs::remove_all("Save");
        plat::FlushPathCache();
        EnterMenuState();
        // Marks the keys as held, to see which flags the end of a menu clears.
        g_KeyLeft = g_KeySpace = g_KeyEnter = 1;
        Send(c.msg, c.w, c.l);
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(SlotExists(n), n == c.slot) << n;
        // The direct save message ends no menu, so only the other rows expect the map state and
        // cleared keys.
        if (c.msg == WM_MENU_FINISHED) {
            EXPECT_EQ(State(), CSceneState::MAP);
            EXPECT_EQ(g_KeyLeft, 0);
            EXPECT_EQ(g_KeySpace, 0);
            EXPECT_EQ(g_KeyEnter, 1) << "Enter and Esc keep their flags";
        }
    }
    struct Hotel {
        LPARAM l;
        int flag;
    };
    // The order matters: -1 keeps the flag as it was, so it reads 1 after the 1 and 0 after the 0.
    // The 7 shows that other values are stored as 1.
    for (const Hotel& h : {Hotel{1, 1}, Hotel{-1, 1}, Hotel{0, 0}, Hotel{-1, 0}, Hotel{7, 1}}) {
        EnterMenuState();
        Send(WM_MENU_FINISHED, MENU_STATE_HOTEL, h.l);
        EXPECT_EQ(Scene().GetHotelResult(), h.flag) << h.l;
    }
    // The system menu's end starts the transition back to the map.
    EnterMenuState();
    Send(WM_MENU_FINISHED, MENU_STATE_SYSTEM, 0);
    EXPECT_TRUE(Scene().GetSwitch().IsRunning());
}

TEST_F(SceneMessage, ABattleWonBringsTheMusicBackALostOneTheEndScreenAndItsKeysTheTitle) {
    Play(MusicMap(), 1);
    // Silences the map first, so the graph found after the battle must have been built by the
    // victory.
    Scene().StopSceneAudio();
    EnterMenuState();
    // The scene reads the outcome from the menu object, not from the message: 1 is a battle won, 0
    // one lost.
    g_GameMenu->SetCombatResult(1);
    Send(WM_MENU_FINISHED, MENU_STATE_COMBAT, 0);
    EXPECT_EQ(State(), CSceneState::MAP);
    EXPECT_NE(Scene().GetMusicPlayer()->GetGraph(), nullptr) << "the map's music again";

    struct Key {
        bool polled;  // through the input object on Update, else as a key-down message
        int vk;
    };
    for (const Key& k : {Key{false, VK_RETURN}, Key{false, VK_ESCAPE}, Key{false, VK_SPACE}, Key{true, VK_RETURN},
                         Key{true, VK_SPACE}}) {
        SCOPED_TRACE(k.vk);
        // The round before ended on the title with the start menu open, so both are set back.
        g_GameState->SetState(CGameState::SCENE);
        g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
        EnterMenuState();
        g_GameMenu->SetCombatResult(0);
        Send(WM_MENU_FINISHED, MENU_STATE_COMBAT, 0);
        ASSERT_EQ(State(), CSceneState::ENDING);
        // Other keys wait.
        Send(WM_KEYDOWN, 'A');
        Scene().Update();
        ASSERT_EQ(State(), CSceneState::ENDING);
        if (k.polled) {
            ASSERT_EQ(g_Input.Init(nullptr, DD_GetMainWindow()), 1);
            g_Input.SelectDevice();
            // The order counts: the key goes down, the input object reads it, and only then can
            // the scene's Update see it.
            hl::InjectKeyDown(k.vk);
            g_Input.Update();
            Scene().Update();
            hl::InjectKeyUp(k.vk);
            // Ends the global input object and builds a fresh one in its place, so later rounds
            // start without a device. The new object is needed because the global is destroyed
            // once more at program exit.
            g_Input.~CInputMgr();
            new (&g_Input) CInputMgr();
        } else {
            Send(WM_KEYDOWN, static_cast<WPARAM>(k.vk));
        }
        EXPECT_EQ(State(), CSceneState::MAP);
        EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_START_OR_SAVE) << "the start menu is open";
    }
    plat::headless::ClearMessageBoxes();
}

// The key that closed the screen before (the battle's end dialog, the credits) is still
// held when the end screen appears: the end screen waits until it is let go and a key is
// pressed again, whether the key is polled or comes as a message (its repeats are no press).
TEST_F(SceneMessage, TheEndScreenWaitsForAKeyPressedAfterItAppeared) {
    Play(MusicMap(), 1);
    ASSERT_EQ(g_Input.Init(nullptr, DD_GetMainWindow()), 1);
    g_Input.SelectDevice();
    // One frame: the input is read before the scene, so the scene sees this frame's keys.
    auto frame = [this] {
        g_Input.Update();
        Scene().Update();
    };
    struct Case {
        bool poster;  // the story's end, else a lost battle
        int vk;
        bool polled;
    };
    for (const Case& c : {Case{true, VK_ESCAPE, true}, Case{true, VK_ESCAPE, false}, Case{false, VK_RETURN, true},
                          Case{false, VK_RETURN, false}, Case{true, VK_SPACE, true}}) {
        SCOPED_TRACE(std::to_string(c.poster) + " " + std::to_string(c.vk) + " " + std::to_string(c.polled));
        g_GameState->SetState(CGameState::SCENE);
        g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
        // The key goes down a frame before the end screen appears, so the input object already
        // knows it as held.
        hl::InjectKeyDown(c.vk);
        frame();
        if (c.poster) {
            Scene().ShowPoster();
        } else {
            EnterMenuState();
            g_GameMenu->SetCombatResult(0);
            Send(WM_MENU_FINISHED, MENU_STATE_COMBAT, 0);
        }
        ASSERT_EQ(State(), CSceneState::ENDING);
        for (int i = 0; i < 5; ++i) frame();
        // Bit 30 of a key-down message's lParam says that the key was down before, which marks a
        // repeat.
        Send(WM_KEYDOWN, static_cast<WPARAM>(c.vk), LPARAM(1) << 30);  // the held key's repeat
        EXPECT_EQ(State(), CSceneState::ENDING) << "the key held from before ends nothing";
        hl::InjectKeyUp(c.vk);
        frame();
        EXPECT_EQ(State(), CSceneState::ENDING);
        if (c.polled) {
            hl::InjectKeyDown(c.vk);
            // Now the key is a new press. The message variant below carries an lParam of 0, so bit
            // 30 is clear and it counts as a press too.
            frame();
            hl::InjectKeyUp(c.vk);
            frame();
        } else {
            Send(WM_KEYDOWN, static_cast<WPARAM>(c.vk));
        }
        EXPECT_EQ(State(), CSceneState::MAP);
        EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
    }
    g_Input.~CInputMgr();
    new (&g_Input) CInputMgr();
    plat::headless::ClearMessageBoxes();
}

TEST_F(SceneMessage, ReturningToTheTitleFromTheSystemMenuDropsTheMapsObjectsAndSound) {
    kt::MapDesc m = MusicMap();
    m.objects.push_back({3, 3, "Obj.GD", "Well", 0, 0, 0, 0});
    Play(m, 1);
    // Makes sure the object was loaded; otherwise the null pointer after the message would prove
    // nothing.
    ASSERT_NE(Scene().GetObjectAni(0), nullptr);
    EnterMenuState();
    Send(5030);
    EXPECT_EQ(Scene().GetObjectAni(0), nullptr);
    EXPECT_EQ(Scene().GetMusicPlayer()->GetGraph(), nullptr);
    EXPECT_EQ(State(), CSceneState::MAP);
    EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_START_OR_SAVE);
    plat::headless::ClearMessageBoxes();
}

TEST_F(SceneMessage, TheMapsMusicStartsAgainWhenItEndsOnTheMapAndUnderAMenu) {
    Play(MusicMap(), 1);
    // Leaving the application pauses the music; coming back plays it on.
    auto state = [&] {
        // Starts from a value that is no filter state, so a query that fails cannot pass for
        // paused or running.
        OAFilterState f = -1;
        Scene().GetMusicPlayer()->GetControl()->GetState(0, &f);
        return f;
    };
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(state(), State_Paused);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(state(), State_Running);
    for (int state : {CSceneState::MAP, CSceneState::MENU}) {
        SCOPED_TRACE(state);
        Scene().GetState().SetState(state);
        // The second round is the proof of the restart: music that ended for good would send no
        // further notice.
        for (int round = 0; round < 2; ++round) {
            g_got.clear();
            hl::AdvanceTime(600);
            Pump();
            EXPECT_GE(std::count(g_got.begin(), g_got.end(), UINT(WM_DMDEVICE_NOTIFY)), 1) << round;
        }
    }
}

TEST_F(SceneMessage, StoryBattlesThatCannotStartResumeTheScriptInTheSameFrame) {
    Play(MusicMap(), 1);
    kt::ScriptDesc script;
    // Each battle command is followed by a flag of its own, so the flags show at which command the
    // script would have stuck.
    script.lines = {"EnterCombat(Wolves)", "SetFlag(AfterCombat,1)",
                    "EnterSpectCombat(0,0,301)", "SetFlag(AfterNothing,1)",
                    "EnterSpectCombat(9,301,302,0,0,0,0,1,2,3,4,5,6,7)", "SetFlag(AfterSpect,1)"};
    ASSERT_TRUE(kt::WriteScript("Script/Battle.scr", script));
    plat::FlushPathCache();
    hl::ClearDebugOutput();
    ASSERT_TRUE(Scene().GetScript().RunScript("Script\\Battle.scr"));
    // A single frame has to carry the script through all three battles to its end.
    Scene().Update();
    EXPECT_EQ(Flag("AfterCombat"), 1);
    EXPECT_EQ(Flag("AfterNothing"), 1);
    EXPECT_EQ(Flag("AfterSpect"), 1);
    EXPECT_FALSE(Scene().GetScript().IsRunning());
    EXPECT_EQ(State(), CSceneState::MAP);
    const std::string log = hl::DebugOutput();
    EXPECT_NE(log.find("battle not started: Wolves"), std::string::npos);
    // The log lists the six enemy numbers; the 9 that leads the command's arguments is not among
    // them.
    EXPECT_NE(log.find("battle not started: 301 302 0 0 0 0"), std::string::npos);
    EXPECT_EQ(log.find("battle not started: 0 301"), std::string::npos) << "a first enemy of 0 starts nothing";
    EXPECT_NE(Scene().GetMusicPlayer()->GetGraph(), nullptr) << "the map's music is back";
}

}  // namespace

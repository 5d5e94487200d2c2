// The whole game started on the headless host in a scratch folder: the entry, or the
// start-up alone with the window procedure driven by hand. Every run is undone afterwards
// (window, lock, display, sound, globals), so one test program can start the game again
// and again.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "lib/bmppack_writer.h"
#include "lib/script_writer.h"
#include "media/dsapi.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "core/console.h"
#include "core/flipenable.h"
#include "core/gameglobals.h"
#include "app/gamemain.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "support/game_run.h"
#include "support/menu_picture.h"
#include "support/scratch_dir.h"
#include "support/timeline.h"
#include "world/scene.h"
#include "world/scriptcmd.h"

namespace startuptest {

using testsupport::Timeline;

class GameTest : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        ResetGlobals();
        if (withStartMenuPicture)
            testsupport::WriteStartMenuPicture();
        else
            testsupport::WriteMenuPackWithout();
    }

    void TearDown() override {
        testsupport::EndGameRun();
        plat::ddtest::Reset();
        plat::headless::Reset();
    }

    // The globals as the static initialisation leaves them.
    static void ResetGlobals() {
        if (g_GameState == nullptr) g_GameState = new CGameState;
        g_GameState->SetState(CGameState::TITLE);
        g_GameState->SetState(CGameState::TITLE);
        g_bFullScreen = 0;
        g_bInitDone = 0;
        g_bAppActive = 1;
        g_bDevUnlocked = 0;
        g_bFlipEnable = 1;
        g_bShowFPS = 0;
        g_KeySequence.SetSequence("ZORBLINK");
        if (g_KeySequence.IsOn()) g_KeySequence.SetOn(0);
        g_KeyLeft = g_KeyRight = g_KeyUp = g_KeyDown = g_KeyEnter = g_KeyEsc = g_KeySpace = 0;
        g_FrameCounter.SetFrameRate(33);
    }

    // The intro script; the default one waits a second and ends.
    void WriteTitleScript(std::vector<std::string> lines = {"Sleep(1000)"}) {
        std::filesystem::create_directories(m_dir.Path() / "Script");
        kt::ScriptDesc scr;
        scr.lines = std::move(lines);
        ASSERT_TRUE(kt::WriteScript((m_dir.Path() / "Script" / "Title.scr").string(), scr));
        // The intro plays only with its pictures' pack in place (a whole one).
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Pictures\\Programm\\Intro.bmp", kt::Picture(4, 3, {0, 0, 0})});
        ASSERT_TRUE(kt::WriteBmpPack((m_dir.Path() / "Programm.GD").string(), pics));
        plat::FlushPathCache();
    }

    // Start-up with the window procedure, without the loop.
    void Init() {
        WriteTitleScript();
        ASSERT_TRUE(InitGame(nullptr, SW_SHOWNORMAL));
        ASSERT_TRUE(g_bInitDone);
    }

    static LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(g_hWndMain, msg, wParam, lParam);
    }

    // Delivers what waits in the queue, as the loop does between frames.
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    static std::vector<plat::headless::BoxRecord> BoxesCaptioned(const char* caption) {
        std::vector<plat::headless::BoxRecord> found;
        for (auto& b : plat::headless::MessageBoxes())
            if (b.caption == caption) found.push_back(b);
        return found;
    }

    static void ExpectAllReleased() {
        EXPECT_EQ(g_bInitDone, 0);
        EXPECT_EQ(g_Console, nullptr);
        EXPECT_EQ(g_MediaPlayer, nullptr);
        EXPECT_EQ(g_SoundPlayer, nullptr);
        EXPECT_EQ(g_pTitle, nullptr);
        EXPECT_EQ(g_GameMenu, nullptr);
        EXPECT_EQ(g_GameState, nullptr);
        EXPECT_FALSE(DD_IfGraphInitialized());
        EXPECT_FALSE(DS_bInitialized);
    }

    testsupport::ScratchDir m_dir;
    bool withStartMenuPicture = true;
};

}  // namespace startuptest

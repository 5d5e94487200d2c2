#include "app/title.h"

#include <cstdio>

#include "platform/files.h"

#include "draw/ddapi.h"
#include "media/dsapi.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "core/cbmppak.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "core/gamestate.h"
#include "core/input.h"
#include "app/sceneseam.h"
#include "world/scriptcmd.h"

namespace {

bool PackPresent(const char* name) {
    FILE* fp = plat::OpenFile(name, "rb");
    if (fp == nullptr) return false;
    std::fclose(fp);
    return true;
}

}  // namespace

CTitle::CTitle() : m_nState(INTRO), m_bSkipIntro(false) {
    CBmpPak pak;
    pak.SetPak("Programm.GD");
    // The intro's pictures live in this pack: a missing or damaged one would leave it a
    // black screen for its whole length, so the start menu comes at once instead.
    if (!PackPresent("Programm.GD")) {
        PrintErrorWithTime("Programm.GD is missing: the title intro is left out.\n");
        m_bSkipIntro = true;
    } else if (!pak.IsWhole()) {
        PrintErrorWithTime("Programm.GD is damaged: the title intro is left out.\n");
        m_bSkipIntro = true;
    }
    // A missing picture leaves the surface empty; the pack has reported it.
    if (const BYTE* rows = pak.LoadBmp("Pictures\\Title\\TitleBackground.bmp"))
        m_Background.LoadBuffer(pak.GetWidth(), pak.GetHeight(), rows, FALSE, 0);
    m_PressStart.Load("ProgrammAni.GD", "PressStart", 0);
    m_nState = INTRO;
    if (!m_bSkipIntro) m_Script.RunScript("Script\\Title.scr");
}

CTitle::~CTitle() { m_Background.Release(); }

void CTitle::Update() {
    if (m_nState != INTRO) return;
    if (m_bSkipIntro)
        OpenStartMenu();
    else
        m_Script.Run();
}

void CTitle::Draw() {
    switch (m_nState) {
        case INTRO: m_Script.Draw(); break;
        case PRESS_START:
            m_Background.BltToBack(0, 0);
            m_PressStart.Play(318, 440, DD_GetBackScreen(), true);
            break;
        case START_MENU:
            if (g_GameMenu != nullptr) g_GameMenu->Update();
            break;
        default: break;
    }
}

void CTitle::OpenStartMenu() {
    if (g_GameMenu != nullptr) g_GameMenu->OpenStartMenu();
    m_nState = START_MENU;
}

int CTitle::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (m_nState) {
        case INTRO:
            if (g_Input.IsKeyDown(KEYSLOT_CANCEL)) {
                m_Script.StopRunning();
                // Leave the intro before the sound: a report box from the sound layer brings
                // window messages of its own, and the key is still held for them.
                m_nState = START_MENU;
                if (g_SoundPlayer != nullptr) {
                    g_SoundPlayer->ReopenPack("SoundEffect\\QEL.GD");
                    g_SoundPlayer->Play("soundeffect\\combatsound\\selected.WAV", FALSE);
                }
                OpenStartMenu();
            } else if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
                m_Script.StopRunning();
                OpenStartMenu();
            } else if (msg == WM_SCRIPT_END) {
                OpenStartMenu();
            } else {
                m_Script.OnMessage(hWnd, msg, wParam, lParam);
            }
            break;
        case START_MENU:
            if (g_GameMenu != nullptr) g_GameMenu->OnMessage(hWnd, msg, wParam, lParam);
            if (msg == WM_MENU_FINISHED) OnMenuResult(lParam);
            break;
        default: break;
    }
    return 1;
}

void CTitle::OnMenuResult(LPARAM result) {
    switch (result) {
        case MENU_RESULT_NEW_GAME: StartGame(0); break;
        case MENU_RESULT_SECOND_START: StartGame(-1); break;
        case MENU_RESULT_QUIT: PostMessageA(DD_GetMainWindow(), WM_DESTROY, 0, 0); break;
        case MENU_RESULT_LOAD_1:
        case MENU_RESULT_LOAD_1 + 1:
        case MENU_RESULT_LOAD_1 + 2:
        case MENU_RESULT_LOAD_1 + 3: StartGame(static_cast<int>(result - MENU_RESULT_LOAD_1) + 1); break;
        default: break;
    }
}

void CTitle::StartGame(int n) {
    // Without a scene there is no game to enter: stay on the title and offer the menu again
    // rather than switch to a mode nothing would draw.
    if (!SCENE_Exists()) {
        if (g_Console != nullptr) g_Console->Print("No scene: the game cannot start yet.");
        OpenStartMenu();
        return;
    }
    if (g_GameState != nullptr) g_GameState->SetState(CGameState::SCENE);
    SCENE_StartGame(n);
}

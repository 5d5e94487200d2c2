// The message loop, the frame's update and draw, and the main window's procedure.
#include "draw/ddapi.h"
#include "battle/scriptconsole.h"
#include "core/console.h"
#include "core/flipenable.h"
#include "core/gameglobals.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "core/input.h"
#include "core/keyflags.h"
#include "app/sceneseam.h"
#include "app/title.h"

namespace {

// -1 once the shutdown has deleted the state: no mode runs then.
int CurrentMode() { return g_GameState != nullptr ? g_GameState->GetState() : -1; }

// Typing for the console is the console's alone: a command typed while the leader faces a
// stone or a menu stands behind the console must not also walk, talk, choose or save.
bool ConsoleKeeps(UINT msg, WPARAM wParam) { return g_Console != nullptr && g_Console->KeepsMessage(msg, wParam); }

// consoles: the developer console keeps the message; battleConsole: the battle's console
// does (under the developer console, the developer console has the typing).
void Forward(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool consoles, bool battleConsole) {
    if (g_Console != nullptr && g_Console->IsVisible()) g_Console->OnMessage(hWnd, msg, wParam, lParam);
    // The console may have ended the run (its exit posts, but a handler may not).
    if (!g_bInitDone || consoles) return;
    if (battleConsole) {
        SCRIPTCONSOLE_OnMessage(msg, wParam);
        return;
    }
    switch (CurrentMode()) {
        case CGameState::SCENE: SCENE_OnMessage(hWnd, msg, wParam, lParam); break;
        case CGameState::TITLE:
            if (g_pTitle != nullptr) g_pTitle->OnMessage(hWnd, msg, wParam, lParam);
            break;
        default: break;
    }
}

}  // namespace

int GAME_MainLoop() {
    MSG msg{};
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (g_bAppActive) {
            g_Input.Update();
            // The keys the console takes are not held for the game's pollers either.
            if (g_Console != nullptr && (g_Console->IsVisible() || g_Console->HoldsKeys())) g_Input.HideKeyboard();
            UpdateFrame();
            GameDrawFrame();
        } else {
            WaitMessage();
        }
    }
}

void UpdateFrame() {
    switch (CurrentMode()) {
        case CGameState::TITLE:
            if (g_pTitle != nullptr) g_pTitle->Update();
            break;
        case CGameState::SCENE: SCENE_Update(); break;
        default: break;
    }
}

void GameDrawFrame() {
    switch (CurrentMode()) {
        case CGameState::TITLE:
            if (g_pTitle != nullptr) g_pTitle->Draw();
            break;
        case CGameState::SCENE: SCENE_Draw(); break;
        default: break;
    }
    if (g_Console != nullptr && g_Console->IsVisible()) g_Console->Draw();
    if (g_bShowFPS) {
        g_FrameCounter.SetShow(1);
        g_FrameCounter.Draw();
    }
    if (g_bFlipEnable) DD_FlipScreen();
    g_FrameCounter.Tick();
    KEYFLAG_EndFrame();
}

LRESULT MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool consoles = g_bInitDone && ConsoleKeeps(msg, wParam);
    // Both consoles see every message, to know the keys typed into them.
    const bool battleConsole = g_bInitDone && SCRIPTCONSOLE_KeepsMessage(msg, wParam);
    // The release of a key the game heard go down before the console opened is the game's
    // too, whenever it comes: the world map ends its speed-up on an arrow's release.
    if (consoles && msg == WM_KEYUP && KEYFLAG_IsDown(wParam)) consoles = false;
    if (g_bInitDone) Forward(hWnd, msg, wParam, lParam, consoles, battleConsole);

    switch (msg) {
        case WM_DESTROY:
            ReleaseGameObjects();
            PostQuitMessage(0);
            break;
        case WM_ACTIVATEAPP:
            g_bAppActive = wParam != 0 ? 1 : 0;
            KEYFLAG_ClearAll();
            return 0;
        case WM_SETCURSOR: SetCursor(nullptr); return 1;
        case WM_KEYDOWN:
            if (!consoles && !battleConsole) {
                const bool fresh = KEYFLAG_Press(wParam, (lParam & (LPARAM(1) << 30)) != 0);
                // The menu hears Esc once, now; the held flag is for pollers, not a second send.
                if (wParam == VK_ESCAPE)
                    SendMessageA(DD_GetMainWindow(), WM_GAME_KEY, GAMEKEY_ESC, fresh ? GAMEKEY_NEW_PRESS : 0);
            }
            if (wParam == VK_F1 && g_bDevUnlocked && g_Console != nullptr)
                g_Console->SetVisible(g_Console->IsVisible() ? FALSE : TRUE);
            break;
        case WM_KEYUP:
            // Also the console's: a key the game saw go down before the console opened must
            // not stay held for it.
            KEYFLAG_Release(wParam);
            break;
        case WM_CHAR:
            g_KeySequence.OnChar(static_cast<int>(wParam & 0xFF));
            if (g_KeySequence.IsOn()) g_bDevUnlocked = 1;
            break;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE) return 1;
            break;
        case WM_DD_SURFACELOST:
            DD_EraseFrontScreen(0, nullptr);
            DD_EraseBackScreen(0, nullptr);
            break;
        default: break;
    }
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

// The scene's window messages: the script engine sees each first, then the scene acts by its
// state: on the map the quick save and load, the system menu key, the end of a dialogue and
// the music; under a menu or a battle what they report when they finish; on the end screen
// the key that returns to the title.
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "world/menuhost.h"
#include "core/menustate.h"
#include "core/flipenable.h"
#include "core/keyflags.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/worldmap.h"

namespace {

// Where the quick save's and quick load's text stands on the front buffer.
constexpr POINT kQuickTextAt{30, 30};
// Its colours: light, with a dark edge all round, so that it reads on the darkest stone and
// on the lightest sand alike.
constexpr COLORREF kQuickTextFill = 0xD6F6FF;  // red 255, green 246, blue 214
constexpr COLORREF kQuickTextEdge = 0x081018;  // red 24, green 16, blue 8

// The text at pt, first in the edge colour one pixel away on every side, then in the fill.
void DrawEdgedText(CTTFFont& font, const char* text, POINT pt) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const POINT at{pt.x + dx, pt.y + dy};
            font.DrawText(text, &at, kQuickTextEdge, 1);
        }
    font.DrawText(text, &pt, kQuickTextFill, 1);
}

}  // namespace

void CScene::ClearWalkKeys() {
    g_KeyUp = 0;
    g_KeySpace = 0;
    g_KeyRight = 0;
    g_KeyLeft = 0;
    g_KeyDown = 0;
}

int CScene::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    m_Script.OnMessage(hWnd, msg, wParam, lParam);
    if (msg == WM_DD_SURFACELOST) ReloadSurfaces();
    switch (m_State.GetState()) {
        case CSceneState::MAP: OnMapMessage(msg, wParam, lParam); break;
        case CSceneState::MENU: OnMenuMessage(hWnd, msg, wParam, lParam); break;
        case CSceneState::WORLDMAP:
            // The world map is deleted while it sends this: it asks for nothing after it.
            if (msg == WM_WORLDMAP_ENTER) return EnterWorldMapPlace();
            if (m_pWorldMap != nullptr) m_pWorldMap->OnMessage(hWnd, msg, wParam, lParam);
            break;
        case CSceneState::ENDING:
            // A key's own repeats while it is held are no new press.
            if (msg == WM_KEYDOWN && m_bEndKeysFree && (lParam & (1 << 30)) == 0 &&
                (wParam == VK_ESCAPE || wParam == VK_SPACE || wParam == VK_RETURN))
                ReturnToTitle(false);
            break;
        default: break;
    }
    return 0;
}

void CScene::ReloadSurfaces() {
    if (m_Background.IsCreated()) LoadBackground();
    // Removed objects leave gaps: every slot that holds an animation comes back.
    for (CBmpAni* ani : m_Map.pObjectAni)
        if (ani != nullptr) ani->Reload();
}

void CScene::OnMapMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DIALOG_CLOSED:
            for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot < SCENE_ROLES; ++slot) {
                auto* w = dynamic_cast<CWanderHuman*>(m_pRoles[slot]);
                if (w != nullptr && w->IsTalking()) {
                    w->StartPause();
                    break;
                }
            }
            break;
        case WM_ACTIVATEAPP:
            if (m_pMusic != nullptr) {
                if (wParam == 1)
                    m_pMusic->Play();
                else
                    m_pMusic->Pause();
            }
            [[fallthrough]];
        case WM_DMDEVICE_NOTIFY:
            if (m_pMusic != nullptr && m_pMusic->End()) m_pMusic->Play();
            break;
        case WM_GAME_KEY:
            // A held Esc that closed the menu does not open it again.
            if (wParam != GAMEKEY_ESC || (lParam & GAMEKEY_NEW_PRESS) == 0 || m_Script.IsRunning() ||
                m_Switch.IsRunning())
                break;
            // Without a system menu the map stays as it is.
            if (g_pMenuHost == nullptr || !g_pMenuHost->OpenSystemMenu()) break;
            m_State.SetState(CSceneState::MENU);
            m_Switch.Start("ZigZag");
            break;
        case WM_KEYUP:
            if (m_Script.IsRunning()) break;
            if (wParam == VK_F4) QuickSaveOrLoad(true);
            if (wParam == VK_F5) QuickSaveOrLoad(false);
            break;
        default: break;
    }
}

void CScene::QuickSaveOrLoad(bool save) {
    g_bFlipEnable = 0;
    // The text goes straight onto the front buffer, which the window shows as it changes.
    POINT at = kQuickTextAt;
    DrawEdgedText(m_Font, save ? "正在存盘" : "正在读盘", at);
    at.x = 80;
    for (int i = 0; i < (save ? 6 : 8); ++i) {
        at.x += 20;
        DrawEdgedText(m_Font, "．", at);
        Sleep(200);
    }
    // A failure shows in a notice, drawn from the next frame on.
    if (save)
        SaveGameOrTell(0);
    else
        LoadRunningGame(0);  // the whole running game is replaced; a bad slot changes nothing
    g_bFlipEnable = 1;
}

void CScene::OnMenuMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_pMenuHost != nullptr) g_pMenuHost->OnMessage(hWnd, msg, wParam, lParam);
    switch (msg) {
        case WM_MENU_FINISHED:
            ClearWalkKeys();
            m_State.SetState(CSceneState::MAP);
            OnMenuFinished(wParam, lParam);
            break;
        case 5030:
            DeleteObjectAnis();
            ReturnToTitle(true);
            break;
        case 5125:
        case 5126:
        case 5127:
        case 5128: SaveGame(static_cast<int>(msg) - 5124); break;
        case WM_DMDEVICE_NOTIFY:
            // The map's music plays on under a menu and starts again when it ends there too.
            if (m_pMusic != nullptr && m_pMusic->End()) m_pMusic->Play();
            break;
        default: break;
    }
}

void CScene::OnMenuFinished(WPARAM finished, LPARAM result) {
    switch (finished) {
        case MENU_STATE_START_OR_SAVE:
            if (result >= MENU_RESULT_SAVE_1 && result <= MENU_RESULT_SAVE_1 + 3)
                SaveGameOrTell(static_cast<int>(result) - (MENU_RESULT_SAVE_1 - 1));
            break;
        case MENU_STATE_SYSTEM: m_Switch.Start("ZigZag"); break;
        case MENU_STATE_COMBAT:
            if (g_pMenuHost != nullptr && g_pMenuHost->GetCombatResult() == 0)
                ShowEndScreen();
            else
                RestartMapAudio();
            break;
        case MENU_STATE_HOTEL:
            if (result == 0) m_nHotelResult = 0;
            if (result > 0) m_nHotelResult = 1;
            break;
        case MENU_STATE_NOTICE:
            if (m_bTitleAfterNotice) ReturnToTitle(true);
            break;
        default: break;
    }
}

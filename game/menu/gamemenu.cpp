#include "menu/gamemenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "battle/attackani.h"
#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "battle/combatview.h"
#include "battle/scriptconsole.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "pak/bmptrue.h"
#include "media/dsapi.h"
#include "media/wapfile.h"
#include "menu/hotelmenu.h"
#include "menu/salemenu.h"
#include "menu/salestock.h"
#include "menu/savemenu.h"
#include "menu/startmenu.h"
#include "menu/sysmenu.h"
#include "menu/workgroupmenu.h"
#include "core/gamefont.h"
#include "core/gameglobals.h"
#include "core/keyflags.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scene.h"

CGameMenu* g_GameMenu = nullptr;

namespace {

// The notice box's dialog id.
constexpr int kNoticeId = 998;

// The menus' picture pack, in the player's words.
constexpr const char* kMenuPackWhat = "菜单图片包";

// A menu that cannot be built for want of its pictures: they all lie in the one pack.
void TellMenuPack(const char* loss) {
    if (g_pScene != nullptr) g_pScene->TellDamagedFile(kMenuPackWhat, MENU_PICTURE_PACK, loss);
}

}  // namespace

CGameMenu::CGameMenu()
    : m_nCombatResult(1),
      m_pSaleMenu(nullptr),
      m_pStartMenu(nullptr),
      m_pSaveMenu(nullptr),
      m_pHotelMenu(nullptr),
      m_pCreditMenu(nullptr),
      m_bInitDone(0) {
    Init();
    g_pMenuHost = this;
}

CGameMenu::~CGameMenu() {
    Release();
    if (g_pMenuHost == this) g_pMenuHost = nullptr;
}

int CGameMenu::Init() {
    CUISurface::SetPackFile(MENU_PICTURE_PACK);
    // The battle's enemy pictures take the same pack once the battle is built.
    COMBAT_SetPackName(MENU_PICTURE_PACK);
    // Battles show on the battle screen.
    COMBAT_SetViewMaker(COMBAT_MakeScreen);
    g_MenuBackground.Create("menu\\bk.bmp", 0, DDSURF_SYSTEMMEMORY);
    m_pSaleMenu = nullptr;
    m_pStartMenu = nullptr;
    m_pSaveMenu = nullptr;
    m_pHotelMenu = nullptr;
    m_pCreditMenu = nullptr;
    if (!g_MenuMedia) g_MenuMedia = ZE_NEW CDMDevice;
    if (!g_MenuSound) {
        g_MenuSound = ZE_NEW CDSSound;
        g_MenuSound->OpenPack(MENU_SOUND_PACK);
    }
    FONT_CreateAll();
    // Every page of the system menu is built once, with the fonts.
    delete m_pSystemMenu;
    m_pSystemMenu = ZE_NEW CSystemMenu;
    m_pSystemMenu->Init();
    m_pSystemMenu->SetParty(m_pParty);
    m_bInitDone = 1;
    return 1;
}

void CGameMenu::Release() {
    if (!m_bInitDone) return;
    m_bInitDone = 0;
    if (m_pSystemMenu) {
        m_pSystemMenu->Release();
        delete m_pSystemMenu;
        m_pSystemMenu = nullptr;
    }
    g_MenuBackground.Destroy();
    delete g_MenuMedia;
    g_MenuMedia = nullptr;
    delete g_MenuSound;
    g_MenuSound = nullptr;
    FONT_ReleaseAll();
    DeleteSaleMenu();
    DeleteHotelMenu();
    DeleteStartMenu();
    DeleteSaveMenu();
    m_Notice.Destroy();
    m_NoticesAfter.clear();
    m_bNoticeClosing = false;
    m_nShopAfterNotice = 0;
    delete m_pCreditMenu;
    m_pCreditMenu = nullptr;
    CUISurface::SetPackFile("");
    COMBAT_SetPackName("");
}

namespace {

// The field is cleared first: the menu is gone for everyone who asks from here on.
template <class Menu>
void ReleaseAndDelete(Menu*& field) {
    Menu* menu = field;
    field = nullptr;
    if (!menu) return;
    menu->Release();
    delete menu;
}

}  // namespace

void CGameMenu::DeleteStartMenu() { ReleaseAndDelete(m_pStartMenu); }

void CGameMenu::DeleteSaveMenu() { ReleaseAndDelete(m_pSaveMenu); }

void CGameMenu::DeleteSaleMenu() { ReleaseAndDelete(m_pSaleMenu); }

void CGameMenu::DeleteHotelMenu() { ReleaseAndDelete(m_pHotelMenu); }

// ---------------------------------------------------------------- opening

void CGameMenu::OpenStartMenu() {
    if (!m_pStartMenu) {
        m_pStartMenu = ZE_NEW CStartMenu;
        if (!m_pStartMenu->Init() && !m_pStartMenu->GetDialog()->IsCreated()) {
            // Without its picture the menu can show nothing and take no key: the title
            // would stand for ever. Say so and close the game.
            delete m_pStartMenu;
            m_pStartMenu = nullptr;
            HWND hWnd = DD_GetMainWindow();
            MessageBoxA(hWnd, "无法建立开始菜单：菜单图片缺失或损坏，游戏将关闭。", "Error", MB_OK | MB_ICONEXCLAMATION);
            PostMessageA(hWnd, WM_DESTROY, 0, 0);
            return;
        }
    }
    g_MenuStatus.SetState(MENU_STATE_START_OR_SAVE, nullptr);
}

void CGameMenu::OpenSaveMenu() {
    if (!m_pSaveMenu) {
        m_pSaveMenu = ZE_NEW CSaveMenu;
        m_pSaveMenu->Init(SAVE_MODE_SAVE);
        m_pSaveMenu->GetList()->Open();
        m_pSaveMenu->GetList()->HighlightCursor();
        m_SaveKey.Reset();
    }
    g_MenuStatus.SetState(MENU_STATE_START_OR_SAVE, nullptr);
}

void CGameMenu::OpenCreditMenu() {
    if (!m_pCreditMenu) {
        m_pCreditMenu = ZE_NEW CWorkgroupMenu;
        m_pCreditMenu->DrawTexts();
    }
    g_MenuStatus.SetState(MENU_STATE_CREDITS, nullptr);
}

void CGameMenu::SetParty(CHumanQueue* party) {
    m_pParty = party;
    if (m_pSystemMenu) m_pSystemMenu->SetParty(party);
}

bool CGameMenu::OpenSystemMenu() {
    if (!m_pSystemMenu || !m_pParty) return false;
    if (!m_pSystemMenu->Open()) {
        TellMenuPack("部分菜单无法打开");
        return false;
    }
    g_MenuStatus.SetState(MENU_STATE_SYSTEM, nullptr);
    return true;
}

bool CGameMenu::ShowNotice(const char* text) {
    const int state = g_MenuStatus.GetState();
    // Over another menu the notice would leave that menu without its keys.
    if (state != MENU_STATE_NONE && state != MENU_STATE_NOTICE) return false;
    if (state == MENU_STATE_NOTICE) {
        if (text != m_sNotice && std::find(m_NoticesAfter.begin(), m_NoticesAfter.end(), text) == m_NoticesAfter.end())
            m_NoticesAfter.emplace_back(text);
        return true;
    }
    if (!m_Notice.IsCreated()) {
        char picture[128];
        MENU_MessageBoxPicture(picture, sizeof picture);
        if (!m_Notice.Create(picture, kNoticeId)) {
            // The box's own picture is damaged with the pack: the player is still told.
            MessageBoxA(DD_GetMainWindow(), text, "Error", MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    m_Notice.SetText(text);
    m_sNotice = text;
    m_bNoticeClosing = false;
    m_NoticeKey.Reset();
    const int box = m_Notice.Box().GetState();
    if (box != UIDS_OPEN && box != UIDS_ZOOMIN) m_Notice.Box().Open(-1, -1, -1);
    g_MenuStatus.SetState(MENU_STATE_NOTICE, nullptr);
    return true;
}

void CGameMenu::OnNoticeKey() {
    if (m_bNoticeClosing || m_Notice.Box().GetState() != UIDS_OPEN || !m_NoticeKey.Pressed()) return;
    MENU_PlayKeySound();
    m_bNoticeClosing = true;
    m_Notice.Close();
}

// ---------------------------------------------------------------- the battle

int CGameMenu::StartCombat(const int* enemies, const char* background, const int* keys) {
    const int started = OpenBattle() && COMBAT_Start(m_pParty, background, enemies, keys);
    if (!started)
        COMBAT_Report("battle not started: %d %d %d %d %d %d (%s)\n", enemies[0], enemies[1], enemies[2], enemies[3],
                      enemies[4], enemies[5], background != nullptr ? background : "");
    return StartedBattle(started);
}

int CGameMenu::StartCombatFromScript(const char* name) {
    const int started = OpenBattle() && COMBAT_StartFromScript(m_pParty, name);
    if (!started) COMBAT_Report("battle not started: %s\n", name != nullptr ? name : "");
    return StartedBattle(started);
}

namespace {

// Whether the picture pack holds the picture: a missing one would also be asserted by the
// pack's reader, where a battle without its background only has to stay away.
bool PackHolds(const char* name) {
    const char* pack = CUISurface::GetPackFile();
    if (!pack || !pack[0]) return true;
    CBmpBag bag;
    const bool holds = bag.Open(pack) > 0 && bag.GetIndexByName(name) != 0;
    if (Bag_Mark) bag.Close();
    return holds;
}

}  // namespace

const char* CGameMenu::GetCombatFault(const char** what) const {
    const COMBAT_Fault fault = COMBAT_GetStartFault();
    if (what != nullptr) *what = fault.what;
    return fault.file;
}

bool CGameMenu::OpenBattle() {
    COMBAT_SetStartFault(nullptr, nullptr);
    if (!PackHolds(COMBAT_BACKGROUND) || !g_CombatBackground.Create(COMBAT_BACKGROUND, 1, DDSURF_SYSTEMMEMORY)) {
        COMBAT_Report("battle: %s does not load\n", COMBAT_BACKGROUND);
        // Every battle stands on this picture of the menus' pack.
        COMBAT_SetStartFault(kMenuPackWhat, MENU_PICTURE_PACK);
        return false;
    }
    if (!g_ScriptConsole.Init()) {
        COMBAT_Report("battle: the battle console does not start\n");
        g_CombatBackground.Destroy();
        return false;
    }
    SCRIPTCONSOLE_Begin();
    COMBAT_CreateObjects();
    return true;
}

int CGameMenu::StartedBattle(int started) {
    if (!started) {
        // A battle that cannot start ends at once: no state change, nothing posted, the
        // caller goes back to the map. The story asks how it went: not fought counts as
        // not won, never as the result of the battle before it.
        m_nCombatResult = 0;
        CloseBattle();
        return 0;
    }
    g_MenuStatus.SetState(MENU_STATE_COMBAT, nullptr);
    return 1;
}

void CGameMenu::CloseBattle() {
    g_CombatBackground.Destroy();
    // The console of a battle that has ended takes no more typing.
    SCRIPTCONSOLE_SetVisible(false);
    g_ScriptConsole.Release();
    COMBAT_KillTimers();
    COMBAT_DeleteObjects();
}

void CGameMenu::OnBattleEnd() {
    if (!g_pCombatUI || !g_pCombat) {
        CloseBattle();
        return;
    }
    // Beast forms first turn back into the members' own records.
    for (int i = 0; i < COMBAT_PARTY_PANELS; ++i) {
        CCombatRole* pic = g_pCombatUI->GetRolePic(i);
        if (pic && COMBAT_IsBeastId(pic->GetId())) pic->Reload(0);
    }
    for (int i = 0; m_pParty && i < COMBAT_PARTY_PLACES; ++i) {
        CHuman* member = m_pParty->GetMember(i);
        if (!member) continue;
        CCombatRole* fighter = g_pCombat->GetCombatant(member->GetRecord().m_nId * 10);
        if (!fighter) continue;
        fighter->SaveRestore(1);
        std::memcpy(static_cast<void*>(&member->GetRecord()), &fighter->GetRecord(), sizeof(CRoleRecord));
    }
    m_nCombatResult = g_pCombat->GetResult() == COMBAT_RESULT_WON ? 1 : 0;
    CloseBattle();
}

void CGameMenu::OpenHotelMenu() {
    // One inn at a time: an older one (never finished) goes first.
    DeleteHotelMenu();
    m_pHotelMenu = ZE_NEW CHotelMenu;
    m_pHotelMenu->Init(m_pParty);
    g_MenuStatus.SetState(MENU_STATE_HOTEL, nullptr);
}

void CGameMenu::OpenShop(const char* szSection, int nKind, int nState) {
    DeleteSaleMenu();
    m_nShopAfterNotice = 0;
    m_pSaleMenu = ZE_NEW CSaleMenu;
    if (!m_pSaleMenu->Init(szSection, nKind, m_pParty) && m_pParty) {
        // No shop to show or to take the keys: the scene, which the story has put under
        // the shop, goes back to the map once the player has been told (or at once).
        DeleteSaleMenu();
        TellMenuPack("部分菜单无法打开");
        if (g_MenuStatus.GetState() != MENU_STATE_NOTICE)
            PostMessageA(DD_GetMainWindow(), WM_MENU_FINISHED, static_cast<WPARAM>(nState), MENU_RESULT_NONE);
        return;
    }
    if (m_pSaleMenu->StockDamaged()) {
        // The shop still buys back what the player sells: it is built again and opens once
        // the notice is read (the file is told once, so then it opens at once).
        if (g_pScene != nullptr) g_pScene->TellDamagedFile("商店货单", SALE_STOCK_FILE, "商店里没有货物");
        if (g_MenuStatus.GetState() == MENU_STATE_NOTICE) {
            DeleteSaleMenu();
            std::snprintf(m_szShopAfterNotice, sizeof m_szShopAfterNotice, "%s", szSection);
            m_nShopKindAfterNotice = nKind;
            m_nShopAfterNotice = nState;
            return;
        }
    }
    g_MenuStatus.SetState(nState, nullptr);
}

void CGameMenu::OpenWeaponShop(const char* szSection) { OpenShop(szSection, SALE_KIND_WEAPON, MENU_STATE_WEAPON_SHOP); }

void CGameMenu::OpenJadeShop(const char* szSection) { OpenShop(szSection, SALE_KIND_JADE, MENU_STATE_JADE_SHOP); }

void CGameMenu::OpenFoodShop(const char* szSection) { OpenShop(szSection, SALE_KIND_FOOD, MENU_STATE_FOOD_SHOP); }

// ---------------------------------------------------------------- per frame

int CGameMenu::Update() {
    const int state = g_MenuStatus.GetState();

    // The window procedure sends Esc the moment it is pressed, so the held flag is only
    // cleared here: one press reaches the menu once.
    struct HeldKey {
        int* flag;
        WPARAM vk;
        int code;
    };
    const HeldKey keys[] = {{&g_KeyEnter, VK_RETURN, GAMEKEY_ENTER}, {&g_KeyEsc, VK_ESCAPE, -1},
                            {&g_KeyLeft, VK_LEFT, GAMEKEY_LEFT},     {&g_KeyRight, VK_RIGHT, GAMEKEY_RIGHT},
                            {&g_KeyUp, VK_UP, GAMEKEY_UP},           {&g_KeyDown, VK_DOWN, GAMEKEY_DOWN}};
    for (const HeldKey& key : keys) {
        if (!*key.flag) continue;
        if (key.code >= 0)
            SendMessageA(DD_GetMainWindow(), WM_GAME_KEY, static_cast<WPARAM>(key.code),
                         KEYFLAG_IsNewPress(key.vk) ? GAMEKEY_NEW_PRESS : 0);
        *key.flag = 0;
    }

    // A menu that finished during the keys is gone: the null checks skip it.
    switch (state) {
        case MENU_STATE_NONE:
            g_MenuBackground.Draw();
            break;
        case MENU_STATE_START_OR_SAVE:
            if (m_pStartMenu)
                m_pStartMenu->Draw();
            else if (m_pSaveMenu)
                m_pSaveMenu->Draw();
            break;
        case MENU_STATE_CREDITS:
            if (m_pCreditMenu) m_pCreditMenu->Update();
            break;
        case MENU_STATE_WEAPON_SHOP:
        case MENU_STATE_FOOD_SHOP:
        case MENU_STATE_JADE_SHOP:
            if (m_pSaleMenu) m_pSaleMenu->Draw();
            break;
        case MENU_STATE_HOTEL:
            if (m_pHotelMenu) m_pHotelMenu->Draw();
            break;
        case MENU_STATE_SYSTEM:
            if (m_pSystemMenu) m_pSystemMenu->Draw();
            break;
        case MENU_STATE_NOTICE: m_Notice.Update(); break;
        case MENU_STATE_COMBAT:
            COMBAT_Frame();
            if (SCRIPTCONSOLE_IsVisible()) {
                g_CombatBackground.Draw();
                g_ScriptConsole.Draw();
            }
            break;
        default:
            break;
    }
    return 1;
}

// ---------------------------------------------------------------- messages

int CGameMenu::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int state = g_MenuStatus.GetState();
    if (msg == WM_ACTIVATEAPP && state == MENU_STATE_COMBAT && g_MenuMedia) {
        if (!wParam)
            g_MenuMedia->Pause();
        else if (!g_MenuMedia->PollEvent())
            g_MenuMedia->Play();
    }

    switch (state) {
        case MENU_STATE_NONE:
            if (msg == WM_MENU_FINISHED) OnMenuFinished(static_cast<int>(wParam));
            break;
        case MENU_STATE_START_OR_SAVE:
            // The menu may finish and be deleted inside these calls.
            if (m_pStartMenu)
                m_pStartMenu->OnEvent(hWnd, msg, wParam, lParam);
            else if (m_pSaveMenu && msg == WM_GAME_KEY) {
                m_SaveKey.WatchPress(msg, lParam, true);
                if (m_SaveKey.Pressed()) OnSaveMenuKey(static_cast<int>(wParam));
            }
            break;
        case MENU_STATE_CREDITS:
            if (msg == WM_GAME_KEY && wParam == GAMEKEY_ESC && m_pCreditMenu) {
                delete m_pCreditMenu;
                m_pCreditMenu = nullptr;
                g_MenuStatus.SetState(MENU_STATE_NONE, DD_GetMainWindow());
                SendMessageA(DD_GetMainWindow(), WM_MENU_FINISHED, MENU_STATE_CREDITS, MENU_RESULT_NONE);
            }
            break;
        case MENU_STATE_WEAPON_SHOP:
        case MENU_STATE_FOOD_SHOP:
        case MENU_STATE_JADE_SHOP:
            if (m_pSaleMenu) m_pSaleMenu->OnEvent(hWnd, msg, wParam, lParam);
            break;
        case MENU_STATE_HOTEL:
            if (m_pHotelMenu) m_pHotelMenu->OnEvent(hWnd, msg, wParam, lParam);
            break;
        case MENU_STATE_SYSTEM:
            if (m_pSystemMenu) m_pSystemMenu->OnEvent(hWnd, msg, wParam, lParam);
            break;
        case MENU_STATE_NOTICE:
            m_NoticeKey.Watch(msg, wParam, lParam, m_Notice.Box().GetState() == UIDS_OPEN);
            if (msg == WM_GAME_KEY) OnNoticeKey();
            if (msg == UI_MSG_CLOSED && wParam == kNoticeId && m_bNoticeClosing) {
                m_bNoticeClosing = false;
                if (!m_NoticesAfter.empty()) {
                    const std::string next = m_NoticesAfter.front();
                    m_NoticesAfter.pop_front();
                    g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
                    ShowNotice(next.c_str());
                    break;
                }
                if (m_nShopAfterNotice != 0) {
                    // The scene stays under the shop it asked for.
                    char section[sizeof m_szShopAfterNotice];
                    std::memcpy(section, m_szShopAfterNotice, sizeof section);
                    g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
                    OpenShop(section, m_nShopKindAfterNotice, m_nShopAfterNotice);
                    break;
                }
                g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
                SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_NOTICE, MENU_RESULT_NONE);
            }
            break;
        case MENU_STATE_COMBAT:
            if (msg == WM_KEYDOWN && SCRIPTCONSOLE_OnKeyDown(wParam)) break;
            // Typing belongs to the console, which the window procedure hands it while it
            // shows, and to nobody while not.
            if (msg == WM_CHAR) break;
            // The script's sleep timer first; the screen may end the battle (and delete
            // every battle object) inside its handler.
            if (g_pCombatScript) g_pCombatScript->OnTimer(msg, wParam, lParam);
            if (g_pCombatUI) g_pCombatUI->OnMessage(hWnd, msg, wParam, lParam);
            break;
        default:
            break;
    }
    return 1;
}

void CGameMenu::OnSaveMenuKey(int nKey) {
    HWND hWnd = DD_GetMainWindow();
    switch (nKey) {
        case GAMEKEY_UP: m_pSaveMenu->GetList()->CursorUp(); break;
        case GAMEKEY_DOWN: m_pSaveMenu->GetList()->CursorDown(); break;
        case GAMEKEY_ENTER:
            g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
            m_pSaveMenu->OnSaveOk();
            break;
        case GAMEKEY_ESC:
            g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
            SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_NONE);
            break;
        default: break;
    }
}

void CGameMenu::OnMenuFinished(int nState) {
    switch (nState) {
        case MENU_STATE_START_OR_SAVE:
            if (m_pStartMenu)
                DeleteStartMenu();
            else
                DeleteSaveMenu();
            break;
        case MENU_STATE_WEAPON_SHOP:
        case MENU_STATE_FOOD_SHOP:
        case MENU_STATE_JADE_SHOP: DeleteSaleMenu(); break;
        case MENU_STATE_HOTEL: DeleteHotelMenu(); break;
        case MENU_STATE_COMBAT: OnBattleEnd(); break;
        default: break;
    }
}

// The menu manager: every screen that takes the keyboard away from the map runs under it.
// It owns the open menu, remembers in g_MenuStatus which one shows, turns the window
// procedure's held-key flags into menu key messages once a frame, draws the menu and
// routes window messages to it. A finished menu (see menustate.h) is released and deleted
// here, in state none, during its WM_MENU_FINISHED send.
//
// The battle (its screen and command menu, state 4530) and the system menu (state 4529) are
// hosted here too: the manager starts them, routes their keys and draws them.
#pragma once

#include <deque>
#include <string>

#include "core/menustate.h"
#include "menukit/menubase.h"
#include "menukit/menuglobals.h"
#include "tools/debugapi.h"
#include "menu/menuprompt.h"
#include "world/menuhost.h"

class CDMDevice;
class CDSSound;
class CHotelMenu;
class CHumanQueue;
class CSaleMenu;
class CSaveMenu;
class CStartMenu;
class CSystemMenu;
class CWorkgroupMenu;


class CGameMenu : public CMenuHost {
public:
    // Combat result 1; runs Init, then stands in g_pMenuHost.
    CGameMenu();
    // Runs Release, then leaves g_pMenuHost.
    ~CGameMenu() override;
    CGameMenu(const CGameMenu&) = delete;
    CGameMenu& operator=(const CGameMenu&) = delete;

    // The picture pack, the menu background, the menu's media and sound players, the
    // twelve global fonts. Returns 1.
    int Init();
    // Gives back all that Init made and every open menu; harmless when repeated.
    void Release();

    // 1 after the party survived the last battle, 0 after a defeat.
    int GetCombatResult() const override { return m_nCombatResult; }
    void SetCombatResult(int result) { m_nCombatResult = result; }

    void OpenStartMenu() override;
    // The stand-alone save menu (a story command): its list open, the cursor shown.
    void OpenSaveMenu() override;
    // The stand-alone credits (a story command).
    void OpenCreditMenu() override;
    // The inn over the party (a story command).
    void OpenHotelMenu() override;
    // A shop over the party with the stock of the section (story commands).
    void OpenWeaponShop(const char* szSection) override;
    void OpenJadeShop(const char* szSection) override;
    void OpenFoodShop(const char* szSection) override;

    // The system menu (Esc on the map) in state 4529; false, leaving the state, without a
    // party.
    bool OpenSystemMenu() override;
    // The notice (state 4536); its box is built at its first use.
    bool ShowNotice(const char* text) override;
    CMenuPrompt* GetNotice() { return &m_Notice; }
    // A battle against six enemy ids (0 for none) on a background picture, with seven key
    // values or null; or one from a named entry of the battle script. 1 when the battle
    // started (state 4530); 0 when it could not start: everything it made is gone again,
    // the state and the combat result stay and nothing is posted.
    int StartCombat(const int* enemies, const char* background, const int* keys) override;
    int StartCombatFromScript(const char* name) override;
    const char* GetCombatFault(const char** what) const override;

    // Once a frame: the menu keys, then the current menu's drawing. Returns 1.
    int Update() override;
    // Routes a window message by the menu state. Returns 1.
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The scene's party, which the menus show and change; the scene hands it over when it
    // is made and takes it back when it goes.
    void SetParty(CHumanQueue* party) override;
    CHumanQueue* GetParty() const override { return m_pParty; }

    CStartMenu* GetStartMenu() const { return m_pStartMenu; }
    CSaveMenu* GetSaveMenu() const { return m_pSaveMenu; }
    CWorkgroupMenu* GetCreditMenu() const { return m_pCreditMenu; }
    CSaleMenu* GetSaleMenu() const { return m_pSaleMenu; }
    CHotelMenu* GetHotelMenu() const { return m_pHotelMenu; }
    CSystemMenu* GetSystemMenu() const { return m_pSystemMenu; }

private:
    // A menu that sent WM_MENU_FINISHED (wParam its state) while the state is none.
    void OnMenuFinished(int nState);
    void OnSaveMenuKey(int nKey);
    // A menu key pressed after the notice stood open closes it; it finishes once closed
    // (UI_MSG_CLOSED).
    void OnNoticeKey();
    void DeleteStartMenu();
    void DeleteSaveMenu();
    void DeleteSaleMenu();
    void DeleteHotelMenu();
    void OpenShop(const char* szSection, int nKind, int nState);
    // The battle's background and objects; false (reported) when the background is missing.
    bool OpenBattle();
    // The state 4530 for a started battle; a battle that did not start is closed again.
    int StartedBattle(int started);
    // The background released, the battle's timers killed, the objects deleted.
    void CloseBattle();
    // The battle screen finished: records back to the party, the combat result, closing.
    void OnBattleEnd();

    int m_nCombatResult;
    // Built once by Init, kept until Release.
    CSystemMenu* m_pSystemMenu = nullptr;
    CSaleMenu* m_pSaleMenu;
    CStartMenu* m_pStartMenu;
    CSaveMenu* m_pSaveMenu;
    CHotelMenu* m_pHotelMenu;
    CWorkgroupMenu* m_pCreditMenu;
    CHumanQueue* m_pParty = nullptr;
    CMenuPrompt m_Notice;
    // What is told while a notice stands shows after it, in turn: each is read.
    std::deque<std::string> m_NoticesAfter;
    std::string m_sNotice;
    bool m_bNoticeClosing = false;
    CFreshKey m_NoticeKey;
    // An arrow or Enter held as the stand-alone save menu opened (walking up to the stone)
    // moves and saves nothing there.
    CFreshKey m_SaveKey;
    // The shop that opens once the notice over it is closed: its menu state (0 none), its
    // kind and its section.
    int m_nShopAfterNotice = 0;
    int m_nShopKindAfterNotice = 0;
    char m_szShopAfterNotice[128] = {};
    BOOL m_bInitDone;
};

// The one menu manager; null until the game's start-up creates it.
extern CGameMenu* g_GameMenu;

// The title screen's menu: new game, load a saved game, the credits and quit, with a
// second start item when the marker file "Misc\QEL.BIN" exists. It finishes with
// WM_MENU_FINISHED (MENU_STATE_START_OR_SAVE, result) for the title screen to act on.
//
// The focus (last id) is the main list (1000), the load list (2000) or the credits (3000).
#pragma once

#include "menukit/basiclist.h"
#include "menukit/menubase.h"
#include "menu/savemenu.h"

class CWorkgroupMenu;

#define START_LIST_ID 1000
#define START_CREDITS_ID 3000
#define START_MARKER_FILE "Misc\\QEL.BIN"

class CStartMenu : public CMenuBase {
public:
    CStartMenu();
    ~CStartMenu() override;

    void OnUp(HWND hWnd) override;
    void OnDown(HWND hWnd) override;
    void OnOk(HWND hWnd) override;
    void OnCancel(HWND hWnd) override;
    void OnDialogOpened(HWND hWnd, int nID) override;
    void OnDialogClosed(HWND hWnd, int nID) override;
    int Draw() override;
    void Release() override;
    // Builds the menu and opens its main list; the focus goes to the main list once it
    // has opened. 0 when the menu's picture or its main list could not be made; the menu
    // still answers keys then.
    int Init() override;

    CBasicList* GetMainList() { return &m_MainList; }
    CSaveMenu* GetLoadList() { return &m_LoadList; }
    CWorkgroupMenu* GetCredits() { return m_pCredits; }

private:
    // Sets the menu state to none and sends the result; the manager deletes this menu
    // during the send.
    static void Finish(int nResult);

    // The menu's picture, the main list's background and its rows (three frames:
    // normal, selected, hover).
    char m_szBitmaps[3][128];
    CBasicList m_MainList;
    CSaveMenu m_LoadList;
    CWorkgroupMenu* m_pCredits;
};

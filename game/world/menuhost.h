// What the scene and the story ask of the menus and the battle, which live on the floors
// above the world: open a menu, a shop, the inn or a battle over the scene, route the keys
// and messages to them, and read how the last battle ended. The menu manager
// (menu/gamemenu.h) implements it and stands in g_pMenuHost from the end of its start to
// the end of its release; every caller checks for null first, and without a manager no menu
// or battle opens.
#pragma once

#include "platform/win.h"
#include "tools/debugapi.h"

class CHumanQueue;

class CMenuHost : public CMemObject {
public:
    virtual ~CMenuHost() = default;

    // The scene's party, which the menus show and change.
    virtual void SetParty(CHumanQueue* party) = 0;
    virtual CHumanQueue* GetParty() const = 0;

    virtual void OpenStartMenu() = 0;
    virtual void OpenSaveMenu() = 0;
    virtual void OpenCreditMenu() = 0;
    virtual void OpenHotelMenu() = 0;
    virtual void OpenWeaponShop(const char* szSection) = 0;
    virtual void OpenJadeShop(const char* szSection) = 0;
    virtual void OpenFoodShop(const char* szSection) = 0;
    // False, leaving the state, without a party.
    virtual bool OpenSystemMenu() = 0;
    // Tells the player what went wrong: the text in the system menu's message box over the
    // scene, closed by a menu key pressed once it stands open, then WM_MENU_FINISHED
    // (MENU_STATE_NOTICE, 0). A notice already showing takes the new text. False when the
    // box cannot show.
    virtual bool ShowNotice(const char* text) = 0;

    // 1 when the battle started, 0 when it could not.
    virtual int StartCombat(const int* enemies, const char* background, const int* keys) = 0;
    virtual int StartCombatFromScript(const char* name) = 0;
    // After a battle that could not start: the data set's file whose damage is to blame, and
    // in *what what it holds in the player's words; null (and *what null) when none is.
    virtual const char* GetCombatFault(const char** what) const = 0;
    // 1 after the party survived the last battle, 0 after a defeat.
    virtual int GetCombatResult() const = 0;

    // Once a frame while a menu or battle shows: its keys and its drawing.
    virtual int Update() = 0;
    virtual int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// The menu manager while it exists, else null. Set and cleared by the manager itself.
extern CMenuHost* g_pMenuHost;

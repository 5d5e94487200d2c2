// The menu state: which menu the manager shows, and the messages and result codes by
// which menus talk to the title screen and the scene.
//
// A menu finishes by setting the state to MENU_STATE_NONE (with the main window) and then
// sending WM_MENU_FINISHED (wParam its own state, lParam a result code). The manager, now
// in state none, releases and deletes the menu during that send, so the menu's code
// touches none of its members after the send returns.
#pragma once

#include "platform/win.h"
#include "core/keyflags.h"  // WM_GAME_KEY and its key codes

// ---------------------------------------------------------------- messages
// A menu has finished: wParam the menu's state, lParam the MENU_RESULT_ code.
#define WM_MENU_FINISHED 5024

// ---------------------------------------------------------------- states
#define MENU_STATE_NONE 4527
#define MENU_STATE_START_OR_SAVE 4528
#define MENU_STATE_SYSTEM 4529
#define MENU_STATE_COMBAT 4530
#define MENU_STATE_CREDITS 4531
#define MENU_STATE_WEAPON_SHOP 4532
#define MENU_STATE_FOOD_SHOP 4533
#define MENU_STATE_JADE_SHOP 4534
#define MENU_STATE_HOTEL 4535
// A notice that tells the player what went wrong (the manager's ShowNotice).
#define MENU_STATE_NOTICE 4536

// Change kinds carried in the wParam of the WM_COMMAND that every state change posts.
#define PROGRAM_STATE_CHANGED 4525
#define PLAY_STATE_RUN_CHANGED 4526
#define MENU_STATE_CHANGED 4527

// ---------------------------------------------------------------- results
#define MENU_RESULT_NONE 0
#define MENU_RESULT_NEW_GAME 5026
#define MENU_RESULT_SECOND_START 5027
#define MENU_RESULT_QUIT 5029
#define MENU_RESULT_SAVE_1 5125  // to MENU_RESULT_SAVE_1 + 3
#define MENU_RESULT_LOAD_1 5225  // to MENU_RESULT_LOAD_1 + 3

// What a state change may carry besides the state.
struct MENU_Param {
    int nValue[2];
    int nArg[6];
    char szText[128];
};

class CMenuStatus {
public:
    constexpr CMenuStatus() = default;

    // The previous state is kept, and WM_COMMAND (change kind, new state) is posted to the
    // window, or to the thread's queue when the window is null.
    void SetState(int nState, HWND hWnd);
    int GetState() const { return m_nState; }
    int GetPrevState() const { return m_nPrevState; }
    // Only PROGRAM_STATE_CHANGED and PLAY_STATE_RUN_CHANGED are taken.
    void SetChangeKind(int nKind);
    int GetChangeKind() const { return m_nChangeKind; }
    // Copies the six arguments and, when not empty, the text.
    void SetParam(const MENU_Param* par);
    const MENU_Param& GetParam() const { return m_Param; }

private:
    int m_nState = MENU_STATE_NONE;
    int m_nPrevState = 0;
    int m_nChangeKind = MENU_STATE_CHANGED;
    MENU_Param m_Param{};
};

extern constinit CMenuStatus g_MenuStatus;

// The inn: rest for the night, or save the game into one of the four slots. It finishes
// with WM_MENU_FINISHED (MENU_STATE_HOTEL, 1 after the player agreed to rest, else 0);
// the scene records that, and the story charges and heals.
//
// The focus (last id) is the function list (1000), the embedded save menu's slot list
// (2000) or the prompt (999). A save goes to the scene as message 5125 + slot row; when
// the scene reports that the write failed, the prompt shows "HotelPrompt3" (any key
// closes it) and the slot list stays.
#pragma once

#include "menukit/basiclist.h"
#include "menukit/menubase.h"
#include "menu/menuprompt.h"

class CHumanQueue;
class CSaveMenu;

#define HOTEL_LIST_ID 1000
#define HOTEL_PROMPT_ID 999
#define HOTEL_LIST_ROWS 3
#define HOTEL_MAX_FUNCTIONS 9
// Rows of the function list.
#define HOTEL_ROW_REST 0
#define HOTEL_ROW_SAVE 1
#define HOTEL_ROW_LEAVE 2

// The NAME values of the section HOTEL_BMP: the menu's picture, the function list's
// background, its rows and its thumb; a fifth, the prompt's picture, may follow (without it
// the prompt takes the system menu's message box, SYSTEM_BMP's last picture).
#define HOTEL_PICTURES 5
#define HOTEL_BMP_PROMPT 4

// The prompt's states.
#define HOTEL_ASK_REST 10
#define HOTEL_REST_AGREED 11
#define HOTEL_REST_DECLINED 12
#define HOTEL_ASK_OVERWRITE 20
#define HOTEL_OVERWRITE_AGREED 21
#define HOTEL_OVERWRITE_DECLINED 22
#define HOTEL_SAVE_FAILED 30

// The message that asks the scene to save into slot 1 (slot n: + n - 1).
#define HOTEL_SAVE_MESSAGE 5125

class CHotelMenu : public CMenuBase {
public:
    CHotelMenu();
    ~CHotelMenu() override;

    // Builds the menu and opens it; the function list takes the keys once it has opened.
    int Init(CHumanQueue* party);
    int Init() override { return Init(nullptr); }

    void OnUp(HWND hWnd) override;
    void OnDown(HWND hWnd) override;
    void OnOk(HWND hWnd) override;
    void OnCancel(HWND hWnd) override;
    // The prompt takes only keys pressed after it stood open; any such key closes the
    // failed-save notice.
    void OnKey(HWND hWnd, int nKey) override;
    void OnDialogOpened(HWND hWnd, int nID) override;
    void OnDialogClosed(HWND hWnd, int nID) override;
    // Key-downs: which of them came after the prompt stood open.
    void OnOtherMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Draw() override;
    void Release() override;

    CBasicList* GetFunctionList() { return &m_FuncList; }
    CUIMDialog* GetPrompt() { return &m_Prompt.Box(); }
    CSaveMenu* GetSaveMenu() const { return m_pSaveMenu; }
    int GetPromptState() const { return m_nPromptState; }

private:
    // Text 0 rest, 1 overwrite, 2 the failed save: drawn on the prompt's clean picture,
    // then the prompt opens and takes the keys once open.
    void ShowPrompt(int nQuestion);
    void DrawPromptText(int nQuestion);
    void ClosePrompt(int nNextFocus);
    void OpenSavePage();
    // Asks the scene to save into the slot under the cursor: false (and the failed-save
    // state) when the scene did not write it.
    bool SendSave();
    // The slot list closes; the function list takes the keys once it has.
    void CloseSavePage();
    void DeleteSavePage();
    // The function list closes; the menu finishes when it has.
    void CloseFunctionList();
    // Sets the menu state to none and sends the result; the manager deletes this menu
    // during the send.
    void Finish();

    // The menu's picture, the function list's background, its rows and thumb, the prompt.
    char m_szBitmaps[HOTEL_PICTURES][128];
    CBasicList m_FuncList;
    CMenuPrompt m_Prompt;
    CFreshKey m_PromptKey;
    CSaveMenu* m_pSaveMenu;
    int m_nPromptState;
};

// The battle's command menu: seven commands for the party member whose turn it is, an item
// list with an information box, and the target pointer over the panels or the enemies. The
// choice becomes a battle command line that runs once the command list has closed.
//
// The level says what the keys act on: COMBAT_LEVEL_NONE, the command list (its id), the
// item list (its id), the target of an item, or the target of an attack or a magic. The
// level is the menu's focus id, so the base's pending reply moves it when a list has
// finished opening or closing.
#pragma once

#include "battle/combatview.h"
#include "menukit/basiclist.h"
#include "menukit/menubase.h"

class CCombatRole;
struct ITEM_Struct;

#define COMBAT_LEVEL_NONE 4000
#define COMBAT_LEVEL_ITEM_TARGET 1000
#define COMBAT_LEVEL_ATTACK_TARGET 2000

// The command list's entries.
#define COMBAT_CMD_ATTACK 0
#define COMBAT_CMD_ITEM 1
#define COMBAT_CMD_MAGIC 2
#define COMBAT_CMD_BEAST 3
#define COMBAT_CMD_DEFEND 4
#define COMBAT_CMD_ESCAPE 5
#define COMBAT_CMD_AUTO 6
#define COMBAT_COMMANDS 7

#define COMBAT_ITEM_ROWS 6
// The item categories of the item and magic entries.
#define COMBAT_ITEM_CATEGORY 7
#define COMBAT_MAGIC_CATEGORY 4

#define COMBAT_MENU_PICTURES 5
#define COMBAT_MUSIC_A "music\\combat_back.mp3"
#define COMBAT_MUSIC_B "music\\combat_back1.mp3"

class CCombatMenu : public CMenuBase {
public:
    CCombatMenu();
    ~CCombatMenu() override;

    void OnLeft(HWND hWnd) override;
    void OnRight(HWND hWnd) override;
    void OnUp(HWND hWnd) override;
    void OnDown(HWND hWnd) override;
    void OnOk(HWND hWnd) override;
    void OnCancel(HWND hWnd) override;
    void OnDialogOpened(HWND hWnd, int nID) override;
    void OnDialogClosed(HWND hWnd, int nID) override;
    // The lists and the information box; 0 when a picture name is missing or a list
    // cannot be made. Starts the battle music.
    int Init() override;
    // The lists and the information box (the screen draws the background first).
    int Draw() override;
    // The music stopped, the lists and boxes given back.
    void Release() override;
    // The five picture names of COMBAT_BMP; the number read.
    virtual int LoadConfig();

    // The current party member needs a command: when the command list is closed it is
    // filled for that member (the beast labels in a beast form) and opened on its first line.
    void OpenForCurrent();
    // The background the screen shows under the battle.
    void SetBackground(const char* szFile);

    int GetLevel() const { return m_nLastID; }
    int GetTarget() const { return m_nTarget; }
    int GetWholeSide() const { return m_bWholeSide; }
    const char* GetLine() const { return m_szLine; }
    CBasicList* GetCommandList() { return &m_CommandList; }
    CColumnList* GetItemList() { return &m_ItemList; }
    CUIMDialog* GetInfoBox() { return &m_InfoBox; }
    const char* GetPicture(int i) const { return i >= 0 && i < COMBAT_MENU_PICTURES ? m_szPictures[i] : ""; }

private:
    // The entry under the command list's cursor.
    int Entry() const;
    // The acting fighter (the logic's current one).
    CCombatRole* Actor() const;
    // The labels of the string-sheet key in the command list.
    void FillCommands(const char* szKey);
    // One row per item id of the category in the party's inventory: name and count.
    void FillItems(int nCategory);
    const ITEM_Struct* CursorItem();
    void ShowInfo();
    void OpenItems(int nCategory);
    // The list or pointer that has the keys stands open, none on its way in or out: keys count
    // only once one was pressed after it stood open (the command list for this member, or what
    // a choice on it opened; the pointer, level an item's or an attack's target, shows at once).
    bool TakesKeys() override;
    void CloseBoth();

    // ---- the pointer
    // The target: one fighter (nSide ignored), or a whole side (id -1), or nobody (id 0).
    void PointAt(int nBattleId, int nSide);
    // Nobody pointed at; the target stays chosen.
    void HidePointer();
    void Mark(int nBattleId, int nSide);
    // The first standing enemy's battle id (enemy pictures 0, 1, 2), 0 for none.
    int FirstStandingEnemy() const;
    // Moves the pointer to the nearest fighter left (nDir -1) or right (1) of the target by
    // the place on the screen, among the enemies (living) or the party panels.
    void MovePointer(int nDir);

    // ---- the entries
    void ChooseCommand(HWND hWnd);
    void ChooseItem();
    void Beast(CCombatRole* actor);
    void RunMessage(const char* szText);

    char m_szPictures[COMBAT_MENU_PICTURES][128];
    CBasicList m_CommandList;
    CColumnList m_ItemList;
    CUIMDialog m_InfoBox;
    CUISurface m_InfoClean;
    int m_nTarget;
    int m_bWholeSide;
    char m_szLine[128];
};

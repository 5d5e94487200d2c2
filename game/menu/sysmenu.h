// The system menu that Esc opens on the map. The menu manager creates it once at start-up,
// builds every page in Init and opens it with Open (state 4529) as often as the player
// asks; Release gives every page back.
//
// Along the bottom stand the party members 0 to 3 in role panels: working copies of their
// character records, which eating changes and which reach the party only when the menu
// closes. The main list's rows open the pages: a character's status or equipment (the
// panels choose whose), the item pages by category (food is eaten by the member chosen on
// the panels), the missions, the question that returns to the title screen, and cooking.
//
// The keys go to the page whose id is the framework's last id. The menu finishes with
// WM_MENU_FINISHED (4529, 0), preceded by message 5030 when the player confirmed the
// return to the title screen.
//
// The nineteen NAME values of the section SYSTEM_BMP of "Pictures\QEL_Menu.INI", in order:
//   0 the menu's picture            1 main list background     2 main list rows
//   3 item page background          4 item page rows           5 mission page background
//   6 mission page rows             7 recipe page background   8 recipe page rows
//   9 equipment page background    10 equipment page rows     11 description box
//  12 back-to-title question       13 status page background  14 status value row
//  15 status slot row              16 try-mixing page         17 try-mixing button
//  18 mixing result box
// Rows and buttons hold two frames stacked: normal, then highlighted.
#pragma once

#include <string>
#include <vector>

#include "battle/combatrolepic.h"
#include "menukit/basiclist.h"
#include "menukit/menubase.h"
#include "world/foodmix.h"

class CHuman;
class CHumanQueue;

#define SYSMENU_PICTURES 19
enum SYSMENU_Picture {
    SYSBMP_MAIN,
    SYSBMP_MAIN_LIST,
    SYSBMP_MAIN_ROWS,
    SYSBMP_ITEM_LIST,
    SYSBMP_ITEM_ROWS,
    SYSBMP_MISSION_LIST,
    SYSBMP_MISSION_ROWS,
    SYSBMP_RECIPE_LIST,
    SYSBMP_RECIPE_ROWS,
    SYSBMP_EQUIP_LIST,
    SYSBMP_EQUIP_ROWS,
    SYSBMP_DESCRIPTION,
    SYSBMP_QUESTION,
    SYSBMP_STATUS,
    SYSBMP_STATUS_VALUE_ROW,
    SYSBMP_STATUS_SLOT_ROW,
    SYSBMP_MIX_PAGE,
    SYSBMP_MIX_BUTTON,
    SYSBMP_RESULT
};

// Dialog ids, which are also the last id of the page that has the keys.
#define SYS_PANELS_ID 1000
#define SYS_MAIN_LIST_ID 2000
#define SYS_ITEM_PAGE_ID 3000
#define SYS_QUESTION_ID 4000
#define SYS_DESCRIPTION_ID 4100
#define SYS_MISSION_PAGE_ID 5000
#define SYS_STATUS_PAGE_ID 6000
#define SYS_RECIPE_PAGE_ID 7000
#define SYS_EQUIP_PAGE_ID 8000
#define SYS_MIX_PAGE_ID 9000
#define SYS_RESULT_BOX_ID 9500

// Rows of the main list.
#define SYS_ROW_STATUS 0
#define SYS_ROW_EQUIP 1
#define SYS_ROW_EQUIPMENT_ITEMS 2
#define SYS_ROW_JADE 3
#define SYS_ROW_FOOD 4
#define SYS_ROW_GOODS 5
#define SYS_ROW_MISSIONS 6
#define SYS_ROW_TITLE 7
#define SYS_ROW_COOKING 8
#define SYS_MAIN_ROWS 9

#define SYS_PANELS 4
#define SYS_ITEM_ROWS 10
#define SYS_MISSION_ROWS 10
#define SYS_RECIPE_ROWS 9
#define SYS_EQUIP_SLOTS 4
#define SYS_STATUS_VALUES 6
#define SYS_MIX_BUTTONS 4  // first ingredient, second ingredient, tool, mixing
#define SYS_UNEQUIP_ROW "卸下"
#define SYS_HEAD_FORMAT "menu\\RolePic\\bhead_%d.bmp"
// The window timer that every opening stops.
#define SYS_STOPPED_TIMER 874
// The scene's return to the title screen.
#define WM_BACK_TO_TITLE 5030

// The colours of a bonus and a malus on the status page.
#define SYS_BONUS_COLOUR 0xFF8000
#define SYS_MALUS_COLOUR 0xFF

// The sum of the equipment's bonus for one stat: each slot adds base × delta when its
// multiply flag for the stat is 1, else the delta (the battle's rule, ITEM_Change); kept
// in the int32 range.
int SYS_EquipBonus(const int32_t* deltas, const int32_t* multiplies, int nSlots, int nBase);

class CSystemMenu : public CMenuBase {
public:
    CSystemMenu();
    ~CSystemMenu() override;

    // Every page, once.
    int Init() override;
    // 0 without a party or without its main list's pictures; else panels for members 0 to 3, the
    // main list with the keys.
    int Open();
    void SetParty(CHumanQueue* party) { m_pParty = party; }
    CHumanQueue* GetParty() const { return m_pParty; }

    void OnLeft(HWND hWnd) override;
    void OnRight(HWND hWnd) override;
    void OnUp(HWND hWnd) override;
    void OnDown(HWND hWnd) override;
    void OnOk(HWND hWnd) override;
    void OnCancel(HWND hWnd) override;
    // The mixing result box takes any key first: a key pressed after it stood open closes
    // it, any other key goes to nobody. The back-to-title question takes only keys pressed
    // after it stood open.
    void OnKey(HWND hWnd, int nKey) override;
    void OnDialogOpened(HWND hWnd, int nID) override;
    void OnDialogClosed(HWND hWnd, int nID) override;
    // Key-downs: which of them came after the result box or the question stood open.
    void OnOtherMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Draw() override;
    void Release() override;

    // ---- what the pages show
    CBasicList* GetMainList() { return &m_MainList; }
    CColumnList* GetItemPage() { return &m_ItemPage; }
    CColumnList* GetMissionPage() { return &m_MissionPage; }
    CColumnList* GetRecipePage() { return &m_RecipePage; }
    CBasicList* GetEquipPage() { return &m_EquipPage; }
    CUIMDialog* GetStatusPage() { return &m_StatusPage; }
    CUIMDialog* GetMixPage() { return &m_MixPage; }
    CUIMDialog* GetDescription() { return &m_Description; }
    CUIMDialog* GetQuestion() { return &m_Question; }
    CUIMDialog* GetResultBox() { return &m_ResultBox; }
    CCombatRolePic* GetPanel(int i) { return i >= 0 && i < SYS_PANELS ? &m_Panels[i] : nullptr; }
    int GetCurrentPanel() const { return m_nPanel; }
    const char* GetPicture(int i) const { return i >= 0 && i < SYSMENU_PICTURES ? m_szBitmaps[i] : nullptr; }
    int GetChoice(int i) const { return i >= 0 && i < 3 ? m_nChoice[i] : 0; }
    int GetMixFocus() const { return m_nMixFocus; }
    // The status page's texts: the name, rows 0 to 5, slots 0 to 3, bonuses of attack,
    // defence and speed ("" when none) with their colours.
    const std::string& GetStatusName() const { return m_sStatusName; }
    const std::string& GetStatusRow(int i) const { return m_sStatusRows[i]; }
    const std::string& GetStatusSlot(int i) const { return m_sStatusSlots[i]; }
    const std::string& GetStatusBonus(int i) const { return m_sBonus[i]; }
    COLORREF GetStatusBonusColour(int i) const { return m_crBonus[i]; }
    BOOL HasHead() const { return m_Head.IsCreated(); }
    const std::string& GetResultText() const { return m_sResult; }
    const std::string& GetDescriptionText() const { return m_sDescription; }
    BOOL IsResultShown() const { return m_bResultShown; }

    // Puts the party's piece of the item into slot nSlot of member nMember, or empties the
    // slot for an id of 0 or less; the worn piece goes back to the inventory. Refused,
    // changing nothing, when the new piece is not owned or an unequipped piece finds no
    // room. 1 when it changed.
    int Equip(int nMember, int nItemId, int nSlot);

private:
    // ---- frame (sysmenu.cpp)
    void ReadTexts(char (*labels)[64], int nCount, const char* szKey);
    void BuildPages();
    CHuman* Member(int k) const;
    bool AnyPanel() const;
    void HighlightPanels(bool bOn);
    void StepPanel(int nStep);
    void ClosePanels();
    void CopyPanelsBack();
    void CloseMenu();
    void Finish();
    void OpenQuestion();

    // ---- item and mission pages (sysmenu.cpp)
    void OpenItemPage(int nCategory, bool bUnequipRow);
    void FillItemPage();
    void CloseItemPage();
    void ShowDescription();
    int CursorItemId();
    void OnItemOk();
    void Eat();
    void OpenMissionPage();

    // ---- status and equipment (sysmenu_status.cpp)
    void BuildStatusPage();
    void OpenStatusPage();
    void FillStatusPage();
    void OpenEquipPage();
    void FillEquipPage();
    void RefillCharacterPages();

    // ---- food (sysmenu_food.cpp)
    void BuildFoodPages();
    void OpenRecipePage();
    void FillRecipePage();
    void OnRecipeOk();
    void OpenMixPage();
    void CloseMixPage();
    void FocusMixButton(int nButton);
    void OnMixOk();
    void StoreChoice(int nItemId);
    void ShowResult(const std::string& text);
    void CloseResult();
    bool InventoryFull();

    char m_szBitmaps[SYSMENU_PICTURES][128];
    CCombatRolePic m_Panels[SYS_PANELS];
    CBasicList m_MainList;
    CColumnList m_ItemPage;
    CUIMDialog m_Question;
    CUIMDialog m_Description;
    CUISurface m_DescriptionClean;
    CColumnList m_MissionPage;
    CUIMDialog m_StatusPage;
    CUISurface m_StatusClean;
    CUISurface m_StatusValueRow;
    CUISurface m_StatusSlotRow;
    CUISurface m_Head;
    CColumnList m_RecipePage;
    CBasicList m_EquipPage;
    CUIMDialog m_MixPage;
    CUIList m_MixButtons[SYS_MIX_BUTTONS];
    CUIMDialog m_ResultBox;
    CUISurface m_ResultClean;
    CHumanQueue* m_pParty;
    int m_nChoice[3];
    // 1: leaving goes back to the map; 0: to the title screen.
    int m_bBackToMap;
    int m_bTitleAsked;
    int m_nPanel;

    // The main-list row whose page is open, the item page's category and unequip row.
    int m_nMainRow;
    int m_nItemCategory;
    bool m_bUnequipRow;
    // The food chosen for eating (0: none).
    int m_nFoodId;
    // The try-mixing button whose choice the item page makes (-1: none), the focus.
    int m_nChoosing;
    int m_nMixFocus;
    BOOL m_bResultShown;
    CFreshKey m_ResultKey;
    CFreshKey m_QuestionKey;
    std::vector<FOOD_RecipeRow> m_Recipes;

    char m_szStatusLabels[SYS_STATUS_VALUES][64];
    char m_szSlotLabels[SYS_EQUIP_SLOTS][64];
    char m_szMixLabels[3][64];
    std::string m_sStatusName;
    std::string m_sStatusRows[SYS_STATUS_VALUES];
    std::string m_sStatusSlots[SYS_EQUIP_SLOTS];
    std::string m_sBonus[3];
    COLORREF m_crBonus[3];
    std::string m_sResult;
    std::string m_sDescription;
};

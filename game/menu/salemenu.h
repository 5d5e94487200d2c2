// The shops: weapons (kind 0), jade (1) and food (2). A shop shows its stock from
// "Pictures\ItemSale.InI", buys and sells one piece per confirmation, keeps the party's
// money and inventory in step and shows up to four party members in role panels. Every
// kind finishes with WM_MENU_FINISHED (MENU_STATE_FOOD_SHOP, 0).
//
// The focus (last id) is the function list (5100: buy, sell, leave) or the item list
// (5200). The item list's rows are name, price, pieces in stock, pieces owned; a row is
// found again in the item database by its name.
#pragma once

#include "battle/combatrolepic.h"
#include "menukit/basiclist.h"
#include "menukit/menubase.h"
#include "world/itemlist.h"

class CHumanQueue;

#define SALE_FUNC_LIST_ID 5100
#define SALE_ITEM_LIST_ID 5200
#define SALE_ITEM_ROWS 6
#define SALE_PANELS 4

#define SALE_KIND_WEAPON 0
#define SALE_KIND_JADE 1
#define SALE_KIND_FOOD 2

#define SALE_MODE_BUY 0
#define SALE_MODE_SELL 1
#define SALE_ROW_LEAVE 2

class CSaleMenu : public CMenuBase {
public:
    CSaleMenu();
    ~CSaleMenu() override;

    // Builds the shop of the kind over the party and opens it; the function list takes
    // the keys once it has opened. Without a party only the pictures' names are read (0).
    int Init(const char* szSection, int nKind, CHumanQueue* party);
    using CMenuBase::Init;
    // The eight picture names of SALE_BMP.
    virtual void LoadConfig();
    // The stock from the stock file's section: 0 for an empty name, else 1.
    int LoadStock(const char* szSection);
    // The last stock read found the stock file or its section missing or damaged.
    bool StockDamaged() const { return m_bStockDamaged; }
    // Buys n pieces from the stock at the database's price. Nothing when the stock lacks
    // them, the money does not reach or the party's inventory has no room.
    void Buy(int nId, int n);
    // Sells n of the party's pieces for half their price each; the shop offers them then.
    void Sell(int nId, int n);
    // The item list in SALE_MODE_BUY (a row per id in stock) or SALE_MODE_SELL (a row per
    // id the party owns of the shop's category and trade kind).
    void FillItemList(int nMode);

    void OnUp(HWND hWnd) override;
    void OnDown(HWND hWnd) override;
    void OnOk(HWND hWnd) override;
    void OnCancel(HWND hWnd) override;
    void OnDialogOpened(HWND hWnd, int nID) override;
    void OnDialogClosed(HWND hWnd, int nID) override;
    int Draw() override;
    void Release() override;

    int GetKind() const { return m_nKind; }
    CBasicList* GetFunctionList() { return &m_FuncList; }
    CColumnList* GetItemList() { return &m_ItemList; }
    CUIList* GetMoneyLine() { return &m_MoneyLine; }
    CUIList* GetInfoLine() { return &m_InfoLine; }
    CCombatRolePic* GetPanel(int i) { return i >= 0 && i < SALE_PANELS ? &m_Panels[i] : nullptr; }
    CItemList& GetStock() { return m_Stock; }
    const char* GetPicture(int i) const { return i >= 0 && i < 8 ? m_szBitmaps[i] : nullptr; }

private:
    // Sets the menu state to none and sends the finish; the manager deletes this menu
    // during the send.
    static void Finish();
    void ShowMoney();
    // The short text of the item under the item list's cursor.
    void ShowInfo();
    // The stock and owned counts of the item in the cursor row.
    void ShowCounts(int nId);
    const ITEM_Struct* CursorItem();

    // Main picture, function list background and rows, item list background and rows,
    // information line, money line, thumb.
    char m_szBitmaps[8][128];
    CBasicList m_FuncList;
    CColumnList m_ItemList;
    CUIList m_MoneyLine;
    CUIList m_InfoLine;
    CCombatRolePic m_Panels[SALE_PANELS];
    CItemList m_Stock;
    bool m_bStockDamaged = false;
    CHumanQueue* m_pParty;
    int m_nKind;
    // The function row the item list was filled for.
    int m_nMode;
};

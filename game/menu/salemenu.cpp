/*
 * Runs a shop as two nested lists: the function list picks a mode, and the item list is then
 * filled for that mode and acts on one row per confirmation. Init reads the picture names and the
 * stock before it builds panels, lists and text lines, and m_nLastID decides which list a key
 * reaches. The item list holds only text, so a confirmed row is turned back into an item by name
 * before it goes to Buy or Sell. Both change m_Stock and the party together and then rewrite the
 * money line and the row's counts.
 */
#include "menu/salemenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "menukit/menuini.h"
#include "core/menustate.h"
#include "menu/salestock.h"
#include "core/gamefont.h"
#include "core/stringsheet.h"
#include "world/human.h"
#include "world/humanqueue.h"

namespace {

// What each kind deals in: the category of its goods and the trade kind it buys back.
struct KindGoods {
    int category;
    int tradeKind;
};
// GoodsOf uses the kind as the index, so the order must follow the SALE_KIND_ values: jade, kind
// 1, gets category 4 and trade kind 4.
constexpr KindGoods kGoods[] = {{0, 0}, {4, 4}, {7, 7}};

// A negative price (a fault of the item database, reported when it loads) would make buying
// pay and selling cost: such an item is neither offered nor bought back.
bool Tradable(const ITEM_Struct* item) { return item->nPrice >= 0; }

// A COLORREF keeps blue in its high byte, so this is red 0xB0, green 0x82, blue 0x1E.
constexpr COLORREF kListText = 0x1E82B0;
constexpr int kColumnPercent[LIST_MAX_COLUMNS] = {40, 22, 18, 18};
constexpr int kHeadingX[LIST_MAX_COLUMNS] = {58, 231, 312, 389};
constexpr int kHeadingY = 23;

// A kind outside 0 to 2 trades like the weapon shop instead of reading past the table.
KindGoods GoodsOf(int kind) { return kind >= 0 && kind <= 2 ? kGoods[kind] : kGoods[0]; }

void SetNumberCell(CColumnList& list, int row, int column, int64_t value) {
    // The longest 64-bit value has 20 characters with its sign, so 24 bytes hold every number and
    // its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    list.SetCell(row, column, text);
}

}  // namespace

CSaleMenu::CSaleMenu() : m_szBitmaps{}, m_pParty(nullptr), m_nKind(0), m_nMode(SALE_MODE_BUY) {}

CSaleMenu::~CSaleMenu() { Release(); }

// The names land in consecutive 128-byte rows of one array. A name the section lacks stays an
// empty string, which Init tests before it creates the main picture and the two lines.
void CSaleMenu::LoadConfig() { MENU_ReadIniValues("SALE_BMP", "NAME", m_szBitmaps[0], sizeof m_szBitmaps[0], 8); }

int CSaleMenu::LoadStock(const char* szSection) {
    // Stock and flag are reset before the name is tested, so an empty name leaves an empty,
    // undamaged stock. A result of 1 only says that a read was tried; StockDamaged() tells how it
    // went.
    m_Stock.Clear();
    m_bStockDamaged = false;
    if (!szSection || !szSection[0]) return 0;
    SALE_ReadStock(SALE_STOCK_FILE, szSection, m_Stock, &m_bStockDamaged);
    return 1;
}

int CSaleMenu::Init(const char* szSection, int nKind, CHumanQueue* party) {
    m_nKind = nKind;
    LoadConfig();
    m_pParty = party;
    if (!party) return 0;
    LoadStock(szSection);

    // A fifth member has no panel.
    int panel = 0;
    // i walks the party's places while panel moves on only after a member's pictures have loaded,
    // so the panels fill without gaps: members in places 0 and 2 take panels 0 and 1.
    for (int i = 0; i < PARTY_MAX && panel < SALE_PANELS; ++i) {
        CHuman* member = party->GetMember(i);
        if (!member) continue;
        CCombatRolePic& pic = m_Panels[panel];
        if (!pic.LoadPictures(&member->GetRecord())) continue;
        pic.SetSlot(panel);
        pic.ReopenPanel();
        ++panel;
    }

    m_Dialog.SetFrameCount(1);
    if (m_szBitmaps[0][0]) m_Dialog.Create(m_szBitmaps[0], 0, DDSURF_SYSTEMMEMORY);

    MENU_BuildList(m_FuncList,
                   {m_szBitmaps[1], SALE_FUNC_LIST_ID, 20, 10, 2, 4, 8, 8, 3, m_szBitmaps[2], &g_Font20, 16, 6});
    g_StringSheet.Open();
    // OnOk acts on the row number alone, so the labels have to arrive in the order buy, sell,
    // leave.
    for (int i = 0; i < 3; ++i) {
        char label[64];
        MENU_CopyText(label, sizeof label, g_StringSheet.GetString("SaleFucList"));
        m_FuncList.AddString(label);
    }

    MENU_BuildList(m_ItemList, {m_szBitmaps[3], SALE_ITEM_LIST_ID, 140, 10, 2, 2, 10, 40, SALE_ITEM_ROWS,
                                m_szBitmaps[4], &g_Font16, 8, 6});
    m_ItemList.SetTextStyle(8, 6, kListText, MENU_TEXT_HIGHLIGHT, MENU_TEXT_HIGHLIGHT, MENU_TEXT_SHADOW);
    for (int c = 0; c < LIST_MAX_COLUMNS; ++c) m_ItemList.SetColumnWidth(c, kColumnPercent[c]);
    if (m_ItemList.IsCreated()) {
        // The headings are painted once into the list's own background, so they need the surface
        // to exist. The shadow goes first and the text one pixel up and left of it: the first
        // heading has its shadow at (58, 23) and its text at (57, 22).
        g_Font16.SetSurface(m_ItemList.GetDialog()->GetSurface()->GetSurface());
        for (int c = 0; c < LIST_MAX_COLUMNS; ++c) {
            char label[64];
            MENU_CopyText(label, sizeof label, g_StringSheet.GetString("SaleLabel"));
            const POINT shadow{kHeadingX[c], kHeadingY};
            const POINT text{kHeadingX[c] - 1, kHeadingY - 1};
            g_Font16.DrawText(label, &shadow, MENU_TEXT_SHADOW, 1);
            g_Font16.DrawText(label, &text, kListText, 1);
        }
    }
    // The sheet stays open until here because the function rows and the column headings both read
    // from it.
    g_StringSheet.Close();

    struct Line {
        CUIList* line;
        const char* picture;
        int x, y;
    };
    for (const Line& l : {Line{&m_InfoLine, m_szBitmaps[5], 16, 286}, Line{&m_MoneyLine, m_szBitmaps[6], 400, 286}}) {
        if (!l.picture[0] || !l.line->Create(l.picture, 0)) continue;
        l.line->SetFrameCount(1);
        l.line->SetPosition(l.x, l.y);
        l.line->SetFont(&g_Font16);
        l.line->SetNormalColor(kListText);
        l.line->SetShadowColor(MENU_TEXT_SHADOW);
        l.line->SetTextPos(8, 4);
        l.line->Enable(0);
        // As controls of the main dialog the two lines get no update of their own in Draw. One
        // without a picture is skipped here, and ShowInfo and ShowMoney test for that.
        if (m_Dialog.IsCreated()) m_Dialog.AddControl(l.line);
    }
    ShowMoney();

    m_FuncList.ResetCursor();
    if (m_Dialog.IsCreated()) m_Dialog.Open(-1, -1, -1);
    return OpenFocusList(m_FuncList, SALE_FUNC_LIST_ID);
}

// ---------------------------------------------------------------- item list

void CSaleMenu::FillItemList(int nMode) {
    // OnOk reads this later to choose between Buy and Sell for the confirmed row.
    m_nMode = nMode;
    m_ItemList.Clear();
    int row = 0;
    int lastId = 0;
    // Each piece is a record of its own, so a repeated id must not give a second row: three
    // neighbouring pieces of one id become one row with the count 3. Only the row added last is
    // compared, so equal ids have to stand next to each other.
    auto addRow = [&](const ITEM_Struct* item, int64_t price) {
        if (item->nID == lastId || row >= LIST_MAX_STRINGS || !Tradable(item)) return;
        lastId = item->nID;
        m_ItemList.SetCell(row, 0, item->szName);
        SetNumberCell(m_ItemList, row, 1, price);
        SetNumberCell(m_ItemList, row, 2, m_Stock.CountItem(item->nID));
        SetNumberCell(m_ItemList, row, 3, m_pParty ? m_pParty->CountItem(item->nID) : 0);
        ++row;
    };
    if (nMode == SALE_MODE_BUY) {
        for (int i = 0; i < m_Stock.GetCount(ITEM_CATEGORY_ALL); ++i) {
            const ITEM_Struct* item = m_Stock.Get(i, ITEM_CATEGORY_ALL);
            addRow(item, item->nPrice);
        }
    } else if (m_pParty) {
        const KindGoods goods = GoodsOf(m_nKind);
        CItemList& owned = m_pParty->GetInventory();
        for (int i = 0;; ++i) {
            const ITEM_Struct* item = owned.Get(i, goods.category);
            if (!item) break;
            // Integer division drops the odd coin: a price of 15 is shown as 7, the same half that
            // Sell works with.
            if (item->nTradeKind == goods.tradeKind) addRow(item, item->nPrice / 2);
        }
    }
    m_ItemList.ResetCursor();
    m_ItemList.HighlightCursor();
    m_ItemList.Refresh();
}

const ITEM_Struct* CSaleMenu::CursorItem() {
    // In an empty list 0 + 0 >= 0 holds and the result is null; OnOk then does nothing and
    // ShowInfo clears its line.
    if (m_ItemList.GetTop() + m_ItemList.GetCursor() >= m_ItemList.GetCount()) return nullptr;
    const char* name = m_ItemList.GetCell(m_ItemList.GetCursor(), 0);
    return name && name[0] ? g_ItemList.FindByName(name, ITEM_CATEGORY_ALL) : nullptr;
}

void CSaleMenu::ShowInfo() {
    if (!m_InfoLine.IsCreated()) return;
    const ITEM_Struct* item = CursorItem();
    char text[64];
    MENU_CopyText(text, sizeof text, item ? item->szShortText : "");
    m_InfoLine.SetText(text);
}

void CSaleMenu::ShowMoney() {
    if (!m_MoneyLine.IsCreated() || !m_pParty) return;
    char text[24];
    std::snprintf(text, sizeof text, "%d", m_pParty->GetMoney());
    m_MoneyLine.SetText(text);
}

// Writes into the cursor's row, so nId must be the item shown there. Only the cells change: the
// caller refreshes the list, and a row whose count falls to 0 stays until the list is filled
// again.
void CSaleMenu::ShowCounts(int nId) {
    const int row = m_ItemList.GetTop() + m_ItemList.GetCursor();
    SetNumberCell(m_ItemList, row, 2, m_Stock.CountItem(nId));
    SetNumberCell(m_ItemList, row, 3, m_pParty->CountItem(nId));
}

// ---------------------------------------------------------------- trade

void CSaleMenu::Buy(int nId, int n) {
    if (!m_pParty || n < 1 || nId < 1 || m_Stock.CountItem(nId) < n) return;
    const ITEM_Struct* item = g_ItemList.Get(nId, ITEM_CATEGORY_ALL);
    if (!item || item->nID != nId || !Tradable(item)) return;
    // The product is formed in 64 bits, as 100,000 * 50,000 does not fit an int. Once the next
    // test has passed, the cost is no larger than the party's money and the cast back to int loses
    // nothing.
    const int64_t cost = static_cast<int64_t>(item->nPrice) * n;
    if (cost > m_pParty->GetMoney()) return;
    // A full inventory would lose the piece the stock gave up: refused before anything moves.
    if (m_pParty->GetInventory().GetCount(ITEM_CATEGORY_ALL) + n > ITEM_MAX_RECORDS) return;
    m_Stock.RemoveItem(nId, n);
    m_pParty->AddItem(nId, n, 0);
    m_pParty->SpendMoney(static_cast<int>(cost));
    ShowMoney();
    ShowCounts(nId);
}

void CSaleMenu::Sell(int nId, int n) {
    if (!m_pParty || n < 1 || nId < 1 || m_pParty->CountItem(nId) < n) return;
    const ITEM_Struct* item = m_pParty->GetInventory().Get(nId, ITEM_CATEGORY_ALL);
    if (!item || item->nID != nId || !Tradable(item)) return;
    // The price is halved before it is multiplied, to agree with the row: 15 at three pieces gives
    // 7 * 3 = 21, not 22.
    m_pParty->AddMoney(static_cast<int>(static_cast<int64_t>(item->nPrice / 2) * n));
    m_pParty->RemoveItem(nId, n);
    m_Stock.AddItem(nId, n);
    ShowMoney();
    ShowCounts(nId);
}

// ---------------------------------------------------------------- keys

void CSaleMenu::Finish() {
    HWND hWnd = DD_GetMainWindow();
    // SendMessageA returns only after the receiver has run, and the menu is deleted in that time.
    // So the state is cleared first, and nothing after the send touches a member.
    g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
    // Every kind reports itself as the food shop.
    SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_FOOD_SHOP, MENU_RESULT_NONE);
}

void CSaleMenu::OnUp(HWND) {
    if (m_nLastID == SALE_FUNC_LIST_ID) {
        m_FuncList.CursorUp();
    } else if (m_nLastID == SALE_ITEM_LIST_ID) {
        m_ItemList.CursorUp();
        ShowInfo();
    }
}

void CSaleMenu::OnDown(HWND) {
    if (m_nLastID == SALE_FUNC_LIST_ID) {
        m_FuncList.CursorDown();
    } else if (m_nLastID == SALE_ITEM_LIST_ID) {
        m_ItemList.CursorDown();
        ShowInfo();
    }
}

// Finish() deletes this menu: the path that calls it returns at once.
void CSaleMenu::OnOk(HWND) {
    if (m_nLastID == SALE_FUNC_LIST_ID) {
        const int row = m_FuncList.GetTop() + m_FuncList.GetCursor();
        if (row == SALE_ROW_LEAVE) {
            Finish();
            return;
        }
        // The remaining rows double as modes: the row number is handed to FillItemList unchanged.
        if (row != SALE_MODE_BUY && row != SALE_MODE_SELL) return;
        FillItemList(row);
        TakeKeys(SALE_ITEM_LIST_ID);
        m_ItemList.Open();
        m_ItemList.HighlightCursor();
        // The highlight draws the rows' pictures again: the cells go on top of them.
        m_ItemList.Refresh();
        ShowInfo();
    } else if (m_nLastID == SALE_ITEM_LIST_ID) {
        const ITEM_Struct* item = CursorItem();
        if (!item) return;
        const int id = item->nID;
        if (m_nMode == SALE_MODE_BUY) {
            // Without a party the money counts as 0, so an item priced 0 gets past this test; Buy
            // then turns it away for want of a party.
            if (item->nPrice <= (m_pParty ? m_pParty->GetMoney() : 0)) Buy(id, 1);
        } else {
            Sell(id, 1);
        }
        // Shows the counts that the trade has just written into the cells.
        m_ItemList.Refresh();
    }
}

// A shop that could not be built (no party) has no focus: Esc still leaves it.
void CSaleMenu::OnCancel(HWND) {
    if (m_nLastID == SALE_ITEM_LIST_ID) {
        // The focus goes back at once, without waiting for the item list to report that it has
        // closed.
        m_nLastID = SALE_FUNC_LIST_ID;
        m_ItemList.Close();
    } else {
        Finish();
    }
}

void CSaleMenu::OnDialogOpened(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

void CSaleMenu::OnDialogClosed(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

int CSaleMenu::Draw() {
    m_Dialog.Update(0);
    // A panel that received no member has no role id and is skipped.
    for (CCombatRolePic& panel : m_Panels)
        if (panel.GetRoleId() > 0) panel.Update();
    m_FuncList.Update();
    m_ItemList.Update();
    return 1;
}

// The destructor runs this as well. The party belongs to the caller, so m_pParty is not freed
// here.
void CSaleMenu::Release() {
    m_Dialog.Destroy();
    m_MoneyLine.SetText("");
    m_MoneyLine.Destroy();
    m_InfoLine.SetText("");
    m_InfoLine.Destroy();
    m_FuncList.Release();
    m_ItemList.Release();
    for (CCombatRolePic& panel : m_Panels) panel.Release();
}

// The cooking pages: the recipes the party knows, the try-mixing page and the result box.
#include "menu/gamemenu.h"
#include "menu/sysmenu.h"
#include "menu/sysmenu_draw.h"
#include "core/gamefont.h"
#include "core/stringsheet.h"
#include "world/humanqueue.h"

namespace {

// The four columns are equally wide: 4 × 25 makes 100 percent.
constexpr int kRecipeColumnPercent = 25;
constexpr int kRecipeHeadingY = 14;
// The recipe that every opening teaches: rice and fish with the first tool make fish porridge.
constexpr int kFixedFirst = 80101, kFixedSecond = 80102, kFixedDish = 80103, kFixedTool = 0;
constexpr POINT kMixPageAt{180, 30};
// The first three entries share their index with m_nChoice and with the labels; the fourth is the
// mixing button, which has neither a choice nor a label.
constexpr POINT kMixButtonAt[SYS_MIX_BUTTONS] = {{90, 12}, {90, 42}, {90, 72}, {50, 104}};
constexpr char kMixText[] = "开始调和";
constexpr int kIngredientCategory = 7, kToolCategory = 6;

}  // namespace

// Builds the three cooking pages once, hidden. Headings and labels are drawn straight into the
// page pictures here and not again, so only list cells, button texts and the result box change
// later.
void CSystemMenu::BuildFoodPages() {
    char headings[4][64] = {};
    ReadTexts(headings, 4, "SysFoodMakeTitle");
    // The mixing labels are read under the same key as the headings, so the page's three labels
    // are the first three column headings.
    ReadTexts(m_szMixLabels, 3, "SysFoodMakeTitle");

    MENU_BuildList(m_RecipePage, {m_szBitmaps[SYSBMP_RECIPE_LIST], SYS_RECIPE_PAGE_ID, 170, 16, 2, 1, 10, 40,
                                  SYS_RECIPE_ROWS, m_szBitmaps[SYSBMP_RECIPE_ROWS], &g_Font16, 8, 7});
    for (int c = 0; c < 4; ++c) m_RecipePage.SetColumnWidth(c, kRecipeColumnPercent);
    if (m_RecipePage.IsCreated())
        for (int c = 0; c < 4; ++c)
            SYS_DrawShadowText(g_Font16, *m_RecipePage.GetDialog(), headings[c],
                               18 + c * m_RecipePage.GetColumnWidth(0), kRecipeHeadingY, MENU_TEXT_NORMAL);

    // No clean copy is asked for, since this page's picture is not redrawn: the texts that change
    // belong to the buttons.
    if (SYS_CreatePage(m_MixPage, nullptr, m_szBitmaps[SYSBMP_MIX_PAGE], SYS_MIX_PAGE_ID, kMixPageAt.x, kMixPageAt.y)) {
        for (int k = 0; k < 3; ++k)
            SYS_DrawShadowText(g_Font16, m_MixPage, m_szMixLabels[k], 8, kMixButtonAt[k].y + 6, MENU_TEXT_NORMAL);
        for (int b = 0; b < SYS_MIX_BUTTONS; ++b) {
            CUIList& button = m_MixButtons[b];
            // A button without its picture ends the loop, so the buttons after it stay uncreated
            // too; FocusMixButton therefore asks each one whether it exists.
            if (!m_szBitmaps[SYSBMP_MIX_BUTTON][0] || !button.Create(m_szBitmaps[SYSBMP_MIX_BUTTON], 1)) break;
            button.SetColorKey(MENU_COLOR_KEY);
            button.SetFrameCount(2);
            button.SetPosition(kMixButtonAt[b].x, kMixButtonAt[b].y);
            // The buttons take the ids 9001 to 9004, right after the page's own 9000.
            button.SetID(SYS_MIX_PAGE_ID + 1 + b);
            button.SetSaveBackground(1);
            m_MixPage.AddControl(&button);
            button.SetFont(&g_Font16);
            button.SetTextPos(10, 5);
            button.SetNormalColor(MENU_TEXT_NORMAL);
            button.SetColor1(MENU_TEXT_HIGHLIGHT);
            button.SetColor2(MENU_TEXT_HIGHLIGHT);
            button.SetShadow(1);
            button.SetShadowColor(MENU_TEXT_SHADOW);
        }
        m_MixButtons[SYS_MIX_BUTTONS - 1].SetText(kMixText);
    }

    if (SYS_CreatePage(m_ResultBox, &m_ResultClean, m_szBitmaps[SYSBMP_RESULT], SYS_RESULT_BOX_ID, 0, 0)) {
        // The size is known only once the picture is loaded, so the box is created at (0, 0) and
        // centred afterwards in an area of 640 × 360: a box of 240 × 120 lands at (200, 120).
        int w = 0, h = 0;
        m_ResultBox.GetSize(&w, &h);
        m_ResultBox.SetPosition((640 - w) / 2, (360 - h) / 2);
    }
}

// ---------------------------------------------------------------- recipe page

void CSystemMenu::OpenRecipePage() {
    if (!m_pParty) return;
    // This must come before FillRecipePage, which reads the table, or the recipe would be missing
    // from the list on the first opening.
    m_pParty->GetFoodTable().Set(kFixedFirst, kFixedSecond, kFixedDish, kFixedTool);
    m_RecipePage.ResetCursor();
    OpenFocusList(m_RecipePage, SYS_RECIPE_PAGE_ID);
    FillRecipePage();
}

// Rebuilds the list from the party's food table, both at opening and on return from the try-mixing
// page. Without a party the list is empty. The cursor is kept where it was unless its row is gone.
void CSystemMenu::FillRecipePage() {
    m_Recipes = m_pParty ? FOOD_RecipeList(m_pParty->GetFoodTable()) : std::vector<FOOD_RecipeRow>{};
    // Cut to what the list can hold, so that list row r and m_Recipes[r] stay the same recipe;
    // OnRecipeOk relies on that.
    if (m_Recipes.size() > LIST_MAX_STRINGS) m_Recipes.resize(LIST_MAX_STRINGS);
    m_RecipePage.Clear();
    for (size_t r = 0; r < m_Recipes.size(); ++r) {
        const FOOD_RecipeRow& row = m_Recipes[r];
        const int i = static_cast<int>(r);
        m_RecipePage.SetCell(i, 0, row.szFirst);
        m_RecipePage.SetCell(i, 1, row.szSecond);
        m_RecipePage.SetCell(i, 2, row.szTool);
        m_RecipePage.SetCell(i, 3, row.szDish);
    }
    // A shorter list can leave the cursor below its last row. With top 0, cursor 5 and 3 rows it
    // moves up to row 2; with an empty list it stops at 0.
    while (m_RecipePage.GetTop() + m_RecipePage.GetCursor() >= m_RecipePage.GetCount() && m_RecipePage.GetCursor() > 0)
        m_RecipePage.CursorUp();
    m_RecipePage.HighlightCursor();
    m_RecipePage.Refresh();
}

// Counts the records of all categories together. The party must be set; both callers test it
// first.
bool CSystemMenu::InventoryFull() {
    return m_pParty->GetInventory().GetCount(ITEM_CATEGORY_ALL) >= ITEM_MAX_RECORDS;
}

namespace {

// The text is copied into its own string before the sheet closes.
std::string FullText() {
    g_StringSheet.Open();
    std::string text = g_StringSheet.GetString("SysFoodFull");
    g_StringSheet.Close();
    return text;
}

}  // namespace

void CSystemMenu::OnRecipeOk() {
    const int row = m_RecipePage.GetTop() + m_RecipePage.GetCursor();
    // Row 0 is no recipe to cook but the entry to the try-mixing page, so it is handled before the
    // party and range checks.
    if (row == 0) {
        OpenMixPage();
        return;
    }
    if (!m_pParty || row < 0 || row >= static_cast<int>(m_Recipes.size())) return;
    // A dish that finds no room is not made: saying it was would be untrue.
    ShowResult(InventoryFull() ? FullText() : FOOD_CookRecipe(m_Recipes[static_cast<size_t>(row)], m_pParty->GetInventory()));
}

// ---------------------------------------------------------------- try-mixing page

void CSystemMenu::OpenMixPage() {
    // Each visit starts with no choices and blank buttons; what was picked last time is forgotten.
    for (int k = 0; k < 3; ++k) {
        m_nChoice[k] = FOOD_NO_CHOICE;
        m_MixButtons[k].SetText("");
    }
    m_nChoosing = -1;
    FocusMixButton(0);
    if (m_MixPage.IsCreated()) m_MixPage.Open(-1, -1, -1);
    TakeKeys(SYS_MIX_PAGE_ID);
}

void CSystemMenu::CloseMixPage() {
    if (m_MixPage.IsCreated()) m_MixPage.Close(0);
    // What was discovered joins the list the page returns to.
    FillRecipePage();
    // The recipe page stayed open beneath, so handing the keys back by its id is enough.
    m_nLastID = SYS_RECIPE_PAGE_ID;
}

void CSystemMenu::FocusMixButton(int nButton) {
    m_nMixFocus = nButton;
    for (int b = 0; b < SYS_MIX_BUTTONS; ++b)
        if (m_MixButtons[b].IsCreated()) m_MixButtons[b].SetFrame(b == nButton ? 1 : 0, 1);
}

void CSystemMenu::OnMixOk() {
    // Buttons 0 to 2 only open the item page, for a tool on button 2 and an ingredient on the
    // others. The result comes back later through StoreChoice; only button 3 mixes at once.
    if (m_nMixFocus < 3) {
        const int category = m_nMixFocus == 2 ? kToolCategory : kIngredientCategory;
        OpenItemPage(category, false);
        m_nChoosing = m_nMixFocus;
        return;
    }
    if (!m_pParty) return;
    // FOOD_TryMix runs only when there is room, so a full inventory costs no ingredients. It also
    // gets the food table, where the recipe page looks for recipes afterwards.
    ShowResult(InventoryFull() ? FullText()
                               : FOOD_TryMix(m_nChoice[0], m_nChoice[1], m_nChoice[2], m_pParty->GetInventory(),
                                             m_pParty->GetFoodTable()));
}

// Takes the item picked on the item page for the button in m_nChoosing, which must be 0 to 2 here
// because it indexes both the choices and the buttons.
void CSystemMenu::StoreChoice(int nItemId) {
    // Kept in a local, since m_nChoosing is back at -1 before the focus returns to this button.
    const int button = m_nChoosing;
    m_nChoice[button] = nItemId;
    const ITEM_Struct* item = g_ItemList.Get(nItemId, ITEM_CATEGORY_ALL);
    // The id is compared again, so a lookup that yields another item leaves the button blank
    // instead of showing a wrong name.
    m_MixButtons[button].SetText(item && item->nID == nItemId ? item->szName : "");
    CloseItemPage();
    m_nChoosing = -1;
    FocusMixButton(button);
    m_nLastID = SYS_MIX_PAGE_ID;
}

// ---------------------------------------------------------------- result box

void CSystemMenu::ShowResult(const std::string& text) {
    m_sResult = text;
    // Without its picture the box never counts as shown, so it cannot hold the keys; the text is
    // still kept for GetResultText.
    if (!m_ResultBox.IsCreated()) return;
    SYS_DrawBoxText(m_ResultBox, m_ResultClean, text.c_str());
    m_ResultBox.Open(-1, -1, -1);
    m_bResultShown = 1;
    // The key that brought the result is still down at this point; starting afresh keeps it from
    // closing the box at once.
    m_ResultKey.Reset();
}

void CSystemMenu::CloseResult() {
    m_ResultBox.Close(0);
    m_bResultShown = 0;
}

/*
 * Drives the system menu: a main list whose rows lead to status, equipment, items, missions and
 * cooking, beside one panel per party member. m_nLastID names the page that holds the keys; the
 * key handlers switch on it, and m_Reply changes it once an awaited dialog has opened or closed.
 * Init builds the pages and Open loads the members' records into the panels, which eating then
 * changes until CloseMenu copies them back to the party. Closing ends in messages: the main list's
 * closing reaches OnDialogClosed, which calls Finish to tell the main window.
 */
#include "menu/sysmenu.h"

#include <algorithm>
#include <cstring>

#include "draw/ddapi.h"
#include "menu/boxtext.h"
#include "menu/gamemenu.h"
#include "menukit/menuini.h"
#include "core/menustate.h"
#include "menu/sysmenu_draw.h"
#include "core/gamefont.h"
#include "core/stringsheet.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/humanqueue.h"

namespace {

// Each pair adds up to 100. The first column takes the item name or the mission text, the second
// the item count or the mission state.
constexpr int kItemColumns[2] = {75, 25};
constexpr int kMissionColumns[2] = {82, 18};

// Category of each main-list row that opens an item page (-1: none).
int RowCategory(int row) {
    switch (row) {
        case SYS_ROW_EQUIPMENT_ITEMS: return ITEM_CATEGORY_EQUIPMENT;
        case SYS_ROW_JADE: return 4;
        case SYS_ROW_FOOD: return 7;
        case SYS_ROW_GOODS: return 8;
        default: return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- shared drawing

void SYS_CopyClean(CUIMDialog& page, CUISurface& clean) {
    // Wipes whatever was drawn on the page by blitting the whole clean picture over it. New text
    // would otherwise pile up on the old. Without a clean picture the page keeps what it shows.
    if (!page.IsCreated() || !clean.IsCreated()) return;
    int w = 0, h = 0;
    clean.GetSize(&w, &h);
    RECT all{0, 0, w, h};
    page.GetSurface()->BltSurface(0, 0, clean.GetSurface()->GetSurface(), &all, DDBLTFAST_WAIT);
    page.SetDirty(1);
}

// The shadow goes first so that the text covers it: text at 14, 18 has its shadow at 15, 19. The
// dirty mark is left to the caller; SYS_DrawBoxText and SYS_DrawKeyHint set it after their last
// text.
void SYS_DrawShadowText(CTTFFont& font, CUIMDialog& page, const char* text, int x, int y, COLORREF colour) {
    if (!page.IsCreated() || !text || !text[0]) return;
    font.SetSurface(page.GetSurface()->GetSurface());
    const POINT shadow{x + 1, y + 1};
    const POINT at{x, y};
    font.DrawText(text, &shadow, MENU_TEXT_SHADOW, 1);
    font.DrawText(text, &at, colour, 1);
}

void SYS_DrawBoxText(CUIMDialog& box, CUISurface& clean, const char* text) {
    if (!box.IsCreated()) return;
    SYS_CopyClean(box, clean);
    if (text && text[0]) {
        int w = 0, h = 0;
        box.GetSize(&w, &h);
        // Ten pixels of margin on each side, with the right and bottom edges capped at 240. A box
        // of 200 by 100 gives an area from 10, 10 to 190, 90, so 180 wide and 80 high.
        const RECT inside{10, 10, std::min(240, w - 10), std::min(240, h - 10)};
        const std::vector<std::string> lines = MENU_BreakLines(text, inside.right - inside.left, 22);
        // Lines are 22 high with 6 between them, and the last needs no gap. Three lines take 3 *
        // 28 - 6 = 78 and fit a height of 80; four take 106 and go to the other branch.
        if (static_cast<int>(lines.size()) * (22 + 6) - 6 <= inside.bottom - inside.top) {
            int y = inside.top;
            for (const std::string& line : lines) {
                SYS_DrawShadowText(g_Font22, box, line.c_str(), inside.left, y, MENU_TEXT_NORMAL);
                y += 22 + 6;
            }
        } else {
            // Too long for the box in such lines: cut as full as lines go, so that as much
            // of it as can be shows.
            g_Font22.SetSurface(box.GetSurface()->GetSurface());
            // The shadow one pixel down and right, its lines cut as the text's.
            g_Font22.DrawTextRect(text, RECT{11, 11, inside.right + 1, inside.bottom + 1}, 6, MENU_TEXT_SHADOW, 1);
            g_Font22.DrawTextRect(text, inside, 6, MENU_TEXT_NORMAL, 1);
        }
    }
    box.SetDirty(1);
}

void SYS_DrawKeyHint(CUIMDialog& box, int x, int y) {
    SYS_DrawShadowText(g_Font16, box, SYS_KEY_HINT, x, y, MENU_TEXT_HIGHLIGHT);
    box.SetDirty(1);
}

// Returns false without a picture name or when the page cannot be created, and the caller must
// then not count on the page. The clean copy does not affect the result: if it fails,
// SYS_CopyClean just leaves the page as it is.
bool SYS_CreatePage(CUIMDialog& page, CUISurface* clean, const char* picture, int id, int x, int y) {
    if (!picture || !picture[0]) return false;
    page.SetFrameCount(1);
    if (!page.Create(picture, 1, DDSURF_SYSTEMMEMORY)) return false;
    page.SetColorKey(MENU_COLOR_KEY);
    page.SetPosition(x, y);
    page.SetID(id);
    page.SetOpenStyle(UIDS_SHOW);
    page.SetCloseStyle(UIDS_HIDE);
    page.SetDirty(0);
    if (clean) clean->Create(picture, 0, DDSURF_SYSTEMMEMORY);
    return true;
}

// Each slot's change is worked out from the same nBase, not from the running sum, so one slot's
// multiplier does not act on another slot's bonus. The result is the bonus alone, without the
// base. As the sum is brought back into range at each step, the final cast loses nothing.
int SYS_EquipBonus(const int32_t* deltas, const int32_t* multiplies, int nSlots, int nBase) {
    int64_t sum = 0;
    for (int k = 0; k < nSlots; ++k) {
        // Wide and clamped at every step: a large base times a large delta leaves int32.
        sum = SYS_Clamp32(sum + ITEM_Change(nBase, deltas[k], multiplies[k]));
    }
    return static_cast<int>(sum);
}

// ---------------------------------------------------------------- life

CSystemMenu::CSystemMenu()
    : m_szBitmaps{},
      m_pParty(nullptr),
      m_nChoice{FOOD_NO_CHOICE, FOOD_NO_CHOICE, FOOD_NO_CHOICE},
      m_bBackToMap(1),
      m_bTitleAsked(0),
      m_nPanel(0),
      m_nMainRow(0),
      m_nItemCategory(-1),
      m_bUnequipRow(false),
      m_nFoodId(0),
      m_nChoosing(-1),
      m_nMixFocus(0),
      m_bResultShown(0),
      m_szStatusLabels{},
      m_szSlotLabels{},
      m_szMixLabels{},
      m_crBonus{} {}

CSystemMenu::~CSystemMenu() { Release(); }

// The same key is asked for nCount times: the sheet's forward reading is what gives a different
// text each time. The sheet must be open, and moving a call changes which texts it gets.
void CSystemMenu::ReadTexts(char (*labels)[64], int nCount, const char* szKey) {
    for (int i = 0; i < nCount; ++i) MENU_CopyText(labels[i], 64, g_StringSheet.GetString(szKey));
}

// Releases first, so it can run again on a menu already built. The result speaks for the
// background picture only; a main list that could not be built is caught later, in Open.
int CSystemMenu::Init() {
    Release();
    MENU_ReadIniValues("SYSTEM_BMP", "NAME", m_szBitmaps[0], sizeof m_szBitmaps[0], SYSMENU_PICTURES);
    BuildPages();
    return m_Dialog.IsCreated();
}

// The string sheet is read forward in one opening, in the order the pages are built: the
// recipe headings and mixing labels, the equipment slots, the status labels and slots,
// the question, the main list.
void CSystemMenu::BuildPages() {
    m_Dialog.SetFrameCount(1);
    if (m_szBitmaps[SYSBMP_MAIN][0]) m_Dialog.Create(m_szBitmaps[SYSBMP_MAIN], 0, DDSURF_SYSTEMMEMORY);

    g_StringSheet.Open();
    BuildFoodPages();
    char slots[SYS_EQUIP_SLOTS][64] = {};
    ReadTexts(slots, SYS_EQUIP_SLOTS, "SysWeaponTitle");
    MENU_BuildList(m_EquipPage, {m_szBitmaps[SYSBMP_EQUIP_LIST], SYS_EQUIP_PAGE_ID, 170, 16, 2, 4, 70, 12,
                                 SYS_EQUIP_SLOTS, m_szBitmaps[SYSBMP_EQUIP_ROWS], &g_Font16, 12, 6});
    // The slot names are drawn once, straight onto the page's picture and 34 pixels apart: slot 0
    // at 18, slot 1 at 52, slot 2 at 86. The list cells are left free for FillEquipPage.
    if (m_EquipPage.IsCreated())
        for (int k = 0; k < SYS_EQUIP_SLOTS; ++k)
            SYS_DrawShadowText(g_Font16, *m_EquipPage.GetDialog(), slots[k], 14, 18 + 34 * k, MENU_TEXT_NORMAL);
    ReadTexts(m_szStatusLabels, SYS_STATUS_VALUES, "SysStatusTitle");
    // The same key as for the equipment page above, read a second time: the status page keeps its
    // own labels in a member, while the first set was needed only for drawing.
    ReadTexts(m_szSlotLabels, SYS_EQUIP_SLOTS, "SysWeaponTitle");
    BuildStatusPage();

    char question[64] = {};
    MENU_CopyText(question, sizeof question, g_StringSheet.GetString("SysCheckText"));
    if (SYS_CreatePage(m_Question, nullptr, m_szBitmaps[SYSBMP_QUESTION], SYS_QUESTION_ID, 135, 305)) {
        SYS_DrawShadowText(g_Font22, m_Question, question, 16, 14, MENU_TEXT_NORMAL);
        SYS_DrawKeyHint(m_Question, 16, 44);
    }

    MENU_BuildList(m_MainList, {m_szBitmaps[SYSBMP_MAIN_LIST], SYS_MAIN_LIST_ID, 16, 16, 2, 2, 10, 10, SYS_MAIN_ROWS,
                                m_szBitmaps[SYSBMP_MAIN_ROWS], &g_Font20, 18, 5});
    for (int i = 0; i < SYS_MAIN_ROWS; ++i) {
        char label[64];
        MENU_CopyText(label, sizeof label, g_StringSheet.GetString("SysFucList"));
        // OnOk picks the action by row number, so an empty label still goes in as a space to keep
        // the rows after it at their numbers.
        m_MainList.AddString(label[0] ? label : " ");
    }
    g_StringSheet.Close();

    // These pages take no text from the sheet while they are built, so they can follow its
    // closing. Their cells are written when they are opened.
    MENU_BuildList(m_MissionPage, {m_szBitmaps[SYSBMP_MISSION_LIST], SYS_MISSION_PAGE_ID, 170, 16, 2, 1, 10, 10,
                                   SYS_MISSION_ROWS, m_szBitmaps[SYSBMP_MISSION_ROWS], &g_Font16, 8, 7});
    for (int c = 0; c < 2; ++c) m_MissionPage.SetColumnWidth(c, kMissionColumns[c]);
    MENU_BuildList(m_ItemPage, {m_szBitmaps[SYSBMP_ITEM_LIST], SYS_ITEM_PAGE_ID, 420, 16, 2, 1, 10, 10, SYS_ITEM_ROWS,
                                m_szBitmaps[SYSBMP_ITEM_ROWS], &g_Font16, 8, 7});
    for (int c = 0; c < 2; ++c) m_ItemPage.SetColumnWidth(c, kItemColumns[c]);
    SYS_CreatePage(m_Description, &m_DescriptionClean, m_szBitmaps[SYSBMP_DESCRIPTION], SYS_DESCRIPTION_ID, 170, 192);
}

// Runs from Init and from the destructor, so it has to cope with pages that were never built. The
// panels are dropped without being copied back: changes in them reach the party only if CloseMenu
// ran before.
void CSystemMenu::Release() {
    ClosePanels();
    m_Dialog.Destroy();
    m_MainList.Release();
    m_ItemPage.Release();
    m_Question.Destroy();
    m_Description.Destroy();
    m_DescriptionClean.Destroy();
    m_MissionPage.Release();
    m_StatusPage.Destroy();
    m_StatusClean.Destroy();
    m_StatusValueRow.Destroy();
    m_StatusSlotRow.Destroy();
    m_Head.Destroy();
    m_RecipePage.Release();
    m_EquipPage.Release();
    for (CUIList& button : m_MixButtons) {
        button.SetText("");
        button.Destroy();
    }
    m_MixPage.Destroy();
    m_ResultBox.Destroy();
    m_ResultClean.Destroy();
    m_bResultShown = 0;
    m_Reply.Reset();
}

// ---------------------------------------------------------------- opening and closing

CHuman* CSystemMenu::Member(int k) const { return m_pParty && k >= 0 && k < SYS_PANELS ? m_pParty->GetMember(k) : nullptr; }

bool CSystemMenu::AnyPanel() const {
    for (const CCombatRolePic& panel : m_Panels)
        if (panel.GetRoleId() > 0) return true;
    return false;
}

// Needs the party set and returns 0 without it. On success it returns 1 with fresh panels, the
// cursor at the start and all choices of the last visit forgotten.
int CSystemMenu::Open() {
    if (!m_pParty) return 0;
    // Without its list's pictures (a damaged pack) the menu would stand open unseen, taking the
    // keys: it does not open, and the caller tells the player.
    if (!m_MainList.IsCreated()) return 0;
    // Panel k shows member k: the party keeps no gaps, and eating, equipping and the copy
    // back at the close address member k through panel k.
    ClosePanels();
    for (int k = 0; k < SYS_PANELS; ++k) {
        CHuman* member = Member(k);
        // A member whose pictures do not load is passed over and the panel stays empty. That is
        // why the rest of the menu checks GetRoleId before it uses a panel.
        if (!member || !m_Panels[k].LoadPictures(&member->GetRecord())) continue;
        m_Panels[k].SetSlot(k);
        m_Panels[k].ReopenPanel();
    }
    m_nPanel = 0;
    // The first filled panel becomes the current one. If panel 0 stayed empty and panel 1 was
    // loaded, m_nPanel is 1; with none filled it remains 0, and AnyPanel keeps the keys away from
    // the panels.
    for (int k = 0; k < SYS_PANELS; ++k)
        if (m_Panels[k].GetRoleId() > 0) {
            m_nPanel = k;
            break;
        }
    HighlightPanels(false);

    m_nMainRow = 0;
    m_nFoodId = 0;
    m_nChoosing = -1;
    m_bResultShown = 0;
    m_Reply.Reset();
    if (m_Dialog.IsCreated()) m_Dialog.Open(-1, -1, -1);
    m_MainList.ResetCursor();
    m_MainList.Refresh();
    OpenFocusList(m_MainList, SYS_MAIN_LIST_ID);
    m_bBackToMap = 1;
    m_bTitleAsked = 0;
    KillTimer(DD_GetMainWindow(), SYS_STOPPED_TIMER);
    return 1;
}

// At most one panel is lit, the current one; passing false puts out all of them but leaves
// m_nPanel as it was.
void CSystemMenu::HighlightPanels(bool bOn) {
    for (int k = 0; k < SYS_PANELS; ++k) m_Panels[k].SetActive(bOn && k == m_nPanel ? 1 : 0);
}

void CSystemMenu::ClosePanels() {
    for (CCombatRolePic& panel : m_Panels) panel.Release();
}

// The panels hold records of their own, so this is the step that makes their changes count. It
// must come before the panels are released. The id check keeps a record from being written over a
// different member at the same index.
void CSystemMenu::CopyPanelsBack() {
    for (int k = 0; k < SYS_PANELS; ++k) {
        CHuman* member = Member(k);
        if (member && m_Panels[k].GetRoleId() > 0 && m_Panels[k].GetRoleId() == member->GetId())
            member->GetRecord() = m_Panels[k].GetRecord();
    }
}

void CSystemMenu::StepPanel(int nStep) {
    // Without a member every panel would be skipped for ever.
    if (!AnyPanel()) return;
    int next = m_nPanel;
    do {
        // Adding SYS_PANELS before the remainder keeps a step of -1 from going negative: from
        // panel 0 it leads to the last one. Empty panels are skipped, and a lone member is found
        // again after a full round.
        next = (next + nStep + SYS_PANELS) % SYS_PANELS;
    } while (m_Panels[next].GetRoleId() < 1);
    m_nPanel = next;
    HighlightPanels(true);
    RefillCharacterPages();
}

// The records are copied back before ClosePanels drops them. Normally the menu is not finished on
// return: the main list is still closing, and Finish follows from OnDialogClosed when it reports.
void CSystemMenu::CloseMenu() {
    CopyPanelsBack();
    if (m_Dialog.IsCreated()) m_Dialog.Close(0);
    ClosePanels();
    // A list without its picture never answers its closing: the menu finishes at once.
    if (!m_MainList.IsCreated() || !m_MainList.GetDialog()->IsOpened()) {
        Finish();
        return;
    }
    m_MainList.Close();
    m_Reply.Set(SYS_MAIN_LIST_ID, SYS_MAIN_LIST_ID);
}

// The menu state is cleared before any message goes out. SendMessageA returns only once the window
// has handled the message, so a return to the title is dealt with before the menu is reported
// finished.
void CSystemMenu::Finish() {
    HWND hWnd = DD_GetMainWindow();
    g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
    if (!m_bBackToMap) SendMessageA(hWnd, WM_BACK_TO_TITLE, 0, 0);
    SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_SYSTEM, MENU_RESULT_NONE);
}

void CSystemMenu::OpenQuestion() {
    // Without its picture the question cannot be asked: the main list keeps the keys.
    if (!m_Question.IsCreated()) return;
    m_Question.Open(-1, -1, -1);
    m_QuestionKey.Reset();
    TakeKeys(SYS_QUESTION_ID);
}

// ---------------------------------------------------------------- keys

void CSystemMenu::OnKey(HWND hWnd, int nKey) {
    // A shown result box comes before every page: keys are swallowed until a fresh press, and that
    // press closes the box without also working the page behind it. While a dialog's answer is
    // awaited, the key goes on to the base class instead.
    if (m_bResultShown && !m_Reply.IsActive()) {
        if (!m_ResultKey.Pressed()) return;
        MENU_PlayKeySound();
        CloseResult();
        return;
    }
    // The Enter that asked the question, held on, does not answer it.
    if (m_nLastID == SYS_QUESTION_ID && !m_Reply.IsActive() && !m_QuestionKey.Pressed()) return;
    CMenuBase::OnKey(hWnd, nKey);
}

// The two watchers see the raw messages here, each with a flag that holds only while its box is in
// use and fully open. OnKey later asks them through Pressed whether a key counts.
void CSystemMenu::OnOtherMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    m_ResultKey.Watch(msg, wParam, lParam, m_bResultShown && m_ResultBox.GetState() == UIDS_OPEN);
    m_QuestionKey.Watch(msg, wParam, lParam, m_nLastID == SYS_QUESTION_ID && m_Question.GetState() == UIDS_OPEN);
}

// Stepping is left out on the item page: Equip gets m_nPanel from there, so the member must stay
// the same while an item is being chosen.
void CSystemMenu::OnLeft(HWND) {
    if (m_nLastID == SYS_PANELS_ID || m_nLastID == SYS_STATUS_PAGE_ID || m_nLastID == SYS_EQUIP_PAGE_ID) StepPanel(-1);
}

void CSystemMenu::OnRight(HWND) {
    if (m_nLastID == SYS_PANELS_ID || m_nLastID == SYS_STATUS_PAGE_ID || m_nLastID == SYS_EQUIP_PAGE_ID) StepPanel(1);
}

void CSystemMenu::OnUp(HWND) {
    switch (m_nLastID) {
        case SYS_MAIN_LIST_ID: m_MainList.CursorUp(); break;
        case SYS_ITEM_PAGE_ID:
            m_ItemPage.CursorUp();
            // The description is looked up from the row under the cursor, so it is redrawn after
            // the move.
            ShowDescription();
            break;
        case SYS_MISSION_PAGE_ID: m_MissionPage.CursorUp(); break;
        case SYS_RECIPE_PAGE_ID: m_RecipePage.CursorUp(); break;
        case SYS_EQUIP_PAGE_ID: m_EquipPage.CursorUp(); break;
        // Adding one less than the number of buttons steps back without a negative value: from
        // button 0 to the last one.
        case SYS_MIX_PAGE_ID: FocusMixButton((m_nMixFocus + SYS_MIX_BUTTONS - 1) % SYS_MIX_BUTTONS); break;
        default: break;
    }
}

void CSystemMenu::OnDown(HWND) {
    switch (m_nLastID) {
        case SYS_MAIN_LIST_ID: m_MainList.CursorDown(); break;
        case SYS_ITEM_PAGE_ID:
            m_ItemPage.CursorDown();
            ShowDescription();
            break;
        case SYS_MISSION_PAGE_ID: m_MissionPage.CursorDown(); break;
        case SYS_RECIPE_PAGE_ID: m_RecipePage.CursorDown(); break;
        case SYS_EQUIP_PAGE_ID: m_EquipPage.CursorDown(); break;
        case SYS_MIX_PAGE_ID: FocusMixButton((m_nMixFocus + 1) % SYS_MIX_BUTTONS); break;
        default: break;
    }
}

void CSystemMenu::OnOk(HWND) {
    switch (m_nLastID) {
        case SYS_MAIN_LIST_ID: {
            const int row = m_MainList.GetTop() + m_MainList.GetCursor();
            // Remembered because the panels and the item page serve several main rows; their Enter
            // and Esc handling looks here to tell what they were opened for.
            m_nMainRow = row;
            if (row == SYS_ROW_STATUS || row == SYS_ROW_EQUIP) {
                if (!AnyPanel()) break;
                TakeKeys(SYS_PANELS_ID);
                HighlightPanels(true);
            } else if (RowCategory(row) >= 0) {
                OpenItemPage(RowCategory(row), false);
            } else if (row == SYS_ROW_MISSIONS) {
                OpenMissionPage();
            } else if (row == SYS_ROW_TITLE) {
                OpenQuestion();
            } else if (row == SYS_ROW_COOKING) {
                OpenRecipePage();
            }
            break;
        }
        case SYS_PANELS_ID:
            // The current panel has to hold a member. What Enter then does depends on the main row
            // that led here: show the status, show the equipment or eat the chosen food.
            if (m_Panels[m_nPanel].GetRoleId() < 1) break;
            if (m_nMainRow == SYS_ROW_STATUS)
                OpenStatusPage();
            else if (m_nMainRow == SYS_ROW_EQUIP)
                OpenEquipPage();
            else if (m_nMainRow == SYS_ROW_FOOD)
                Eat();
            break;
        case SYS_ITEM_PAGE_ID: OnItemOk(); break;
        case SYS_QUESTION_ID:
            // Yes only records the answer and closes the question. When its closing arrives,
            // OnDialogClosed sees m_bTitleAsked and closes the menu, and Finish sends the return
            // to the title because m_bBackToMap is 0.
            m_bBackToMap = 0;
            m_bTitleAsked = 1;
            m_Question.Close(0);
            m_Reply.Set(SYS_QUESTION_ID, SYS_MAIN_LIST_ID);
            break;
        case SYS_RECIPE_PAGE_ID: OnRecipeOk(); break;
        case SYS_EQUIP_PAGE_ID:
            // The slot's row number is also the item category: slot row 2 lists the items of
            // category 2. The true argument adds the row that empties the slot.
            m_nItemCategory = m_EquipPage.GetTop() + m_EquipPage.GetCursor();
            OpenItemPage(m_nItemCategory, true);
            break;
        case SYS_MIX_PAGE_ID: OnMixOk(); break;
        default: break;
    }
}

void CSystemMenu::OnCancel(HWND) {
    switch (m_nLastID) {
        case SYS_PANELS_ID:
            HighlightPanels(false);
            // For food the item page was left open behind the panels, so the keys go back to it;
            // forgetting m_nFoodId drops the food that was picked.
            if (m_nMainRow == SYS_ROW_FOOD) {
                m_nFoodId = 0;
                m_nLastID = SYS_ITEM_PAGE_ID;
            } else {
                m_nLastID = SYS_MAIN_LIST_ID;
            }
            break;
        case SYS_MAIN_LIST_ID:
            m_bBackToMap = 1;
            CloseMenu();
            break;
        case SYS_ITEM_PAGE_ID:
            CloseItemPage();
            // The item page has three possible openers. A pending mixing choice is tested first,
            // then the equipment page if it is still open behind, and otherwise the main list gets
            // the keys.
            if (m_nChoosing >= 0) {
                m_nChoosing = -1;
                m_nLastID = SYS_MIX_PAGE_ID;
            } else if (m_nMainRow == SYS_ROW_EQUIP && m_EquipPage.GetDialog()->IsOpened()) {
                m_nLastID = SYS_EQUIP_PAGE_ID;
            } else {
                m_nLastID = SYS_MAIN_LIST_ID;
            }
            break;
        case SYS_QUESTION_ID:
            m_Question.Close(0);
            // Cleared so that the question's closing, reported afterwards, is not taken for a yes
            // in OnDialogClosed.
            m_bTitleAsked = 0;
            m_nLastID = SYS_MAIN_LIST_ID;
            break;
        case SYS_MISSION_PAGE_ID:
            m_MissionPage.Close();
            m_nLastID = SYS_MAIN_LIST_ID;
            break;
        case SYS_STATUS_PAGE_ID:
            m_StatusPage.Close(0);
            m_nLastID = SYS_PANELS_ID;
            HighlightPanels(true);
            break;
        case SYS_EQUIP_PAGE_ID:
            m_EquipPage.Close();
            m_nLastID = SYS_PANELS_ID;
            HighlightPanels(true);
            break;
        case SYS_RECIPE_PAGE_ID:
            m_RecipePage.Close();
            m_nLastID = SYS_MAIN_LIST_ID;
            break;
        case SYS_MIX_PAGE_ID: CloseMixPage(); break;
        default: break;
    }
}

void CSystemMenu::OnDialogOpened(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

void CSystemMenu::OnDialogClosed(HWND, int nID) {
    // The focus moves first, then the closing is acted on. m_bTitleAsked is cleared before
    // CloseMenu, which may finish the menu within the call.
    m_Reply.Take(nID, &m_nLastID);
    if (nID == SYS_QUESTION_ID && m_bTitleAsked) {
        m_bTitleAsked = 0;
        CloseMenu();
    } else if (nID == SYS_MAIN_LIST_ID) {
        Finish();
    }
}

int CSystemMenu::Draw() {
    // The order is back to front: pages come after the background and panels, and the question and
    // result box last, so that they lie on top.
    m_Dialog.Update(0);
    for (CCombatRolePic& panel : m_Panels)
        if (panel.GetRoleId() > 0) panel.Update();
    m_MainList.Update();
    m_MissionPage.Update();
    m_StatusPage.Update(0);
    m_RecipePage.Update();
    m_EquipPage.Update();
    m_MixPage.Update(0);
    m_ItemPage.Update();
    m_Description.Update(0);
    m_Question.Update(0);
    m_ResultBox.Update(0);
    return 1;
}

// ---------------------------------------------------------------- item pages

void CSystemMenu::OpenItemPage(int nCategory, bool bUnequipRow) {
    // Both values must be set before FillItemPage, which reads them to choose the items and decide
    // on the extra row. ShowDescription comes after the filling because it starts from the text in
    // the cursor's cell.
    m_nItemCategory = nCategory;
    m_bUnequipRow = bUnequipRow;
    m_ItemPage.ResetCursor();
    // The highlight redraws the rows' pictures: the cells are drawn over them after it.
    m_ItemPage.HighlightCursor();
    FillItemPage();
    m_ItemPage.Open();
    if (m_Description.IsCreated()) m_Description.Open(-1, -1, -1);
    ShowDescription();
    TakeKeys(SYS_ITEM_PAGE_ID);
}

void CSystemMenu::FillItemPage() {
    m_ItemPage.Clear();
    if (!m_pParty) return;
    CItemList& inventory = m_pParty->GetInventory();
    const int count = inventory.GetCount(m_nItemCategory);
    // With the unequip row wanted, one row is held back, so that it still fits below a full list
    // of items.
    const int limit = m_bUnequipRow ? LIST_MAX_STRINGS - 1 : LIST_MAX_STRINGS;
    int row = 0;
    int lastId = 0;
    for (int i = 0; i < count && row < limit; ++i) {
        const ITEM_Struct* item = inventory.Get(i, m_nItemCategory);
        // Equal items that lie next to each other share one row: ids 5, 5, 7 give two rows, and
        // the first shows the count for id 5. Only the previous id is compared, so this leans on
        // the inventory keeping equal items together.
        if (!item || item->nID == lastId) continue;
        lastId = item->nID;
        m_ItemPage.SetCell(row, 0, item->szName);
        m_ItemPage.SetCell(row, 1, std::to_string(inventory.CountItem(item->nID)).c_str());
        ++row;
    }
    if (m_bUnequipRow) m_ItemPage.SetCell(row, 0, SYS_UNEQUIP_ROW);
    // The cursor stays where it was unless the list grew shorter under it.
    while (m_ItemPage.GetTop() + m_ItemPage.GetCursor() >= m_ItemPage.GetCount() && m_ItemPage.GetCursor() > 0)
        m_ItemPage.CursorUp();
    m_ItemPage.Refresh();
}

// The cells hold text only, so the name is looked up in the item database to get the id back. The
// result is 0 for an empty row and for a name the database lacks, and callers treat 0 as no item.
int CSystemMenu::CursorItemId() {
    const char* name = m_ItemPage.GetCell(m_ItemPage.GetCursor(), 0);
    if (!name || !name[0]) return 0;
    const ITEM_Struct* item = g_ItemList.FindByName(name, ITEM_CATEGORY_ALL);
    return item ? item->nID : 0;
}

void CSystemMenu::ShowDescription() {
    const int id = CursorItemId();
    const ITEM_Struct* item = id > 0 ? g_ItemList.Get(id, ITEM_CATEGORY_ALL) : nullptr;
    // The entry's id is compared with the one asked for before its text is used. Otherwise the
    // text is empty, and drawing it just clears the box.
    m_sDescription = item && item->nID == id ? item->szDescription : "";
    SYS_DrawBoxText(m_Description, m_DescriptionClean, m_sDescription.c_str());
}

void CSystemMenu::CloseItemPage() {
    m_ItemPage.Close();
    if (m_Description.IsCreated()) m_Description.Close(0);
}

void CSystemMenu::OnItemOk() {
    const char* name = m_ItemPage.GetCell(m_ItemPage.GetCursor(), 0);
    if (!name || !name[0]) return;
    const int id = CursorItemId();
    // Tested before the main row, because an item page opened for a mixing choice stores the pick
    // and does nothing else. On pages for neither equipment nor food, Enter has no effect.
    if (m_nChoosing >= 0) {
        if (id > 0) StoreChoice(id);
        return;
    }
    if (m_nMainRow == SYS_ROW_EQUIP) {
        // The unequip row names nothing in the database: the slot is emptied.
        const bool unequip = std::strcmp(name, SYS_UNEQUIP_ROW) == 0;
        if (!unequip && id <= 0) return;
        Equip(m_nPanel, unequip ? 0 : id, m_EquipPage.GetTop() + m_EquipPage.GetCursor());
        // The list is refilled before the description, which reads the cell now under the cursor;
        // the equipment page behind is then brought up to date as well.
        FillItemPage();
        ShowDescription();
        FillEquipPage();
    } else if (m_nMainRow == SYS_ROW_FOOD) {
        if (id <= 0 || !AnyPanel()) return;
        m_nFoodId = id;
        // The search starts at the first panel and needs no end test, since AnyPanel has just
        // confirmed that one is filled.
        m_nPanel = 0;
        while (m_Panels[m_nPanel].GetRoleId() < 1) ++m_nPanel;
        HighlightPanels(true);
        TakeKeys(SYS_PANELS_ID);
    }
}

// Eats one piece of m_nFoodId for the current panel's member. The focus stays on the panels while
// any is left, so Enter can feed again: with two pieces the first leaves 1 and the keys stay, the
// second leaves 0 and they return to the food page.
void CSystemMenu::Eat() {
    CHuman* member = Member(m_nPanel);
    if (!m_pParty || !member || m_nFoodId <= 0) return;
    CItemList& inventory = m_pParty->GetInventory();
    const ITEM_Struct* owned = nullptr;
    for (int i = 0; i < inventory.GetCount(ITEM_CATEGORY_ALL) && !owned; ++i)
        if (inventory.Get(i, ITEM_CATEGORY_ALL)->nID == m_nFoodId) owned = inventory.Get(i, ITEM_CATEGORY_ALL);
    if (owned) {
        // The piece is copied before it leaves the inventory.
        const ITEM_Struct food = *owned;
        m_pParty->RemoveItem(m_nFoodId, 1);
        CCombatRolePic& panel = m_Panels[m_nPanel];
        // The effect goes into the panel's record, not the party's; CopyPanelsBack carries it over
        // at the close. The HP, MP and rage displays are set separately from the new values.
        panel.ApplyItemDeltas(&food, false);
        panel.GetPanel()->SetHPNow(panel.GetHP(), panel.GetMaxHP());
        panel.GetPanel()->SetMPNow(panel.GetMP(), panel.GetMaxMP());
        panel.GetPanel()->SetRageNow(panel.GetRage(), panel.GetMaxRage());
        panel.SaveRestore(1);
        FillItemPage();
        ShowDescription();
    }
    // Once the chosen food is gone the keys go back to the food page; they never eat the
    // row that moved under the cursor.
    if (m_pParty->CountItem(m_nFoodId) < 1) {
        m_nFoodId = 0;
        HighlightPanels(false);
        m_nLastID = SYS_ITEM_PAGE_ID;
    }
}

// ---------------------------------------------------------------- missions

void CSystemMenu::OpenMissionPage() {
    // Both state texts come from one key in sheet order: the first is shown for a mission with
    // nState 1, the second for every other state.
    char labels[2][32] = {};
    g_StringSheet.Open();
    for (char* label : labels) MENU_CopyText(label, 32, g_StringSheet.GetString("SysMissionText"));
    g_StringSheet.Close();
    m_MissionPage.Clear();
    m_MissionPage.ResetCursor();
    int row = 0;
    // Walks from the end, so the last mission in the list stands on top. The row advances only for
    // a mission that is shown, so skipped ones leave no gap, and the walk stops when the list is
    // full.
    for (int i = g_GameMission.GetCount() - 1; i >= 0 && row < LIST_MAX_STRINGS; --i) {
        const MISSION_Struct* mission = g_GameMission.GetAt(i);
        if (!mission || mission->nID < 0) continue;
        // A mission whose text this data set lacks would stand as a blank row.
        const char* text = g_GameMission.GetTextById(mission->nID);
        if (text == nullptr || text[0] == 0) continue;
        m_MissionPage.SetCell(row, 0, text);
        m_MissionPage.SetCell(row, 1, mission->nState == 1 ? labels[0] : labels[1]);
        ++row;
    }
    OpenFocusList(m_MissionPage, SYS_MISSION_PAGE_ID);
    m_MissionPage.Refresh();
}

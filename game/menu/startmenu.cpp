/*
 * Runs the title menu as a small state machine on m_nLastID, which says whether the main list, the
 * load list or the credits get the next key. Init builds the lists once and opens the main one.
 * The load list's opening and closing hand over the focus through m_Reply, which OnDialogOpened
 * and OnDialogClosed feed with the id that answered. A choice that leaves the menu goes through
 * Finish, after which the object is gone.
 */
#include "menu/startmenu.h"

#include <cstdio>

#include "draw/ddapi.h"
#include "menukit/menuini.h"
#include "core/menustate.h"
#include "menu/workgroupmenu.h"
#include "platform/files.h"
#include "core/gamefont.h"
#include "core/stringsheet.h"

namespace {

// Whether the file opens is the whole test; its contents are not read.
bool MarkerExists() {
    FILE* fp = plat::OpenFile(START_MARKER_FILE, "rb");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

}  // namespace

CStartMenu::CStartMenu() : m_szBitmaps{}, m_pCredits(nullptr) {}

CStartMenu::~CStartMenu() { Release(); }

int CStartMenu::Init() {
    MENU_ReadIniValues("START_BMP", "NAME", m_szBitmaps[0], sizeof m_szBitmaps[0], 3);
    // A repeated call reports success without rebuilding or reopening the list.
    if (m_MainList.IsCreated()) return 1;

    m_Dialog.SetFrameCount(1);
    if (!m_Dialog.Create(m_szBitmaps[0], 0, DDSURF_SYSTEMMEMORY)) return 0;
    m_Dialog.Open(-1, -1, -1);

    // The marker adds a row at index 1, which moves the load row from 1 to 2; OnOk makes the same
    // distinction by the row count.
    const int rows = MarkerExists() ? 5 : 4;
    MENU_BuildList(m_MainList,
                   {m_szBitmaps[1], START_LIST_ID, 190, 210, 3, 10, 0, 0, rows, m_szBitmaps[2], &g_Font22, 75, 5});
    g_StringSheet.Open();
    const char* key = rows == 5 ? "StartFucListEx" : "StartFucList";
    for (int i = 0; i < rows; ++i) {
        char label[64];
        MENU_CopyText(label, sizeof label, g_StringSheet.GetString(key));
        m_MainList.AddString(label);
    }
    g_StringSheet.Close();

    m_LoadList.Init(SAVE_MODE_LOAD);

    return OpenFocusList(m_MainList, START_LIST_ID);
}

// Static, with the window handle in a local, so nothing here touches the menu while the send
// deletes it.
void CStartMenu::Finish(int nResult) {
    HWND hWnd = DD_GetMainWindow();
    g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
    SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, nResult);
}

void CStartMenu::OnUp(HWND) {
    if (m_nLastID == START_LIST_ID)
        m_MainList.CursorUp();
    else if (m_nLastID == SAVE_LIST_ID)
        m_LoadList.GetList()->CursorUp();
}

void CStartMenu::OnDown(HWND) {
    if (m_nLastID == START_LIST_ID)
        m_MainList.CursorDown();
    else if (m_nLastID == SAVE_LIST_ID)
        m_LoadList.GetList()->CursorDown();
}

// Finish() deletes this menu: every path that calls it returns at once.
void CStartMenu::OnOk(HWND) {
    if (m_nLastID == START_LIST_ID) {
        const int rows = m_MainList.GetRows();
        const int c = m_MainList.GetTop() + m_MainList.GetCursor();
        // Quit and credits are counted from the end, so they fit both lengths: rows 3 and 2 of
        // four, rows 4 and 3 of five.
        if (c == rows - 1) {
            Finish(MENU_RESULT_QUIT);
        } else if (c == rows - 2) {
            TakeKeys(START_CREDITS_ID);
            delete m_pCredits;
            m_pCredits = ZE_NEW CWorkgroupMenu;
            m_pCredits->DrawTexts();
        } else if (c == 0) {
            Finish(MENU_RESULT_NEW_GAME);
        } else if ((rows == 4 && c == 1) || (rows == 5 && c == 2)) {
            CBasicList* load = m_LoadList.GetList();
            load->HighlightCursor();
            load->Open();
            // The list waits for its own opening and then gets the focus itself; OnCancel instead
            // waits for its closing and names the main list.
            m_Reply.Set(load->GetId(), load->GetId());
            // The Enter that opened the list, held on, loads no slot.
            m_FreshKey.Reset();
        } else if (rows == 5 && c == 1) {
            Finish(MENU_RESULT_SECOND_START);
        }
    } else if (m_nLastID == SAVE_LIST_ID) {
        // An empty or damaged row (its text says so) loads nothing.
        const int c = m_LoadList.GetList()->GetCursor();
        // The row is added to the first load result, so row 2 sends MENU_RESULT_LOAD_1 + 2.
        if (m_LoadList.GetSlotState(c) == SAVE_SLOT_GOOD) Finish(MENU_RESULT_LOAD_1 + c);
    }
}

void CStartMenu::OnCancel(HWND) {
    if (m_nLastID == SAVE_LIST_ID) {
        CBasicList* load = m_LoadList.GetList();
        load->Close();
        m_Reply.Set(load->GetId(), m_MainList.GetId());
    } else if (m_nLastID == START_CREDITS_ID && m_pCredits) {
        // The credits are simply deleted, with no closing to wait for, so the focus is set
        // directly.
        delete m_pCredits;
        m_pCredits = nullptr;
        m_nLastID = START_LIST_ID;
    }
}

void CStartMenu::OnDialogOpened(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

void CStartMenu::OnDialogClosed(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

int CStartMenu::Draw() {
    m_Dialog.Update(0);
    m_MainList.Update();
    m_LoadList.Draw();
    if (m_pCredits) m_pCredits->Update();
    return 1;
}

void CStartMenu::Release() {
    m_Dialog.Destroy();
    m_MainList.Release();
    m_LoadList.Release();
    delete m_pCredits;
    // Cleared so that a second Release, such as the destructor's, deletes nothing twice.
    m_pCredits = nullptr;
}

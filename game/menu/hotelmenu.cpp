#include "menu/hotelmenu.h"

#include <cstring>

#include "draw/ddapi.h"
#include "menu/boxtext.h"
#include "menu/gamemenu.h"
#include "menukit/menuini.h"
#include "core/menustate.h"
#include "menu/savemenu.h"
#include "menu/sysmenu.h"
#include "menu/sysmenu_draw.h"
#include "core/gamefont.h"
#include "world/scene.h"
#include "core/stringsheet.h"

namespace {

// The key hint's place in the prompt: left, and this far above the bottom edge.
constexpr int kHintX = 16;
constexpr int kHintFromBottom = 32;
const char* const kPromptKeys[] = {"HotelPrompt1", "HotelPrompt2"};

}  // namespace

CHotelMenu::CHotelMenu() : m_szBitmaps{}, m_pSaveMenu(nullptr), m_nPromptState(0) {}

CHotelMenu::~CHotelMenu() { Release(); }

int CHotelMenu::Init(CHumanQueue*) {
    MENU_ReadIniValues("HOTEL_BMP", "NAME", m_szBitmaps[0], sizeof m_szBitmaps[0], HOTEL_PICTURES);
    // The inn's section names four pictures; a fifth, when there is one, is the prompt's.
    // Without it the prompt takes the system menu's message box, whose text area it
    // shares, so the rest question can still be asked.
    if (!m_szBitmaps[HOTEL_BMP_PROMPT][0]) MENU_MessageBoxPicture(m_szBitmaps[HOTEL_BMP_PROMPT], sizeof m_szBitmaps[HOTEL_BMP_PROMPT]);

    m_Dialog.SetFrameCount(1);
    if (m_szBitmaps[0][0]) m_Dialog.Create(m_szBitmaps[0], 0, DDSURF_SYSTEMMEMORY);

    MENU_BuildList(m_FuncList, {m_szBitmaps[1], HOTEL_LIST_ID, 20, 20, 2, 4, 10, 10, HOTEL_LIST_ROWS, m_szBitmaps[2],
                                &g_Font22, 20, 6});
    if (m_szBitmaps[3][0] && m_FuncList.IsCreated() && m_FuncList.SetThumb(m_szBitmaps[3], 1, MENU_COLOR_KEY)) {
        int w = 0, h = 0;
        m_FuncList.GetDialog()->GetSize(&w, &h);
        m_FuncList.SetThumbOrigin(w - 14, 10, h - 30);
    }
    g_StringSheet.Open();
    for (int i = 0; i < HOTEL_MAX_FUNCTIONS; ++i) {
        char label[64];
        MENU_CopyText(label, sizeof label, g_StringSheet.GetString("HotelFucList"));
        if (!label[0]) break;
        m_FuncList.AddString(label);
    }
    g_StringSheet.Close();

    m_Prompt.Create(m_szBitmaps[HOTEL_BMP_PROMPT], HOTEL_PROMPT_ID);

    if (m_Dialog.IsCreated()) m_Dialog.Open(-1, -1, -1);
    m_FuncList.ResetCursor();
    return OpenFocusList(m_FuncList, HOTEL_LIST_ID);
}

// ---------------------------------------------------------------- prompt

void CHotelMenu::ShowPrompt(int nQuestion) {
    if (!m_Prompt.IsCreated()) {
        // Without a prompt the question cannot be asked: it counts as declined.
        m_nPromptState = nQuestion == 0 ? HOTEL_REST_DECLINED : nQuestion == 1 ? HOTEL_OVERWRITE_DECLINED : 0;
        if (nQuestion == 2) m_nLastID = SAVE_LIST_ID;
        return;
    }
    DrawPromptText(nQuestion);
    m_Prompt.Box().Open(-1, -1, -1);
    m_Reply.Set(HOTEL_PROMPT_ID, HOTEL_PROMPT_ID);
}

void CHotelMenu::DrawPromptText(int nQuestion) {
    char text[64];
    if (nQuestion == 2) {
        SCENE_SaveFailedText(text, sizeof text);
    } else {
        g_StringSheet.Open();
        MENU_CopyText(text, sizeof text, g_StringSheet.GetString(kPromptKeys[nQuestion]));
        g_StringSheet.Close();
    }
    // The two questions say which key answers what, on a line of their own below the text;
    // the notice closes on any key.
    const bool question = nQuestion == 0 || nQuestion == 1;
    if (question)
        m_Prompt.SetText(text, 2 * kHintX + MENU_TextWidth(SYS_KEY_HINT, 16), kHintFromBottom + 4);
    else
        m_Prompt.SetText(text);
    // The prompt is read before a key answers it or closes it.
    m_PromptKey.Reset();
    if (question) {
        int w = 0, h = 0;
        m_Prompt.Box().GetSize(&w, &h);
        SYS_DrawKeyHint(m_Prompt.Box(), kHintX, h - kHintFromBottom);
    }
}

void CHotelMenu::ClosePrompt(int nNextFocus) {
    m_Prompt.Close();
    m_Reply.Set(HOTEL_PROMPT_ID, nNextFocus);
}

// ---------------------------------------------------------------- save page

void CHotelMenu::DeleteSavePage() {
    CSaveMenu* page = m_pSaveMenu;
    m_pSaveMenu = nullptr;
    if (!page) return;
    page->Release();
    delete page;
}

void CHotelMenu::OpenSavePage() {
    DeleteSavePage();
    // Init reads the slots; that read is the one the page shows.
    m_pSaveMenu = ZE_NEW CSaveMenu;
    m_pSaveMenu->Init(SAVE_MODE_SAVE);
    CBasicList* list = m_pSaveMenu->GetList();
    if (!list->IsCreated()) {
        DeleteSavePage();
        return;
    }
    list->HighlightCursor();
    list->Open();
    m_Reply.Set(SAVE_LIST_ID, SAVE_LIST_ID);
    // The Enter that chose 存档, held on, saves into no slot.
    m_FreshKey.Reset();
}

bool CHotelMenu::SendSave() {
    const int row = m_pSaveMenu->GetList()->GetCursor();
    // The scene saves during the send; nothing answering means nothing was written.
    SCENE_SetLastSaveResult(false);
    SendMessageA(DD_GetMainWindow(), HOTEL_SAVE_MESSAGE + row, 0, 0);
    if (SCENE_GetLastSaveResult()) return true;
    m_nPromptState = HOTEL_SAVE_FAILED;
    return false;
}

void CHotelMenu::CloseSavePage() {
    m_pSaveMenu->GetList()->Close();
    m_Reply.Set(SAVE_LIST_ID, HOTEL_LIST_ID);
}

// ---------------------------------------------------------------- keys

void CHotelMenu::OnKey(HWND hWnd, int nKey) {
    if (!m_Reply.IsActive() && m_nLastID == HOTEL_PROMPT_ID && !m_PromptKey.Pressed()) return;
    if (!m_Reply.IsActive() && m_nLastID == HOTEL_PROMPT_ID && m_nPromptState == HOTEL_SAVE_FAILED) {
        MENU_PlayKeySound();
        m_nPromptState = 0;
        ClosePrompt(SAVE_LIST_ID);
        return;
    }
    CMenuBase::OnKey(hWnd, nKey);
}

void CHotelMenu::OnUp(HWND) {
    if (m_nLastID == HOTEL_LIST_ID)
        m_FuncList.CursorUp();
    else if (m_nLastID == SAVE_LIST_ID && m_pSaveMenu)
        m_pSaveMenu->GetList()->CursorUp();
}

void CHotelMenu::OnDown(HWND) {
    if (m_nLastID == HOTEL_LIST_ID)
        m_FuncList.CursorDown();
    else if (m_nLastID == SAVE_LIST_ID && m_pSaveMenu)
        m_pSaveMenu->GetList()->CursorDown();
}

void CHotelMenu::OnOk(HWND) {
    switch (m_nLastID) {
        case HOTEL_LIST_ID:
            switch (m_FuncList.GetTop() + m_FuncList.GetCursor()) {
                case HOTEL_ROW_REST:
                    m_nPromptState = HOTEL_ASK_REST;
                    ShowPrompt(0);
                    break;
                case HOTEL_ROW_SAVE: OpenSavePage(); break;
                case HOTEL_ROW_LEAVE: CloseFunctionList(); return;
                default: break;
            }
            break;
        case SAVE_LIST_ID:
            if (!m_pSaveMenu) break;
            if (CSaveMenu::SlotExists(m_pSaveMenu->GetList()->GetCursor() + 1)) {
                m_nPromptState = HOTEL_ASK_OVERWRITE;
                ShowPrompt(1);
            } else if (SendSave()) {
                CloseSavePage();
            } else {
                ShowPrompt(2);
            }
            break;
        case HOTEL_PROMPT_ID:
            if (m_nPromptState == HOTEL_ASK_REST) {
                m_nPromptState = HOTEL_REST_AGREED;
                m_Prompt.Close();
                CloseFunctionList();
                return;
            } else if (m_nPromptState == HOTEL_ASK_OVERWRITE) {
                m_nPromptState = HOTEL_OVERWRITE_AGREED;
                if (!m_pSaveMenu) {
                    ClosePrompt(HOTEL_LIST_ID);
                } else if (SendSave()) {
                    m_Prompt.Close();
                    CloseSavePage();
                } else {
                    // The open prompt turns into the notice.
                    DrawPromptText(2);
                }
            }
            break;
        default: break;
    }
}

void CHotelMenu::OnCancel(HWND) {
    switch (m_nLastID) {
        case HOTEL_PROMPT_ID:
            if (m_nPromptState == HOTEL_ASK_REST) {
                m_nPromptState = HOTEL_REST_DECLINED;
                ClosePrompt(HOTEL_LIST_ID);
            } else if (m_nPromptState == HOTEL_ASK_OVERWRITE) {
                m_nPromptState = HOTEL_OVERWRITE_DECLINED;
                ClosePrompt(SAVE_LIST_ID);
            }
            break;
        case SAVE_LIST_ID:
            if (m_pSaveMenu) CloseSavePage();
            break;
        case HOTEL_LIST_ID:
            // The player leaves through the list's last row; a list that could not be
            // built has no rows to choose, so Esc leaves.
            if (!m_FuncList.IsCreated()) Finish();
            break;
        default: break;
    }
}

void CHotelMenu::OnDialogOpened(HWND, int nID) { m_Reply.Take(nID, &m_nLastID); }

void CHotelMenu::OnOtherMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    m_PromptKey.Watch(msg, wParam, lParam, m_Prompt.Box().GetState() == UIDS_OPEN);
}

// The manager deletes this menu during the finishing send: nothing of it is touched after.
void CHotelMenu::OnDialogClosed(HWND, int nID) {
    m_Reply.Take(nID, &m_nLastID);
    if (nID == SAVE_LIST_ID) {
        DeleteSavePage();
    } else if (nID == HOTEL_LIST_ID) {
        Finish();
    }
}

void CHotelMenu::CloseFunctionList() {
    // A list without its picture never answers its closing: the menu finishes at once.
    if (!m_FuncList.IsCreated()) {
        Finish();
        return;
    }
    // The menu finishes once the function list has closed.
    m_FuncList.Close();
    m_Reply.Set(HOTEL_LIST_ID, HOTEL_LIST_ID);
}

void CHotelMenu::Finish() {
    HWND hWnd = DD_GetMainWindow();
    const LPARAM result = m_nPromptState == HOTEL_REST_AGREED ? 1 : 0;
    g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
    SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_HOTEL, result);
}

int CHotelMenu::Draw() {
    m_Dialog.Update(0);
    m_FuncList.Update();
    if (m_pSaveMenu) m_pSaveMenu->Draw();
    m_Prompt.Update();
    return 1;
}

void CHotelMenu::Release() {
    m_Dialog.Destroy();
    m_FuncList.Release();
    m_Prompt.Destroy();
    DeleteSavePage();
}

/*
 * Sorts a menu's messages into virtual operations, which do nothing unless a menu overrides them.
 * OnEvent parts menu keys from the rest and passes them to OnKey or OnMessage. Two states hold
 * keys back: a pending reply, while a dialog opens or closes, and the fresh-key flag, until a new
 * press arrives. A menu that uses OpenFocusList has to call Take on the reply when the dialog
 * answers, or its keys stay blocked.
 */
#include "menukit/menubase.h"

#include "menukit/basiclist.h"
#include "menukit/menuglobals.h"
#include "core/menustate.h"

// ---------------------------------------------------------------- pending reply

void CPendingReply::Reset() {
    m_bActive = 0;
    m_nID = -1;
    m_nValue = -1;
}

void CPendingReply::Set(int nID, int nValue) {
    if (m_bActive || nID <= 0) return;
    m_nID = nID;
    m_nValue = nValue;
    m_bActive = 1;
}

void CPendingReply::Take(int nID, int* pOut) {
    if (!m_bActive || nID <= 0 || nID != m_nID) return;
    // A value of 0 or less ends the wait without moving the focus.
    if (m_nValue > 0 && pOut) *pOut = m_nValue;
    Reset();
}

// ---------------------------------------------------------------- fresh key

void CFreshKey::Watch(UINT msg, WPARAM wParam, LPARAM lParam, bool open) {
    // Bit 30: the key was already down, a repeat of a held key.
    if (msg != WM_KEYDOWN || !open || (lParam & (LPARAM(1) << 30)) != 0) return;
    switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_RETURN:
        case VK_ESCAPE: m_bPressed = true; break;
        default: break;
    }
}

void CFreshKey::WatchPress(UINT msg, LPARAM lParam, bool open) {
    if (msg == WM_GAME_KEY && open && (lParam & GAMEKEY_NEW_PRESS) != 0) m_bPressed = true;
}

// ---------------------------------------------------------------- menu base

CMenuBase::CMenuBase() = default;
CMenuBase::~CMenuBase() = default;

void CMenuBase::OnLeft(HWND) {}
void CMenuBase::OnRight(HWND) {}
void CMenuBase::OnUp(HWND) {}
void CMenuBase::OnDown(HWND) {}
void CMenuBase::OnOk(HWND) {}
void CMenuBase::OnCancel(HWND) {}
void CMenuBase::OnOtherKey(HWND, int) {}
void CMenuBase::OnDialogOpened(HWND, int) {}
void CMenuBase::OnDialogClosed(HWND, int) {}
void CMenuBase::OnDialogUpdated(HWND, int) {}
void CMenuBase::OnOtherMessage(HWND, UINT, WPARAM, LPARAM) {}
int CMenuBase::Init() { return 1; }
int CMenuBase::Draw() { return 1; }
void CMenuBase::Release() {}

// Each operation below may finish the menu, which deletes it: nothing follows the call.
void CMenuBase::OnKey(HWND hWnd, int nKey) {
    // Tested before the sound, so an ignored key is also silent.
    if (m_Reply.IsActive()) return;
    MENU_PlayKeySound();
    switch (nKey) {
        case GAMEKEY_LEFT: OnLeft(hWnd); break;
        case GAMEKEY_RIGHT: OnRight(hWnd); break;
        case GAMEKEY_UP: OnUp(hWnd); break;
        case GAMEKEY_DOWN: OnDown(hWnd); break;
        case GAMEKEY_ENTER: OnOk(hWnd); break;
        case GAMEKEY_ESC: OnCancel(hWnd); break;
        case 6: OnOk(hWnd); break;
        default: OnOtherKey(hWnd, nKey); break;
    }
}

void CMenuBase::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int nID = static_cast<int>(wParam);
    switch (msg) {
        case UI_MSG_OPENED: OnDialogOpened(hWnd, nID); break;
        case UI_MSG_CLOSED: OnDialogClosed(hWnd, nID); break;
        case UI_MSG_CHANGED: OnDialogUpdated(hWnd, nID); break;
        default: OnOtherMessage(hWnd, msg, wParam, lParam); break;
    }
}

void CMenuBase::OnEvent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_GAME_KEY) {
        OnMessage(hWnd, msg, wParam, lParam);
        return;
    }
    // The flag is set before it is tested, so the new press itself acts. It then stays set until
    // the next Reset, and the repeats of that press act too, which lets a held arrow key run
    // through a list.
    m_FreshKey.WatchPress(msg, lParam, TakesKeys());
    if (m_FreshKey.Pressed()) OnKey(hWnd, static_cast<int>(wParam));
}

// Moves the focus at once, for things that send no opened message to wait for.
void CMenuBase::TakeKeys(int nID) {
    m_nLastID = nID;
    m_FreshKey.Reset();
}

int CMenuBase::OpenFocusList(CBasicList& list, int nID) {
    m_FreshKey.Reset();
    list.HighlightCursor();
    // The highlight draws the rows' pictures again, over the cells a column list drew on
    // them: the rows show their texts again before the list is seen.
    list.Refresh();
    list.Open();
    // Without a dialog no opened message comes, and a reply set here would block the keys for
    // good.
    if (!list.IsCreated()) {
        m_nLastID = nID;
        return 0;
    }
    // The id and the value are the same: the opened message of list nID gives the focus to nID. A
    // reply already pending stays as it is.
    m_Reply.Set(nID, nID);
    return 1;
}

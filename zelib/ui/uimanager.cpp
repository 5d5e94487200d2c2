/*
 * Passes one call on to many receivers, in two ways. The widget manager walks its slot list with
 * two helpers: one ends the walk when its visitor returns false, so drawing and rectangle updates
 * stop at the first failure; the other is built on it, delivers input to the whole list and notes
 * whether a widget took it. The callback container walks a fixed array of records instead, where
 * the first six handler kinds stop at the first taker and the last two are plain notifications. A
 * record without a pointer for some callback is passed over for that call.
 */
#include "ui/uimanager.h"

#include <cstring>

// ---------------------------------------------------------------- widget list

namespace {

// Calls fn for every listed widget in slot order; stops early when fn says so.
template <typename Fn>
void ForEach(CUISurfaceList& list, Fn fn) {
    // Runs to the capacity, not the count, so a slot where Get finds nothing is skipped without
    // ending the walk. The list is read live: later slots are looked up only when they are
    // reached.
    for (DWORD i = 0; i < list.GetMax(); ++i) {
        CUISurface* widget = nullptr;
        if (list.Get(i, &widget) && !fn(widget)) return;
    }
}

// Every widget gets the message; the answer says whether any took it.
template <typename Fn>
BOOL Broadcast(CUISurfaceList& list, Fn fn) {
    BOOL taken = 0;
    ForEach(list, [&](CUISurface* w) {
        if (fn(w)) taken = 1;
        // Returns true whatever fn answered; returning the answer would hide the message from the
        // widgets behind the first one that declined it.
        return true;
    });
    return taken;
}

}  // namespace

// Slot 0 is a valid answer from the list, hence the test for 0 or more rather than for non-zero.
BOOL CUIManager::AddWidget(CUISurface* pWidget) { return m_List.Add(pWidget) >= 0; }

BOOL CUIManager::RemoveWidget(CUISurface* pWidget) { return m_List.Remove(pWidget) >= 0; }

BOOL CUIManager::DrawAll() {
    BOOL ok = 1;
    // The assignment keeps the widget's own answer in ok while the comparison steers the walk; an
    // empty list leaves ok at 1.
    ForEach(m_List, [&](CUISurface* w) { return (ok = w->Draw()) != 0; });
    return ok;
}

BOOL CUIManager::UpdateRectAll(int nFlag, RECT* pRect) {
    BOOL ok = 1;
    ForEach(m_List, [&](CUISurface* w) { return (ok = w->UpdateRect(nFlag, pRect)) != 0; });
    return ok;
}

BOOL CUIManager::OnLButtonDown(int x, int y) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnLButtonDown(x, y); });
}

BOOL CUIManager::OnLButtonUp(int x, int y) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnLButtonUp(x, y); });
}

BOOL CUIManager::OnRButtonDown(int x, int y) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnRButtonDown(x, y); });
}

BOOL CUIManager::OnRButtonUp(int x, int y) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnRButtonUp(x, y); });
}

BOOL CUIManager::OnMouseMove(int x, int y) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnMouseMove(x, y); });
}

BOOL CUIManager::OnKeyDown(int nKey, int nDown, WNDPROC pfnHandler, HWND hArg) {
    return Broadcast(m_List, [&](CUISurface* w) { return w->OnKeyDown(nKey, nDown, pfnHandler, hArg); });
}

void CUIManager::DestroyAll() {
    ForEach(m_List, [](CUISurface* w) {
        w->Destroy();
        return true;
    });
    // Cleared only after the walk, which still needs the pointers to call Destroy.
    m_List.Clear();
}

void CUIManager::EnableAll(BOOL bEnable) {
    ForEach(m_List, [&](CUISurface* w) {
        w->Enable(bEnable);
        return true;
    });
}

// ---------------------------------------------------------------- callback container

CUIContainer::CUIContainer() : m_nNum(0) { std::memset(m_UIArray, 0, sizeof m_UIArray); }

BOOL CUIContainer::Add(UI_HANDLER2 h1, UI_HANDLER2 h2, UI_HANDLER2 h3, UI_HANDLER2 h4, UI_HANDLER2 h5,
                       UI_HANDLER4 h6, UI_NOTIFY4 h7, UI_NOTIFY2 h8, void (*render)(), int (*load)(),
                       void (*release)()) {
    for (UIFUNCTION& record : m_UIArray) {
        if (record.bUsed) continue;
        // The values are matched by position, so their order must follow the fields of UIFUNCTION;
        // the leading 1 is bUsed.
        record = UIFUNCTION{1, h1, h2, h3, h4, h5, h6, h7, h8, render, load, release};
        ++m_nNum;
        // The assertion speaks once the count reaches 15, yet the record is already stored and 1
        // is returned.
        if (m_nNum >= UI_MAX_FUNCTIONS - 1)
            (DEBUG_Assert)("m_nNum < _MAX_UIFUCTION_NUM_-1", __FILE__, __LINE__, nullptr);
        return 1;
    }
    return 0;
}

void CUIContainer::Remove(int nIndex) {
    if (nIndex > UI_MAX_FUNCTIONS) (DEBUG_Assert)("index <=_MAX_UIFUCTION_NUM_", __FILE__, __LINE__, nullptr);
    if (nIndex < 0 || nIndex >= UI_MAX_FUNCTIONS) return;
    // Zeroing clears bUsed as well, which makes the slot free for the next Add.
    m_UIArray[nIndex] = UIFUNCTION{};
}

// The member pointer picks which handler field to read, so one loop serves handlers 1 to 5.
BOOL CUIContainer::FirstTaker(UI_HANDLER2 UIFUNCTION::* handler, int a, int b) {
    for (const UIFUNCTION& record : m_UIArray)
        if (record.bUsed && record.*handler && (record.*handler)(a, b)) return 1;
    return 0;
}

BOOL CUIContainer::OnHandler1(int a, int b) { return FirstTaker(&UIFUNCTION::Handler1, a, b); }
BOOL CUIContainer::OnHandler2(int a, int b) { return FirstTaker(&UIFUNCTION::Handler2, a, b); }
BOOL CUIContainer::OnHandler3(int a, int b) { return FirstTaker(&UIFUNCTION::Handler3, a, b); }
BOOL CUIContainer::OnHandler4(int a, int b) { return FirstTaker(&UIFUNCTION::Handler4, a, b); }
BOOL CUIContainer::OnHandler5(int a, int b) { return FirstTaker(&UIFUNCTION::Handler5, a, b); }

BOOL CUIContainer::OnHandler6(int a, int b, WNDPROC c, HWND d) {
    for (const UIFUNCTION& record : m_UIArray)
        if (record.bUsed && record.Handler6 && record.Handler6(a, b, c, d)) return 1;
    return 0;
}

void CUIContainer::OnHandler7(int a, int b, WNDPROC c, HWND d) {
    for (const UIFUNCTION& record : m_UIArray)
        if (record.bUsed && record.Handler7) record.Handler7(a, b, c, d);
}

void CUIContainer::OnHandler8(int a, int b) {
    for (const UIFUNCTION& record : m_UIArray)
        if (record.bUsed && record.Handler8) record.Handler8(a, b);
}

void CUIContainer::RenderAll() {
    for (int i = 0; i < UI_MAX_FUNCTIONS; ++i) {
        if (!m_UIArray[i].bUsed) continue;
        DEBUG_Assert(m_UIArray[i].Render != NULL);
        if (m_UIArray[i].Render) m_UIArray[i].Render();
    }
}

BOOL CUIContainer::LoadAll() {
    for (int i = 0; i < UI_MAX_FUNCTIONS; ++i) {
        if (!m_UIArray[i].bUsed) continue;
        DEBUG_Assert(m_UIArray[i].Load != NULL);
        // Records loaded before a failure stay loaded. ReleaseAll calls Release for every used
        // record, loaded or not, so a Release must cope with a Load that never ran.
        if (m_UIArray[i].Load && !m_UIArray[i].Load()) return 0;
    }
    return 1;
}

void CUIContainer::ReleaseAll() {
    for (int i = 0; i < UI_MAX_FUNCTIONS; ++i) {
        if (!m_UIArray[i].bUsed) continue;
        DEBUG_Assert(m_UIArray[i].Release != NULL);
        if (m_UIArray[i].Release) m_UIArray[i].Release();
        // Must follow Release, because Remove wipes the pointer just called.
        Remove(i);
        --m_nNum;
    }
}

/*
 * A selectable item that draws its text over its picture on the dialog's surface. Create enters
 * the item in g_UIListGroup, and Destroy or the destructor takes it out. Selection happens on
 * button down: Toggle walks that table to deselect the other items with the same m_nGroup, then
 * posts the item's id. Button up only ends the press and settles the frame.
 */
#include "ui/uilist.h"

#include <cstdio>
#include <cstring>

#include "tools/zestring.h"
#include "ui/uimdialog.h"

constinit CContainer<CUIList*, 256> g_UIListGroup;

namespace {

bool IsListed(CUIList* item) {
    for (DWORD i = 0; i < g_UIListGroup.GetMax(); ++i) {
        CUIList* listed = nullptr;
        if (g_UIListGroup.Get(i, &listed) && listed == item) return true;
    }
    return false;
}

}  // namespace

CUIList::~CUIList() {
    // The table holds bare pointers that Toggle follows, so an item must leave it before its
    // memory goes. After Destroy this finds nothing and does no harm.
    g_UIListGroup.Remove(this);
    m_pOutsideFont = nullptr;
}

void CUIList::Init() {
    m_bSelected = 0;
    m_nTextX = m_nTextY = 0;
    std::memset(m_szText, 0, sizeof m_szText);
    m_nPressX = m_nPressY = 0;
    m_crNormal = m_crColor1 = m_crColor2 = m_crText = m_crDisabled = 0;
    m_crShadow = 0;
    m_nGroup = 0;
    m_bShadow = 1;
    m_bToggle = 0;
    m_pOutsideFont = nullptr;
    m_nFrameCount = 4;
}

BOOL CUIList::Create(const char* szFile, BOOL bColorKey) {
    char message[UI_NAME_SIZE + 64];
    if (!CUISurface::Create(szFile, bColorKey, DDSURF_SYSTEMMEMORY)) {
        std::snprintf(message, sizeof message, "CUIList Create() Error : Create Surface Error : <%s>\n",
                      szFile ? szFile : "");
        OutputDebugString(message);
        return 0;
    }
    // A second Create must not enter the item twice: Remove clears one slot only, and the other
    // would keep pointing at a dead item.
    if (!IsListed(this) && g_UIListGroup.Add(this) < 0) {
        std::snprintf(message, sizeof message, "CUIList Create() Error : ListContainer is Full : <%s>\n",
                      szFile ? szFile : "");
        OutputDebugString(message);
        return 0;
    }
    return 1;
}

void CUIList::Destroy() {
    CUISurface::Destroy();
    g_UIListGroup.Remove(this);
    m_Font.Release();
    m_pOutsideFont = nullptr;
}

// ---------------------------------------------------------------- text and fonts

void CUIList::SetText(const char* szText) {
    std::memset(m_szText, 0, sizeof m_szText);
    // Copying one byte less than the buffer keeps the last zero from memset. The cut may split a
    // double-byte character, hence the next call.
    if (szText) std::strncpy(m_szText, szText, sizeof m_szText - 1);
    StrDropHalfChar(m_szText);
    // Without a dialog there is no surface to draw on; the text is kept for a later Draw.
    if (!m_pDialog) return;
    FontInUse()->SetSurface(m_pDialog->GetSurface()->GetSurface());
    Draw();
}

void CUIList::SetFont(CTTFFont* pFont) {
    m_pOutsideFont = pFont;
    if (m_pDialog && pFont) pFont->SetSurface(m_pDialog->GetSurface()->GetSurface());
}

BOOL CUIList::CreateFont(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace, const char* lpszFaceName,
                         BYTE bTransparent, DWORD dwCharSet, int nWeight, DWORD bItalic, DWORD bUnderline,
                         DWORD bStrikeOut) {
    return m_Font.Create(lpszFile, nHeight, crColor, bFace, lpszFaceName, bTransparent, dwCharSet, nWeight, bItalic,
                         bUnderline, bStrikeOut) == 1;
}

BOOL CUIList::Draw() {
    if (!CUISurface::Draw()) return 0;
    // The colour follows the frame at every draw; a frame not listed keeps the last colour.
    switch (m_nFrame) {
    case UI_FRAME_NORMAL: m_crText = m_crNormal; break;
    case UI_FRAME_PRESSED: m_crText = m_crColor1; break;
    case UI_FRAME_HOVER: m_crText = m_crColor2; break;
    case UI_FRAME_DISABLED: m_crText = m_crDisabled; break;
    default: break;
    }
    if (!m_szText[0] || !m_pDialog) return 1;
    CTTFFont* font = FontInUse();
    font->SetSurface(m_pDialog->GetSurface()->GetSurface());
    const POINT at = {m_nX + m_nTextX, m_nY + m_nTextY};
    // The shadow goes first, one pixel right and down, so that the text covers it.
    if (m_bShadow) {
        const POINT shadow = {at.x + 1, at.y + 1};
        font->DrawText(m_szText, &shadow, m_crShadow, 1);
    }
    font->DrawText(m_szText, &at, m_crText, 1);
    return 1;
}

void CUIList::Enable(BOOL bEnable) {
    CUISurface::Enable(bEnable);
    const int frame = m_bSelected ? UI_FRAME_PRESSED : UI_FRAME_NORMAL;
    m_crText = m_bSelected ? m_crColor1 : m_crNormal;
    if (bEnable) {
        SetFrame(frame, TRUE);
        return;
    }
    // A disabled item shows its picture without the text, which it keeps.
    char kept[sizeof m_szText];
    // Draw skips an empty text, so the buffer is emptied just while SetFrame runs and then
    // restored in full.
    std::memcpy(kept, m_szText, sizeof kept);
    m_szText[0] = 0;
    SetFrame(frame, TRUE);
    std::memcpy(m_szText, kept, sizeof kept);
}

// ---------------------------------------------------------------- selection

BOOL CUIList::Toggle(BOOL bPost) {
    // Without m_bToggle the group acts like radio buttons: pressing the selected item again
    // changes and posts nothing.
    if (!m_bToggle && m_bSelected) return 0;
    m_bPressed = 1;
    if (m_bSelected) {
        SetFrame(UI_FRAME_HOVER, TRUE);
    } else {
        // The text is shifted only while the pressed frame is set. With m_nTextX 10 and m_nPressX
        // 1 it is drawn at 11, and restoring 10 keeps repeated presses from adding up.
        const int textX = m_nTextX, textY = m_nTextY;
        m_nTextX += m_nPressX;
        m_nTextY += m_nPressY;
        SetFrame(UI_FRAME_PRESSED, TRUE);
        m_nTextX = textX;
        m_nTextY = textY;
        for (DWORD i = 0; i < g_UIListGroup.GetMax(); ++i) {
            CUIList* other = nullptr;
            // The item itself is skipped, or it would lose the pressed frame and m_bPressed it has
            // just been given.
            if (!g_UIListGroup.Get(i, &other) || other == this || other->m_nGroup != m_nGroup) continue;
            if (other->m_nFrame != UI_FRAME_NORMAL) other->SetFrame(UI_FRAME_NORMAL, TRUE);
            other->m_bSelected = 0;
            other->m_bPressed = 0;
        }
    }
    m_bSelected = !m_bSelected;
    // The message is queued, not handled here, so the whole group is up to date before the main
    // window sees it.
    if (bPost) PostMessage(DD_GetMainWindow(), WM_COMMAND, static_cast<WPARAM>(m_nID), 0);
    return 1;
}

BOOL CUIList::Select(BOOL bPost) {
    const BOOL changed = Toggle(bPost);
    // Toggle leaves a deselected item in the hover frame, which suits a mouse press; a call from
    // code needs the normal one.
    SetFrame(m_bSelected ? UI_FRAME_PRESSED : UI_FRAME_NORMAL, TRUE);
    // Not a press: no button-up follows to end it.
    m_bPressed = 0;
    return changed;
}

BOOL CUIList::OnLButtonDown(int x, int y) {
    if (!HitTest(x, y)) return 0;
    return Toggle(TRUE);
}

BOOL CUIList::OnLButtonUp(int x, int y) {
    // The position is not tested: a release anywhere ends the press.
    if (!m_bEnabled || !m_bPressed) return 0;
    SetFrame(m_bSelected ? UI_FRAME_PRESSED : UI_FRAME_HOVER, TRUE);
    m_bPressed = 0;
    return 1;
}

void CUIList::ShowFrame(int nUnselected) {
    // A selected item keeps its pressed frame wherever the pointer is, and the comparison below
    // avoids setting the same frame on every mouse move.
    const int frame = m_bSelected ? UI_FRAME_PRESSED : nUnselected;
    if (frame != m_nFrame) SetFrame(frame, TRUE);
}

BOOL CUIList::OnMouseMove(int x, int y) {
    if (HitTest(x, y) || m_bKeyHeld) {
        ShowFrame(UI_FRAME_HOVER);
        return 1;
    }
    ShowFrame(UI_FRAME_NORMAL);
    return 0;
}

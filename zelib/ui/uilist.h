// A selectable text item drawn with a TrueType font inside a dialog. Items sharing a group
// id form a radio group, whichever dialogs they are in: selecting one deselects the
// others. Text is drawn only while the item belongs to a dialog, onto the dialog's surface.
#pragma once

#include "draw/ttffont.h"
#include "ui/uibutton.h"

#define UI_LIST_TEXT_SIZE 64

class CUIList : public CUIButton {
public:
    CUIList() { Init(); }
    ~CUIList() override;

    void Destroy() override;
    BOOL Draw() override;
    void Enable(BOOL bEnable) override;
    BOOL OnLButtonDown(int x, int y) override;
    BOOL OnLButtonUp(int x, int y) override;
    BOOL OnMouseMove(int x, int y) override;
    virtual void Init();
    // From system memory; the item joins g_UIListGroup.
    virtual BOOL Create(const char* szFile, BOOL bColorKey);
    using CUISurface::Create;

    // ---- text and fonts
    // At most 63 bytes are kept, whole characters only.
    void SetText(const char* szText);
    const char* GetText() const { return m_szText; }
    // A font made elsewhere, used instead of the item's own.
    void SetFont(CTTFFont* pFont);
    // The item's own font; the arguments of CTTFFont::Create.
    BOOL CreateFont(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace, const char* lpszFaceName,
                    BYTE bTransparent, DWORD dwCharSet, int nWeight, DWORD bItalic, DWORD bUnderline,
                    DWORD bStrikeOut);
    void SetTextPos(int x, int y) {
        m_nTextX = x;
        m_nTextY = y;
    }
    POINT GetTextPos() const { return POINT{m_nTextX, m_nTextY}; }
    // Added to the text position while the pressed frame is drawn.
    void SetPressOffset(int x, int y) {
        m_nPressX = x;
        m_nPressY = y;
    }
    POINT GetPressOffset() const { return POINT{m_nPressX, m_nPressY}; }

    // ---- selection
    void SetGroup(int nGroup) { m_nGroup = nGroup; }
    int GetGroup() const { return m_nGroup; }
    void SetShadow(BOOL bShadow) { m_bShadow = bShadow; }
    BOOL GetShadow() const { return m_bShadow; }
    // A selected item with the toggle flag deselects when clicked.
    void SetToggle(BOOL bToggle) { m_bToggle = bToggle; }
    BOOL GetToggle() const { return m_bToggle; }
    void SetSelected(BOOL bSelected) { m_bSelected = bSelected; }
    BOOL IsSelected() const { return m_bSelected; }
    // Selects or deselects as a click does; WM_COMMAND only when bPost is not 0.
    BOOL Select(BOOL bPost);

    // ---- colours (GDI colour references)
    void SetNormalColor(COLORREF c) { m_crNormal = m_crText = c; }
    COLORREF GetNormalColor() const { return m_crNormal; }
    void SetColor1(COLORREF c) { m_crColor1 = c; }
    COLORREF GetColor1() const { return m_crColor1; }
    void SetColor2(COLORREF c) { m_crColor2 = c; }
    COLORREF GetColor2() const { return m_crColor2; }
    void SetTextColor(COLORREF c) { m_crText = c; }
    COLORREF GetTextColor() const { return m_crText; }
    void SetDisabledColor(COLORREF c) { m_crDisabled = c; }
    COLORREF GetDisabledColor() const { return m_crDisabled; }
    void SetShadowColor(COLORREF c) { m_crShadow = c; }
    COLORREF GetShadowColor() const { return m_crShadow; }

protected:
    CTTFFont* FontInUse() { return m_pOutsideFont ? m_pOutsideFont : &m_Font; }
    // The click's selection step (the enabled and hit tests already passed).
    BOOL Toggle(BOOL bPost);
    // Frame 1 for a selected item, else the given frame; redrawn when it changes.
    void ShowFrame(int nUnselected);

    BOOL m_bSelected;
    int m_nTextX, m_nTextY;
    char m_szText[UI_LIST_TEXT_SIZE];
    int m_nPressX, m_nPressY;
    COLORREF m_crNormal, m_crColor1, m_crColor2, m_crText, m_crDisabled;
    COLORREF m_crShadow;
    int m_nGroup;
    BOOL m_bShadow;
    BOOL m_bToggle;
    CTTFFont m_Font;
    CTTFFont* m_pOutsideFont;
};

// Every created list item. Constant-initialised and trivially destructible, so static
// items may leave it while the program ends.
extern constinit CContainer<CUIList*, 256> g_UIListGroup;

// The menus' scrolling text lists. CBasicList keeps up to 100 strings and shows a window
// of up to 20 of them on line widgets inside a list dialog, one line highlighted as the
// cursor, with an optional scroll thumb. CColumnList adds up to four columns of cells per
// row, drawn by the list itself with a one-pixel shadow.
//
// Row r shows string top + r; the string under the cursor is top + cursor.
#pragma once

#include "draw/ttffont.h"
#include "ui/uilist.h"
#include "ui/uimdialog.h"

#define LIST_MAX_STRINGS 100
#define LIST_MAX_ROWS 20
#define LIST_STRING_SIZE 128
#define LIST_MAX_COLUMNS 4
#define LIST_CELL_SIZE 64

// Copies at most size - 1 bytes of GBK text, never half a double-byte character.
void MENU_CopyText(char* dst, int size, const char* src);

// The menus' text colours and the green that game pictures key out.
#define MENU_COLOR_KEY 0xFF00
#define MENU_TEXT_NORMAL 0x53AFD8
#define MENU_TEXT_HIGHLIGHT 0xFFFF
#define MENU_TEXT_SHADOW 0

class CBasicList;

// A menu list as the menus build it: the keyed background at (x, y), the keyed row
// picture on rows laid out by (frames, gap, rowX, rowY), the font and the text offset, in
// the menus' colours.
struct MENU_ListLayout {
    const char* background;
    int id;
    int x, y;
    int frames, gap, rowX, rowY;
    int rows;
    const char* rowPicture;
    CTTFFont* font;
    int textX, textY;
};
void MENU_BuildList(CBasicList& list, const MENU_ListLayout& layout);

class CBasicList : public CMemObject {
public:
    CBasicList();
    virtual ~CBasicList();
    CBasicList(const CBasicList&) = delete;
    CBasicList& operator=(const CBasicList&) = delete;

    virtual void Reset();
    virtual void SetFont(CTTFFont* pFont);
    virtual void Release();
    virtual void Clear();
    virtual void Refresh();

    // ---- building
    // The list dialog from the picture; nFrames 1 also keys out crKey. 1 when it exists.
    BOOL Create(const char* szFile, int nID, int nFrames, COLORREF crKey);
    BOOL SetThumb(const char* szFile, int nFrames, COLORREF crKey);
    // (x, y) from the list dialog's position: where the thumb stands for the first string.
    void SetThumbOrigin(int x, int y, int nRange);
    void SetSpacing(int nFrames, int nGap, int x, int y);
    // Up to 20 line widgets from the picture; nFrames 1 also keys out crKey.
    BOOL CreateLines(int nRows, const char* szFile, int nFrames, COLORREF crKey);
    BOOL CreateLineFonts(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace, const char* lpszFaceName,
                         BYTE bTransparent, DWORD dwCharSet, int nWeight, DWORD bItalic, DWORD bUnderline,
                         DWORD bStrikeOut);
    void SetTextStyle(int nTextX, int nTextY, COLORREF crNormal, COLORREF crHover, COLORREF crSelected,
                      COLORREF crShadow);

    // ---- strings
    int GetId() const;
    int GetRows() const { return m_nRows; }
    int GetCursor() const { return m_nCursor; }
    int GetTop() const { return m_nTop; }
    int GetCount() const { return m_nCount; }
    const char* GetLineText(int nRow) const;
    const char* GetString(int nIndex) const;
    // Replaces the string shown on the row (cut to 127 bytes); no refresh.
    void SetString(const char* szText, int nRow);
    void AddString(const char* szText);

    // ---- cursor and scrolling
    void ResetCursor();
    void CursorUp();
    void CursorDown();
    void ScrollUp(int n);
    void ScrollDown(int n);
    void HighlightCursor();

    // ---- showing
    void Update();
    void Open();
    void Close();
    void Show(BOOL bShow);
    void SetVertical(BOOL bVertical) { m_bVertical = bVertical; }
    BOOL IsVertical() const { return m_bVertical; }
    CUIMDialog* GetDialog() { return &m_Dialog; }
    CUIMDialog* GetThumb() { return &m_Thumb; }
    CUIList* GetLine(int nRow) const;
    BOOL IsCreated() const { return m_Dialog.IsCreated(); }

protected:
    // The line layout's frame count; a layout without frames has one.
    int LineFrames() const { return m_nFrames > 0 ? m_nFrames : 1; }
    void MoveThumb();
    void DeleteLines();

    CUIMDialog m_Dialog;
    int m_nRows;
    char m_szStrings[LIST_MAX_STRINGS][LIST_STRING_SIZE];
    int m_nFrames;
    int m_nGap;
    int m_nX, m_nY;
    BOOL m_bVertical;
    CUIMDialog m_Thumb;
    int m_nThumbX, m_nThumbY;
    int m_nThumbRange;
    BOOL m_bThumbVertical;
    CUIList* m_pLines[LIST_MAX_ROWS];
    int m_nCount;
    int m_nCursor;
    int m_nTop;
};

class CColumnList : public CBasicList {
public:
    CColumnList();

    void Reset() override;
    // The font the cells are drawn with (not owned).
    void SetFont(CTTFFont* pFont) override;
    void Release() override;
    void Clear() override;
    // Draws every row's line and cells.
    void Refresh() override;

    // Width := the first line's bitmap width × percent / 100.
    void SetColumnWidth(int nColumn, int nPercent);
    int GetColumnWidth(int nColumn) const;
    // The highest column with a width, plus one.
    int GetColumnCount() const;
    // The cell of string row (cut to 63 bytes); the count grows to take the row in.
    void SetCell(int nRow, int nColumn, const char* szText);
    // The cell of the string shown on the row.
    const char* GetCell(int nRow, int nColumn) const;
    void SetShownCell(const char* szText, int nRow, int nColumn);

private:
    void ClearColumns();

    int m_nWidths[LIST_MAX_COLUMNS];
    char m_szCells[LIST_MAX_STRINGS][LIST_MAX_COLUMNS][LIST_CELL_SIZE];
    CTTFFont* m_pFont;
};

/*
 * Keeps a list's strings apart from the line widgets that show them. Changes go to the arrays and
 * to the top and cursor indexes; Refresh then brings the visible part onto the rows. Building has
 * an order: the dialog, the spacing, the lines, then font and text style, because each step uses
 * what the one before left. The column list replaces Refresh, so the cursor and scroll methods of
 * the base class paint its cells without knowing about columns.
 */
#include "menukit/basiclist.h"

#include <algorithm>
#include <cstring>

#include "draw/ddsurface.h"

// A null source gives n = 0 and so an empty string; with a size of 0 or less dst is not touched at
// all. The limit of size - 1 leaves room for the terminator.
void MENU_CopyText(char* dst, int size, const char* src) {
    if (size <= 0) return;
    const int n = src ? TTF_CutLine(src, size - 1) : 0;
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = 0;
}

// CreateLines refuses to work without the dialog and places the rows by the spacing, and
// SetTextStyle reaches only lines that exist, so the calls keep this order. SetFont is virtual: a
// basic list passes the font to its lines, a column list keeps it for its cells.
void MENU_BuildList(CBasicList& list, const MENU_ListLayout& layout) {
    list.Create(layout.background, layout.id, 1, MENU_COLOR_KEY);
    list.GetDialog()->SetPosition(layout.x, layout.y);
    list.SetSpacing(layout.frames, layout.gap, layout.rowX, layout.rowY);
    list.CreateLines(layout.rows, layout.rowPicture, 1, MENU_COLOR_KEY);
    list.SetFont(layout.font);
    list.SetTextStyle(layout.textX, layout.textY, MENU_TEXT_NORMAL, MENU_TEXT_HIGHLIGHT, MENU_TEXT_HIGHLIGHT,
                      MENU_TEXT_SHADOW);
}

// ---------------------------------------------------------------- life

CBasicList::CBasicList() : m_nGap(0), m_nX(0), m_pLines{} { CBasicList::Reset(); }

CBasicList::~CBasicList() { CBasicList::Release(); }

void CBasicList::Reset() {
    // Walks m_pLines, so the constructor has to null that array before it calls Reset.
    DeleteLines();
    m_nRows = 0;
    m_nCount = 0;
    m_nCursor = 0;
    m_nTop = 0;
    m_nFrames = 0;
    m_nY = 0;
    m_nThumbX = m_nThumbY = 0;
    m_nThumbRange = 0;
    m_bVertical = 1;
    m_bThumbVertical = 1;
    std::memset(m_szStrings, 0, sizeof m_szStrings);
}

// Nulls each slot after the delete, so a second call finds nothing to free. Reset, Release and
// CreateLines can therefore call it in any state of the list.
void CBasicList::DeleteLines() {
    for (CUIList*& line : m_pLines) {
        if (!line) continue;
        line->SetText("");
        line->Destroy();
        delete line;
        line = nullptr;
    }
    m_nRows = 0;
}

void CBasicList::Release() {
    DeleteLines();
    m_Dialog.Destroy();
    m_Thumb.Destroy();
}

// ---------------------------------------------------------------- building

BOOL CBasicList::Create(const char* szFile, int nID, int nFrames, COLORREF crKey) {
    // A list that already has its dialog keeps its picture and id and ignores the new arguments;
    // Release has to come first to load another.
    if (m_Dialog.IsCreated()) return 1;
    if (!szFile || !szFile[0]) return 0;
    m_Dialog.SetFrameCount(nFrames > 0 ? nFrames : 1);
    if (!m_Dialog.Create(szFile, 1, DDSURF_SYSTEMMEMORY)) return 0;
    if (nFrames == 1) m_Dialog.SetColorKey(crKey);
    m_Dialog.SetOpenStyle(UIDS_SHOW);
    m_Dialog.SetCloseStyle(UIDS_HIDE);
    m_Dialog.SetID(nID);
    m_Dialog.SetDirty(0);
    return 1;
}

BOOL CBasicList::SetThumb(const char* szFile, int nFrames, COLORREF crKey) {
    m_Thumb.SetFrameCount(nFrames > 0 ? nFrames : 1);
    if (!m_Thumb.Create(szFile, 1, DDSURF_SYSTEMMEMORY)) return 0;
    m_Thumb.SetColorKey(crKey);
    m_Thumb.SetDirty(0);
    return 1;
}

// The origin is fixed from the dialog's position at this moment, so place the dialog first; moving
// it later does not move the origin. nRange is the thumb's travel in pixels from the first string
// to the last.
void CBasicList::SetThumbOrigin(int x, int y, int nRange) {
    const POINT at = m_Dialog.GetPosition();
    m_nThumbX = at.x + x;
    m_nThumbY = at.y + y;
    m_Thumb.SetPosition(m_nThumbX, m_nThumbY);
    m_nThumbRange = nRange;
}

void CBasicList::SetSpacing(int nFrames, int nGap, int x, int y) {
    m_nFrames = nFrames;
    m_nGap = nGap;
    m_nX = x;
    m_nY = y;
}

BOOL CBasicList::CreateLines(int nRows, const char* szFile, int nFrames, COLORREF crKey) {
    if (!szFile || !szFile[0] || !m_Dialog.IsCreated() || nRows < 1) return 0;
    DeleteLines();
    nRows = std::min(nRows, LIST_MAX_ROWS);
    const int id = m_Dialog.GetID();
    for (int r = 0; r < nRows; ++r) {
        CUIList* line = ZE_NEW CUIList;
        if (!line->Create(szFile, nFrames == 1)) {
            delete line;
            break;
        }
        if (nFrames == 1) line->SetColorKey(crKey);
        // The frame count comes from SetSpacing; nFrames is only tested for 1 in this method.
        line->SetFrameCount(LineFrames());
        int width = 0, height = 0;
        line->GetSize(&width, &height);
        // The picture's height covers all its frames, so it is divided to get one row. With a
        // height of 60, 2 frames and a gap of 4 the step is 30 + 4 = 34, and row 3 of a vertical
        // list stands at m_nY + 102.
        const int step = height / LineFrames() + m_nGap;
        if (m_bVertical == 1)
            line->SetPosition(m_nX, m_nY + r * step);
        else
            line->SetPosition(m_nX + r * step, m_nY);
        // A full list with id 300 gives its lines the ids 301 to 320 and the group 3.
        line->SetID(id + r + 1);
        line->SetGroup(id / 100);
        line->SetSaveBackground(1);
        m_Dialog.AddControl(line);
        m_pLines[r] = line;
        // Counted line by line: if a line fails to load, the list keeps the rows made so far and
        // still returns 1.
        m_nRows = r + 1;
    }
    return m_nRows > 0;
}

void CBasicList::SetFont(CTTFFont* pFont) {
    for (int r = 0; r < m_nRows; ++r)
        if (m_pLines[r]) m_pLines[r]->SetFont(pFont);
}

BOOL CBasicList::CreateLineFonts(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace,
                                 const char* lpszFaceName, BYTE bTransparent, DWORD dwCharSet, int nWeight,
                                 DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut) {
    BOOL ok = 1;
    for (int r = 0; r < m_nRows; ++r) {
        if (!m_pLines[r]) continue;
        // One failure makes the result 0, but the remaining lines still get their fonts.
        ok &= m_pLines[r]->CreateFont(lpszFile, nHeight, crColor, bFace, lpszFaceName, bTransparent, dwCharSet,
                                      nWeight, bItalic, bUnderline, bStrikeOut)
                  ? 1
                  : 0;
    }
    return ok;
}

void CBasicList::SetTextStyle(int nTextX, int nTextY, COLORREF crNormal, COLORREF crHover, COLORREF crSelected,
                              COLORREF crShadow) {
    for (int r = 0; r < m_nRows; ++r) {
        CUIList* line = m_pLines[r];
        if (!line) continue;
        line->SetTextPos(nTextX, nTextY);
        line->SetNormalColor(crNormal);
        line->SetColor1(crSelected);
        line->SetColor2(crHover);
        line->SetShadowColor(crShadow);
        line->SetDisabledColor(crNormal);
    }
}

// ---------------------------------------------------------------- strings

int CBasicList::GetId() const { return m_Dialog.IsCreated() ? m_Dialog.GetID() : -1; }

CUIList* CBasicList::GetLine(int nRow) const { return nRow >= 0 && nRow < m_nRows ? m_pLines[nRow] : nullptr; }

const char* CBasicList::GetLineText(int nRow) const {
    const CUIList* line = GetLine(nRow);
    return line ? line->GetText() : nullptr;
}

const char* CBasicList::GetString(int nIndex) const {
    return nIndex >= 0 && nIndex < LIST_MAX_STRINGS ? m_szStrings[nIndex] : nullptr;
}

// Changes the string behind the row: with top 5, row 2 is string 7. The count stays as it is, so
// CursorDown does not move on to a string written past it.
void CBasicList::SetString(const char* szText, int nRow) {
    if (nRow < 0 || nRow >= m_nRows) return;
    const int index = m_nTop + nRow;
    if (index < 0 || index >= LIST_MAX_STRINGS) return;
    MENU_CopyText(m_szStrings[index], LIST_STRING_SIZE, szText);
}

// Null and empty texts are skipped, and a list that already holds 100 strings drops the new one.
void CBasicList::AddString(const char* szText) {
    if (!szText || !szText[0]) return;
    if (m_nCount < 0) m_nCount = 0;
    if (m_nCount >= LIST_MAX_STRINGS) return;
    MENU_CopyText(m_szStrings[m_nCount], LIST_STRING_SIZE, szText);
    ++m_nCount;
    Refresh();
}

// The cursor keeps its row; ResetCursor is what sets it to 0.
void CBasicList::Clear() {
    std::memset(m_szStrings, 0, sizeof m_szStrings);
    m_nCount = 0;
    m_nTop = 0;
    for (int r = 0; r < m_nRows; ++r)
        if (m_pLines[r]) m_pLines[r]->SetText("");
}

// Rows past the last string come out blank because Reset and Clear zero the whole array, not just
// the count.
void CBasicList::Refresh() {
    for (int r = 0; r < m_nRows; ++r) {
        const int index = m_nTop + r;
        if (m_pLines[r]) m_pLines[r]->SetText(index >= 0 && index < LIST_MAX_STRINGS ? m_szStrings[index] : "");
    }
}

// ---------------------------------------------------------------- cursor and scrolling

void CBasicList::ResetCursor() {
    // Only the indexes change here; the rows show it after HighlightCursor and Refresh.
    m_nCursor = 0;
    m_nTop = 0;
}

void CBasicList::MoveThumb() {
    // Fewer than two strings leave nowhere to travel, and a count of 1 would divide by zero below.
    if (!m_Thumb.IsCreated() || m_nCount < 2) return;
    // Multiplied before dividing to keep the precision: range 90, 10 strings, top 4 and cursor 2
    // give 90 * 6 / 9 = 60 pixels.
    const int offset = m_nThumbRange * (m_nTop + m_nCursor) / (m_nCount - 1);
    if (m_bThumbVertical == 1)
        m_Thumb.SetPosition(m_nThumbX, m_nThumbY + offset);
    else
        m_Thumb.SetPosition(m_nThumbX + offset, m_nThumbY);
}

void CBasicList::CursorUp() {
    // Above the first row the window moves instead of the cursor: from top 4, cursor 0 it goes to
    // top 3, cursor 0. At top 0 nothing moves.
    if (--m_nCursor < 0) {
        ScrollUp(1);
        m_nCursor = 0;
    }
    HighlightCursor();
    Refresh();
    MoveThumb();
}

void CBasicList::CursorDown() {
    // Works on the string index, so the cursor stops at the last string even when empty rows
    // follow it. With 20 strings on 8 rows, top 3 and cursor 7, next is 11: the window goes to top
    // 4 and the cursor stays on row 7.
    const int next = m_nTop + m_nCursor + 1;
    if (next >= LIST_MAX_STRINGS || next >= m_nCount) return;
    if (++m_nCursor > m_nRows - 1) {
        ScrollDown(1);
        m_nCursor = m_nRows - 1;
    }
    HighlightCursor();
    Refresh();
    MoveThumb();
}

// The cursor keeps its row, so the string under it changes with the top. The thumb is left to the
// caller, as CursorUp does.
void CBasicList::ScrollUp(int n) {
    m_nTop = std::max(m_nTop - n, 0);
    HighlightCursor();
    Refresh();
}

// Stops once the last string reaches the bottom row: 30 strings on 8 rows end at top 22.
void CBasicList::ScrollDown(int n) {
    // A list holding fewer strings than rows has nothing to scroll; its top stays at 0.
    m_nTop = std::max(std::min(m_nTop + n, m_nCount - m_nRows), 0);
    HighlightCursor();
    Refresh();
}

// Frame 1 is the highlighted look and frame 0 the plain one; all rows go back to 0 first, so one
// row at most is lit. The clamp also brings a cursor outside the rows back in. Call Refresh
// afterwards, since the new frames cover a column list's cells.
void CBasicList::HighlightCursor() {
    if (m_nRows < 1) return;
    m_nCursor = std::clamp(m_nCursor, 0, m_nRows - 1);
    for (int r = 0; r < m_nRows; ++r)
        if (m_pLines[r]) m_pLines[r]->SetFrame(0, 1);
    if (m_pLines[m_nCursor]) m_pLines[m_nCursor]->SetFrame(1, 1);
}

// ---------------------------------------------------------------- showing

void CBasicList::Update() {
    m_Dialog.Update(0);
    if (m_Thumb.IsCreated()) m_Thumb.Update(0);
}

void CBasicList::Open() {
    m_Dialog.Open(-1, -1, -1);
    if (m_Thumb.IsCreated()) m_Thumb.Open(-1, -1, -1);
}

void CBasicList::Close() {
    m_Dialog.Close(0);
    if (m_Thumb.IsCreated()) m_Thumb.Close(0);
}

void CBasicList::Show(BOOL bShow) {
    if (bShow == 1) {
        // Acts only on a dialog that is closed, or opened in the branch below, so repeated calls
        // do not restart an opening or closing under way. The texts are refreshed before the
        // dialog is seen.
        if (m_Dialog.IsClosed()) {
            Refresh();
            Open();
        }
    } else if (m_Dialog.IsOpened()) {
        Close();
    }
}

// ---------------------------------------------------------------- column list

CColumnList::CColumnList() { CColumnList::ClearColumns(); }

void CColumnList::ClearColumns() {
    std::memset(m_nWidths, 0, sizeof m_nWidths);
    std::memset(m_szCells, 0, sizeof m_szCells);
    // Refresh draws nothing without a font, so SetFont has to be called again after Reset or
    // Release.
    m_pFont = nullptr;
}

// Unlike the base version this leaves the lines, the strings, the count and the window alone.
void CColumnList::Reset() { ClearColumns(); }

void CColumnList::SetFont(CTTFFont* pFont) { m_pFont = pFont; }

void CColumnList::Release() {
    ClearColumns();
    CBasicList::Release();
}

void CColumnList::Clear() {
    std::memset(m_szCells, 0, sizeof m_szCells);
    CBasicList::Clear();
}

void CColumnList::SetColumnWidth(int nColumn, int nPercent) {
    if (nColumn < 0 || nColumn >= LIST_MAX_COLUMNS) return;
    int width = 0, height = 0;
    if (m_pLines[0]) m_pLines[0]->GetSize(&width, &height);
    m_nWidths[nColumn] = width * nPercent / 100;
}

int CColumnList::GetColumnWidth(int nColumn) const {
    return nColumn >= 0 && nColumn < LIST_MAX_COLUMNS ? m_nWidths[nColumn] : 0;
}

// Searches from the right, so a column without width between two others still counts: widths 100,
// 0, 50, 0 give 3.
int CColumnList::GetColumnCount() const {
    for (int c = LIST_MAX_COLUMNS - 1; c >= 0; --c)
        if (m_nWidths[c] > 0) return c + 1;
    return 0;
}

// nRow is the string's index, not the row on screen. Filling row 6 of an empty list makes the
// count 7, so the cursor can also pass over the blank rows before it. Nothing is redrawn until
// Refresh.
void CColumnList::SetCell(int nRow, int nColumn, const char* szText) {
    if (nRow < 0 || nRow >= LIST_MAX_STRINGS || nColumn < 0 || nColumn >= LIST_MAX_COLUMNS) return;
    MENU_CopyText(m_szCells[nRow][nColumn], LIST_CELL_SIZE, szText);
    m_nCount = std::max(m_nCount, nRow + 1);
}

const char* CColumnList::GetCell(int nRow, int nColumn) const {
    // Here nRow is the row on screen, so the same number names another cell than in SetCell once
    // the list has scrolled.
    const int index = m_nTop + nRow;
    if (index < 0 || index >= LIST_MAX_STRINGS || nColumn < 0 || nColumn >= LIST_MAX_COLUMNS) return nullptr;
    return m_szCells[index][nColumn];
}

void CColumnList::SetShownCell(const char* szText, int nRow, int nColumn) { SetCell(m_nTop + nRow, nColumn, szText); }

void CColumnList::Refresh() {
    if (!m_pFont) return;
    // The list does not own the font, which may have drawn elsewhere since, so each refresh points
    // it at this dialog's surface again.
    m_pFont->SetSurface(m_Dialog.GetSurface()->GetSurface());
    const int columns = GetColumnCount();
    const POINT offset = m_pLines[0] ? m_pLines[0]->GetTextPos() : POINT{0, 0};
    for (int r = 0; r < m_nRows; ++r) {
        CUIList* line = m_pLines[r];
        if (!line) continue;
        // The row's picture goes down first and covers the old cells; without it the texts would
        // pile up while scrolling.
        line->Draw();
        const POINT at = line->GetPosition();
        int x = at.x + offset.x;
        const int y = at.y + offset.y;
        const int index = m_nTop + r;
        if (index < 0 || index >= LIST_MAX_STRINGS) continue;
        for (int c = 0; c < columns; ++c) {
            // Each column starts where the one before ends: widths 100, 60 and 40 put the cells at
            // 0, 100 and 160 from the text offset.
            if (c >= 1) x += m_nWidths[c - 1];
            const POINT shadow{x + 1, y + 1};
            const POINT text{x, y};
            // The shadow comes first so that the text lies over it.
            m_pFont->DrawText(m_szCells[index][c], &shadow, line->GetShadowColor(), 1);
            m_pFont->DrawText(m_szCells[index][c], &text, line->GetTextColor(), 1);
        }
    }
}

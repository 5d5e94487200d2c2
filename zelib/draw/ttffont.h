// TrueType fonts drawn through the device context of a DirectDraw surface.
//
// A font comes from a font file, which is added to the system's font table, or from an
// installed face name. Font files are counted by name in one table of 16 entries shared by
// every font: the file's font resource is removed when the last font made from it is
// released. Text is GBK; the game creates its fonts with the GB2312 character set (134).
// Window thread only.
#pragma once

#include "draw/ddhold.h"
#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "tools/zestruct.h"

class CTTFFont {
public:
    CTTFFont();
    virtual ~CTTFFont();
    CTTFFont(const CTTFFont&) = delete;
    CTTFFont& operator=(const CTTFFont&) = delete;

    // lpszFile is a font file (bFace 0; the text is kept, not copied, so it must outlive the
    // font) or a face name (bFace 1). lpszFaceName names the face of the file. Returns 1.
    int Create(const char* lpszFile, int nHeight, COLORREF crColor, BYTE bFace, const char* lpszFaceName,
               BYTE bTransparent, DWORD dwCharSet, int nWeight, DWORD bItalic, DWORD bUnderline,
               DWORD bStrikeOut);
    // The surface the text goes onto; without one every draw is refused, and so is every
    // draw after the display layer released it.
    int SetSurface(LPDIRECTDRAWSURFACE7 lpDDS);
    int SetPosition(int x, int y);
    POINT GetPosition() const;

    // One text into (x, y, 640, 480) from the given position, or the stored one when pos is
    // null; crColor -1 takes the font's own colour. bAlign's low byte set: left-aligned,
    // otherwise right-aligned against x = 640. 1 when drawn, 0 when refused.
    int DrawText(const char* lpszText, const POINT* pos, COLORREF crColor, int bAlign);
    // A text cut into lines of at most (right - left) / height double-byte characters,
    // each line nLineGap pixels below the one before, as many as stand wholly above the
    // bottom (TTF_CutLineInBox); the rest of a longer text is not drawn. 1 when drawn, 0
    // when refused (a rectangle narrower than one character or lower than one line).
    int DrawTextRect(const char* lpszText, RECT rc, int nLineGap, COLORREF crColor, int bAlign);

    // Gives the font and its file back; harmless when repeated.
    void Release();

private:
    HDC BeginDraw(COLORREF crColor);
    void ReleaseFont();

    BYTE m_bFace;
    HFONT m_hFont;
    CDDSurfaceHold m_Target;
    BYTE m_bTransparent;
    const char* m_lpszFontFile;
    COLORREF m_crColor;
    int m_nX, m_nY;
    int m_nHeight;
};

// Bytes of the next line of a GBK text cut into lines of at most nMaxBytes bytes: whole
// characters only, so a double-byte character that does not fit starts the next line.
int TTF_CutLine(const char* lpszText, int nMaxBytes);
// The same cut for a line with more text after it: when the next line would begin with a
// closing mark (StrClosingMarkBytes), the line's last character goes down with it, as long
// as the line keeps one.
int TTF_CutLineBeforeMarks(const char* lpszText, int nMaxBytes);
// Lines of the text cut by TTF_CutLine: the fewest it can take (INT_MAX when a line of
// nMaxBytes holds not even one character).
int TTF_CountLines(const char* lpszText, int nMaxBytes);
// The next line of a box with nLinesLeft lines left, this one included: cut before marks
// when the rest still fits the lines below, otherwise cut by TTF_CutLine when that lets
// it fit, so that the rule about closing marks never pushes text out of the box.
int TTF_CutLineInBox(const char* lpszText, int nMaxBytes, int nLinesLeft);

// ---------------------------------------------------------------- font-file table
struct TTF_FontFile {
    char szName[256];
    int nCount;  // fonts made from the file that are not released yet
};
static_assert(sizeof(TTF_FontFile) == 260);

// Constant-initialised and trivially destructible: fonts that are static objects release
// into it while the program ends.
extern constinit CContainer<TTF_FontFile, 16> g_FontFileList;

// 1 when the file is counted (a new entry or one more use), 0 for a null name, a name
// longer than an entry holds or a full table.
int TTF_AddFontFile(const char* lpszName);
// One use less; the entry goes when its last use does. 1 when the file was found.
int TTF_ReleaseFontFile(const char* lpszName);
// The file's count, -1 when it is not in the table, 0 for a null name.
int TTF_GetFontFileCount(const char* lpszName);

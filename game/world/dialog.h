// The scene's dialogue box. The story's DIALOG command gives it a speaker and a text; the
// box grows open from its middle, types the text out cell by cell, page by page, shows a
// speaker portrait when the text names one, waits for Space, shrinks shut and then sends
// WM_DIALOG_CLOSED to the main window so that the waiting script goes on.
//
// Text markup (every tag is taken out of the text and takes no cell):
//   /C<r;g;b>  colour of the following cells (each value modulo 256)
//   /D<n>      the following cells shake by n pixels (one digit)
//   /L<n>      each following cell appears n x 80 ms after the one before (one digit)
//   /P<L;name> /P<R;name> /P<name>  a portrait from the portrait pack, left or right
//   /Def       white, no shaking, level 1
//   "<<<>>>"   ends the text; the cells "<<", "<>" and ">>" are never shown
// A slash with C, D, L or P that does not complete its tag is shown as it stands (and
// logged).
//
// A cell holds one double-byte GBK character or two single-byte ones, each drawn in its own
// half of the cell; a single-byte character before a double-byte one, before a tag, or
// last, takes a cell of its own padded with a blank, and that cell is half as wide, so
// that letters and digits beside Chinese characters keep the text evenly spaced.
//
// Rows hold 30 cells, 18 pixels apart (9 after a half cell). Beside a portrait the box is at most 520 pixels wide,
// so that it and the portrait's frame stand wholly on the 640-pixel screen; its rows then
// hold the cells that fit in it and its pages three such rows. Window thread only; the scene draws the box every frame through Run and
// passes Space through Skip.
#pragma once

#include "draw/ddsurface.h"
#include "draw/ttffont.h"
#include "core/bmpani.h"
#include "tools/debugapi.h"

#define DIALOG_MAX_CELLS 600
#define DIALOG_MAX_TEXT 1200
#define DIALOG_MAX_SPEAKER_CELLS 32
#define DIALOG_SPEAKER_SIZE 64
#define DIALOG_PACK_SIZE 128
#define DIALOG_DEFAULT_COLOR 0x53AFD8  // 0x00BBGGRR
#define DIALOG_LOWER_Y 345
#define DIALOG_UPPER_Y 0
#define DIALOG_PORTRAIT_Y 110
// Without its background picture the box takes this size.
#define DIALOG_SPARE_WIDTH 580
#define DIALOG_SPARE_HEIGHT 130

struct DIALOG_Cell {
    char szText[4];      // one double-byte character or two single-byte ones
    COLORREF crColor;    // 0x00BBGGRR
    int nShake;          // pixels a frame; its sign is the way the cell moves now
    int nDelay;          // level: the next cell comes level x 80 ms after this one
    char szPortrait[8];  // a portrait to switch to when this cell comes, usually empty
    int nPortraitSide;   // 0 left, 1 right
    int nBaseX, nBaseY;
    int nX, nY;
    BYTE bHalf;          // one single-byte character beside the padding blank: half a cell wide
};

// Bytes of a GBK text cut to at most maxBytes without splitting a character.
int DIALOG_WholeBytes(const char* text, int maxBytes);

class CDialog : public CMemObject {
public:
    enum { OPENING = 0, SHOWING = 1, CLOSING = 2 };
    enum { TYPING = 0, PAGE_COMPLETE = 1 };
    enum { MODE_PLAIN = 0, MODE_PORTRAIT = 1 };

    CDialog();
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Pictures, fonts and the go-on marker, once the display is up. A missing go-on
    // marker is shown in a box and the dialogue works without it; a missing background
    // is reported and the box is a plain 580 x 130.
    void Init();
    // Names of 128 characters or more are refused in a box (0); otherwise 1.
    int SetPortraitPack(const char* pack);
    // Opens the box on a speaker (63 bytes and 32 cells at most) and a text (1,200 bytes
    // and 600 cells at most), each cut on whole characters. Always 1.
    int SetText(const char* speaker, const char* text);
    // One frame while visible: opening, typing, paging, closing, and the drawing onto the
    // back buffer. lowerHalf: the focus role stands in the lower half of the screen, so
    // the box goes to the top.
    void Run(int lowerHalf);
    // Space: the rest of the row at once while typing; the next page, or closing, once a
    // page is complete.
    void Skip();
    // State opening, visible, typing, page 0, nothing revealed, size 0, every cell cleared.
    void Reset();
    // Invisible again, without the close message (a new game, a return to the title).
    void Hide() { m_bVisible = 0; }

    BYTE IsVisible() const { return m_bVisible; }
    int GetState() const { return m_nState; }
    int GetSubState() const { return m_nSubState; }
    int GetMode() const { return m_nMode; }
    int GetPage() const { return m_nPage; }
    int GetRevealed() const { return m_nRevealed; }
    int GetLength() const { return m_nLength; }
    int GetSpeakerLength() const { return m_nSpeakerLength; }
    SIZE GetFullSize() const { return SIZE{m_nFullWidth, m_nFullHeight}; }
    // The box's width once open: the picture's, or at most 520 beside a portrait so that the
    // box and the portrait's frame stay on the 640-pixel screen.
    int GetBoxWidth() const { return m_nBoxWidth; }
    int GetCellsPerRow() const { return m_nPerRow; }
    SIZE GetCurrentSize() const { return SIZE{m_nWidth, m_nHeight}; }
    POINT GetPosition() const { return m_ptPos; }
    int GetPortraitSide() const { return m_nPortraitSide; }
    // The name of the portrait shown, empty for none.
    const char* GetPortraitName() const { return m_szPortraitName; }
    const char* GetSpeaker() const { return m_szSpeaker; }
    const char* GetPortraitPack() const { return m_szPortraitPack; }
    const DIALOG_Cell& GetCell(int i) const { return m_Cells[i]; }
    const DIALOG_Cell& GetSpeakerCell(int i) const { return m_SpeakerCells[i]; }

private:
    // Cells out of a marked-up text; the count. The first /P names its portrait in
    // firstPortrait (with its side) when asked.
    // A row never begins with a closing mark (，。！ and the like) while the cell before it
    // could go down with it.
    void KeepClosingMarksOffRowStarts();
    int Parse(const char* text, int maxBytes, DIALOG_Cell* cells, int maxCells, char* firstPortrait, int* side);
    void LayOut();
    // Cells of a page beside a portrait (three rows); 90 on a plain one.
    int PerPage() const;
    // The page's first and last cell.
    int PageFirst(int page) const;
    int PageLast(int page) const;
    void RevealNext();
    bool LoadPortrait(const char* name);
    void Shake(DIALOG_Cell& c);
    void DrawBackground(int w, int h);
    void DrawCells(int first, int last);
    void DrawPortrait();

    // ---- state, in the order the box has always kept it
    int m_nState;
    int m_nSubState;
    BYTE m_bVisible;
    int m_nMode;
    int m_nFullWidth, m_nFullHeight;
    int m_nBoxWidth;  // the full width in this mode: narrower beside a portrait
    int m_nPerRow;    // cells in a row
    int m_nWidth, m_nHeight;
    POINT m_ptPos;
    CDDSurface m_Box;
    char m_szSpeaker[DIALOG_SPEAKER_SIZE];
    DIALOG_Cell m_SpeakerCells[DIALOG_MAX_SPEAKER_CELLS];
    DIALOG_Cell m_Cells[DIALOG_MAX_CELLS];
    int m_nLength;
    int m_nPage;
    int m_nRevealed;
    DWORD m_dwLastReveal;
    CBmpAni* m_pPortrait;
    int m_nPortraitSide;
    char m_szPortraitPack[DIALOG_PACK_SIZE];
    int m_nOption;

    // ---- what the box draws with
    int m_nSpeakerLength;
    COLORREF m_crText;
    char m_szPortraitName[8];
    CDDSurface m_Background;
    CDDSurface m_LeftPlate;
    CDDSurface m_RightPlate;
    CBmpAni m_GoOn;
    BYTE m_bGoOn;
    CTTFFont m_Font22;
    CTTFFont m_Font24;
};

// The speech bubble of a battle: one of three bubble pictures chosen by the length of the
// text, opened with the dialog's zoom, the text typed into it one character at a time
// paced by a window timer of the main window, and closed when told to, or by itself once
// the player has asked to hurry. Lines break between characters, never inside one; a text
// longer than the bubble's rows comes in pages: a full page waits for a key or for
// TALK_PAGE_MS, then the bubble is wiped and the next page is typed into it.
//
// Per utterance: SetPosition over the speaker, SetTextOrigin, SetText, Open; Show every
// frame; OnMessage for every window message; Close on a key.
#pragma once

#include <cstdint>

#include "draw/ttffont.h"
#include "ui/uimdialog.h"

#define TALK_ID 999
#define TALK_TEXT_SIZE 128
#define TALK_BUBBLES 3
#define TALK_LINE_BYTES 20
#define TALK_LINE_HEIGHT 20
// How long a full page stays before the next one comes by itself.
#define TALK_PAGE_MS 2500
#define TALK_DEFAULT_INTERVAL 70

class CTalkDialog {
public:
    CTalkDialog();
    ~CTalkDialog();
    CTalkDialog(const CTalkDialog&) = delete;
    CTalkDialog& operator=(const CTalkDialog&) = delete;

    // The three bubbles and their clean copies; 0 when a bubble's picture does not load.
    int Init();
    void Release();

    // Origin and pen := (x, y), with the text and shadow colours.
    void SetTextOrigin(int x, int y, COLORREF crText, COLORREF crShadow);
    // Pixels a double-byte character takes (a single-byte one half); below 0 counts as 0.
    void SetCharStep(int nStep) { m_nCharStep = nStep < 0 ? 0 : nStep; }
    // Milliseconds between two characters; below 0 counts as 1.
    void SetInterval(int nInterval) { m_nInterval = nInterval < 0 ? 1 : nInterval; }
    // At most 127 bytes, cut before a character that would not fit whole.
    void SetText(const char* szText);
    void SetPosition(int x, int y);
    void SetId(int nId);
    int GetId() const { return m_Bubbles[0].GetID(); }

    // Opens the bubble the text's length chooses: 1, or 0 when it is not closed or is
    // opening already.
    int Open();
    // Each frame: the next character while typing, then the three bubbles' animations.
    void Show();
    // A finished text: the bubble closes and is wiped (1). A full page that waits: the next
    // page comes (0). An unfinished one types the rest of its page at once and, on its
    // last page, closes by itself at its end (0).
    int Close();
    void OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // The bubble a text of n bytes takes: 0 below 21 bytes, 1 below 41, else 2; bubble i
    // shows i + 1 lines.
    static int BubbleFor(int nLength) { return nLength < 21 ? 0 : nLength < 41 ? 1 : 2; }
    int IsPageFull() const { return m_bPageFull; }
    CUIMDialog* GetBubble(int i) { return i >= 0 && i < TALK_BUBBLES ? &m_Bubbles[i] : nullptr; }
    CUIMDialog* GetChosenBubble() { return &m_Bubbles[BubbleFor(m_nLength)]; }
    int IsWaiting() const { return m_bWaiting; }
    int IsFinished() const { return m_bFinished; }
    int IsAutoClose() const { return m_bAutoClose; }
    int GetInterval() const { return m_nInterval; }
    int GetIndex() const { return m_nIndex; }
    int GetLength() const { return m_nLength; }
    const char* GetText() const { return m_szText; }
    POINT GetPen() const { return POINT{m_nPenX, m_nPenY}; }

private:
    void Reset();
    // The character at the index into the current character; its width in pixels and its
    // bytes, or 0 bytes at the end of the text.
    int TakeCharacter(int* pWidth);
    // The next character drawn at the pen, the pen and index moved on: TALK_TYPED, or
    // TALK_END at the end of the text, or TALK_PAGE_FULL when it belongs on the next page.
    enum { TALK_END, TALK_TYPED, TALK_PAGE_FULL };
    int TypeNext();
    // A full page waits for the reader or its time.
    void HoldPage();
    // The bubble wiped and the pen back at the origin for the next page, typed at the
    // usual pace.
    void TurnPage();
    void WipeBubbles();

    int32_t m_nSpare;
    int32_t m_nCharStep;
    int32_t m_nInterval;
    int32_t m_bWaiting;
    int32_t m_bFinished;
    int32_t m_bAutoClose;
    char m_szText[TALK_TEXT_SIZE];
    char m_szChar[3];
    int32_t m_nOriginX, m_nOriginY;
    int32_t m_nPenX, m_nPenY;
    COLORREF m_crText;
    COLORREF m_crShadow;
    int32_t m_nIndex;
    int32_t m_nLength;
    // The line of the page the pen is on, the bytes already on it, and whether the page is
    // full and waits.
    int32_t m_nLine;
    int32_t m_nLineBytes;
    int32_t m_bPageFull;
    CUIMDialog m_Bubbles[TALK_BUBBLES];
    CUISurface m_Clean[TALK_BUBBLES];
    CTTFFont* m_pFont;
};

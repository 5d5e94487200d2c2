// The developer console: a band across the top of the screen where a developer types
// slash commands (run a script statement or file, debug grid, frame rate, frame limit,
// clear, exit), over a scrolling history that the scene and the script engine print into.
// Its input line is a CIm, which takes typed characters and the text an input method
// commits. Window thread only.
#pragma once

#include "core/keptkeys.h"
#include "draw/ttffont.h"
#include "platform/ime.h"
#include "tools/debugapi.h"

class CIm : public CMemObject {
public:
    CIm();
    virtual ~CIm();
    CIm(const CIm&) = delete;
    CIm& operator=(const CIm&) = delete;

    // Always 1.
    virtual int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void Clear();
    virtual char* GetText();
    // The input method's name, the candidates and the text onto the surface (the back
    // buffer when null).
    virtual void Draw(LPDIRECTDRAWSURFACE7 lpSurface);

    void SetTargetSurface(LPDIRECTDRAWSURFACE7 lpSurface) { m_lpTarget = lpSurface; }
    // 1 to 1,023; other values are refused. Typed characters stop at the maximum - 2,
    // committed text at the maximum - 2 as well (it needs its terminator inside the
    // maximum - 1).
    void SetMaxLength(int nLength);
    int GetMaxLength() const { return m_nMaxLength; }
    const char* GetCandidateText() const { return m_szCandidate; }

private:
    void OnChar(unsigned char c);
    void OnComposition(HWND hWnd);
    void ReadCandidates(HWND hWnd);
    void FreeCandidates();
    void RefreshDescription();

    CTTFFont m_Font;
    CANDIDATELIST* m_pCandidateList;
    char* m_pText;
    char m_szDescription[255];
    char m_szCandidate[255];
    int m_nMaxLength;
    LPDIRECTDRAWSURFACE7 m_lpTarget;
};

class CConsole : public CMemObject {
public:
    enum { HISTORY_LINES = 20, SHOWN_LINES = 10, LINE_SIZE = 256, PRINT_WIDTH = 60 };

    CConsole();
    virtual ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    BOOL IsVisible() const { return m_bVisible; }
    void SetVisible(BOOL bVisible) { m_bVisible = bVisible ? 1 : 0; }

    // 0 while hidden (the message is not looked at), else 1.
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Whether the message is typing that belongs to the console (CKeptKeys, open while it
    // shows). Sees every message of the main window, in order.
    bool KeepsMessage(UINT msg, WPARAM wParam);
    // A key that went down while the console stood open is still down.
    bool HoldsKeys() const { return m_Kept.Any(); }
    void Draw();
    // Appends the text in lines of at most 60 bytes, keeping the newest 20 lines.
    void Print(const char* text);
    // Runs the input line; true when the command was understood and carried out.
    bool Execute();
    void Clear();

    // For tests and diagnostics.
    int GetLineCount() const { return m_nLineCount; }
    int GetTopLine() const { return m_nTopLine; }
    const char* GetLine(int index) const;
    const char* GetShownLine() const { return m_szShown; }
    CIm& GetInput() { return m_Im; }

private:
    char m_szHistory[HISTORY_LINES][LINE_SIZE];
    char m_szShown[LINE_SIZE];
    BYTE m_bVisible;
    int m_nTopLine;
    int m_nLineCount;
    CTTFFont m_Font;
    CIm m_Im;
    CKeptKeys m_Kept;
};

// The scene's script engine, which lives on the world floor above this one: "/Script" runs a statement and
// "/RunScriptFile" a script file on it. The engine connects itself; null disconnects, and
// without it those commands do nothing.
void CONSOLE_SetScriptEngine(void (*pfnRunCommand)(const char* lpszCommand), void (*pfnRunScript)(const char* lpszFile));

// The scene's debug grid switch, which lives on the world floor above this one: the scene connects it when
// it is made and disconnects it (null) when it goes. Without it "/ShowGridInfo" does
// nothing.
void CONSOLE_SetDebugGridSwitch(void (*pfnShowDebugGrid)(int nMode));

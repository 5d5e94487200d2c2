// The battle console "Script Combat Runtime Editer": a developer types battle command lines
// during a battle and sees them run. Four history lines and an input line that starts with
// the prompt "D:\>", drawn over the battle with its own font onto the back buffer. Once the
// developer keys are unlocked, F2 shows and hides it in a battle; while it shows, what is
// typed is its own, as with the developer console: the window procedure hands it the typing
// and the battle sees none of it (SCRIPTCONSOLE_*). Window thread only.
#pragma once

#include "draw/ttffont.h"
#include "platform/win.h"

#define SCRIPT_CONSOLE_FONT "Misc\\GPSK00B.TTF"
#define SCRIPT_CONSOLE_PROMPT "D:\\>"
#define SCRIPT_CONSOLE_HISTORY 4
#define SCRIPT_CONSOLE_LINE 128
// The input line's buffer: the prompt and what was typed, at most 57 characters.
#define SCRIPT_CONSOLE_INPUT 58
#define SCRIPT_CONSOLE_GREEN 65280
#define SCRIPT_CONSOLE_RED 255
// The cursor blinks every 400 ms.
#define SCRIPT_CONSOLE_BLINK 400

class CScriptConsole : public CTTFFont {
public:
    CScriptConsole();
    virtual ~CScriptConsole();

    // History empty, every colour green, the input line the prompt, the cursor shown and
    // its clock unset. Clear ("cls") is the same.
    void Reset();
    void Clear() { Reset(); }
    // The font on the back buffer and the banner. 0 when the font file or the back buffer
    // is missing (reported).
    int Init();
    // The font given back, the console reset.
    void Release();

    // A history line "  " + text.
    void Print(const char* text, COLORREF colour);
    // A history line as it is; the oldest goes when four are held. Cut to 127 bytes.
    void AddLine(const char* text, COLORREF colour);
    // A history line prompt + text.
    void PrintWithPrompt(const char* text, COLORREF colour);
    // A text starting with the prompt becomes the input line, another is put after the
    // prompt; either is cut to 57 characters (whole characters).
    void SetInputLine(const char* text, COLORREF colour);
    const char* GetInputLine() const { return m_szInput; }
    void ResetInputLine();
    // Runs the input line after its prompt through the battle's command table; a refused
    // line prints "Bad Command or Parament!!!" in red. The input line becomes the prompt.
    void Run();
    // History, cursor blink, input line.
    void Draw();

    int GetHistoryCount() const { return m_nHistory; }
    const char* GetHistory(int i) const { return i >= 0 && i < SCRIPT_CONSOLE_HISTORY ? m_szHistory[i] : ""; }
    COLORREF GetHistoryColour(int i) const { return i >= 0 && i < SCRIPT_CONSOLE_HISTORY ? m_crHistory[i] : 0; }
    COLORREF GetInputColour() const { return m_crInput; }
    const char* GetLastLine() const { return m_szLastLine; }
    int IsCursorShown() const { return m_bCursorShown; }

private:
    void Blink();

    int m_nHistory;
    char m_szPrompt[10];
    char m_szCursor[2];
    DWORD m_dwLastBlink;
    int m_bCursorShown;
    char m_szHistory[SCRIPT_CONSOLE_HISTORY][SCRIPT_CONSOLE_LINE];
    COLORREF m_crHistory[SCRIPT_CONSOLE_HISTORY];
    char m_szLastLine[SCRIPT_CONSOLE_INPUT];
    char m_szInput[SCRIPT_CONSOLE_INPUT];
    COLORREF m_crInput;
};

extern CScriptConsole g_ScriptConsole;

// ---------------------------------------------------------------- what the battle's host does
// The console's visible flag and the typed text, kept beside it.
// A battle's start: hidden, nothing typed.
void SCRIPTCONSOLE_Begin();
bool SCRIPTCONSOLE_IsVisible();
void SCRIPTCONSOLE_SetVisible(bool visible);
// F2 shows or hides the console once the developer keys are unlocked; true when the key
// was taken.
bool SCRIPTCONSOLE_OnKeyDown(WPARAM vk);
// A typed character while the console shows: Esc (27) empties the line, Enter (13) runs it
// ("exit" only empties the typed text, "cls" clears the console; while an action plays only
// a red notice is printed), Backspace (8) takes the last character back, others are added
// while the input line has room.
void SCRIPTCONSOLE_OnChar(unsigned char c, bool bActing);
// Whether the message is typing that belongs to the console (CKeptKeys, open while it
// shows). Sees every message of the main window, in order.
bool SCRIPTCONSOLE_KeepsMessage(UINT msg, WPARAM wParam);
// A message the console keeps: F2 hides it; a character typed while it shows is typed into
// it (refused while an action plays).
void SCRIPTCONSOLE_OnMessage(UINT msg, WPARAM wParam);
const char* SCRIPTCONSOLE_GetTyped();

/*
 * Lets a developer type battle command lines and shows them, with their errors, on the back
 * buffer. Window messages enter at SCRIPTCONSOLE_OnMessage: F2 shows or hides the console, and
 * characters edit g_szTyped while it is visible. After an edit SetInputLine copies that text, with
 * the prompt in front, into the console's input line. Enter calls Run, which works from the input
 * line and not from g_szTyped, strips the prompt and hands the rest to g_pScriptCommand. Init must
 * succeed before Draw, since it creates the font and sets the surface.
 */
#include "battle/scriptconsole.h"

#include <cstdio>
#include <cstring>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/scriptcommand.h"
#include "core/keptkeys.h"
#include "draw/ddapi.h"
#include "platform/files.h"
#include "core/gameglobals.h"
#include "tools/zestring.h"
#include "world/scriptcmd.h"

CScriptConsole g_ScriptConsole;

namespace {

constexpr int kInputMax = SCRIPT_CONSOLE_INPUT - 1;
constexpr int kPromptLength = sizeof(SCRIPT_CONSOLE_PROMPT) - 1;
const char kRule[] = "=========================================";  // 41

bool g_bVisible = false;
char g_szTyped[SCRIPT_CONSOLE_INPUT];
// Not forgotten when a battle begins: a key typed into the console of the battle before is
// its own until it comes up.
CKeptKeys g_Kept;

// The text cut to at most max bytes, whole characters only.
void CopyCut(char* out, int size, const char* text, int max) {
    // max must be below size, so that the text is cut at max and not by the buffer. The cut may
    // fall inside a double-byte character, whose first half is then dropped.
    std::snprintf(out, static_cast<size_t>(size), "%.*s", max, text);
    StrDropHalfChar(out);
}

bool StartsWithPrompt(const char* text) { return std::strncmp(text, SCRIPT_CONSOLE_PROMPT, kPromptLength) == 0; }

// At most 86,399,999, just before midnight, so it never equals the -1 that Blink takes as "not
// started".
DWORD TimeOfDayMs() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st.wHour * 3600000u + st.wMinute * 60000u + st.wSecond * 1000u + st.wMilliseconds;
}

// Bytes from the end that the last character takes: 2 for a whole double-byte one.
int LastCharBytes(const char* text) {
    // Walks from the start because a trail byte can also be 0x81 or above, so the last byte alone
    // does not tell. The bytes B0 A1 41 give 1, B0 A1 give 2, a lone B0 gives 1 and an empty text
    // 0.
    const int n = static_cast<int>(std::strlen(text));
    int i = 0, last = 0;
    while (i < n) {
        last = (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < n) ? 2 : 1;
        i += last;
    }
    return last;
}

// True when the text ends with a lead byte still waiting for its trail byte.
bool EndsHalf(const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    return n > 0 && static_cast<unsigned char>(text[n - 1]) >= 0x81 && LastCharBytes(text) == 1;
}

}  // namespace

CScriptConsole::CScriptConsole() { Reset(); }

CScriptConsole::~CScriptConsole() = default;

void CScriptConsole::Reset() {
    m_nHistory = 0;
    std::memset(m_szHistory, 0, sizeof m_szHistory);
    for (COLORREF& c : m_crHistory) c = SCRIPT_CONSOLE_GREEN;
    m_crInput = SCRIPT_CONSOLE_GREEN;
    std::memset(m_szLastLine, 0, sizeof m_szLastLine);
    std::snprintf(m_szPrompt, sizeof m_szPrompt, "%s", SCRIPT_CONSOLE_PROMPT);
    std::snprintf(m_szCursor, sizeof m_szCursor, "_");
    m_dwLastBlink = static_cast<DWORD>(-1);
    m_bCursorShown = 1;
    // Copies m_szPrompt, so the prompt has to be set before this.
    ResetInputLine();
}

// Both checks come before anything is changed, so a failure leaves the console as it was. A second
// call without Release adds the heading lines to the history again.
int CScriptConsole::Init() {
    if (!plat::FileExists(SCRIPT_CONSOLE_FONT)) {
        SCRIPT_Error("CScriptConsole::Init() : the font %s is missing\n", SCRIPT_CONSOLE_FONT);
        return 0;
    }
    if (DD_GetBackScreen() == nullptr) {
        SCRIPT_Error("CScriptConsole::Init() : no back buffer to draw on\n");
        return 0;
    }
    Create(SCRIPT_CONSOLE_FONT, 20, SCRIPT_CONSOLE_GREEN, 0, "黑体", 1, 134, 0, 0, 0, 0);
    SetSurface(DD_GetBackScreen());
    AddLine(kRule, SCRIPT_CONSOLE_GREEN);
    AddLine("                 Script Combat Runtime Editer [  Version  1.00  ]", SCRIPT_CONSOLE_GREEN);
    AddLine(" ", SCRIPT_CONSOLE_GREEN);
    AddLine("  Type a battle command line, Enter runs it; cls clears, F2 hides", SCRIPT_CONSOLE_GREEN);
    AddLine(kRule, SCRIPT_CONSOLE_GREEN);
    AddLine(" ", SCRIPT_CONSOLE_GREEN);
    return 1;
}

void CScriptConsole::Release() {
    CTTFFont::Release();
    Reset();
}

void CScriptConsole::AddLine(const char* text, COLORREF colour) {
    // A full history drops its oldest line; the colours move up with the text so that each line
    // keeps its own.
    if (m_nHistory == SCRIPT_CONSOLE_HISTORY) {
        std::memmove(m_szHistory[0], m_szHistory[1], sizeof m_szHistory[0] * (SCRIPT_CONSOLE_HISTORY - 1));
        std::memmove(&m_crHistory[0], &m_crHistory[1], sizeof m_crHistory[0] * (SCRIPT_CONSOLE_HISTORY - 1));
        --m_nHistory;
    }
    CopyCut(m_szHistory[m_nHistory], SCRIPT_CONSOLE_LINE, text != nullptr ? text : "", SCRIPT_CONSOLE_LINE - 1);
    m_crHistory[m_nHistory] = colour;
    ++m_nHistory;
}

void CScriptConsole::Print(const char* text, COLORREF colour) {
    char line[SCRIPT_CONSOLE_LINE * 2];
    std::snprintf(line, sizeof line, "  %s", text != nullptr ? text : "");
    AddLine(line, colour);
}

void CScriptConsole::PrintWithPrompt(const char* text, COLORREF colour) {
    char line[SCRIPT_CONSOLE_LINE * 2];
    std::snprintf(line, sizeof line, "%s%s", m_szPrompt, text != nullptr ? text : "");
    AddLine(line, colour);
}

void CScriptConsole::SetInputLine(const char* text, COLORREF colour) {
    if (text == nullptr) text = "";
    char line[SCRIPT_CONSOLE_LINE * 2];
    // Esc puts the prompt into the typed text itself, so it is added here only when missing.
    std::snprintf(line, sizeof line, "%s%s", StartsWithPrompt(text) ? "" : m_szPrompt, text);
    CopyCut(m_szInput, sizeof m_szInput, line, kInputMax);
    m_crInput = colour;
}

void CScriptConsole::ResetInputLine() { std::snprintf(m_szInput, sizeof m_szInput, "%s", m_szPrompt); }

void CScriptConsole::Run() {
    if (m_szInput[0] == 0) return;
    const size_t n = std::strlen(m_szInput);
    if (m_szInput[n - 1] == '_') m_szInput[n - 1] = 0;
    AddLine(m_szInput, m_crInput);
    std::memcpy(m_szLastLine, m_szInput, sizeof m_szLastLine);
    const size_t prompt = std::strlen(m_szPrompt);
    char command[SCRIPT_CONSOLE_INPUT] = {};
    // A line of the prompt alone leaves command empty: it still goes into the history, but nothing
    // runs and no error is printed.
    if (std::strlen(m_szInput) > prompt) std::snprintf(command, sizeof command, "%s", m_szInput + prompt);
    if (command[0] != 0) {
        // A refused line, a function that failed and a missing command table all give 0, so they
        // print the same error.
        const int result = g_pScriptCommand != nullptr ? g_pScriptCommand->Execute(command) : 0;
        if (result == 0) Print("Bad Command or Parament!!!", SCRIPT_CONSOLE_RED);
    }
    ResetInputLine();
    m_crInput = SCRIPT_CONSOLE_GREEN;
}

void CScriptConsole::Blink() {
    const DWORD now = TimeOfDayMs();
    if (m_dwLastBlink == static_cast<DWORD>(-1)) {
        m_dwLastBlink = now;
        return;
    }
    // Past midnight the clock starts again from 0.
    if (now < m_dwLastBlink || now - m_dwLastBlink >= SCRIPT_CONSOLE_BLINK) {
        m_bCursorShown = m_bCursorShown ? 0 : 1;
        m_dwLastBlink = now;
    }
}

void CScriptConsole::Draw() {
    for (int i = 0; i < m_nHistory; ++i) {
        if (m_szHistory[i][0] == 0) continue;
        const POINT at{10, 10 + 23 * i};
        DrawText(m_szHistory[i], &at, m_crHistory[i], 1);
    }
    Blink();
    // Two bytes more than the input line, which leaves room for the cursor after a full one.
    char line[SCRIPT_CONSOLE_INPUT + 2];
    std::snprintf(line, sizeof line, "%s", m_szInput);
    const size_t n = std::strlen(line);
    if (m_bCursorShown)
        std::snprintf(line + n, sizeof line - n, "%s", m_szCursor);
    else if (n > 0 && line[n - 1] == '_')
        line[n - 1] = 0;
    if (line[0] == 0) std::snprintf(line, sizeof line, "_");
    // The input line takes the row below the history: under the six heading lines alone it stands
    // at 10 + 23 * 6 = 148.
    const POINT at{10, 10 + 23 * m_nHistory};
    DrawText(line, &at, m_crInput, 1);
}

// ================================================================ the host's side

void SCRIPTCONSOLE_Begin() {
    g_bVisible = false;
    std::memset(g_szTyped, 0, sizeof g_szTyped);
}

bool SCRIPTCONSOLE_IsVisible() { return g_bVisible; }
void SCRIPTCONSOLE_SetVisible(bool visible) { g_bVisible = visible; }
const char* SCRIPTCONSOLE_GetTyped() { return g_szTyped; }

bool SCRIPTCONSOLE_OnKeyDown(WPARAM vk) {
    if (vk != VK_F2 || !g_bDevUnlocked) return false;
    g_bVisible = !g_bVisible;
    return true;
}

void SCRIPTCONSOLE_OnChar(unsigned char c, bool bActing) {
    CScriptConsole& console = g_ScriptConsole;
    const size_t typed = std::strlen(g_szTyped);
    switch (c) {
        case 27:
            console.ResetInputLine();
            std::snprintf(g_szTyped, sizeof g_szTyped, "%s", console.GetInputLine());
            break;
        case 13:
            if (bActing) {
                // The typed text is kept, so Enter can run it once the action is over.
                console.Print("Combat now runing!!! ", SCRIPT_CONSOLE_RED);
            } else if (StrSameNoCase(g_szTyped, "exit")) {
                g_szTyped[0] = 0;
            } else if (StrSameNoCase(g_szTyped, "cls")) {
                g_szTyped[0] = 0;
                console.Clear();
            } else {
                console.Run();
                g_szTyped[0] = 0;
            }
            return;
        case 8:
            // With typed above 0, LastCharBytes gives at least 1 and at most typed, so the index
            // stays inside the text.
            if (typed > 0) g_szTyped[typed - static_cast<size_t>(LastCharBytes(g_szTyped))] = 0;
            break;
        default: {
            if (c < 32) return;
            // The input line (the prompt, unless the typed text brings it) holds 57
            // characters; a double-byte character comes in whole or not at all.
            const size_t shown = typed + (StartsWithPrompt(g_szTyped) ? 0 : kPromptLength);
            // A lead byte also claims the place of its trail byte: at 56 shown, a plain character
            // makes 57 and fits, while a lead byte would make 58 and is refused. The trail byte
            // then needs only 1.
            const size_t need = (c >= 0x81 && !EndsHalf(g_szTyped)) ? 2 : 1;
            if (shown + need > static_cast<size_t>(kInputMax)) return;
            g_szTyped[typed] = static_cast<char>(c);
            g_szTyped[typed + 1] = 0;
            break;
        }
    }
    // A lead byte still alone stays in g_szTyped, while the shown copy leaves it out until its
    // trail byte arrives.
    console.SetInputLine(g_szTyped, SCRIPT_CONSOLE_GREEN);
}

bool SCRIPTCONSOLE_KeepsMessage(UINT msg, WPARAM wParam) { return g_Kept.Keeps(msg, wParam, g_bVisible); }

void SCRIPTCONSOLE_OnMessage(UINT msg, WPARAM wParam) {
    // Key presses are passed on even while the console is hidden, or F2 could not bring it up.
    if (msg == WM_KEYDOWN)
        SCRIPTCONSOLE_OnKeyDown(wParam);
    else if (msg == WM_CHAR && g_bVisible)
        SCRIPTCONSOLE_OnChar(static_cast<unsigned char>(wParam), g_pCombat != nullptr && g_pCombat->IsActing());
}

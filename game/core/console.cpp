/*
 * Collects typed and committed text into a fixed buffer and runs it as slash commands over a short
 * history drawn on the back screen. A visible CConsole hands each window message to its CIm first,
 * then reacts itself: Enter calls Execute, and a typed character rebuilds the shown line from the
 * CIm's text. Execute echoes the line through Print, so a command's own output follows its echo.
 * The script engine and debug grid are reached through function pointers that stay null until
 * something connects them.
 */
#include "core/console.h"

#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "core/gameglobals.h"
#include "tools/zestring.h"

namespace {

void (*g_pfnShowDebugGrid)(int) = nullptr;
void (*g_pfnRunCommand)(const char*) = nullptr;
void (*g_pfnRunScript)(const char*) = nullptr;

const char kNoInputMethod[] = "英文(输入法未打开)";

// A double-byte GBK character starts with a byte from 0x81 to 0xFE.
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c != 0xFF; }

// Bytes of the last character of the text: 2 when it is a whole double-byte character.
int LastCharSize(const char* text, int length) {
    // Scans from the start because the second byte of a double-byte character can itself lie in
    // the lead range, so the last byte alone does not tell. For the bytes B0 A1 41 the steps are 2
    // and 1, and the result is 1.
    int pos = 0, size = 1;
    while (pos < length) {
        // A lead byte with nothing after it counts as one byte, so pos never passes length.
        size = IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < length ? 2 : 1;
        pos += size;
    }
    return size;
}

}  // namespace

// Both pointers are replaced together, and null is accepted: Execute tests each one before calling
// it.
void CONSOLE_SetScriptEngine(void (*pfnRunCommand)(const char*), void (*pfnRunScript)(const char*)) {
    g_pfnRunCommand = pfnRunCommand;
    g_pfnRunScript = pfnRunScript;
}

void CONSOLE_SetDebugGridSwitch(void (*pfnShowDebugGrid)(int)) { g_pfnShowDebugGrid = pfnShowDebugGrid; }

// ================================================================ text-input line

CIm::CIm() : m_pCandidateList(nullptr), m_nMaxLength(1024), m_lpTarget(nullptr) {
    m_Font.Create("黑体", 15, 0xFFFFFF, 1, "黑体", 1, GB2312_CHARSET, FW_DONTCARE, 0, 0, 0);
    // The size matches the limits elsewhere: with the starting maximum of 1024, text stops at 1022
    // bytes and its terminator still lies inside the block.
    m_pText = static_cast<char*>(MEM_ALLOC(1024));
    std::memset(m_pText, 0, 1024);
    m_szCandidate[0] = 0;
    RefreshDescription();
}

CIm::~CIm() {
    FreeCandidates();
    MEM_FREE(m_pText);
    m_Font.Release();
}

void CIm::SetMaxLength(int nLength) {
    // A refused value leaves the earlier maximum in force. Text already in the buffer is not
    // shortened.
    if (nLength >= 1 && nLength <= 1023) m_nMaxLength = nLength;
}

void CIm::Clear() { std::memset(m_pText, 0, 1024); }

char* CIm::GetText() { return m_pText; }

int CIm::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INPUTLANGCHANGE: RefreshDescription(); break;
        case WM_CHAR: OnChar(static_cast<unsigned char>(wParam)); break;
        case WM_IME_COMPOSITION:
            // Only a finished result is taken; changes to the text still being composed are
            // ignored.
            if (lParam & GCS_RESULTSTR) OnComposition(hWnd);
            break;
        case WM_IME_NOTIFY:
            if (wParam == IMN_OPENCANDIDATE || wParam == IMN_CHANGECANDIDATE) {
                ReadCandidates(hWnd);
            } else if (wParam == IMN_CLOSECANDIDATE) {
                FreeCandidates();
                m_szCandidate[0] = 0;
            }
            break;
        default: break;
    }
    return 1;
}

void CIm::OnChar(unsigned char c) {
    int length = static_cast<int>(std::strlen(m_pText));
    // Printable characters are taken here only while the keyboard layout is not an input method's;
    // with one active, text enters through OnComposition. Backspace is below 32, so it falls
    // through to the deletion under either layout.
    if (!ImmIsIME(GetKeyboardLayout(0)) && c >= 32 && c <= 127 && length < m_nMaxLength - 2) {
        m_pText[length] = static_cast<char>(c);
        m_pText[length + 1] = 0;
        return;
    }
    // Back over whole characters, so no half of a double-byte character is left behind.
    if (c == VK_BACK && length > 0) m_pText[length - LastCharSize(m_pText, length)] = 0;
}

void CIm::OnComposition(HWND hWnd) {
    HIMC himc = ImmGetContext(hWnd);
    if (himc == nullptr) return;
    // With no buffer the call returns the size in bytes, or a negative error code, which the test
    // for size > 0 leaves out.
    LONG size = ImmGetCompositionString(himc, GCS_RESULTSTR, nullptr, 0);
    int length = static_cast<int>(std::strlen(m_pText));
    if (size > 0) {
        // A commit that does not fit is refused whole, not cut, so no character is split. With a
        // maximum of 255 and 250 bytes present, 3 more bytes fit and 4 do not.
        if (length + size + 1 > m_nMaxLength - 1) {
            MessageBeep(0);
        } else {
            LONG got = ImmGetCompositionString(himc, GCS_RESULTSTR, m_pText + length, static_cast<DWORD>(size));
            // The copied bytes carry no terminator, so one is written here. If the copy fails, it
            // lands at the old length and the text stays as it was.
            m_pText[length + (got > 0 ? got : 0)] = 0;
        }
    }
    ImmReleaseContext(hWnd, himc);
}

void CIm::FreeCandidates() {
    if (m_pCandidateList != nullptr) MEM_FREE(m_pCandidateList);
    // Resetting the pointer lets this run again, from ReadCandidates or the destructor, without a
    // second free.
    m_pCandidateList = nullptr;
}

void CIm::ReadCandidates(HWND hWnd) {
    // The old text and list go first, so an early return shows no stale candidates.
    m_szCandidate[0] = 0;
    FreeCandidates();
    HIMC himc = ImmGetContext(hWnd);
    if (GetKeyboardLayout(0) == nullptr || himc == nullptr) return;
    DWORD size = ImmGetCandidateList(himc, 0, nullptr, 0);
    if (size >= sizeof(CANDIDATELIST)) {
        m_pCandidateList = static_cast<CANDIDATELIST*>(MEM_ALLOC(size));
        ImmGetCandidateList(himc, 0, m_pCandidateList, size);
        const CANDIDATELIST* list = m_pCandidateList;
        const char* base = reinterpret_cast<const char*>(list);
        // Only offsets that the block itself holds are followed.
        const DWORD offsetsEnd = static_cast<DWORD>(offsetof(CANDIDATELIST, dwOffset));
        size_t used = 0;
        // Walks the current page only and numbers it from 1: with dwPageStart 5, entry 7 is shown
        // as "3.".
        for (DWORD i = list->dwPageStart; i < list->dwPageStart + list->dwPageSize && i < list->dwCount; ++i) {
            if (offsetsEnd + (i + 1) * sizeof(DWORD) > size || list->dwOffset[i] >= size) break;
            char item[256];
            // The precision is the number of bytes left in the block, so an entry without a
            // terminator is not read past its end.
            std::snprintf(item, sizeof item, "%d.%.*s", static_cast<int>(i - list->dwPageStart + 1),
                          static_cast<int>(size - list->dwOffset[i]), base + list->dwOffset[i]);
            size_t n = std::strlen(item);
            // Stops at the first entry that does not fit whole; the buffer holds 254 bytes and the
            // terminator.
            if (used + n > sizeof m_szCandidate - 1) break;
            std::memcpy(m_szCandidate + used, item, n + 1);
            used += n;
        }
    }
    ImmReleaseContext(hWnd, himc);
}

void CIm::RefreshDescription() {
    m_szDescription[0] = 0;
    HKL hkl = GetKeyboardLayout(0);
    // A layout without a description gives 0, and the fixed text takes its place, so Draw has
    // something to show.
    if (hkl == nullptr || ImmGetDescription(hkl, m_szDescription, sizeof m_szDescription - 1) == 0)
        std::snprintf(m_szDescription, sizeof m_szDescription, "%s", kNoInputMethod);
}

void CIm::Draw(LPDIRECTDRAWSURFACE7 lpSurface) {
    m_lpTarget = lpSurface != nullptr ? lpSurface : DD_GetBackScreen();
    m_Font.SetSurface(m_lpTarget);
    POINT at{400, 450};
    m_Font.DrawText(m_szDescription, &at, 0xFFFF, 1);
    at = {20, 420};
    m_Font.DrawText(m_szCandidate, &at, CLR_INVALID, 1);
    if (m_pText[0] != 0) {
        at = {20, 450};
        m_Font.DrawText(m_pText, &at, 0xFFFF, 1);
    }
}

// ================================================================ console

CConsole::CConsole() : m_bVisible(0), m_nTopLine(0), m_nLineCount(0) {
    m_Font.Create("Arial", 18, 0, 1, "Arial", 1, 0, FW_DONTCARE, 0, 0, 0);
    m_Font.SetSurface(DD_GetBackScreen());
    // The prompt, the text and the ">>" of the echo must fit the 256-byte lines.
    m_Im.SetMaxLength(255);
    std::memset(m_szHistory, 0, sizeof m_szHistory);
    std::snprintf(m_szShown, sizeof m_szShown, ">");
}

CConsole::~CConsole() { m_Font.Release(); }

const char* CConsole::GetLine(int index) const {
    // An index outside the history gives an empty string, not null. Index 0 is the oldest line
    // kept.
    return index >= 0 && index < HISTORY_LINES ? m_szHistory[index] : "";
}

void CConsole::Clear() {
    m_nTopLine = 0;
    m_nLineCount = 0;
    std::memset(m_szHistory, 0, sizeof m_szHistory);
}

void CConsole::Print(const char* text) {
    if (text == nullptr) return;
    // Pieces are cut between characters, so a double-byte character stays whole.
    for (const char* p = text; *p != 0;) {
        int n = TTF_CutLine(p, PRINT_WIDTH);
        // At least one byte is consumed per turn, or the loop would not end.
        if (n <= 0) n = 1;
        if (m_nLineCount < HISTORY_LINES) {
            ++m_nLineCount;
        } else {
            // When full, the 19 newer lines move up over the oldest and the count stays at 20, so
            // the new line goes into the last slot.
            std::memmove(m_szHistory[0], m_szHistory[1], sizeof m_szHistory - LINE_SIZE);
        }
        char* line = m_szHistory[m_nLineCount - 1];
        std::memcpy(line, p, n);
        line[n] = 0;
        // Keeps the newest ten lines in view: 12 lines give a top line of 2, and 20 give 10.
        m_nTopLine = m_nLineCount > SHOWN_LINES ? m_nLineCount - SHOWN_LINES : 0;
        p += n;
    }
}

int CConsole::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!m_bVisible) return 0;
    // The input must see the message before the branches below, which read its text.
    m_Im.OnMessage(hWnd, msg, wParam, lParam);
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        // Enter on an empty line is consumed without an echo or an error.
        if (m_Im.GetText()[0] == 0) return 1;
        if (Execute()) {
            // A command that ran leaves an empty line for the next one; a bad one stays to be
            // mended.
            m_Im.Clear();
            std::snprintf(m_szShown, sizeof m_szShown, ">");
        } else {
            Print("Bad Internal or External Command Or Bad Paraments!!!");
            MessageBeep(0);
        }
    } else if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        m_Im.Clear();
        // Blanks the prompt too; the next WM_CHAR builds it again.
        std::memset(m_szShown, 0, sizeof m_szShown);
    } else if (msg == WM_CHAR) {
        std::snprintf(m_szShown, sizeof m_szShown, ">%s", m_Im.GetText());
    }
    return 1;
}

bool CConsole::KeepsMessage(UINT msg, WPARAM wParam) { return m_Kept.Keeps(msg, wParam, m_bVisible != 0); }

bool CConsole::Execute() {
    char line[1024];
    std::snprintf(line, sizeof line, "%s", m_Im.GetText());
    char command[1024] = {};
    GetSegment(line, command, sizeof command, 0, ' ');
    char echo[LINE_SIZE];
    std::snprintf(echo, sizeof echo, ">>%s", line);
    // Echoed before the command runs, so "/CLEAR" wipes its own echo as well.
    Print(echo);

    char word[256] = {};
    const bool hasWord = GetSegment(line, word, sizeof word, 1, ' ') != 0;

    if (StrSameNoCase(command, "/EXIT")) {
        // Posted, not sent, so the current message is finished before the window handles it.
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        return true;
    }
    if (StrSameNoCase(command, "/CLEAR")) {
        Clear();
        return true;
    }
    if (StrSameNoCase(command, "/Script")) {
        // Skips "/Script" and one space, 8 bytes in all, and keeps the rest with its spaces:
        // "/Script a b" passes on "a b".
        const char* statement = std::strlen(line) > 8 ? line + 8 : "";
        if (statement[0] == 0) {
            Print("错误的 Script 命令");
        } else if (g_pfnRunCommand != nullptr) {
            g_pfnRunCommand(statement);
        }
        return true;
    }
    if (StrSameNoCase(command, "/RunScriptFile")) {
        if (!hasWord) {
            Print("错误的 RunScriptFile 命令");
            // False keeps the typed line for correction, and OnMessage adds its general error
            // message under this one.
            return false;
        }
        if (g_pfnRunScript != nullptr) g_pfnRunScript(word);
        return true;
    }
    if (StrSameNoCase(command, "/ShowGridInfo")) {
        if (g_pfnShowDebugGrid == nullptr) return true;
        int mode = StrToInt(word);
        if (mode < 0) {
            Print("错误的 ShowGridInfo 命令");
            return false;
        }
        g_pfnShowDebugGrid(mode);
        return true;
    }
    if (StrSameNoCase(command, "/ShowFPS")) {
        char number[24] = {};
        GetSegment(line, number, sizeof number, 1, ' ');
        g_bShowFPS = StrToInt(number) > 0 ? 1 : 0;
        return true;
    }
    if (StrSameNoCase(command, "/SetFrameLimit")) {
        if (!hasWord) return false;
        g_FrameCounter.SetFrameRate(StrToInt(word));
        return true;
    }
    return false;
}

void CConsole::Draw() {
    if (!m_bVisible) return;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    RECT band{0, 0, 640, 200};
    DD_EraseBackScreen(DDColorMatch(back, 0xB4703F), &band);
    m_Font.SetSurface(back);
    for (int i = 0; i < SHOWN_LINES && m_nTopLine + i < HISTORY_LINES; ++i) {
        const char* text = m_szHistory[m_nTopLine + i];
        // Print fills the history from the front and stores no empty line, so the first empty one
        // ends the text.
        if (text[0] == 0) break;
        // Ten rows of 16 pixels start at 10 to 154, which leaves the input line at 175 clear
        // within the 200-pixel band.
        POINT at{20, 10 + 16 * i};
        m_Font.DrawText(text, &at, 0, 1);
    }
    POINT at{550, 175};
    m_Font.DrawText("Kelvarin2", &at, 0, 1);
    at = {10, 175};
    m_Font.DrawText(m_szShown, &at, 255, 1);
}

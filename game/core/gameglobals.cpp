/*
 * Defines the shared object pointers and switches, and writes dated error text to the debugger
 * output.
 */
#include "core/gameglobals.h"

#include <cstdio>
#include <cstring>

#include "platform/win.h"

CConsole* g_Console = nullptr;
CDMDevice* g_MediaPlayer = nullptr;
CDSSound* g_SoundPlayer = nullptr;

CFrameCounter g_FrameCounter;

BYTE g_bShowFPS = 0;
BYTE g_bDevUnlocked = 0;

void PrintErrorWithTime(const char* text) {
    SYSTEMTIME st;
    GetLocalTime(&st);
    char banner[128];
    std::snprintf(banner, sizeof banner, "\n//////////// Error!!! On %d/%d/%d,%d:%d:%d /////////////\n", st.wYear,
                  st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    OutputDebugStringA(banner);
    // A null text still gets its banner and an empty line.
    if (text == nullptr) text = "";
    OutputDebugStringA(text);
    // The next line of the log starts on a line of its own.
    const size_t length = std::strlen(text);
    // The length test comes first, as an empty text has no last character to look at.
    if (length == 0 || text[length - 1] != '\n') OutputDebugStringA("\n");
}

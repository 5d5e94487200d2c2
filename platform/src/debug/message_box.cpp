/*
 * Passes message boxes to the host, and supplies the default answer and the one-line terminal form
 * of a box. Beeps make no sound here: they are only counted, for BeepCount to report and
 * ResetBeeps to clear.
 */
#include <atomic>
#include <string>

#include "host_backend.h"
#include "platform/headless.h"
#include "platform/win.h"

namespace plat {

int DefaultBoxAnswer(UINT type) {
    // The low four bits choose the buttons, the higher ones icons and options: 0x34 gives 4,
    // MB_YESNO, so the answer is IDNO.
    switch (type & 0xF) {
        case MB_OK:
        case MB_OKCANCEL: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDIGNORE;
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDNO;
        case MB_RETRYCANCEL: return IDCANCEL;
    }
    return IDOK;
}

namespace {
// The lines of a text joined by single spaces, each without its trailing blanks.
std::string OneLine(const std::string& text) {
    std::string joined;
    // The bound includes text.size() so that an empty last line also ends the loop. Blank lines
    // add nothing: "a \r\n\nb" becomes "a b".
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t last = end;
        while (last > start && (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
        if (last > start) {
            if (!joined.empty()) joined += ' ';
            joined.append(text, start, last - start);
        }
        start = end + 1;
    }
    return joined;
}
}  // namespace

std::string BoxTerminalLine(const std::string& caption, const std::string& text) {
    const std::string line = OneLine(text);
    // A caption that equals the text is not printed twice.
    if (caption == text || caption.empty()) return line;
    return "[" + OneLine(caption) + "] " + line;
}

namespace {
std::atomic<unsigned> g_beeps{0};
}  // namespace

void ResetBeeps() { g_beeps = 0; }

unsigned headless::BeepCount() { return g_beeps; }

}  // namespace plat

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption is "Error", as on Windows.
    return plat::Host().MessageBox(caption ? caption : "Error", text ? text : "", type);
}

BOOL MessageBeep(UINT) {
    ++plat::g_beeps;
    return TRUE;
}

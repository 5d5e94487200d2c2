#include <atomic>

#include "host_backend.h"
#include "platform/headless.h"
#include "platform/win.h"

namespace plat {

int DefaultBoxAnswer(UINT type) {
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

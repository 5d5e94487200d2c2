#include "host_backend.h"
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

}  // namespace plat

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // A null caption is "Error", as on Windows.
    return plat::Host().MessageBox(caption ? caption : "Error", text ? text : "", type);
}

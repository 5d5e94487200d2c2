/*
 * Answers the input-method calls with one fixed context and layout; the only text reported is what
 * the calling thread's queue kept from the WM_IME_COMPOSITION it last took.
 */
#include "platform/ime.h"

#include <algorithm>
#include <cstring>

#include "msg/msg_internal.h"

namespace {
HIMC const kContext = reinterpret_cast<HIMC>(0x1C0);
HKL const kLayout = reinterpret_cast<HKL>(0x4090409);
}  // namespace

HIMC ImmGetContext(HWND hWnd) { return IsWindow(hWnd) ? kContext : nullptr; }
BOOL ImmReleaseContext(HWND, HIMC himc) { return himc == kContext; }

LONG ImmGetCompositionString(HIMC himc, DWORD index, LPVOID buf, DWORD bufLen) {
    if (himc != kContext) return IMM_ERROR_NODATA;
    if (index != GCS_RESULTSTR) return 0;  // no composition is ever shown in progress
    const std::string& text = plat::msg::MyQueue().composition;
    // A null or zero-length buffer asks for the size in bytes. No terminator is counted or
    // written, so the caller must add its own.
    if (!buf || bufLen == 0) return static_cast<LONG>(text.size());
    DWORD n = std::min<DWORD>(bufLen, static_cast<DWORD>(text.size()));
    std::memcpy(buf, text.data(), n);
    return static_cast<LONG>(n);
}

HKL GetKeyboardLayout(DWORD) { return kLayout; }
BOOL ImmIsIME(HKL) { return FALSE; }

UINT ImmGetDescription(HKL, LPSTR buf, UINT bufLen) {
    if (buf && bufLen) buf[0] = 0;
    return 0;
}

DWORD ImmGetCandidateList(HIMC, DWORD, LPCANDIDATELIST, DWORD) { return 0; }

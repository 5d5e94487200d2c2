// The input-method services the text-input line calls. The host's text input stands in
// for an IME: committed text arrives as WM_IME_COMPOSITION with GCS_RESULTSTR in lParam,
// and the GBK bytes of that text are read here while the message is being handled.
// There is no candidate list and no open IME (ImmIsIME is false), so typed ASCII arrives
// as WM_CHAR and everything else as a committed composition, never both.
#pragma once

#include "platform/win.h"

struct HIMC__; using HIMC = HIMC__*;
struct HKL__; using HKL = HKL__*;

#define IMN_CLOSESTATUSWINDOW 0x0001
#define IMN_OPENSTATUSWINDOW 0x0002
#define IMN_CHANGECANDIDATE 0x0003
#define IMN_CLOSECANDIDATE 0x0004
#define IMN_OPENCANDIDATE 0x0005
#define WM_INPUTLANGCHANGE 0x0051
#define IMM_ERROR_NODATA (-1)

struct CANDIDATELIST {
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};
using LPCANDIDATELIST = CANDIDATELIST*;

HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC himc);
// GCS_RESULTSTR: the GBK bytes of the text committed by the WM_IME_COMPOSITION message
// last taken from the queue (no terminator). With a null buffer or a zero size, the size
// in bytes; otherwise the bytes copied (at most bufLen).
LONG ImmGetCompositionString(HIMC himc, DWORD index, LPVOID buf, DWORD bufLen);
HKL GetKeyboardLayout(DWORD threadId);
BOOL ImmIsIME(HKL hkl);
UINT ImmGetDescription(HKL hkl, LPSTR buf, UINT bufLen);
DWORD ImmGetCandidateList(HIMC himc, DWORD index, LPCANDIDATELIST list, DWORD bufLen);
#define ImmGetCompositionStringA ImmGetCompositionString
#define ImmGetDescriptionA ImmGetDescription
#define ImmGetCandidateListA ImmGetCandidateList

// Helpers shared by the display layer's own sources: reports of failing DirectDraw
// calls and the bounded retry loops around them.
#pragma once

#include "draw/ddglobals.h"
#include "tools/debugapi.h"

// Writes the source position, then the text, to the debugger output.
#define DD_TRACE(text) DD_TraceAt(__FILE__, __LINE__, text)
void DD_TraceAt(const char* file, int line, const char* text);

// Writes the source position, then describes the result behind the prefix
// (DD_ErrorText); the message is left in pMessage (at least DD_MESSAGE_SIZE bytes).
#define DD_MESSAGE_SIZE 260
#define DD_REPORT(prefix, hr, message) DD_ReportAt(__FILE__, __LINE__, prefix, hr, message)
void DD_ReportAt(const char* file, int line, const char* prefix, HRESULT hr, char* message);

// A report as above that then leaves graph mode through the start-up error box (the
// number names the failing step); always 0.
#define DD_REPORT_FATAL(prefix, hr, step) DD_ReportFatalAt(__FILE__, __LINE__, prefix, hr, step)
int DD_ReportFatalAt(const char* file, int line, const char* prefix, HRESULT hr, int step);

// The step's own message (no DirectDraw result) through the start-up error box; 0.
#define DD_FAIL(hwnd, step, text) DD_FailAt(__FILE__, __LINE__, hwnd, step, text)
int DD_FailAt(const char* file, int line, HWND hWnd, int step, const char* text);

// How often a call that answers DDERR_WASSTILLDRAWING is made before the answer counts
// as a failure, and how often an operation is repeated after its surfaces were
// restored. The software DirectDraw never stays busy; the bounds keep a misbehaving
// device from hanging the window thread.
#define DD_STILLDRAWING_TRIES 1000
#define DD_RESTORE_TRIES 2

// Outcome of a DirectDraw call made under the display layer's retry rule.
enum class DDOutcome {
    Done,      // the call succeeded
    Restored,  // the surface was lost and the lost surfaces have been restored
    Failed,    // any other result (kept in the hr out-parameter)
};

// Makes the call, repeating it while it answers DDERR_WASSTILLDRAWING; a lost surface
// restores the lost surfaces once and answers Restored when that succeeded.
template <class Call>
DDOutcome DD_CallWithRetry(Call&& call, HRESULT* pResult) {
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int i = 0; i < DD_STILLDRAWING_TRIES && hr == DDERR_WASSTILLDRAWING; ++i) hr = call();
    *pResult = hr;
    if (hr == DD_OK) return DDOutcome::Done;
    if (hr == DDERR_SURFACELOST && DD_RestoreLostSurfaces()) return DDOutcome::Restored;
    return DDOutcome::Failed;
}

// A call whose work must not be skipped (locks, colour keys): after a restore the call
// is made again, a bounded number of times. Returns the last result.
template <class Call>
HRESULT DD_CallUntilDone(Call&& call) {
    HRESULT hr = DD_OK;
    for (int i = 0; i < DD_RESTORE_TRIES; ++i) {
        if (DD_CallWithRetry(call, &hr) != DDOutcome::Restored) return hr;
    }
    return hr;
}

// A picture that cannot be loaded fails only the surface that wanted it: the source
// position and the text (naming the file) go to the debugger output and to "DDApi.log";
// graph mode stays on. Always 0.
#define DD_PICTURE_FAIL(text) DD_PictureFailAt(__FILE__, __LINE__, text)
int DD_PictureFailAt(const char* file, int line, const char* text);

// Width and height of a surface; false (with the result) when it cannot tell them.
bool DD_SurfaceSize(LPDIRECTDRAWSURFACE7 lpSurface, int* pWidth, int* pHeight, HRESULT* pResult);
// The client area of the game window in screen coordinates.
RECT DD_ClientRectOnScreen();
// Registers a surface object in the first free slot of DD_SurfaceTable; -1 when full.
int DD_RegisterSurface(CDDSurface* pSurface);

// The value of a locked surface's first pixel, masked to its bits per pixel.
DWORD DD_FirstPixel(const DDSURFACEDESC2& ddsd);
// Releases the back and the front screen, emptying every hold of them first.
void DD_ReleaseScreens();
// Clears the screen lock and device-context states when graph mode ends.
void DD_ForgetScreenLocks();

// Undoing one start of the whole game inside a test program, so the next test can start it
// again as a fresh process would: window, queued messages, objects, display, sound, the
// single-instance lock and the input object.
#pragma once

#include <new>

#include "draw/ddapi.h"
#include "shell/gamemain.h"
#include "shell/input.h"

namespace testsupport {

inline void EndGameRun() {
    // Destroying the window runs the shutdown (again) and queues the quit message.
    if (DD_GetMainWindow() != nullptr) DD_DestroyWindow(DD_GetMainWindow());
    g_hWndMain = nullptr;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    ReleaseGameObjects();
    CloseSingleInstanceMutex();
    // The program starts its input once per process: a fresh input object per run.
    g_Input.~CInputMgr();
    new (&g_Input) CInputMgr();
}

}  // namespace testsupport

// Undoing one start of the whole game inside a test program, so the next test can start it
// again as a fresh process would: window, queued messages, objects, display, sound, the
// single-instance lock and the input object.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "draw/ddapi.h"
#include "app/gamemain.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "core/gamestate.h"
#include "core/input.h"
#include "support/watchdog.h"

namespace testsupport {

// What RunGame returns when it ended a run that stood still.
inline constexpr int kStalledRun = 0x57A11;

// The game's WinMain on this thread, as the program runs it. A run whose clock and frames
// stand still for the stall bound (the loop waits for a message, a timer or a frame that
// never comes) fails the test and is ended with a quit message.
inline int RunGame() {
    const DWORD thread = GetCurrentThreadId();
    Watchdog dog(
        "the game's run", [] { return plat::headless::Now() + plat::headless::LoopFrames(); },
        [thread] { PostThreadMessage(thread, WM_QUIT, kStalledRun, 0); });
    return WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}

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

// Ends a run and readies the host for the next one in the same data directory.
inline void RestartGameRun() {
    EndGameRun();
    plat::headless::Reset();
    plat::headless::SetDebugEcho(false);
    plat::ddtest::Reset();
    plat::FlushPathCache();
    if (g_GameState == nullptr) g_GameState = new CGameState;
}

// A finished save leaves neither its temporary files nor the old ones it replaced.
inline void ExpectNoSaveLeftovers() {
    for (const auto& e : std::filesystem::directory_iterator("Save")) {
        const std::string name = e.path().filename().string();
        EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".old")) << name;
    }
}

}  // namespace testsupport

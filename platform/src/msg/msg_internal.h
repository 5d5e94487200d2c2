// Inside the message layer: the per-thread queues, the window table and the host input.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win.h"

namespace plat {
struct HostEvent;
}

namespace plat::msg {

// A queued message and what travels with it: the character the host's text event gave
// a key-down (queued as WM_CHAR when the key-down is translated) and the committed text
// of a WM_IME_COMPOSITION.
struct Entry {
    MSG msg{};
    std::string text;
    int ch = 0;
    bool hostKey = false;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    uint64_t due;
    bool pending;
    TIMERPROC proc;
};

// One queue per thread that has windows or takes messages. `posted`, `quit*` and `timers`
// change under the kernel lock (other threads post); the rest is the owner thread's own.
struct ThreadQueue {
    DWORD thread = 0;
    std::deque<Entry> posted;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uint64_t changes = 0;       // counts posts, quits and timer sets, so a wait sees news

    MSG lastKey{};              // the key-down last taken from the queue
    int lastKeyChar = 0;        // its character, until TranslateMessage queues it
    bool lastKeyTranslated = true;
    std::string composition;    // GBK text of the WM_IME_COMPOSITION last taken
};

ThreadQueue& QueueOf(DWORD thread);
ThreadQueue& MyQueue();

// Adds a message to the owner's queue (kernel lock taken inside).
void Post(ThreadQueue& q, Entry e, bool front = false);
// Drops queued messages and timers of a window that is going away.
void ForgetWindow(HWND hwnd);

// ---------------------------------------------------------------- windows
struct WindowInfo {
    DWORD thread = 0;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    bool alive = false;
};
bool GetWindowInfo(HWND hwnd, WindowInfo* out);
bool IsChildOf(HWND child, HWND parent);
// The window that shows on the host (the first top-level window), or null.
HWND HostWindow();
// Where keyboard input goes: the focus window, else the host window.
HWND InputWindow();
// Called on the host window's thread when SIGINT or SIGTERM has arrived.
void EndOnSignal();
// Whether SIGINT or SIGTERM has asked the program to end (a box then is not shown).
bool SignalPending();
// Host focus changed: posts WM_ACTIVATEAPP when the state really changes.
void SetAppActive(bool active, bool send);

// ---------------------------------------------------------------- input
// Turns host events into messages for the host window, and updates key and cursor state.
void PumpHostEvents();
void HandleHostEvent(const HostEvent& e);
void SetCursorPosition(int x, int y);
void ResetInputState();

}  // namespace plat::msg

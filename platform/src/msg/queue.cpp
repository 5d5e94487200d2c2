// Message queues and window timers. Each thread that takes messages has one queue.
// Posted and host input messages share one FIFO; WM_CHAR from TranslateMessage jumps to
// its front (on Windows it is a posted message, which comes before further input), so a
// character follows its own key-down. WM_QUIT comes when nothing else is queued, and a
// timer's WM_TIMER only after that, when the timer is due.
#include <map>

#include "clock/clock.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "record/record_internal.h"
#include "sync/kernel.h"

namespace plat::msg {

namespace {

std::map<DWORD, std::unique_ptr<ThreadQueue>>& Queues() {
    static std::map<DWORD, std::unique_ptr<ThreadQueue>> m;
    return m;
}

// Kernel lock held.
ThreadQueue& QueueOfLocked(DWORD thread) {
    auto& p = Queues()[thread];
    if (!p) {
        p = std::make_unique<ThreadQueue>();
        p->thread = thread;
    }
    return *p;
}

bool InRange(UINT message, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (message >= lo && message <= hi); }

// Window filter of PeekMessage: null takes everything, (HWND)-1 only thread messages.
bool WindowMatches(HWND msgWnd, HWND filter) {
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(-1)) return msgWnd == nullptr;
    return msgWnd == filter || IsChildOf(msgWnd, filter);
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = w;
    m.lParam = l;
    m.time = timeGetTime();
    GetCursorPos(&m.pt);
    return m;
}

// The owner thread's bookkeeping when it takes a message out of its queue.
void Taken(ThreadQueue& q, const Entry& e) {
    if (e.msg.message == WM_KEYDOWN || e.msg.message == WM_SYSKEYDOWN) {
        q.lastKey = e.msg;
        q.lastKeyChar = e.ch;
        q.lastKeyTranslated = false;
    } else if (e.msg.message == WM_IME_COMPOSITION) {
        q.composition = e.text;
    }
}

// Kernel lock held. The earliest due time among the thread's timers for the window
// filter, if any.
bool EarliestTimer(const ThreadQueue& q, HWND hwnd, uint64_t* due) {
    bool any = false;
    for (const auto& t : q.timers) {
        if (!WindowMatches(t.hwnd, hwnd)) continue;
        uint64_t d = t.pending ? 0 : t.due;
        if (!any || d < *due) *due = d;
        any = true;
    }
    return any;
}

// Kernel lock held. The first message for the filter, by priority: queued, quit, timer.
bool FindLocked(ThreadQueue& q, MSG* out, HWND hwnd, UINT lo, UINT hi, UINT remove, Entry* taken, bool* tookEntry) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!WindowMatches(it->msg.hwnd, hwnd) || !InRange(it->msg.message, lo, hi)) continue;
        *out = it->msg;
        if (remove & PM_REMOVE) {
            *taken = std::move(*it);
            *tookEntry = true;
            q.posted.erase(it);
        }
        return true;
    }
    if (q.quit && InRange(WM_QUIT, lo, hi)) {
        *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove & PM_REMOVE) q.quit = false;
        return true;
    }
    if (!InRange(WM_TIMER, lo, hi)) return false;
    uint64_t now = clk::NowMs();
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (!WindowMatches(t.hwnd, hwnd)) continue;
        if (!t.pending && now < t.due) continue;
        t.pending = true;  // due: reported until taken, never doubled
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
    if (remove & PM_REMOVE) {
        best->pending = false;
        best->due = now + best->period;
    }
    return true;
}

bool OwnsHostWindow();

bool Peek(MSG* out, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    ThreadQueue& q = MyQueue();
    PumpHostEvents();
    Entry taken;
    bool tookEntry = false;
    bool found;
    {
        std::lock_guard<std::mutex> lk(kernel::Lock());
        found = FindLocked(q, out, hwnd, lo, hi, remove, &taken, &tookEntry);
    }
    if (!found) {
        // The main window's thread has nothing to do: its loop runs a frame now.
        if (OwnsHostWindow()) rec::OnIdleLook();
        return false;
    }
    if (tookEntry) Taken(q, taken);
    return true;
}

bool OwnsHostWindow() {
    WindowInfo w;
    return GetWindowInfo(HostWindow(), &w) && w.thread == GetCurrentThreadId();
}

// Kernel lock held. Whether a queued message or WM_QUIT passes the filter.
bool HasMatchLocked(const ThreadQueue& q, HWND hwnd, UINT lo, UINT hi) {
    if (q.quit && InRange(WM_QUIT, lo, hi)) return true;
    for (const auto& e : q.posted)
        if (WindowMatches(e.msg.hwnd, hwnd) && InRange(e.msg.message, lo, hi)) return true;
    return false;
}

// Blocks until the queue may hold something the filter takes or such a timer is due.
// Messages and timers outside the filter do not end the wait. May return early; callers
// look again.
void WaitForInput(HWND hwnd, UINT lo, UINT hi) {
    ThreadQueue& q = MyQueue();
    PumpHostEvents();
    uint64_t due = 0;
    bool timer;
    uint64_t seen;
    {
        std::lock_guard<std::mutex> lk(kernel::Lock());
        if (HasMatchLocked(q, hwnd, lo, hi)) return;
        seen = q.changes;
        timer = InRange(WM_TIMER, lo, hi) && EarliestTimer(q, hwnd, &due);
    }
    uint64_t now = clk::NowMs();
    if (timer && due <= now) return;
    if (clk::IsFake()) {
        if (timer) {
            clk::FakeAdvance(due - now);  // waiting is what moves a clock nobody else moves
            return;
        }
        if (RunHeadlessIdle()) return;
        std::unique_lock<std::mutex> lk(kernel::Lock());
        kernel::Changed().wait(lk, [&] { return q.changes != seen || HeadlessHasEvents(); });
        return;
    }
    // Real host: short slices, so posts from other threads, timers and signals are seen
    // promptly without a wake-up channel into SDL.
    int slice = 10;
    if (timer && due - now < static_cast<uint64_t>(slice)) slice = static_cast<int>(due - now);
    if (OwnsHostWindow()) {
        Host().WaitEvents(slice);
    } else {
        std::unique_lock<std::mutex> lk(kernel::Lock());
        kernel::WaitUntil(lk, now + slice, [&] { return q.changes != seen; });
    }
}

}  // namespace

ThreadQueue& QueueOf(DWORD thread) {
    std::lock_guard<std::mutex> lk(kernel::Lock());
    return QueueOfLocked(thread);
}

ThreadQueue& MyQueue() {
    thread_local ThreadQueue* mine = nullptr;
    if (!mine) mine = &QueueOf(GetCurrentThreadId());
    return *mine;
}

void Post(ThreadQueue& q, Entry e, bool front) {
    std::lock_guard<std::mutex> lk(kernel::Lock());
    // Mouse moves not yet taken merge into the newest, as on Windows.
    if (!front && e.msg.message == WM_MOUSEMOVE && !q.posted.empty() && q.posted.back().msg.message == WM_MOUSEMOVE &&
        q.posted.back().msg.hwnd == e.msg.hwnd) {
        q.posted.back() = std::move(e);
    } else if (front) {
        q.posted.push_front(std::move(e));
    } else {
        q.posted.push_back(std::move(e));
    }
    ++q.changes;
    kernel::Changed().notify_all();
}

void ForgetWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lk(kernel::Lock());
    for (auto& [id, q] : Queues()) {
        std::erase_if(q->posted, [&](const Entry& e) { return e.msg.hwnd == hwnd; });
        std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd; });
    }
}

}  // namespace plat::msg

using namespace plat;
using namespace plat::msg;

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        WindowInfo w;
        if (!GetWindowInfo(hWnd, &w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w.thread;
    }
    Entry e;
    e.msg = MakeMsg(hWnd, msg, wParam, lParam);
    Post(QueueOf(thread), std::move(e));
    return TRUE;
}

BOOL PostThreadMessage(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (idThread == 0) return FALSE;
    Entry e;
    e.msg = MakeMsg(nullptr, msg, wParam, lParam);
    Post(QueueOf(idThread), std::move(e));
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowInfo w;
    if (!GetWindowInfo(hWnd, &w) || !w.proc) return 0;
    // Straight into the procedure, on this thread. Nothing of ours is touched after the
    // call, so the procedure may destroy the window or delete whoever sent it.
    return w.proc(hWnd, msg, wParam, lParam);
}

BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    MSG m;
    if (!Peek(&m, hWnd, filterMin, filterMax, removeMsg)) return FALSE;
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    while (!Peek(msg, hWnd, filterMin, filterMax, PM_REMOVE)) WaitForInput(hWnd, filterMin, filterMax);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    WaitForInput(nullptr, 0, 0);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    ThreadQueue& q = MyQueue();
    std::lock_guard<std::mutex> lk(kernel::Lock());
    q.quit = true;
    q.quitCode = exitCode;
    ++q.changes;
    kernel::Changed().notify_all();
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) return TRUE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    ThreadQueue& q = MyQueue();
    int ch = 0;
    const MSG& k = q.lastKey;
    if (!q.lastKeyTranslated && k.hwnd == msg->hwnd && k.message == msg->message && k.wParam == msg->wParam &&
        k.lParam == msg->lParam && k.time == msg->time) {
        q.lastKeyTranslated = true;
        ch = q.lastKeyChar;
    }
    if (!ch && msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_BACK: ch = 8; break;
            case VK_TAB: ch = 9; break;
            case VK_RETURN: ch = 13; break;
            case VK_ESCAPE: ch = 27; break;
            default: break;
        }
    }
    if (ch) {
        Entry e;
        e.msg = MakeMsg(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch),
                        msg->lParam);
        Post(q, std::move(e), true);
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;  // a thread message reaches no window procedure
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, void* timerProc) {
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        WindowInfo w;
        if (!GetWindowInfo(hWnd, &w)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = w.thread;
    }
    if (elapseMs < USER_TIMER_MINIMUM) elapseMs = USER_TIMER_MINIMUM;
    ThreadQueue& q = QueueOf(thread);
    std::lock_guard<std::mutex> lk(kernel::Lock());
    if (!hWnd) {
        // A thread timer gets an id of its own; the one passed names an existing one.
        static UINT_PTR nextThreadTimer = 0x7FFF0000;
        bool exists = false;
        for (const auto& t : q.timers)
            if (!t.hwnd && t.id == id) exists = true;
        if (!exists || id == 0) id = ++nextThreadTimer;
    }
    Timer t{hWnd, id, elapseMs, clk::NowMs() + elapseMs, false, reinterpret_cast<TIMERPROC>(timerProc)};
    bool replaced = false;
    for (auto& old : q.timers) {
        if (old.hwnd == hWnd && old.id == id) {
            old = t;  // restarted; a WM_TIMER it had pending is gone
            replaced = true;
        }
    }
    if (!replaced) q.timers.push_back(t);
    ++q.changes;
    kernel::Changed().notify_all();
    return id ? id : 1;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    DWORD thread = GetCurrentThreadId();
    if (hWnd) {
        WindowInfo w;
        if (!GetWindowInfo(hWnd, &w)) return FALSE;
        thread = w.thread;
    }
    ThreadQueue& q = QueueOf(thread);
    std::lock_guard<std::mutex> lk(kernel::Lock());
    size_t before = q.timers.size();
    std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == id; });
    return q.timers.size() != before;
}

// Multimedia timers. On the sdl host each timer has its own thread that calls back on
// time; on the headless host timers fire from whatever thread advances the fake clock,
// so a test sees every callback happen inside its AdvanceTime or Sleep call.
#include <pthread.h>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "clock/clock.h"
#include "platform/win.h"

namespace plat::clk {

namespace {

struct MmTimer {
    UINT id;
    UINT period;
    bool periodic;
    LPTIMECALLBACK cb;
    DWORD_PTR user;
    uint64_t due;
    // Real host only.
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool killed = false;
    // Fake clock: callbacks of this timer under way, on the one thread advancing the clock.
    int running = 0;
    std::thread::id runner;
};

std::mutex g_timersLock;
std::map<UINT, std::shared_ptr<MmTimer>> g_timers;
UINT g_nextId = 1;

// Timers still running at exit are stopped before the table goes, so no callback runs
// into a program that is tearing down.
struct StopAtExit {
    ~StopAtExit();
} g_stopAtExit;

void RunRealTimer(std::shared_ptr<MmTimer> t) {
    using namespace std::chrono;
    pthread_setname_np(pthread_self(), "kel-timer");
    auto next = steady_clock::now() + milliseconds(t->period);
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(t->m);
            if (t->cv.wait_until(lk, next, [&] { return t->killed; })) return;
        }
        t->cb(t->id, 0, t->user, 0, 0);
        if (!t->periodic) {
            // Fired: the timer is over and its id names nothing any more. A kill that came
            // first (from the callback, or one waiting to join) has taken it already.
            std::lock_guard<std::mutex> lk(g_timersLock);
            auto it = g_timers.find(t->id);
            if (it != g_timers.end() && it->second == t) {
                g_timers.erase(it);
                t->thread.detach();
            }
            return;
        }
        next += milliseconds(t->period);
        auto now = steady_clock::now();
        if (next < now) next = now;  // a late callback does not make a burst
    }
}

}  // namespace

bool EarliestFakeTimer(uint64_t* dueMs) {
    std::lock_guard<std::mutex> lk(g_timersLock);
    bool found = false;
    for (auto& [id, t] : g_timers) {
        if (!found || t->due < *dueMs) *dueMs = t->due;
        found = true;
    }
    return found;
}

void FireDueFakeTimers() {
    uint64_t now = FakeNow();
    std::vector<std::shared_ptr<MmTimer>> due;
    {
        std::lock_guard<std::mutex> lk(g_timersLock);
        for (auto it = g_timers.begin(); it != g_timers.end();) {
            auto& t = it->second;
            if (t->due <= now) {
                due.push_back(t);
                if (t->periodic) {
                    t->due = now + t->period;
                } else {
                    it = g_timers.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
    for (auto& t : due) {
        {
            // A callback earlier in this round may have killed this timer.
            std::lock_guard<std::mutex> lk(t->m);
            if (t->killed) continue;
            ++t->running;
            t->runner = std::this_thread::get_id();
        }
        t->cb(t->id, 0, t->user, 0, 0);
        {
            std::lock_guard<std::mutex> lk(t->m);
            if (--t->running == 0) t->runner = std::thread::id();
        }
        t->cv.notify_all();
    }
}

}  // namespace plat::clk

using namespace plat::clk;

plat::clk::StopAtExit::~StopAtExit() {
    std::vector<UINT> ids;
    {
        std::lock_guard<std::mutex> lk(g_timersLock);
        for (auto& [id, t] : g_timers) ids.push_back(id);
    }
    for (UINT id : ids) timeKillEvent(id);
}

UINT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK fptc, DWORD_PTR dwUser, UINT fuEvent) {
    if (!fptc || uDelay == 0) return 0;
    auto t = std::make_shared<MmTimer>();
    t->period = uDelay;
    t->periodic = (fuEvent & TIME_PERIODIC) != 0;
    t->cb = fptc;
    t->user = dwUser;
    // Held until the thread is stored: the thread waits on it before its first callback,
    // and a kill (from that callback or elsewhere) reads the thread after taking it.
    std::lock_guard<std::mutex> started(t->m);
    {
        std::lock_guard<std::mutex> lk(g_timersLock);
        t->id = g_nextId++;
        if (g_nextId == 0) g_nextId = 1;
        t->due = NowMs() + uDelay;
        g_timers[t->id] = t;
    }
    if (!IsFake()) t->thread = std::thread(RunRealTimer, t);
    return t->id;
}

MMRESULT timeKillEvent(UINT uTimerID) {
    std::shared_ptr<MmTimer> t;
    {
        std::lock_guard<std::mutex> lk(g_timersLock);
        auto it = g_timers.find(uTimerID);
        if (it == g_timers.end()) return TIMERR_NOCANDO;
        t = it->second;
        g_timers.erase(it);
    }
    {
        std::unique_lock<std::mutex> lk(t->m);
        t->killed = true;
        // As the sdl host joins the timer's thread, a callback the fake clock is running on
        // another thread ends before the kill returns; from inside it nothing is awaited.
        if (t->running > 0 && t->runner != std::this_thread::get_id())
            t->cv.wait(lk, [&] { return t->running == 0; });
    }
    if (t->thread.joinable()) {
        t->cv.notify_all();
        // Killed from its own callback: the thread ends when the callback returns.
        if (t->thread.get_id() == std::this_thread::get_id())
            t->thread.detach();
        else
            t->thread.join();
    }
    return TIMERR_NOERROR;
}

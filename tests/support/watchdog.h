// Bounds on waits in a test, so that a broken road (a timer that never fires, a message never
// posted, a thread that never signals, a loop whose end never comes) fails its test with a
// message naming the wait instead of running into the test's time limit, while a long wait
// on a loaded machine is not cut short as long as it gets on:
// - a wait whose progress can be seen (a run of the game, a loop of steps) fails when it gets
//   no further for the stall bound of wall time, however long it takes as a whole;
// - a loop of steps the test takes itself (frames, calls) fails after a number of steps,
//   which a loaded machine does not change;
// - a wait on another thread whose progress cannot be seen from here (a join, a thread's
//   work) fails after the wait bound of wall time, a limit far above what such a wait takes
//   on a machine loaded to several times its cores.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
// <chrono> itself is left out: its unit names do not convert to the GBK execution set;
// <thread> brings the clocks and durations.
#include <thread>
#include <utility>

namespace testsupport {

// Wall time a wait may go without progress. The longest stretches of the whole game without
// a frame or a tick of its clock (the start, a map's or a battle's load, a damaged file read
// and told) took up to 5 s under the sanitizers with four tests side by side on a machine
// loaded to about four times its cores, and a busier one was seen to stall a run for 10 s.
// Sixty seconds leaves such a machine room several times over, and still ends a run that
// hangs long before the test's time limit (tests/CMakeLists.txt).
inline constexpr std::chrono::milliseconds kStallBound{60000};

// Wall time a wait on another thread may take as a whole when its progress cannot be seen.
// Those waits are for a thread to be scheduled and do a little work (a block refilled, a
// timer's callback, a few thousand locks): milliseconds under the sanitizers, well under a
// second on a machine loaded to ten times its cores.
inline constexpr std::chrono::milliseconds kWaitBound{60000};

// Steps a loop of the test's own may take before what it waits for must hold. The longest
// such loop, a whole battle a frame at a time, takes about five hundred.
inline constexpr long kStepBound = 20000;

class Watchdog {
public:
    // Watches a wait on the calling thread, named `what` in the failure. `progress` (called on
    // the watchdog's own thread, so it reads only what is safe to read from there) changes
    // while the wait gets on; none: the whole wait must end within the bound. `end` makes the
    // wait return once it has stalled; without one, or should the wait still not return within
    // the bound again, the program stops with the message (nothing else could end it).
    Watchdog(std::string what, std::function<uint64_t()> progress, std::function<void()> end,
             std::chrono::milliseconds bound = kStallBound)
        : m_what(std::move(what)), m_progress(std::move(progress)), m_end(std::move(end)), m_bound(bound) {
        m_thread = std::thread([this] { Watch(); });
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void Watch() {
        using Clock = std::chrono::steady_clock;
        uint64_t seen = m_progress ? m_progress() : 0;
        Clock::time_point since = Clock::now();
        bool ended = false;
        std::unique_lock<std::mutex> lk(m_lock);
        while (!m_wake.wait_for(lk, std::chrono::milliseconds(50), [this] { return m_stop; })) {
            const uint64_t now = m_progress ? m_progress() : 0;
            if (m_progress && now != seen) {
                seen = now;
                since = Clock::now();
                continue;
            }
            if (Clock::now() - since < m_bound) continue;
            const long long secs = std::chrono::duration_cast<std::chrono::seconds>(m_bound).count();
            if (ended || !m_end) {
                std::fprintf(stderr,
                             ended         ? "%s: still waiting %lld s after it was told to end; stopping the program\n"
                             : m_progress ? "%s: no progress for %lld s of wall time, and nothing can end the wait; "
                                            "stopping the program\n"
                                          : "%s: not ended within %lld s of wall time, and nothing can end the wait; "
                                            "stopping the program\n",
                             m_what.c_str(), secs);
                std::fflush(stderr);
                std::abort();
            }
            ended = true;
            since = Clock::now();
            ADD_FAILURE() << m_what << (m_progress ? ": no progress for " : ": not ended within ") << secs
                          << " s of wall time; the wait was ended";
            if (m_end) m_end();
        }
    }

    std::string m_what;
    std::function<uint64_t()> m_progress;
    std::function<void()> m_end;
    std::chrono::milliseconds m_bound;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// A blocking call (a join, a wait without a time limit) that must return within the wait
// bound; `end` (if any) makes it return when it does not.
template <class Wait>
auto Bounded(const std::string& what, Wait wait, std::function<void()> end = {},
             std::chrono::milliseconds bound = kWaitBound) {
    Watchdog dog(what, nullptr, std::move(end), bound);
    return wait();
}

// Steps until `done` holds (`step` once between looks: a frame, a call). False, with a
// failure naming `what`, when it still does not after `maxSteps` steps; a look or a step that
// does not return within the stall bound stops the program with a message naming `what`.
template <class Done, class Step>
bool StepUntil(const std::string& what, Done done, Step step, long maxSteps = kStepBound,
               std::chrono::milliseconds stall = kStallBound) {
    std::atomic<uint64_t> steps{0};
    Watchdog dog(what, [&steps] { return steps.load(); }, nullptr, stall);
    while (!done()) {
        if (steps.load() >= uint64_t(maxSteps)) {
            ADD_FAILURE() << what << ": not reached in " << maxSteps << " steps";
            return false;
        }
        step();
        ++steps;
    }
    return true;
}

// Waits for another thread to make `done` hold, for at most the wait bound of wall time;
// false, with a failure naming `what`, when it never does.
template <class Done>
bool WaitUntil(const std::string& what, Done done, std::chrono::milliseconds bound = kWaitBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << what << ": not reached within "
                          << std::chrono::duration_cast<std::chrono::seconds>(bound).count() << " s of wall time";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace testsupport

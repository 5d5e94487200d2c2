// A bound on a wait in a test: a wait that gets no further for a few seconds of wall time
// fails its test with a message and is ended, so a broken road (a timer that never fires, a
// message never posted, a thread that never signals) fails fast instead of running into the
// test's time limit. The bound is on progress, not on the whole wait, so a long run on a
// loaded machine is not cut short while it still moves.
#pragma once

#include <gtest/gtest.h>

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

// Wall time a wait may go without progress. The longest stretch of the whole game without a
// frame or a tick of its clock (the start, a map's or a battle's load) takes well under a
// second under the sanitizers; a machine loaded to twice its cores makes that a few.
inline constexpr std::chrono::milliseconds kStallBound{10000};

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
                std::fprintf(stderr, "%s: still waiting %lld s after it was told to end; stopping the program\n",
                             m_what.c_str(), secs);
                std::fflush(stderr);
                std::abort();
            }
            ended = true;
            since = Clock::now();
            ADD_FAILURE() << m_what << ": no progress for " << secs << " s of wall time; the wait was ended";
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

// A blocking call (a join, a wait without a time limit) that must return within the bound;
// `end` (if any) makes it return when it does not.
template <class Wait>
auto Bounded(const std::string& what, Wait wait, std::function<void()> end = {}) {
    Watchdog dog(what, nullptr, std::move(end));
    return wait();
}

// Steps until `done` holds (`step` once between looks: a frame, a yield), for at most the
// bound of wall time; false, with a failure naming `what`, when it never does.
template <class Done, class Step>
bool StepUntil(const std::string& what, Done done, Step step, std::chrono::milliseconds bound = kStallBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << what << ": not reached within "
                          << std::chrono::duration_cast<std::chrono::seconds>(bound).count() << " s of wall time";
            return false;
        }
        step();
    }
    return true;
}

// Waits for another thread to make `done` hold.
template <class Done>
bool WaitUntil(const std::string& what, Done done) {
    return StepUntil(what, done, [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
}

}  // namespace testsupport

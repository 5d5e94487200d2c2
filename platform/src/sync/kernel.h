// The one lock and condition under which every waitable object (events, mutexes, threads,
// message queues) changes state, so a wait on several of them, or on the fake clock, is a
// single condition wait. Nothing runs user code while holding it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat::kernel {

std::mutex& Lock();
// Notified (under Lock) on every state change of a waitable and every move of the fake clock.
std::condition_variable& Changed();

constexpr uint64_t kNoDeadline = UINT64_MAX;

// Waits with Lock held until pred() holds or the host clock (real or fake) reaches
// deadlineMs. Returns pred() as last seen.
template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lk, uint64_t deadlineMs, Pred pred);

// Milliseconds on the host clock; declared in clock/clock.h too.
uint64_t ClockNow();
bool ClockIsFake();
void WaitRealUntil(std::unique_lock<std::mutex>& lk, uint64_t deadlineMs);

template <class Pred>
bool WaitUntil(std::unique_lock<std::mutex>& lk, uint64_t deadlineMs, Pred pred) {
    for (;;) {
        if (pred()) return true;
        if (deadlineMs != kNoDeadline && ClockNow() >= deadlineMs) return false;
        if (deadlineMs == kNoDeadline || ClockIsFake())
            Changed().wait(lk);
        else
            WaitRealUntil(lk, deadlineMs);
    }
}

}  // namespace plat::kernel

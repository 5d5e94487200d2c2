/*
 * Keeps the single lock and condition that WaitUntil sleeps on, and passes it the host clock.
 */
#include "sync/kernel.h"


#include "clock/clock.h"

namespace plat::kernel {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::condition_variable& Changed() {
    static std::condition_variable cv;
    return cv;
}

uint64_t ClockNow() { return clk::NowMs(); }
bool ClockIsFake() { return clk::IsFake(); }

void WaitRealUntil(std::unique_lock<std::mutex>& lk, uint64_t deadlineMs) {
    using namespace std::chrono;
    // Reads deadlineMs as milliseconds from steady_clock's epoch; an early wake is harmless
    // because WaitUntil loops.
    Changed().wait_until(lk, steady_clock::time_point(milliseconds(deadlineMs)));
}

}  // namespace plat::kernel

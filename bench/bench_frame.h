// The yardstick of the speed targets: one memcpy of a whole 640 x 480 16-bit frame.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

namespace benchframe {

constexpr size_t kFrameBytes = 640 * 480 * 2;

// The real clock (<chrono> does not build under the GBK execution character set).
inline double NowNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// Nanoseconds of one memcpy of a whole frame.
inline double FrameCopyNanoseconds() {
    std::vector<char> a(kFrameBytes, 1), b(kFrameBytes, 2);
    const int rounds = 200;
    const double start = NowNanoseconds();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    return (NowNanoseconds() - start) / rounds;
}

}  // namespace benchframe

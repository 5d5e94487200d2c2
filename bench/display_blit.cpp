// The per-frame cost of the display: a colour-keyed full-screen picture drawn onto the
// back buffer through the surface object, and the present of the back buffer. The
// memcpy of the same bytes is the yardstick (the keyed blit should stay within 3 times it).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_display.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"

namespace {

using benchdisplay::Display;

// A full-screen picture whose every other 8-pixel run is the colour key (pure green).
void FillKeyedPicture(CDDSurface& picture) {
    int pitch = 0;
    WORD* pixels = static_cast<WORD*>(picture.Lock(&pitch, nullptr));
    if (!pixels) return;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) pixels[y * pitch + x] = ((x >> 3) & 1) ? 0x07E0 : static_cast<WORD>(x ^ y);
    }
    picture.Unlock();
}

void BM_KeyedFullScreenBltToBack(benchmark::State& state) {
    Display display;
    CDDSurface picture;
    if (!display.ok || !picture.Create(640, 480, 0, DDSURF_ANYMEMORY)) {
        state.SkipWithError("no graph mode");
        return;
    }
    FillKeyedPicture(picture);
    picture.SetColorKeyRGB(RGB(0, 255, 0));
    for (auto _ : state) benchmark::DoNotOptimize(picture.BltToBack(0, 0));
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_KeyedFullScreenBltToBack)->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state) {
    Display display;
    if (!display.ok) {
        state.SkipWithError("no graph mode");
        return;
    }
    DD_EraseBackScreen(0x1234, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(DD_FlipScreen());
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfAFullScreen(benchmark::State& state) {
    std::vector<WORD> from(640 * 480, 0x1234), to(640 * 480);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(WORD));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 2);
}
BENCHMARK(BM_MemcpyOfAFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

// The shell's per-frame pixel work: a full-screen alpha blend with a colour key onto the
// back buffer, and one frame of the screen transitions that touch every pixel. Target:
// each under 1 ms.
#include <benchmark/benchmark.h>

#include "bench_display.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "core/ddex.h"
#include "core/screenswitch.h"

namespace {

// Graph mode and a full-screen picture, a sixteenth of it the key.
struct Scene {
    Scene() {
        ok = display.ok && picture.Create(640, 480, 0, DDSURF_ANYMEMORY);
        if (!ok) return;
        int pitch = 0;
        WORD* p = static_cast<WORD*>(picture.Lock(&pitch, nullptr));
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) p[y * pitch + x] = ((x ^ y) & 15) == 0 ? kKey : static_cast<WORD>(x * 31 + y);
        picture.Unlock();
        DD_EraseBackScreen(0x1234, nullptr);
    }
    ~Scene() { picture.Release(); }
    static constexpr WORD kKey = 0x07E0;
    benchdisplay::Display display;
    CDDSurface picture;
    bool ok = false;
};

void BM_AlphaBlend640x480(benchmark::State& state) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no graph mode");
        return;
    }
    for (auto _ : state)
        DDEX_BlendBlt(scene.picture.GetSurface(), DD_GetBackScreen(), 0, 0, RECT{0, 0, 640, 480}, 128, Scene::kKey, 16);
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_AlphaBlend640x480)->Unit(benchmark::kMicrosecond);

// One step of a transition, restarted whenever it ends.
void TransitionFrame(benchmark::State& state, const char* name) {
    Scene scene;
    if (!scene.ok) {
        state.SkipWithError("no graph mode");
        return;
    }
    CScreenSwitch sw;
    for (auto _ : state) {
        if (!sw.IsRunning()) {
            state.PauseTiming();
            sw.Start(name);
            state.ResumeTiming();
        }
        sw.DrawFrame();
    }
}
void BM_TransitionFrameSinWave(benchmark::State& state) { TransitionFrame(state, "SinWave"); }
void BM_TransitionFrameRippleChange(benchmark::State& state) { TransitionFrame(state, "RippleChange"); }
BENCHMARK(BM_TransitionFrameSinWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransitionFrameRippleChange)->Unit(benchmark::kMicrosecond);

}  // namespace

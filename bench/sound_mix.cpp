// The mixer's cost: 16 looping 22,050 Hz buffers (8- and 16-bit, mono and stereo, with
// volume and pan) mixed into 44,100 Hz stereo. One iteration renders one second of sound;
// the target is under 2% of one core, i.e. under 20 ms an iteration ("share of a core"
// below 0.02).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audiodev.h"
#include "platform/dsound.h"

namespace {

struct Scene {
    IDirectSound* ds = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;

    Scene() {
        DirectSoundCreate(nullptr, &ds, nullptr);
        ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
        for (int i = 0; i < 16; ++i) {
            WORD channels = WORD(1 + i % 2);
            WORD bits = WORD(i % 4 < 2 ? 16 : 8);
            WORD align = WORD(channels * bits / 8);
            WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, 22050, 22050u * align, align, bits, 0};
            DSBUFFERDESC d{};
            d.dwSize = sizeof d;
            d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
            d.dwBufferBytes = f.nAvgBytesPerSec;  // one second, looping
            d.lpwfxFormat = &f;
            IDirectSoundBuffer* b = nullptr;
            ds->CreateSoundBuffer(&d, &b, nullptr);
            void* p = nullptr;
            DWORD n = 0;
            b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
            auto* bytes = static_cast<BYTE*>(p);
            for (DWORD k = 0; k < n; ++k) bytes[k] = BYTE(128 + 100 * std::sin(k * (0.01 + i * 0.003)));
            b->Unlock(p, n, nullptr, 0);
            b->SetVolume(-300 * (i % 5));
            b->SetPan(-2000 + 250 * i);
            b->Play(0, 0, DSBPLAY_LOOPING);
            buffers.push_back(b);
        }
    }
    ~Scene() {
        for (auto* b : buffers) b->Release();
        ds->Release();
    }
};

void BM_Mix16Buffers(benchmark::State& state) {
    Scene scene;
    const DWORD rate = plat::audio::OutputRate();
    std::vector<int16_t> out(size_t(rate) * 2);
    for (auto _ : state) {
        plat::audio::Render(out.data(), rate);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rate);
    // Seconds of work per second of sound: the share of one core the mix takes (target < 20 ms).
    state.counters["cpu per second of sound"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16Buffers)->Unit(benchmark::kMillisecond);

}  // namespace

// The display's hot paths: a colour-keyed full-screen blit (the target is three times a
// plain memcpy of the same bytes at most) and the showing of the front buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/ddraw.h"
#include "platform/ddraw_test.h"

namespace {

constexpr int kW = 640, kH = 480;

struct Display {
    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* sprite = nullptr;

    Display() {
        plat::ddtest::Reset();
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        dd->CreateSurface(&desc, &primary, nullptr);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = kW;
        desc.dwHeight = kH;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        dd->CreateSurface(&desc, &back, nullptr);
        dd->CreateSurface(&desc, &sprite, nullptr);
        // A picture where about a third of the pixels are the key (black).
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        sprite->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch);
            for (int x = 0; x < kW; ++x) row[x] = (x * 7 + y * 3) % 3 ? uint16_t(x ^ y) | 1 : 0;
        }
        sprite->Unlock(nullptr);
        DDCOLORKEY key{0, 0};
        sprite->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    ~Display() {
        sprite->Release();
        back->Release();
        primary->Release();
        dd->Release();
    }
};

Display& Screen() {
    static Display d;
    return d;
}

void BM_KeyedFullScreenBlt(benchmark::State& state) {
    Display& s = Screen();
    for (auto _ : state) {
        s.back->Blt(nullptr, s.sprite, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_KeyedFullScreenBlt);

void BM_KeyedFullScreenBltFast(benchmark::State& state) {
    Display& s = Screen();
    for (auto _ : state) {
        s.back->BltFast(0, 0, s.sprite, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 2);
}
BENCHMARK(BM_KeyedFullScreenBltFast);

// The yardstick: memcpy of the same 640 x 480 x 2 bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 2, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpySameBytes);

// Present: back buffer to the primary, which converts it through the gamma ramp and hands
// it to the host.
void BM_PresentFrontBuffer(benchmark::State& state) {
    Display& s = Screen();
    for (auto _ : state) {
        s.primary->Blt(nullptr, s.back, nullptr, DDBLT_WAIT, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrontBuffer);

}  // namespace

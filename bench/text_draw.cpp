// One 30-character GBK line drawn the way the game draws text: a CTTFFont onto a 640x480
// DirectDraw surface (device context taken and given back every line), glyph cache warm.
// Target: under 50 microseconds a line.
#include <benchmark/benchmark.h>

#include "draw/ttffont.h"
#include "platform/ddraw.h"

static void BM_DrawTextLine(benchmark::State& state) {
    IDirectDraw7* dd = nullptr;
    DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 640;
    desc.dwHeight = 480;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* surface = nullptr;
    if (!dd || dd->CreateSurface(&desc, &surface, nullptr) != DD_OK) {
        state.SkipWithError("no surface");
        return;
    }
    {
        CTTFFont font;
        font.Create("创艺简中圆", (int)state.range(0), 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
        font.SetSurface(surface);
        // 30 characters: Chinese with some ASCII, as the game's dialogue lines are.
        const char* line = "欢迎来到凯尔瓦林的世界，勇者Hero请选择你的道路与伙伴吧！";
        POINT at{20, 200};
        font.DrawText(line, &at, -1, 1);  // warm the glyph cache
        for (auto _ : state) font.DrawText(line, &at, -1, 1);
    }
    surface->Release();
    dd->Release();
}
BENCHMARK(BM_DrawTextLine)->Arg(16)->Arg(24)->Unit(benchmark::kMicrosecond);

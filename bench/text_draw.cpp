// One 30-character GBK line drawn on a 640x480 16-bit surface with a warm glyph cache.
// Target: under 50 microseconds a line.
#include <benchmark/benchmark.h>

#include <vector>

#include "../platform/src/text/text_render.h"

using namespace plat::text;

static void BM_DrawTextLine(benchmark::State& state) {
    std::vector<std::uint16_t> pixels(640 * 480, 0x1234);
    plat::gdi::Target target;
    target.bits = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.width = 640;
    target.height = 480;
    target.pitch = 640 * 2;
    FontRequest req;
    req.height = (int)state.range(0);
    req.face = "创艺简中圆";
    FontInstance font(req);
    // 30 characters: Chinese with some ASCII, as the game's dialogue lines are.
    const char* line = "欢迎来到凯尔瓦林的世界，勇者Hero请选择你的道路与伙伴吧！";
    const RECT rc{20, 200, 620, 260};
    const TextStyle style{0xFFFFFF, false, 0};
    DrawTextOn(target, font, line, -1, rc, 0, style);  // warm the cache
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawTextOn(target, font, line, -1, rc, 0, style));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextLine)->Arg(16)->Arg(24)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

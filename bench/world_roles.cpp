// One frame of the roles on the largest map (120 x 90 cells): 20 strolling map characters
// and five characters walking to far targets, every step through the scene's grid. Target:
// a frame costs at most as much as 4 copies of one 640 x 480 16-bit frame; the counter
// "frame_copies" gives the measured ratio (BM_FrameCopy is the yardstick).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_display.h"
#include "bench_frame.h"
#include "app/gamemain.h"
#include "world/human.h"
#include "world/scene.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::kFrameBytes;
using benchframe::NowNanoseconds;

void BM_FrameCopy(benchmark::State& state) {
    std::vector<char> a(kFrameBytes, 1), b(kFrameBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kFrameBytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// A field of 120 x 90 cells with uneven heights and a few objects, 20 wanderers spread over
// it and five walkers crossing it.
struct Field {
    Field() {
        if (!display.ok) return;
        scene.reset(ZE_NEW CScene);
        g_pScene = scene.get();
        scene->SetMapSize(1920, 1440);
        MAP_SceneCopy& map = scene->GetMap();
        for (int y = 0; y < MAP_ROWS; ++y)
            for (int x = 0; x < MAP_COLS; ++x) {
                map.Cells[y][x].nLevel = (x / 10 + y / 10) % 3 * 4;
                if (x % 17 == 5 && y % 13 == 7) map.Cells[y][x].nObject = 0;
            }
        for (int i = 0; i < 20; ++i) {
            auto* w = ZE_NEW CWanderHuman;
            w->GetRecord().m_nId = 300 + i;
            const int slot = SCENE_SCRIPT_SLOT_FIRST + i;
            scene->SetRole(slot, w);
            scene->PutRoleInScene(slot, 80 + (i % 5) * 360, 80 + (i / 5) * 320, FALSE);
        }
        // Each walker keeps to a lane of its own, clear of objects; strollers cross it now
        // and then.
        const int lanes[5] = {160, 410, 660, 910, 1170};
        for (int i = 0; i < 5; ++i) {
            auto* h = ZE_NEW CHuman;
            h->GetRecord().m_nId = 1 + i;
            const int slot = 30 + i;
            scene->SetRole(slot, h);
            scene->PutRoleInScene(slot, 40, lanes[i], FALSE);
            walkers.push_back(h);
        }
        ok = true;
    }
    ~Field() {
        g_pScene = nullptr;
        scene.reset();
    }

    // One frame: the clock moves on a frame, every role updates, and a walker that has
    // arrived sets off for the other end of its lane.
    void Frame() {
        plat::headless::AdvanceTime(30);
        for (int slot = 0; slot < SCENE_ROLES; ++slot)
            if (CHuman* role = scene->GetRole(slot)) role->Update();
        for (CHuman* h : walkers)
            if (h->GetWalkState() == HUMAN_IDLE) {
                const POINT p = h->GetPixelPos();
                h->MoveTo(p.x < 960 ? 1880 : 40, p.y, FALSE);
            }
    }

    benchdisplay::Display display;
    std::unique_ptr<CScene> scene;
    std::vector<CHuman*> walkers;
    bool ok = false;
};

void BM_WorldRolesFrame(benchmark::State& state) {
    Field field;
    if (!field.ok) {
        state.SkipWithError("no graph mode");
        return;
    }
    for (int i = 0; i < 100; ++i) field.Frame();  // everyone under way
    const double copy = FrameCopyNanoseconds();
    const double start = NowNanoseconds();
    for (auto _ : state) field.Frame();
    const double ns = NowNanoseconds() - start;
    state.counters["frame_copies"] = ns / double(state.iterations()) / copy;
}
BENCHMARK(BM_WorldRolesFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// A change to the full-size field (120 x 90 cells, a 1920 x 1440 background, 20
// characters), a save of the game and a load of slot 1, on files made by the builders in a
// scratch folder. Target: each at most as much as 2,000 copies of one 640 x 480 16-bit
// frame; the counter "frame_copies" gives the measured ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_display.h"
#include "bench_frame.h"
#include "lib/bmppack_writer.h"
#include "lib/hmn_writer.h"
#include "lib/map_writer.h"
#include "platform/files.h"
#include "app/gamemain.h"
#include "world/scene.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::kFrameBytes;
using benchframe::NowNanoseconds;

// The field, its background, the characters and a party of two, in a scratch folder that
// is the current directory while it lives.
struct World {
    World() {
        char pattern[] = "/tmp/kel-bench-scene-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        plat::FlushPathCache();
        kt::HmnDesc roles;
        for (int id = 1; id <= 22; ++id) {
            kt::RoleDesc r;
            r.id = id <= 2 ? id : 300 + id;
            r.name = "bench";
            roles.roles.push_back(r);
        }
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Field", kt::Picture(1920, 1440, {40, 120, 40})});
        kt::MapDesc field;
        field.name = "Field";
        field.picPack = "Map\\Pic.GD";
        field.background = "Field";
        field.SetSize(120, 90);
        for (int i = 0; i < 20; ++i) field.roles.push_back({303 + i, 5 + (i % 5) * 22, 5 + (i / 5) * 20, 1});
        field.entries.push_back({{{60, 45}, {61, 45}}});
        if (!kt::WriteHmnFile("QEL.hmn", roles) || !kt::WriteBmpPack("Map/Pic.GD", pics) ||
            !kt::WriteMapFile("Map/Field.map", field))
            return;
        plat::FlushPathCache();
        if (!display.ok) return;
        scene.reset(ZE_NEW CScene);
        g_pScene = scene.get();
        ok = scene->AddRole(1, TRUE) && scene->AddRole(2, TRUE) && scene->LoadScene("Map\\Field.map", 0) &&
             scene->SaveGame(1);
    }
    ~World() {
        g_pScene = nullptr;
        scene.reset();
        if (dir.empty()) return;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }

    benchdisplay::Display display;
    std::string dir;
    std::filesystem::path previous;
    std::unique_ptr<CScene> scene;
    bool ok = false;
};

template <class Step>
void Measure(benchmark::State& state, Step&& step) {
    World world;
    if (!world.ok) {
        state.SkipWithError("the world could not be made");
        return;
    }
    const double copy = FrameCopyNanoseconds();
    const double start = NowNanoseconds();
    for (auto _ : state)
        if (!step(*world.scene)) state.SkipWithError("the step failed");
    state.counters["frame_copies"] = (NowNanoseconds() - start) / double(state.iterations()) / copy;
}

void BM_ChangeToTheField(benchmark::State& state) {
    Measure(state, [](CScene& s) { return s.LoadScene("Map\\Field.map", 0); });
}
BENCHMARK(BM_ChangeToTheField)->Unit(benchmark::kMillisecond);

void BM_SaveGame(benchmark::State& state) {
    Measure(state, [](CScene& s) { return s.SaveGame(1); });
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_LoadSlot1(benchmark::State& state) {
    Measure(state, [](CScene& s) { return s.LoadGame(1); });
}
BENCHMARK(BM_LoadSlot1)->Unit(benchmark::kMillisecond);

}  // namespace

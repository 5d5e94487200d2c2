// The world map at its largest: 29 places, a ladder of 2 x 10 places (28 lines) and one
// more line, files made by the builders in a scratch folder (its name panel in the widgets'
// bag, where the game keeps it). FindWay to a shown place that no route reaches searches
// every place it can reach: target at most 10 copies of one 640 x 480 16-bit frame. One
// frame of the map while the figure walks (Update and Draw): target at most 50. The counter
// "frame_copies" gives the ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_display.h"
#include "bench_frame.h"
#include "lib/anipack_writer.h"
#include "lib/bmpbag_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/worldmap_writer.h"
#include "platform/files.h"
#include "ui/uisurface.h"
#include "world/worldmap.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::NowNanoseconds;

kt::AnimationDesc Solid(const std::string& name, int w, int h) {
    kt::AnimationDesc a;
    a.name = name;
    a.framesPerSecond = 10;
    a.colorKey = {0, 255, 0};
    a.bitmapPack = "Map\\Pic.GD";
    a.framePrefix = name + "_";
    kt::AniFrame f;
    f.picture = kt::Picture(w, h, {200, 200, 200});
    f.hotX = w / 2;
    f.hotY = h - 1;
    a.frames = {f};
    return a;
}

struct Ladder {
    Ladder() {
        char pattern[] = "/tmp/kel-bench-worldmap-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        plat::FlushPathCache();
        kt::BmpPackDesc pics;
        pics.entries.push_back({"World", kt::Picture(640, 480, {90, 140, 70})});
        kt::AniPackDesc anis;
        for (const auto& a : {Solid("Marker", 8, 8), Solid("Ring", 24, 24), Solid("Hero", 24, 40), Solid("Cloud", 120, 40)}) {
            kt::AddFramePictures(pics, a);
            anis.animations.push_back(a);
        }
        kt::WorldMapDesc w;
        w.picPak = "Map\\Pic.GD";
        w.aniPak = "Map\\Ani.GD";
        w.defaultPointAni = "Marker";
        w.selectAni = "Ring";
        w.roleAnis = {"Hero"};
        w.background = "World";
        w.bgAnis = {{"Cloud", 100, 60}, {"Cloud", 400, 80}};
        w.topAnis = {{"Cloud", 250, 20}};
        // Without its name panel the map does not open.
        w.nameDialog = "worldmap\\name.bmp";
        kt::BmpBagDesc widgets;
        widgets.pictures.push_back({w.nameDialog, kt::Picture(200, 50, {40, 40, 40})});
        for (int i = 0; i < 29; ++i) {
            w.points.push_back({"place", 30 + 60 * (i % 10), 40 + 60 * (i / 10), 1, "", "Map\\A.map", 0, 1});
            flags[i + 1] = 1;
        }
        for (int i = 1; i <= 10; ++i) w.lines.push_back({i, i + 10});
        for (int r = 0; r < 2; ++r)
            for (int i = 1; i < 10; ++i) w.lines.push_back({r * 10 + i, r * 10 + i + 1});
        w.lines.push_back({21, 22});
        if (!kt::WriteBmpPack("Map/Pic.GD", pics) || !kt::WriteAniPack("Map/Ani.GD", anis) ||
            !kt::WriteWorldMapIni("Map/World.ini", w) || !kt::WriteBmpBag("Pictures/bitmap.gd", widgets))
            return;
        plat::FlushPathCache();
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
        fault = display.ok ? Reload() : "graph mode did not start";
    }
    ~Ladder() {
        map.reset();
        CUISurface::SetPackFile("");
        if (dir.empty()) return;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }
    // A fresh map with the cursor on place 20 (the far end of the ladder) and the walk begun;
    // null, or what went wrong.
    const char* Reload() {
        map.reset(ZE_NEW CWorldMap);
        if (!map->Load(flags, 1, 1, "Map\\World.ini")) return "the world map could not be made";
        map->SetCursor(570, 100);
        map->Update();
        map->OnMessage(DD_GetMainWindow(), WM_KEYDOWN, VK_SPACE, 0);
        return map->IsTravelling() ? nullptr : "the walk to place 20 did not begin";
    }

    benchdisplay::Display display;
    std::string dir;
    std::filesystem::path previous;
    int32_t flags[30] = {};
    std::unique_ptr<CWorldMap> map;
    const char* fault = "the world map's files could not be written";
};

void BM_FindWayThroughEveryPlace(benchmark::State& state) {
    Ladder ladder;
    if (ladder.fault != nullptr) {
        state.SkipWithError(ladder.fault);
        return;
    }
    const double copy = FrameCopyNanoseconds();
    const double start = NowNanoseconds();
    for (auto _ : state) {
        ladder.map->FindWay(1, 29);
        benchmark::DoNotOptimize(ladder.map->GetWay());
    }
    state.counters["frame_copies"] = (NowNanoseconds() - start) / double(state.iterations()) / copy;
}
BENCHMARK(BM_FindWayThroughEveryPlace)->Unit(benchmark::kMicrosecond);

void BM_WalkingFrame(benchmark::State& state) {
    Ladder ladder;
    if (ladder.fault != nullptr) {
        state.SkipWithError(ladder.fault);
        return;
    }
    const double copy = FrameCopyNanoseconds();
    double spent = 0;
    for (auto _ : state) {
        const double start = NowNanoseconds();
        ladder.map->Update();
        ladder.map->Draw();
        spent += NowNanoseconds() - start;
        if (!ladder.map->IsBusy()) {
            state.PauseTiming();
            const char* fault = ladder.Reload();
            state.ResumeTiming();
            if (fault != nullptr) {
                state.SkipWithError(fault);
                break;
            }
        }
    }
    state.counters["frame_copies"] = spent / double(state.iterations()) / copy;
}
BENCHMARK(BM_WalkingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

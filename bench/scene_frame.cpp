// One frame of play on the demo village (the scene's update and draw, the clock 33 ms on):
// the party of two, the three villagers and 25 more characters put in view, half of them
// walking, the village's trees and well animating, the elder's dialogue box open with his
// portrait and typing. Target: the median frame at most as
// much as 100 copies of one 640 x 480 16-bit frame (about 1 ms of the 30.3 ms a frame
// has); the counter "median_frame_copies" gives the measured ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_demo.h"
#include "bench_display.h"
#include "bench_frame.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "world/human.h"
#include "world/scene.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::NowNanoseconds;

struct Village {
    Village() {
        char pattern[] = "/tmp/kel-bench-frame-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        if (!benchdemo::FillDemoData(dir, {"programm", "roles", "characters", "maps"})) return;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        plat::FlushPathCache();
        if (!display.ok) return;
        scene.reset(ZE_NEW CScene);
        g_pScene = scene.get();
        if (!scene->AddRole(1, TRUE) || !scene->AddRole(2, TRUE) || !scene->LoadScene("Map\\Village.map", 0)) return;
        while (scene->GetSwitch().IsRunning()) scene->GetSwitch().DrawFrame();
        // 25 more characters on free cells around the square, every second one walking a
        // few cells to and fro.
        const POINT leader = scene->GetRoleCell(0);
        int added = 0;
        for (int y = leader.y - 12; y <= leader.y + 12 && added < 25; y += 3)
            for (int x = leader.x - 16; x <= leader.x + 16 && added < 25; x += 4) {
                const MAP_Cell* cell = scene->GetCell(x, y);
                if (cell == nullptr || cell->nOccupant != -1 || cell->nObject != -1 || cell->nLevel != 0) continue;
                int slot = SCENE_SCRIPT_SLOT_FIRST;
                while (slot < SCENE_ROLES && scene->GetRole(slot) != nullptr) ++slot;
                if (!scene->AddRole(201 + added % 3, FALSE)) return;
                if (!scene->PutRoleInScene(slot, x * 16, y * 16, FALSE)) return;
                if (added % 2 == 0) walkers.push_back({slot, POINT{x * 16, y * 16}, POINT{(x + 2) * 16, y * 16}});
                ++added;
            }
        scene->UpdateScroll();
        // The box stays open: it types, and then shows its full page until a Space.
        scene->GetDialog().SetText("村长", "/P<L;Elder>孩子，你终于来了。最近村子里很不太平，/C<255;96;64>野狼/Def常在东门外出没，"
                                           "夜里还能听见它们的嚎叫。你愿意替村子去原野看一看吗？");
        ok = added == 25 && scene->GetDialog().GetMode() == CDialog::MODE_PORTRAIT;
    }
    ~Village() {
        g_pScene = nullptr;
        scene.reset();
        if (dir.empty()) return;
        if (!previous.empty()) std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }

    // Walkers turn round whenever they stand.
    void KeepWalking() {
        for (Walker& w : walkers) {
            CHuman* h = scene->GetRole(w.slot);
            if (h == nullptr || h->GetWalkState() != HUMAN_IDLE) continue;
            std::swap(w.from, w.to);
            h->MoveTo(w.to.x, w.to.y, FALSE);
        }
    }

    struct Walker {
        int slot;
        POINT from, to;
    };
    benchdisplay::Display display;
    std::string dir;
    std::filesystem::path previous;
    std::unique_ptr<CScene> scene;
    std::vector<Walker> walkers;
    bool ok = false;
};

void BM_VillageFrame(benchmark::State& state) {
    Village village;
    if (!village.ok) {
        state.SkipWithError("the village could not be made");
        return;
    }
    const double copy = FrameCopyNanoseconds();
    std::vector<double> frames;
    for (auto _ : state) {
        village.KeepWalking();
        const double start = NowNanoseconds();
        plat::headless::AdvanceTime(33);
        village.scene->Update();
        village.scene->Draw();
        frames.push_back(NowNanoseconds() - start);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_frame_copies"] = frames.empty() ? 0 : frames[frames.size() / 2] / copy;
}
BENCHMARK(BM_VillageFrame)->Unit(benchmark::kMillisecond);

}  // namespace

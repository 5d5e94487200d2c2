// Frames at the start menu, in one run: 100 frames in which nothing on screen changes
// against 100 frames in which a small part of the picture changes every frame. Each frame
// is what the main loop draws (the menus, then the present). Target: an idle frame costs
// the host no picture: "idle_shown" is at most 1 per 100 frames (the frame that takes the
// last change away), "changing_shown" 100, and "idle_over_changing" below 1 (on the
// headless host a picture costs a copy; on the sdl host an upload and a present).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_display.h"
#include "bench_frame.h"
#include "draw/ddapi.h"
#include "lib/bmpbag_writer.h"
#include "lib/ini_writer.h"
#include "menu/gamemenu.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"

namespace {

using benchframe::NowNanoseconds;

// The start menu's pictures and texts in a scratch folder that is the current directory
// while it lives.
struct MenuData {
    MenuData() {
        char pattern[] = "/tmp/kel-bench-idle-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::filesystem::create_directories("Pictures");
        kt::BmpBagDesc bag;
        bag.pictures.push_back({"menu\\start\\StartBK.bmp", kt::Picture(640, 480, {30, 30, 60})});
        bag.pictures.push_back({"menu\\start\\ListBK.bmp", kt::Picture(260, 250, {0, 255, 0})});
        bag.pictures.push_back({"menu\\start\\ListItem.bmp", kt::Picture(240, 120, {80, 80, 120})});
        kt::IniDoc menu;
        menu.Add("START_BMP")
            .Add("NAME", "menu\\start\\StartBK.bmp")
            .Add("NAME", "menu\\start\\ListBK.bmp")
            .Add("NAME", "menu\\start\\ListItem.bmp");
        kt::IniDoc sheet;
        auto& start = sheet.Add("START");
        for (const char* label : {"New", "Load", "Credits", "Quit"}) start.Add("StartFucList", label);
        ok = kt::WriteBmpBag("Pictures/bitmap.gd", bag) && kt::WriteIni("Pictures/QEL_Menu.INI", menu) &&
             kt::WriteIni("Pictures/StringSheet.ini", sheet);
        plat::FlushPathCache();
    }
    ~MenuData() {
        if (dir.empty()) return;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }
    std::string dir;
    std::filesystem::path previous;
    bool ok = false;
};

void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// One frame of the main loop at the start menu; `mark` >= 0 changes one small square.
void Frame(int mark) {
    g_GameMenu->Update();
    if (mark >= 0) {
        RECT square{600, 440, 616, 456};
        DD_EraseBackScreen(static_cast<DWORD>(mark * 2654435761u) & 0xFFFF, &square);
    }
    DD_FlipScreen();
    Pump();
}

void BM_StartMenuFrames(benchmark::State& state) {
    MenuData data;
    benchdisplay::Display display;
    if (!data.ok || !display.ok) {
        state.SkipWithError("no start menu");
        return;
    }
    g_GameMenu = new CGameMenu;
    g_GameMenu->OpenStartMenu();
    for (int i = 0; i < 60; ++i) Frame(-1);  // the menu opens and settles

    double idle = 0, changing = 0;
    int idleShown = 0, changingShown = 0;
    int mark = 0;
    for (auto _ : state) {
        int shown = plat::ddtest::ShowCount();
        double start = NowNanoseconds();
        for (int i = 0; i < 100; ++i) Frame(-1);
        idle += NowNanoseconds() - start;
        idleShown += plat::ddtest::ShowCount() - shown;

        shown = plat::ddtest::ShowCount();
        start = NowNanoseconds();
        for (int i = 0; i < 100; ++i) Frame(++mark);
        changing += NowNanoseconds() - start;
        changingShown += plat::ddtest::ShowCount() - shown;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["idle_ms_per_100"] = idle / runs / 1e6;
    state.counters["changing_ms_per_100"] = changing / runs / 1e6;
    state.counters["idle_over_changing"] = changing > 0 ? idle / changing : 0;
    state.counters["idle_shown"] = idleShown / runs;
    state.counters["changing_shown"] = changingShown / runs;
    delete g_GameMenu;
    g_GameMenu = nullptr;
}
BENCHMARK(BM_StartMenuFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The dialogue box's frame: Run on an open box with a portrait, once typing a cell a frame
// and once showing a whole page (three full rows beside the portrait), on pictures made by
// the builders in a scratch folder. Target: each frame at most as much as 8 copies of one 640 x 480 16-bit frame; the
// counter "frame_copies" gives the measured ratio.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_display.h"
#include "bench_frame.h"
#include "lib/anipack_writer.h"
#include "lib/bmppack_writer.h"
#include "platform/files.h"
#include "world/dialog.h"

namespace {

using benchframe::FrameCopyNanoseconds;
using benchframe::NowNanoseconds;

// The box's pictures and a 120 x 120 portrait, in a scratch folder that is the current
// directory while it lives.
struct Box {
    Box() {
        char pattern[] = "/tmp/kel-bench-dialog-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Pictures\\Programm\\DialogBGPic.bmp", kt::Picture(620, 130, {20, 24, 60})});
        pics.entries.push_back({"Pictures\\Programm\\LeftL.bmp", kt::Picture(110, 26, {120, 60, 34})});
        pics.entries.push_back({"Pictures\\Programm\\Right.bmp", kt::Picture(110, 26, {120, 60, 34})});
        const kt::AnimationDesc goOn = kt::SolidAnimation("对话框按纽", "Programm.GD", 12, 9, {255, 255, 255});
        kt::AddFramePictures(pics, goOn);
        kt::BmpPackDesc faces;
        const kt::AnimationDesc face = kt::SolidAnimation("Face", "FacePics.GD", 120, 120, {230, 200, 170});
        kt::AddFramePictures(faces, face);
        if (!kt::WriteBmpPack("Programm.GD", pics) || !kt::WriteAniPack("ProgrammAni.GD", kt::AniPackDesc{{goOn}}) ||
            !kt::WriteBmpPack("FacePics.GD", faces) || !kt::WriteAniPack("Faces.GD", kt::AniPackDesc{{face}}))
            return;
        plat::FlushPathCache();
        if (!display.ok) return;
        box.reset(ZE_NEW CDialog);
        box->Init();
        ok = box->SetPortraitPack("Faces.GD") == 1;
    }
    ~Box() {
        box.reset();
        if (dir.empty()) return;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
        plat::FlushPathCache();
    }

    // The box opened fully on a text typed at one cell a frame.
    void Open(const std::string& text) {
        box->SetText("说话人", text.c_str());
        for (int i = 0; i < 20 && box->GetState() == CDialog::OPENING; ++i) box->Run(0);
    }

    benchdisplay::Display display;
    std::string dir;
    std::filesystem::path previous;
    std::unique_ptr<CDialog> box;
    bool ok = false;
};

std::string LongText() {
    std::string text = "/P<L;Face>/L<0>";
    for (int i = 0; i < 120; ++i) text += "字";
    return text;
}

void BM_DialogTyping(benchmark::State& state) {
    Box b;
    if (!b.ok) {
        state.SkipWithError("the box could not be made");
        return;
    }
    const std::string text = LongText();
    b.Open(text);
    const double copy = FrameCopyNanoseconds();
    double spent = 0;
    for (auto _ : state) {
        // A new box once the page is typed, outside the measure.
        if (b.box->GetSubState() != CDialog::TYPING) {
            state.PauseTiming();
            b.Open(text);
            state.ResumeTiming();
        }
        const double start = NowNanoseconds();
        b.box->Run(0);
        spent += NowNanoseconds() - start;
    }
    state.counters["frame_copies"] = spent / double(state.iterations()) / copy;
}
BENCHMARK(BM_DialogTyping)->Unit(benchmark::kMicrosecond);

void BM_DialogFullPage(benchmark::State& state) {
    Box b;
    if (!b.ok) {
        state.SkipWithError("the box could not be made");
        return;
    }
    b.Open(LongText());
    for (int i = 0; i < 200 && b.box->GetSubState() == CDialog::TYPING; ++i) b.box->Run(0);
    // The text runs on past the first page, so the page shown is a full one.
    if (b.box->GetSubState() != CDialog::PAGE_COMPLETE || b.box->GetRevealed() >= b.box->GetLength() - 1) {
        state.SkipWithError("the page did not complete");
        return;
    }
    const double copy = FrameCopyNanoseconds();
    const double start = NowNanoseconds();
    for (auto _ : state) b.box->Run(0);
    state.counters["frame_copies"] = (NowNanoseconds() - start) / double(state.iterations()) / copy;
}
BENCHMARK(BM_DialogFullPage)->Unit(benchmark::kMicrosecond);

}  // namespace

// Animation packs: animations looked up by the names the seeds use, their frames loaded
// from the ".GD" bitmap pack the sample writes, then played a few steps.
#include "draw/ddglobals.h"
#include "fuzz_file.h"
#include "samples.h"
#include "core/bmpani.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    static bool written = false;
    if (!written) fuzz::WriteFile(fuzz::kSampleAniPictures, fuzz::SampleAniPictures());
    written = true;
    fuzz::WriteFile("Test.ANI", data, size);
    static CBmpAni* ani = new CBmpAni;
    for (const char* name : {"Walk", "STAND", "missing"}) {
        if (!ani->Load("test.ani", name, 0)) continue;
        FUZZ_CHECK(ani->GetFrameCount() >= 1 && ani->GetFrameCount() <= BMPANI_MAXFRAMES);
        for (int step = 0; step < 3; ++step) ani->Play(100, 100, DD_lpDDSBack, true);
        ani->SetPosition(ani->GetFrameCount() - 1);
        ani->Play(0, 0, DD_lpDDSBack, false);
    }
    ani->ReleaseFrames();
    return 0;
}

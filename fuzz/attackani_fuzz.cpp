// The battle animation index: hit frames looked up by the names the seed holds and one it
// lacks; an animation loaded with it keeps its hit frame inside its frames and plays.
#include "battle/attackani.h"
#include "draw/ddglobals.h"
#include "fuzz_file.h"
#include "samples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    static bool written = false;
    if (!written) {
        fuzz::WriteFile(fuzz::kSampleAniPictures, fuzz::SampleAniPictures());
        fuzz::WriteFile("FightFxAni.GD", fuzz::SampleAniPack());
    }
    written = true;
    fuzz::WriteFile("AttackAni.GD", data, size);
    for (const char* name : {"Walk", "STAND", "missing"}) FUZZ_CHECK(CAttackAni::FindInPack("attackani.gd", name) >= 0);
    static CAttackAni* ani = new CAttackAni;
    ani->SetTarget(DD_lpDDSBack);
    if (ani->Load("FightFxAni.GD", "walk", "ATTACKANI.GD", 0)) {
        FUZZ_CHECK(ani->GetHitFrame() >= 0 && ani->GetHitFrame() <= ani->GetFrameCount() - 2);
        ani->Rewind();
        for (int step = 0; step < 3; ++step) ani->Draw();
        ani->Stop();
    }
    return 0;
}

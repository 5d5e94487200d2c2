// Saved games: the main file of slot 1 checked whole by the scene, every check of a load
// and nothing loaded (loading it into the running game is fuzz_save_load). The input
// patches the sample save (see WritePatchedSave).
#include "fuzz_file.h"
#include "save_scene.h"
#include "world/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    CScene& scene = fuzz::SaveScene();
    const auto input = fuzz::NextInput();
    fuzz::WritePatchedSave(data, size);
    scene.CheckSave(1);
    return 0;
}

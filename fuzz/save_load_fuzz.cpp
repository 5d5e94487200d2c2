// Saved games, the whole load: the main file of slot 1, checked whole by the scene and, when
// every check passes, loaded into the running game (map change, party, quests, role cells).
// The input patches the sample save (see WritePatchedSave): a whole save is larger than the inputs
// libFuzzer makes by default.
#include "fuzz_file.h"
#include "save_scene.h"
#include "world/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    CScene& scene = fuzz::SaveScene();
    const auto input = fuzz::NextInput();
    fuzz::WritePatchedSave(data, size);
    if (scene.CheckSave(1)) FUZZ_CHECK(scene.LoadGame(1));
    return 0;
}

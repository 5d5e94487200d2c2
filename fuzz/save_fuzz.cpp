// Saved games: the main file of slot 1, checked whole by the scene and, when every check
// passes, loaded into the running game (map change, party, quests, role cells).
#include <filesystem>
#include <memory>

#include "fuzz_file.h"
#include "samples.h"
#include "app/gamemain.h"
#include "world/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    fuzz::NextInput();
    static CScene* scene = nullptr;
    if (scene == nullptr) {
        std::filesystem::create_directory("Map");
        std::filesystem::create_directory("Save");
        fuzz::WriteFile("Map\\Home.map", fuzz::SampleMap());
        fuzz::WriteFile(fuzz::kSampleMapPictures, fuzz::SampleMapPictures());
        fuzz::WriteFile("QEL.hmn", fuzz::SampleHmn());
        scene = ZE_NEW CScene;
        g_pScene = scene;
        scene->SetMapSize(320, 240);
    }
    fuzz::WriteFile("Save\\SaveFile1", data, size);
    if (scene->CheckSave(1)) FUZZ_CHECK(scene->LoadGame(1));
    return 0;
}

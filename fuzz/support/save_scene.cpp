/*
 * Makes one scene for the whole process, with its sample files on disk. SaveScene also creates the
 * Save folder that WritePatchedSave writes into, so it is called first.
 */
#include "save_scene.h"

#include <filesystem>

#include "app/gamemain.h"
#include "fuzz_file.h"
#include "patches.h"
#include "samples.h"
#include "world/scene.h"

namespace fuzz {

CScene& SaveScene() {
    static CScene* scene = nullptr;
    if (scene == nullptr) {
        StartGraph();
        std::filesystem::create_directory("Map");
        std::filesystem::create_directory("Save");
        WriteFile("Map\\Home.map", SampleMap());
        WriteFile(kSampleMapPictures, SampleMapPictures());
        WriteFile("QEL.hmn", SampleHmn());
        scene = ZE_NEW CScene;
        g_pScene = scene;
        scene->SetMapSize(320, 240);
    }
    return *scene;
}

void WritePatchedSave(const uint8_t* data, size_t size) {
    // Must be the same bytes each call, since WritePatched rewrites only patched spans.
    static const kt::Bytes sample = SampleSave(2);
    WritePatched("Save\\SaveFile1", sample, data, size);
}

}  // namespace fuzz

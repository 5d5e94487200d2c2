// The world map's INI file: read by a fresh map against the sample picture pack. A map that
// refuses its file is not ready, and one whose file is refused before its places are taken
// holds no place, line or animation of it.
#include <filesystem>
#include <memory>

#include "draw/ddapi.h"
#include "draw/ddglobals.h"
#include "fuzz_file.h"
#include "samples.h"
#include "ui/uisurface.h"
#include "world/worldmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    static bool written = false;
    if (!written) {
        for (const char* dir : {"Map", "Ani", "Pictures"}) std::filesystem::create_directory(dir);
        fuzz::WriteFile(fuzz::kSampleMapPictures, fuzz::SampleMapPictures());
        fuzz::WriteFile(fuzz::kSampleAniPictures, fuzz::SampleAniPictures());
        fuzz::WriteFile(fuzz::kSampleAniPack, fuzz::SampleAniPack());
        fuzz::WriteFile(fuzz::kSampleWorldPictures, fuzz::SampleWorldPictures());
        CUISurface::SetPackFile(fuzz::kSampleWorldPictures);
        written = true;
    }
    // A picture the file names that cannot be loaded ends graph mode, as it does in the
    // game; the next input starts it again.
    if (DD_lpDD == nullptr) FUZZ_CHECK(DD_InitGraph(640, 480, 16, 1));
    fuzz::WriteFile("Map\\World.ini", data, size);

    int32_t flags[WMAP_POINTS];
    for (int i = 0; i < WMAP_POINTS; ++i) flags[i] = i % 3;
    // The party stands on place 1 or 2, so that a file of one place is refused now and then.
    {
        const int hot = 1 + static_cast<int>(size % 2);
        auto map = std::make_unique<CWorldMap>();
        if (map->Load(flags, 1, hot, "map\\world.ini")) {
            FUZZ_CHECK(map->IsReady());
            FUZZ_CHECK(map->GetPointCount() >= hot && map->GetPointCount() < WMAP_POINTS);
            FUZZ_CHECK(map->GetLineCount() >= 0 && map->GetLineCount() <= WMAP_FILE_LINES);
            for (int l = 1; l <= map->GetLineCount(); ++l) {
                const WMAP_Line& line = map->GetLine(l);
                FUZZ_CHECK(line.a >= 1 && line.a <= map->GetPointCount());
                FUZZ_CHECK(line.b >= 1 && line.b <= map->GetPointCount());
            }
            map->Draw();
        } else {
            FUZZ_CHECK(!map->IsReady());
            if (map->GetPointCount() == 0)
                FUZZ_CHECK(map->GetLineCount() == 0 && map->GetBGAniCount() == 0 && map->GetTopAniCount() == 0);
        }
    }
    return 0;
}

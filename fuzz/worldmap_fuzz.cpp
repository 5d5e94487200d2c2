// The world map's INI file, its reading and checking alone, at full speed: no map is built
// and no picture, sound or font is touched (the whole load with its pictures is
// fuzz_worldmap_load). The party stands on place 1 or 2, so that a file of one place is
// refused now and then.
#include "fuzz_file.h"
#include "world/worldmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("World.ini", data, size);
    const int hot = 1 + static_cast<int>(size % 2);
    CWorldMap::CheckFile(hot, "world.ini");
    return 0;
}

// The map file's reader alone, at full speed: read and checked whole. An accepted map has
// every text ended within its field and every index a cell holds within its table (the whole
// load into the scene's copy is fuzz_mapfile_load).
#include <cstring>
#include <memory>

#include "fuzz_file.h"
#include "world/mapfile.h"

namespace {

template <size_t N>
bool Ended(const char (&text)[N]) {
    return std::memchr(text, 0, N) != nullptr;
}

bool IndexOrNone(int32_t v, int32_t count) { return v >= -1 && v < count; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::NextInput();
    fuzz::WriteFile("Test.MAP", data, size);
    const std::unique_ptr<MAP_Struct> map = MAP_ReadFile("test.map");
    if (!map) return 0;
    FUZZ_CHECK(Ended(map->szMapName) && Ended(map->szPicPack) && Ended(map->szBackground) && Ended(map->szMusic));
    FUZZ_CHECK(Ended(map->szAmbientPack) && Ended(map->szAmbient) && Ended(map->szBattleBack));
    for (const MAP_Trigger& t : map->Triggers) FUZZ_CHECK(Ended(t.szText));
    for (const auto& row : map->Cells)
        for (const MAP_Cell& c : row)
            FUZZ_CHECK(IndexOrNone(c.nTrigger, MAP_TRIGGERS) && IndexOrNone(c.nOccupant, MAP_ROLES) &&
                       IndexOrNone(c.nObject, MAP_OBJECTS));
    return 0;
}

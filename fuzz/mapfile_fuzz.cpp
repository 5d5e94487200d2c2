// The map file's reader alone, at full speed: read and checked whole. The input is a list of
// patches to the sample map's file (see patches.h), so that an input is a few bytes and not
// half a megabyte; the whole load into the scene's copy, with whole files for inputs, is
// fuzz_mapfile_load. An accepted map has every text ended within its field and every index
// a cell holds within its table.
#include <cstring>
#include <memory>

#include "fuzz_file.h"
#include "patches.h"
#include "samples.h"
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
    const auto input = fuzz::NextInput();
    static const kt::Bytes good = fuzz::SampleMap();
    fuzz::WritePatched("Test.MAP", good, data, size);
    // One map for the whole run: half a megabyte taken and given back for each input costs
    // more than reading it.
    static const std::unique_ptr<MAP_Struct> map(ZE_NEW MAP_Struct);
    if (!MAP_ReadFileInto("test.map", *map)) return 0;
    FUZZ_CHECK(Ended(map->szMapName) && Ended(map->szPicPack) && Ended(map->szBackground) && Ended(map->szMusic));
    FUZZ_CHECK(Ended(map->szAmbientPack) && Ended(map->szAmbient) && Ended(map->szBattleBack));
    for (const MAP_Trigger& t : map->Triggers) FUZZ_CHECK(Ended(t.szText));
    for (const auto& row : map->Cells)
        for (const MAP_Cell& c : row)
            FUZZ_CHECK(IndexOrNone(c.nTrigger, MAP_TRIGGERS) && IndexOrNone(c.nOccupant, MAP_ROLES) &&
                       IndexOrNone(c.nObject, MAP_OBJECTS));
    return 0;
}

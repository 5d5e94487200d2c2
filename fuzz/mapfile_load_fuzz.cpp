// The map file loaded whole into the scene's copy: the copy takes an accepted map, and a
// refused one leaves the copy of the map loaded before it as it was.
#include <cstring>
#include <memory>

#include "fuzz_file.h"
#include "samples.h"
#include "world/mapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    static bool written = false;
    if (!written) fuzz::WriteFile("Good.map", fuzz::SampleMap());
    written = true;
    fuzz::WriteFile("Test.MAP", data, size);
    static auto copy = std::make_unique<MAP_SceneCopy>();
    static auto good = std::make_unique<MAP_SceneCopy>();
    FUZZ_CHECK(copy->LoadFile("good.map"));
    std::memcpy(good.get(), copy.get(), sizeof(MAP_SceneCopy));
    if (!copy->LoadFile("test.map")) FUZZ_CHECK(std::memcmp(copy.get(), good.get(), sizeof(MAP_SceneCopy)) == 0);
    return 0;
}

// The load list's reader of saved games: the header of slot 1 (place, money, date) and the
// figures of its members, each text ended inside its buffer.
// The input patches the sample save (see patches.h).
#include <cstring>
#include <filesystem>

#include "fuzz_file.h"
#include "patches.h"
#include "menu/savemenu.h"
#include "samples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    static bool written = false;
    if (!written) {
        std::filesystem::create_directory("Map");
        std::filesystem::create_directory("Save");
        fuzz::WriteFile("Map\\Home.map", fuzz::SampleMap());
    }
    written = true;
    static const kt::Bytes sample = fuzz::SampleSave(1);
    fuzz::WritePatched("Save\\SaveFile1", sample, data, size);
    CSaveMenu menu;
    menu.ReadSlots();
    for (int t = 0; t < 3; ++t) FUZZ_CHECK(std::strlen(menu.GetSlotText(0, t)) < 128);
    return 0;
}

// The event file: every event it names is looked up and run with the built-in actions
// (aliases and nested sections), as the map's triggers run them.
#include <cstring>

#include "event/element.h"
#include "fuzz_file.h"
#include "ini_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Event.INI", data, size);
    EVE_CMDDestory();
    EVE_CMDInit("event.ini");
    EVE_Compile("event.ini");

    // The names the file gives its sections, and one it does not.
    char names[4][129];
    const int count = fuzz::EventNames("event.ini", names);
    for (int i = 0; i < count; ++i) {
        EVE_GetSectionType("event.ini", names[i]);
        EVE_RunSection("event.ini", names[i]);
    }
    FUZZ_CHECK(EVE_GetLength() >= 4);
    EVE_CMDDestory();
    return 0;
}

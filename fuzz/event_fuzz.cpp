// The event file's reader alone, at full speed: the machine starts on the file, compiles it,
// and every section it names (up to four), and one it does not, is looked up for its type;
// nothing is run (running the events is fuzz_event_run).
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
    char names[4][129];
    const int count = fuzz::EventNames("event.ini", names);
    for (int i = 0; i < count; ++i) EVE_GetSectionType("event.ini", names[i]);
    EVE_CMDDestory();
    return 0;
}

// INI files: the whole file read, then walked section by section with every kind of read
// the game makes; ReadNextLine must stay on the line it finds.
#include "fuzz_file.h"
#include "ini_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();  // the debug lines of the last input are not kept
    fuzz::WriteFile("Test.INI", data, size);
    fuzz::WalkIni("test.ini", size);
    return 0;
}

// The ".gd" twin of an INI file: read when the INI file itself is missing, unscrambled,
// then walked as an INI file.
#include "fuzz_file.h"
#include "ini_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();  // the debug lines of the last input are not kept
    fuzz::WriteFile("TEST.GD", data, size);
    fuzz::WalkIni("test.ini", size);
    return 0;
}

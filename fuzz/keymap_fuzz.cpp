// The key map: a refused file leaves the map that was loaded before it as it was.
#include <cstring>

#include "fuzz_file.h"
#include "samples.h"
#include "core/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Good.cfg", fuzz::SampleKeyConfig());
    fuzz::WriteFile("KEYCONFIG.CFG", data, size);
    CKeyConfig keys;
    FUZZ_CHECK(keys.Load("Good.cfg") == 1);
    const CKeyConfig good = keys;
    if (!keys.Load("KeyConfig.cfg")) FUZZ_CHECK(std::memcmp(&keys, &good, sizeof keys) == 0);
    for (int slot = -1; slot <= 7; ++slot) {
        keys.Get(slot, 0);
        keys.Get(slot, 1);
    }
    return 0;
}

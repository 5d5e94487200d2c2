// The 3D model and particle files, each input checked whole from memory as both: the check
// ends on any input with a verdict, and a refusal names its field in a terminated message
// that fits the buffer.
#include <cstring>
#include <vector>

#include "3d/m3dfile.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    // An exact-size copy, so that a read past the end is caught.
    const std::vector<BYTE> image(data, data + size);
    for (auto check : {M3D_CheckModelFile, M3D_CheckParticleFile}) {
        char error[48];
        std::memset(error, 'x', sizeof error);
        if (!check(image.data(), image.size(), error, sizeof error))
            FUZZ_CHECK(std::memchr(error, 0, sizeof error) != nullptr && error[0] != 0);
    }
    return 0;
}

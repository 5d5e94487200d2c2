// Bitmap bags: the index, then every picture (up to 16) into a buffer, a surface and an
// exact-pitch buffer, by number and by name.
#include <cstring>
#include <vector>

#include "draw/ddsurface.h"
#include "fuzz_file.h"
#include "pak/bmptrue.h"

// Each input becomes a file on disk that a fresh bag opens. The loaders' results are ignored,
// since a refused picture is a normal outcome; only the checks judge what comes back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Test.BAG", data, size);
    // Surface and buffer are made once and reused by later inputs, which saves creating them each
    // run.
    static CDDSurface* surface = nullptr;
    if (surface == nullptr) {
        surface = new CDDSurface;
        FUZZ_CHECK(surface->Create(64, 48, FALSE, 0));
    }
    static std::vector<BYTE> buffer(64 * 2 * 48);

    CBmpBag bag;
    const int count = bag.Open("test.bag");
    const int pictures = count < 16 ? count : 16;
    // Runs from 0 to one past the limit: a count of 3 tries 0 to 4, a count of 20 stops at 17.
    for (int n = 0; n <= pictures + 1; ++n) {
        Compress_Info_Data info;
        if (bag.GetInfo(&info, n)) {
            // The name must end inside its field, because the lookups by name below take it as a C
            // string.
            FUZZ_CHECK(std::memchr(info.szName, 0, sizeof info.szName) != nullptr);
            bag.CheckPicture(info, n & 1);
        }
        bag.LoadToBuffer(2, 1, SIZE{64 * 2, 48}, buffer.data(), n);
        bag.LoadToSurface(4, 3, surface, n, n & 1);
        bag.LoadToSurfacePlain(0, 0, surface, n);
        const int pitch = 64 * 2;
        bag.LoadToBufferExact(pitch, buffer.data(), n, 0);
        if (n == 1 && bag.GetInfo(&info, 1)) {
            bag.GetIndexByName(info.szName);
            bag.LoadToSurfaceByName(0, 0, surface, info.szName, 1);
        }
    }
    bag.GetIndexByName("missing");
    bag.Close();
    return 0;
}

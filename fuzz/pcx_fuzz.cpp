// Single PCX files decoded into a 16-bit surface larger and one smaller than most pictures.
#include "draw/ddglobals.h"
#include "draw/mpcxfile.h"
#include "fuzz_file.h"
#include "pcx_surfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Pic.PCX", data, size);
    for (LPDIRECTDRAWSURFACE7 raw : fuzz::PcxSurfaces()) MPCXF_Load("pic.pcx", nullptr, 0, TRUE, raw, 0, 0);
    return 0;
}

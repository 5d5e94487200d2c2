// The PCX image packer: opened, then pictures looked up by the names the seeds use and
// decoded into raw surfaces; a name it lacks falls back to a (missing) single file.
#include "draw/ddglobals.h"
#include "draw/mpcxfile.h"
#include "fuzz_file.h"
#include "pcx_surfaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Tex.PAK", data, size);
    if (!MPCXF_OpenPacker("tex.pak")) return 0;
    for (const char* name : {"Wall.pcx", "FLOOR.PCX", "sky.pcx", "missing.pcx"})
        for (LPDIRECTDRAWSURFACE7 raw : fuzz::PcxSurfaces()) MPCXF_Load(name, nullptr, 0, TRUE, raw, 0, 0);
    MPCXF_ClosePacker();
    return 0;
}

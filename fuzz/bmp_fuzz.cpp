// BMP files through every loader the game uses: GDI's LoadImage (at its own size and
// stretched), the engine's DirectDraw loaders, a surface object and the palette readers.
#include "draw/ddapi.h"
#include "draw/ddglobals.h"
#include "draw/ddsurface.h"
#include "fuzz_file.h"
#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::StartGraph();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Pic.BMP", data, size);

    for (int stretch = 0; stretch < 2; ++stretch) {
        HANDLE image = LoadImage(nullptr, "pic.bmp", IMAGE_BITMAP, stretch * 7, stretch * 5, LR_LOADFROMFILE);
        if (image != nullptr) {
            BITMAP info{};
            FUZZ_CHECK(GetObject(static_cast<HGDIOBJ>(image), sizeof info, &info) != 0);
            FUZZ_CHECK(info.bmWidth > 0 && info.bmHeight > 0);
            DeleteObject(static_cast<HGDIOBJ>(image));
        }
    }

    int memory = 0;
    if (LPDIRECTDRAWSURFACE7 surface = DDLoadBitmap(DD_lpDD, "PIC.bmp", 0, 0, &memory)) {
        DDReLoadBitmap(surface, "pic.bmp");
        surface->Release();
    }
    {
        CDDSurface picture;
        if (picture.LoadBitmap("pic.bmp", TRUE, 0)) picture.ReLoadBitmap("pic.bmp");
    }
    if (LPDIRECTDRAWPALETTE palette = DDLoadPalette(DD_lpDD, "pic.bmp")) palette->Release();
    PALETTEENTRY entries[256];
    DD_LoadBitmapPalette("pic.bmp", entries, 256);
    return 0;
}

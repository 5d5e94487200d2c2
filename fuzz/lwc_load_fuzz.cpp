// 256-colour packs: the count, every name and bitmap (up to 16) by index and by name.
#include <cstring>

#include "fuzz_file.h"
#include "pak/bmppack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("TEST.LWC", data, size);
    CLwcPackage pack("test");
    const int count = pack.GetFileCount();
    const int shown = count < 16 ? count : 16;
    // Runs from -1 to the count itself, so a pack of 3 is also asked for indexes -1 and 3, both
    // outside it. Above 16 entries the walk stops at index 16.
    for (int i = -1; i <= shown; ++i) {
        char name[LWC_NAME_SIZE];
        if (pack.GetFileName(i, name)) FUZZ_CHECK(std::memchr(name, 0, sizeof name) != nullptr);
        LWC_Bitmap bitmap{};
        if (pack.GetBitmapByIndex(i, &bitmap)) {
            FUZZ_CHECK(bitmap.bufData != nullptr || bitmap.dwDataSize == 0);
            // Freed before the look-up by name, which fills the same struct again.
            CLwcPackage::FreeBitmap(&bitmap);
            if (pack.GetBitmapByName(name, &bitmap)) CLwcPackage::FreeBitmap(&bitmap);
        }
    }
    return 0;
}

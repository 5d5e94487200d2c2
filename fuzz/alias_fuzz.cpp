// The saved alias table of a saved game: a table whose size is not that of its count adds
// no alias at all.
#include "event/element.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("File1.dat", data, size);
    EVE_CMDDestory();
    EVE_SetAlias("Kept", "1");
    const int before = EVE_GetLength();
    if (!EVE_LoadEvent("file1.DAT")) FUZZ_CHECK(EVE_GetLength() == before);
    FUZZ_CHECK(EVE_GetLength() <= 4 + 768 * 256);
    EVE_CMDDestory();
    return 0;
}

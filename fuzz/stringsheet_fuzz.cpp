// The string sheet: labels fetched in file order, each a whole text inside its buffer.
#include <cstring>
#include <filesystem>

#include "fuzz_file.h"
#include "core/stringsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    static bool made = false;
    if (!made) std::filesystem::create_directory("Pictures");
    made = true;
    fuzz::WriteFile("Pictures\\StringSheet.ini", data, size);
    CStringSheet sheet;
    if (!sheet.Open()) return 0;
    for (const char* key : {"Title", "Label", "Title", "名字", "Money", ""}) {
        const char* text = sheet.GetString(key);
        if (text != nullptr) FUZZ_CHECK(std::strlen(text) < 64);
    }
    sheet.Close();
    return 0;
}

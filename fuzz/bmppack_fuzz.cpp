// ".GD" bitmap packs: the entry count, the whole-pack check, every entry (up to 16) and its
// rows by index and by name; rows handed back hold as many bytes as the size says.
#include <cstring>

#include "fuzz_file.h"
#include "core/cbmppak.h"

namespace {

void CheckRows(const CBmpPak& pak, const BYTE* rows) {
    if (rows == nullptr) return;
    FUZZ_CHECK(pak.GetWidth() > 0 && pak.GetHeight() > 0);
    const size_t bytes = static_cast<size_t>(CBmpPak::RowBytes(pak.GetWidth())) * pak.GetHeight();
    volatile BYTE last = rows[bytes - 1];
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Test.GD", data, size);
    CBmpPak pak;
    pak.SetPak("test.gd");
    const int count = pak.IsPackage();
    // A pack whose table reads whole has entries.
    if (pak.IsWhole()) FUZZ_CHECK(count > 0);
    const int shown = count < 16 ? count : 16;
    for (int i = -1; i <= shown; ++i) {
        char name[256] = {};
        if (const BMPPAK_Entry* entry = pak.GetEntry(i)) {
            FUZZ_CHECK(std::memchr(entry->szName, 0, sizeof entry->szName) != nullptr);
            std::memcpy(name, entry->szName, sizeof name);
        }
        CheckRows(pak, pak.LoadBmp(i));
        if (name[0]) CheckRows(pak, pak.LoadBmp(name));
    }
    CheckRows(pak, pak.LoadBmp("Pictures\\Missing.bmp"));
    return 0;
}

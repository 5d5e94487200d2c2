// Sound packs: the three chunk headers, then every entry's index record, format and samples
// as the sound-effect players read them, and a look-up by name.
#include <cstring>

#include "fuzz_file.h"
#include "media/wapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("QEL.GD", data, size);
    CWAPFile pack;
    if (!pack.Open("qel.gd")) return 0;
    WAPCHUNKHEADER formats{}, index{}, samples{};
    pack.ReadFormatHeader(&formats);
    pack.ReadDataHeader(&samples);
    if (pack.ReadIndexHeader(&index)) {
        const DWORD entries = index.dwCount < 32 ? index.dwCount : 32;
        for (DWORD e = 0; e <= entries; ++e) {
            WAPINDEX record{};
            if (!pack.ReadIndex(e, &record)) continue;
            FUZZ_CHECK(std::memchr(record.szName, 0, sizeof record.szName) != nullptr);
            WAVEFORMATEX format{};
            pack.ReadFormat(record.dwFormat, &format);
            BYTE buffer[4096];
            const DWORD n = record.dwLength < sizeof buffer ? record.dwLength : sizeof buffer;
            pack.ReadData(e, 0, n, buffer);
            pack.ReadData(e, record.dwLength > 16 ? record.dwLength - 16 : 0, 16, buffer);
            pack.FindByName(record.szName);
        }
    }
    pack.FindByName("soundeffect\\none.wav");
    pack.Close();
    return 0;
}

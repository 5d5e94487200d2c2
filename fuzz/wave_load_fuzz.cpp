// RIFF WAVE files: loaded whole, then read piecewise as a streamed sound reads them; a
// successful load hands back a format and as many bytes as it says.
#include "fuzz_file.h"
#include "media/dswave.h"
#include "tools/debugapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Sound.WAV", data, size);

    UINT bytes = 0;
    WAVEFORMATEX* format = nullptr;
    BYTE* samples = nullptr;
    if (WaveLoadFile("sound.wav", &bytes, &format, &samples) == 0) {
        FUZZ_CHECK(format != nullptr);
        FUZZ_CHECK(bytes <= size);
        if (bytes != 0) {
            FUZZ_CHECK(samples != nullptr);
            volatile BYTE last = samples[bytes - 1];
            (void)last;
        }
    }
    if (format != nullptr) MEM_Free(format);
    if (samples != nullptr) MEM_Free(samples);

    HMMIO mmio = nullptr;
    WAVEFORMATEX* streamFormat = nullptr;
    MMCKINFO riff{}, chunk{};
    if (WaveOpenFile("SOUND.wav", &mmio, &streamFormat, &riff) == 0) {
        if (WaveStartDataRead(&mmio, &chunk, &riff) == 0) {
            BYTE buffer[1000];
            for (int i = 0; i < 64; ++i) {
                UINT got = 0;
                if (WaveReadFile(mmio, sizeof buffer, buffer, &chunk, &got) != 0 || got == 0) break;
                FUZZ_CHECK(got <= sizeof buffer);
            }
        }
    }
    WaveCloseReadFile(&mmio, &streamFormat);
    return 0;
}

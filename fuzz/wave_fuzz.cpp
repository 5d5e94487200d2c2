// RIFF WAVE files, their chunks alone, at full speed: opened as a streamed sound opens them,
// up to the start of the data chunk; no sample is read (loading and reading them is
// fuzz_wave_load).
#include "fuzz_file.h"
#include "media/dswave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    const auto input = fuzz::NextInput();
    fuzz::WriteFile("Sound.WAV", data, size);
    HMMIO mmio = nullptr;
    WAVEFORMATEX* format = nullptr;
    MMCKINFO riff{}, chunk{};
    if (WaveOpenFile("sound.wav", &mmio, &format, &riff) == 0) {
        FUZZ_CHECK(format != nullptr);
        WaveStartDataRead(&mmio, &chunk, &riff);
    }
    WaveCloseReadFile(&mmio, &format);
    return 0;
}

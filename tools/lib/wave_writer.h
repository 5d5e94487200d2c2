// RIFF WAVE files: "RIFF" <size> "WAVE", then "fmt " (16 bytes for PCM, 18 + extra bytes
// otherwise), "fact" (the sample count) and "data".
//
//   kt::WaveDesc wave;
//   wave.format = kt::PcmFormat(22050, 1, 16);
//   wave.samples = kt::Tone(wave.format, 440.0, 0.5);
//   kt::WriteWave("data/ding.wav", wave);
//
// Also reads the same files back (the pack command turns WAVE files into pack entries).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/bytes.h"

namespace kt {

struct WaveFormat {
    std::uint16_t tag = 1;  // 1 = PCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint32_t bytesPerSecond = 44100;
    std::uint16_t blockAlign = 2;
    std::uint16_t bits = 16;
    Bytes extra;  // bytes after the extra size (non-PCM formats only)

    bool operator==(const WaveFormat&) const = default;
};

// A consistent PCM format.
WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits);
// The 18-byte record with its extra size (what packs and the engine keep).
void PutFormatRecord(ByteSink& out, const WaveFormat& f);

struct WaveDesc {
    WaveFormat format;
    Bytes samples;
    // The "fact" chunk's count; by default the number of whole frames. nullopt: no chunk.
    std::optional<std::uint32_t> factCount = std::nullopt;
    bool writeFact = true;
};

Bytes MakeWave(const WaveDesc& wave);
bool WriteWave(const std::string& hostPath, const WaveDesc& wave);

// Parses a WAVE file's format and samples; false (with a reason) when it is not one.
bool ParseWave(const Bytes& file, WaveDesc& out, std::string* error = nullptr);

// Generated sound for data sets and tests: a sine tone with short fades at both ends,
// `seconds` long, at `amplitude` (0..1) of full scale, in any PCM format.
Bytes Tone(const WaveFormat& f, double hz, double seconds, double amplitude = 0.5);
// `seconds` of silence in the format (0x80 for 8-bit).
Bytes Silence(const WaveFormat& f, double seconds);

}  // namespace kt

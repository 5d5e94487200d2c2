// Sound packs (".GD", read by the engine's pack reader): an 8-byte file header, then the
// chunks "FOMT" (wave format records), "INDE" (index records) and "DATA" (the samples of
// every entry), in any order.
//
//   kt::SoundPackDesc pack;
//   pack.entries.push_back({"soundeffect\\combatsound\\selected.WAV", kt::PcmFormat(22050, 1, 16), samples});
//   kt::WriteSoundPack("data/SoundEffect/QEL.GD", pack);
//
// Layout: every chunk has a 16-byte header (id, body size, record count, record size;
// little-endian 32-bit) followed by its body. A "FOMT" record is an 18-byte format
// (tag, channels, rate, bytes per second, block align, bits, extra size); entries of the
// same format share a record. An "INDE" record is 268 bytes: data offset (from the start
// of the "DATA" body), length, format number, NUL-terminated name in 256 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/wave_writer.h"

namespace kt {

inline constexpr std::uint32_t kSoundFormatRecordSize = 18;
inline constexpr std::uint32_t kSoundIndexRecordSize = 268;
inline constexpr std::size_t kSoundNameSize = 256;

struct SoundPackEntry {
    std::string name;  // a relative path with backslashes, GBK
    WaveFormat format;
    Bytes samples;
};

struct SoundPackDesc {
    std::vector<SoundPackEntry> entries;
    // The order in which the three chunks follow the header; a chunk left out is absent
    // from the file (for tests of packs that lack one).
    std::vector<std::string> chunkOrder{"FOMT", "INDE", "DATA"};
};

Bytes MakeSoundPack(const SoundPackDesc& pack);
bool WriteSoundPack(const std::string& hostPath, const SoundPackDesc& pack);

}  // namespace kt

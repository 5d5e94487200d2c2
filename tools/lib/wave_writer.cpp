/*
 * Builds RIFF WAVE files in memory, reads them back and generates sample data to put in them.
 * PcmFormat derives a format whose fields agree, Tone or Silence turns it into interleaved sample
 * bytes, and MakeWave checks the format and lays out the chunks for WriteWave to store. ParseWave
 * goes the other way and fills the same WaveDesc. Building a file or a tone reports a bad format
 * by throwing std::invalid_argument, while parsing returns false with an optional reason.
 */
#include "lib/wave_writer.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace kt {

namespace {

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t Le16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

// The derived fields are checked only for PCM, since other codecs set their own block sizes. At
// 22050 Hz, mono, 16 bits, the block align must be 1 * 16 / 8 = 2 and the byte rate 22050 * 2 =
// 44100.
void CheckFormat(const WaveFormat& f) {
    if (f.tag == 1 && (f.channels == 0 || f.blockAlign != f.channels * f.bits / 8 ||
                       f.bytesPerSecond != f.rate * f.blockAlign))
        throw std::invalid_argument("inconsistent PCM format");
    if (f.tag == 1 && !f.extra.empty()) throw std::invalid_argument("a PCM format has no extra bytes");
    // The format record stores this size in 16 bits, so a longer tail would be written with a
    // wrapped size.
    if (f.extra.size() > 0xFFFF) throw std::invalid_argument("format extra bytes exceed 65535");
}

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

}  // namespace

WaveFormat PcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    WaveFormat f;
    f.tag = 1;
    f.channels = channels;
    f.rate = rate;
    f.bits = bits;
    f.blockAlign = std::uint16_t(channels * bits / 8);
    f.bytesPerSecond = rate * f.blockAlign;
    return f;
}

// Writes the size of the extra bytes but not the bytes themselves; MakeWave appends those after
// the record.
void PutFormatRecord(ByteSink& out, const WaveFormat& f) {
    out.U16(f.tag);
    out.U16(f.channels);
    out.U32(f.rate);
    out.U32(f.bytesPerSecond);
    out.U16(f.blockAlign);
    out.U16(f.bits);
    out.U16(std::uint16_t(f.extra.size()));
}

Bytes MakeWave(const WaveDesc& wave) {
    CheckFormat(wave.format);
    Bytes out;
    ByteSink s(out);
    s.Raw("RIFF", 4);
    // Holds the place of the RIFF size, patched at the end when the whole length is known.
    s.U32(0);
    s.Raw("WAVE", 4);

    s.Raw("fmt ", 4);
    Bytes fmt;
    ByteSink f(fmt);
    PutFormatRecord(f, wave.format);
    if (wave.format.tag == 1)
        fmt.resize(16);  // PCM keeps no extra size
    else
        f.Raw(wave.format.extra);
    s.U32(std::uint32_t(fmt.size()));
    s.Raw(fmt);
    // RIFF chunks start at even offsets. The chunk size written above leaves out the pad byte, but
    // the RIFF size counts it.
    if (fmt.size() & 1) s.U8(0);

    if (wave.writeFact) {
        // A partial last frame is dropped: 10 bytes at block align 4 count as 2 frames. A zero
        // block align gives 0 instead of a division by zero.
        std::uint32_t frames = wave.format.blockAlign ? std::uint32_t(wave.samples.size() / wave.format.blockAlign) : 0;
        s.Raw("fact", 4);
        s.U32(4);
        s.U32(wave.factCount.value_or(frames));
    }

    s.Raw("data", 4);
    s.U32(std::uint32_t(wave.samples.size()));
    s.Raw(wave.samples);
    if (wave.samples.size() & 1) s.U8(0);

    // The RIFF size leaves out the first 8 bytes: a PCM wave with a "fact" chunk and no samples is
    // 56 bytes long and stores 48.
    s.PatchU32(4, std::uint32_t(out.size() - 8));
    return out;
}

bool WriteWave(const std::string& hostPath, const WaveDesc& wave) { return WriteFile(hostPath, MakeWave(wave)); }

bool ParseWave(const Bytes& file, WaveDesc& out, std::string* error) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    // Taking the smaller of the real and the declared length ignores bytes after the RIFF body and
    // keeps reads inside the buffer when the declared size is too large.
    std::size_t end = std::min<std::size_t>(file.size(), std::size_t(Le32(file, 4)) + 8);
    bool haveFormat = false, haveData = false;
    out = WaveDesc{};
    out.writeFact = false;
    for (std::size_t at = 12; at + 8 <= end;) {
        std::uint32_t size = Le32(file, at + 4);
        std::size_t body = at + 8;
        // The loop condition guarantees body <= end, so the subtraction cannot wrap.
        if (size > end - body) return Fail(error, "a chunk runs past the end of the file");
        if (std::memcmp(&file[at], "fmt ", 4) == 0) {
            if (size < 16) return Fail(error, "format chunk shorter than 16 bytes");
            WaveFormat& f = out.format;
            f.tag = Le16(file, body);
            f.channels = Le16(file, body + 2);
            f.rate = Le32(file, body + 4);
            f.bytesPerSecond = Le32(file, body + 8);
            f.blockAlign = Le16(file, body + 12);
            f.bits = Le16(file, body + 14);
            f.extra.clear();
            // A 16-byte chunk has no extra size field, and for PCM the field is ignored, which
            // leaves extra empty as CheckFormat demands.
            if (f.tag != 1 && size >= 18) {
                std::uint16_t extra = Le16(file, body + 16);
                if (extra > size - 18) return Fail(error, "format extra bytes cut short");
                f.extra.assign(file.begin() + std::ptrdiff_t(body + 18), file.begin() + std::ptrdiff_t(body + 18 + extra));
            }
            haveFormat = true;
        } else if (std::memcmp(&file[at], "fact", 4) == 0 && size >= 4) {
            out.factCount = Le32(file, body);
            out.writeFact = true;
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            out.samples.assign(file.begin() + std::ptrdiff_t(body), file.begin() + std::ptrdiff_t(body + size));
            haveData = true;
        }
        // Unknown chunks are stepped over here too. A repeated chunk replaces what the earlier one
        // gave.
        at = body + size + (size & 1);
    }
    if (!haveFormat) return Fail(error, "no format chunk");
    if (!haveData) return Fail(error, "no data chunk");
    return true;
}

Bytes Tone(const WaveFormat& f, double hz, double seconds, double amplitude) {
    if (f.tag != 1 || (f.bits != 8 && f.bits != 16)) throw std::invalid_argument("tones are 8- or 16-bit PCM");
    std::size_t frames = std::size_t(seconds * f.rate);
    // At 22050 Hz the fade is 220 frames. The cap at half the tone keeps the two ramps from
    // overlapping, and a fade of 0 skips both divisions below.
    std::size_t fade = std::min<std::size_t>(frames / 2, f.rate / 100);  // 10 ms against clicks
    Bytes out;
    out.reserve(frames * f.blockAlign);
    for (std::size_t i = 0; i < frames; ++i) {
        double env = 1.0;
        if (fade && i < fade) env = double(i) / double(fade);
        if (fade && frames - 1 - i < fade) env = double(frames - 1 - i) / double(fade);
        double v = amplitude * env * std::sin(2.0 * std::numbers::pi * hz * double(i) / f.rate);
        for (int c = 0; c < f.channels; ++c) {
            if (f.bits == 8) {
                // 8-bit PCM is unsigned around 128, so full amplitude spans 1 to 255.
                out.push_back(std::uint8_t(std::lround(128.0 + v * 127.0)));
            } else {
                auto s = std::uint16_t(std::int16_t(std::lround(v * 32767.0)));
                out.push_back(std::uint8_t(s));
                out.push_back(std::uint8_t(s >> 8));
            }
        }
    }
    return out;
}

Bytes Silence(const WaveFormat& f, double seconds) {
    std::size_t frames = std::size_t(seconds * f.rate);
    return Bytes(frames * f.blockAlign, f.bits == 8 ? 0x80 : 0x00);
}

}  // namespace kt

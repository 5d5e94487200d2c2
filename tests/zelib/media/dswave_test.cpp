// RIFF WAVE files: loads of builder-made files, saves read back by the builder's parser,
// piecewise reads and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/bytes.h"
#include "lib/wave_writer.h"
#include "media/dswave.h"
#include "support/scratch_dir.h"
#include "tools/debugapi.h"

namespace {

// Checks the WAVE functions against files made by an independent builder and read by its parser,
// so a mistake shared by saving and loading would still show. Whole files go through WaveLoadFile
// and WaveSaveFile. Piecewise reading opens a file, starts the data chunk, reads until nothing
// remains and closes; starting the chunk again rewinds it. Damaged files are made by patching a
// good one. The sample pattern used throughout steps by 7 modulo 256 and so runs through all 256
// byte values before it repeats.
kt::Bytes Ramp(size_t n) {
    kt::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = kt::Bytes::value_type(i * 7 + 3);
    return b;
}

void Write(const char* name, const kt::Bytes& bytes) { testsupport::WriteBytes(name, std::string(bytes.begin(), bytes.end())); }

kt::Bytes ReadAll(const char* name) {
    std::string s = testsupport::ReadBytes(name);
    return kt::Bytes(s.begin(), s.end());
}

// Frees what WaveLoadFile hands out.
struct Loaded {
    UINT size = 0;
    WAVEFORMATEX* format = nullptr;
    BYTE* data = nullptr;
    ~Loaded() {
        if (format) MEM_Free(format);
        if (data) MEM_Free(data);
    }
};

// The test framework builds a new fixture for each test, so each one has its own scratch folder
// and file names can repeat between tests.
class Wave : public testing::Test {
protected:
    testsupport::ScratchDir dir;
};

TEST_F(Wave, SaveThenLoadKeepsFormatSamplesAndTheFactCount) {
    for (kt::WaveFormat f : {kt::PcmFormat(22050, 1, 16), kt::PcmFormat(11025, 2, 8), kt::PcmFormat(44100, 2, 16)}) {
        WAVEFORMATEX wf{f.tag, f.channels, f.rate, f.bytesPerSecond, f.blockAlign, f.bits, 0};
        // Longer than one I/O buffer, and an odd length so the data chunk gets its pad byte.
        kt::Bytes samples = Ramp(20001);
        // 1234 is unrelated to the 20,001 bytes: the fact count must be stored as given. The byte
        // count is also no multiple of the 2- and 4-byte block sizes, and must still come back
        // whole.
        ASSERT_EQ(WaveSaveFile("Out.wav", UINT(samples.size()), 1234, &wf, samples.data()), 0);

        kt::WaveDesc parsed;
        std::string why;
        ASSERT_TRUE(kt::ParseWave(ReadAll("Out.wav"), parsed, &why)) << why;
        EXPECT_EQ(parsed.format, f);
        ASSERT_TRUE(parsed.factCount.has_value());
        EXPECT_EQ(*parsed.factCount, 1234u);
        EXPECT_EQ(parsed.samples, samples);

        Loaded l;
        // The name differs in case from the saved "Out.wav", so this load also requires that case
        // is ignored.
        ASSERT_EQ(WaveLoadFile("OUT.WAV", &l.size, &l.format, &l.data), 0);
        EXPECT_EQ(l.size, samples.size());
        EXPECT_EQ(std::memcmp(l.data, samples.data(), samples.size()), 0);
        EXPECT_EQ(l.format->nSamplesPerSec, f.rate);
        EXPECT_EQ(l.format->nBlockAlign, f.blockAlign);
        EXPECT_EQ(l.format->cbSize, 0);
    }
}

TEST_F(Wave, ANonPcmFormatKeepsItsExtraBytes) {
    kt::WaveDesc w;
    w.format = kt::PcmFormat(22050, 1, 16);
    w.format.tag = 2;
    w.format.extra = {0xAB, 0xCD};
    w.samples = Ramp(10);
    Write("adpcm.wav", kt::MakeWave(w));
    Loaded l;
    ASSERT_EQ(WaveLoadFile("adpcm.wav", &l.size, &l.format, &l.data), 0);
    EXPECT_EQ(l.format->wFormatTag, 2);
    // Stops the test if the count is wrong, because the next lines read the two bytes directly
    // behind the structure.
    ASSERT_EQ(l.format->cbSize, 2);
    const BYTE* extra = reinterpret_cast<const BYTE*>(l.format) + sizeof(WAVEFORMATEX);
    EXPECT_EQ(extra[0], 0xAB);
    EXPECT_EQ(extra[1], 0xCD);

    // Saved again, the extra bytes are written after the 18-byte record.
    ASSERT_EQ(WaveSaveFile("again.wav", l.size, 5, l.format, l.data), 0);
    kt::WaveDesc parsed;
    ASSERT_TRUE(kt::ParseWave(ReadAll("again.wav"), parsed));
    EXPECT_EQ(parsed.format, w.format);
}

TEST_F(Wave, BadFilesAreRefusedWithTheirCodesAndLeaveNothingOpen) {
    // Takes the file by value, so each case patches its own copy. Offset 0 holds the RIFF id, 8
    // the form type and 12 the id of the first chunk, here "fmt ".
    auto withBytes = [](kt::Bytes b, size_t at, const char* text) {
        std::memcpy(&b[at], text, 4);
        return b;
    };
    kt::WaveDesc w;
    w.format = kt::PcmFormat(8000, 1, 8);
    w.samples = Ramp(40);
    const kt::Bytes good = kt::MakeWave(w);
    // The "fmt " chunk cut to 14 bytes.
    kt::Bytes shortFmt = good;
    // The low byte of the little-endian chunk size. A PCM format record needs 16 bytes, and 14
    // cuts off its bits per sample.
    shortFmt[16] = 14;
    // The data chunk claims far more than the file holds.
    kt::Bytes hugeData = good;
    size_t dataAt = std::string(good.begin(), good.end()).find("data");
    // The size follows the four-byte id, lowest byte first, so offset 7 is its top byte: 40
    // becomes 0x7F000028.
    hugeData[dataAt + 7] = 0x7F;

    struct Case {
        const char* name;
        kt::Bytes bytes;
        int code;
    } cases[] = {
        {"avi.wav", withBytes(good, 8, "AVI "), WAVEERR_NOTWAVE},
        {"rifx.wav", withBytes(good, 0, "RIFX"), WAVEERR_NOTWAVE},
        {"short.wav", shortFmt, WAVEERR_NOTWAVE},
        {"huge.wav", hugeData, WAVEERR_CORRUPT},
        {"nofmt.wav", withBytes(good, 12, "junk"), WAVEERR_NOTWAVE},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        // A new holder for each case, so the null and zero checks cannot see results of the case
        // before.
        Loaded l;
        EXPECT_EQ(WaveLoadFile(c.name, &l.size, &l.format, &l.data), c.code) << c.name;
        EXPECT_EQ(l.format, nullptr) << c.name;
        EXPECT_EQ(l.data, nullptr) << c.name;
        EXPECT_EQ(l.size, 0u) << c.name;
    }
    Loaded missing;
    EXPECT_EQ(WaveLoadFile("missing.wav", &missing.size, &missing.format, &missing.data), WAVEERR_CANNOTOPEN);
}

TEST_F(Wave, ReadsStopAtTheEndOfTheData) {
    kt::WaveDesc w;
    w.format = kt::PcmFormat(8000, 1, 8);
    w.samples = Ramp(100);
    Write("piece.wav", kt::MakeWave(w));
    HMMIO h = nullptr;
    WAVEFORMATEX* f = nullptr;
    MMCKINFO riff{}, data{};
    ASSERT_EQ(WaveOpenFile("piece.wav", &h, &f, &riff), 0);
    ASSERT_EQ(WaveStartDataRead(&h, &data, &riff), 0);
    EXPECT_EQ(data.cksize, 100u);
    BYTE buf[200];
    UINT got = 0;
    ASSERT_EQ(WaveReadFile(h, 60, buf, &data, &got), 0);
    EXPECT_EQ(got, 60u);
    // Continues at byte 60 and is stored behind the first piece. Of 100 bytes 40 remain, and a
    // short read still returns 0; the count tells the caller how much arrived.
    ASSERT_EQ(WaveReadFile(h, 60, buf + 60, &data, &got), 0);
    EXPECT_EQ(got, 40u) << "only what remains";
    // At the end of the data a read succeeds with a count of 0, which is how a caller recognises
    // the end.
    ASSERT_EQ(WaveReadFile(h, 60, buf, &data, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(std::memcmp(buf + 60, w.samples.data() + 60, 40), 0);

    // Back to the start of the samples.
    ASSERT_EQ(WaveStartDataRead(&h, &data, &riff), 0);
    ASSERT_EQ(WaveReadFile(h, 10, buf, &data, &got), 0);
    EXPECT_EQ(std::memcmp(buf, w.samples.data(), 10), 0);
    // Takes the addresses of both variables, closes the file, frees the format and sets both to
    // null.
    WaveCloseReadFile(&h, &f);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(f, nullptr);
}

TEST_F(Wave, CopiesDisplayAndPlaylistChunks) {
    // A file with a "DISP", a "LIST" and a "plst" chunk (odd size: padded).
    kt::Bytes in;
    kt::ByteSink s(in);
    s.Raw("RIFF", 4);
    // A placeholder for the RIFF size, patched once the chunks are written. The file comes to 52
    // bytes, so the size becomes 44, leaving out the id and the size field.
    s.U32(0);
    s.Raw("WAVE", 4);
    for (auto [id, body] : {std::pair{"DISP", std::string("pic")}, std::pair{"LIST", std::string("skip")},
                            std::pair{"plst", std::string("abcdefgh")}}) {
        s.Raw(id, 4);
        s.U32(uint32_t(body.size()));
        s.Raw(body.data(), body.size());
        if (body.size() & 1) s.U8(0);
    }
    s.PatchU32(4, uint32_t(in.size() - 8));
    Write("in.wav", in);

    HMMIO hIn = mmioOpen("in.wav", nullptr, MMIO_READ);
    HMMIO hOut = mmioOpen("out.bin", nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_TRUE(hIn && hOut);
    MMCKINFO riff{}, ck{};
    // Descending into a RIFF chunk leaves the position behind the form type, at byte 12, where the
    // first inner chunk starts. The copy has to return the input to this place.
    ASSERT_EQ(mmioDescend(hIn, &riff, nullptr, 0), 0u);
    EXPECT_EQ(WaveCopyUselessChunks(&hIn, &riff, &hOut, &ck), 0);
    EXPECT_EQ(mmioSeek(hIn, 0, SEEK_CUR), LONG(riff.dwDataOffset + 4)) << "the input is back after its form type";
    mmioClose(hIn, 0);
    // Closing writes out what is still buffered, so it has to come before the file is read back.
    mmioClose(hOut, 0);
    // The length is given because the text contains zero bytes. DISP takes 8 + 3 + 1 pad byte and
    // plst 8 + 8, together 28; LIST is left out.
    EXPECT_EQ(testsupport::ReadBytes("out.bin"), std::string("DISP\x03\0\0\0pic\0plst\x08\0\0\0abcdefgh", 28));
}

}  // namespace

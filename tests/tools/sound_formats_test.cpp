// Sound packs and WAVE files as the builders write them, checked at the documented offsets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/soundpack_writer.h"
#include "lib/wave_writer.h"

using kt_test::I32;
using kt_test::Text;
using kt_test::U16;

namespace {

// Builds sound packs and WAVE files in memory, checks their bytes at fixed offsets, and reads a
// WAVE file back through ParseWave. A pack is three chunks: FOMT holds the distinct formats, INDE
// has a record per sound with its data offset, size, format index and name, and DATA holds the
// samples end to end. The numbers in one chunk therefore depend on the contents of the others.
TEST(SoundPack, ChunksRecordsAndSharedFormatsAtTheirOffsets) {
    kt::SoundPackDesc pack;
    pack.entries.push_back({"a\\one.wav", kt::PcmFormat(22050, 1, 16), kt::Bytes(6, 1)});
    pack.entries.push_back({"a\\two.wav", kt::PcmFormat(11025, 2, 8), kt::Bytes(4, 2)});
    pack.entries.push_back({"a\\three.wav", kt::PcmFormat(22050, 1, 16), kt::Bytes(2, 3)});
    const kt::Bytes b = kt::MakeSoundPack(pack);

    // FOMT at 8: two distinct formats of 18 bytes.
    EXPECT_EQ(Text(b, 8, 4), "FOMT");
    EXPECT_EQ(I32(b, 12), 36);
    EXPECT_EQ(I32(b, 16), 2);
    EXPECT_EQ(I32(b, 20), 18);
    EXPECT_EQ(U16(b, 24), 1);           // PCM
    EXPECT_EQ(U16(b, 26), 1);           // channels
    EXPECT_EQ(I32(b, 28), 22050);       // rate
    EXPECT_EQ(I32(b, 32), 44100);       // bytes a second
    EXPECT_EQ(U16(b, 36), 2);           // block align
    EXPECT_EQ(U16(b, 38), 16);          // bits
    EXPECT_EQ(U16(b, 40), 0);           // extra size
    // Formats are 18 bytes apart and the rate is 4 bytes in, so the second format's rate is at 46.
    EXPECT_EQ(I32(b, 24 + 18 + 4), 11025);

    // INDE at 8 + 16 + 36 = 60: three records of 268 bytes.
    const size_t inde = 60;
    EXPECT_EQ(Text(b, inde, 4), "INDE");
    EXPECT_EQ(I32(b, inde + 4), 3 * 268);
    EXPECT_EQ(I32(b, inde + 8), 3);
    EXPECT_EQ(I32(b, inde + 12), 268);
    const size_t rec2 = inde + 16 + 2 * 268;
    EXPECT_EQ(I32(b, rec2), 10);  // after 6 + 4 bytes
    EXPECT_EQ(I32(b, rec2 + 4), 2);
    EXPECT_EQ(I32(b, rec2 + 8), 0) << "the first format is shared";
    EXPECT_EQ(Text(b, rec2 + 12, 256), "a\\three.wav");

    // 60 + 16 + 804 = 880. The samples start 16 bytes later, and the third sound's first byte is
    // 10 into them.
    const size_t data = inde + 16 + 3 * 268;
    EXPECT_EQ(Text(b, data, 4), "DATA");
    EXPECT_EQ(I32(b, data + 4), 12);
    ASSERT_EQ(b.size(), data + 16 + 12);
    EXPECT_EQ(b[data + 16 + 10], 3);
}

TEST(SoundPack, RefusesWhatTheReaderCouldNotUse) {
    kt::SoundPackDesc pack;
    // The name field is 256 bytes and must also hold the NUL.
    pack.entries.push_back({std::string(256, 'x'), kt::PcmFormat(8000, 1, 8), kt::Bytes(1)});
    EXPECT_THROW(kt::MakeSoundPack(pack), std::invalid_argument) << "name longer than 255 bytes";
    // Two channels of 16 bits make 4-byte frames, so 6 bytes are one and a half.
    pack.entries[0] = {"half.wav", kt::PcmFormat(8000, 2, 16), kt::Bytes(6)};
    EXPECT_THROW(kt::MakeSoundPack(pack), std::invalid_argument) << "not whole frames";
    // A valid entry goes in first, so that only the chunk order can be refused.
    pack.entries[0] = {"ok.wav", kt::PcmFormat(8000, 1, 8), kt::Bytes(6)};
    pack.chunkOrder = {"FOMT", "JUNK"};
    EXPECT_THROW(kt::MakeSoundPack(pack), std::invalid_argument);
}

TEST(WaveFile, HeaderFormatFactAndPaddedData) {
    kt::WaveDesc w;
    w.format = kt::PcmFormat(11025, 1, 8);
    w.samples = kt::Bytes(5, 0x80);
    const kt::Bytes b = kt::MakeWave(w);
    EXPECT_EQ(Text(b, 0, 4), "RIFF");
    EXPECT_EQ(I32(b, 4), int(b.size()) - 8);
    EXPECT_EQ(Text(b, 8, 4), "WAVE");
    EXPECT_EQ(Text(b, 12, 4), "fmt ");
    EXPECT_EQ(I32(b, 16), 16) << "PCM has no extra size";
    EXPECT_EQ(I32(b, 24), 11025);
    EXPECT_EQ(Text(b, 36, 4), "fact");
    EXPECT_EQ(I32(b, 44), 5);
    EXPECT_EQ(Text(b, 48, 4), "data");
    EXPECT_EQ(I32(b, 52), 5);
    // The header takes 56 bytes and the 5 samples one pad byte, 62 in all. The data size stays 5,
    // which lets ParseWave return the samples without the pad.
    EXPECT_EQ(b.size(), 56u + 6u) << "odd data is padded";

    kt::WaveDesc back;
    ASSERT_TRUE(kt::ParseWave(b, back));
    EXPECT_EQ(back.format, w.format);
    EXPECT_EQ(back.samples, w.samples);
    std::string why;
    // Forty bytes end just after the "fact" tag, before its size.
    EXPECT_FALSE(kt::ParseWave(kt::Bytes(b.begin(), b.begin() + 40), back, &why));
    EXPECT_FALSE(why.empty());
}

TEST(WaveFile, TonesAndSilenceInEveryPcmLayout) {
    for (kt::WaveFormat f : {kt::PcmFormat(8000, 1, 8), kt::PcmFormat(22050, 2, 16)}) {
        kt::Bytes tone = kt::Tone(f, 440, 0.25);
        // The division drops half frames: 22050 / 4 is 5512 frames, or 22048 bytes at 4 bytes a
        // frame.
        EXPECT_EQ(tone.size(), size_t(f.rate / 4) * f.blockAlign);
        EXPECT_EQ(kt::Silence(f, 0.5).size(), size_t(f.rate / 2) * f.blockAlign);
        // 8-bit PCM is unsigned with its middle at 0x80; 16-bit is signed, so silence is zero.
        EXPECT_EQ(kt::Silence(f, 0.1)[0], f.bits == 8 ? 0x80 : 0x00);
    }
}

}  // namespace

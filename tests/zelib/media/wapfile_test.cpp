// The sound pack reader on packs made by the builder, in every chunk order, and on
// damaged packs made byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/soundpack_writer.h"
#include "media/wapfile.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace hl = plat::headless;

namespace {

// Byte i is start + i modulo 256, so the right value at any offset can be worked out: Ramp(100, 1)
// holds 97 at offset 96. Two entries with different starts cannot be mistaken for each other.
kt::Bytes Ramp(size_t n, int start) {
    kt::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = kt::Bytes::value_type((start + i) & 0xFF);
    return b;
}

// Lengths of 100, 50 and 10 bytes put the second entry's samples at offset 100. The first and
// third entries share one format, and the last two names differ only in letter case, which the
// lookup tests depend on.
kt::SoundPackDesc TwoFormatPack() {
    kt::SoundPackDesc pack;
    pack.entries.push_back({"soundeffect\\combatsound\\selected.WAV", kt::PcmFormat(22050, 1, 16), Ramp(100, 1)});
    pack.entries.push_back({"soundeffect\\step.wav", kt::PcmFormat(11025, 2, 8), Ramp(50, 7)});
    pack.entries.push_back({"SOUNDEFFECT\\STEP.WAV", kt::PcmFormat(22050, 1, 16), Ramp(10, 99)});
    return pack;
}

class WapFile : public testing::Test {
protected:
    void SetUp() override { hl::ClearDebugOutput(); }
    // Runs after a failed ASSERT too, so the pack is closed before the scratch folder goes away.
    void TearDown() override { reader.Close(); }
    void Write(const kt::Bytes& bytes, const char* name = "pack.gd") {
        testsupport::WriteBytes(name, std::string(bytes.begin(), bytes.end()));
    }
    testsupport::ScratchDir dir;
    CWAPFile reader;
};

TEST_F(WapFile, ReadsTheSameInEveryChunkOrder) {
    // Each chunk comes first once, so the reader has to find chunks by their id and not by their
    // position.
    const std::vector<std::vector<std::string>> orders = {
        {"FOMT", "INDE", "DATA"}, {"DATA", "INDE", "FOMT"}, {"INDE", "DATA", "FOMT"}};
    for (const auto& order : orders) {
        kt::SoundPackDesc pack = TwoFormatPack();
        pack.chunkOrder = order;
        Write(kt::MakeSoundPack(pack));
        ASSERT_TRUE(reader.Open("PACK.GD")) << "names go through the resolver";
        WAPCHUNKHEADER h;
        ASSERT_TRUE(reader.ReadIndexHeader(&h));
        EXPECT_EQ(h.dwCount, 3u);
        // Three 32-bit fields (offset, length, format number) take 12 bytes and the name takes
        // 256, which makes 268.
        EXPECT_EQ(h.dwRecordSize, 268u);
        EXPECT_EQ(std::memcmp(h.szID, "INDE", 4), 0);

        WAPINDEX index;
        ASSERT_TRUE(reader.ReadIndex(1, &index));
        // The first entry's 100 bytes come before it. The value is the same in every chunk order,
        // so it counts from the start of the sample data and not from the start of the file.
        EXPECT_EQ(index.dwOffset, 100u);
        EXPECT_EQ(index.dwLength, 50u);
        EXPECT_EQ(index.dwFormat, 1u);
        EXPECT_STREQ(index.szName, "soundeffect\\step.wav");

        WAVEFORMATEX f;
        ASSERT_TRUE(reader.ReadFormat(index.dwFormat, &f));
        EXPECT_EQ(f.wFormatTag, 1);
        EXPECT_EQ(f.nChannels, 2);
        EXPECT_EQ(f.nSamplesPerSec, 11025u);
        // 11025 samples a second times 2 channels times 1 byte gives 22050; one sample for both
        // channels is the block of 2 bytes.
        EXPECT_EQ(f.nAvgBytesPerSec, 22050u);
        EXPECT_EQ(f.nBlockAlign, 2);
        EXPECT_EQ(f.wBitsPerSample, 8);
        EXPECT_EQ(f.cbSize, 0);

        kt::Bytes got(50);
        ASSERT_TRUE(reader.ReadData(1, 0, 50, got.data()));
        EXPECT_EQ(got, Ramp(50, 7)) << "the entry's samples exactly";
        kt::Bytes part(4);
        // The last four bytes of entry 0: 96 + 4 ends exactly at its length of 100, the largest
        // range that may succeed.
        ASSERT_TRUE(reader.ReadData(0, 96, 4, part.data()));
        EXPECT_EQ(part, kt::Bytes({97, 98, 99, 100}));
        // Open refuses while a pack is still open, so the next round needs this.
        reader.Close();
    }
}

TEST_F(WapFile, FindsNamesWithoutRegardToCaseFirstOneWins) {
    Write(kt::MakeSoundPack(TwoFormatPack()));
    ASSERT_TRUE(reader.Open("pack.gd"));
    EXPECT_EQ(reader.FindByName("SOUNDEFFECT\\COMBATSOUND\\SELECTED.WAV"), 0u);
    // The third entry matches as well once case is ignored; 1 and not 2 shows that the earlier
    // entry is taken.
    EXPECT_EQ(reader.FindByName("soundeffect\\step.WAV"), 1u);
    // A miss needs a value of its own because 0 is a valid entry number.
    EXPECT_EQ(reader.FindByName("soundeffect\\nothing.wav"), DWORD(WAP_NOENTRY));
}

TEST_F(WapFile, APackWithoutIndexFindsNothing) {
    kt::SoundPackDesc pack = TwoFormatPack();
    // A chunk left out of the order is not written at all.
    pack.chunkOrder = {"FOMT", "DATA"};
    Write(kt::MakeSoundPack(pack));
    ASSERT_TRUE(reader.Open("pack.gd"));
    EXPECT_EQ(reader.FindByName("soundeffect\\step.wav"), DWORD(WAP_NOENTRY));
    EXPECT_FALSE(reader.FindChunk("INDE", TRUE)) << "the search ends at the end of the file";
    WAPINDEX index{};
    EXPECT_FALSE(reader.ReadIndex(0, &index));
    // A search that ran to the end of the file must not stop a later one from finding a chunk that
    // is there.
    EXPECT_TRUE(reader.FindChunk("DATA", FALSE));
}

TEST_F(WapFile, ASecondOpenFailsAndKeepsTheFirstPack) {
    Write(kt::MakeSoundPack(TwoFormatPack()));
    kt::SoundPackDesc other;
    other.entries.push_back({"other.wav", kt::PcmFormat(8000, 1, 8), Ramp(8, 0)});
    Write(kt::MakeSoundPack(other), "other.gd");
    ASSERT_TRUE(reader.Open("pack.gd"));
    EXPECT_FALSE(reader.Open("other.gd"));
    EXPECT_NE(hl::DebugOutput().find("CWAPFile Open Error (0) : Did not close LXW file previously!\n"), std::string::npos);
    // Only the first pack holds this name, so the refused Open left its index in use.
    EXPECT_EQ(reader.FindByName("soundeffect\\step.wav"), 1u);
    reader.Close();

    EXPECT_FALSE(reader.Open("missing.gd"));
    EXPECT_NE(hl::DebugOutput().find("CWAPFile Open Error (1) : WAP file not found : missing.gd\n"), std::string::npos);
    WAPCHUNKHEADER h;
    EXPECT_FALSE(reader.ReadIndexHeader(&h)) << "reads on a closed reader fail";
    EXPECT_EQ(reader.FindByName("other.wav"), DWORD(WAP_NOENTRY));
}

// A pack put together by hand: records of other sizes than the players keep, an index
// record for each name (each entry the same four bytes), `count` claimed.
kt::Bytes HandPack(uint32_t indexRecordSize, uint32_t formatRecordSize, uint32_t count,
                   const std::vector<std::string>& names) {
    kt::Bytes out;
    kt::ByteSink s(out);
    // Seven characters and the terminating zero make up the 8 bytes.
    s.Raw("HEADER!", 8);
    s.Raw("FOMT", 4);
    // After its id, each chunk states its body size, its record count and its record size, 16
    // bytes of header in all.
    s.U32(formatRecordSize);
    s.U32(1);
    s.U32(formatRecordSize);
    kt::Bytes fmt;
    kt::ByteSink f(fmt);
    kt::PutFormatRecord(f, kt::PcmFormat(22050, 1, 16));
    // Cuts as well as pads: 20 adds two 0xEE bytes after the 18 real ones, while 14 drops the bits
    // per sample and the extra size.
    fmt.resize(formatRecordSize, 0xEE);
    s.Raw(fmt);
    s.Raw("INDE", 4);
    // The body size follows the names really written, while the count below is whatever the caller
    // claims, so the two can disagree.
    s.U32(indexRecordSize * uint32_t(names.size()));
    s.U32(count);
    s.U32(indexRecordSize);
    for (const std::string& name : names) {
        kt::Bytes rec;
        kt::ByteSink r(rec);
        r.U32(0);
        r.U32(4);
        r.U32(0);
        r.Raw(name.data(), name.size());
        // Zeros fill what the name leaves free. In a 300-byte record a 288-letter name fills
        // everything after the first 12 bytes, so no terminator is stored.
        rec.resize(indexRecordSize, 0);
        s.Raw(rec);
    }
    s.Raw("DATA", 4);
    s.U32(4);
    s.U32(0);
    // Bytes 12 to 15 of this header. In a 16-byte index record the name sits at the same place, so
    // running past the index would meet an empty name here.
    s.U32(0);
    s.Raw("\x01\x02\x03\x04", 4);
    return out;
}

TEST_F(WapFile, RecordsAreBoundedToWhatTheReaderHolds) {
    // A 300-byte index record whose name fills it: the name is cut and terminated.
    Write(HandPack(300, 20, 1, {std::string(288, 'x')}));
    ASSERT_TRUE(reader.Open("pack.gd"));
    WAPINDEX index;
    // A non-zero fill makes any byte that the reader fails to set show up in the checks below.
    std::memset(&index, 0x55, sizeof index);
    ASSERT_TRUE(reader.ReadIndex(0, &index));
    // 255 letters and the terminator fill the 256 bytes of the name.
    EXPECT_EQ(std::strlen(index.szName), 255u);
    EXPECT_EQ(index.dwLength, 4u);
    WAVEFORMATEX f;
    ASSERT_TRUE(reader.ReadFormat(0, &f)) << "a longer format record is cut to 18 bytes";
    EXPECT_EQ(f.nSamplesPerSec, 22050u);
    // The extra size is the last field within the 18 bytes, so the 0xEE padding behind it must not
    // reach it.
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_FALSE(reader.ReadIndex(1, &index)) << "entry beyond the count";
    EXPECT_FALSE(reader.ReadFormat(1, &f)) << "format beyond the table";
    kt::Bytes data(5);
    // 1 + 4 passes the entry's 4 bytes, while 1 + 3 on the next line ends exactly there.
    EXPECT_FALSE(reader.ReadData(0, 1, 4, data.data())) << "beyond the entry's length";
    EXPECT_TRUE(reader.ReadData(0, 1, 3, data.data()));
    reader.Close();

    // Short records are zero-filled.
    Write(HandPack(16, 14, 1, {"ab"}));
    ASSERT_TRUE(reader.Open("pack.gd"));
    std::memset(&index, 0x55, sizeof index);
    ASSERT_TRUE(reader.ReadIndex(0, &index));
    EXPECT_STREQ(index.szName, "ab");
    // The record has only 4 name bytes, so this position can be zero only if the reader clears the
    // rest of the name itself.
    EXPECT_EQ(index.szName[200], 0);
    std::memset(&f, 0x55, sizeof f);
    ASSERT_TRUE(reader.ReadFormat(0, &f));
    // The 14 stored bytes end just before this field.
    EXPECT_EQ(f.wBitsPerSample, 0);
    EXPECT_EQ(f.cbSize, 0);

    // An index whose count claims more records than its body holds.
    reader.Close();
    Write(HandPack(268, 18, 1000, {"ab"}));
    ASSERT_TRUE(reader.Open("pack.gd"));
    EXPECT_TRUE(reader.ReadIndex(0, &index));
    // Record 1 is below the claimed 1000 but starts where the one-record body ends, so the body
    // size limits the reads as well as the count.
    EXPECT_FALSE(reader.ReadIndex(1, &index));
    EXPECT_EQ(reader.FindByName("zz"), DWORD(WAP_NOENTRY));
}

TEST_F(WapFile, FindsNamesInRecordsOfAnySize) {
    // Longer records than the reader keeps (the rest of each is skipped), shorter ones
    // (zero-filled), and a count above the records the body holds.
    const struct {
        uint32_t recordSize, count;
        const char* find;
        DWORD want;
    } cases[] = {
        {300, 3, "THIRD.wav", 2}, {300, 3, "second.wav", 1}, {16, 3, "cd", 1}, {16, 3, "ef", 2},
        {268, 9, "third.wav", 2}, {268, 9, "fourth.wav", DWORD(WAP_NOENTRY)}, {268, 2, "third.wav", DWORD(WAP_NOENTRY)},
        // The data chunk's header after the body, read as a record, would hold an empty name.
        {16, 9, "", DWORD(WAP_NOENTRY)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recordSize) + " " + c.find);
        // A 16-byte record leaves 4 bytes for the name, so these cases use two-letter names that
        // still end in a zero.
        const bool shortRecords = c.recordSize < 20;
        Write(HandPack(c.recordSize, 18, c.count,
                       shortRecords ? std::vector<std::string>{"ab", "cd", "ef"}
                                    : std::vector<std::string>{"first.wav", "second.wav", "third.wav"}));
        ASSERT_TRUE(reader.Open("pack.gd"));
        // Both limits apply to the search: with a count of 2 the third name is not found though
        // its record is there, and with a count of 9 the search stops after the third.
        EXPECT_EQ(reader.FindByName(c.find), c.want);
        reader.Close();
    }
}

}  // namespace

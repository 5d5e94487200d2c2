// Buffered RIFF I/O: chunk sizes fixed on the way out, pad bytes, searches bounded by the
// parent chunk, and direct work on the I/O buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/mmio.h"
#include "support/scratch_dir.h"

namespace {

// No sizes are given when the chunks are created; each mmioAscend fills in its chunk's size. The
// list holds 4 bytes of type, 8 of header, 3 of data and 1 pad, so 16 (0x10). The RIFF chunk holds
// 4 of type, 24 for the whole list and 10 for the last chunk, so 38 (0x26).
TEST(Mmio, ChunksGetTheirSizesAndPadsAndSearchesStayInTheirParent) {
    testsupport::ScratchDir dir;
    HMMIO h = mmioOpen("Nest.riff", nullptr, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{}, list{}, a{}, b{};
    riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0u);
    list.fccType = mmioFOURCC('i', 'n', 'n', 'r');
    ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), 0u);
    a.ckid = mmioFOURCC('a', 'a', 'a', 'a');
    ASSERT_EQ(mmioCreateChunk(h, &a, 0), 0u);
    ASSERT_EQ(mmioWrite(h, "xyz", 3), 3);
    ASSERT_EQ(mmioAscend(h, &a, 0), 0u);  // size 3 and a pad byte
    // Chunks are closed from the inside out, so the list's size takes in the finished chunk and
    // its pad.
    ASSERT_EQ(mmioAscend(h, &list, 0), 0u);
    b.ckid = mmioFOURCC('b', 'b', 'b', 'b');
    ASSERT_EQ(mmioCreateChunk(h, &b, 0), 0u);
    ASSERT_EQ(mmioWrite(h, "12", 2), 2);
    ASSERT_EQ(mmioAscend(h, &b, 0), 0u);
    ASSERT_EQ(mmioAscend(h, &riff, 0), 0u);
    ASSERT_EQ(mmioClose(h, 0), 0u);
    // The length 46 is explicit because the data contains zero bytes, and the literal is split
    // before "12" so that the digits do not join the hex escape.
    EXPECT_EQ(testsupport::ReadBytes("Nest.riff"),
              std::string("RIFF\x26\0\0\0TESTLIST\x10\0\0\0innraaaa\x03\0\0\0xyz\0bbbb\x02\0\0\x00" "12", 46));

    h = mmioOpen("NEST.RIFF", nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO r{}, l{}, c{};
    r.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmioDescend(h, &r, nullptr, MMIO_FINDRIFF), 0u);
    l.fccType = mmioFOURCC('i', 'n', 'n', 'r');
    ASSERT_EQ(mmioDescend(h, &l, &r, MMIO_FINDLIST), 0u);
    c.ckid = mmioFOURCC('b', 'b', 'b', 'b');
    EXPECT_EQ(mmioDescend(h, &c, &l, MMIO_FINDCHUNK), UINT(MMIOERR_CHUNKNOTFOUND)) << "b lies outside the list";
    // The failed search has moved the file position. The list's data offset points at its type, so
    // 4 bytes further is the header of its first chunk.
    ASSERT_EQ(mmioSeek(h, LONG(l.dwDataOffset + 4), SEEK_SET), LONG(l.dwDataOffset + 4));
    c.ckid = mmioFOURCC('a', 'a', 'a', 'a');
    ASSERT_EQ(mmioDescend(h, &c, &l, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(c.cksize, 3u);
    // Ascending also skips the pad byte, which cksize does not count.
    ASSERT_EQ(mmioAscend(h, &c, 0), 0u);
    ASSERT_EQ(mmioAscend(h, &l, 0), 0u);
    c.ckid = mmioFOURCC('b', 'b', 'b', 'b');
    ASSERT_EQ(mmioDescend(h, &c, &r, MMIO_FINDCHUNK), 0u);
    char two[3] = {};
    EXPECT_EQ(mmioRead(h, two, 2), 2);
    EXPECT_STREQ(two, "12");
    EXPECT_EQ(mmioRead(h, two, 2), 0) << "the end of the file";
    mmioClose(h, 0);
    EXPECT_EQ(mmioOpen("missing.riff", nullptr, MMIO_READ), nullptr);
}

TEST(Mmio, TheBufferCanBeFilledAndDrainedDirectly) {
    testsupport::ScratchDir dir;
    MMIOINFO small{};
    small.cchBuffer = 16;  // a small buffer, so writes and reads cross it often
    HMMIO h = mmioOpen("direct.bin", &small, MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    MMIOINFO info{};
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    for (int i = 0; i < 100; ++i) {
        // The 16-byte buffer fills up before bytes 16, 32, 48, 64, 80 and 96, and each time
        // mmioAdvance writes it out. Without MMIO_DIRTY it would not know that the buffer had
        // changed.
        if (info.pchNext == info.pchEndWrite) {
            info.dwFlags |= MMIO_DIRTY;
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_WRITE), 0u);
        }
        *info.pchNext++ = char('A' + i % 26);
    }
    info.dwFlags |= MMIO_DIRTY;
    // Hands the moved pchNext back, so that the last 4 bytes, still only in the buffer, count as
    // written.
    ASSERT_EQ(mmioSetInfo(h, &info, 0), 0u);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), 100);
    ASSERT_EQ(mmioSeek(h, 50, SEEK_SET), 50);
    ASSERT_EQ(mmioWrite(h, "**", 2), 2);  // overwrite in the middle
    ASSERT_EQ(mmioSeek(h, 0, SEEK_SET), 0);
    std::string got;
    // The seeks and the write have moved the buffer on, so the pointers are fetched anew.
    ASSERT_EQ(mmioGetInfo(h, &info, 0), 0u);
    for (;;) {
        if (info.pchNext == info.pchEndRead) {
            ASSERT_EQ(mmioAdvance(h, &info, MMIO_READ), 0u);
            // Still nothing to read after an advance means the end of the file.
            if (info.pchNext == info.pchEndRead) break;
        }
        got.push_back(*info.pchNext++);
    }
    mmioSetInfo(h, &info, 0);
    mmioClose(h, 0);
    ASSERT_EQ(got.size(), 100u);
    // Offset 48 is 'W' (48 % 26 = 22); the stars replace 'Y' and 'Z' at 50 and 51, and the
    // alphabet starts again at 52.
    EXPECT_EQ(got.substr(48, 6), "WX**AB");
    EXPECT_EQ(testsupport::ReadBytes("direct.bin"), got);
}

}  // namespace

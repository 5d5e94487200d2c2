// Bitmap packs and plain bitmap files read back as 24-bit bottom-up rows, on files made
// by the data builders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/bmp_file.h"
#include "lib/bmppack_writer.h"
#include "platform/headless.h"
#include "core/cbmppak.h"
#include "support/scratch_dir.h"

namespace {

namespace hl = plat::headless;
using testsupport::ScratchDir;

// A picture whose every pixel is told apart: red = x, green = y, blue = 100 + x + y.
kt::Picture Numbered(int w, int h) {
    kt::Picture p(w, h);
    // Steps of 8 keep neighbouring pixels different even after a 16-bit store drops the low three
    // bits. The values must stay within a byte; the largest here is blue 100 + 8 * 7 = 156 in the
    // 5x4 picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.At(x, y) = kt::Rgb{uint8_t(8 * x), uint8_t(8 * y), uint8_t(100 + 8 * (x + y))};
    return p;
}

void Write(const std::string& path, const kt::Bytes& bytes) {
    testsupport::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// Checks the reader's rows against the picture (bottom row first, BGR, rows of 4n bytes);
// `shift` drops the low bits a 16-bit store lost.
void ExpectRows(const BYTE* rows, const kt::Picture& p, int shift = 0) {
    // A failed ASSERT ends only this helper; the calling test goes on with its next line.
    ASSERT_NE(rows, nullptr);
    int stride = CBmpPak::RowBytes(p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Picture row y is stored as row height - 1 - y. In a 3x2 picture with rows of 12
            // bytes, pixel (1, 0) begins at byte 1 * 12 + 3 = 15.
            const BYTE* px = rows + (p.height - 1 - y) * stride + 3 * x;
            kt::Rgb c = p.At(x, y);
            // Shifting down and back up clears the low bits: with a shift of 3, blue 100 becomes
            // 96. With 0 the value is compared exactly.
            ASSERT_EQ(px[0], c.b >> shift << shift) << x << "," << y;
            ASSERT_EQ(px[1], c.g >> shift << shift) << x << "," << y;
            ASSERT_EQ(px[2], c.r >> shift << shift) << x << "," << y;
        }
}

// Each test finds a Pack.GD of three entries: two of 24 bits at index 0 and 1, and a 16-bit one at
// index 2.
class BmpPak : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        kt::BmpPackDesc pack;
        pack.entries.push_back({"Pictures\\Title\\Logo.bmp", Numbered(3, 2)});
        pack.entries.push_back({"Frame0.bmp", Numbered(5, 4)});
        pack.entries.push_back({"Hi.bmp", Numbered(4, 3), 16});
        Write("Pack.GD", kt::MakeBmpPack(pack));
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(BmpPak, FindsPicturesByNameInAnyCaseAndByIndex) {
    CBmpPak pak;
    // The pack's own file name is matched in any case too, and IsPackage returns the number of
    // entries, not just yes or no.
    pak.SetPak("pack.gd");
    EXPECT_EQ(pak.IsPackage(), 3);

    struct Case {
        const char* name;
        int index;
        int w, h;
    } cases[] = {{"Pictures\\Title\\Logo.bmp", 0, 3, 2}, {"PICTURES\\title\\logo.BMP", 0, 3, 2}, {"frame0.bmp", 1, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are not freed here, and they are checked before the next load on the same
        // object.
        BYTE* rows = pak.LoadBmp(c.name);
        EXPECT_EQ(pak.GetWidth(), c.w);
        EXPECT_EQ(pak.GetHeight(), c.h);
        EXPECT_EQ(pak.GetBpp(), 24);
        ExpectRows(rows, Numbered(c.w, c.h));
        ExpectRows(pak.LoadBmp(c.index), Numbered(c.w, c.h));
    }
    EXPECT_EQ(CBmpPak::RowBytes(3), 12);  // a 3-pixel row is padded to 12 bytes

    const BMPPAK_Entry* e = pak.GetEntry(1);
    ASSERT_NE(e, nullptr);
    // The table keeps the name as it was written; only the search ignores case.
    EXPECT_STREQ(e->szName, "Frame0.bmp");
    EXPECT_EQ(e->nWidth, 5);
}

TEST_F(BmpPak, SixteenBitEntriesComeBackAsTwentyFourBit) {
    CBmpPak pak;
    pak.SetPak("Pack.GD");
    // The shift of 3 allows for the bits lost in the 16-bit store. The depth reported afterwards
    // is that of the rows handed out, not of the entry.
    ExpectRows(pak.LoadBmp("hi.bmp"), Numbered(4, 3), 3);
    EXPECT_EQ(pak.GetBpp(), 24);
}

TEST_F(BmpPak, FailuresGiveNullAndTheirText) {
    CBmpPak pak;
    pak.SetPak("Pack.GD");
    // A load that works comes first, so each null below also shows that the earlier picture is not
    // handed out again.
    ASSERT_NE(pak.LoadBmp("Frame0.bmp"), nullptr);
    struct Case {
        const char* pak;
        const char* name;  // null: by index 3 (the entry count)
        const char* text;
    } cases[] = {
        {"Pack.GD", "Missing.bmp", "找不到需要的bmp文件"},
        {"Pack.GD", nullptr, "输入的 ID 非法"},
        {"Nothing.GD", "Frame0.bmp", "BmpPackage file was not found"},
        {"Plain.bmp", "Frame0.bmp", "不是一个bmp打包文件"},
    };
    // A valid bitmap but not a pack, so the file opens and the refusal comes from its contents.
    Write("Plain.bmp", kt::MakeBmp(Numbered(2, 2)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        hl::ClearDebugOutput();
        pak.SetPak(c.pak);
        // With three entries the valid indexes are 0 to 2, so 3 is the first one past the end.
        EXPECT_EQ(c.name ? pak.LoadBmp(c.name) : pak.LoadBmp(3), nullptr);
        EXPECT_NE(hl::DebugOutput().find(c.text), std::string::npos) << hl::DebugOutput();
    }
    // With no pack set there is nothing to index, and the entry count falls back to 0.
    pak.SetPak(nullptr);
    EXPECT_EQ(pak.LoadBmp(0), nullptr);
    EXPECT_EQ(pak.IsPackage(), 0);
}

TEST_F(BmpPak, PlainBitmapFilesInEveryRowOrderAndDepth) {
    // No pack is set in this test, so LoadBmp takes the name as a bitmap file on disk.
    CBmpPak pak;
    kt::Picture p = Numbered(3, 5);
    Write("Up.bmp", kt::MakeBmp(p));
    // A top-down bitmap stores its height as a negative number. The reader turns the rows round,
    // so they compare like the bottom-up ones and the height comes back as 5.
    Write("Down.bmp", kt::MakeBmp(p, 24, true));
    Write("Hi.bmp", kt::MakeBmp(p, 16));
    ExpectRows(pak.LoadBmp("up.BMP"), p);
    EXPECT_EQ(pak.GetWidth(), 3);
    EXPECT_EQ(pak.GetHeight(), 5);
    ExpectRows(pak.LoadBmp("Down.bmp"), p);
    EXPECT_EQ(pak.GetHeight(), 5);
    ExpectRows(pak.LoadBmp("Hi.bmp"), p, 3);
}

TEST_F(BmpPak, DamagedSizesAreRefused) {
    // Pack entries and files whose size is zero, negative, absurd or past the file's end.
    auto packWith = [](int32_t w, int32_t h) {
        // Only the size in the table is changed; the file still holds the rows of a 2x2 picture.
        kt::BmpPackDesc d;
        d.entries.push_back({"A.bmp", Numbered(2, 2)});
        kt::Bytes b = kt::MakeBmpPack(d);
        std::memcpy(&b[92 + 256], &w, 4);
        std::memcpy(&b[92 + 260], &h, 4);
        return b;
    };
    CBmpPak pak;
    pak.SetPak("Bad.GD");
    // 100000 x 100000 needs 300000 * 100000 bytes, more than 32 bits can count. 64 x 64 is an
    // ordinary size, but its 192 * 64 = 12288 bytes run past the end of this small file.
    for (auto [w, h] : {std::pair{0, 2}, {2, -2}, {-1, 2}, {100000, 100000}, {64, 64}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Write("Bad.GD", packWith(w, h));
        EXPECT_EQ(pak.LoadBmp("A.bmp"), nullptr);
        EXPECT_EQ(pak.LoadBmp(0), nullptr);
    }
    kt::Bytes eight = kt::MakeBmp(Numbered(2, 2));
    // Byte 28 of a bitmap file is the low byte of its bits per pixel, so the 24-bit file now
    // claims 8.
    eight[28] = 8;
    Write("Eight.bmp", eight);
    // Clearing the pack name makes the next LoadBmp look for a file instead of an entry of Bad.GD.
    pak.SetPak(nullptr);
    hl::ClearDebugOutput();
    EXPECT_EQ(pak.LoadBmp("Eight.bmp"), nullptr);
    EXPECT_NE(hl::DebugOutput().find("8 bits per pixel"), std::string::npos);
}

// The whole-pack check reads only the table: count at 84, data base at 88, entries of 276
// bytes from 92 with width, height, depth and row offset at 256, 260, 264 and 268.
TEST_F(BmpPak, APackIsWholeOnlyWhenEveryEntryReads) {
    kt::BmpPackDesc d;
    d.entries.push_back({"A.bmp", Numbered(2, 2)});
    d.entries.push_back({"B.bmp", Numbered(3, 2)});
    const kt::Bytes good = kt::MakeBmpPack(d);
    // The bytes are taken by value, so each case damages its own copy and the good pack stays
    // intact for the next.
    auto put = [](kt::Bytes b, size_t at, int32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // The damage goes into the second entry, at byte 368, so a check that stopped after a sound
    // first entry would be caught. A count of 3 would need a table reaching to 92 + 3 * 276 = 920.
    const size_t second = 92 + 276;
    struct Case {
        const char* what;
        kt::Bytes bytes;
        bool whole;
    } cases[] = {
        {"as built", good, true},
        {"cut inside the last rows", kt::Bytes(good.begin(), good.end() - 1), false},
        {"cut inside the table", kt::Bytes(good.begin(), good.begin() + 92 + 276 + 100), false},
        {"no entries", put(good, 84, 0), false},
        {"more entries than the table holds", put(good, 84, 3), false},
        {"an 8-bit entry", put(good, second + 264, 8), false},
        {"a zero width", put(good, second + 256, 0), false},
        {"rows before the file", put(good, second + 268, -100000), false},
        {"rows past its end", put(good, second + 268, 1 << 20), false},
        {"not a pack", kt::MakeBmp(Numbered(2, 2)), false},
        {"empty", kt::Bytes{}, false},
    };
    CBmpPak pak;
    pak.SetPak("Whole.GD");
    for (const Case& c : cases) {
        // The file is replaced under the same name without another SetPak, so IsWhole has to judge
        // the file as it is now, not what an earlier call read.
        Write("Whole.GD", c.bytes);
        EXPECT_EQ(pak.IsWhole(), c.whole) << c.what;
    }
    pak.SetPak("Nothing.GD");
    EXPECT_FALSE(pak.IsWhole());
}

// BMP files, ".GD" bitmap packs, animation packs and bitmap bags, checked at the offsets
// their readers use.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/anipack_writer.h"
#include "lib/bmp_file.h"
#include "lib/bmpbag_writer.h"
#include "lib/bmppack_writer.h"
#include "core/cbmppak.h"

using namespace kt_test;

namespace {

// 3x2 picture with a distinct colour per pixel: (x, y) -> (10x+y, 100+x, 200+y).
kt::Picture Sample(int w = 3, int h = 2) {
    // Each channel carries a coordinate: red mixes both, green holds only x, blue only y. A
    // swapped channel, a flipped row or a shifted column therefore shows up as a wrong number at a
    // known offset.
    kt::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
                          static_cast<std::uint8_t>(200 + y)};
    return p;
}

}  // namespace

// The size field must equal the real length (54 bytes of headers plus 24 of rows), and the pixel
// offset must point just past the headers.
TEST(BmpFile, HeadersAndBottomUpPaddedRows) {
    const kt::Picture pic = Sample();
    const kt::Bytes f = kt::MakeBmp(pic);
    ASSERT_EQ(f.size(), 54u + 12 * 2);  // 3 pixels * 3 bytes padded to 12
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(I32(f, 2), 78);
    EXPECT_EQ(I32(f, 10), 54);
    EXPECT_EQ(I32(f, 14), 40);
    EXPECT_EQ(I32(f, 18), 3);
    EXPECT_EQ(I32(f, 22), 2);
    EXPECT_EQ(U16(f, 28), 24);
    EXPECT_EQ(I32(f, 30), 0);
    // First stored row is the bottom picture row (y = 1), blue-green-red.
    EXPECT_EQ(f[54], 201);
    // Pixel (0, 1) is (1, 100, 201), so its bytes in file order are 201, 100, 1.
    EXPECT_EQ(f[55], 100);
    EXPECT_EQ(f[56], 1);
    EXPECT_EQ(f[54 + 9], 0);  // padding
    // Skips the 12-byte bottom row and two whole pixels, then takes the third byte: red of (2, 0)
    // is 10 * 2 + 0 = 20.
    EXPECT_EQ(f[54 + 12 + 3 * 2 + 2], 20);  // top row, x = 2, red
}

TEST(BmpFile, SixteenBitRowsAre555Words) {
    kt::Picture pic(1, 1, {255, 0, 0});
    const kt::Bytes f = kt::MakeBmp(pic, 16);
    EXPECT_EQ(U16(f, 28), 16);
    // One 2-byte pixel is still padded to a 4-byte row.
    ASSERT_EQ(f.size(), 54u + 4);
    // Full red is 31 in the top five used bits: 31 << 10 = 0x7C00.
    EXPECT_EQ(U16(f, 54), 0x7C00);
}

TEST(BmpFile, DecodeReadsBackEitherDepthAndRowOrder) {
    const kt::Picture pic = Sample(5, 3);
    for (bool topDown : {false, true}) {
        kt::Picture back;
        std::string err;
        ASSERT_TRUE(kt::DecodeBmp(kt::MakeBmp(pic, 24, topDown), back, err)) << err;
        EXPECT_EQ(back.pixels, pic.pixels);
        // A top-down file is marked by a negative height. The decoder has to take its absolute
        // value and leave the rows in stored order, so both orders give the same picture.
        if (topDown) {
            EXPECT_LT(I32(kt::MakeBmp(pic, 24, true), 22), 0);
        }
    }
    // The channels are multiples of 8 (31 * 8, 16 * 8, 1 * 8), so cutting them to five bits loses
    // nothing. An exact match also requires the decoder to widen by a plain shift: repeating the
    // high bits would turn 248 into 255.
    kt::Picture grey(2, 2, {248, 128, 8});
    kt::Picture back;
    std::string err;
    ASSERT_TRUE(kt::DecodeBmp(kt::MakeBmp(grey, 16), back, err));
    EXPECT_EQ(back.pixels, grey.pixels);

    kt::Bytes shortFile = kt::MakeBmp(pic);
    // A single missing byte at the end must be enough for refusal, so no picture is accepted with
    // an incomplete last row.
    shortFile.resize(shortFile.size() - 1);
    EXPECT_FALSE(kt::DecodeBmp(shortFile, back, err));
}

// The layout is a 92-byte header, one 276-byte entry per picture, then the pixel data. Offsets in
// the entries count from the data's start, which the header gives at 88, not from the start of the
// file.
TEST(BmpPack, HeaderEntriesAndRowsAtDocumentedOffsets) {
    kt::BmpPackDesc pack;
    pack.entries.push_back({"Pictures\\a.bmp", Sample(), 24});
    pack.entries.push_back({"b.BMP", Sample(2, 1), 24});
    const kt::Bytes f = kt::MakeBmpPack(pack);

    EXPECT_EQ(Text(f, 0, 20), "BmpPackage");
    EXPECT_EQ(I32(f, 84), 2);
    const std::int32_t base = I32(f, 88);
    EXPECT_EQ(base, 92 + 2 * 276);

    // Rows are padded to 4 bytes as in a BMP: 3 pixels take 9 bytes, stored as 12, and 2 pixels
    // take 6, stored as 8.
    const std::size_t rowBytes[] = {12, 8};
    const int widths[] = {3, 2}, heights[] = {2, 1};
    const char* names[] = {"Pictures\\a.bmp", "b.BMP"};
    for (int i = 0; i < 2; ++i) {
        const std::size_t e = 92 + i * 276;
        std::vector<std::uint8_t> name(f.begin() + e, f.begin() + e + 256);
        // Names are scrambled by XOR with a key that grows by one per byte and wraps at 256.
        // Applying the same XOR again restores the text. The whole 256-byte field is covered, so
        // the bytes after the name must also decode to zero.
        for (int k = 0; k < 256; ++k) name[k] ^= static_cast<std::uint8_t>(k + CBmpPak::kNameKey);
        EXPECT_EQ(Text(name, 0, 256), names[i]);
        EXPECT_EQ(name[255], 0);  // the padding is scrambled zeros
        EXPECT_EQ(I32(f, e + 256), widths[i]);
        EXPECT_EQ(I32(f, e + 260), heights[i]);
        EXPECT_EQ(I32(f, e + 264), 24);
        const std::int32_t off = I32(f, e + 268);
        // The second picture starts right after the first one's two 12-byte rows.
        EXPECT_EQ(off, i == 0 ? 0 : 24);
        EXPECT_LE(base + off + rowBytes[i] * heights[i], f.size());
    }
    EXPECT_EQ(f.size(), static_cast<std::size_t>(base) + 24 + 8);
    // Picture 0 is stored as BMP rows: the bottom row (y = 1) first.
    EXPECT_EQ(f[base + 2], 1);      // red of (0, 1)
    EXPECT_EQ(f[base + 12 + 2], 0); // red of (0, 0)
}

TEST(BmpPack, RefusesWhatTheReaderCouldNotRead) {
    // The name is refused for its length: 256 characters fill the field and leave no room for the
    // terminating zero. The other two entries have usable names and fail on a picture without
    // pixels and on a depth of 8 bits.
    const struct {
        kt::BmpPackEntry entry;
    } cases[] = {
        {{std::string(256, 'n'), Sample(), 24}},
        {{"empty", kt::Picture(), 24}},
        {{"depth", Sample(), 8}},
    };
    for (const auto& c : cases) {
        kt::BmpPackDesc pack;
        pack.entries.push_back(c.entry);
        // Only the start of the name is printed, which keeps the 256-character case readable.
        EXPECT_THROW(kt::MakeBmpPack(pack), std::invalid_argument) << c.entry.name.substr(0, 10);
    }
}

// A 136-byte header is followed by records of a fixed 996 bytes. Inside a record the per-frame
// numbers sit in two separate arrays: one integer per frame from 136, and x, y pairs from 340.
// Their spans, 200 and 400 bytes, hold 50 frames each, whatever number the animation uses.
TEST(AniPack, RecordAtDocumentedOffsets) {
    kt::AnimationDesc ani;
    ani.name = "PressStart";
    ani.framesPerSecond = 8;
    ani.colorKey = {0x11, 0x22, 0x33};
    ani.bitmapPack = "Programm.GD";
    ani.framePrefix = "Press";
    ani.frames = {{Sample(), 0, 1, 2}, {Sample(), -1, 3, 4}, {Sample(), 300, -5, 6}};
    // The copy differs in name, has no bitmap pack and keeps one frame. Its record must still take
    // the full 996 bytes, and an empty pack name is accepted.
    kt::AnimationDesc second = ani;
    second.name = "GAMEOVER";
    second.bitmapPack.clear();
    second.frames.resize(1);
    const kt::Bytes f = kt::MakeAniPack({{ani, second}});

    ASSERT_EQ(f.size(), 136u + 2 * 996);
    EXPECT_EQ(Text(f, 0, 64), "Advance Bitmap Animation Package");
    EXPECT_EQ(I32(f, 132), 2);
    const std::size_t r = 136;
    EXPECT_EQ(Text(f, r, 128), "PressStart");
    EXPECT_EQ(I32(f, r + 128), 3);
    EXPECT_EQ(I32(f, r + 132), 8);
    EXPECT_EQ(I32(f, r + 136), 0);
    EXPECT_EQ(I32(f, r + 140), -1);
    EXPECT_EQ(I32(f, r + 144), 300);
    // The slot after the last used frame stays zero.
    EXPECT_EQ(I32(f, r + 148), 0);
    // The colour key is stored with red in the lowest byte, so 0x11, 0x22, 0x33 reads back as
    // 0x00332211.
    EXPECT_EQ(I32(f, r + 336), 0x00332211);
    EXPECT_EQ(I32(f, r + 340), 1);
    EXPECT_EQ(I32(f, r + 344), 2);
    // Pairs are 8 bytes apart, so frame 2 starts 16 bytes into the array. Its x of -5 shows that
    // the values are signed.
    EXPECT_EQ(I32(f, r + 340 + 16), -5);
    EXPECT_EQ(I32(f, r + 340 + 20), 6);
    EXPECT_EQ(Text(f, r + 740, 128), "Programm.GD");
    EXPECT_EQ(Text(f, r + 868, 128), "Press");
    EXPECT_EQ(Text(f, r + 996, 128), "GAMEOVER");
    EXPECT_EQ(I32(f, r + 996 + 128), 1);
    EXPECT_EQ(Text(f, r + 996 + 740, 128), "");
}

TEST(AniPack, FramePicturesAreNamedAsTheGameAsks) {
    kt::AnimationDesc ani;
    ani.name = "QETT000";
    ani.framePrefix = "QETT000_";
    // Eleven frames take the index to two digits, which shows that it is written without leading
    // zeros. Each frame has its own width, so entry 10 can be recognised by its width of 11.
    for (int i = 0; i < 11; ++i) ani.frames.push_back({Sample(1 + i, 1)});
    kt::BmpPackDesc pack;
    kt::AddFramePictures(pack, ani);
    ASSERT_EQ(pack.entries.size(), 11u);
    EXPECT_EQ(pack.entries[0].name, "QETT000_0.bmp");
    EXPECT_EQ(pack.entries[10].name, "QETT000_10.bmp");
    EXPECT_EQ(pack.entries[10].picture.width, 11);
}

TEST(AniPack, RefusesRecordsTheGameRejects) {
    kt::AnimationDesc good;
    good.name = "A";
    good.framePrefix = "a";
    good.frames.resize(1, {Sample()});
    // The base record has to be accepted first; otherwise the refusals below could come from
    // something all the variants share.
    EXPECT_NO_THROW(kt::MakeAniPack({{good}}));

    auto noFrames = good;
    noFrames.frames.clear();
    auto tooMany = good;
    // One more than the 50 frames a record has room for.
    tooMany.frames.resize(51);
    auto stopped = good;
    stopped.framesPerSecond = 0;
    auto longName = good;
    // 128 characters fill the name field and leave no place for its terminating zero.
    longName.name = std::string(128, 'x');
    auto noPrefix = good;
    noPrefix.framePrefix.clear();
    for (const auto& bad : {noFrames, tooMany, stopped, longName, noPrefix})
        EXPECT_THROW(kt::MakeAniPack({{bad}}), std::invalid_argument);
}

// A 40-byte header and 284-byte records come before the pixels. Unlike the bitmap pack, the offset
// in a record counts from the start of the file, so the first picture is at 40 + 2 * 284 = 608.
TEST(BmpBag, SixteenBitPicturesCarryBothCopies) {
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\bk.bmp", Sample(), 16});
    bag.pictures.push_back({"true.bmp", Sample(2, 2), 24});
    const kt::Bytes f = kt::MakeBmpBag(bag);

    EXPECT_EQ(Text(f, 0, 16), "BmpBag2.0");
    EXPECT_EQ(I32(f, 20), 2);
    EXPECT_EQ(I32(f, 32), 2 * 284);
    const std::size_t r0 = 40, r1 = 40 + 284;
    EXPECT_EQ(I32(f, r0), 16);
    EXPECT_EQ(I32(f, r0 + 4), 3);
    EXPECT_EQ(I32(f, r0 + 8), 2);
    EXPECT_EQ(Text(f, r0 + 12, 256), "menu\\bk.bmp");
    const std::int32_t at0 = I32(f, r0 + 268);
    EXPECT_EQ(at0, 40 + 2 * 284);
    // Only a lower bound, the 12 bytes of one copy: the test does not fix whether the size counts
    // both.
    EXPECT_GE(I32(f, r0 + 276), 3 * 2 * 2);

    // Top row first, no padding; the 565 copy starts width * height * 2 behind the 555 one.
    const kt::Picture pic = Sample();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::size_t at = at0 + (y * 3 + x) * 2;
            EXPECT_EQ(U16(f, at), kt::ToPixel555(pic.At(x, y)));
            EXPECT_EQ(U16(f, at + 3 * 2 * 2), kt::ToPixel565(pic.At(x, y)));
        }

    EXPECT_EQ(I32(f, r1), 24);
    const std::int32_t at1 = I32(f, r1 + 268);
    // The first picture takes 24 bytes, two copies of 3 * 2 pixels at 2 bytes each.
    EXPECT_EQ(at1, at0 + 24);
    // Rows are not padded here either: 2 pixels * 3 bytes * 2 rows is 12, where a BMP would need
    // 16.
    EXPECT_EQ(I32(f, r1 + 276), 2 * 3 * 2);
    EXPECT_EQ(f.size(), static_cast<std::size_t>(at1) + 12);
    EXPECT_EQ(f[at1 + 3 + 2], 10);  // (1, 0): blue-green-red, red = 10
}

// Low bits are dropped, not rounded: 7 >> 3 and 3 >> 2 are both 0, so (7, 3, 7) becomes black.
// Green keeps six bits in 565 but five in 555, hence 0x07E0 against 0x03E0.
TEST(Pixels, TruncatingConversions) {
    const struct {
        kt::Rgb c;
        std::uint16_t p565, p555;
    } cases[] = {
        {{255, 0, 0}, 0xF800, 0x7C00},
        {{0, 255, 0}, 0x07E0, 0x03E0},
        {{0, 0, 255}, 0x001F, 0x001F},
        {{7, 3, 7}, 0x0000, 0x0000},
        {{255, 255, 255}, 0xFFFF, 0x7FFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kt::ToPixel565(c.c), c.p565);
        EXPECT_EQ(kt::ToPixel555(c.c), c.p555);
    }
    EXPECT_EQ(kt::ToColorRef({1, 2, 3}), 0x00030201u);
}

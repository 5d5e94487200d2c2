// PCX packer and single PCX files, decoded here by the documented run-length scheme.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/pcx_writer.h"

using namespace kt_test;

namespace {

// Decodes `height` lines of `planes` planes from `at`, as the game's decoder does, into
// RGB (true colour) or palette indices. Returns the position after the last line.
std::size_t Decode(const kt::Bytes& f, std::size_t at, int width, int height, int bpl, int planes,
                   std::vector<std::vector<std::uint8_t>>& out) {
    out.assign(planes, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height));
    for (int y = 0; y < height; ++y) {
        int done = 0;
        // One line holds all its planes in turn, each padded to bpl bytes. A run may pass from one
        // plane into the next but must stop at the end of the line.
        while (done < bpl * planes) {
            std::uint8_t b = f.at(at++);
            int count = 1;
            // Two set top bits mark a run: the low six bits are the count, at most 63, and the
            // next byte is the value. A single byte of 0xC0 or more therefore has to be stored as
            // a run of one, 0xC7 as 0xC1 0xC7. Reading through at() makes truncated data throw
            // instead of running past the end.
            if (b >= 0xC0) {
                count = b & 0x3F;
                b = f.at(at++);
            }
            for (int i = 0; i < count; ++i, ++done) {
                EXPECT_LT(done, bpl * planes) << "run crosses the end of line " << y;
                const int plane = done / bpl, x = done % bpl;
                // The failed check above does not stop the loop, so the plane test keeps an
                // overlong run from writing outside the output. The x test drops the padding
                // bytes.
                if (x < width && plane < planes) out[plane][static_cast<std::size_t>(y) * width + x] = b;
            }
        }
    }
    return at;
}

// Exercises the coder in three ways: red changes with every pixel, green is constant along a row,
// and blue is the same everywhere. Blue and green are above 0xC0, so they cannot be stored as
// plain literals.
kt::Picture Gradient(int w, int h) {
    kt::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(200 + y), 0xC7};
    return p;
}

// A mismatch ends only this helper, at the first wrong pixel; the calling test goes on.
void ExpectTrueColour(const std::vector<std::vector<std::uint8_t>>& planes, const kt::Picture& pic) {
    for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
        ASSERT_EQ(planes[0][i], pic.pixels[i].r) << i;
        ASSERT_EQ(planes[1][i], pic.pixels[i].g) << i;
        ASSERT_EQ(planes[2][i], pic.pixels[i].b) << i;
    }
}

}  // namespace

TEST(PcxPacker, IndexAndTrueColourPicture) {
    const kt::Picture pic = Gradient(5, 3);  // odd width: 6 bytes per line
    kt::PcxPackerDesc packer;
    packer.pictures.push_back({"Tex\\Sky.pcx", pic, false});
    const kt::Bytes f = kt::MakePcxPacker(packer);

    ASSERT_GE(f.size(), 128u);
    EXPECT_EQ(f[0], 0x27);
    EXPECT_EQ(I32(f, 4), 1);
    EXPECT_EQ(Text(f, 8 + 4, 256), "Tex\\Sky.pcx");
    // The data starts after an 8-byte header and one 396-byte entry per picture; the offset in the
    // entry counts from there. Each picture opens with three words (width, height, bytes per
    // line), so its lines begin 6 bytes in.
    const std::size_t pos = 8 + 396 + I32(f, 8 + 260);
    const std::int32_t size = I32(f, 8 + 264);
    EXPECT_EQ(I32(f, 8 + 260), 0);
    EXPECT_EQ(U16(f, pos), 5);
    EXPECT_EQ(U16(f, pos + 2), 3);
    EXPECT_EQ(U16(f, pos + 4), 6);
    std::vector<std::vector<std::uint8_t>> planes;
    const std::size_t end = Decode(f, pos + 6, 5, 3, 6, 3, planes);
    // The decoder must stop exactly where the index says the picture ends, so the stored size
    // includes the 6 bytes of dimensions and no filler.
    EXPECT_EQ(end, pos + size);
    ExpectTrueColour(planes, pic);
    // Row 0: red "0 40 80 120 160 pad" as six literals, then green, five times 200, as one run.
    EXPECT_EQ(f[pos + 6 + 6], 0xC5);
    EXPECT_EQ(f[pos + 6 + 7], 200);
}

TEST(PcxPacker, PalettePictureEndsWithItsBlock) {
    kt::Picture pic(3, 2, {255, 0, 0});
    pic.At(1, 0) = {0, 0, 255};
    pic.At(2, 1) = {1, 2, 3};
    kt::PcxPackerDesc packer;
    packer.pictures.push_back({"a", kt::Picture(1, 1), false});
    packer.pictures.push_back({"pal", pic, true});
    const kt::Bytes f = kt::MakePcxPacker(packer);

    const std::size_t entry = 8 + 396;
    const std::size_t pos = 8 + 2 * 396 + I32(f, entry + 260);
    const std::size_t size = I32(f, entry + 264);
    EXPECT_EQ(pos + size, f.size());
    // The smallest possible size before any pixel data: 6 bytes of dimensions and the 769-byte
    // palette block, which is the 0x0C mark and 256 colours of 3 bytes.
    ASSERT_GE(size, 775u);
    EXPECT_EQ(f[pos + size - 769], 0x0C);
    EXPECT_EQ(U16(f, pos + 4), 4);
    std::vector<std::vector<std::uint8_t>> idx;
    Decode(f, pos + 6, 3, 2, 4, 1, idx);
    const std::size_t pal = pos + size - 768;
    for (std::size_t i = 0; i < pic.pixels.size(); ++i) {
        // Colours are compared through the palette, so the test does not depend on the order in
        // which the writer numbers them.
        const std::size_t e = pal + idx[0][i] * 3;
        EXPECT_EQ((kt::Rgb{f[e], f[e + 1], f[e + 2]}), pic.pixels[i]) << i;
    }
}

TEST(PcxPacker, TrueColourNeverLooksLikeAPalettePicture) {
    // Width 2, no runs: 6 bytes a row. With 129 rows the data is 780 bytes, and the byte
    // 769 before its end is the blue of pixel (1, 0): make it 0x0C.
    kt::Picture pic(2, 129);
    // Red reaches 129 at most and the other values are small, so all bytes stay below 0xC0 and
    // none needs a run prefix. That keeps each row at exactly 6 bytes.
    for (int y = 0; y < 129; ++y) {
        pic.At(0, y) = {static_cast<std::uint8_t>(y), 1, 2};
        pic.At(1, y) = {static_cast<std::uint8_t>(y + 1), 3, 4};
    }
    pic.At(1, 0).b = 0x0C;
    const kt::Bytes data = kt::MakePcxPackerPicture(pic, false);
    ASSERT_EQ(data.size(), 781u);  // one zero byte added
    // The position has moved from byte 11, the blue set above, to byte 12, the red of pixel (0,
    // 1), which is 1. The added byte lies after the last line, so the decoded picture is
    // unchanged.
    EXPECT_NE(data[data.size() - 769], 0x0C);
    std::vector<std::vector<std::uint8_t>> planes;
    Decode(data, 6, 2, 129, 2, 3, planes);
    ExpectTrueColour(planes, pic);
}

TEST(PcxFile, HeaderLinesAndPalette) {
    const kt::Picture pic = Gradient(70, 2);  // runs of 70 equal blue bytes: 63 + 7
    const kt::Bytes f = kt::MakePcx(pic, false);
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 8);
    EXPECT_EQ(U16(f, 4), 0);
    EXPECT_EQ(U16(f, 6), 0);
    // The header stores the last column and row, not the size: 70 x 2 gives 69 and 1.
    EXPECT_EQ(U16(f, 8), 69);
    EXPECT_EQ(U16(f, 10), 1);
    EXPECT_EQ(f[65], 3);
    EXPECT_EQ(U16(f, 66), 70);
    std::vector<std::vector<std::uint8_t>> planes;
    // Lines start after the 128-byte header, and a true-colour file has nothing behind them.
    EXPECT_EQ(Decode(f, 128, 70, 2, 70, 3, planes), f.size());
    ExpectTrueColour(planes, pic);

    kt::Picture flat(3, 3, {255, 0, 0});
    const kt::Bytes p = kt::MakePcx(flat, true);
    EXPECT_EQ(p[65], 1);
    EXPECT_EQ(U16(p, 66), 4);
    EXPECT_EQ(p[p.size() - 769], 0x0C);
    // The picture has a single colour, so it must be the palette's first entry.
    EXPECT_EQ(p[p.size() - 768], 255);
    std::vector<std::vector<std::uint8_t>> idx;
    // The lines end right at the 0x0C mark, with no gap before the palette.
    EXPECT_EQ(Decode(p, 128, 3, 3, 4, 1, idx), p.size() - 769);
}

TEST(PcxFile, RefusesPicturesItCannotCode) {
    kt::Picture many(300, 1);
    // Red and green together hold x in two bytes, so all 300 colours differ, more than the 256 a
    // palette can hold. The same picture is accepted in true colour.
    for (int x = 0; x < 300; ++x) many.At(x, 0) = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), 0};
    EXPECT_THROW(kt::MakePcx(many, true), std::invalid_argument);
    EXPECT_NO_THROW(kt::MakePcx(many, false));
    EXPECT_THROW(kt::MakePcx(kt::Picture(), false), std::invalid_argument);
    // A name of 256 characters leaves no room for the terminating zero in its field.
    EXPECT_THROW(kt::MakePcxPacker({{{std::string(256, 'n'), kt::Picture(1, 1), false}}}), std::invalid_argument);
}

// Palette files and the colour tables of bitmap files, and where loaded pictures go
// when video memory runs out.
#include <cstring>

#include "display_fixture.h"
#include "lib/bmp_file.h"

using drawtest::DisplayTest;
using drawtest::ReadPixelAt;

namespace {

void Put32(std::string& s, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// The headers of an 8-bit bitmap that claims `claimed` colours, followed by `stored`
// colour-table entries (blue i, green 2i, red 3i) and nothing else.
std::string PaletteBitmap(DWORD claimed, int stored, WORD bitCount = 8) {
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 14, 40);
    Put32(s, 18, 2);
    Put32(s, 22, 2);
    s[26] = 1;
    s[28] = static_cast<char>(bitCount);
    Put32(s, 46, claimed);
    for (int i = 0; i < stored; ++i) {
        s += static_cast<char>(i);
        s += static_cast<char>(2 * i);
        s += static_cast<char>(3 * i);
        s += '\0';
    }
    return s;
}

TEST_F(DisplayTest, PaletteFilesMustHoldTheEntriesAskedFor) {
    PALETTEENTRY entries[256];
    EXPECT_EQ(DD_LoadPalFile("missing.pal", entries, 256), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR|Error Open Pal File !");

    testsupport::WriteBytes("short.pal", std::string(40, '\x11'));
    EXPECT_EQ(DD_LoadPalFile("short.pal", entries, 256), 0);
    std::string full(1024, '\0');
    for (int i = 0; i < 1024; ++i) full[i] = static_cast<char>(i / 4);
    testsupport::WriteBytes("FULL.PAL", full);
    EXPECT_EQ(DD_LoadPalFile("full.pal", entries, 256), 1);
    EXPECT_EQ(entries[200].peRed, 200);
    EXPECT_EQ(entries[200].peFlags, 200);
}

TEST_F(DisplayTest, BitmapPaletteReadersCopyNoMoreThanAskedOrStored) {
    struct Case {
        const char* name;
        std::string file;
        int asked;
        int copied;  // entries written to the buffer
    } cases[] = {
        {"claims more than asked", PaletteBitmap(300, 256), 4, 4},
        {"claims fewer than asked", PaletteBitmap(2, 256), 16, 2},
        {"16 colours by bit count", PaletteBitmap(0, 16, 4), 256, 16},
        {"true colour has none", PaletteBitmap(0, 0, 24), 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteBytes("pal.bmp", c.file);
        std::vector<PALETTEENTRY> buffer(c.asked, PALETTEENTRY{0xAA, 0xAA, 0xAA, 0xAA});
        DD_LoadBitmapPalette("pal.bmp", buffer.data(), c.asked);
        for (int i = 0; i < c.asked; ++i) {
            if (i < c.copied) {
                EXPECT_EQ(buffer[i].peRed, static_cast<BYTE>(3 * i)) << i;
                EXPECT_EQ(buffer[i].peBlue, static_cast<BYTE>(i)) << i;
            } else {
                EXPECT_EQ(buffer[i].peRed, 0xAA) << i;
            }
        }
    }

    // The palette object reads at most 256 colours and leaves the rest black.
    testsupport::WriteBytes("many.bmp", PaletteBitmap(100000, 3));
    LPDIRECTDRAWPALETTE palette = DDLoadPalette(DD_GetDirectDraw(), "many.bmp");
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(palette->GetEntries(0, 0, 256, entries), DD_OK);
    EXPECT_EQ(entries[2].peRed, 6);
    EXPECT_EQ(entries[2].peGreen, 4);
    EXPECT_EQ(entries[2].peBlue, 2);
    EXPECT_EQ(entries[3].peRed, 0);
    palette->Release();
}

TEST_F(DisplayTest, PicturesFallBackToSystemMemoryWithoutVideoMemory) {
    plat::ddtest::SetVideoMemory(0);
    kt::Picture pic(2, 2, {255, 255, 255});
    ASSERT_TRUE(kt::WriteBmp("white.bmp", pic));

    int memory = DDSURF_VIDEOMEMORY;
    LPDIRECTDRAWSURFACE7 raw = DDLoadBitmap(DD_GetDirectDraw(), "white.bmp", 0, 0, &memory);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(memory, DDSURF_ANYMEMORY);
    EXPECT_EQ(drawtest::ReadPixel(raw, 1, 1), 0xFFFF);
    raw->Release();

    CDDSurface picture, blank;
    ASSERT_TRUE(picture.LoadBitmap("white.bmp", 0, DDSURF_VIDEOMEMORY));
    EXPECT_EQ(picture.m_nMemory, DDSURF_ANYMEMORY);
    ASSERT_TRUE(blank.Create(8, 8, 0, DDSURF_VIDEOMEMORY));
    EXPECT_EQ(blank.m_nMemory, DDSURF_ANYMEMORY);
    EXPECT_TRUE(TakeBoxes().empty());
    // The shortage shows in the debugger output only, not in the log.
    EXPECT_EQ(testsupport::ReadBytes("DDApi.log").find("OUTOFVIDEOMEMORY"), std::string::npos);

}

// A missing or broken picture fails its own surface only: no box, graph mode stays on, the
// log names the file, and the other surfaces go on working.
TEST_F(DisplayTest, AMissingOrBrokenPictureFailsOnlyItsOwnSurface) {
    ASSERT_TRUE(kt::WriteBmp("white.bmp", kt::Picture(2, 2, {255, 255, 255})));
    CDDSurface picture;
    ASSERT_TRUE(picture.LoadBitmap("white.bmp", 0, DDSURF_ANYMEMORY));
    testsupport::WriteBytes("broken.bmp", "BM this is no bitmap");
    for (const char* name : {"nothing.bmp", "broken.bmp"}) {
        CDDSurface bad;
        EXPECT_EQ(bad.LoadBitmap(name, 0, DDSURF_ANYMEMORY), 0) << name;
        EXPECT_FALSE(bad.IsCreated()) << name;
        EXPECT_EQ(bad.GetName()[0], 0) << name;
        EXPECT_TRUE(TakeBoxes().empty()) << name;
        EXPECT_TRUE(DD_IfGraphInitialized()) << name;
        EXPECT_NE(testsupport::ReadBytes("DDApi.log").find(std::string("Cannot load surface from bitmap : ") + name),
                  std::string::npos)
            << name;
        // Pointed at the bad file, a reload fails the same way.
        EXPECT_EQ(picture.ReLoadBitmap(name), 0) << name;
        EXPECT_TRUE(TakeBoxes().empty()) << name;
        EXPECT_NE(testsupport::ReadBytes("DDApi.log").find(std::string("Reload bitmap error : ") + name),
                  std::string::npos)
            << name;
    }
    EXPECT_TRUE(DD_IfGraphInitialized());
    EXPECT_EQ(picture.ReLoadBitmap("white.bmp"), 1);
    EXPECT_EQ(drawtest::ReadPixel(picture.GetSurface(), 1, 1), 0xFFFF);
}

// A size no surface can have (a damaged picture record asks for it) fails that surface
// alone, in either memory, and says so in the log; graph mode stays.
TEST_F(DisplayTest, ASurfaceOfAnImpossibleSizeFailsAlone) {
    const struct {
        int width, height;
    } sizes[] = {{20000, 1}, {1, 40000}, {-5, 4}, {0, 4}, {0x7FFF, 0x7FFF}};
    for (const auto& size : sizes) {
        for (int memory : {DDSURF_SYSTEMMEMORY, DDSURF_VIDEOMEMORY, DDSURF_ANYMEMORY}) {
            CDDSurface bad;
            EXPECT_EQ(bad.Create(size.width, size.height, 0, memory), 0) << size.width << " x " << size.height;
            EXPECT_FALSE(bad.IsCreated());
            EXPECT_TRUE(TakeBoxes().empty()) << size.width << " x " << size.height;
            EXPECT_TRUE(DD_IfGraphInitialized()) << size.width << " x " << size.height;
        }
        EXPECT_NE(testsupport::ReadBytes("DDApi.log")
                      .find("no surface of " + std::to_string(size.width) + " x " + std::to_string(size.height)),
                  std::string::npos)
            << size.width << " x " << size.height;
    }
    CDDSurface good;
    EXPECT_EQ(good.Create(16, 8, 0, DDSURF_SYSTEMMEMORY), 1);
}

}  // namespace

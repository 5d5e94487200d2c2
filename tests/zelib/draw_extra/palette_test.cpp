// Palette objects: loads from palette files, bitmaps and buffers, the primary palette, the
// palette table and restoration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/ddpalette.h"
#include "lib/bmp8_file.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using testsupport::WriteBytes;

// 256 entries: (i, 255 - i, i / 2, 0).
std::string PalFile(int entries = 256) {
    std::string b;
    // Each entry is four bytes and no header comes before them, so the full 256 entries make 1024
    // bytes. Entry 10, for example, is (10, 245, 5, 0).
    for (int i = 0; i < entries; ++i) {
        b.push_back(static_cast<char>(i));
        b.push_back(static_cast<char>(255 - i));
        b.push_back(static_cast<char>(i / 2));
        b.push_back(0);
    }
    return b;
}

// Reads all 256 entries of the current primary palette and picks one, so i must lie in 0 to 255
// and graph mode must be up.
PALETTEENTRY PrimaryEntry(int i) {
    PALETTEENTRY e[256];
    EXPECT_EQ(DD_GetPalette()->GetEntries(0, 0, 256, e), DD_OK);
    return e[i];
}

class PaletteTest : public drawtest::DisplayTest {
protected:
    bool Has(const std::vector<std::string>& boxes, const std::string& text) {
        for (const auto& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PaletteTest, PaletteFileBecomesThePrimaryPaletteInA16BitMode) {
    WriteBytes("game.pal", PalFile());
    // The counter is compared with its value here, so the test does not depend on palettes that
    // already exist.
    const int before = DD_nPaletteCounter;
    CDDPalette pal;
    hl::ClearDebugOutput();
    // The name differs in case from the file written above, so the load also shows that the lookup
    // ignores case.
    ASSERT_EQ(pal.LoadPalettePAL("GAME.PAL", 1), 1);
    EXPECT_EQ(pal.m_nKind, 1);
    EXPECT_EQ(DD_nPaletteCounter, before + 1);
    EXPECT_NE(hl::DebugOutput().find("CDDPalette SetPalette(4): Cannot set palette in high color mode."),
              std::string::npos);
    EXPECT_TRUE(DD_IfGraphInitialized());
    // Green is 255 - 10. The entries reach the primary palette even though the message above says
    // it cannot be set, and the load still counts as a success.
    EXPECT_EQ(PrimaryEntry(10).peGreen, 245);

    // A second load is refused; a restore loads the file again.
    hl::ClearDebugOutput();
    EXPECT_EQ(pal.LoadPalettePAL("game.pal", 0), 0);
    EXPECT_NE(hl::DebugOutput().find("CDDPalette::LoadPalette(1) - palette has been already created"),
              std::string::npos);
    ASSERT_EQ(pal.Restore(), 1);
    EXPECT_NE(pal.GetPalette(), nullptr);
    // The restore keeps the one registration: counting the palette again would give before + 2.
    EXPECT_EQ(DD_nPaletteCounter, before + 1);
    pal.Release();
    EXPECT_EQ(DD_nPaletteCounter, before);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(PaletteTest, MissingOrShortPaletteFileIsALoadError) {
    // 100 entries are 400 bytes, less than the 1024 of a full palette.
    WriteBytes("short.pal", PalFile(100));
    for (const char* name : {"short.pal", "missing.pal"}) {
        // A failed load leaves graph mode, so the second name needs it started again.
        if (!DD_IfGraphInitialized()) {
            ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
        }
        CDDPalette pal;
        EXPECT_EQ(pal.LoadPalettePAL(name, 1), 0) << name;
        EXPECT_EQ(pal.GetPalette(), nullptr) << name;
        EXPECT_FALSE(DD_IfGraphInitialized()) << name;
        EXPECT_TRUE(Has(TakeBoxes(), "DirectDraw init FAILED (164): CDDPalette LoadPalettePAL - <LOADPALETTE> Load "
                                     "palette error."))
            << name;
    }
}

TEST_F(PaletteTest, BitmapAndBufferPalettes) {
    kt::Bmp8 bmp;
    bmp.width = bmp.height = 1;
    bmp.indices = {0};
    // The two colours have different red, green and blue values, so the checks of entry 1 would
    // notice red and blue swapped; a bitmap file stores blue first.
    bmp.palette = {{10, 20, 30}, {40, 50, 60}};
    const kt::Bytes file = kt::MakeBmp8(bmp);
    WriteBytes("pic.bmp", std::string(file.begin(), file.end()));
    CDDPalette fromBitmap;
    ASSERT_EQ(fromBitmap.LoadPalette("pic.bmp", 1), 1);
    EXPECT_EQ(fromBitmap.m_nKind, 0);
    EXPECT_EQ(PrimaryEntry(1).peRed, 40);
    EXPECT_EQ(PrimaryEntry(1).peBlue, 60);

    PALETTEENTRY buffer[256] = {};
    buffer[7] = {1, 2, 3, 0};
    CDDPalette fromBuffer;
    ASSERT_EQ(fromBuffer.LoadPaletteBUF(buffer, 1), 1);
    EXPECT_EQ(PrimaryEntry(7).peBlue, 3);
    // A buffer palette is not loaded again by a restore: it stays released.
    EXPECT_EQ(fromBuffer.Restore(), 0);
    EXPECT_EQ(fromBuffer.GetPalette(), nullptr);
    EXPECT_EQ(fromBuffer.m_nKind, -1);

    CDDPalette empty;
    hl::ClearDebugOutput();
    // With nothing loaded there is no palette to set, so the call returns 0 and only logs.
    EXPECT_EQ(empty.SetPalette(), 0);
    EXPECT_NE(hl::DebugOutput().find("CDDPalette SetPalette(3): No palette pointer at all!"), std::string::npos);
    TakeBoxes();
}

TEST_F(PaletteTest, SeventeenthPaletteLeavesGraphMode) {
    PALETTEENTRY buffer[256] = {};
    // Holding the palettes by pointer keeps each object at one address while the vector grows; the
    // objects must outlive the check after graph mode has gone.
    std::vector<std::unique_ptr<CDDPalette>> palettes;
    for (int i = 0; i < DD_MAX_PALETTES; ++i) {
        palettes.push_back(std::make_unique<CDDPalette>());
        ASSERT_EQ(palettes.back()->LoadPaletteBUF(buffer, 0), 1) << i;
    }
    CDDPalette extra;
    // The list is full by now, so this load fails, keeps no palette of its own and ends graph mode
    // for the whole program.
    EXPECT_EQ(extra.LoadPaletteBUF(buffer, 0), 0);
    EXPECT_EQ(extra.GetPalette(), nullptr);
    EXPECT_FALSE(DD_IfGraphInitialized());
    EXPECT_TRUE(Has(TakeBoxes(), "DirectDraw init FAILED (166): CDDPalette LoadPaletteBUF - <LOADPALETTE> Palette list "
                                 "is full."));
    // Leaving graph mode released every registered palette.
    for (const auto& p : palettes) EXPECT_EQ(p->GetPalette(), nullptr);
}

TEST_F(PaletteTest, BeforeGraphModeNothingIsLoaded) {
    // The fixture has started graph mode, so it is ended here. The file itself is present and
    // complete, which leaves the missing graph mode as the reason for the refusal.
    DD_QuitGraph();
    WriteBytes("game.pal", PalFile());
    CDDPalette pal;
    hl::ClearDebugOutput();
    EXPECT_EQ(pal.LoadPalettePAL("game.pal", 1), 0);
    EXPECT_NE(hl::DebugOutput().find("CDDPalette::LoadPalettePAL(0) - did not init graph before update screen!"),
              std::string::npos);
}

}  // namespace

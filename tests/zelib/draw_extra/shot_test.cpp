// Screenshots of the back buffer and the colour conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "draw/ddshot.h"
#include "tools/pakio.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

TEST(ColourConversion, BothLayoutsBothWays) {
    struct Case {
        DWORD colour;
        WORD p555, p565;
    } cases[] = {
        {0x00FFFFFF, 0x7FFF, 0xFFFF},
        {0x000000FF, 0x7C00, 0xF800},  // red is the low byte
        {0x0000FF00, 0x03E0, 0x07E0},
        {0x00FF0000, 0x001F, 0x001F},
        {0x00070307, 0x0000, 0x0000},  // bits below each field are dropped
        {0x00080408, 0x0401, 0x0821},
    };
    // The last row shows the differing green widths. Red 8 and blue 8 each become 1 in five bits;
    // green 4 becomes 0 in five bits but 1 in six, giving 0x0401 and 0x0821.
    for (const Case& c : cases) {
        EXPECT_EQ(RGBTo555(&c.colour), c.p555) << std::hex << c.colour;
        EXPECT_EQ(RGBTo565(&c.colour), c.p565) << std::hex << c.colour;
    }
    // Going back to 24 bits only shifts, so full white gives 0xF8 or 0xFC and not 0xFF. For red555
    // read as 565, the red field is 15 and the green field 32, which become 0x78 and 0x80.
    const DWORD white = 0xFFFF, red555 = 0x7C00, red565 = 0xF800, blue = 0x001F;
    EXPECT_EQ(Pixel565ToRGB(&white), 0x00F8FCF8u);
    EXPECT_EQ(Pixel555ToRGB(&white), 0x00F8F8F8u);
    EXPECT_EQ(Pixel555ToRGB(&red555), 0x000000F8u);
    EXPECT_EQ(Pixel565ToRGB(&red565), 0x000000F8u);
    EXPECT_EQ(Pixel565ToRGB(&blue), 0x00F80000u);
    // A 555 pixel read as 565 is not the same colour: the layouts really differ.
    EXPECT_EQ(Pixel565ToRGB(&red555), 0x00008078u);
}

class ShotTest : public drawtest::DisplayTest {
protected:
    // The bytes a screenshot of the back buffer must hold.
    static std::string Expected(bool is555) {
        DDSURFACEDESC2 ddsd{};
        // DirectDraw requires the structure's size to be set before Lock.
        ddsd.dwSize = sizeof ddsd;
        EXPECT_EQ(DD_GetBackScreen()->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr), DD_OK);
        const int w = static_cast<int>(ddsd.dwWidth), h = static_cast<int>(ddsd.dwHeight);
        // 14 bytes of file header and 40 of info header; fields not set below stay zero.
        std::string out(54, '\0');
        BYTE* b = reinterpret_cast<BYTE*>(out.data());
        b[0] = 'B';
        b[1] = 'M';
        PAK_PutLE32(b + 2, static_cast<DWORD>(w * h * 3 + 54));
        PAK_PutLE32(b + 10, 54);
        PAK_PutLE32(b + 14, 40);
        PAK_PutLE32(b + 18, static_cast<DWORD>(w));
        PAK_PutLE32(b + 22, static_cast<DWORD>(h));
        b[26] = 1;
        b[28] = 24;
        PAK_PutLE32(b + 34, static_cast<DWORD>(w * h * 3));
        // A positive height means the rows are stored from the bottom up. They get no padding
        // here, which is right only while w * 3 is a multiple of 4, as 640 * 3 = 1920 is.
        for (int y = h - 1; y >= 0; --y) {
            // The pitch counts bytes, so the row is found through a byte pointer before the cast
            // to 16-bit pixels.
            const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch);
            for (int x = 0; x < w; ++x) {
                const DWORD p = row[x];
                const DWORD c = is555 ? Pixel555ToRGB(&p) : Pixel565ToRGB(&p);
                // Blue sits in bits 16 to 23 of the colour and goes out first, as a 24-bit bitmap
                // stores blue, green, red.
                out.push_back(static_cast<char>(c >> 16));
                out.push_back(static_cast<char>(c >> 8));
                out.push_back(static_cast<char>(c));
            }
        }
        DD_GetBackScreen()->Unlock(nullptr);
        return out;
    }

    static std::string Shot(int n) {
        char name[64];
        std::snprintf(name, sizeof name, "ScreenShot/Scn%04d.bmp", n);
        return name;
    }
};

TEST_F(ShotTest, WritesTheBackBufferUnderTheNextFreeNumber) {
    std::filesystem::create_directory("ScreenShot");
    // Numbers 0 to 2 are taken, so the first free one is 3.
    for (int i = 0; i < 3; ++i) WriteBytes(Shot(i), "old");
    drawtest::FillPattern(DD_GetBackScreen());
    DRAW_CopyScreen();
    ASSERT_TRUE(std::filesystem::exists(Shot(3)));
    const std::string shot = ReadBytes(Shot(3));
    ASSERT_EQ(shot.size(), 640u * 480 * 3 + 54);
    EXPECT_TRUE(shot == Expected(false));
    // The pattern's pixel at (0, 479) is 1 + 64 * 479 = 30657. Its red field is 14, stored as 112
    // in the third byte after the header.
    EXPECT_EQ(shot[54 + 2], static_cast<char>(((1 + 64 * 479) >> 11) << 3));  // bottom row first

    // The next one takes the next number; after the counter's own file has gone the search
    // starts again from 0 and fills the first gap.
    DRAW_CopyScreen();
    EXPECT_TRUE(std::filesystem::exists(Shot(4)));
    std::filesystem::remove(Shot(4));
    std::filesystem::remove(Shot(1));
    // The files were removed directly through std::filesystem, so the cached paths are dropped
    // before the next search.
    plat::FlushPathCache();
    DRAW_CopyScreen();
    EXPECT_EQ(ReadBytes(Shot(1)).size(), shot.size());
    EXPECT_FALSE(std::filesystem::exists(Shot(4)));

    // The 555 layout is read as 555.
    RestartGraph(plat::ddtest::Layout::Rgb555);
    drawtest::FillPattern(DD_GetBackScreen());
    DRAW_CopyScreen();
    // Numbers 0 to 3 exist again, so this shot is number 4. Expected reads the buffer after the
    // shot, which works because nothing draws in between.
    EXPECT_TRUE(ReadBytes(Shot(4)) == Expected(true));
}

TEST_F(ShotTest, FailuresWriteNothing) {
    hl::ClearDebugOutput();
    DRAW_CopyScreen();  // no folder
    EXPECT_NE(hl::DebugOutput().find("DRAW_CopyScreen Error(0): Cannot open file named: ScreenShot\\Scn0000.bmp\n"),
              std::string::npos);

    std::filesystem::create_directory("ScreenShot");
    plat::FlushPathCache();
    plat::ddtest::FailCall(plat::ddtest::Call::Lock, DDERR_GENERIC);
    hl::ClearDebugOutput();
    DRAW_CopyScreen();
    EXPECT_NE(hl::DebugOutput().find("DRAW_CopyScreen Error(11): error in lock back buffer!"), std::string::npos);
    // The second lock (for the pixels) fails: the half-written file is removed again.
    plat::ddtest::FailCall(plat::ddtest::Call::Lock, DDERR_GENERIC, 1, 1);
    hl::ClearDebugOutput();
    DRAW_CopyScreen();
    EXPECT_NE(hl::DebugOutput().find("DRAW_CopyScreen Error(4): error in lock back buffer!"), std::string::npos);
    // Covers both lock failures above, so it has to come before the folder is filled.
    EXPECT_TRUE(std::filesystem::is_empty("ScreenShot"));

    // Uses up every four-digit number, 0 to 9999. Empty files are enough, since a name counts as
    // taken whatever the file holds.
    for (int i = 0; i < 10000; ++i) WriteBytes(Shot(i), "");
    hl::ClearDebugOutput();
    DRAW_CopyScreen();
    EXPECT_NE(hl::DebugOutput().find("DRAW_CopyScreen Error(7): Too many bitmaps already in the directory!"),
              std::string::npos);
}

}  // namespace

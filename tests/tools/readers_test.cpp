// Writers against the game's own readers: BMP files through the GDI loader, INI files and
// their twins through CIniFile. (The event file and the alias table are read back by the
// event machine's tests, which build their files with these writers.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/bmp_file.h"
#include "lib/ini_writer.h"
#include "platform/gdi.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "tools/zeinifile.h"

namespace {

// Writes small pictures and INI files to disk with the kt builders, loads them back through
// LoadImage and CIniFile, and compares what returns with what went in. Pattern supplies the
// picture: red mixes column and row, green falls by 20 a row and blue rises by 8 a column, so a
// flipped, shifted or channel-swapped load shows up. Both tests reuse one file name across their
// rounds, so each write is followed by FlushPathCache before the reader opens the name again.
kt::Picture Pattern(int w, int h) {
    kt::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = {static_cast<std::uint8_t>(37 * x + 11 * y), static_cast<std::uint8_t>(255 - 20 * y),
                          static_cast<std::uint8_t>(8 * x)};
    return p;
}

class ReadersTest : public testing::Test {
protected:
    void SetUp() override { plat::headless::Reset(); }
    testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(ReadersTest, BmpFilesLoadThroughTheGdiLoader) {
    const kt::Picture pic = Pattern(5, 3);  // rows padded: 15 -> 16 bytes, 10 -> 12 bytes
    const struct {
        // A channel kept in five bits loses its low three, so it may come back up to 7 off: 37 is
        // stored as 4 and returns as 32. The 24-bit cases must match exactly.
        int bpp;
        bool topDown;
        int tolerance;
    } cases[] = {{24, false, 0}, {24, true, 0}, {16, false, 7}, {16, true, 7}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kt::WriteFile("p.bmp", kt::MakeBmp(pic, c.bpp, c.topDown)));
        plat::FlushPathCache();
        auto* bm = static_cast<HGDIOBJ>(LoadImage(nullptr, "p.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(bm, nullptr) << c.bpp << (c.topDown ? " top-down" : "");
        BITMAP info{};
        ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 5);
        EXPECT_EQ(info.bmHeight, 3);
        // Read as 32-bit words, red in bits 16 to 23, top row first for both file orientations and
        // with no gap between rows: pixel (4, 2) is word 2 * 5 + 4 = 14.
        const auto* px = static_cast<const std::uint32_t*>(info.bmBits);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint32_t v = px[y * 5 + x];
                const kt::Rgb want = pic.At(x, y);
                EXPECT_NEAR(static_cast<int>(v >> 16 & 255), want.r, c.tolerance) << x << "," << y;
                EXPECT_NEAR(static_cast<int>(v >> 8 & 255), want.g, c.tolerance) << x << "," << y;
                EXPECT_NEAR(static_cast<int>(v & 255), want.b, c.tolerance) << x << "," << y;
            }
        DeleteObject(bm);
    }
}

TEST_F(ReadersTest, IniFileAndTwinReadForwardWithTheirValues) {
    kt::IniDoc ini;
    ini.Add("Title").Add("Name", "炒饭").Add("FUNCTION", "a").Add("FUNCTION", "b=c");
    ini.Add("Next").Add("Count", 7);
    for (bool crlf : {false, true})
        for (bool twin : {false, true}) {
            SCOPED_TRACE(std::string(crlf ? "crlf" : "lf") + (twin ? " twin" : ""));
            ini.crlf = crlf;
            // Both names go before each round; otherwise the plain file of the first round would
            // still lie beside the twin written in the second.
            std::filesystem::remove("Menu.ini");
            std::filesystem::remove("Menu.gd");
            if (twin)
                ASSERT_TRUE(kt::WriteIniTwin(kt::IniTwinName("Menu.ini"), ini));
            else
                ASSERT_TRUE(kt::WriteIni("Menu.ini", ini));
            plat::FlushPathCache();

            CIniFile f;
            // The plain name is asked for even when only the twin exists, so the reader has to
            // find the twin itself.
            ASSERT_EQ(f.OpenFileRead("Menu.ini"), 1);
            EXPECT_EQ(f.IsScrambled(), twin ? 1 : 0);
            char buf[129] = "";
            ASSERT_EQ(f.ReadSection(buf), 1);
            EXPECT_STREQ(buf, "Title");
            char value[64];
            ASSERT_EQ(f.ReadLine("Name", value, sizeof value), 1);
            EXPECT_STREQ(value, "炒饭");  // GBK B3 B4 B7 B9: the twin keeps 0xB3 and 0xB4
            ASSERT_EQ(f.ReadLine("FUNCTION", value, sizeof value), 1);
            EXPECT_STREQ(value, "a");
            // Reading moves forward, so asking for the same key again gives the next line with it.
            ASSERT_EQ(f.ReadLine("FUNCTION", value, sizeof value), 1);
            EXPECT_STREQ(value, "b=c");
            int count = 0;
            // Count stands under [Next], yet no ReadSection comes between: the search for a key
            // runs on past a section heading.
            ASSERT_EQ(f.ReadInt("Count", &count), 1);
            EXPECT_EQ(count, 7);
            f.CloseFile();
        }
}

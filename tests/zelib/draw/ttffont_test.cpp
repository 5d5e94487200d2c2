// TrueType fonts of the engine: the shared font-file table, the line cutting of
// DrawTextRect, and text drawn onto a surface and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/ttffont.h"
#include "platform/headless.h"
#include "support/ddraw_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Clears the table between cases: the tests share one process-wide table.
class FontFileTable : public ::testing::Test {
protected:
    void SetUp() override {
        g_FontFileList.Clear();
        plat::headless::ClearMessageBoxes();
    }
    void TearDown() override { g_FontFileList.Clear(); }
};

}  // namespace

TEST_F(FontFileTable, CountsUsesAndTheLastReleaseRemovesTheEntry) {
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\font2.TTF"), -1);
    EXPECT_EQ(TTF_AddFontFile("Misc\\font2.TTF"), 1);
    EXPECT_EQ(TTF_AddFontFile("MISC\\FONT2.ttf"), 1);  // the same file whatever the case
    EXPECT_EQ(TTF_GetFontFileCount("misc\\font2.ttf"), 2);
    EXPECT_EQ(g_FontFileList.GetCount(), 1u);

    EXPECT_EQ(TTF_ReleaseFontFile("Misc\\font2.TTF"), 1);
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\font2.TTF"), 1);
    EXPECT_EQ(TTF_ReleaseFontFile("Misc\\font2.TTF"), 1);
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\font2.TTF"), -1);  // gone with its last use
    EXPECT_EQ(g_FontFileList.GetCount(), 0u);
    EXPECT_EQ(TTF_ReleaseFontFile("Misc\\font2.TTF"), 0);
}

TEST_F(FontFileTable, FullTableAndNullNames) {
    char name[32];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(name, sizeof name, "Misc\\F%02d.TTF", i);
        EXPECT_EQ(TTF_AddFontFile(name), 1) << i;
    }
    EXPECT_EQ(TTF_AddFontFile("Misc\\Extra.TTF"), 0);  // no slot left: not counted
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\Extra.TTF"), -1);
    EXPECT_EQ(TTF_AddFontFile("Misc\\F07.TTF"), 1);     // a known file still counts up
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\F07.TTF"), 2);

    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
    EXPECT_EQ(TTF_AddFontFile(nullptr), 0);
    EXPECT_EQ(TTF_ReleaseFontFile(nullptr), 0);
    EXPECT_EQ(TTF_GetFontFileCount(nullptr), 0);
    EXPECT_EQ(plat::headless::MessageBoxes().size(), 2u);  // both null names reported
}

// A name cut to fit an entry would never be found again, so its entry could never go.
TEST_F(FontFileTable, NamesLongerThanAnEntryAreNotCounted) {
    const std::string fits = "Misc\\" + std::string(246, 'f') + ".TTF";  // 255 bytes
    const std::string longer = fits + "X";
    EXPECT_EQ(TTF_AddFontFile(fits.c_str()), 1);
    EXPECT_EQ(TTF_GetFontFileCount(fits.c_str()), 1);
    EXPECT_EQ(TTF_AddFontFile(longer.c_str()), 0);
    EXPECT_EQ(TTF_GetFontFileCount(longer.c_str()), -1);
    EXPECT_EQ(TTF_GetFontFileCount(fits.c_str()), 1) << "not counted as the name it starts with";
    EXPECT_EQ(TTF_ReleaseFontFile(fits.c_str()), 1);
    EXPECT_EQ(g_FontFileList.GetCount(), 0u);
}

TEST(TTFCutLine, LinesOfWholeCharacters) {
    auto split = [](const std::string& text, int maxBytes) {
        std::vector<int> lines;
        for (size_t pos = 0; pos < text.size();) {
            int n = TTF_CutLine(text.c_str() + pos, maxBytes);
            if (n <= 0) break;
            lines.push_back(n);
            pos += n;
        }
        return lines;
    };
    std::string han10;
    for (int i = 0; i < 10; ++i) han10 += "字";
    struct Case {
        std::string text;
        int maxBytes;
        std::vector<int> lines;
    } cases[] = {
        {han10 + han10 + han10.substr(0, 10), 20, {20, 20, 10}},  // 25 characters
        {han10 + han10, 20, {20, 20}},
        {han10, 20, {20}},
        {"A" + han10, 20, {19, 2}},                 // the tenth character does not fit
        {std::string(21, 'a'), 20, {20, 1}},        // an odd length keeps its last byte
        {"中\xD6", 2, {2, 1}},                       // a lone lead byte at the end
        {"a中b", 2, {1, 2, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text, c.maxBytes), c.lines) << c.text;
}

// A box's lines: a closing mark that would begin the next line takes the line's last
// character down with it; a mark after a mark, or a line of one character, stays as cut.
TEST(TTFCutLine, AClosingMarkNeverBeginsALine) {
    struct Case {
        std::string text;
        int maxBytes, bytes;
    } cases[] = {
        {"一二三四。五", 8, 6},  // 四 goes down with 。
        {"一二三四!", 8, 6},     // a single-byte mark too
        {"一二三，。", 8, 8},    // the line would end on a mark: kept as cut
        {"一。", 2, 2},          // nothing would stay on the line
        {"一二三四五", 8, 8},    // no mark
        {"一二三四", 8, 8},      // the end of the text
        {"abc。", 3, 2},         // a single-byte character goes down as well
    };
    for (const auto& c : cases) EXPECT_EQ(TTF_CutLineBeforeMarks(c.text.c_str(), c.maxBytes), c.bytes) << c.text;
}

// A box's lines keep the rule about closing marks only while the rest still fits the lines
// left; otherwise the line is cut tight, so that no text is pushed below the box.
TEST(TTFCutLine, AMarkNeverPushesTextOutOfTheBox) {
    struct Case {
        std::string text;
        int maxBytes, linesLeft, bytes;
    } cases[] = {
        {"一二三四。五六", 8, 2, 6},      // the rest (四。五六) fits the line below: rule kept
        {"一二三四。五六七", 8, 2, 8},    // it would need two lines: cut tight
        {"一二三四。五六七", 8, 3, 6},    // a third line left: rule kept
        {"一二三四。五六七八", 8, 2, 6},  // too long either way: the rule stands
        {"一二三四五", 8, 1, 8},  // the last line: as much as fits
        {"一二三", 8, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTF_CutLineInBox(c.text.c_str(), c.maxBytes, c.linesLeft), c.bytes) << c.text << " " << c.linesLeft;
    EXPECT_EQ(TTF_CountLines("一二三四五六七八九", 8), 3);
    EXPECT_EQ(TTF_CountLines("", 8), 0);
    EXPECT_EQ(TTF_CountLines("一", 1), INT_MAX) << "a line too narrow for one character";
}

// ---------------------------------------------------------------- drawing on a surface

namespace {

constexpr uint16_t kPaper = 0x0000;  // black: ink of one colour shows only that colour's bits

struct InkBox {
    int left = 640, top = 480, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

class TTFFontDraw : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        g_FontFileList.Clear();
        Open();
        surface = Make(640, 480);
        Fill(surface, kPaper);
        plat::headless::ClearDebugOutput();
    }
    void TearDown() override {
        font.Release();
        g_FontFileList.Clear();
        DDrawTest::TearDown();
    }

    // Ink of the surface within rows [y0, y1).
    InkBox Ink(int y0 = 0, int y1 = 480) {
        InkBox b;
        const std::vector<uint16_t> px = Pixels(surface);
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 640; ++x)
                if (px[size_t(y) * 640 + x] != kPaper) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1);
                    b.bottom = std::max(b.bottom, y + 1);
                }
        return b;
    }
    // Every pixel drawn holds only bits of the given mask.
    bool InkOnlyIn(uint16_t mask) {
        for (uint16_t p : Pixels(surface))
            if (p & ~mask) return false;
        return true;
    }

    IDirectDrawSurface7* surface = nullptr;
    CTTFFont font;
};

}  // namespace

TEST_F(TTFFontDraw, DrawTextColourPositionAndAlignment) {
    font.Create("Arial", 16, 0x00FF00, 1, "", 1, 134, 0, 0, 0, 0);

    font.DrawText("No surface", nullptr, -1, 1);
    EXPECT_NE(plat::headless::DebugOutput().find(" Error : 没有调用 CTTFFont::SetSurface(...) !!! "), std::string::npos);
    EXPECT_TRUE(Ink().Empty());

    font.SetSurface(surface);
    font.SetPosition(100, 50);
    EXPECT_EQ(font.GetPosition().x, 100);
    font.DrawText("Stored", nullptr, -1, 1);  // the stored position and the font's own colour
    InkBox b = Ink();
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.left, 102);
    EXPECT_GE(b.top, 50);
    EXPECT_LE(b.bottom, 66);
    EXPECT_TRUE(InkOnlyIn(0x07E0));

    Fill(surface, kPaper);
    POINT at{300, 200};
    font.DrawText("Right", &at, 0x0000FF, 0);  // alignment 0: against x = 640 whatever x
    b = Ink();
    EXPECT_GT(b.left, 560);
    EXPECT_LE(b.right, 640);
    EXPECT_GE(b.right, 636);
    EXPECT_GE(b.top, 200);
    EXPECT_TRUE(InkOnlyIn(0xF800));
}

TEST_F(TTFFontDraw, AFontOnAnInstalledFaceCountsNoFile) {
    font.Create("Arial", 14, 0xFFFF, 1, "", 1, 134, 800, 0, 0, 0);
    EXPECT_EQ(TTF_GetFontFileCount("Arial"), -1);
    font.Release();
    EXPECT_EQ(TTF_GetFontFileCount("Arial"), -1);
    EXPECT_EQ(g_FontFileList.GetCount(), 0u) << "nothing left behind in the table";
}

TEST_F(TTFFontDraw, DrawTextRectCutsWholeCharactersAndDrawsEveryLine) {
    font.Create("黑体", 24, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(surface);
    std::string han5 = "一二三四五";  // five double-byte characters
    struct Case {
        std::string text;
        int lines;
    } cases[] = {
        {han5 + han5 + han5 + han5 + han5, 3},  // 25 characters at 10 a line
        {han5 + han5 + han5 + han5, 2},
        {han5 + han5, 1},
        {std::string(21, 'W'), 2},              // the odd byte gets a line of its own
        {"W" + han5 + han5, 2},                  // 19 bytes, then the character that did not fit
        {"W", 1},                                // one byte: drawn whole into the rectangle
    };
    for (const auto& c : cases) {
        Fill(surface, kPaper);
        font.DrawTextRect(c.text.c_str(), RECT{0, 0, 240, 480}, 6, -1, 1);
        for (int line = 0; line < 5; ++line) {
            const InkBox band = Ink(line * 30, line * 30 + 30);
            EXPECT_EQ(!band.Empty(), line < c.lines) << c.text << " line " << line;
            if (!band.Empty()) {
                EXPECT_LT(band.bottom, line * 30 + 24) << c.text;
            }
        }
    }
}

// Only lines that stand wholly inside the rectangle are drawn, and a closing mark that
// would begin a line does not push the text below it.
TEST_F(TTFFontDraw, DrawTextRectKeepsEveryLineInsideTheRectangle) {
    font.Create("黑体", 24, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(surface);
    const std::string han9 = "一二三四五六七八九";
    const std::string han8 = "一二三四五六七八";
    struct Case {
        std::string text;
        int bottom;      // the rectangle (0, 0, 240, bottom), lines 30 pixels apart
        int lines;       // lines with ink
        bool firstFull;  // the first line reaches the tenth character
        bool lastFull;   // and the last
    } cases[] = {
        // 20 characters, the eleventh a mark: in two lines only if the first keeps all ten.
        {han9 + "十。" + han9, 80, 2, true, true},
        {han9 + "十。" + han9, 480, 3, false, false},  // room below: 十 goes down with its mark
        {han9 + "十。" + han8, 80, 2, false, true},     // 19 fit two lines with the rule kept
        {han9 + han9 + han9 + han9, 80, 2, true, true},  // longer than the box: the rest is not drawn
        {han9 + han9, 54, 2, true, false},            // the second line ends exactly on the bottom
        {han9 + han9, 53, 1, true, true},
    };
    // Where a line of ten characters ends (a line of nine ends a character, 24 pixels, sooner).
    font.DrawTextRect((han9 + "十").c_str(), RECT{0, 0, 240, 480}, 6, -1, 1);
    const int fullRight = Ink().right;
    for (const auto& c : cases) {
        Fill(surface, kPaper);
        EXPECT_EQ(font.DrawTextRect(c.text.c_str(), RECT{0, 0, 240, c.bottom}, 6, -1, 1), 1) << c.text;
        EXPECT_TRUE(Ink(c.bottom, 480).Empty()) << c.text << " bottom " << c.bottom;
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(!Ink(line * 30, line * 30 + 30).Empty(), line < c.lines) << c.text << " line " << line;
        EXPECT_EQ(Ink(0, 30).right > fullRight - 12, c.firstFull) << c.text << " bottom " << c.bottom;
        const InkBox last = Ink((c.lines - 1) * 30, c.lines * 30);
        EXPECT_EQ(last.right > fullRight - 12, c.lastFull) << c.text << " bottom " << c.bottom;
    }
}

TEST_F(TTFFontDraw, DrawTextRectRefusesRectanglesBelowOneCharacter) {
    CTTFFont unsized;  // never created: its height is 0
    unsized.SetSurface(surface);
    unsized.DrawTextRect("一二三", RECT{0, 0, 240, 100}, 0, 0xFFFFFF, 1);
    font.Create("黑体", 24, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(surface);
    font.DrawTextRect("一二三", RECT{0, 0, 23, 100}, 0, -1, 1);
    EXPECT_EQ(font.DrawTextRect("一二三", RECT{0, 0, 240, 23}, 0, -1, 1), 0) << "lower than one line";
    EXPECT_TRUE(Ink().Empty());
    const std::string out = plat::headless::DebugOutput();
    const std::string message = " 传入的参数不合适 ，Please Check it! \n";
    const size_t first = out.find(message);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find(message, first + 1), std::string::npos);
}

TEST_F(TTFFontDraw, FontsOfOneFileShareItsEntryUntilTheLastRelease) {
    testsupport::ScratchDir scratch;
    std::filesystem::create_directories("Misc");
    std::filesystem::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "Misc/Hei.TTF");
    static const char kFile[] = "Misc\\Hei.TTF";

    CTTFFont a, b;
    EXPECT_EQ(a.Create(kFile, 20, 0xFFFFFF, 0, "WenQuanYi Micro Hei", 1, 134, 0, 0, 0, 0), 1);
    EXPECT_EQ(b.Create(kFile, 16, 0xFFFFFF, 0, "WenQuanYi Micro Hei", 1, 134, 0, 0, 0, 0), 1);
    EXPECT_EQ(TTF_GetFontFileCount(kFile), 2);
    a.SetSurface(surface);
    a.DrawText("字", nullptr, -1, 1);
    EXPECT_FALSE(Ink().Empty());

    a.Release();
    a.Release();  // a second release gives nothing back twice
    EXPECT_EQ(TTF_GetFontFileCount(kFile), 1);
    a.DrawText("x", nullptr, -1, 1);  // released: no surface any more
    EXPECT_NE(plat::headless::DebugOutput().find("SetSurface"), std::string::npos);

    // Created again without a release: the use it held is given back, the surface kept.
    b.SetSurface(surface);
    EXPECT_EQ(b.Create(kFile, 24, 0xFFFFFF, 0, "WenQuanYi Micro Hei", 1, 134, 0, 0, 0, 0), 1);
    EXPECT_EQ(TTF_GetFontFileCount(kFile), 1);
    Fill(surface, kPaper);
    b.DrawText("字", nullptr, -1, 1);
    EXPECT_FALSE(Ink().Empty());

    b.Release();
    EXPECT_EQ(TTF_GetFontFileCount(kFile), -1);
}

// A surface blitted with its colour key shows every pixel that is not the key, so text
// blended into key pixels would leave a rim of the key's colour round every letter.
TEST_F(TTFFontDraw, TextOverColourKeyPixelsIsNotBlendedWithTheKey) {
    const uint16_t key = 0x07E0, blue = 0x001F, white = 0xFFFF;
    DDCOLORKEY ck{key, key};
    ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &ck), DD_OK);
    std::vector<uint16_t> px(size_t(640) * 480, key);
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x < 640; ++x) px[size_t(y) * 640 + x] = blue;
    SetPixels(surface, px);
    font.Create("黑体", 24, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(surface);
    const std::string text = "中文文字测试红色的字";  // ten characters, about 240 pixels
    for (int x : {40, 360}) {
        POINT at{x, 100};
        font.DrawText(text.c_str(), &at, -1, 1);
    }
    int overKey = 0, blended = 0, keyRim = 0;
    const std::vector<uint16_t> out = Pixels(surface);
    for (int y = 90; y < 140; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint16_t p = out[size_t(y) * 640 + x];
            if (x < 320) {
                overKey += p == white;
                keyRim += p != white && p != key;
            } else {
                blended += p != white && p != blue;
            }
        }
    EXPECT_GT(overKey, 200) << "the letters are drawn over the key";
    EXPECT_EQ(keyRim, 0) << "no letter edge is mixed with the key colour";
    EXPECT_GT(blended, 50) << "edges over the picture stay smooth";
}

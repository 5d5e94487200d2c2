// The dialogue box on the headless display with the fake clock: where the cells stand, what
// the markup makes of a text, pages and the Spaces that close the box, the typing pace,
// the opening and closing frames, and where the box lands on the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lib/anipack_writer.h"
#include "lib/bmppack_writer.h"
#include "platform/headless.h"
#include "role_fixture.h"
#include "support/test_window.h"
#include "world/dialog.h"
#include "world/scriptcmd.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;

std::vector<LPARAM> g_closes;  // lParam of every close message

LRESULT BoxWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DIALOG_CLOSED) g_closes.push_back(lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

const kt::Rgb kBoxColor{40, 60, 200};
const kt::Rgb kFaceColor{200, 180, 20};
const kt::Rgb kPlateColor{120, 60, 34};
constexpr WORD kDefaultText565 = 0xDD6A;  // red 216, green 175, blue 83

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class DialogTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        hl::SetTime(10000);
        m_previousMain = DD_GetMainWindow();
        m_window = std::make_unique<testsupport::TestWindow>("DialogTestWindow", BoxWndProc);
        DD_SetMainWindow(m_window->Handle());
        g_closes.clear();
        roletest::WriteAnimations("Faces.GD", "FacePics.GD",
                                  {roletest::SolidAnimation("Elder", "FacePics.GD", 40, 60, kFaceColor),
                                   roletest::SolidAnimation("Aren", "FacePics.GD", 40, 60, {20, 200, 20})});
    }
    void TearDown() override {
        m_box.reset();
        DD_SetMainWindow(m_previousMain);
        m_window.reset();
        hl::ClearMessageBoxes();
        DisplayTest::TearDown();
    }

    // The box's pictures in the bag (a background of w x h, or none) and its go-on marker.
    void MakeBox(int w, int h, bool picture = true) {
        kt::BmpPackDesc pics;
        if (picture) pics.entries.push_back({"Pictures\\Programm\\DialogBGPic.bmp", kt::Picture(w, h, kBoxColor)});
        pics.entries.push_back({"Pictures\\Programm\\LeftL.bmp", kt::Picture(110, 26, kPlateColor)});
        pics.entries.push_back({"Pictures\\Programm\\Right.bmp", kt::Picture(110, 26, kPlateColor)});
        kt::AnimationDesc goOn = roletest::SolidAnimation("对话框按纽", "Programm.GD", 10, 8, {255, 255, 255});
        kt::AddFramePictures(pics, goOn);
        ASSERT_TRUE(kt::WriteBmpPack("Programm.GD", pics));
        ASSERT_TRUE(kt::WriteAniPack("ProgrammAni.GD", kt::AniPackDesc{{goOn}}));
        plat::FlushPathCache();
        m_box.reset(ZE_NEW CDialog);
        m_box->Init();
        ASSERT_EQ(m_box->SetPortraitPack("Faces.GD"), 1);
    }

    CDialog& Box() { return *m_box; }
    void Frame(DWORD ms = 0, int lower = 0) {
        hl::AdvanceTime(ms);
        m_box->Run(lower);
    }
    void Open(int lower = 0) {
        for (int i = 0; i < 20 && Box().GetState() == CDialog::OPENING; ++i) Frame(0, lower);
        ASSERT_EQ(Box().GetState(), CDialog::SHOWING);
    }
    // Frames 100 ms apart until the page is complete.
    void TypePage(int lower = 0) {
        for (int i = 0; i < 400 && Box().GetSubState() == CDialog::TYPING; ++i) Frame(100, lower);
        ASSERT_EQ(Box().GetSubState(), CDialog::PAGE_COMPLETE);
    }
    static WORD Back(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }
    static void ClearBack() { DD_EraseBackScreen(0, nullptr); }
    static int CountBack(WORD value, RECT r) {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, 480); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, 640); ++x) n += Back(x, y) == value;
        return n;
    }

    std::unique_ptr<CDialog> m_box;
    std::unique_ptr<testsupport::TestWindow> m_window;
    HWND m_previousMain = nullptr;
};

TEST_F(DialogTest, CellsStandInRowsOfThirty) {
    MakeBox(620, 130);
    struct Case {
        int cell, x, y;
    };
    // Plain: the speaker in the top row, two rows of text on the first page, three after.
    Box().SetText("长老", Repeat("字", 200).c_str());
    ASSERT_EQ(Box().GetMode(), CDialog::MODE_PLAIN);
    for (const Case& c : {Case{0, 30, 58}, Case{29, 552, 58}, Case{30, 30, 86}, Case{59, 552, 86}, Case{60, 30, 30},
                          Case{90, 30, 58}, Case{120, 30, 86}, Case{150, 30, 30}}) {
        EXPECT_EQ(Box().GetCell(c.cell).nBaseX, c.x) << c.cell;
        EXPECT_EQ(Box().GetCell(c.cell).nBaseY, c.y) << c.cell;
        EXPECT_EQ(Box().GetCell(c.cell).nY, c.y) << c.cell;
    }
    EXPECT_EQ(Box().GetSpeakerCell(1).nBaseX, 48);
    EXPECT_EQ(Box().GetSpeakerCell(1).nBaseY, 28);
    // With a portrait the box is 520 wide: rows of (520 - 2 x 30) / 18 = 25 cells, three rows
    // on every page.
    Box().SetText("长老", ("/P<L;Elder>" + Repeat("字", 200)).c_str());
    ASSERT_EQ(Box().GetMode(), CDialog::MODE_PORTRAIT);
    EXPECT_EQ(Box().GetBoxWidth(), 520);
    EXPECT_EQ(Box().GetCellsPerRow(), 25);
    for (const Case& c : {Case{0, 30, 30}, Case{24, 462, 30}, Case{26, 48, 58}, Case{50, 30, 86}, Case{74, 462, 86},
                          Case{75, 30, 30}}) {
        EXPECT_EQ(Box().GetCell(c.cell).nBaseX, c.x) << c.cell;
        EXPECT_EQ(Box().GetCell(c.cell).nBaseY, c.y) << c.cell;
    }
    // A picture narrower than that keeps its width; the plain box keeps the picture's.
    MakeBox(400, 130);
    Box().SetText("长老", ("/P<R;Elder>" + Repeat("字", 200)).c_str());
    EXPECT_EQ(Box().GetBoxWidth(), 400);
    EXPECT_EQ(Box().GetCellsPerRow(), 18);
    EXPECT_EQ(Box().GetCell(18).nBaseY, 58);
    Box().SetText("长老", Repeat("字", 200).c_str());
    EXPECT_EQ(Box().GetBoxWidth(), 400);
    EXPECT_EQ(Box().GetCellsPerRow(), 30);
}

// A closing mark that would begin a row takes the character before it down with it, a blank
// holding that character's place; a mark after a mark stays where it falls.
TEST_F(DialogTest, AClosingMarkNeverBeginsARow) {
    MakeBox(620, 130);
    struct Case {
        std::string text;
        int rowStart;  // the first cell of the row the mark would begin
        const char* before;
        const char* mark;
    };
    for (const Case& c : {Case{"/P<L;Elder>" + Repeat("字", 24) + "甲。" + Repeat("字", 30), 25, "甲", "。"},
                          Case{"/P<L;Elder>" + Repeat("字", 49) + "乙！", 50, "乙", "！"},
                          Case{Repeat("字", 29) + "丙，" + Repeat("字", 5), 30, "丙", "，"}}) {
        Box().SetText("", c.text.c_str());
        const int n = c.rowStart;
        EXPECT_EQ(std::string(Box().GetCell(n - 1).szText), "  ") << c.text;
        EXPECT_EQ(std::string(Box().GetCell(n).szText), c.before) << c.text;
        EXPECT_EQ(std::string(Box().GetCell(n + 1).szText), c.mark) << c.text;
        EXPECT_EQ(Box().GetCell(n).nBaseX, 30) << c.text;
        EXPECT_EQ(Box().GetCell(n).nBaseY, Box().GetCell(n + 1).nBaseY) << c.text;
    }
    Box().SetText("", ("/P<L;Elder>" + Repeat("字", 24) + "！？").c_str());
    EXPECT_EQ(std::string(Box().GetCell(25).szText), "？");
    EXPECT_EQ(Box().GetCell(25).nBaseX, 30);
}

// Letters and digits: each single-byte character in its own half of a cell, so that the
// characters of a row stand evenly, 9 pixels apart, between double-byte ones 18 apart.
TEST_F(DialogTest, SingleByteCharactersTakeHalfACell) {
    MakeBox(620, 130);
    Box().SetText("", "IIIIIIII/C<0;255;0>字/C<216;175;83>IIII");
    Open();
    TypePage();
    ClearBack();
    Frame();
    // The left edge of each run of text columns in the first text row (y 345 + 58).
    std::vector<int> starts;
    bool inRun = false;
    for (int x = 0; x < 640; ++x) {
        bool ink = false;
        for (int y = 345 + 58; y < 345 + 86 && !ink; ++y) ink = Back(x, y) == kDefaultText565;
        if (ink && !inRun) starts.push_back(x);
        inRun = ink;
    }
    ASSERT_EQ(starts.size(), 12u) << "eight letters, then four after the character";
    const int first = starts[0];
    for (int i = 0; i < 8; ++i) EXPECT_EQ(starts[static_cast<size_t>(i)] - first, 9 * i) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(starts[static_cast<size_t>(8 + i)] - first, 90 + 9 * i) << i;
}

// An odd run of letters or digits between Chinese characters ends in a cell of its own with
// a blank: that cell is half as wide, so no gap opens before the next character.
TEST_F(DialogTest, NoGapAfterAnOddRunOfDigits) {
    MakeBox(620, 130);
    struct Case {
        const char* text;
        std::vector<int> xs;  // base x of each cell
    };
    for (const Case& c : {Case{"和200文", {30, 48, 66, 75}}, Case{"第3章节", {30, 48, 57, 75}},
                          Case{"a/C<0;255;0>b字", {30, 39, 48}}, Case{"和20文", {30, 48, 66}},
                          Case{"和2 文", {30, 48, 66}}}) {
        Box().SetText("", c.text);
        ASSERT_EQ(Box().GetLength(), static_cast<int>(c.xs.size())) << c.text;
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(Box().GetCell(static_cast<int>(i)).nBaseX, c.xs[i]) << c.text << " cell " << i;
    }
    // The next row starts at the margin again after a half cell.
    Box().SetText("", (Repeat("字", 28) + "1字" + Repeat("字", 3)).c_str());
    EXPECT_EQ(Box().GetCell(29).nBaseX, 30 + 28 * 18 + 9);
    EXPECT_EQ(Box().GetCell(30).nBaseX, 30);

    // On the screen: the same character before and after three digits (ones, whose ink is one
    // run of columns), drawn in green, stands 2.5 cells (45 pixels) further right, the digits
    // 9 pixels apart between them.
    Box().SetText("", "/C<0;255;0>字/C<216;175;83>111/C<0;255;0>字");
    Open();
    TypePage();
    ClearBack();
    Frame();
    const WORD green = 0x07E0;
    std::vector<int> digits, glyph;
    bool inRun = false;
    for (int x = 0; x < 640; ++x) {
        bool ink = false, leaf = false;
        for (int y = 345 + 58; y < 345 + 86; ++y) {
            ink = ink || Back(x, y) == kDefaultText565;
            leaf = leaf || Back(x, y) == green;
        }
        if (ink && !inRun) digits.push_back(x);
        inRun = ink;
        if (leaf) glyph.push_back(x);
    }
    ASSERT_EQ(digits.size(), 3u);
    EXPECT_EQ(digits[1] - digits[0], 9);
    EXPECT_EQ(digits[2] - digits[1], 9);
    ASSERT_FALSE(glyph.empty());
    const auto second = std::find_if(glyph.begin(), glyph.end(), [&](int x) { return x > digits[2]; });
    ASSERT_NE(second, glyph.end());
    EXPECT_EQ(*second - glyph.front(), 45) << "the second character right after the digits";
}

TEST_F(DialogTest, MarkupMakesCells) {
    MakeBox(620, 130);
    struct Cell {
        const char* text;
        COLORREF color = DIALOG_DEFAULT_COLOR;
        int shake = 0;
        int delay = 1;
        const char* portrait = "";
    };
    struct Case {
        const char* text;
        std::vector<Cell> cells;
        bool logged = false;
    };
    const Case cases[] = {
        {"你好", {{"你"}, {"好"}}},
        {"/C<255;0;0>红/Def白", {{"红", 0x0000FF}, {"白", 0xFFFFFF}}},
        {"/C<256;257;-1>x", {{"x ", 0xFF0100}}},
        {"/D<3>晃/L<4>慢", {{"晃", DIALOG_DEFAULT_COLOR, 3}, {"慢", DIALOG_DEFAULT_COLOR, 3, 4}}},
        {"/D<x>平", {{"平"}}},
        {"/P<L;Elder>看", {{"看", DIALOG_DEFAULT_COLOR, 0, 1, "Elder"}}},
        {"前<<<>>>后", {{"前"}}},
        {"ab<<cd<>ef>>", {{"ab"}, {"cd"}, {"ef"}}},
        {"第3章", {{"第"}, {"3 "}, {"章"}}},
        {"abc", {{"ab"}, {"c "}}},
        {"a/L<2>bc", {{"a "}, {"bc", DIALOG_DEFAULT_COLOR, 0, 2}}},
        // Tags that do not complete show as they stand.
        {"/C<1;2;3", {{"/C"}, {"<1"}, {";2"}, {";3"}}, true},
        {"/C<1;2;3;4;5;6;7>", {{"/C"}, {"<1"}, {";2"}, {";3"}, {";4"}, {";5"}, {";6"}, {";7"}, {"> "}}, true},
        {"/D<12>", {{"/D"}, {"<1"}, {"2>"}}, true},
        {"/P<12345678>", {{"/P"}, {"<1"}, {"23"}, {"45"}, {"67"}, {"8>"}}, true},
        {"/L", {{"/L"}}, true},
        {"/X", {{"/X"}}},
    };
    for (const Case& c : cases) {
        hl::ClearDebugOutput();
        Box().SetText("", c.text);
        ASSERT_EQ(Box().GetLength(), static_cast<int>(c.cells.size())) << c.text;
        for (size_t i = 0; i < c.cells.size(); ++i) {
            const DIALOG_Cell& got = Box().GetCell(static_cast<int>(i));
            EXPECT_STREQ(got.szText, c.cells[i].text) << c.text << " cell " << i;
            EXPECT_EQ(got.crColor, c.cells[i].color) << c.text << " cell " << i;
            EXPECT_EQ(got.nShake, c.cells[i].shake) << c.text << " cell " << i;
            EXPECT_EQ(got.nDelay, c.cells[i].delay) << c.text << " cell " << i;
            EXPECT_STREQ(got.szPortrait, c.cells[i].portrait) << c.text << " cell " << i;
        }
        EXPECT_EQ(hl::DebugOutput().find("标记不完整") != std::string::npos, c.logged) << c.text;
    }
    // The speaker: 63 bytes and 32 cells at most, on whole characters.
    Box().SetText(("a" + Repeat("名", 40)).c_str(), "");
    EXPECT_STREQ(Box().GetSpeaker(), ("a" + Repeat("名", 31)).c_str());
    EXPECT_EQ(Box().GetSpeakerLength(), 32);
    // At most 600 cells.
    Box().SetText("", Repeat("字", 700).c_str());
    EXPECT_EQ(Box().GetLength(), 600);
}

TEST_F(DialogTest, PagesAndTheSpacesThatCloseTheBox) {
    MakeBox(620, 130);
    struct Case {
        std::string text;
        int pages;
    };
    const Case cases[] = {
        {"/P<Elder>" + Repeat("字", 75), 1}, {"/P<Elder>" + Repeat("字", 76), 2}, {Repeat("字", 60), 1},
        {Repeat("字", 61), 2},               {Repeat("字", 150), 2},              {Repeat("字", 151), 3},
    };
    for (const Case& c : cases) {
        g_closes.clear();
        Box().SetText("说话人", c.text.c_str());
        Open();
        int spaces = 0;
        while (Box().GetState() == CDialog::SHOWING && spaces < 10) {
            TypePage();
            Box().Skip();
            ++spaces;
        }
        EXPECT_EQ(spaces, c.pages) << c.text.size();
        EXPECT_EQ(Box().GetState(), CDialog::CLOSING);
        for (int i = 0; i < 10 && Box().IsVisible(); ++i) Frame();
        EXPECT_FALSE(Box().IsVisible());
        EXPECT_EQ(g_closes, std::vector<LPARAM>{0});
    }
}

TEST_F(DialogTest, TypingPace) {
    MakeBox(620, 130);
    Box().SetText("", ("一二/L<3>三四五/L<0>" + Repeat("字", 40)).c_str());
    Open();
    EXPECT_EQ(Box().GetRevealed(), 0);
    Frame(80);
    EXPECT_EQ(Box().GetRevealed(), 0) << "80 ms is not past level 1";
    Frame(1);
    EXPECT_EQ(Box().GetRevealed(), 1);
    Frame(500);
    EXPECT_EQ(Box().GetRevealed(), 2) << "one cell a frame at most";
    Frame(240);
    EXPECT_EQ(Box().GetRevealed(), 2) << "cell 2 waits 3 x 80 ms";
    Frame(1);
    EXPECT_EQ(Box().GetRevealed(), 3);
    Frame(241);
    Frame(241);
    EXPECT_EQ(Box().GetRevealed(), 5);
    // Level 0: one a frame without the clock moving.
    Frame();
    Frame();
    EXPECT_EQ(Box().GetRevealed(), 7);
    // Space mid-row shows the rest of the row at once, not the next row.
    Box().Skip();
    EXPECT_EQ(Box().GetRevealed(), 29);
    EXPECT_EQ(Box().GetSubState(), CDialog::TYPING);
    Frame();
    EXPECT_EQ(Box().GetRevealed(), 30);
}

TEST_F(DialogTest, OpeningAndClosingFrames) {
    struct Case {
        int w, h;
        bool picture;
        std::vector<std::pair<int, int>> opening;  // sizes after each Run while opening
        std::vector<std::pair<int, int>> closing;  // sizes drawn while closing
    };
    const Case cases[] = {
        {620, 130, true, {{120, 25}, {240, 50}, {360, 75}, {480, 100}, {620, 130}}, {{500, 105}, {380, 80}, {260, 55}, {140, 30}}},
        {580, 130, true, {{120, 26}, {240, 52}, {360, 78}, {580, 130}}, {{460, 104}, {340, 78}, {220, 52}}},
        {600, 149, true, {{120, 29}, {240, 58}, {360, 87}, {600, 149}}, {{480, 120}, {360, 91}, {240, 62}, {120, 33}}},
        {121, 1, true, {{121, 1}}, {{1, 1}}},
        // Without its picture the box is 580 x 130 and says so.
        {0, 0, false, {{120, 26}, {240, 52}, {360, 78}, {580, 130}}, {{460, 104}, {340, 78}, {220, 52}}},
    };
    for (const Case& c : cases) {
        hl::ClearDebugOutput();
        MakeBox(c.w, c.h, c.picture);
        g_closes.clear();
        Box().SetText("", "好");
        std::vector<std::pair<int, int>> sizes;
        while (Box().GetState() == CDialog::OPENING && sizes.size() < 20) {
            Frame();
            sizes.emplace_back(Box().GetCurrentSize().cx, Box().GetCurrentSize().cy);
        }
        EXPECT_EQ(sizes, c.opening) << c.w << "x" << c.h;
        TypePage();
        Box().Skip();
        sizes.clear();
        while (Box().IsVisible() && sizes.size() < 20) {
            Frame();
            if (Box().IsVisible()) sizes.emplace_back(Box().GetCurrentSize().cx, Box().GetCurrentSize().cy);
        }
        EXPECT_EQ(sizes, c.closing) << c.w << "x" << c.h;
        EXPECT_EQ(g_closes, std::vector<LPARAM>{0}) << c.w << "x" << c.h;
        EXPECT_EQ(hl::DebugOutput().find("DialogBGPic") != std::string::npos, !c.picture);
        // Further frames of a closed box do nothing.
        Frame();
        EXPECT_EQ(g_closes.size(), 1u);
    }
}

TEST_F(DialogTest, WhereTheBoxLands) {
    MakeBox(620, 130);
    const WORD box = kt::ToPixel565(kBoxColor);
    // Growing from its middle: the first frame is 120 x 25 around the box's centre line.
    Box().SetText("", "好");
    ClearBack();
    Frame();
    EXPECT_EQ(Box().GetPosition().x, 260);
    EXPECT_EQ(Box().GetPosition().y, 345 + 52);
    EXPECT_EQ(Back(260, 397), box);
    EXPECT_EQ(Back(379, 421), box);
    EXPECT_EQ(Back(259, 397), 0);
    EXPECT_EQ(Back(260, 396), 0);
    EXPECT_EQ(Back(380, 421), 0);
    Open();
    EXPECT_EQ(Box().GetPosition().x, 10);
    EXPECT_EQ(Box().GetPosition().y, 345);
    // The focus role in the lower half: the box goes to the top.
    ClearBack();
    Frame(0, 1);
    EXPECT_EQ(Box().GetPosition().y, 0);
    EXPECT_EQ(Back(15, 5), box);
    EXPECT_EQ(Back(15, 350), 0);

    // A left portrait moves the box 60 pixels right, a right one 60 left; the portrait stands
    // beside it on its frame (120 pixels beyond the box), with its plate. The box is 520 wide,
    // so that the box, the frame, the portrait and the plate are wholly on the screen.
    struct Side {
        const char* tag;
        int boxX;
        int faceX;   // the portrait's foot: (x - 65) or (x + 520 + 60), at y + 110
        int plateX;  // 10 inside the frame's outer end: right of its left edge, or the plate's
                     // width and 10 left of its right edge
        int plateY;  // 10 + 26 above the frame's bottom, y + 130 on either side
    };
    const WORD face = kt::ToPixel565(kFaceColor), plate = kt::ToPixel565(kPlateColor);
    for (const Side& side : {Side{"/P<L;Elder>", 120, 55, 10, 345 + 94}, Side{"/P<R;Elder>", 0, 580, 640 - 10 - 110, 345 + 94}}) {
        SCOPED_TRACE(side.tag);
        Box().SetText("长老", (std::string(side.tag) + "好").c_str());
        Open();
        EXPECT_EQ(Box().GetPosition().x, side.boxX);
        EXPECT_EQ(Box().GetCurrentSize().cx, 520);
        ClearBack();
        Frame();
        EXPECT_EQ(Back(side.boxX, 345 + 5), box);
        EXPECT_EQ(Back(side.boxX + 519, 345 + 5), box);
        // The frame: the box's colour out to the screen's edge on the portrait's side, from
        // the box's top row to its bottom row.
        EXPECT_EQ(Back(side.boxX == 0 ? 639 : 0, 345 + 5), box);
        EXPECT_EQ(Back(side.boxX == 0 ? 639 : 0, 345 + 129), box);
        EXPECT_EQ(Back(side.boxX == 0 ? 639 : 0, 345 + 130), 0);
        // The portrait, 40 x 60 with its hot spot at the bottom centre: all of it above the
        // plate (which covers its foot).
        const RECT portrait{side.faceX - 20, 345 + 51, side.faceX + 20, 345 + 88};
        EXPECT_EQ(CountBack(face, portrait), 40 * 37);
        // The plate, inside the frame.
        EXPECT_EQ(Back(side.plateX + 80, side.plateY + 23), plate);
        EXPECT_EQ(Back(side.plateX + 108, side.plateY + 23), plate);
        EXPECT_NE(Back(side.plateX + 80, side.plateY + 27), plate);
        EXPECT_GT(CountBack(plate, RECT{side.plateX, side.plateY, side.plateX + 110, side.plateY + 26}), 110 * 26 / 2);
    }
}

TEST_F(DialogTest, TextShowsInItsColourAsItTypes) {
    MakeBox(620, 130);
    Box().SetText("", ("/C<255;255;0>" + Repeat("黄", 4) + "/Def" + Repeat("字", 20)).c_str());
    Open();
    const RECT text{10, 345, 630, 475};
    const WORD yellow = kt::ToPixel565({255, 255, 0});
    ClearBack();
    Frame();
    const int one = CountBack(yellow, text);
    EXPECT_GT(one, 0);
    for (int i = 0; i < 3; ++i) Frame(81);
    ClearBack();
    Frame();
    EXPECT_GT(CountBack(yellow, text), 3 * one);
    EXPECT_EQ(CountBack(kDefaultText565, text), 0);

    Box().SetText("", Repeat("字", 10).c_str());
    Open();
    ClearBack();
    Frame();
    const int first = CountBack(kDefaultText565, text);
    EXPECT_GT(first, 0);
    TypePage();
    ClearBack();
    Frame();
    EXPECT_GT(CountBack(kDefaultText565, text), 5 * first);
}

// A full row of text beside a portrait on either side: on the box and clear of the
// portrait's frame (left: x - 120 to x + 20; right: from x + 520 - 20).
TEST_F(DialogTest, RowsStandBesideThePortraitOnEitherSide) {
    MakeBox(620, 130);
    struct Side {
        const char* tag;
        int boxX, fromX, toX;  // the box, and where the row may lie
    };
    int drawn[2] = {};
    for (int s = 0; s < 2; ++s) {
        const Side side = s == 0 ? Side{"/P<L;Elder>", 120, 140, 640} : Side{"/P<R;Elder>", 0, 0, 500};
        Box().SetText("", (side.tag + Repeat("字", 26)).c_str());
        Open();
        TypePage();
        ClearBack();
        Frame();
        ASSERT_EQ(Box().GetPosition().x, side.boxX);
        // The box's top row: no portrait, plate or marker reaches it; the 26th character
        // begins the second row.
        int minX = 640, maxX = -1;
        for (int y = 345 + 30; y < 345 + 58; ++y)
            for (int x = 0; x < 640; ++x)
                if (Back(x, y) == kDefaultText565) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    ++drawn[s];
                }
        ASSERT_GT(drawn[s], 0) << side.tag;
        EXPECT_GT(minX, side.fromX) << side.tag << ": the first character";
        EXPECT_LT(maxX, side.toX - 1) << side.tag << ": the last character";
        EXPECT_GT(CountBack(kDefaultText565, RECT{side.boxX + 30, 345 + 58, side.boxX + 48, 345 + 86}), 0) << side.tag;
    }
    // Nothing of the row is cut on either side.
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(DialogTest, PortraitsSwitchAtTheirCellAndAFailedOneKeepsTheLast) {
    MakeBox(620, 130);
    Box().SetText("", "/P<L;Elder>一二/P<R;Aren>三/P<L;Nobody>四");
    EXPECT_STREQ(Box().GetPortraitName(), "Elder");
    EXPECT_EQ(Box().GetPortraitSide(), 0);
    Open();
    Frame(81);
    EXPECT_STREQ(Box().GetPortraitName(), "Elder");
    Frame(81);
    EXPECT_STREQ(Box().GetPortraitName(), "Aren");
    EXPECT_EQ(Box().GetPortraitSide(), 1);
    Frame(81);
    EXPECT_STREQ(Box().GetPortraitName(), "Aren");
    EXPECT_EQ(Box().GetPortraitSide(), 1);
    // A first portrait that does not load leaves the box plain.
    Box().SetText("", "/P<Nobody>好");
    EXPECT_EQ(Box().GetMode(), CDialog::MODE_PLAIN);
}

TEST_F(DialogTest, PackNamesAndTheMissingMarker) {
    MakeBox(620, 130);
    EXPECT_EQ(Box().SetPortraitPack(Repeat("a", 128).c_str()), 0);
    EXPECT_STREQ(Box().GetPortraitPack(), "Faces.GD");
    ASSERT_FALSE(hl::MessageBoxes().empty());
    EXPECT_EQ(hl::MessageBoxes().back().caption, "Dialog图片包错误");
    EXPECT_EQ(Box().SetPortraitPack(Repeat("a", 127).c_str()), 1);
    hl::ClearMessageBoxes();

    // Without the go-on marker: a box, and the dialogue still works.
    ASSERT_TRUE(kt::WriteAniPack("ProgrammAni.GD",
                                 kt::AniPackDesc{{roletest::SolidAnimation("Other", "Programm.GD", 4, 4, {})}}));
    plat::FlushPathCache();
    CDialog bare;
    bare.Init();
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    // The pack that lacks the marker is named.
    EXPECT_EQ(hl::MessageBoxes()[0].text, "Cann't open dialog background: ProgrammAni.GD");
    EXPECT_EQ(hl::MessageBoxes()[0].caption, "Background");
    bare.SetText("", "好");
    for (int i = 0; i < 10; ++i) bare.Run(0);
    bare.Skip();
    for (int i = 0; i < 10; ++i) bare.Run(0);
    EXPECT_FALSE(bare.IsVisible());
    EXPECT_EQ(g_closes.size(), 1u);
}

}  // namespace

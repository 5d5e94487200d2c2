// The scrolling lists: cursor and scrolling as a table, line texts following the top, the
// capacity limits, text cut on whole characters, the thumb and the column cells.
#include <gtest/gtest.h>

#include <string>

#include "menukit/basiclist.h"
#include "menu_fixture.h"
#include "core/gamefont.h"

using namespace menutest;

namespace {

// Checks the scrolling lists, in which a cursor moves over a fixed number of visible rows while a
// top index picks the stored strings those rows show. Build prepares each list: Create makes the
// dialog, which CreateLines cannot do without, then come the spacing, the rows and the strings.
// The tests move the cursor or set texts, then compare row texts, frames, positions and, for the
// column list, the drawn pixels. The cursor counts visible rows, so the string under it is top +
// cursor.
class ListTest : public MenuTest {
protected:
    // A list over the start menu's pictures: rows 40 pixels high, 10 apart.
    void Build(CBasicList& list, int rows, int strings, int frames = 3) {
        ASSERT_TRUE(list.Create("menu\\start\\ListBK.bmp", 1000, 1, 0xFF00));
        list.SetSpacing(frames, 10, 0, 0);
        ASSERT_TRUE(list.CreateLines(rows, "menu\\start\\ListItem.bmp", 1, 0xFF00));
        for (int i = 0; i < strings; ++i) list.AddString(("item" + std::to_string(i)).c_str());
    }
};

}  // namespace

TEST_F(ListTest, CursorAndScrolling) {
    struct Case {
        int rows, strings;
        const char* ops;  // D down, U up, S scroll down 100, s scroll down 1, u scroll up 5
        int cursor, top;
    };
    // With 4 rows and 10 strings, three D reach row 3 and the fourth scrolls the top to 1. Three U
    // then climb to row 0 with the top still at 1, and only a fourth U scrolls it back. The top
    // stops at 10 - 4 = 6, so "Su" ends at 6 - 5 = 1.
    const Case cases[] = {
        {4, 3, "DD", 2, 0},
        {4, 3, "DDD", 2, 0},  // no string below: nothing happens
        {4, 10, "DDD", 3, 0},
        {4, 10, "DDDD", 3, 1},
        {4, 10, "DDDDUUU", 0, 1},
        {4, 10, "DDDDUUUU", 0, 0},
        {4, 10, "DDDDDDDDDDDDDDDDDDDD", 3, 6},
        {4, 10, "S", 0, 6},
        {4, 10, "Su", 0, 1},
        {4, 10, "U", 0, 0},
        {4, 2, "s", 0, 0},  // fewer strings than rows: the top never goes negative
        {4, 0, "SD", 0, 0},
        {1, 5, "DD", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.strings) + " strings, " + c.ops);
        CBasicList list;
        Build(list, c.rows, c.strings);
        // Cases such as "S" never move the cursor, so its row is highlighted up front for the
        // frame check below.
        list.HighlightCursor();
        for (const char* op = c.ops; *op; ++op) {
            switch (*op) {
                case 'D': list.CursorDown(); break;
                case 'U': list.CursorUp(); break;
                case 'S': list.ScrollDown(100); break;
                case 's': list.ScrollDown(1); break;
                case 'u': list.ScrollUp(5); break;
            }
        }
        EXPECT_EQ(list.GetCursor(), c.cursor);
        EXPECT_EQ(list.GetTop(), c.top);
        // Row r shows string top + r, and only the cursor's line is selected.
        for (int r = 0; r < list.GetRows(); ++r) {
            // When there are fewer strings than rows, this also compares the rows past the last
            // string.
            EXPECT_STREQ(list.GetLineText(r), list.GetString(list.GetTop() + r));
            EXPECT_EQ(list.GetLine(r)->GetFrame(), r == list.GetCursor() ? 1 : 0);
        }
    }
}

TEST_F(ListTest, LimitsAndLayout) {
    CBasicList list;
    // Asks for more than the list can hold: rows stop at 20, and the 101st string is ignored.
    Build(list, 25, 101);
    EXPECT_EQ(list.GetRows(), 20);
    EXPECT_EQ(list.GetCount(), 100);
    EXPECT_EQ(list.GetLine(20), nullptr);
    EXPECT_EQ(list.GetLine(-1), nullptr);
    EXPECT_EQ(list.GetLineText(20), nullptr);
    // Rows are 40 pixels high with a gap of 10, so row 3 starts at 150. Line ids follow the list's
    // own id: 1000 + 1 + 3 = 1004.
    EXPECT_EQ(list.GetLine(3)->GetPosition().y, 3 * 50);
    EXPECT_EQ(list.GetLine(3)->GetID(), 1004);
    EXPECT_EQ(list.GetLine(3)->GetGroup(), 10);
    EXPECT_EQ(list.GetId(), 1000);
    list.AddString("");
    EXPECT_EQ(list.GetCount(), 100);

    // Clearing keeps the cursor; the lines go empty.
    for (int i = 0; i < 5; ++i) list.CursorDown();
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCursor(), 5);
    EXPECT_STREQ(list.GetLineText(0), "");

    // Refused: no picture, no dialog, no rows.
    CBasicList bare;
    EXPECT_EQ(bare.GetId(), -1);
    EXPECT_FALSE(bare.CreateLines(4, "menu\\start\\ListItem.bmp", 1, 0xFF00));
    EXPECT_FALSE(bare.Create("", 1, 1, 0));
    bare.HighlightCursor();  // no rows: nothing to do
    bare.CursorDown();
    bare.ScrollDown(3);
    EXPECT_EQ(bare.GetTop(), 0);
    // Now the dialog exists, so the two refusals below come from the row count of 0 and the empty
    // picture name alone.
    ASSERT_TRUE(bare.Create("menu\\start\\ListBK.bmp", 2000, 1, 0xFF00));
    EXPECT_FALSE(bare.CreateLines(0, "menu\\start\\ListItem.bmp", 1, 0xFF00));
    EXPECT_FALSE(bare.CreateLines(2, "", 1, 0xFF00));
}

TEST_F(ListTest, ALayoutWithoutFramesCountsOne) {
    CBasicList list;
    Build(list, 3, 3, 0);
    EXPECT_EQ(list.GetLine(0)->GetFrameCount(), 1);
    // With no frame count given, the whole 120-pixel picture is one frame instead of three of 40,
    // so row 1 starts at 120 + 10.
    EXPECT_EQ(list.GetLine(1)->GetPosition().y, 120 + 10);
    list.HighlightCursor();
    list.CursorDown();
    list.Update();
    EXPECT_EQ(list.GetCursor(), 1);
}

TEST_F(ListTest, TextsAreCutOnWholeCharacters) {
    CColumnList list;
    Build(list, 2, 0);
    std::string wide;
    for (int i = 0; i < 70; ++i) wide += "中";
    list.AddString("x");
    list.SetString(("a" + wide).c_str(), 0);
    // A string keeps at most 127 bytes: "a" and 63 two-byte characters fill them exactly.
    EXPECT_EQ(std::string(list.GetString(0)), "a" + wide.substr(0, 126));
    list.SetCell(5, 3, ("ab" + wide).c_str());
    // A cell keeps at most 63 bytes. After "ab", 30 characters make 62, and the 63rd byte would be
    // half a character, so it is left out.
    EXPECT_EQ(std::string(list.GetCell(5, 3)), "ab" + wide.substr(0, 60));
    // Setting a cell in row 5 raises the count to 6, although only one string had been added.
    EXPECT_EQ(list.GetCount(), 6);
    list.SetCell(3, 0, std::string(80, 'z').c_str());
    EXPECT_EQ(std::string(list.GetCell(3, 0)), std::string(63, 'z'));
    // Index 2 lies within the six counted strings but past the two visible rows, so the text is
    // not stored.
    list.SetString("out of range", 2);
    EXPECT_STREQ(list.GetString(2), "");
}

TEST_F(ListTest, ThumbFollowsTheStringUnderTheCursor) {
    CBasicList list;
    Build(list, 4, 10);
    list.GetDialog()->SetPosition(100, 50);
    ASSERT_TRUE(list.SetThumb("menu\\start\\ListItem.bmp", 1, 0xFF00));
    list.SetThumbOrigin(250, 10, 90);
    EXPECT_EQ(list.GetThumb()->GetPosition().y, 60);
    for (int i = 0; i < 5; ++i) list.CursorDown();
    // Five moves put the cursor on string 5 of 0 to 9, so the thumb stands 5/9 of the way down its
    // 90-pixel track: 60 + 50 = 110. Both coordinates include the dialog's position: x is 100 +
    // 250.
    EXPECT_EQ(list.GetThumb()->GetPosition().y, 60 + 90 * 5 / 9);
    EXPECT_EQ(list.GetThumb()->GetPosition().x, 350);

    CBasicList single;
    // With one string the last index is 0, so dividing by it as above would fail; the thumb has to
    // stay at its origin.
    Build(single, 4, 1);
    ASSERT_TRUE(single.SetThumb("menu\\start\\ListItem.bmp", 1, 0xFF00));
    single.SetThumbOrigin(0, 0, 90);
    single.CursorDown();
    single.CursorUp();
    EXPECT_EQ(single.GetThumb()->GetPosition().y, 0);
}

TEST_F(ListTest, ColumnsDrawTheirCellsSideBySide) {
    CColumnList list;
    Build(list, 2, 0, 3);
    list.SetTextStyle(4, 4, 0xFFFFFF, 0xFFFF, 0xFFFF, 0);
    list.SetColumnWidth(0, 50);
    list.SetColumnWidth(1, 50);
    // The width of 50 set above reads back as 120. Column 1 therefore starts at x = 120, which the
    // pixel ranges below rely on.
    EXPECT_EQ(list.GetColumnWidth(0), 120);
    EXPECT_EQ(list.GetColumnCount(), 2);
    list.SetFont(&g_Font22);
    list.SetShownCell("中", 0, 0);
    list.SetShownCell("国", 0, 1);
    // The text means "not drawn": column 2 lies beyond the two columns counted above.
    list.SetShownCell("不画", 0, 2);
    list.Refresh();

    // White text pixels in each of the two columns of row 0 and nowhere in row 1.
    LPDIRECTDRAWSURFACE7 s = list.GetDialog()->GetSurface()->GetSurface();
    DDSURFACEDESC2 d{};
    // DirectDraw requires the structure's size to be filled in before Lock.
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    auto whiteIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            // Rows are lPitch bytes apart, which can be more than the visible width, so the row
            // offset is added in bytes before the cast to 16-bit pixels.
            const WORD* px = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            for (int x = x0; x < x1; ++x)
                if (px[x] == 0xFFFF) return true;
        }
        return false;
    };
    EXPECT_TRUE(whiteIn(0, 120, 0, 40));
    EXPECT_TRUE(whiteIn(120, 240, 0, 40));
    EXPECT_FALSE(whiteIn(0, 240, 50, 90));
    // The pixel checks use EXPECT, so a failed one still gets here and the surface does not stay
    // locked.
    s->Unlock(nullptr);

    list.Clear();
    EXPECT_STREQ(list.GetCell(0, 0), "");
    EXPECT_EQ(list.GetCount(), 0);
}

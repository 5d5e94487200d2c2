/*
 * Draws through GDI device contexts on small 16-bit DirectDraw surfaces and compares the pixels
 * read back with expected pictures. Start opens a surface and takes its context, the test draws
 * through dc_, and Picture releases the context before it reads, so further drawing needs a new
 * GetDC. Tests that need a fresh surface midway call TearDown themselves, and the framework calls
 * it once more after the body. The last test works on a memory context without a surface and
 * checks handles and default objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi.h"
#include "support/ddraw_fixture.h"

namespace {

// A 16-bit surface with its device context out, cleared to black.
class GdiSurfaceTest : public DDrawTest {
protected:
    void Start(int w, int h, plat::ddtest::Layout layout = plat::ddtest::Layout::Rgb565) {
        Open(layout);
        w_ = w;
        surface_ = Make(w, h);
        // Clearing comes before GetDC, because a DirectDraw surface counts as locked while its
        // context is out.
        Fill(surface_, 0);
        ASSERT_EQ(surface_->GetDC(&dc_), DD_OK);
    }
    // Gives the context back and returns "#" for every non-black pixel, one string per row.
    std::vector<std::string> Picture() {
        EXPECT_EQ(surface_->ReleaseDC(dc_), DD_OK);
        // Cleared so that TearDown does not release the same context a second time.
        dc_ = nullptr;
        std::vector<uint16_t> px = Pixels(surface_);
        std::vector<std::string> rows;
        // Pixels holds w_ entries per row without padding: with w_ = 6, index 13 is x 1, y 2.
        for (size_t i = 0; i < px.size(); i += size_t(w_)) {
            std::string row;
            for (int x = 0; x < w_; ++x) row += px[i + size_t(x)] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    void TearDown() override {
        if (dc_) surface_->ReleaseDC(dc_);
        DDrawTest::TearDown();
    }

    IDirectDrawSurface7* surface_ = nullptr;
    HDC dc_ = nullptr;
    int w_ = 0;
};

TEST_F(GdiSurfaceTest, LinesLeaveOutTheirEndPoint) {
    // The shallow case steps y at the rounded value of x/3: x 0-1 fall on row 0, x 2-4 on row 1
    // and x 5 on row 2, while the end point at x 6 is left out.
    struct Case {
        const char* name;
        POINT from, to;
        std::vector<std::string> expect;
    } cases[] = {
        {"right", {1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
        {"left", {5, 2}, {1, 2}, {"......", "......", "..####", "......"}},
        {"down", {0, 0}, {0, 3}, {"#.....", "#.....", "#.....", "......"}},
        {"diagonal", {0, 0}, {3, 3}, {"#.....", ".#....", "..#...", "......"}},
        {"shallow", {0, 0}, {6, 2}, {"##....", "..###.", ".....#", "......"}},
        {"point", {2, 2}, {2, 2}, {"......", "......", "......", "......"}},
        {"far outside, crossing", {-100000, 1}, {100000, 1}, {"......", "######", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(6, 4);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(dc_, pen);
        ASSERT_NE(old, nullptr);
        POINT previous{};
        MoveToEx(dc_, c.from.x, c.from.y, &previous);
        ASSERT_TRUE(LineTo(dc_, c.to.x, c.to.y));
        // The old pen goes back first, so the new one is no longer selected when it is deleted.
        SelectObject(dc_, old);
        DeleteObject(pen);
        EXPECT_EQ(Picture(), c.expect);
        // Each case opens its own surface in Start, so the current one is closed here.
        TearDown();
    }
}

// A 3-wide pen from x 2 to x 6 reaches one pixel beyond both ends, giving columns 1-7 on rows 2-4.
// With width 5 even a line of no length leaves a dot with its corners cut, where the one-pixel pen
// above draws nothing.
TEST_F(GdiSurfaceTest, WidePensDrawRoundWithBothEnds) {
    Start(9, 7);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    SelectObject(dc_, pen);
    MoveToEx(dc_, 2, 3, nullptr);
    LineTo(dc_, 6, 3);
    // Deleting a selected pen puts the default pen back in the context.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_EQ(Picture(), (std::vector<std::string>{".........", ".........", ".#######.", ".#######.", ".#######.",
                                                   ".........", "........."}));

    TearDown();
    Start(9, 9);
    pen = CreatePen(PS_SOLID, 5, RGB(255, 0, 0));
    SelectObject(dc_, pen);
    MoveToEx(dc_, 4, 4, nullptr);
    LineTo(dc_, 4, 4);
    EXPECT_EQ(Picture(), (std::vector<std::string>{".........", ".........", "...###...", "..#####..", "..#####..",
                                                   "..#####..", "...###...", ".........", "........."}));
    DeleteObject(pen);
}

TEST_F(GdiSurfaceTest, RectanglesExcludeRightAndBottom) {
    Start(6, 5);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // Covers columns 1-4 and rows 1-3; the one-pixel frame leaves columns 2-3 of row 2 black.
    RECT r{1, 1, 5, 4};
    EXPECT_TRUE(FrameRect(dc_, &r, brush));
    EXPECT_EQ(Picture(), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));

    // The surface keeps its pixels between contexts, so the fill lands on top of the frame.
    // Clipped to the surface it covers rows 3-4 in full, including the frame's bottom edge.
    ASSERT_EQ(surface_->GetDC(&dc_), DD_OK);
    RECT big{-3, 3, 99, 99};
    EXPECT_TRUE(FillRect(dc_, &big, brush));
    EXPECT_EQ(Picture(), (std::vector<std::string>{"......", ".####.", ".#..#.", "######", "######"}));

    Fill(surface_, 0);
    ASSERT_EQ(surface_->GetDC(&dc_), DD_OK);
    // With no brush the inside stays black and only the pen's outline shows, on columns 0-3 and
    // rows 0-2.
    SelectObject(dc_, GetStockObject(NULL_BRUSH));
    SelectObject(dc_, GetStockObject(WHITE_PEN));
    EXPECT_TRUE(Rectangle(dc_, 0, 0, 4, 3));
    EXPECT_EQ(Picture(), (std::vector<std::string>{"####..", "#..#..", "####..", "......", "......"}));
    DeleteObject(brush);
}

TEST_F(GdiSurfaceTest, ColoursTruncateLikeTheEnginesConversions) {
    // Low bits are dropped, not rounded. RGB(8, 4, 8) keeps 1 in each 565 channel, giving 0x0821,
    // but in 555 green has only five bits, so 4 >> 3 is 0 and the result is 0x0401. Reading back
    // shifts the bits up again, so white returns as 248, 252, 248.
    struct Case {
        COLORREF color;
        uint16_t p565, p555;
        COLORREF back565;
    } cases[] = {
        {RGB(0, 255, 0), 0x07E0, 0x03E0, RGB(0, 252, 0)},
        {RGB(255, 255, 255), 0xFFFF, 0x7FFF, RGB(248, 252, 248)},
        {RGB(255, 0, 0), 0xF800, 0x7C00, RGB(248, 0, 0)},
        {RGB(7, 3, 7), 0x0000, 0x0000, RGB(0, 0, 0)},
        {RGB(8, 4, 8), 0x0821, 0x0401, RGB(8, 4, 8)},
    };
    for (auto layout : {plat::ddtest::Layout::Rgb565, plat::ddtest::Layout::Rgb555}) {
        const bool is565 = layout == plat::ddtest::Layout::Rgb565;
        Start(int(std::size(cases)), 1, layout);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const COLORREF stored = SetPixel(dc_, i, 0, cases[i].color);
            if (is565) {
                EXPECT_EQ(stored, cases[i].back565);
                EXPECT_EQ(GetPixel(dc_, i, 0), cases[i].back565);
            }
        }
        // The surface is one row high, so x -1 and y 1 both lie outside it.
        EXPECT_EQ(SetPixel(dc_, -1, 0, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(dc_, 0, 1), CLR_INVALID);
        // Released by hand instead of through Picture, since the exact pixel values matter here
        // and not just whether they are black.
        surface_->ReleaseDC(dc_);
        dc_ = nullptr;
        std::vector<uint16_t> px = Pixels(surface_);
        for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(px[i], is565 ? cases[i].p565 : cases[i].p555) << i;
        TearDown();
    }
}

TEST(Gdi, HandlesAreCheckedAndDefaultsComeBack) {
    HDC mem = CreateCompatibleDC(nullptr);
    ASSERT_NE(mem, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // SelectObject returns the object it replaces, which shows that a new context starts with the
    // white brush.
    EXPECT_EQ(SelectObject(mem, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush)) << "a deleted handle is no longer known";
    EXPECT_EQ(SelectObject(mem, brush), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects survive deletion";
    // The setters return the previous value, so these two lines check the defaults: opaque
    // background mode and black text.
    EXPECT_EQ(SetBkMode(mem, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetTextColor(mem, RGB(9, 9, 9)), 0u);
    EXPECT_EQ(GetTextColor(mem), RGB(9, 9, 9));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_FALSE(DeleteDC(mem));
    EXPECT_FALSE(LineTo(mem, 1, 1));
}

}  // namespace

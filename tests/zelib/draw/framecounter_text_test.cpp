// The frame counter's text on the back buffer: the rate with its shadow at the top left and
// the info line at the bottom, in the counter's colour.
#include <gtest/gtest.h>

#include <string>

#include "display_fixture.h"
#include "draw/ddapi.h"
#include "draw/zeframe.h"

namespace {

class FrameCounterText : public drawtest::DisplayTest {
protected:
    // Pixels of the back buffer within a box, counted by value.
    int Count(int x0, int y0, int x1, int y1, WORD value) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += drawtest::ReadPixel(DD_GetBackScreen(), x, y) == value;
        return n;
    }
    void Paper() {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = kPaper;
        ASSERT_EQ(DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }
    static constexpr WORD kPaper = 0x39E7;  // grey: both the red text and its black shadow show
    static constexpr WORD kRed = 0xF800;
};

}  // namespace

TEST_F(FrameCounterText, RateWithShadowAndInfoLine) {
    CFrameCounter counter;
    counter.SetCaption("Demo");
    counter.SetInfo("Info line", 9);
    Paper();
    counter.Draw();
    EXPECT_GT(Count(0, 0, 320, 24, kRed), 20);  // the rate in the counter's red (255)
    EXPECT_GT(Count(0, 0, 320, 24, 0x0000), 5);  // its black shadow, one pixel down and right
    EXPECT_GT(Count(0, 456, 200, 480, kRed), 10);  // the info line at height - 24
    EXPECT_EQ(Count(0, 30, 640, 450, kPaper), 640 * 420);

    counter.SetShow(0);
    Paper();
    counter.Draw();
    EXPECT_EQ(Count(0, 0, 320, 24, kPaper), 320 * 24);
}

TEST_F(FrameCounterText, LongCaptionIsCutToTheTextBuffer) {
    CFrameCounter counter;
    counter.SetCaption(std::string(255, 'W').c_str());
    Paper();
    counter.Draw();  // "FPS 00 Frame 00000 (" and 255 more characters do not fit in 256
    EXPECT_GT(Count(0, 0, 640, 24, kRed), 20);
}

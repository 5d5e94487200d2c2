// Frame-rate digits, the animated cursor and the outline extras, on the headless display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/ddexapi.h"
#include "draw/ddshot.h"
#include "lib/bmp_file.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using drawtest::ReadPixel;
using testsupport::WriteBytes;

WORD Pixel(kt::Rgb c) { return kt::ToPixel565(c); }

void WritePicture(const char* name, const kt::Picture& pic) {
    const kt::Bytes b = kt::MakeBmp(pic);
    WriteBytes(name, std::string(b.begin(), b.end()));
}

// Digit d: a 16 x 16 square of red 8 * (d + 1).
kt::Rgb DigitColour(int d) { return {static_cast<std::uint8_t>(8 * (d + 1)), 0, 0}; }

// Frame f of animation a in a sheet of 32 x 32 frames: blue 8 * (a + 1), red 8 * (f + 1),
// with a black (transparent) top-left pixel.
kt::Rgb FrameColour(int a, int f) { return {static_cast<std::uint8_t>(8 * (f + 1)), 0, static_cast<std::uint8_t>(8 * (a + 1))}; }

class ExtrasTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        drawtest::DisplayTest::SetUp();
        kt::Picture digits(160, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 160; ++x) digits.At(x, y) = DigitColour(x / 16);
        WritePicture("digits.bmp", digits);
        kt::Picture sheet(128, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x)
                sheet.At(x, y) = (x % 32 == 0 && y % 32 == 0) ? kt::Rgb{} : FrameColour(y / 32, x / 32);
        WritePicture("cursor.bmp", sheet);
        DD_EraseBackScreen(0x0841, nullptr);
        DD_EraseFrontScreen(0x0841, nullptr);
    }
    void TearDown() override {
        DDEX_SetCursor(nullptr);
        DDEX_StartFPS(0);
        DDEX_ReleaseFPSDigits();
        drawtest::DisplayTest::TearDown();
    }

    // The six digits shown at the top of the back buffer.
    static std::string ShownDigits() {
        std::string s;
        for (int i = 0; i < 6; ++i) {
            const WORD p = ReadPixel(DD_GetBackScreen(), 16 * i + 8, 8);
            char c = '?';
            for (int d = 0; d < 10; ++d)
                if (p == Pixel(DigitColour(d))) c = static_cast<char>('0' + d);
            s.push_back(c);
        }
        return s;
    }

    // Loads "cursor.bmp" with animations of 4 and 2 frames and hot spots (3, 4) and (0, 0).
    void LoadCursor(CDDCursor& cursor) {
        const int counts[] = {4, 2};
        const POINT hot[] = {{3, 4}, {0, 0}};
        ASSERT_EQ(cursor.Load("cursor.bmp", 2, counts, hot), 1);
    }
};

TEST_F(ExtrasTest, FrameRateDigits) {
    ASSERT_EQ(DDEX_LoadFPSDigits("digits.bmp"), 1);
    DDEX_StartFPS(1);
    // Within the first second the previous rate (0 at start) is drawn.
    hl::AdvanceTime(500);
    DDEX_UpdateFPS();
    EXPECT_EQ(ShownDigits(), "000000");
    for (int i = 0; i < 6; ++i) DDEX_UpdateFPS();
    hl::AdvanceTime(600);
    DDEX_UpdateFPS();  // 8 frames in 1,100 ms
    EXPECT_EQ(DDEX_GetFPS(), 7u);
    EXPECT_EQ(ShownDigits(), "000007");
    // A count of 1,234 frames in 1,001 ms: 1,232.
    for (int i = 0; i < 1233; ++i) DDEX_UpdateFPS();
    hl::AdvanceTime(1001);
    DDEX_UpdateFPS();
    EXPECT_EQ(ShownDigits(), "001232");
    // Disabled: nothing is counted or drawn.
    DDEX_StartFPS(0);
    DD_EraseBackScreen(0x0841, nullptr);
    DDEX_UpdateFPS();
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 8, 8), 0x0841);
}

TEST_F(ExtrasTest, CursorLoadErrors) {
    CDDCursor cursor;
    LoadCursor(cursor);
    EXPECT_EQ(cursor.Load("cursor.bmp", 2, nullptr, nullptr), 0);
    CDDCursor zero;
    const int counts[] = {4, 0};
    EXPECT_EQ(zero.Load("cursor.bmp", 2, counts, nullptr), 0);
    EXPECT_EQ(zero.Load("cursor.bmp", 2, nullptr, nullptr), 0);
    CDDCursor none;
    EXPECT_EQ(none.Load("cursor.bmp", 0, nullptr, nullptr), 0);
    const auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], "ERROR|Error(207)Animated cursor - cannot load cursor twice!");
    EXPECT_EQ(boxes[1].rfind("ERROR|Error(208)Animated cursor - row cannot be zero.", 0), 0u);
    EXPECT_EQ(boxes[2], "ERROR|Error(207)Animated cursor - cannot load cursor twice!");
    EXPECT_EQ(boxes[3], "ERROR|Error(201)Animated cursor - Column cannot be zero!");
}

TEST_F(ExtrasTest, AnimationStepsEveryDelayCalls) {
    CDDCursor cursor;
    LoadCursor(cursor);
    RECT r;
    SetCursorPos(100, 50);
    cursor.Update();
    cursor.GetRect(&r);
    EXPECT_EQ(r.right - r.left, 32);  // 128 / 4
    EXPECT_EQ(r.bottom - r.top, 32);  // 64 / 2
    cursor.SetAnimation(1);
    std::vector<int> frames;
    for (int i = 0; i < 15; ++i) {
        cursor.Update();
        frames.push_back(cursor.GetFrame());
    }
    // The shared counter stood at 1 after the first update: the frame moves on the 4th call,
    // then on every 5th.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ExtrasTest, CursorDrawsIntoTheBackBufferWithItsHotSpot) {
    CDDCursor cursor;
    LoadCursor(cursor);
    SetCursorPos(100, 50);
    cursor.Draw(TRUE);
    // Frame 0 of animation 0 at (97, 46); its black corner lets the screen show through.
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 97, 46), 0x0841);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 98, 46), Pixel(FrameColour(0, 0)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 128, 77), Pixel(FrameColour(0, 0)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 129, 78), 0x0841);
    // Cut at the clip rectangle.
    RECT previous;
    const RECT clip{0, 0, 110, 60};
    cursor.SetClipRect(&previous, &clip);
    EXPECT_EQ(previous.right, 640);
    DD_EraseBackScreen(0x0841, nullptr);
    cursor.SetFrame(2);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 109, 59), Pixel(FrameColour(0, 2)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 110, 59), 0x0841);
    // The system cursor is confined to the rectangle too.
    SetCursorPos(300, 300);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 109);
    EXPECT_EQ(p.y, 59);
    cursor.SetClipRect(nullptr, &previous);
}

TEST_F(ExtrasTest, WithoutABackBufferTheCursorGoesOntoTheScreen) {
    CDDCursor cursor;
    LoadCursor(cursor);
    cursor.SetAnimation(1);  // hot spot (0, 0)
    DD_bDoubleBuffer = 0;
    SetCursorPos(200, 200);
    cursor.Draw(TRUE);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 210, 210), Pixel(FrameColour(1, 0)));
    // A move by less than the cursor's size: one picture through the mix buffer.
    SetCursorPos(210, 205);
    cursor.Draw(FALSE);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 205, 202), 0x0841);  // uncovered
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 215, 210), Pixel(FrameColour(1, 0)));
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 210, 205), 0x0841);  // the transparent corner
    // A jump: the old place is put back, the new one drawn on its own.
    SetCursorPos(400, 300);
    cursor.Draw(FALSE);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 215, 210), 0x0841);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 420, 320), Pixel(FrameColour(1, 0)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 420, 320), 0x0841);
    cursor.Hide();
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 420, 320), 0x0841);
    DD_bDoubleBuffer = 1;
}

TEST_F(ExtrasTest, PresentPaintsTheCurrentCursorForItsLength) {
    SetCursorPos(103, 104);  // the cursor takes the position at its construction
    CDDCursor cursor;
    LoadCursor(cursor);      // frame at (100, 100)
    cursor.SetFrameDelay(1000);
    ASSERT_EQ(DDEX_SetCursor(&cursor), 1);
    EXPECT_EQ(DDEX_GetCursor(), &cursor);
    DDEX_UpdateScreen(nullptr);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 110, 110), Pixel(FrameColour(0, 0)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 110, 110), 0x0841);
    // An area away from the cursor presents without it.
    DD_EraseFrontScreen(0, nullptr);
    const RECT away{300, 300, 400, 400};
    DDEX_UpdateScreen(&away);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 310, 310), 0x0841);

    // Another cursor made current rewinds this one to animation 0; null leaves none.
    cursor.SetAnimation(1);
    DDEX_SetCursor(nullptr);
    EXPECT_EQ(cursor.GetAnimation(), 0);
    EXPECT_EQ(DDEX_GetCursor(), nullptr);
}

TEST_F(ExtrasTest, ShadowIsBlendedAtItsOffset) {
    CDDCursor cursor;
    LoadCursor(cursor);
    ASSERT_EQ(cursor.CreateShadow("cursor.bmp", nullptr), 1);
    ASSERT_NE(cursor.GetShadow(), nullptr);
    cursor.SetShadowOffset(50, 0);
    DD_EraseBackScreen(0xFFFF, nullptr);
    SetCursorPos(100, 100);
    cursor.Update();
    // The cursor itself at (97, 96); its shadow, one frame of the whole sheet with hot spot
    // (0, 0), blended at (150, 100): its black first pixel is the key and leaves the white,
    // the next one darkens it.
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 110, 110), Pixel(FrameColour(0, 0)));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 150, 100), 0xFFFF);
    const WORD blended = ReadPixel(DD_GetBackScreen(), 151, 100);
    EXPECT_NE(blended, 0xFFFF);
    EXPECT_EQ(blended >> 11, 30);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 149, 100), 0xFFFF);
    cursor.Release();
    EXPECT_EQ(cursor.GetShadow(), nullptr);
    EXPECT_FALSE(cursor.IsCursorCreated());
}

TEST_F(ExtrasTest, OutlinesAndWindowMode) {
    const RECT r{10, 20, 30, 40};
    DDEX_FrameRect(&r, RGB(255, 0, 0), FALSE);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 10, 20), 0xF800);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 29, 39), 0xF800);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 15, 25), 0x0841);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 30, 40), 0x0841);
    DDEX_FrameRect(&r, RGB(0, 255, 0), TRUE);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 10, 30), 0x07E0);
    POINT p{7, 8};
    EXPECT_EQ(DDEX_IsWindowMode(&p), 1);
    EXPECT_EQ(p.x, 7);
}

}  // namespace

// Holders of a display surface learn that the display layer released it: a font drawing
// on the back buffer after graph mode ended, or on a surface object released since.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "draw/ddhold.h"
#include "draw/ttffont.h"

using drawtest::DisplayTest;

namespace {

bool AnyInk(LPDIRECTDRAWSURFACE7 s, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (drawtest::ReadPixel(s, x, y) != 0) return true;
    return false;
}

}  // namespace

TEST_F(DisplayTest, AFontOnTheBackBufferDrawsNothingOnceAFatalReportEndedGraphMode) {
    CTTFFont font;
    font.Create("Arial", 16, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(DD_GetBackScreen());
    const POINT at{10, 10};
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 1);

    // A surface the display refuses is a fatal report.
    plat::ddtest::FailCall(plat::ddtest::Call::CreateSurface, DDERR_OUTOFMEMORY);
    CDDSurface refused;
    EXPECT_FALSE(refused.Create(8, 8, 0, DDSURF_SYSTEMMEMORY));
    ASSERT_FALSE(DD_IfGraphInitialized());
    ASSERT_EQ(TakeBoxes().size(), 1u) << "the display's error box";
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 0);
    EXPECT_EQ(font.DrawTextRect("Ink", RECT{0, 0, 200, 100}, 0, -1, 1), 0);
    EXPECT_EQ(plat::headless::DebugOutput().find("SetSurface"), std::string::npos)
        << "the surface was set: it is gone, not missing";

    // Graph mode again: the font draws once it is given the new back buffer.
    ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 0);
    font.SetSurface(DD_GetBackScreen());
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 1);
    EXPECT_TRUE(AnyInk(DD_GetBackScreen(), 60, 40));
}

TEST_F(DisplayTest, HoldsOfAReleasedSurfaceObjectAreEmptiedOthersKept) {
    CDDSurface a, b;
    ASSERT_TRUE(a.Create(32, 16, 0, DDSURF_SYSTEMMEMORY));
    ASSERT_TRUE(b.Create(32, 16, 0, DDSURF_SYSTEMMEMORY));
    CDDSurfaceHold onA, alsoOnA, onB, onBack;
    onA.Set(a.GetSurface());
    alsoOnA.Set(a.GetSurface());
    onB.Set(b.GetSurface());
    onBack.Set(DD_GetBackScreen());
    {
        CDDSurfaceHold shortLived;  // unlinks itself when it goes
        shortLived.Set(a.GetSurface());
    }
    a.Release();
    EXPECT_EQ(onA.Get(), nullptr);
    EXPECT_TRUE(onA.IsGone());
    EXPECT_EQ(alsoOnA.Get(), nullptr);
    EXPECT_EQ(onB.Get(), b.GetSurface());
    EXPECT_FALSE(onB.IsGone());
    EXPECT_EQ(onBack.Get(), DD_GetBackScreen());

    onA.Set(b.GetSurface());
    EXPECT_FALSE(onA.IsGone());
    DD_QuitGraph();
    for (CDDSurfaceHold* hold : {&onA, &onB, &onBack}) {
        EXPECT_EQ(hold->Get(), nullptr);
        EXPECT_TRUE(hold->IsGone());
    }
}

TEST_F(DisplayTest, AFontGivesUpWhenTheSurfaceStaysBusy) {
    CTTFFont font;
    font.Create("Arial", 16, 0xFFFFFF, 1, "", 1, 134, 0, 0, 0, 0);
    font.SetSurface(DD_GetBackScreen());
    plat::ddtest::FailCall(plat::ddtest::Call::GetDC, DDERR_WASSTILLDRAWING, -1);
    const POINT at{10, 10};
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 0);
    EXPECT_GT(plat::ddtest::CallCount(plat::ddtest::Call::GetDC), 1) << "asked again while busy";
    plat::ddtest::ClearFailures();
    EXPECT_EQ(font.DrawText("Ink", &at, -1, 1), 1);
}

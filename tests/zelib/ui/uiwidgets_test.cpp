// The number display, the bar, the animation, the widget list and the callback container.
#include <climits>
#include <memory>

#include "ui/uianimate.h"
#include "ui/uimanager.h"
#include "ui/uimdialog.h"
#include "ui/uiprogress.h"
#include "ui/uislider.h"
#include "ui_fixture.h"

using uitest::UITest;

namespace {

// Drives five widget classes through their public calls and judges them by what they leave behind:
// pixels of the back screen, getter values, call counters and the texts of raised assertions.
// Pictures are painted in bands of distinct colours, so that one pixel read back tells which frame
// or digit was drawn. The manager is tested with a counting widget subclass, the callback
// container with free functions that count in globals. Those counters carry over between steps, so
// their order matters: a later expectation builds on earlier calls or on a reset just before it.
class WidgetsTest : public UITest {};

TEST_F(WidgetsTest, NumberDigitsStandRightAlignedInTheirPlaces) {
    // Eleven frames of 30 x 10 side by side: the digits, then the minus sign (band 10).
    WritePicture("digits.bmp", 330, 10, [](int x, int) { return x / 30; });
    // The units digit stays in the last place, and whatever does not fit is lost on the left, the
    // sign first: -123456 needs seven places, so six show 123456. INT_MIN fills eleven places, and
    // its magnitude 2147483648 does not fit an int, so plain negation would overflow.
    struct Case {
        int number;
        int digits;
        const char* places;  // what each place shows, left to right: a digit, '-' or '.' for nothing
    } cases[] = {
        {0, 6, ".....0"},
        {-42, 6, "...-42"},
        {1234567, 6, "234567"},
        {-123456, 6, "123456"},
        {-7, 1, "7"},
        {INT_MIN, 11, "-2147483648"},
        {INT_MAX, 10, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Without the erase, digits of the previous case would still stand in places that must now
        // read as empty.
        DD_EraseBackScreen(0, nullptr);
        CUISlider slider;
        ASSERT_TRUE(slider.Create("digits.bmp", 0));
        slider.SetPosition(100, 50);
        slider.SetDigitCount(c.digits);
        slider.SetNumber(c.number);
        ASSERT_TRUE(slider.Draw());
        std::string shown;
        for (int p = 0; p < c.digits; ++p) {
            // Samples the middle of each 30 x 10 place: for p = 5 that is x = 100 + 150 + 15 =
            // 265, y = 55.
            const WORD pixel = BackPixel(100 + 30 * p + 15, 55);
            // A pixel that is neither blank nor one of the eleven bands stays '?', so a wrong
            // colour makes the comparison fail.
            char what = '?';
            if (pixel == 0) what = '.';
            for (int band = 0; band < 11; ++band)
                if (pixel == BandPixel(band)) what = band == 10 ? '-' : static_cast<char>('0' + band);
            shown += what;
        }
        EXPECT_EQ(shown, c.places);
        EXPECT_EQ(BackPixel(99, 55), 0) << "nothing left of the home point";
        EXPECT_EQ(slider.GetNumber(), c.number);
    }
}

TEST_F(WidgetsTest, ProgressClampsItsPercentAndNeverVanishes) {
    WritePicture("bar.bmp", 200, 10, [](int, int) { return 4; });
    CUIProgress bar;
    ASSERT_TRUE(bar.Create("bar.bmp", 0));
    bar.SetPosition(0, 0);
    int w, h;

    // Too high a percent is clamped and also raises an assertion; the negative one further down is
    // clamped silently.
    bar.SetPercent(150);
    EXPECT_EQ(TakeAssertions(), (std::vector<std::string>{"nPercent <= 100"}));
    EXPECT_EQ(bar.GetPercent(), 100);
    bar.GetSize(&w, &h);
    EXPECT_EQ(w, 200);

    // 33 percent of 200 is 66 columns, 0 to 65, so column 66 is the first one left blank.
    bar.SetPercent(33);
    bar.GetSize(&w, &h);
    EXPECT_EQ(w, 66);
    ASSERT_TRUE(bar.Draw());
    EXPECT_EQ(BackPixel(65, 5), BandPixel(4));
    EXPECT_EQ(BackPixel(66, 5), 0);

    // At 0 percent the width stays 1 instead of 0, while the height is untouched.
    bar.SetPercent(-5);
    EXPECT_EQ(bar.GetPercent(), 0);
    bar.GetSize(&w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 10);

    // Vertical bars scale the height instead: 50 percent of 10 rows is 5.
    bar.SetVertical(1);
    bar.SetPercent(50);
    bar.GetSize(&w, &h);
    EXPECT_EQ(h, 5);
    EXPECT_TRUE(TakeAssertions().empty());
}

TEST_F(WidgetsTest, AnimationHoldsEachFrameForItsDelay) {
    WritePicture("ani.bmp", 10, 40, [](int, int y) { return y / 10; });
    CUIAnimate ani;
    EXPECT_FALSE(ani.Draw()) << "nothing to draw before Create";
    ASSERT_TRUE(ani.Create("ani.bmp", 0, DDSURF_SYSTEMMEMORY));
    ani.SetFrameCount(4);
    ani.SetDelay(2);
    ani.Play();
    std::vector<int> frames;
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(ani.Draw());
        frames.push_back(ani.GetFrame());
        EXPECT_EQ(BackPixel(5, 5), BandPixel(ani.GetFrame()));
    }
    // The delay counts draws. With a delay of 2 the frame moves on every third draw, before the
    // picture is drawn; the first frame shows only twice because the move falls on the third draw
    // itself.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0}));

    // Backward it runs down to frame 0 and stays.
    ani.SetDelay(0);
    ani.SetFrame(2, FALSE);
    ani.SetForward(0)->Stop();
    ASSERT_TRUE(ani.Draw());
    EXPECT_EQ(ani.GetFrame(), 2) << "stopped";
    ani.Play();
    frames.clear();
    for (int i = 0; i < 3; ++i) {
        ani.Draw();
        frames.push_back(ani.GetFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 0, 0}));

    CUIAnimate single;
    ASSERT_TRUE(single.Create("ani.bmp", 0, DDSURF_SYSTEMMEMORY));
    // No frame count was set here, so playing has no second frame to go to and must stay at 0.
    single.Play();
    for (int i = 0; i < 3; ++i) single.Draw();
    EXPECT_EQ(single.GetFrame(), 0);
}

// Counts the calls that reach it and answers as told.
class Probe : public CUISurface {
public:
    // Does not call the base, so a probe can be drawn without a picture ever being created for it.
    BOOL Draw() override {
        ++draws;
        return drawResult;
    }
    BOOL OnLButtonDown(int, int) override {
        ++downs;
        return takes;
    }
    void Destroy() override {
        ++destroys;
        CUISurface::Destroy();
    }
    int draws = 0, downs = 0, destroys = 0;
    // By default a probe draws successfully and lets clicks pass.
    BOOL drawResult = 1, takes = 0;
};

TEST_F(WidgetsTest, ManagerCallsItsWidgetsInSlotOrder) {
    CUIManager manager;
    Probe p[3];
    for (Probe& w : p) ASSERT_TRUE(manager.AddWidget(&w));
    ASSERT_TRUE(manager.RemoveWidget(&p[1]));
    EXPECT_FALSE(manager.RemoveWidget(&p[1]));
    EXPECT_TRUE(manager.DrawAll());
    EXPECT_EQ(p[0].draws + p[1].draws + p[2].draws, 2);
    EXPECT_EQ(p[1].draws, 0);

    // p[2] keeps the 1 from the first DrawAll, which shows that the second one ended at p[0].
    p[0].drawResult = 0;
    EXPECT_FALSE(manager.DrawAll());
    EXPECT_EQ(p[2].draws, 1) << "the widgets after a failed draw are not drawn";

    // A click two widgets take reaches both.
    p[0].takes = p[2].takes = 1;
    EXPECT_TRUE(manager.OnLButtonDown(1, 1));
    EXPECT_EQ(p[0].downs, 1);
    EXPECT_EQ(p[2].downs, 1);
    p[0].takes = p[2].takes = 0;
    EXPECT_FALSE(manager.OnLButtonDown(1, 1));

    // p[1] was removed earlier, so it must not be destroyed with the others.
    manager.DestroyAll();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(p[0].destroys, 1);
    EXPECT_EQ(p[1].destroys, 0);
    EXPECT_EQ(p[2].destroys, 1);

    // The manager is empty again after DestroyAll, so all 256 slots are free and only the 257th
    // widget is refused.
    auto many = std::make_unique<Probe[]>(257);
    for (int i = 0; i < 257; ++i) EXPECT_EQ(manager.AddWidget(&many[i]), i < 256 ? 1 : 0) << i;
}

int g_order[4];
// Serves as both write index and call count; set it to 0 before each dispatch, as g_order has just
// four entries.
int g_next = 0;
int TakesFirst(int a, int b) {
    g_order[g_next++] = 1;
    // Takes (1, 2) but not (0, 0), which lets the test choose whether the second record is
    // reached.
    return a + b == 3;
}
int TakesSecond(int a, int b) {
    g_order[g_next++] = 2;
    return 1;
}
int LoadFails() { return 0; }
int g_released = 0;
void CountRelease() { ++g_released; }

TEST_F(WidgetsTest, ContainerStopsAtTheFirstTakerAndGuardsItsRecords) {
    CUIContainer box;
    ASSERT_TRUE(box.Add(TakesFirst, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, LoadFails,
                        CountRelease));
    ASSERT_TRUE(box.Add(TakesSecond, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        CountRelease));
    g_next = 0;
    EXPECT_TRUE(box.OnHandler1(1, 2));
    EXPECT_EQ(g_next, 1) << "the first record took it";
    g_next = 0;
    EXPECT_TRUE(box.OnHandler1(0, 0));
    EXPECT_EQ(g_next, 2);
    // Neither record has this callback: an empty handler is passed over and nobody takes the call.
    EXPECT_FALSE(box.OnHandler2(0, 0));
    EXPECT_FALSE(box.LoadAll());

    // Indices outside the records are ignored; only one past 16 is reported.
    box.Remove(16);
    box.Remove(-1);
    EXPECT_TRUE(TakeAssertions().empty());
    box.Remove(17);
    EXPECT_EQ(TakeAssertions(), (std::vector<std::string>{"index <=_MAX_UIFUCTION_NUM_"}));
    EXPECT_EQ(box.GetNum(), 2);

    // Unlike the handlers, a missing Render is reported, once for each of the two records.
    box.RenderAll();
    EXPECT_EQ(TakeAssertions(),
              (std::vector<std::string>{"m_UIArray[i].Render != NULL", "m_UIArray[i].Render != NULL"}));
    // Also empties the container, so the loop below counts its records from one.
    box.ReleaseAll();
    EXPECT_EQ(g_released, 2);
    EXPECT_EQ(box.GetNum(), 0);

    // The fifteenth record is reported and kept; the seventeenth is refused.
    for (int i = 1; i <= 17; ++i) {
        EXPECT_EQ(box.Add(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
                  i <= 16 ? 1 : 0)
            << i;
        // The limit is checked after the count has gone up: the fifteenth add makes it 15, and 15
        // < 15 fails. The exact match also proves that the fourteen before it reported nothing.
        if (i == 15) {
            EXPECT_EQ(TakeAssertions(), (std::vector<std::string>{"m_nNum < _MAX_UIFUCTION_NUM_-1"}));
        }
    }
    TakeAssertions();
}

}  // namespace

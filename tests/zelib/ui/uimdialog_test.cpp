// The dialog: the messages of every open and close style, its controls and its hot key.
#include <memory>

#include "ui/uimdialog.h"
#include "ui_fixture.h"

using uitest::Posted;
using uitest::UITest;

namespace {

// The tests drive the dialog by hand, one Update per frame, and empty the message queue after
// each, so that every message can be tied to the update that posted it.
class DialogTest : public UITest {
protected:
    // A 100 x 80 dialog at (20, 30) with id 7.
    void MakeDialog(CUIMDialog& dialog, int width = 100, int height = 80) {
        WritePlain("dlg.bmp", width, height);
        ASSERT_TRUE(dialog.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
        dialog.SetID(7);
        dialog.SetPosition(20, 30);
    }

    // Updates until the test holds (at most limit times); the number of updates, and
    // every message posted with the update (1-based) it came from.
    struct Run {
        int updates = 0;
        std::vector<std::pair<int, Posted>> posted;
    };
    template <typename Done>
    Run UpdateUntil(CUIMDialog& dialog, Done done, int limit = 200) {
        Run run;
        // The condition is tested before each update, so one that already holds gives a run of 0
        // updates. A condition that is always false runs exactly limit updates, which the tests
        // use to step a fixed number of frames.
        while (!done() && run.updates < limit) {
            dialog.Update(0);
            ++run.updates;
            for (const Posted& p : TakePosted()) run.posted.push_back({run.updates, p});
        }
        return run;
    }
};

TEST_F(DialogTest, EveryOpenAndCloseStyleAnnouncesItsStatesAndReturnsHome) {
    // Slide counts follow from the size and the step. From the left the first update places the
    // 100 wide dialog at x -99; twelve steps of 10 reach 21, past the target 20, and one more
    // update settles it: 1 + 12 + 1 = 14. From the top, y runs from -79 to 31 in eleven steps,
    // which gives 13.
    struct Case {
        const char* what;
        int openStyle, closeStyle, direction, slideStep, zoomX, zoomY;
        int openUpdates, closeUpdates;  // updates until opened, and until closed
    } cases[] = {
        {"at once", UIDS_SHOW, UIDS_HIDE, 0, 1, 20, 20, 1, 1},
        // Slides start just outside the screen and finish on the update after they pass.
        {"slide left, 10 a frame", UIDS_SLIDEIN, UIDS_SLIDEOUT, UISLIDE_LEFT, 10, 20, 20, 14, 14},
        {"slide top", UIDS_SLIDEIN, UIDS_SLIDEOUT, UISLIDE_TOP, 10, 20, 20, 13, 13},
        {"slide bottom", UIDS_SLIDEIN, UIDS_SLIDEOUT, UISLIDE_BOTTOM, 10, 20, 20, 47, 47},
        {"slide right", UIDS_SLIDEIN, UIDS_SLIDEOUT, UISLIDE_RIGHT, 10, 20, 20, 64, 64},
        {"slide with no step", UIDS_SLIDEIN, UIDS_SLIDEOUT, UISLIDE_LEFT, 0, 20, 20, 1, 1},
        // From the centre (70, 70): left 50, 30, 20; top 50, 30.
        {"zoom", UIDS_ZOOMIN, UIDS_ZOOMOUT, 0, 1, 20, 20, 3, 3},
        // Five horizontal steps against one vertical: the horizontal edges lead.
        {"zoom, horizontal lead", UIDS_ZOOMIN, UIDS_ZOOMOUT, 0, 1, 10, 40, 5, 6},
        {"zoom with no steps", UIDS_ZOOMIN, UIDS_ZOOMOUT, 0, 1, 0, -5, 1, 1},
        {"show, slide out", UIDS_SHOW, UIDS_SLIDEOUT, UISLIDE_TOP, 10, 20, 20, 1, 13},
        {"zoom in, hide", UIDS_ZOOMIN, UIDS_HIDE, 0, 1, 20, 20, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so that no direction, step or style carries over from the
        // one before.
        CUIMDialog dialog;
        MakeDialog(dialog);
        dialog.SetSlideDirection(c.direction);
        dialog.SetSlideStep(c.slideStep);
        dialog.SetAnimStep(c.zoomX, c.zoomY);
        ASSERT_TRUE(dialog.Open(-1, c.openStyle, c.closeStyle));
        // Refused while the dialog is still opening, and the opening goes on undisturbed: the
        // update counts below stay the same.
        EXPECT_FALSE(dialog.Close(1)) << "not open yet";

        Run opening = UpdateUntil(dialog, [&] { return dialog.IsOpened() != 0; });
        EXPECT_EQ(opening.updates, c.openUpdates);
        EXPECT_EQ(dialog.GetState(), UIDS_OPEN);
        POINT at = dialog.GetPosition();
        EXPECT_EQ(at.x, 20);
        EXPECT_EQ(at.y, 30);
        // IsOpened turns true one update before UI_MSG_OPENED is posted, so the message belongs to
        // the first update of this second run. The second update shows that nothing follows it.
        Run opened = UpdateUntil(dialog, [] { return false; }, 2);
        EXPECT_EQ(opening.posted, (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_CHANGED, 7, 0}}}));
        EXPECT_EQ(opened.posted, (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_OPENED, 7, 0}}}));
        EXPECT_EQ(dialog.GetState(), UIDS_OPEN) << "a show time of -1 stays open";

        EXPECT_FALSE(dialog.Open(-1, -1, -1)) << "not closed";
        // The 5 is the dialog's result and comes back as the lParam of UI_MSG_CLOSED; the 7 in
        // wParam is its id.
        ASSERT_TRUE(dialog.Close(5));
        Run closing = UpdateUntil(dialog, [&] { return dialog.IsClosed() != 0; });
        EXPECT_EQ(closing.updates, c.closeUpdates);
        // Closing mirrors opening: IsClosed holds first, and the closed message follows on the
        // next update.
        Run closed = UpdateUntil(dialog, [] { return false; }, 2);
        EXPECT_EQ(closing.posted, (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_CHANGED, 7, 0}}}));
        EXPECT_EQ(closed.posted, (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_CLOSED, 7, 5}}}));
        at = dialog.GetPosition();
        // A dialog that slid off the screen is back at its own position once closed, ready for the
        // next opening.
        EXPECT_EQ(at.x, 20);
        EXPECT_EQ(at.y, 30);
        EXPECT_EQ(dialog.GetState(), UIDS_CLOSED);
    }
}

TEST_F(DialogTest, SlideFromTheLeftPassesEveryColumnOnce) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    dialog.SetSlideDirection(UISLIDE_LEFT);
    ASSERT_TRUE(dialog.Open(-1, UIDS_SLIDEIN, -1));
    std::vector<int> xs;
    // The position is read each time the condition is tested, before the update, so xs[n] is the
    // position after n updates. xs[1] is the start at -99 and xs[121] is -99 + 120 = 21, one pixel
    // past the target.
    Run run = UpdateUntil(dialog, [&] {
        xs.push_back(dialog.GetPosition().x);
        return dialog.IsOpened() != 0;
    });
    // The start update and 121 more, from x -99 to 21, then exactly 20.
    EXPECT_EQ(run.updates, 122);
    EXPECT_EQ(xs[1], -99);
    EXPECT_EQ(xs[121], 21);
    EXPECT_EQ(xs.back(), 20);
}

TEST_F(DialogTest, ShowTimeClosesTheDialogByItself) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    // Zero frames: opened and closing in the same update.
    ASSERT_TRUE(dialog.Open(0, UIDS_SHOW, UIDS_HIDE));
    // Runs exactly four updates, and each posts one message: changing to open, opened, changing to
    // closed, closed. The result is 0 because nobody called Close with a value.
    Run run = UpdateUntil(dialog, [] { return false; }, 4);
    EXPECT_EQ(run.posted, (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_CHANGED, 7, 0}},
                                                                {2, {UI_MSG_OPENED, 7, 0}},
                                                                {3, {UI_MSG_CHANGED, 7, 0}},
                                                                {4, {UI_MSG_CLOSED, 7, 0}}}));
    // Two frames open, then the close style.
    ASSERT_TRUE(dialog.Open(2, -1, -1));
    run = UpdateUntil(dialog, [&] { return dialog.IsClosed() && dialog.GetState() == UIDS_CLOSED; });
    EXPECT_EQ(run.updates, 5);
    // Counting down the open frames does not use up the stored show time.
    EXPECT_EQ(dialog.GetShowTime(), 2);
}

TEST_F(DialogTest, ANewDialogShowsAtOnceOnItsFirstTwoUpdates) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    ASSERT_TRUE(dialog.Open(-1, -1, -1));
    Run run = UpdateUntil(dialog, [] { return false; }, 2);
    EXPECT_EQ(run.posted,
              (std::vector<std::pair<int, Posted>>{{1, {UI_MSG_CHANGED, 7, 0}}, {2, {UI_MSG_OPENED, 7, 0}}}));
    // The dialog's frame is on the back buffer where it stands.
    EXPECT_EQ(BackPixel(20, 30), BandPixel(0));
    // The last pixel covered, 20 + 100 - 1 and 30 + 80 - 1. One further along both axes the erased
    // screen shows.
    EXPECT_EQ(BackPixel(119, 109), BandPixel(0));
    EXPECT_EQ(BackPixel(120, 110), 0);
}

TEST_F(DialogTest, ZoomDrawsItsGrowingRectangle) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    ASSERT_TRUE(dialog.Open(-1, UIDS_ZOOMIN, UIDS_ZOOMOUT));
    // One update is one zoom step of 20 to each side of the centre (70, 70). The right and bottom
    // edges are exclusive, so 89 is drawn and 90 is not.
    dialog.Update(0);
    // First frame: (50, 50) to (90, 90), the frame stretched into it.
    EXPECT_EQ(BackPixel(50, 50), BandPixel(0));
    EXPECT_EQ(BackPixel(89, 89), BandPixel(0));
    EXPECT_EQ(BackPixel(49, 50), 0);
    EXPECT_EQ(BackPixel(90, 89), 0);
}

TEST_F(DialogTest, HotKeyOpensAndClosesInTurn) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    dialog.SetHotKey(VK_ESCAPE);
    EXPECT_FALSE(dialog.OnKeyDown(VK_ESCAPE, 0, nullptr, nullptr)) << "only a press";
    EXPECT_TRUE(dialog.OnKeyDown(VK_ESCAPE, 1, nullptr, nullptr));
    UpdateUntil(dialog, [&] { return dialog.GetState() == UIDS_OPEN; });
    // The press that closes returns FALSE although it takes effect, as the state shows; only the
    // press that opens returns TRUE. Closing this way gives the result 0.
    EXPECT_FALSE(dialog.OnKeyDown(VK_ESCAPE, 1, nullptr, nullptr));
    EXPECT_EQ(dialog.GetState(), UIDS_HIDE);
    EXPECT_EQ(dialog.GetResult(), 0);
    UpdateUntil(dialog, [&] { return dialog.GetState() == UIDS_CLOSED; });
    EXPECT_TRUE(dialog.OnKeyDown(VK_ESCAPE, 1, nullptr, nullptr));
}

TEST_F(DialogTest, ControlsDrawIntoTheDialogAndTheListHoldsSixtyFour) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    WritePicture("c.bmp", 4, 4, [](int, int) { return 5; });
    // One control more than the dialog can list. The array owns the controls and the dialog only
    // refers to them.
    auto controls = std::make_unique<CUISurface[]>(65);
    for (int i = 0; i < 65; ++i) {
        ASSERT_TRUE(controls[i].Create("c.bmp", 0, DDSURF_SYSTEMMEMORY));
        controls[i].SetPosition(i, 10);
        EXPECT_EQ(dialog.AddControl(&controls[i]), i < 64 ? 1 : 0) << i;
    }
    EXPECT_EQ(dialog.GetControlCount(), 64);
    // A refused control is not tied to the dialog.
    EXPECT_EQ(controls[64].GetDialog(), nullptr);
    // Adding a control draws it into the dialog's own picture at once, at a position relative to
    // the dialog; no Draw call is needed.
    EXPECT_EQ(drawtest::ReadPixelAt(*dialog.GetSurface(), 0, 10), BandPixel(5));
    EXPECT_EQ(dialog.GetControl(3), &controls[3]);

    EXPECT_TRUE(dialog.RemoveControl(&controls[3]));
    EXPECT_FALSE(dialog.RemoveControl(&controls[3]));
    EXPECT_EQ(controls[3].GetDialog(), nullptr);
    // Removal leaves a gap at index 3 and does not move the controls behind it.
    EXPECT_EQ(dialog.GetControl(3), nullptr);

    dialog.EnableControls(0);
    EXPECT_FALSE(controls[0].IsEnabled());
    // The removed control is no longer reached by calls on the dialog's controls, here or in
    // DestroyControls below.
    EXPECT_TRUE(controls[3].IsEnabled());

    dialog.DestroyControls();
    EXPECT_EQ(dialog.GetControlCount(), 0);
    // DestroyControls releases the pictures of the listed controls. The objects stay alive in the
    // array, so they can still be asked.
    EXPECT_FALSE(controls[0].IsCreated());
    EXPECT_TRUE(controls[3].IsCreated());
    EXPECT_TRUE(dialog.IsCreated()) << "the dialog keeps its own picture";
}

TEST_F(DialogTest, ADeletedDialogLetsItsControlsGo) {
    WritePlain("c.bmp", 4, 4);
    CUISurface control;
    ASSERT_TRUE(control.Create("c.bmp", 0, DDSURF_SYSTEMMEMORY));
    {
        CUIMDialog dialog;
        MakeDialog(dialog);
        ASSERT_TRUE(dialog.AddControl(&control));
    }
    // The dialog dies before its control, so it must clear the control's reference to it;
    // otherwise the Draw below would go through a dead dialog.
    EXPECT_EQ(control.GetDialog(), nullptr);
    EXPECT_TRUE(control.Draw());
}

TEST_F(DialogTest, SavedBackgroundIsPutBackUnderTheControl) {
    CUIMDialog dialog;
    MakeDialog(dialog);
    WritePicture("c.bmp", 10, 10, [](int, int) { return 6; });
    CUISurface control;
    ASSERT_TRUE(control.Create("c.bmp", 0, DDSURF_SYSTEMMEMORY));
    // The control covers columns 95 to 104 and the dialog ends at 99, so only five columns of
    // background can be saved and put back.
    control.SetPosition(95, 5);  // half of it beyond the dialog's right edge
    // Has to come before AddControl, which draws the control over the background to be saved. Once
    // the control is in a dialog the call raises an assertion, as the end of this test shows.
    control.SetSaveBackground(1);
    ASSERT_TRUE(dialog.AddControl(&control));
    EXPECT_EQ(drawtest::ReadPixelAt(*dialog.GetSurface(), 96, 6), BandPixel(6));
    ASSERT_TRUE(control.RestoreBackground());
    EXPECT_EQ(drawtest::ReadPixelAt(*dialog.GetSurface(), 96, 6), BandPixel(0));
    EXPECT_EQ(drawtest::ReadPixelAt(*dialog.GetSurface(), 94, 6), BandPixel(0));

    control.SetSaveBackground(1);
    EXPECT_EQ(TakeAssertions(), (std::vector<std::string>{"GetDialog() == NULL"}));
}

TEST_F(DialogTest, AControlBelongsToOneDialogAtATime) {
    CUIMDialog first, second;
    MakeDialog(first);
    MakeDialog(second);
    WritePlain("c.bmp", 4, 4);
    {
        CUISurface control;
        ASSERT_TRUE(control.Create("c.bmp", 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(first.AddControl(&control));
        // Adding a control again to the dialog that already holds it succeeds without a second
        // entry.
        ASSERT_TRUE(first.AddControl(&control));
        // Adding it to another dialog moves it: the first dialog loses its entry and the control
        // points to the second.
        ASSERT_TRUE(second.AddControl(&control));
        EXPECT_EQ(first.GetControlCount(), 0);
        EXPECT_EQ(second.GetControlCount(), 1);
        EXPECT_EQ(control.GetDialog(), &second);
    }
    EXPECT_EQ(second.GetControlCount(), 0);
    // The control is gone by now. This walk over the second dialog's list would reach a dead
    // object if its entry had stayed.
    second.EnableControls(0);
}

}  // namespace

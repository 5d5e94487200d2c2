// The widget base: the frame grid, clipping and hit tests, hot keys, animation steps, the
// list of created widgets and the picture sources.
#include <memory>

#include "lib/bmp8_file.h"
#include "lib/bmpbag_writer.h"
#include "pak/bmppack.h"
#include "platform/ddraw_test.h"
#include "ui/uimdialog.h"
#include "support/scratch_dir.h"
#include "ui_fixture.h"

using uitest::UITest;

namespace {

class SurfaceWidgetTest : public UITest {};

TEST_F(SurfaceWidgetTest, StackedFramesDrawTheChosenBandAndSetTheRectangle) {
    // Four frames stacked in a 100 x 200 bitmap, each 50 rows of its own colour.
    WritePicture("four.bmp", 100, 200, [](int, int y) { return y / 50; });
    CUISurface w;
    ASSERT_TRUE(w.Create("four.bmp", 0, DDSURF_SYSTEMMEMORY));
    w.SetFrameCount(4);
    w.SetPosition(10, 20);
    w.SetFrame(2, FALSE);
    ASSERT_TRUE(w.Draw());

    RECT rc;
    w.GetRect(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 20);
    EXPECT_EQ(rc.right, 110);
    EXPECT_EQ(rc.bottom, 70);
    // Rows 100 to 149 of the bitmap, and nothing below the frame.
    EXPECT_EQ(BackPixel(10, 20), BandPixel(2));
    EXPECT_EQ(BackPixel(109, 69), BandPixel(2));
    EXPECT_EQ(BackPixel(10, 70), 0);

    // A frame that is not below the count shows frame 0.
    w.SetFrame(7, FALSE);
    ASSERT_TRUE(w.Draw());
    EXPECT_EQ(BackPixel(50, 40), BandPixel(0));
}

// A widget whose picture is given back (Destroy) or replaced (a second Create) keeps where
// it stands and how its frames lie, whoever set them (the widget itself or its owner before
// creating it); what it last drew and its created state start afresh.
TEST_F(SurfaceWidgetTest, DestroyAndASecondCreateKeepThePlaceAndTheFrameGrid) {
    // Four frames side by side in a 100 x 20 bitmap, each 25 columns of its own colour.
    WritePicture("row.bmp", 100, 20, [](int x, int) { return x / 25; });
    CUISurface w;
    w.SetFrameCount(4);
    w.SetFramesStacked(0);
    w.SetPosition(30, 40);
    ASSERT_TRUE(w.Create("row.bmp", 0, DDSURF_SYSTEMMEMORY));
    w.SetFrame(1, FALSE);
    ASSERT_TRUE(w.Draw());
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            w.Destroy();
            EXPECT_FALSE(w.IsCreated());
            RECT gone;
            w.GetRect(&gone);
            EXPECT_EQ(gone.right - gone.left, 0) << "nothing drawn, nothing to hit";
        }
        ASSERT_TRUE(w.Create("row.bmp", 0, DDSURF_SYSTEMMEMORY)) << round;
        EXPECT_EQ(w.GetFrame(), 0) << round;
        EXPECT_EQ(w.GetPosition().x, 30) << round;
        EXPECT_EQ(w.GetPosition().y, 40) << round;
        EXPECT_EQ(w.GetFrameCount(), 4) << round;
        DD_EraseBackScreen(0, nullptr);
        ASSERT_TRUE(w.Draw());
        RECT rc;
        w.GetRect(&rc);
        EXPECT_EQ(rc.left, 30) << round;
        EXPECT_EQ(rc.top, 40) << round;
        EXPECT_EQ(rc.right, 55) << round;
        EXPECT_EQ(rc.bottom, 60) << round;
        EXPECT_EQ(BackPixel(54, 59), BandPixel(0)) << round;
        EXPECT_EQ(BackPixel(55, 50), 0) << round;
    }
}

TEST_F(SurfaceWidgetTest, CountsBelowOneDrawTheWholeBitmapAsOneFrame) {
    WritePicture("two.bmp", 40, 20, [](int x, int) { return x / 20; });
    CUISurface w;
    ASSERT_TRUE(w.Create("two.bmp", 0, DDSURF_SYSTEMMEMORY));
    w.SetFramesStacked(0);
    w.SetFrameCount(0);
    w.SetAnimation(1);
    w.SetAnimationSteps(-3);
    ASSERT_TRUE(w.Draw());
    RECT rc;
    w.GetRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 40);
    EXPECT_EQ(rc.bottom - rc.top, 20);
    EXPECT_EQ(BackPixel(39, 0), BandPixel(1));
}

// Only what lies on the screen (or inside the dialog) is drawn and can be hit.
TEST_F(SurfaceWidgetTest, PartlyHiddenWidgetsAreHitOnlyWhereTheyAreSeen) {
    WritePlain("w.bmp", 100, 50);
    WritePlain("dlg.bmp", 200, 100);
    CUIMDialog dialog;
    ASSERT_TRUE(dialog.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    dialog.SetPosition(300, 200);

    struct Case {
        const char* what;
        int x, y;        // widget position (inside the dialog when inDialog)
        bool inDialog;
        RECT expected;   // the rectangle after drawing
        POINT hit, miss; // client points
    } cases[] = {
        {"left edge of the screen", -60, 10, false, {0, 10, 40, 60}, {5, 15}, {-10, 15}},
        {"bottom right corner", 600, 460, false, {600, 460, 640, 480}, {639, 479}, {640, 470}},
        {"above the screen", 100, -45, false, {100, 0, 200, 5}, {150, 4}, {150, 5}},
        {"left of the dialog's edge", -70, 20, true, {0, 20, 30, 70}, {310, 230}, {295, 230}},
        {"below the dialog's edge", 150, 80, true, {150, 80, 200, 100}, {499, 299}, {470, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUISurface w;
        ASSERT_TRUE(w.Create("w.bmp", 0, DDSURF_SYSTEMMEMORY));
        w.SetPosition(c.x, c.y);
        if (c.inDialog) {
            ASSERT_TRUE(dialog.AddControl(&w));
        } else {
            ASSERT_TRUE(w.Draw());
        }
        RECT rc;
        w.GetRect(&rc);
        EXPECT_EQ(rc.left, c.expected.left);
        EXPECT_EQ(rc.top, c.expected.top);
        EXPECT_EQ(rc.right, c.expected.right);
        EXPECT_EQ(rc.bottom, c.expected.bottom);
        EXPECT_TRUE(w.OnLButtonDown(c.hit.x, c.hit.y));
        EXPECT_TRUE(w.OnMouseMove(c.hit.x, c.hit.y));
        EXPECT_FALSE(w.OnLButtonDown(c.miss.x, c.miss.y));
        EXPECT_FALSE(w.OnRButtonUp(c.miss.x, c.miss.y));
    }
    EXPECT_EQ(dialog.GetControlCount(), 0) << "a deleted widget leaves its dialog";

    // Wholly off the screen: nothing drawn, nothing hit, and no failure.
    CUISurface gone;
    ASSERT_TRUE(gone.Create("w.bmp", 0, DDSURF_SYSTEMMEMORY));
    gone.SetPosition(700, 10);
    EXPECT_TRUE(gone.Draw());
    EXPECT_FALSE(gone.OnLButtonDown(639, 20));
}

TEST_F(SurfaceWidgetTest, DisabledWidgetShowsFrameThreeAndTakesNothing) {
    WritePicture("four.bmp", 20, 80, [](int, int y) { return y / 20; });
    WritePlain("dlg.bmp", 100, 100);
    CUIMDialog dialog;
    ASSERT_TRUE(dialog.Create("dlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    CUISurface w;
    ASSERT_TRUE(w.Create("four.bmp", 0, DDSURF_SYSTEMMEMORY));
    w.SetFrameCount(4);
    w.SetHotKey(VK_RETURN);
    ASSERT_TRUE(dialog.AddControl(&w));
    EXPECT_TRUE(w.OnLButtonDown(5, 5));
    EXPECT_TRUE(w.OnKeyDown(VK_RETURN, 1, nullptr, nullptr));

    w.Enable(0);
    EXPECT_EQ(w.GetFrame(), UI_FRAME_DISABLED);
    EXPECT_EQ(drawtest::ReadPixelAt(*dialog.GetSurface(), 5, 5), BandPixel(3)) << "redrawn at once";
    EXPECT_FALSE(w.OnLButtonDown(5, 5));
    EXPECT_FALSE(w.OnLButtonUp(5, 5));
    EXPECT_FALSE(w.OnRButtonDown(5, 5));
    EXPECT_FALSE(w.OnRButtonUp(5, 5));
    EXPECT_FALSE(w.OnMouseMove(5, 5));
    EXPECT_FALSE(w.OnKeyDown(VK_RETURN, 1, nullptr, nullptr));
    w.Enable(1);
    EXPECT_EQ(w.GetFrame(), UI_FRAME_NORMAL);
    EXPECT_TRUE(w.OnLButtonDown(5, 5));
}

TEST_F(SurfaceWidgetTest, HotKeyFlagsMatchTheirNamedKeys) {
    struct Case {
        int hotKey;
        int key;
        bool matches;
    } cases[] = {
        {'A', 'A', true},
        {'A', 'B', false},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_ENTER | UI_HOTKEY_ESC, VK_RETURN, true},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_ENTER | UI_HOTKEY_ESC, VK_ESCAPE, true},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_ENTER | UI_HOTKEY_ESC, VK_SPACE, false},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_ENTER | UI_HOTKEY_ESC, 'Y', false},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_SPACE, VK_SPACE, true},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_YES | UI_HOTKEY_NO, 'Y', true},
        {UI_HOTKEY_FLAGS | UI_HOTKEY_YES | UI_HOTKEY_NO, 'N', true},
        // Without every bit of the high byte the flags mean nothing.
        {0x7F00 | UI_HOTKEY_ENTER, VK_RETURN, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UI_HotKeyMatches(c.hotKey, c.key) != 0, c.matches) << std::hex << c.hotKey << " " << c.key;
    }
}

TEST_F(SurfaceWidgetTest, AnimationStepsByTimeAtMostOncePerDraw) {
    // Steps run across stacked frames and down frames laid side by side; frame 1 is shown.
    struct Layout {
        const char* what;
        BOOL stacked;
        int width, height;
        int (*band)(int x, int y);
        int (*bandOfStep)(int step);
    };
    const Layout layouts[] = {
        {"three steps side by side, two frames stacked", 1, 30, 20,
         [](int x, int y) { return x / 10 + 3 * (y / 10); }, [](int step) { return step + 3; }},
        {"two frames side by side, three steps stacked", 0, 20, 30,
         [](int x, int y) { return x / 10 + 2 * (y / 10); }, [](int step) { return 1 + 2 * step; }},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        WritePicture("anim.bmp", l.width, l.height, l.band);
        CUISurface w;
        ASSERT_TRUE(w.Create("anim.bmp", 0, DDSURF_SYSTEMMEMORY));
        w.SetFramesStacked(l.stacked);
        w.SetFrameCount(2);
        w.SetFrame(1, FALSE);
        w.SetAnimation(1);
        w.SetAnimationSteps(3);
        w.SetAnimationDelay(100);
        plat::headless::SetTime(1000);

        std::vector<int> shown;
        const uint64_t advances[] = {0, 50, 60, 10, 500, 101, 101};
        for (uint64_t ms : advances) {
            plat::headless::AdvanceTime(ms);
            ASSERT_TRUE(w.Draw());
            for (int step = 0; step < 3; ++step)
                if (BackPixel(5, 5) == BandPixel(l.bandOfStep(step))) shown.push_back(step);
        }
        // The step drawn, then moved on only when more than 100 ms passed since the last move.
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 2, 2, 0, 1}));
    }
}

TEST_F(SurfaceWidgetTest, TheListHoldsEachCreatedWidgetOnceByAddress) {
    WritePlain("same.bmp", 8, 8);
    g_SurfaceList.Clear();
    {
        CUISurface a, b;
        ASSERT_TRUE(a.Create("same.bmp", 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(b.Create("SAME.BMP", 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(b.Create("same.bmp", 0, DDSURF_SYSTEMMEMORY));
        EXPECT_EQ(ListedCount(&a), 1);
        EXPECT_EQ(ListedCount(&b), 1) << "a second Create keeps one entry";
        EXPECT_EQ(g_SurfaceList.GetCount(), 2u);

        // Same picture name: Destroy takes out the widget destroyed, not the first one.
        b.Destroy();
        EXPECT_EQ(ListedCount(&a), 1);
        EXPECT_EQ(ListedCount(&b), 0);
        EXPECT_FALSE(b.IsCreated());
        ASSERT_TRUE(b.Create("same.bmp", 0, DDSURF_SYSTEMMEMORY));
    }
    EXPECT_EQ(g_SurfaceList.GetCount(), 0u) << "deleted widgets leave the list";

    // Listed widgets above the count (lower slots freed) are forgotten too.
    auto a = std::make_unique<CUISurface>();
    auto b = std::make_unique<CUISurface>();
    auto c = std::make_unique<CUISurface>();
    for (auto* w : {a.get(), b.get(), c.get()}) ASSERT_TRUE(w->Create("same.bmp", 0, DDSURF_SYSTEMMEMORY));
    a->Destroy();
    b->Destroy();
    ClearSurfaceList();
    EXPECT_EQ(g_SurfaceList.GetCount(), 0u);
    EXPECT_EQ(ListedCount(c.get()), 0);
    CUISurface* slot = nullptr;
    for (DWORD i = 0; i < 256; ++i) EXPECT_FALSE(g_SurfaceList.Get(i, &slot)) << i;
}

TEST_F(SurfaceWidgetTest, LeavingGraphModeForgetsTheWidgets) {
    WritePlain("w.bmp", 8, 8);
    CUISurface w;
    ASSERT_TRUE(w.Create("w.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_EQ(ListedCount(&w), 1);
    DD_QuitGraph();
    EXPECT_EQ(g_SurfaceList.GetCount(), 0u);
    EXPECT_EQ(w.GetSurface()->GetSurface(), nullptr);
    ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
    drawtest::TakeMessages(WM_DD_SURFACELOST);
}

TEST_F(SurfaceWidgetTest, MissingLWCPackKeepsThePreviousName) {
    EXPECT_FALSE(CUISurface::SetLWCFile("Pictures\\missing.lwc"));
    char name[UI_NAME_SIZE] = "x";
    CUISurface::GetLWCFile(name);
    EXPECT_STREQ(name, "");
    EXPECT_NE(plat::headless::DebugOutput().find("CUISurface Error : LWC File does not exists : Pictures\\missing.lwc"),
              std::string::npos);
}

TEST_F(SurfaceWidgetTest, BagPicturesLoadInTheScreenLayoutAndComeBackAfterLoss) {
    kt::BmpBagDesc desc;
    kt::Picture pic(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) pic.At(x, y) = uitest::BandColour(y);
    desc.pictures.push_back({"menu\\ok.bmp", pic});
    ASSERT_TRUE(kt::WriteBmpBag("bitmap.gd", desc));
    plat::FlushPathCache();
    CUISurface::SetPackFile("bitmap.gd");

    CUISurface w;
    ASSERT_TRUE(w.Create("MENU\\OK.BMP", 0, DDSURF_VIDEOMEMORY));
    int width, height;
    w.GetSize(&width, &height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(drawtest::ReadPixelAt(*w.GetSurface(), 3, y), BandPixel(y));

    // The display loses the picture: the next draw loads it again from the bag.
    plat::ddtest::LoseSurfaces();
    ASSERT_TRUE(w.Draw());
    drawtest::TakeMessages(WM_DD_SURFACELOST);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(drawtest::ReadPixelAt(*w.GetSurface(), 3, y), BandPixel(y));

    // A name the bag does not hold fails the creation.
    CUISurface missing;
    EXPECT_FALSE(missing.Create("menu\\none.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_FALSE(missing.IsCreated());
    EXPECT_TRUE(TakeAssertions().empty()) << "the bag's fault, not the program's";
    EXPECT_NE(plat::headless::DebugOutput().find("holds no picture <menu\\none.bmp>"), std::string::npos);
    EXPECT_EQ(ListedCount(&missing), 0);
}

// A bag record claiming a size its pixels cannot have fails only its own widget, named in
// the log: one whose pixels the bag does not hold (20,000 wide) and one of no 16- or 24-bit
// pixels (32,767 square, more than any surface). Graph mode stays, the next picture loads.
TEST_F(SurfaceWidgetTest, ABagRecordClaimingAHugeSizeFailsOnlyItsWidget) {
    kt::BmpBagDesc desc;
    for (const char* name : {"menu\\ok.bmp", "menu\\wide.bmp", "menu\\square.bmp"})
        desc.pictures.push_back({name, kt::Picture(6, 4)});
    kt::Bytes bag = kt::MakeBmpBag(desc);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bag[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Records from offset 40, 284 bytes each: bits at +0, width at +4, height at +8.
    put(40 + 284 + 4, 20000);
    put(40 + 2 * 284, 8);
    put(40 + 2 * 284 + 4, 0x7FFF);
    put(40 + 2 * 284 + 8, 0x7FFF);
    testsupport::WriteBytes("bitmap.gd", std::string(bag.begin(), bag.end()));
    plat::FlushPathCache();
    CUISurface::SetPackFile("bitmap.gd");

    for (const char* name : {"menu\\wide.bmp", "menu\\square.bmp"}) {
        plat::headless::ClearDebugOutput();
        CUISurface bad;
        EXPECT_FALSE(bad.Create(name, 0, DDSURF_SYSTEMMEMORY)) << name;
        EXPECT_FALSE(bad.IsCreated()) << name;
        EXPECT_EQ(ListedCount(&bad), 0) << name;
        EXPECT_NE(DD_GetBackScreen(), nullptr) << name << ": graph mode stays";
        for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.caption, "DirectX ERROR") << box.text;
        // The bag reports the record whose pixels it does not hold in the log (the file's
        // fault, no assertion) before any surface is made.
        EXPECT_TRUE(TakeAssertions().empty()) << name;
        if (name == std::string("menu\\wide.bmp")) {
            EXPECT_NE(plat::headless::DebugOutput().find("is damaged: a picture lies outside the file: <menu\\wide.bmp>"),
                      std::string::npos);
        }
        EXPECT_NE(plat::headless::DebugOutput().find(std::string("the picture does not load : <") + name + ">"),
                  std::string::npos)
            << name;
    }
    CUISurface ok;
    ASSERT_TRUE(ok.Create("menu\\ok.bmp", 0, DDSURF_SYSTEMMEMORY));
    int width = 0, height = 0;
    ok.GetSize(&width, &height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
}

// A widget whose picture is not there fails alone: the display and the other widgets go on;
// a bitmap pack that does not open is reported once, not once per widget.
TEST_F(SurfaceWidgetTest, AMissingPictureFailsOnlyItsWidgetAndAMissingPackIsReportedOnce) {
    WritePlain("here.bmp", 8, 8);
    CUISurface gone, here;
    EXPECT_FALSE(gone.Create("menu\\gone.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_NE(DD_GetBackScreen(), nullptr) << "graph mode stays";
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.caption, "DirectX ERROR") << box.text;
    EXPECT_NE(plat::headless::DebugOutput().find("menu\\gone.bmp"), std::string::npos);
    ASSERT_TRUE(here.Create("here.bmp", 0, DDSURF_SYSTEMMEMORY));
    here.SetPosition(5, 5);
    EXPECT_TRUE(here.Draw());
    EXPECT_EQ(BackPixel(6, 6), BandPixel(0));

    plat::headless::ClearMessageBoxes();
    CUISurface::SetPackFile("Nothing.gd");
    CUISurface widgets[3];
    EXPECT_FALSE(widgets[0].Create("menu\\ok.bmp", 0, DDSURF_SYSTEMMEMORY));
    const auto said = [](const std::string& pack) {
        const std::string log = plat::headless::DebugOutput(), line = "<" + pack + "> is missing";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    const size_t first = said("Nothing.gd");
    EXPECT_GT(first, 0u) << "the first widget reports the pack";
    for (int i = 1; i < 3; ++i) EXPECT_FALSE(widgets[i].Create("menu\\ok.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_EQ(said("Nothing.gd"), first) << "the others do not again";
    // Another missing pack is news again.
    CUISurface::SetPackFile("Other.gd");
    EXPECT_FALSE(widgets[0].Create("menu\\ok.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_EQ(said("Other.gd"), first);
}

TEST_F(SurfaceWidgetTest, LWCPackPicturesAreFoundByTheFilesLastName) {
    kt::Picture pic(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) pic.At(x, y) = uitest::BandColour(x);
    const kt::Bytes bmp = kt::MakeBmp8(kt::ToBmp8(pic));
    testsupport::WriteBytes("row.bmp", std::string(bmp.begin(), bmp.end()));
    testsupport::WriteBytes("list.txt", "1\nrow.bmp\n");
    CLwcPackage builder("ui");
    ASSERT_EQ(builder.Package("list.txt"), 1);
    plat::FlushPathCache();

    ASSERT_TRUE(CUISurface::SetLWCFile("ui.LWC"));
    CUISurface w;
    ASSERT_TRUE(w.Create("Pictures\\Menu\\row.bmp", 0, DDSURF_VIDEOMEMORY));
    int width, height;
    w.GetSize(&width, &height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(drawtest::ReadPixelAt(*w.GetSurface(), x, 1), BandPixel(x));

    CUISurface missing;
    EXPECT_FALSE(missing.Create("none.bmp", 0, DDSURF_SYSTEMMEMORY));
    EXPECT_NE(plat::headless::DebugOutput().find("CUISurface Create Error (0) : load bitmap error : <none.bmp>"),
              std::string::npos);
    TakeBoxes();
    CUISurface::SetLWCFile("");
}

}  // namespace

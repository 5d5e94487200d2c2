// The game window, graph start and its failures, error texts and the display log, and
// the recovery of lost surfaces.
#include <filesystem>

#include "display_fixture.h"
#include "lib/bmp_file.h"

using drawtest::DisplayTest;
using drawtest::ReadPixelAt;
using drawtest::TakeMessages;
using plat::ddtest::Call;

namespace {

// Tests of the display layer's start, end and recovery, run against a display whose calls can be
// made to fail. GraphStartTest turns off the fixture's own graph start, so each of its tests
// begins with a main window but outside graph mode and calls DD_InitGraph itself; the DisplayTest
// tests begin with graph mode running. A test arranges a failure, a display mode or a surface loss
// first, then makes the call, then checks the return value, the global state, the message boxes
// and sometimes the log. The fixture's TearDown quits graph mode and destroys the current main
// window, so tests that replace the window leave one behind.
class GraphStartTest : public DisplayTest {
protected:
    bool StartGraph() override { return false; }
};

struct StartCase {
    const char* name;
    Call call;
    HRESULT hr;
    // Calls let through before the one that fails. The back buffer row uses 1: the primary
    // surface's CreateSurface succeeds and the next one fails, which gives error 115 instead of
    // 112.
    int skip;
    BOOL windowed;
    int bpp;
    // What DD_InitGraph must return, and also what DD_IfGraphInitialized must report afterwards.
    BOOL result;
    const char* box;  // the box's text, or null for none
};

// The exclusive level row is the one that expects success, because that refusal falls back to a
// window. A refused 16-bit mode fails without a box, while the same refusal at 8 bits shows one
// that ends with the mode, "640 X 480 X 8".
const StartCase kStartCases[] = {
    {"creation", Call::DirectDrawCreate, DDERR_GENERIC, 0, 1, 16, 0,
     "DirectDraw init FAILED (106): DirectDraw Create - <GENERIC> Generic failure."},
    {"desktop mode", Call::GetDisplayMode, DDERR_UNSUPPORTED, 0, 1, 16, 0,
     "DirectDraw init FAILED (108): DirectDraw Get Display Mode - <UNSUPPORTED> Action not supported."},
    {"normal level", Call::SetCooperativeLevel, DDERR_HWNDALREADYSET, 0, 1, 16, 0,
     "DirectDraw init FAILED (109): Set Cooperative Level Normal - <HWNDALREADYSET> The CooperativeLevel HWND has "
     "already been set. It can not be reset while the process has surfaces or palettes created."},
    {"8-bit mode refused", Call::SetDisplayMode, DDERR_INVALIDMODE, 0, 0, 8, 0,
     "DirectDraw init FAILED (111): Set Display Mode - <INVALIDMODE> DirectDraw does not support the requested "
     "mode. : 640 X 480 X 8"},
    {"16-bit mode refused", Call::SetDisplayMode, DDERR_INVALIDMODE, 0, 0, 16, 0, nullptr},
    {"exclusive level refused", Call::SetCooperativeLevel, DDERR_NOEXCLUSIVEMODE, 0, 0, 16, 1, nullptr},
    {"primary surface", Call::CreateSurface, DDERR_OUTOFMEMORY, 0, 1, 16, 0,
     "DirectDraw init FAILED (112): Create Primary Surface - <OUTOFMEMORY> DirectDraw does not have enough memory "
     "to perform the operation."},
    {"back buffer", Call::CreateSurface, DDERR_OUTOFMEMORY, 1, 1, 16, 0,
     "DirectDraw init FAILED (115): Create Secondary Surface - <OUTOFMEMORY> DirectDraw does not have enough memory "
     "to perform the operation."},
    {"primary palette", Call::CreatePalette, DDERR_GENERIC, 0, 1, 16, 0,
     "DirectDraw init FAILED (137): Create Primary Palette - <GENERIC> Generic failure."},
};

TEST_F(GraphStartTest, EachFailingStepEndsOutOfGraphModeWithItsBox) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        // One failure is armed per row, after c.skip calls of that kind have passed, so it has to
        // be set before DD_InitGraph runs.
        plat::ddtest::FailCall(c.call, c.hr, 1, c.skip);
        EXPECT_EQ(DD_InitGraph(640, 480, c.bpp, c.windowed), c.result);
        std::vector<std::string> boxes = TakeBoxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::string("DirectX ERROR|") + c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(DD_IfGraphInitialized(), c.result);
        // A failed start must undo the steps that had worked. In the back buffer row DirectDraw
        // and the primary surface already exist when the failure comes, yet both getters must
        // return null.
        EXPECT_EQ(DD_GetDirectDraw() != nullptr, c.result == 1);
        EXPECT_EQ(DD_GetBackScreen() != nullptr, c.result == 1);
        if (c.result) {
            // Full screen refused: the game goes on in a window, the mode still changed.
            EXPECT_EQ(DD_IsWindowMode(), 1);
            EXPECT_EQ(DD_bModeChanged, 1);
        }
        DD_QuitGraph();
        // Drops a failure that was not used up, so that it cannot hit the next row's start.
        plat::ddtest::ClearFailures();
    }
}

TEST_F(GraphStartTest, RefusesToStartWithoutWindowOrTwice) {
    // The handle is kept so that the window can be registered again for the second half of the
    // test and for TearDown, which destroys whatever DD_GetMainWindow returns.
    HWND hWnd = DD_GetMainWindow();
    DD_SetMainWindow(nullptr);
    EXPECT_EQ(DD_InitGraph(640, 480, 16, 1), 0);
    DD_SetMainWindow(hWnd);
    ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
    EXPECT_EQ(DD_InitGraph(640, 480, 16, 1), 0);
    std::vector<std::string> boxes = TakeBoxes();
    // One box for each refusal; the successful start between them adds none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0],
              "DirectX ERROR|DirectDraw init FAILED (104): InitGraph - <INITGRAPH> Cannot initialize graph before "
              "window created.");
    EXPECT_EQ(boxes[1],
              "DirectX ERROR|DirectDraw init FAILED (105): InitGraph - <INITGRAPH> Cannot initialize graph mode "
              "twice.");
    // The second start's failure leaves graph mode, as every start-up failure does.
    EXPECT_EQ(DD_IfGraphInitialized(), 0);
}

// The depth passed to DD_InitGraph gives way to the desktop's when windowed: the third case asks
// for 16 bits and must get 32. DD_bModeChanged stays 0 here, unlike after the fall back from full
// screen.
TEST_F(GraphStartTest, WindowedStartTakesTheDesktopDepthAndLayout) {
    struct Case {
        plat::ddtest::Layout layout;
        int desktopBpp;
        int is555;
    } cases[] = {{plat::ddtest::Layout::Rgb565, 16, 0}, {plat::ddtest::Layout::Rgb555, 16, 1},
                 {plat::ddtest::Layout::Rgb565, 32, 0}};
    for (const Case& c : cases) {
        plat::ddtest::SetLayout(c.layout);
        plat::ddtest::SetDesktopMode(640, 480, c.desktopBpp);
        ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
        int w, h, bpp;
        DD_GetGraphMode(&w, &h, &bpp);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(bpp, c.desktopBpp);
        EXPECT_EQ(DD_bModeChanged, 0);
        EXPECT_EQ(DD_bIs555, c.is555);
        DD_QuitGraph();
    }
    DD_QuitGraph();  // a second quit does nothing
    EXPECT_EQ(DD_IfGraphInitialized(), 0);
}

TEST_F(DisplayTest, SecondMainWindowIsRefusedAndTheLogStartsAfresh) {
    HWND first = DD_GetMainWindow();
    testsupport::WriteBytes("DDApi.log", "old run\n");
    // The old log is made read-only to show that it is removed even then, and although the window
    // call itself is refused.
    std::filesystem::permissions("DDApi.log", std::filesystem::perms::owner_read);
    DDAPI_WindowClass wc = drawtest::GameWindowClass();
    EXPECT_EQ(DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
    EXPECT_EQ(DD_GetMainWindow(), first);
    EXPECT_FALSE(std::filesystem::exists("DDApi.log"));
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "DirectX ERROR|DirectDraw init FAILED (180): DirectDraw InitMainWindow - <INITWINDOW> Window has been "
              "created.");

    // A child and the main window go; a new main window can then be made.
    HWND child = DD_InitChildWindow(SW_SHOW, &wc, -1, -1, -1, -1);
    EXPECT_EQ(child, nullptr);  // the class name is taken by the main window
    // A default record does not carry the main window's class name, so this child can be created
    // where the one above was refused.
    DDAPI_WindowClass childClass;
    HWND child2 = DD_InitChildWindow(SW_SHOW, &childClass, 10, 10, 50, 50);
    ASSERT_NE(child2, nullptr);
    EXPECT_EQ(DD_DestroyWindow(child2), 1);
    EXPECT_EQ(DD_GetMainWindow(), first);
    // The handle is already destroyed, so the second call reports 0.
    EXPECT_EQ(DD_DestroyWindow(child2), 0);
    DD_QuitGraph();
    EXPECT_EQ(DD_DestroyWindow(first), 1);
    EXPECT_EQ(DD_GetMainWindow(), nullptr);
    // The same record works again because destroying the first window freed its class name.
    // TearDown destroys this new window.
    EXPECT_NE(DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
}

TEST_F(GraphStartTest, FramedWindowsHaveTheAskedClientAreaAndPopupsTheAskedSize) {
    // SetUp has already made a main window, and a second one would be refused.
    ASSERT_EQ(DD_DestroyWindow(DD_GetMainWindow()), 1);
    for (BOOL framed : {0, 1}) {
        DDAPI_WindowClass wc = drawtest::GameWindowClass();
        wc.bFramed = framed;
        HWND hWnd = DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480);
        ASSERT_NE(hWnd, nullptr);
        RECT client{}, window{};
        GetClientRect(hWnd, &client);
        GetWindowRect(hWnd, &window);
        EXPECT_EQ(client.right - client.left, 640);
        EXPECT_EQ(client.bottom - client.top, 480);
        // A popup has no border, so its outer rectangle equals the asked size, at the origin. A
        // frame adds to the outside, so for framed windows just the client area is compared.
        if (!framed) {
            EXPECT_EQ(window.left, 0);
            EXPECT_EQ(window.top, 0);
            EXPECT_EQ(window.right, 640);
            EXPECT_EQ(window.bottom, 480);
        }
        ASSERT_EQ(DD_DestroyWindow(hWnd), 1);
    }
    // Leaves a main window in place for TearDown to destroy.
    DDAPI_WindowClass wc = drawtest::GameWindowClass();
    ASSERT_NE(DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
}

// ---------------------------------------------------------------- error texts

TEST_F(DisplayTest, ErrorTextsNameTheResultAndGoToTheLog) {
    struct Case {
        HRESULT hr;
        // The number DD_ErrorText returns, which also opens the log line as "<53>"; -1 stands for
        // a result that is not in its list, DD_OK included.
        int number;
        const char* text;
    } cases[] = {
        {DDERR_SURFACELOST, 53, "Blt - <SURFACELOST> Access to this surface is being refused because the surface is gone."},
        {DDERR_ALREADYINITIALIZED, 1, "Blt - <ALREADYINITIALIZED> This object is already initialized."},
        {DDERR_INVALIDPARAMS, 13,
         "Blt - <INVALIDPARAMS> One or more of the parameters passed to the callback function are incorrect."},
        {DDERR_NOTINITIALIZED, 106, nullptr},
        {DDERR_NOFOCUSWINDOW, 108,
         "Blt - <NOFOCUSWINDOW> Attempt was made to create or set a device window without first setting the focus "
         "window."},
        {DDERR_OUTOFVIDEOMEMORY, 43,
         "Blt - <OUTOFVIDEOMEMORY> DirectDraw does not have enough memory to perform the operation."},
        {DD_OK, -1, "Blt - <UNKNOW> Unknow error, the error is not in error list."},
        {static_cast<HRESULT>(0x88760001), -1, "Blt - <UNKNOW> Unknow error, the error is not in error list."},
    };
    for (const auto& c : cases) {
        // The buffer is both input and output: the text is appended to the caller's prefix, so it
        // must be set afresh for each case.
        char message[256] = "Blt - ";
        EXPECT_EQ(DD_ErrorText(c.hr, message), c.number);
        if (c.text) {
            EXPECT_STREQ(message, c.text);
        }
    }
    std::string log = testsupport::ReadBytes("DDApi.log");
    EXPECT_NE(log.find("<53>Blt - <SURFACELOST> Access to this surface is being refused because the surface is "
                       "gone.\n"),
              std::string::npos);
    EXPECT_NE(log.find("<-1>Blt - <UNKNOW>"), std::string::npos);
    // A lack of video memory is answered by falling back to system memory: no log line.
    EXPECT_EQ(log.find("<43>"), std::string::npos);
    // The message was still produced and sent to the debug output, so its absence from the log is
    // specific to the log.
    EXPECT_NE(plat::headless::DebugOutput().find("<43>Blt - <OUTOFVIDEOMEMORY>"), std::string::npos);
}

// ---------------------------------------------------------------- lost surfaces

TEST_F(DisplayTest, RestoringLostSurfacesReloadsFilePicturesAndAnnouncesItOnce) {
    kt::Picture pic(3, 2, {10, 200, 40});
    // One red pixel in the last column of the bottom row shows that the picture is neither flipped
    // nor shifted. In 5-6-5 layout 255, 0, 0 becomes 31 << 11, or 0xF800.
    pic.At(2, 1) = {255, 0, 0};
    ASSERT_TRUE(kt::WriteBmp("pic.bmp", pic));
    CDDSurface picture, blank, inSystem;
    // The upper-case name must find the file written as pic.bmp.
    ASSERT_TRUE(picture.LoadBitmap("PIC.BMP", 0, DDSURF_VIDEOMEMORY));
    ASSERT_TRUE(blank.Create(4, 4, 0, DDSURF_VIDEOMEMORY));
    ASSERT_TRUE(inSystem.Create(4, 4, 0, DDSURF_SYSTEMMEMORY));
    inSystem.Erase(0x1234);
    blank.Erase(0x5555);
    // Read back instead of computed, so the later comparison does not depend on how the colour is
    // rounded to 16 bits.
    const WORD green = ReadPixelAt(picture, 0, 0);
    EXPECT_EQ(ReadPixelAt(picture, 2, 1), 0xF800);

    plat::ddtest::LoseSurfaces();
    EXPECT_EQ(picture.GetSurface()->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(DD_RestoreLostSurfaces(), 1);
    // Several surfaces were lost, but one message is posted for the whole restore. SetUp emptied
    // the queue of this message, so the count belongs to this call.
    EXPECT_EQ(TakeMessages(WM_DD_SURFACELOST), 1);
    EXPECT_EQ(ReadPixelAt(picture, 0, 0), green);
    EXPECT_EQ(ReadPixelAt(picture, 2, 1), 0xF800);
    EXPECT_EQ(ReadPixelAt(inSystem, 3, 3), 0x1234);
    // This surface has no file to reload from, so its 0x5555 is gone and it comes back as zeros,
    // while the system memory surface kept its contents.
    EXPECT_EQ(ReadPixelAt(blank, 3, 3), 0);

    // A file that has gone cannot be brought back.
    std::filesystem::remove("pic.bmp");
    // Path lookups are cached, so the cache is emptied after the file is removed and before the
    // next restore looks for it.
    plat::FlushPathCache();
    plat::ddtest::LoseSurfaces();
    EXPECT_EQ(DD_RestoreLostSurfaces(), 0);
    plat::ddtest::FailCall(Call::RestoreAllSurfaces, DDERR_GENERIC);
    EXPECT_EQ(DD_RestoreLostSurfaces(), 0);
}

}  // namespace

// The display layer's less travelled roads: the blit-flag table, misuse of the screen
// locks and device contexts, the two other graph starts, bitmaps made from memory and
// reloaded from files, and the child-window table filled to its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "lib/bmp_file.h"

using drawtest::DisplayTest;
using drawtest::ReadPixel;
using plat::ddtest::Call;

namespace {

// Said searches the debugger text gathered since the last ClearDebugOutput, so a test clears it
// first when an older message could satisfy the check.
std::string Debug() { return plat::headless::DebugOutput(); }
bool Said(const char* text) { return Debug().find(text) != std::string::npos; }

// The display log, found as the game finds files (any letter case).
std::string Log() {
    std::string text;
    // A log that cannot be opened gives an empty string, the same as an empty log.
    if (FILE* fp = plat::OpenFile("DDApi.log", "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, fp)) > 0;) text.append(buffer, n);
        std::fclose(fp);
    }
    return text;
}

// Returns the capability bits the surface reports, which the tests compare with DirectDraw's
// DDSCAPS values in hexadecimal.
DWORD CapsOf(LPDIRECTDRAWSURFACE7 s) {
    DDSCAPS2 caps{};
    EXPECT_EQ(s->GetCaps(&caps), DD_OK);
    return caps.dwCaps;
}

// For tests that choose their own graph start. The window exists, but graph mode is off when the
// test body begins.
class GraphVariantTest : public DisplayTest {
protected:
    bool StartGraph() override { return false; }
    // The first box since the last call starts with the text.
    void ExpectBox(const std::string& start) {
        std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u) << start;
        // rfind with position 0 can match at the very beginning only, which makes this a prefix
        // test. The error text after the prefix is left open.
        EXPECT_EQ(boxes[0].rfind("DirectX ERROR|" + start, 0), 0u) << boxes[0];
    }
};

}  // namespace

// ---------------------------------------------------------------- blit flags

TEST(BltFlags, LibraryFlagsBecomeBltFlags) {
    // Three input bits count, and each maps on its own: 1 to 0x8000, 2 to 0x2000 and 0x10 to
    // 0x01000000. So 0x13 gives the sum 0x0100A000, while 0xFFFFFFEC has just these three bits
    // clear and gives 0.
    const struct {
        DWORD in, out;
    } cases[] = {
        {0, 0},
        {1, 0x8000},             // source colour key
        {2, 0x2000},             // destination colour key
        {3, 0xA000},
        {0x10, 0x01000000},      // wait
        {0x13, 0x0100A000},
        {4, 0},                  // other bits are ignored
        {0xFFFFFFEC, 0},
        {0xFFFFFFFF, 0x0100A000},
    };
    for (const auto& c : cases) EXPECT_EQ(DD_BltFlags(c.in), c.out) << std::hex << c.in;
}

// ---------------------------------------------------------------- screen locks and contexts

TEST_F(DisplayTest, OneScreenLockAtATimeAndMisuseOnlyWrites) {
    plat::headless::ClearDebugOutput();
    DDSURFACEDESC2 back{}, other{};
    ASSERT_TRUE(DD_LockBackScreen(&back));
    ASSERT_NE(back.lpSurface, nullptr);
    // The back buffer and the primary share one rule: while either is locked through these
    // functions, a lock on either is refused. The refusal writes a debugger line and leaves the
    // first lock alone.
    EXPECT_FALSE(DD_LockBackScreen(&other));
    EXPECT_TRUE(Said("Lock Back Screen - You should unlock back screen first!"));
    EXPECT_FALSE(DD_LockFrontScreen(&other));
    EXPECT_TRUE(Said("Lock Back Screen - You should unlock front screen first!"));
    DD_UnlockFrontScreen();  // the back buffer's lock is not the primary's
    EXPECT_TRUE(Said("Unlock Front Screen - surface has not been locked."));

    // The first lock is still in force: its memory is written and seen after the unlock.
    static_cast<WORD*>(back.lpSurface)[0] = 0x1234;
    DD_UnlockBackScreen();
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 0, 0), 0x1234);
    plat::headless::ClearDebugOutput();
    // One unlock too many has no lock to end and just writes its message.
    DD_UnlockBackScreen();
    EXPECT_TRUE(Said("Unlock Back Buffer - surface has not been locked."));

    // The primary in turn; a raw-surface lock is not counted.
    DDSURFACEDESC2 front{};
    ASSERT_TRUE(DD_LockFrontScreen(&front));
    // The same exclusion the other way round. The back buffer unlock that follows does not match
    // the lock held, so the primary still needs its own unlock.
    EXPECT_FALSE(DD_LockBackScreen(&other));
    DD_UnlockBackScreen();
    DD_UnlockFrontScreen();
    DDSURFACEDESC2 raw{};
    ASSERT_TRUE(DD_LockSurface(DD_GetBackScreen(), &raw));
    DD_UnlockSurface(DD_GetBackScreen());
    // Succeeds only if the primary's lock was really given back and the raw lock left no mark.
    ASSERT_TRUE(DD_LockBackScreen(&back));
    DD_UnlockBackScreen();

    // Without graph mode nothing is locked.
    DD_QuitGraph();
    plat::headless::ClearDebugOutput();
    EXPECT_FALSE(DD_LockBackScreen(&other));
    EXPECT_FALSE(DD_LockFrontScreen(&other));
    // Without graph mode the message is about the missing mode, even though the surface passed is
    // null.
    EXPECT_FALSE(DD_LockSurface(nullptr, &other));
    EXPECT_TRUE(Said("Lock Back Screen - did not init graph before update screen!"));
    EXPECT_TRUE(Said("Lock Front Screen - did not init graph before update screen!"));
    EXPECT_TRUE(Said("Lock Surface - did not init graph before update screen!"));
}

TEST_F(DisplayTest, ALockLeftOpenWhenGraphModeEndsIsForgotten) {
    DDSURFACEDESC2 back{};
    ASSERT_TRUE(DD_LockBackScreen(&back));
    DD_QuitGraph();
    ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
    // Locking the other surface is the proof: had the old back buffer lock still been remembered
    // after the restart, this call would be refused.
    ASSERT_TRUE(DD_LockFrontScreen(&back));
    DD_UnlockFrontScreen();
}

TEST_F(DisplayTest, OneScreenDeviceContextAtATimeAndMisuseIsLogged) {
    plat::headless::ClearDebugOutput();
    HDC back = DD_GetDCBackScreen();
    ASSERT_NE(back, nullptr);
    // Device contexts follow the rule of the locks: one at a time for both screens together, and a
    // refused request returns null.
    EXPECT_EQ(DD_GetDCBackScreen(), nullptr);
    EXPECT_TRUE(Said("Lock Back Screen (0) - You should release DC of back screen first!"));
    EXPECT_EQ(DD_GetDCFrontScreen(), nullptr);
    EXPECT_TRUE(Said("Lock Back Screen - You should release DC of front screen first!"));

    // The log may already hold earlier lines, so its length is kept and the checks below look only
    // at what was added after it.
    const std::string logBefore = Log();
    // Releasing through the wrong function is refused and, besides the debugger line, adds an
    // entry to the log that starts with file and line.
    ReleaseDCFrontScreen(back);  // not the primary's
    EXPECT_TRUE(Said("ReleaseDCFrontScreen() - You should Get DC from Front Screen first!"));
    const std::string logAfter = Log();
    ASSERT_GT(logAfter.size(), logBefore.size());
    EXPECT_EQ(logAfter.compare(logBefore.size(), 6, "File <"), 0) << logAfter;
    EXPECT_NE(logAfter.find("> Line <", logBefore.size()), std::string::npos);

    // The back buffer's context is still out: text drawn through it lands.
    SetPixel(back, 3, 4, RGB(255, 255, 255));
    // The pixel is read after the release, when the context no longer holds the surface.
    ReleaseDCBackScreen(back);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 3, 4), 0xFFFF);
    plat::headless::ClearDebugOutput();
    ReleaseDCBackScreen(back);
    EXPECT_TRUE(Said("ReleaseDCBackScreen() - You should Get DC from Back Screen first!"));

    HDC front = DD_GetDCFrontScreen();
    ASSERT_NE(front, nullptr);
    // An open context on the primary blocks the back buffer too; after the release below the same
    // request succeeds.
    EXPECT_EQ(DD_GetDCBackScreen(), nullptr);
    ReleaseDCFrontScreen(front);
    HDC again = DD_GetDCBackScreen();
    EXPECT_NE(again, nullptr);
    ReleaseDCBackScreen(again);
}

// ---------------------------------------------------------------- the other graph starts

TEST_F(GraphVariantTest, InitGraphExMakesThreeDimensionalSurfacesAndSetsThe555Flag) {
    plat::ddtest::SetLayout(plat::ddtest::Layout::Rgb555);
    // Neither 0 nor 1, so the check for 1 below proves that the start wrote the flag.
    DD_bIs555 = 7;
    ASSERT_TRUE(DD_InitGraphEx(640, 480, 16, 1));
    // 0x2200 is 0x200 for the primary plus 0x2000 for the 3D device. The back buffer has 0x40,
    // off-screen plain, in place of 0x200.
    EXPECT_EQ(CapsOf(DD_GetFrontScreen()) & 0x2200u, 0x2200u) << "primary, 3D device";
    EXPECT_EQ(CapsOf(DD_GetBackScreen()) & 0x2040u, 0x2040u) << "off-screen plain, 3D device";
    EXPECT_EQ(DD_bIs555, 1);
    EXPECT_TRUE(DD_IsDoubleBuffer());
    // A second start is refused with a box while the first is in force, hence the DD_QuitGraph
    // before the next part.
    EXPECT_EQ(DD_InitGraphEx(640, 480, 16, 1), 0);
    ExpectBox("DirectDraw init FAILED (105): InitGraph - <INITGRAPH> Cannot initialize graph mode twice.");
    DD_QuitGraph();

    // A refused exclusive level falls back to a window, as the plain start does.
    plat::ddtest::FailCall(Call::SetCooperativeLevel, DDERR_NOEXCLUSIVEMODE);
    // Full screen is asked for, but a single refusal of the exclusive level ends in window mode
    // and counts as success without a box.
    EXPECT_TRUE(DD_InitGraphEx(640, 480, 16, 0));
    EXPECT_TRUE(DD_IsWindowMode());
    EXPECT_TRUE(TakeBoxes().empty());
    DD_QuitGraph();

    // skip is the number of calls let through before the failure. The primary is created first and
    // the back buffer second, so 0 hits step 112 and 1 hits step 115.
    for (int skip : {0, 1}) {
        plat::ddtest::FailCall(Call::CreateSurface, DDERR_OUTOFMEMORY, 1, skip);
        EXPECT_EQ(DD_InitGraphEx(640, 480, 16, 1), 0);
        ExpectBox(skip == 0 ? "DirectDraw init FAILED (112): Create Primary Surface - "
                            : "DirectDraw init FAILED (115): Create Secondary Surface - ");
        EXPECT_FALSE(DD_IfGraphInitialized());
    }
}

TEST_F(GraphVariantTest, DoubleBufferedWindowClipsThePrimaryToTheWindow) {
    DD_bIs555 = 7;
    plat::ddtest::SetLayout(plat::ddtest::Layout::Rgb555);
    ASSERT_TRUE(DD_InitGraphDoubleBuffered(640, 480, 16, 1));
    EXPECT_EQ(DD_bIs555, 7) << "this start leaves the flag alone";
    EXPECT_TRUE(DD_IsDoubleBuffer());
    EXPECT_TRUE(DD_IsWindowMode());
    EXPECT_NE(CapsOf(DD_GetFrontScreen()) & 0x200u, 0u);
    EXPECT_NE(CapsOf(DD_GetBackScreen()) & 0x40u, 0u);
    LPDIRECTDRAWCLIPPER clipper = nullptr;
    ASSERT_EQ(DD_GetFrontScreen()->GetClipper(&clipper), DD_OK);
    HWND clipped = nullptr;
    clipper->GetHWnd(&clipped);
    // The clipper carries the window handle, so presents to the primary are limited to the visible
    // part of the main window.
    EXPECT_EQ(clipped, DD_GetMainWindow());
    // GetClipper added a reference, which has to be given back.
    clipper->Release();
    EXPECT_EQ(DD_InitGraphDoubleBuffered(640, 480, 16, 1), 0);
    ExpectBox("DirectDraw init FAILED (118): InitGraph Double Buffered - <INITGRAPH> Cannot initialize graph mode "
              "twice.");
}

TEST_F(GraphVariantTest, DoubleBufferedFullScreenIsAFlipChain) {
    ASSERT_TRUE(DD_InitGraphDoubleBuffered(640, 480, 16, 0));
    EXPECT_FALSE(DD_IsWindowMode());
    // 0x218 is 0x200 + 0x10 + 0x8. In full screen the back buffer comes attached to the primary
    // rather than being created separately as in a window.
    EXPECT_EQ(CapsOf(DD_GetFrontScreen()) & 0x218u, 0x218u) << "primary, flip, complex";
    EXPECT_NE(CapsOf(DD_GetBackScreen()) & 0x4u, 0u) << "the attached back buffer";
    int w = 0, h = 0, bpp = 0;
    DD_GetGraphMode(&w, &h, &bpp);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(bpp, 16);
    DD_QuitGraph();
    EXPECT_FALSE(DD_IfGraphInitialized());
}

TEST_F(GraphVariantTest, DoubleBufferedStepsReportTheirOwnNumbers) {
    const struct {
        const char* name;
        Call call;
        // Calls of this kind that succeed first. The back buffer row needs 1 because the primary
        // is made by the same call before it.
        int skip;
        // Selects the path: the exclusive level, the display mode and the flip chain are reached
        // in full screen, the clipper and the separate back buffer in a window.
        BOOL windowed;
        // The display mode row uses 8 bits because a refused 16-bit mode shows no box, as checked
        // after the loop.
        int bpp;
        const char* box;
    } cases[] = {
        {"creation", Call::DirectDrawCreate, 0, 1, 16, "DirectDraw init FAILED (119): DirectDraw Create - "},
        {"desktop mode", Call::GetDisplayMode, 0, 1, 16,
         "DirectDraw init FAILED (121): DirectDraw Get Display Mode - "},
        {"normal level", Call::SetCooperativeLevel, 0, 1, 16, "DirectDraw init FAILED (122): Set Cooperative Level - "},
        {"exclusive level", Call::SetCooperativeLevel, 0, 0, 16,
         "DirectDraw init FAILED (123): Set Cooperative Level - "},
        {"8-bit mode", Call::SetDisplayMode, 0, 0, 8, "DirectDraw init FAILED (124): Set Display Mode - "},
        {"primary", Call::CreateSurface, 0, 1, 16, "DirectDraw init FAILED (125): Create Primary Surface - "},
        {"clipper", Call::CreateClipper, 0, 1, 16, "DirectDraw init FAILED (127): Create Clipper - "},
        {"back buffer", Call::CreateSurface, 1, 1, 16, "DirectDraw init FAILED (130): Create Secondary Surface - "},
        {"flip chain", Call::CreateSurface, 0, 0, 16, "DirectDraw init FAILED (132): Create Primary Surface - "},
        {"attached back buffer", Call::GetAttachedSurface, 0, 0, 16,
         "DirectDraw init FAILED (134): Create Secondary Surface - "},
        {"primary palette", Call::CreatePalette, 0, 1, 16, "DirectDraw init FAILED (137): Create Primary Palette - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ddtest::FailCall(c.call, DDERR_GENERIC, 1, c.skip);
        EXPECT_EQ(DD_InitGraphDoubleBuffered(640, 480, c.bpp, c.windowed), 0);
        ExpectBox(c.box);
        // A failed step leaves graph mode off, so the next row can start without DD_QuitGraph.
        EXPECT_FALSE(DD_IfGraphInitialized());
        plat::ddtest::ClearFailures();
    }
    // A 16-bit mode refused is left to the caller to report.
    plat::ddtest::FailCall(Call::SetDisplayMode, DDERR_INVALIDMODE);
    EXPECT_EQ(DD_InitGraphDoubleBuffered(640, 480, 16, 0), 0);
    EXPECT_TRUE(TakeBoxes().empty());

    HWND main = DD_GetMainWindow();
    ASSERT_EQ(DD_DestroyWindow(main), 1);
    EXPECT_EQ(DD_InitGraphDoubleBuffered(640, 480, 16, 1), 0);
    ExpectBox("DirectDraw init FAILED (117): InitGraph Double Buffered - <INITGRAPH> Cannot initialize graph before "
              "window created.");
    DDAPI_WindowClass wc = drawtest::GameWindowClass();
    // The main window is made again so that the test ends with one, as it began.
    ASSERT_NE(DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
}

// ---------------------------------------------------------------- bitmaps from memory and files

TEST_F(DisplayTest, BitmapFromMemoryKeepsItsRowsAndColourTable) {
    // A 2 x 2 picture of 8 bits with a four-colour table, bottom row first.
    std::vector<uint8_t> info(40 + 4 * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = 40;
    h->biWidth = 2;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 8;
    h->biClrUsed = 4;
    const uint8_t table[16] = {255, 0, 0, 0,  0, 255, 0, 0,  0, 0, 255, 0,  255, 255, 255, 0};  // blue green red white
    std::copy(std::begin(table), std::end(table), info.begin() + 40);
    // Rows are padded to four bytes, so two pixels are followed by two zero bytes. A positive
    // biHeight means bottom row first: the leading 2 is table entry 2, red, and must appear at (0,
    // 1) as 0xF800.
    const uint8_t bits[8] = {2, 1, 0, 0,  0, 3, 0, 0};  // bottom: red green; top: blue white
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());

    int memory = DDSURF_SYSTEMMEMORY;
    // 99 x 99 is passed on purpose. The surface must take its size from the header, 2 x 2.
    LPDIRECTDRAWSURFACE7 s = DDLoadBitmapEx(DD_GetDirectDraw(), bmi, bits, 99, 99, &memory);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 2u) << "the two size values are ignored";
    EXPECT_EQ(d.dwHeight, 2u);
    EXPECT_EQ(ReadPixel(s, 0, 0), 0x001F);
    EXPECT_EQ(ReadPixel(s, 1, 0), 0xFFFF);
    EXPECT_EQ(ReadPixel(s, 0, 1), 0xF800);
    EXPECT_EQ(ReadPixel(s, 1, 1), 0x07E0);
    s->Release();

    // Video memory asked for and short: any memory, and the caller is told.
    plat::ddtest::SetVideoMemory(0);
    // memory works both ways: it carries the wish in and comes back as the kind really used.
    memory = DDSURF_VIDEOMEMORY;
    s = DDLoadBitmapEx(DD_GetDirectDraw(), bmi, bits, 0, 0, &memory);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(memory, DDSURF_ANYMEMORY);
    s->Release();

    plat::headless::ClearDebugOutput();
    // Without pixel data no bitmap can be made; the result is null and a debugger line.
    EXPECT_EQ(DDLoadBitmapEx(DD_GetDirectDraw(), bmi, nullptr, 0, 0, &memory), nullptr);
    EXPECT_TRUE(Said("CDDSurface DDLoadBitmapEx CreateDIBitmap Error!"));
    EXPECT_TRUE(TakeBoxes().empty()) << "the loaders leave the reporting to their callers";
}

TEST_F(DisplayTest, ReloadingABitmapStretchesTheFileOverTheWholeSurface) {
    ASSERT_TRUE(kt::WriteBmp("pic.bmp", kt::Picture(4, 2, {255, 0, 0})));
    // The file has just been created, so cached path lookups are dropped before it is loaded by
    // name.
    plat::FlushPathCache();
    int memory = DDSURF_SYSTEMMEMORY;
    LPDIRECTDRAWSURFACE7 s = DDLoadBitmap(DD_GetDirectDraw(), "pic.bmp", 0, 0, &memory);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ReadPixel(s, 3, 1), 0xF800);

    // A smaller picture under the same name now: stretched over all 4 x 2 pixels.
    kt::Picture half(2, 1, {0, 0, 255});
    // Left pixel blue, right pixel green. Stretched from 2 x 1 to 4 x 2, columns 0 and 1 turn blue
    // and columns 2 and 3 green, in both rows.
    half.At(1, 0) = {0, 255, 0};
    ASSERT_TRUE(kt::WriteBmp("pic.bmp", half));
    EXPECT_EQ(DDReLoadBitmap(s, "pic.bmp"), DD_OK);
    EXPECT_EQ(ReadPixel(s, 0, 0), 0x001F);
    EXPECT_EQ(ReadPixel(s, 1, 1), 0x001F);
    EXPECT_EQ(ReadPixel(s, 2, 0), 0x07E0);
    EXPECT_EQ(ReadPixel(s, 3, 1), 0x07E0);

    plat::headless::ClearDebugOutput();
    EXPECT_NE(DDReLoadBitmap(s, "gone.bmp"), DD_OK);
    EXPECT_TRUE(Said("handle is null\n"));
    EXPECT_EQ(ReadPixel(s, 0, 0), 0x001F) << "a failed reload leaves the picture";
    // A null surface is answered with an error code too, although the file exists.
    EXPECT_NE(DDReLoadBitmap(nullptr, "pic.bmp"), DD_OK);
    s->Release();
}

// ---------------------------------------------------------------- child windows

TEST_F(DisplayTest, TheChildTableHoldsTwoHundredFiftySixWindows) {
    // Sized once and never grown, so the c_str pointers handed out by make stay valid for the
    // whole test. There is one name more than the table has slots.
    std::vector<std::string> names(257);
    std::vector<HWND> children;
    for (int i = 0; i < 257; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "KelChild%d", i);
        names[size_t(i)] = name;
    }
    auto make = [&](int i) {
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_CLASSNAME;
        wc.lpszClassName = names[size_t(i)].c_str();
        return DD_InitChildWindow(SW_SHOW, &wc, 0, 0, 8, 8);
    };
    // Taking the boxes also empties the list, so each use accounts for one refused window.
    auto ExpectFull = [&] {
        std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0],
                  "DirectX ERROR|DirectDraw init FAILED (102): DirectDraw InitChildWindow - <INITCHILDWINDOW> Window "
                  "list is full.");
    };
    for (int i = 0; i < 256; ++i) {
        HWND child = make(i);
        ASSERT_NE(child, nullptr) << i;
        children.push_back(child);
    }
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(make(256), nullptr);
    ExpectFull();

    // A slot set free is taken again.
    ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
    EXPECT_EQ(DD_DestroyWindow(children[100]), 1);
    HWND again = make(256);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
    // The window made just before has filled the slot of child 100, so the table is full again and
    // this one is refused.
    EXPECT_EQ(make(100), nullptr);
    ExpectFull();

    // The main window takes every child with it.
    HWND main = DD_GetMainWindow();
    // Checked on the first child, the last one and the one that took over a freed slot.
    EXPECT_EQ(DD_DestroyWindow(main), 1);
    EXPECT_FALSE(IsWindow(children[0]));
    EXPECT_FALSE(IsWindow(children[255]));
    EXPECT_FALSE(IsWindow(again));
    DDAPI_WindowClass wc = drawtest::GameWindowClass();
    ASSERT_NE(DD_InitMainWindow(drawtest::GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
    // If the 256 old entries were still counted, this child would be refused as the 257th was.
    ASSERT_NE(make(0), nullptr) << "the table starts empty with the new window";
}

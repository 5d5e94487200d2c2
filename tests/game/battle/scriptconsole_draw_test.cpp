// The battle console on the screen: its banner from Init, the history lines and the input
// line in their colours at 23-pixel steps, the cursor that blinks every 400 ms, and an
// Init refused without its font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "battle/scriptconsole.h"
#include "draw/ddapi.h"
#include "draw/ddshot.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;

namespace {

// Messages get no handling of their own: the window is there only to carry the display.
LRESULT ConsoleWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The order matters: the fakes are reset first, then comes the window, then the 640x480 16-bit
// display on it, and only then the global console. TearDown undoes this in reverse, so the console
// is released while the display still exists.
class ConsoleDrawTest : public testing::Test {
protected:
    void SetUp() override {
        plat::ddtest::Reset();
        hl::Reset();
        hl::SetDebugEcho(false);
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_CLASSNAME;
        wc.nStyle = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = ConsoleWndProc;
        wc.lpszClassName = "ConsoleDrawWindow";
        ASSERT_NE(DD_InitMainWindow(reinterpret_cast<HINSTANCE>(0x400000), SW_SHOW, &wc, 640, 480), nullptr);
        ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
        g_ScriptConsole.Reset();
    }
    void TearDown() override {
        g_ScriptConsole.Release();
        DD_QuitGraph();
        DD_DestroyWindow(DD_GetMainWindow());
        MSG m;
        // PM_REMOVE takes one message at a time until the queue is empty, so nothing posted while
        // the window closed is left for the next test.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        plat::ddtest::Reset();
        hl::Reset();
    }
    // Pixels of the colour (565; 0: any lit pixel) in the band of rows [y, y + 23).
    static int GreenIn(int y, WORD pixel = 0x07E0) {
        LPDIRECTDRAWSURFACE7 s = DD_GetBackScreen();
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        int n = 0;
        // The band must lie on the screen, as rows are not clipped here. The lowest one used
        // starts at 10 + 23 * 4 = 102 and ends before row 125.
        for (int row = y; row < y + 23; ++row) {
            // lPitch counts bytes and may exceed the 1280 bytes of 640 pixels, so the row is found
            // on a BYTE pointer before the cast to WORD.
            const WORD* line = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + row * d.lPitch);
            for (int x = 0; x < 640; ++x) n += (pixel == 0 ? line[x] != 0 : line[x] == pixel) ? 1 : 0;
        }
        s->Unlock(nullptr);
        return n;
    }
    // Erasing to 0 is what lets GreenIn treat any non-zero pixel as lit.
    static void Clear() { DD_EraseBackScreen(0, nullptr); }

    testsupport::ScratchDir m_dir;
};

}  // namespace

TEST_F(ConsoleDrawTest, InitWithoutItsFontIsRefused) {
    EXPECT_EQ(g_ScriptConsole.Init(), 0);
    EXPECT_EQ(g_ScriptConsole.GetHistoryCount(), 0);
    EXPECT_NE(hl::DebugOutput().find("GPSK00B"), std::string::npos);
}

TEST_F(ConsoleDrawTest, DrawsTheBannerTheInputLineAndABlinkingCursor) {
    fs::create_directories("Misc");
    // Making the link does not check its target, so on a machine without this system font the test
    // ends at the ASSERT on Init.
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "Misc/GPSK00B.TTF");
    // The font was put in place through std::filesystem, not the platform layer, so remembered
    // path lookups are dropped before Init searches for it.
    plat::FlushPathCache();
    ASSERT_EQ(g_ScriptConsole.Init(), 1);
    // Six banner lines: the last four stay.
    ASSERT_EQ(g_ScriptConsole.GetHistoryCount(), 4);
    EXPECT_EQ(std::string(g_ScriptConsole.GetHistory(2)), std::string(41, '='));
    EXPECT_STREQ(g_ScriptConsole.GetHistory(3), " ");
    // A fifth line pushes out the oldest: the rule moves from index 2 to 1, the blank line to 2,
    // and the red line takes 3. The bands below follow these new positions.
    g_ScriptConsole.Print("Bad Command or Parament!!!", SCRIPT_CONSOLE_RED);

    Clear();
    g_ScriptConsole.Draw();
    EXPECT_GT(GreenIn(10), 0) << "history line 0";
    EXPECT_GT(GreenIn(10 + 23), 0) << "the rule";
    EXPECT_EQ(GreenIn(10 + 23 * 2, 0), 0) << "a blank line";
    EXPECT_EQ(GreenIn(10 + 23 * 3), 0) << "the red line";
    EXPECT_GT(GreenIn(10 + 23 * 3, 0xF800), 0) << "the red line";
    EXPECT_GT(GreenIn(10 + 23 * 4), 0) << "the input line";
    const int withCursor = GreenIn(10 + 23 * 4, 0);
    if (const char* dump = std::getenv("KEL_CONSOLE_SHOT")) {
        fs::create_directories("ScreenShot");
        DRAW_CopyScreen();
        fs::copy("ScreenShot", dump, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // 400 ms later the cursor hides; 400 ms more and it shows again.
    hl::AdvanceTime(400);
    Clear();
    g_ScriptConsole.Draw();
    EXPECT_EQ(g_ScriptConsole.IsCursorShown(), 0);
    EXPECT_LT(GreenIn(10 + 23 * 4, 0), withCursor);
    // This draw comes 799 ms after the first one, 399 ms after the cursor hid, so it must stay
    // hidden; the next millisecond completes the second 400. Only the flag is checked, so the
    // screen needs no erasing.
    hl::AdvanceTime(399);
    g_ScriptConsole.Draw();
    EXPECT_EQ(g_ScriptConsole.IsCursorShown(), 0);
    hl::AdvanceTime(1);
    g_ScriptConsole.Draw();
    EXPECT_EQ(g_ScriptConsole.IsCursorShown(), 1);
}

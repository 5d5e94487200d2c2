/*
 * Drives the tracked allocator and the assertion, error box and log helpers on a headless
 * platform, and judges them by the text and message boxes they leave behind. Calls write into the
 * debug output or the box list, which the tests read back through hl. That output piles up until
 * it is cleared, so a test clears it just before the step it wants to judge. The allocator's block
 * list, its call site variables and the freed blocks it still holds are shared by the whole
 * process, so tests free what they allocate and measure against a starting count or drain held
 * blocks first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"
#include "tools/debugapi.h"

namespace {

namespace hl = plat::headless;
using testsupport::ReadBytes;
using testsupport::ScratchDir;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MemTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
    }
    void TearDown() override { hl::SetDebugEcho(true); }
};

TEST_F(MemTest, BlocksAreZeroedAndCarryTheirCallSite) {
    auto* p = static_cast<unsigned char*>(MEM_ALLOC(40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 0);
    std::memset(p, 0xAA, 40);  // the whole area is the caller's
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    const std::string report = hl::DebugOutput();
    // __FILE__ joins the neighbouring literals at compile time, so the report must carry the path
    // exactly as the compiler spells it here. The report lists live blocks, so it has to be taken
    // before the free.
    EXPECT_TRUE(Contains(report, "(40 bytes)  File:" __FILE__ " .Line:")) << report;
    MEM_FREE(p);
    EXPECT_FALSE(Contains(hl::DebugOutput(), "ERROR!"));
}

TEST_F(MemTest, LiveBlocksAndBytesFollowMallocAndFree) {
    // Counts are compared with this starting point, not with zero, so blocks that were already
    // live do not matter. Two blocks of 10 and 20 bytes add 2 and 30; freeing the first leaves 1
    // and 20.
    DWORD blocks = 0, bytes = 0;
    MEM_GetLive(&blocks, &bytes);
    void* a = MEM_ALLOC(10);
    void* b = MEM_ALLOC(20);
    DWORD nowBlocks = 0, nowBytes = 0;
    MEM_GetLive(&nowBlocks, &nowBytes);
    EXPECT_EQ(nowBlocks, blocks + 2);
    EXPECT_EQ(nowBytes, bytes + 30);
    MEM_FREE(a);
    MEM_GetLive(&nowBlocks, &nowBytes);
    EXPECT_EQ(nowBlocks, blocks + 1);
    EXPECT_EQ(nowBytes, bytes + 20);
    MEM_FREE(b);
    MEM_FREE(b);  // refused: nothing changes
    MEM_GetLive(&nowBlocks, &nowBytes);
    EXPECT_EQ(nowBlocks, blocks);
    EXPECT_EQ(nowBytes, bytes);
}

TEST_F(MemTest, GlobalCallSiteProtocol) {
    // MEM_Malloc takes no location argument: it reads these two globals, so they must be set
    // before the call. A line of -1 means no call site was given, which brings the warning and a
    // report with an empty file name, even though caller.cpp was stored a moment before.
    std::strcpy(MEM_szFile, "caller.cpp");
    MEM_nLine = 77;
    void* p = MEM_Malloc(8);
    MEM_nLine = -1;
    void* bare = MEM_Malloc(12);
    EXPECT_TRUE(Contains(hl::DebugOutput(), "WARNING! Memory was allocated without CHK (12 bytes)!\n"));
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    const std::string report = hl::DebugOutput();
    EXPECT_TRUE(Contains(report, "(8 bytes)  File:caller.cpp .Line:77\n"));
    EXPECT_TRUE(Contains(report, "(12 bytes)  File: .Line:-1\n"));
    // Newest first.
    EXPECT_LT(report.find("(12 bytes)"), report.find("(8 bytes)"));
    MEM_Free(p);
    MEM_Free(bare);
}

TEST_F(MemTest, DamagedGuardsAreReportedAndTheBlockStillFreed) {
    struct Case {
        int offset;  // relative to the caller's pointer (size 16)
        const char* headline;
        const char* pattern;  // printable start of the guard's dump
        const char* found;    // a piece of the dump of the damaged guard
    };
    // Offset -1 is the last byte of the guard in front of the block, and 16 is the first byte of
    // the guard behind it. 'Z' is 0x5A, so the front case looks for "5a" at the end of the hex
    // dump, while the rear case sees the leading '.' of ".eND" turned into 'Z'.
    const Case cases[] = {
        {-1, "ERROR! Memory was overwritten before block allocated at ", "sTART", "5a \n       Should be"},
        {16, "ERROR! Memory was overwritten after block allocated at ", ".eND", "Overwritten with: ZeND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        auto* p = static_cast<unsigned char*>(MEM_ALLOC(16));
        // Must stay directly below the allocation, since the expected line number is counted back
        // from here.
        const int allocLine = __LINE__ - 1;
        p[c.offset] = 'Z';
        hl::ClearDebugOutput();
        MEM_FreeAt(p, "freer.cpp", 5);
        const std::string out = hl::DebugOutput();
        EXPECT_TRUE(Contains(out, std::string(c.headline) + __FILE__ + ":" + std::to_string(allocLine) +
                                      " with size 16!\n"))
            << out;
        EXPECT_TRUE(Contains(out, "       Overwritten with: "));
        EXPECT_TRUE(Contains(out, std::string("       Should be       : ") + c.pattern));
        EXPECT_TRUE(Contains(out, "       Error discovered while freeing memory at freer.cpp:5.\n"));
        EXPECT_TRUE(Contains(out, c.found)) << out;
        hl::ClearDebugOutput();
        MEM_ReportLeaks();
        // Damage does not keep a block alive: after the error it has left the live list.
        EXPECT_FALSE(Contains(hl::DebugOutput(), "(16 bytes)"));
    }
}

TEST_F(MemTest, FreeingTwiceOrAStrangerIsReported) {
    void* p = MEM_ALLOC(4);
    MEM_FreeAt(p, "x.cpp", 9);
    hl::ClearDebugOutput();
    MEM_FreeAt(p, "x.cpp", 10);
    // The whole output is compared, so a refused free prints these two lines and nothing else.
    EXPECT_EQ(hl::DebugOutput(),
              "ERROR! Trying to free something that is not allocated!\n"
              "       Error discovered while freeing memory at x.cpp:10.\n");
    int local = 0;
    hl::ClearDebugOutput();
    // MEM_Free takes its location from the globals as MEM_Malloc does, so -1 here shows up as
    // ":-1" in the message.
    MEM_nLine = -1;
    MEM_Free(&local);
    EXPECT_TRUE(Contains(hl::DebugOutput(), "freeing memory at :-1.\n"));
}

// A write through a pointer kept after its block was freed, as a stale pointer makes it.
void WriteAfterFree(unsigned char* p, int offset, unsigned char value) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer would stop the program at a write to poisoned memory before the allocator's
    // own check could see it. Opening just this one byte lets the deliberate write through and
    // leaves the rest of the block guarded.
    __asan_unpoison_memory_region(p + offset, 1);
#endif
    p[offset] = value;
}

TEST_F(MemTest, WritesIntoFreedBlocksAreFoundByTheFreedCheck) {
    // Drains freed blocks still held from earlier work, so the later check speaks of the two
    // blocks below alone.
    MEM_CheckFreed();
    hl::ClearDebugOutput();
    auto* untouched = static_cast<unsigned char*>(MEM_ALLOC(24));
    auto* damaged = static_cast<unsigned char*>(MEM_ALLOC(24));
    const int allocLine = __LINE__ - 1;
    MEM_FreeAt(untouched, "freer.cpp", 3);
    MEM_FreeAt(damaged, "freer.cpp", 4);
    // Has to come between the free and the check: the check compares held blocks with their fill
    // and then lets them go.
    WriteAfterFree(damaged, 5, 'Q');
    MEM_CheckFreed();
    const std::string out = hl::DebugOutput();
    EXPECT_TRUE(Contains(out, std::string("ERROR! Memory was overwritten after block allocated at ") + __FILE__ +
                                  ":" + std::to_string(allocLine) + " with size 24 was freed!\n"))
        << out;
    EXPECT_TRUE(Contains(out, "       Overwritten with: Q"));
    EXPECT_TRUE(Contains(out, "       Should have been: "));
    // The fill repeats every 6 bytes from the start of the front guard. Offset 5 is fill position
    // 16 + 5 = 21, and 21 % 6 = 3, so the dump begins "eyeno3eye" and the full word appears from
    // its fourth character.
    EXPECT_TRUE(Contains(out, "no3eye"));
    EXPECT_TRUE(Contains(out, "       Block was first freed at freer.cpp:4.\n"));
    EXPECT_FALSE(Contains(out, "freer.cpp:3"));  // the untouched block is not reported
    // The check hands the blocks back: a second check finds nothing.
    hl::ClearDebugOutput();
    MEM_CheckFreed();
    EXPECT_EQ(hl::DebugOutput(), "");
}

// Large blocks are compared a few kilobytes at a time: a write is found wherever it lands,
// with the fill it replaced shown from the damaged byte on.
TEST_F(MemTest, AWriteAnywhereInALargeFreedBlockIsFound) {
    const std::string fill = "no3eye";
    // Offsets 4075 to 4077 are fill positions 4091 to 4093, around 4092 = 682 * 6, the last whole
    // repeat of the fill below 4096. Offset 8167 is position 8183, the byte before 2 * 4092. 0 and
    // 9999 are the two ends of the caller's area.
    for (const int offset : {0, 4075, 4076, 4077, 8167, 9999}) {
        MEM_CheckFreed();
        hl::ClearDebugOutput();
        auto* p = static_cast<unsigned char*>(MEM_ALLOC(10000));
        MEM_FreeAt(p, "freer.cpp", 7);
        WriteAfterFree(p, offset, 'Q');
        MEM_CheckFreed();
        const std::string out = hl::DebugOutput();
        // The block starts with a 16-byte guard; the fill runs from the guard's first byte.
        std::string expected;
        // Offset 0 gives 16 % 6 = 4, so the expected text is "yeno3eyeno3eyeno". For offset 9999
        // the 16 characters run 15 bytes past the caller's area, so the fill must go on behind it
        // as well.
        for (int k = 0; k < 16; ++k) expected += fill[static_cast<size_t>(16 + offset + k) % 6];
        EXPECT_TRUE(Contains(out, "       Overwritten with: Q")) << offset << "\n" << out;
        EXPECT_TRUE(Contains(out, "       Should have been: " + expected)) << offset << "\n" << out;
    }
}

TEST_F(MemTest, ReportWithNothingLive) {
    void* p = MEM_ALLOC(1000);
    MEM_FREE(p);
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    const std::string out = hl::DebugOutput();
    EXPECT_TRUE(Contains(out, "--------------- memory block list -------------------\n"));
    EXPECT_FALSE(Contains(out, "UnFreed Block At"));
    EXPECT_TRUE(Contains(out, "Total Memory Malloc Size : "));
    // The line end after the 0 pins the whole figure, so a block left live anywhere in the process
    // fails this test.
    EXPECT_TRUE(Contains(out, "Total Memory UnFreed Block Size : 0\n"));
    EXPECT_TRUE(Contains(out, "--------------- end of memory block list --------------\n"));
}

TEST_F(MemTest, ThreadsAllocateAndFreeTogether) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 4 to 35 bytes, so the int written below fits in the smallest
                // block.
                auto* p = static_cast<int*>(MEM_ALLOC(static_cast<DWORD>(4 + i % 32)));
                *p = i;
                MEM_FREE(p);
            }
        });
    }
    // The report below is read after the joins, when no thread can still hold a block.
    testsupport::Bounded("the threads' allocations", [&] {
        for (auto& th : threads) th.join();
    });
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    EXPECT_FALSE(Contains(hl::DebugOutput(), "UnFreed Block At"));
    EXPECT_FALSE(Contains(hl::DebugOutput(), "ERROR!"));
}

// The virtual destructor lets a TrackedChild be deleted through a Tracked pointer, with the memory
// released for the full object and not for the smaller base.
struct Tracked : CMemObject {
    explicit Tracked(int v) : value(v) {}
    virtual ~Tracked() = default;
    int value;
};
struct TrackedChild : Tracked {
    TrackedChild() : Tracked(2) {}
    char payload[100] = {};
};

TEST_F(MemTest, ObjectsAllocateThroughTheTrackedAllocator) {
    Tracked* obj = ZE_NEW TrackedChild;
    const int line = __LINE__ - 1;
    // Tracked has no default constructor, hence the braces. An array whose elements have a
    // destructor usually stores its length in front of them, so the pointer may lie inside the
    // block; delete[] must undo that before the allocator sees the address.
    auto* arr = ZE_NEW Tracked[0 + 1]{Tracked(1)};
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    const std::string report = hl::DebugOutput();
    EXPECT_TRUE(Contains(report, "bytes)  File:" __FILE__ " .Line:" + std::to_string(line) + "\n")) << report;
    delete obj;
    delete[] arr;
    hl::ClearDebugOutput();
    MEM_ReportLeaks();
    EXPECT_FALSE(Contains(hl::DebugOutput(), "UnFreed Block At"));
    EXPECT_FALSE(Contains(hl::DebugOutput(), "ERROR!"));
}

// ---------------------------------------------------------------- assertions and boxes

HWND g_window = nullptr;
// The assertion code takes a plain function, so the window travels through a global. It is null in
// tests that create no window.
HWND MainWindowForTest() { return g_window; }

// Covers the macro, which turns its condition into text, and the function behind it: a name in
// parentheses is not expanded as a function-like macro, so the second call can pass its own file,
// line and extra words.
TEST_F(MemTest, AssertionShowsItsBoxAndGoesOnAfterIgnore) {
    DEBUG_SetMainWindowFunc(MainWindowForTest);
    bool reached = false;
    int x = 1;
    DEBUG_Assert(x == 2);
    reached = true;
    (DEBUG_Assert)("ptr != NULL", "file.cpp", 12, "extra words");
    DEBUG_SetMainWindowFunc(nullptr);
    EXPECT_TRUE(reached);

    auto boxes = hl::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 tests for a prefix; the path and line that follow depend on the build.
    EXPECT_EQ(boxes[0].text.rfind("Assert(x == 2);\nFile ", 0), 0u);
    EXPECT_EQ(boxes[0].caption, boxes[0].text);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ABORTRETRYIGNORE | MB_ICONHAND));
    // No answer was queued, so Ignore is what the headless box gives by default.
    EXPECT_EQ(boxes[0].answer, IDIGNORE);
    EXPECT_EQ(boxes[1].text, "Assert(ptr != NULL);\nFile file.cpp, line 12.  extra words");
    const std::string out = hl::DebugOutput();
    EXPECT_TRUE(Contains(out, "debugapi.cpp>. Line<"));
    EXPECT_TRUE(Contains(out, "Assert(ptr != NULL);\nFile file.cpp, line 12.  extra words"));
}

std::vector<UINT> g_messages;
// Notes each message before handling it. WM_CLOSE is kept from DefWindowProc, which would destroy
// the window, and leaves a line on stderr instead, because a child process that ends can pass
// nothing back through g_messages.
LRESULT RecordingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_messages.push_back(msg);
    if (msg == WM_CLOSE) {
        std::fputs("window asked to close\n", stderr);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Adds a visible main window to the fixture, so an assertion has something to hide, show or close.
class AssertBoxTest : public MemTest {
protected:
    void SetUp() override {
        MemTest::SetUp();
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "AssertTestWindow";
        RegisterClass(&wc);
        g_window = CreateWindowEx(0, "AssertTestWindow", "assert test", WS_POPUP, 0, 0, 640, 480, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        ShowWindow(g_window, SW_SHOW);
        DEBUG_SetMainWindowFunc(MainWindowForTest);
        // Drops the messages sent while the window was created and shown, so what is counted later
        // came from the assertion.
        g_messages.clear();
    }
    void TearDown() override {
        // The hook goes before the window does, so that no assertion is handed a destroyed handle.
        DEBUG_SetMainWindowFunc(nullptr);
        DestroyWindow(g_window);
        g_window = nullptr;
        MemTest::TearDown();
    }
    static void FailWith(int answer) {
        // The answer must be queued before the assertion fails, because the box takes it as it
        // opens.
        hl::PushMessageBoxAnswer(answer);
        int value = 0;
        DEBUG_Assert(value == 1);
    }
};

// Ignore shows the main window again and goes on, with no request to close.
TEST_F(AssertBoxTest, IgnoreGoesOnWithTheWindowShownAgain) {
    FailWith(IDIGNORE);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    // ShowWindow returns whether the window was visible before the call, so TRUE proves the
    // assertion had already brought it back.
    EXPECT_EQ(ShowWindow(g_window, SW_SHOW), TRUE);
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), static_cast<UINT>(WM_CLOSE)), 0);
}

// Abort, and Retry without a debugger, close the window and end the program: a broken data
// file must not bring box after box, nor leave a hidden process behind.
TEST_F(AssertBoxTest, AbortAndRetryWithoutADebuggerEndTheProgram) {
    // In this style the child process starts the test program afresh and runs this test from its
    // set-up, so it has a window of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int answer : {IDABORT, IDRETRY}) {
        SCOPED_TRACE(answer);
        // Both the exit code and the stderr text must match. If the assertion returned, the block
        // would end with code 0 and fail the check.
        EXPECT_EXIT(
            {
                FailWith(answer);
                std::fputs("went on after the box\n", stderr);
                std::_Exit(0);
            },
            testing::ExitedWithCode(3), "window asked to close");
    }
}

TEST_F(MemTest, ErrorBoxText) {
    struct Case {
        unsigned number;
        const char* text;
        const char* detail;
        const char* shown;
    };
    // An empty detail and a null one both leave out the angle brackets.
    const Case cases[] = {
        {7, "Could not load", "a.bmp", "Error(7)Could not load<a.bmp>"},
        {7, "Could not load", "", "Error(7)Could not load"},
        {123, "Text", nullptr, "Error(123)Text"},
    };
    for (const Case& c : cases) {
        hl::ClearMessageBoxes();
        DEBUG_Error(nullptr, c.number, c.text, c.detail);
        auto boxes = hl::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.shown);
        EXPECT_EQ(boxes[0].caption, "ERROR");
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    }
}

TEST_F(MemTest, DebuggerLinesAndAppendedLogs) {
    struct Case {
        int value;
        int radix;
        const char* shown;
    };
    // Only radix 10 shows a minus sign here: -1 in radix 16 comes out as its 32-bit pattern.
    const Case cases[] = {{255, 16, "ff px"}, {-12, 10, "-12 px"}, {5, 2, "101 px"}, {-1, 16, "ffffffff px"}};
    for (const Case& c : cases) {
        hl::ClearDebugOutput();
        DEBUG_OutputNumber(c.value, " px", c.radix);
        EXPECT_EQ(hl::DebugOutput(), c.shown);
    }
    hl::ClearDebugOutput();
    DEBUG_OutputFileLine("a.cpp", 3);
    EXPECT_EQ(hl::DebugOutput(), "File<a.cpp>. Line<3>\n");

    ScratchDir dir;
    // The four calls spell the name in three ways, yet must append to one file, so the name is
    // matched without regard to case.
    DEBUG_AppendText("Log.txt", "start ");
    DEBUG_AppendInt("LOG.txt", 42, "|");
    DEBUG_AppendFloat("log.TXT", 1.5f, "|");
    LogDouble("Log.txt", 0.25, "\n");
    EXPECT_EQ(ReadBytes("Log.txt"), "start 42|1.500000|2.500000e-01\n");
    DEBUG_AppendText("no\\such\\folder\\x.log", "lost");  // nothing happens
}

}  // namespace

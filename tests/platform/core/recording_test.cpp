// Recordings of play: the text format read back as written, its errors by line, and the
// recorder and the frame handler on the message loop of the headless host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/recording.h"
#include "platform/win.h"

namespace hl = plat::headless;
namespace rec = plat::rec;
using K = rec::Event::Kind;

namespace {

const char* kHeader = "kelvarin-input 1\nseed 5000\ncalendar 2026-12-12 20:15:03.417\n";

TEST(RecordingText, EveryLineReadsBackAsWritten) {
    rec::Recording r;
    r.seed = 86400123;
    // The chosen time is a leap day at its last millisecond, so a slip in the day count or a lost
    // fraction shows up.
    ASSERT_TRUE(rec::ParseCalendar("2024-02-29 23:59:59.999", &r.calendarMs));
    // The value means something different by kind: milliseconds for a step, a key code for the
    // keys, 0 or 1 for focus. A mark carries its text in the name instead. Frames 95 and 96 hold
    // two events apiece, so equal frame numbers must be accepted and their order kept.
    r.events = {{1, K::Step, 812, {}},         {2, K::Step, 30, {}},           {95, K::KeyDown, VK_ESCAPE, {}},
                {95, K::KeyUp, VK_ESCAPE, {}}, {96, K::KeyRepeat, VK_F5, {}},   {96, K::KeyDown, VK_LSHIFT, {}},
                {97, K::Focus, 0, {}},         {98, K::Focus, 1, {}},           {99, K::Mark, 0, "village"},
                {400, K::Calendar, 1000, {}},  {401, K::KeyDown, 'Q', {}},      {900, K::End, 0, {}}};
    const std::string text = rec::Format(r);
    // Two lines are compared as literal text, because a writer and a reader that shared one
    // mistake would still agree with each other in the comparison below.
    EXPECT_NE(text.find("@95 down Escape\n"), std::string::npos) << text;
    EXPECT_NE(text.find("calendar 2024-02-29 23:59:59.999\n"), std::string::npos) << text;
    rec::Recording back;
    std::string error;
    ASSERT_TRUE(rec::Parse(text, &back, &error)) << error;
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.calendarMs, r.calendarMs);
    ASSERT_EQ(back.events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(back.events[i].frame, r.events[i].frame) << i;
        EXPECT_EQ(back.events[i].kind, r.events[i].kind) << i;
        EXPECT_EQ(back.events[i].value, r.events[i].value) << i;
        EXPECT_EQ(back.events[i].name, r.events[i].name) << i;
    }
    // Every virtual key has a name that reads back, in any case.
    for (int vk = 1; vk < 256; ++vk) {
        // This also demands distinct names: if two codes shared one, KeyByName could give back
        // just one of them and the other would fail here.
        EXPECT_EQ(rec::KeyByName(rec::KeyName(vk)), vk) << rec::KeyName(vk);
        std::string lower = rec::KeyName(vk);
        // The cast to unsigned char comes first because tolower is undefined for a negative char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(rec::KeyByName(lower), vk) << lower;
    }
}

TEST(RecordingText, CommentsBlankLinesAndCrLfAreSkipped) {
    rec::Recording r;
    std::string error;
    // The format line need not be the first line, as comments and blank lines may stand before it.
    // The calendar is given without milliseconds, which reads as .000, and the frame lines may be
    // indented and padded.
    ASSERT_TRUE(rec::Parse("# a road\r\n\r\nkelvarin-input 1 # format\r\nseed 7\r\ncalendar 2026-01-01 00:00:00\r\n"
                           "  @3   down   space  # jump\r\n@3 up Space\r\n",
                           &r, &error))
        << error;
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].frame, 3u);
    EXPECT_EQ(r.events[0].value, VK_SPACE);
    int64_t ms = 0;
    ASSERT_TRUE(rec::ParseCalendar("2026-01-01 00:00:00", &ms));
    EXPECT_EQ(r.calendarMs, ms);
    // The count is in milliseconds since 1970 with no time-zone offset: 1767225600 seconds times
    // 1000.
    EXPECT_EQ(ms, 1767225600000);  // date -u -d 2026-01-01 +%s
}

TEST(RecordingText, BadLinesAreRefusedByLineAndLeaveTheRecordingAsItWas) {
    struct Case {
        std::string text;
        // The start of the expected message; the wording after it is left open.
        std::string error;
    };
    // A std::string copy of the header is needed because two C strings cannot be joined with +.
    const std::string h = kHeader;
    const std::vector<Case> cases = {
        {"", "line 1: not a recording (it is empty)"},
        {"hello\n", "line 1: not a recording"},
        {"kelvarin-input 2\n", "line 1: version 2 is not known"},
        {"kelvarin-input 1\nseed x\n", "line 2: the seed is not a number"},
        {"kelvarin-input 1\nseed 1\ncalendar 2026-02-30 00:00:00\n", "line 3: the calendar is not"},
        {"kelvarin-input 1\nseed 1\ncalendar 2025-02-29 00:00:00\n", "line 3: the calendar is not"},
        {"kelvarin-input 1\nseed 1\n@1 step 30\n", "line 3: the seed and the calendar come before the first frame"},
        {"kelvarin-input 1\nseed 1\n", "line 3: the seed or the calendar is missing"},
        {h + "@5 step 30\n@4 step 30\n", "line 5: frame 4 comes after frame 5"},
        {h + "@1 step -1\n", "line 4: a step is a number"},
        {h + "@1 step 3600001\n", "line 4: a step is a number"},
        {h + "@100000001 end\n", "line 4: frame 100000001 is beyond"},
        {h + "@1x down A\n", "line 4: \"@1x\" is not a frame number"},
        {h + "@1\n", "line 4: frame 1 says nothing"},
        {h + "@1 down Hyper\n", "line 4: \"Hyper\" is not a key name"},
        {h + "@1 down 0x100\n", "line 4: \"0x100\" is not a key name"},
        {h + "@1 down\n", "line 4: \"down\" takes one key"},
        {h + "@1 focus maybe\n", "line 4: focus is"},
        {h + "@1 mark two words\n", "line 4: a mark is one word"},
        {h + "@1 jump\n", "line 4: \"jump\" is not step"},
        {h + "@1 end\n@2 step 30\n", "line 5: nothing follows the end"},
        {h + "@1 step 30\nseed 4\n", "line 5: \"seed\" belongs before the first frame"},
    };
    for (const Case& c : cases) {
        rec::Recording r;
        // The seed 99 appears in no case, so a parser that stored values before it had accepted
        // the whole text would be caught. For example, a bad fourth line would leave 5000 here.
        r.seed = 99;
        std::string error;
        EXPECT_FALSE(rec::Parse(c.text, &r, &error)) << c.text;
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got \"" << error << "\" for\n" << c.text;
        EXPECT_EQ(r.seed, 99u);
        EXPECT_TRUE(r.events.empty());
    }
    std::string error;
    rec::Recording r;
    EXPECT_FALSE(rec::ReadFile("/nonexistent/road.rec", &r, &error));
    EXPECT_EQ(error, "/nonexistent/road.rec: cannot be read");
}

// Leaves its messages to the default handling, so the window adds no behaviour of its own to the
// tests.
LRESULT CALLBACK_Quiet(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Gives a test a freshly reset host, one window and a file path of its own, and undoes them
// afterwards even when the test has already destroyed the window.
class Recorder : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        WNDCLASS wc{};
        wc.lpfnWndProc = CALLBACK_Quiet;
        wc.lpszClassName = "KelRecordWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        m_wnd = CreateWindowEx(0, "KelRecordWindow", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_wnd, nullptr);
        // The process id in the name keeps test processes running side by side from writing to the
        // same file.
        m_path = (std::filesystem::temp_directory_path() / ("kel-record-" + std::to_string(getpid()) + ".rec")).string();
    }
    void TearDown() override {
        // The order matters: a frame handler set by a test refers to that test's local variables,
        // which are gone by now. It has to be removed before the PeekMessage loop below can begin
        // another frame.
        rec::StopRecording();
        hl::SetFrameHandler({});
        if (IsWindow(m_wnd)) DestroyWindow(m_wnd);
        MSG m;
        // Empties the queue so that no message of this test reaches the next one.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        UnregisterClass("KelRecordWindow", nullptr);
        std::filesystem::remove(m_path);
    }
    // The game's loop: everything queued, then a frame that moves the clock by `ms`.
    static void Frame(uint64_t ms) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        hl::AdvanceTime(ms);
    }
    HWND m_wnd = nullptr;
    std::string m_path;
};

TEST_F(Recorder, WritesTheSeedStepsAndKeysByFrameAndAReplayFeedsThemBack) {
    // The host clock at the start supplies both header values below: the seed is 40000, and the
    // calendar stands 40 seconds past 12:00:00.
    hl::SetTime(40000);
    std::string error;
    ASSERT_TRUE(rec::StartRecording(m_path, &error)) << error;
    EXPECT_TRUE(rec::IsRecording());
    hl::AdvanceTime(700);  // starting up
    Frame(30);             // frame 1
    hl::InjectKeyDown(VK_RIGHT);
    Frame(30);  // frame 2: the key arrives after it
    hl::InjectKeyDown(VK_RIGHT, true);
    Frame(45);  // frame 3: a slow one
    hl::InjectKeyUp(VK_RIGHT);
    hl::InjectActivate(false);
    Frame(30);  // frame 4
    Frame(30);  // frame 5
    DestroyWindow(m_wnd);  // the game ends: the recording closes with the frame it reached
    EXPECT_FALSE(rec::IsRecording());

    std::ifstream f(m_path);
    std::stringstream text;
    text << f.rdbuf();
    // A step is written when it differs from the one before. Frame 1 takes the 700 ms of starting
    // up and frame 2 takes 30. Frame 3 took 30 again, so it has no step line. The 45 ms added
    // during frame 3 shows up as the step of frame 4, and frame 5 returns to 30.
    EXPECT_EQ(text.str(),
              "kelvarin-input 1\nseed 40000\ncalendar 2024-05-01 12:00:40.000\n"
              "@1 step 700\n@1 down Right\n@2 step 30\n@2 repeat Right\n@3 up Right\n@3 focus off\n@4 step 45\n"
              "@5 step 30\n@5 end\n");

    // The handler sees frames from 1 and what it injects arrives before the next frame.
    hl::Reset();
    m_wnd = CreateWindowEx(0, "KelRecordWindow", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint64_t> frames;
    std::vector<int> keysBefore;
    // The handler writes to the two vectors by reference, so they must outlive the last frame that
    // runs with it set.
    hl::SetFrameHandler([&](uint64_t frame) {
        frames.push_back(frame);
        // A held key sets the top bit, which makes the returned value negative. The state is read
        // before the injection below, so frame 1 records 0.
        keysBefore.push_back(GetAsyncKeyState(VK_SPACE) < 0);
        if (frame == 1) hl::InjectKeyDown(VK_SPACE);
    });
    Frame(30);
    Frame(30);
    Frame(30);
    EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2, 3}));
    // The key pressed in frame 1 is down from frame 2 on and is not released, hence 0, 1, 1.
    EXPECT_EQ(keysBefore, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(hl::LoopFrames(), 3u);
}

TEST_F(Recorder, AFileThatCannotBeWrittenIsReported) {
    std::string error;
    EXPECT_FALSE(rec::StartRecording("/nonexistent/dir/road.rec", &error));
    // The path and the colon are checked; the reason that follows them is left open.
    EXPECT_EQ(error.rfind("/nonexistent/dir/road.rec: ", 0), 0u) << error;
    EXPECT_FALSE(rec::IsRecording());
}

}  // namespace

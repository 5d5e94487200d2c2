// The filter graph on the headless host: its clock drives playback, so every check on
// position, pictures, sound and events is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/audiodev.h"
#include "platform/dshow.h"
#include "platform/headless.h"
#include "support/media_files.h"
#include "support/scratch_dir.h"

using testsupport::MediaSpec;

namespace {

// Plays generated clips through the COM interfaces of the filter graph and checks what comes out.
// The fixture brings COM up and down around each test and writes the clips, while Graph creates
// one graph and holds its interfaces. A test renders a file, runs it, steps the headless clock and
// then looks at the position, the queued events, the captured sound or a composed screen. Graphs
// must be gone before TearDown, which counts the sound voices still alive.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One graph and every interface the media player takes from it.
struct Graph {
    IGraphBuilder* gb = nullptr;
    IMediaControl* mc = nullptr;
    IMediaEventEx* me = nullptr;
    IMediaSeeking* ms = nullptr;
    IVideoWindow* vw = nullptr;
    IBasicVideo* bv = nullptr;
    IBasicAudio* ba = nullptr;

    // Each QueryInterface takes its own reference, which the destructor gives back. The check is
    // EXPECT because a constructor cannot use ASSERT.
    Graph() {
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&gb)),
                  S_OK);
        gb->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mc));
        gb->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&me));
        gb->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&ms));
        gb->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&vw));
        gb->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&bv));
        gb->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&ba));
    }
    ~Graph() {
        // The graph builder is released last, after the interfaces obtained from it. Each pointer
        // starts as null, so the ones that were not filled are skipped.
        for (IUnknown* u : std::initializer_list<IUnknown*>{ba, bv, vw, ms, me, mc, gb})
            if (u) u->Release();
    }
    // Wide copies the path character by character, which is right for ASCII names only. The
    // temporary string lives until RenderFile returns.
    HRESULT Render(const std::string& path) { return gb->RenderFile(Wide(path).c_str(), nullptr); }
    std::vector<LONG> Events() {
        std::vector<LONG> codes;
        LONG code;
        LONG_PTR p1, p2;
        // A timeout of 0 returns at once when the queue is empty, which ends the loop. Events are
        // taken out as they are read, so the next call lists only newer ones.
        while (me->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            codes.push_back(code);
            // The parameters of each event are freed before the next one is fetched, as the
            // interface requires.
            me->FreeEventParams(code, p1, p2);
        }
        return codes;
    }
    LONGLONG PositionMs() {
        LONGLONG pos = -1;
        ms->GetCurrentPosition(&pos);
        // Positions count in units of 100 ns, so 2500000 is 250 ms.
        return pos / 10000;
    }
};

class FilterGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        // S_OK rather than S_FALSE also shows that no earlier test left COM initialised on this
        // thread.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override {
        // Done here so that capture is switched off even when a test stops at an ASSERT.
        plat::audio::CaptureOutput(false);
        CoUninitialize();
        EXPECT_EQ(plat::audio::LiveVoiceCount(), 0) << "a graph left its sound voice behind";
    }
    std::string Mp3(int ms) {
        MediaSpec clip;
        clip.toneMs = ms;
        // The length is part of the name, so clips of different lengths do not overwrite each
        // other.
        std::string path = "tone" + std::to_string(ms) + ".mp3";
        EXPECT_TRUE(testsupport::WriteMp3(path, clip));
        return path;
    }
    // Each colour is one picture of 40 ms. With the default toneMs of 0 the movie has no sound
    // track.
    std::string Movie(std::vector<std::uint32_t> colours, int toneMs = 0) {
        MediaSpec clip;
        clip.frames = std::move(colours);
        clip.toneMs = toneMs;
        std::string path = "movie.mpg";
        EXPECT_TRUE(testsupport::WriteMovie(path, clip));
        return path;
    }
    testsupport::ScratchDir dir;
};

TEST_F(FilterGraphTest, CreationNeedsComOnTheThread) {
    // Undoes the fixture's CoInitialize so that the creation below runs without COM.
    CoUninitialize();
    // A pointer that is not null beforehand shows that the failed call clears it.
    IGraphBuilder* gb = reinterpret_cast<IGraphBuilder*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&gb)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(gb, nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // The second call returns S_FALSE but still counts. One CoUninitialize follows here, and
    // TearDown makes the other.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
}

TEST_F(FilterGraphTest, RunPauseStopAndRewindFollowTheClock) {
    Graph g;
    ASSERT_EQ(g.Render(Mp3(1000)), S_OK);
    OAFilterState state;
    g.mc->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);

    g.mc->Run();
    plat::headless::AdvanceTime(250);
    EXPECT_EQ(g.PositionMs(), 250);
    g.mc->Pause();
    plat::headless::AdvanceTime(500);
    EXPECT_EQ(g.PositionMs(), 250) << "paused: the position stands";
    g.mc->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);

    // The media player's stop: stop, back to the start, pause.
    g.mc->Stop();
    LONGLONG zero = 0;
    EXPECT_EQ(g.ms->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    g.mc->Pause();
    EXPECT_EQ(g.PositionMs(), 0);
    g.mc->Run();
    plat::headless::AdvanceTime(100);
    EXPECT_EQ(g.PositionMs(), 100) << "played again from the start";

    // This is 500 ms. Seeking to 0 succeeded above, while a position inside the file is refused.
    LONGLONG half = 5000000;
    EXPECT_EQ(g.ms->SetPositions(&half, AM_SEEKING_AbsolutePositioning, nullptr, 0), E_NOTIMPL);
    LONGLONG duration = 0;
    g.ms->GetDuration(&duration);
    EXPECT_NEAR(double(duration) / 10000, 1000.0, 100.0);
}

TEST_F(FilterGraphTest, EventsClockChangedOnRunAndCompleteAtTheEndOnce) {
    Graph g;
    ASSERT_EQ(g.Render(Mp3(500)), S_OK);
    LONG code;
    LONG_PTR p1, p2;
    // With nothing queued and no time to wait, GetEvent gives up with E_ABORT.
    EXPECT_EQ(g.me->GetEvent(&code, &p1, &p2, 0), E_ABORT);

    g.mc->Run();
    g.mc->Run();  // already running: no second event
    EXPECT_EQ(g.Events(), std::vector<LONG>{EC_CLOCK_CHANGED});
    plat::headless::AdvanceTime(300);
    EXPECT_TRUE(g.Events().empty());
    // The clock now stands at 1000 ms, well past the 500 ms tone and the encoder's padding.
    plat::headless::AdvanceTime(700);
    EXPECT_EQ(g.Events(), std::vector<LONG>{EC_COMPLETE});
    plat::headless::AdvanceTime(1000);
    EXPECT_TRUE(g.Events().empty()) << "the end is told once";

    // Rewound while running (as the player's End does), the file plays and ends again.
    LONGLONG zero = 0;
    // The rewind keeps the graph running: no Run follows, and the next event is the second
    // completion without a clock change before it.
    g.ms->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, 0);
    EXPECT_EQ(g.PositionMs(), 0);
    plat::headless::AdvanceTime(1000);
    EXPECT_EQ(g.Events(), std::vector<LONG>{EC_COMPLETE});

    // Paused and run again: the clock starts anew.
    g.mc->Pause();
    g.mc->Run();
    EXPECT_EQ(g.Events(), std::vector<LONG>{EC_CLOCK_CHANGED});
}

LRESULT QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST_F(FilterGraphTest, EveryEventPostsTheNotifyMessageToTheWindow) {
    WNDCLASS wc{};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = "KelGraphNotify";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND wnd = CreateWindowEx(0, "KelGraphNotify", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    // Empties the thread's message queue and returns how many notify messages it held. Other
    // messages are dropped, and the window and both parameters are checked on each match.
    auto notifications = [&] {
        int n = 0;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message == 2341) {
                EXPECT_EQ(m.hwnd, wnd);
                EXPECT_EQ(m.wParam, 0u);
                EXPECT_EQ(m.lParam, 77);
                ++n;
            }
        return n;
    };
    // Throws away what creating the window may have queued.
    notifications();
    {
        // The inner block destroys the graph before the window it posts to.
        Graph g;
        ASSERT_EQ(g.Render(Mp3(300)), S_OK);
        g.me->SetNotifyWindow(reinterpret_cast<OAHWND>(wnd), 2341, 77);
        g.mc->Run();
        EXPECT_EQ(notifications(), 1);
        plat::headless::AdvanceTime(1000);
        EXPECT_EQ(notifications(), 1) << "completion";
        // The messages carry only the fixed value 77, not the event, so both events still wait in
        // the graph's queue, in order.
        EXPECT_EQ(g.Events(), (std::vector<LONG>{EC_CLOCK_CHANGED, EC_COMPLETE}));
        g.me->SetNotifyWindow(0, 0, 0);
        g.mc->Pause();
        g.mc->Run();
        EXPECT_EQ(notifications(), 0) << "no window, no message";
    }
    DestroyWindow(wnd);
    // Leaves no message in the queue for the tests that follow.
    notifications();
    UnregisterClass("KelGraphNotify", nullptr);
}

TEST_F(FilterGraphTest, SoundReachesTheMixerAtTheChosenVolume) {
    plat::audio::CaptureOutput(true);
    Graph g;
    ASSERT_EQ(g.Render(Mp3(1000)), S_OK);
    // Starts at a value other than the expected 0, so the 0 must come from the call.
    LONG volume = 1;
    EXPECT_EQ(g.ba->get_Volume(&volume), S_OK);
    // Volume is in hundredths of a decibel of attenuation, so 0 is full volume.
    EXPECT_EQ(volume, 0);
    g.mc->Run();
    plat::headless::AdvanceTime(400);
    plat::audio::Pump();
    auto loud = plat::audio::TakeCapturedOutput();
    // This is 22050 values, or 250 ms of stereo at 44100 per second, which 400 ms of playing must
    // exceed.
    ASSERT_GT(loud.size(), 2u * 44100 / 4);
    auto peak = [](const std::vector<std::int16_t>& s) {
        int p = 0;
        for (auto v : s) p = std::max(p, std::abs(int(v)));
        return p;
    };
    int full = peak(loud);
    EXPECT_GT(full, 5000) << "the tone is heard";

    EXPECT_EQ(g.ba->put_Volume(-2000), S_OK);  // -20 dB: a tenth of the amplitude
    EXPECT_EQ(g.ba->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, -2000);
    plat::headless::AdvanceTime(300);  // past what was queued at full volume
    // Discards the stretch in which the volume changed, so only sound at the new level is
    // measured.
    plat::audio::TakeCapturedOutput();
    plat::headless::AdvanceTime(200);
    plat::audio::Pump();
    int quiet = peak(plat::audio::TakeCapturedOutput());
    // The limits bracket a tenth of the peak: for a full peak of 10000 the quiet one must lie
    // between 500 and 2000, with about 1000 expected.
    EXPECT_LT(quiet, full / 5);
    EXPECT_GT(quiet, full / 20);
    // Volume can only attenuate, so a value above 0 is refused.
    EXPECT_EQ(g.ba->put_Volume(1), E_INVALIDARG);

    g.mc->Pause();
    plat::headless::AdvanceTime(500);
    plat::audio::Pump();
    EXPECT_EQ(peak(plat::audio::TakeCapturedOutput()), 0) << "paused: silent";
}

TEST_F(FilterGraphTest, MusicHasNoPicture) {
    Graph g;
    ASSERT_EQ(g.Render(Mp3(300)), S_OK);
    LONG visible, w, h;
    // The interfaces exist for music too, so it is the result of the calls that tells a caller
    // there is no picture.
    EXPECT_EQ(g.vw->get_Visible(&visible), E_NOINTERFACE);
    EXPECT_EQ(g.vw->put_Owner(0), E_NOINTERFACE);
    EXPECT_EQ(g.vw->put_FullScreenMode(OATRUE), E_NOINTERFACE);
    EXPECT_EQ(g.bv->GetVideoSize(&w, &h), E_NOINTERFACE);
}

TEST_F(FilterGraphTest, VideoWindowDrawsTheDuePictureOverTheGamePicture) {
    Graph g;
    ASSERT_EQ(g.Render(Movie({0xFF0000, 0x00FF00, 0x0000FF})), S_OK);
    LONG w = 0, h = 0, visible = 0;
    EXPECT_EQ(g.bv->GetVideoSize(&w, &h), S_OK);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(g.vw->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, OATRUE);
    EXPECT_EQ(g.ba->put_Volume(0), E_NOTIMPL) << "no sound track";

    // A marker colour that is in none of the pictures shows which pixels were drawn over.
    std::vector<std::uint32_t> screen(640 * 480, 0x123456);
    plat::ComposeVideoWindows(screen.data(), 640, 480);
    EXPECT_EQ(screen[0], 0x123456u) << "stopped: nothing drawn";

    // Compares each channel on its own and allows 40, since the colours went through a lossy
    // codec.
    auto near = [](std::uint32_t px, std::uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(px >> shift & 255) - int(want >> shift & 255)) > 40) return false;
        return true;
    };
    // The 64 by 48 picture is stretched to 128 by 96, so it covers columns 100 to 227 and rows 50
    // to 145.
    g.vw->SetWindowPosition(100, 50, 128, 96);  // twice the size
    g.mc->Run();
    plat::headless::AdvanceTime(50);  // the second picture (40 ms) is due
    plat::ComposeVideoWindows(screen.data(), 640, 480);
    EXPECT_TRUE(near(screen[size_t(50) * 640 + 100], 0x00FF00)) << std::hex << screen[size_t(50) * 640 + 100];
    // The last covered pixel: 100 + 127 = 227 and 50 + 95 = 145. The two checks after it read just
    // above and just right of the picture.
    EXPECT_TRUE(near(screen[size_t(145) * 640 + 227], 0x00FF00));
    EXPECT_EQ(screen[size_t(49) * 640 + 100], 0x123456u);
    EXPECT_EQ(screen[size_t(50) * 640 + 228], 0x123456u);

    g.vw->put_FullScreenMode(OATRUE);
    // The clock reaches 90 ms. The third picture is due from 80 ms and is the last one.
    plat::headless::AdvanceTime(40);
    plat::ComposeVideoWindows(screen.data(), 640, 480);
    EXPECT_TRUE(near(screen[0], 0x0000FF));
    EXPECT_TRUE(near(screen[640 * 480 - 1], 0x0000FF));

    g.vw->put_Visible(OAFALSE);
    // Full screen painted over the marker, so it is put back before checking that a hidden window
    // draws nothing.
    std::fill(screen.begin(), screen.end(), 0x123456);
    plat::ComposeVideoWindows(screen.data(), 640, 480);
    EXPECT_EQ(screen[0], 0x123456u);

    // At 190 ms the three pictures, 120 ms in all, are over. The completion arrives although the
    // window is hidden and there is no sound.
    plat::headless::AdvanceTime(100);
    EXPECT_EQ(g.Events(), (std::vector<LONG>{EC_CLOCK_CHANGED, EC_COMPLETE}));
}

TEST_F(FilterGraphTest, MissingOrUnreadableFilesFailToRender) {
    std::string garbage = "garbage.mp3";
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) >> 3));
    }
    std::string empty = "empty.mp3";
    std::ofstream(empty).close();
    struct Case {
        std::string path;
        HRESULT result;
    } cases[] = {{std::string("missing.mp3"), VFW_E_NOT_FOUND},
                 {garbage, VFW_E_UNSUPPORTED_STREAM},
                 {empty, VFW_E_UNSUPPORTED_STREAM},
                 {dir.Path().string(), VFW_E_UNSUPPORTED_STREAM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Graph g;
        EXPECT_EQ(g.Render(c.path), c.result);
        // A graph that rendered nothing still answers every call harmlessly.
        EXPECT_EQ(g.mc->Run(), S_OK);
        plat::headless::AdvanceTime(100);
        // Run succeeds with nothing rendered, but it queues no clock event and no completion.
        EXPECT_TRUE(g.Events().empty());
        LONG visible;
        EXPECT_EQ(g.vw->get_Visible(&visible), E_NOINTERFACE);
        EXPECT_EQ(g.mc->Stop(), S_OK);
    }
}

TEST_F(FilterGraphTest, GameStyleNamesAreResolved) {
    std::filesystem::create_directories("Music");
    MediaSpec clip;
    clip.toneMs = 200;
    ASSERT_TRUE(testsupport::WriteMp3("Music/WorldMap.mp3", clip));
    Graph g;
    // An absolute path with backslashes and different letter case must find Music/WorldMap.mp3,
    // which was written through a relative name.
    EXPECT_EQ(g.Render(dir.Path().string() + "\\music\\worldmap.MP3"), S_OK);
    Graph twice;
    EXPECT_EQ(twice.Render("Music/WorldMap.mp3"), S_OK);
    // A graph takes one file: the second render is refused even for the same name, which is why
    // the relative path is tried on a graph of its own.
    EXPECT_EQ(twice.Render("Music/WorldMap.mp3"), VFW_E_WRONG_STATE);
}

}  // namespace

// The media player and the movie stream on the headless host: game window and graph mode
// up, files made in a scratch folder, the fake clock driving playback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../draw/display_fixture.h"
#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "platform/audiodev.h"
#include "support/media_files.h"

namespace {

using testsupport::MediaSpec;

// Adds file makers and probes to the display fixture. The makers write clips of known length or
// colour; the probes read position, state, pixels and reports back, so that a test can compare
// them with the fake clock.
class MediaTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        std::filesystem::create_directories("Music");
        std::filesystem::create_directories("Video");
        // Cleared last, so that DebugSaid does not match something said while the display started.
        plat::headless::ClearDebugOutput();
    }
    void TearDown() override {
        // The test body has ended by now and its local devices are destroyed, so a voice still
        // alive belongs to a graph that was not released.
        EXPECT_EQ(plat::audio::LiveVoiceCount(), 0) << "a decoder outlived its player";
        DisplayTest::TearDown();
    }

    static void Mp3(const std::string& path, int ms) {
        MediaSpec clip;
        clip.toneMs = ms;
        ASSERT_TRUE(testsupport::WriteMp3(path, clip));
        plat::FlushPathCache();
    }
    // Each colour makes one frame, in order, so the colour on screen tells which frame was drawn.
    static void Movie(const std::string& path, std::vector<std::uint32_t> colours, int toneMs = 0) {
        MediaSpec clip;
        clip.frames = std::move(colours);
        clip.toneMs = toneMs;
        ASSERT_TRUE(testsupport::WriteMovie(path, clip));
        plat::FlushPathCache();
    }
    static LONGLONG PositionMs(CDMDevice& dev) { return testsupport::PlayedMs(dev.GetGraph()); }
    static OAFilterState State(CDMDevice& dev) {
        // -1 is none of the DirectShow states (stopped 0, paused 1, running 2), so a device
        // without a control interface cannot pass for a stopped one.
        OAFilterState s = -1;
        if (dev.GetControl()) dev.GetControl()->GetState(0, &s);
        return s;
    }
    // Compares channel by channel with a tolerance of 40, since movie coding and the 565 display
    // both shift colours. Against 0x00FF00 a green of 215 passes and one of 214 does not.
    static bool Near(std::uint32_t xrgb, std::uint32_t want) {
        for (int shift : {16, 8, 0})
            if (std::abs(int(xrgb >> shift & 255) - int(want >> shift & 255)) > 40) return false;
        return true;
    }
    static std::uint32_t ShownPixel(int x, int y) {
        auto f = plat::headless::LastFrame();
        // Rows follow one another without padding. at() throws on a point outside the frame
        // instead of reading past it.
        return f.pixels.at(size_t(y) * size_t(f.width) + size_t(x));
    }
    // The back buffer's pixel widened to XRGB (565 display).
    static std::uint32_t BackPixel(int x, int y) {
        // The low bits stay zero, so white (0xFFFF) comes out as 0xF8FCF8. Colours are therefore
        // compared with Near; only black can be tested exactly.
        WORD p = drawtest::ReadPixel(DD_GetBackScreen(), x, y);
        return std::uint32_t((p >> 11) << 3) << 16 | std::uint32_t(((p >> 5) & 63) << 2) << 8 |
               std::uint32_t((p & 31) << 3);
    }
    bool DebugSaid(const char* text) { return plat::headless::DebugOutput().find(text) != std::string::npos; }
    // Counts the boxes that begin with this assertion. The closing parenthesis is part of the
    // match, so an expression that merely starts the same way is not counted.
    int AssertBoxes(const char* expr) {
        int n = 0;
        for (const auto& box : plat::headless::MessageBoxes())
            if (box.text.find(std::string("Assert(") + expr + ")") == 0) ++n;
        return n;
    }
};

// ---------------------------------------------------------------- media player

TEST_F(MediaTest, OpenPlayStopAndRewind) {
    Mp3("Music/worldmap.mp3", 1000);
    CDMDevice dev;
    // The name differs from the file on disk in case and separator, as names in game data may.
    ASSERT_EQ(dev.OpenFile(DD_GetMainWindow(), "music\\WorldMap.mp3", 0), 1);
    EXPECT_EQ(State(dev), State_Stopped);
    EXPECT_EQ(dev.Play(), 1);
    plat::headless::AdvanceTime(400);
    // Playback follows the fake clock, so the position is exact and needs no tolerance.
    EXPECT_EQ(PositionMs(dev), 400);
    EXPECT_EQ(dev.Pause(), 1);
    plat::headless::AdvanceTime(100);
    // The clock went on by 100 ms, but a paused graph does not move with it.
    EXPECT_EQ(PositionMs(dev), 400);

    // Stop leaves the file paused at its start; Play starts it from the beginning.
    EXPECT_EQ(dev.Stop(), 1);
    EXPECT_EQ(State(dev), State_Paused);
    EXPECT_EQ(PositionMs(dev), 0);
    EXPECT_EQ(dev.Play(), 1);
    plat::headless::AdvanceTime(150);
    EXPECT_EQ(PositionMs(dev), 150);

    EXPECT_EQ(dev.SetVolume(-1500), 1);
    EXPECT_EQ(dev.GetVolume(), -1500);
    EXPECT_EQ(dev.Close(), 1);
    EXPECT_EQ(dev.GetGraph(), nullptr);
    EXPECT_EQ(dev.GetVolume(), -1500) << "the last value read";
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
    drawtest::TakeMessages(WM_DMDEVICE_NOTIFY);
}

// Notify messages only say that an event is waiting; End takes the events and tells whether one of
// them was the completion. The owner restarts the music on that answer, so a start event must not
// be taken for the end.
TEST_F(MediaTest, CompletionPostsTheNotifyMessageAndEndRewindsSoMusicRepeats) {
    Mp3("Music/combat_back.mp3", 500);
    CDMDevice dev;
    ASSERT_EQ(dev.OpenFile(DD_GetMainWindow(), "Music\\combat_back.mp3", 0), 1);
    ASSERT_EQ(dev.Play(), 1);
    // The start of play is an event too; it is not the end.
    EXPECT_EQ(drawtest::TakeMessages(2341), 1);
    EXPECT_EQ(dev.End(), 0);
    EXPECT_EQ(dev.End(), 0) << "no event left";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The clip lasts 500 ms: nothing is posted at 300, and the next step to 800 passes the end
        // and posts once.
        plat::headless::AdvanceTime(300);
        EXPECT_EQ(drawtest::TakeMessages(2341), 0);
        plat::headless::AdvanceTime(500);
        EXPECT_EQ(drawtest::TakeMessages(2341), 1);
        // What the owner does on the message.
        ASSERT_EQ(dev.End(), 1);
        // End has moved the file back to its start, so the Play that follows repeats it from
        // there.
        EXPECT_EQ(PositionMs(dev), 0);
        EXPECT_EQ(dev.Play(), 1);
        EXPECT_EQ(State(dev), State_Running);
    }
    EXPECT_EQ(drawtest::TakeMessages(2341), 0) << "running on: no new start event";

    // PollEvent tells the start of play.
    dev.Pause();
    // Starting again after a pause makes a new start event. The first PollEvent takes it and gives
    // 1; the second finds nothing and gives 0.
    dev.Play();
    EXPECT_EQ(dev.PollEvent(), 1);
    EXPECT_EQ(dev.PollEvent(), 0);
    dev.Close();
    drawtest::TakeMessages(2341);
}

TEST_F(MediaTest, MusicHasNoPictureAndALaterVideoStillHasOne) {
    Mp3("Music/a.mp3", 300);
    Movie("Video/b.mpg", {0x00FF00, 0x00FF00, 0x00FF00});
    CDMDevice dev;
    ASSERT_EQ(dev.OpenFile(DD_GetMainWindow(), "Music\\a.mp3", 0), 1);
    // Full screen needs a picture, and a file with sound only has none, so the call is refused
    // with a report.
    EXPECT_EQ(dev.SetFullScreen(1), 0);
    EXPECT_TRUE(DebugSaid("CDMDevice ChangeScreenMode Error : Video Mode Can't FullScreen!\n"));
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    dev.Play();

    // No Stop or Close before: the music must not go on under the video.
    ASSERT_EQ(dev.OpenFile(DD_GetMainWindow(), "Video\\b.mpg", 0), 1);
    // Opening another file on the same device has to release the graph of the first, even while it
    // plays.
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0) << "the music's graph is gone";
    IVideoWindow* vw = dev.GetVideoWindow();
    ASSERT_NE(vw, nullptr);
    OAHWND owner = 0;
    EXPECT_EQ(vw->get_Owner(&owner), S_OK);
    EXPECT_EQ(reinterpret_cast<HWND>(owner), DD_GetMainWindow()) << "the video is drawn in the game window";
    LONG l, t, w, h;
    // The window covers the whole 640 x 480 game screen from its top left corner.
    ASSERT_EQ(vw->GetWindowPosition(&l, &t, &w, &h), S_OK);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(AssertBoxes("DD_IfGraphInitialized() == TRUE"), 0);

    // The picture lies over the game's when the front buffer is shown.
    dev.Play();
    plat::headless::AdvanceTime(50);
    // The picture reaches the frame that ShownPixel reads only when a screen is shown, so each
    // look at it comes after a flip.
    DD_FlipScreen();
    EXPECT_TRUE(Near(ShownPixel(320, 240), 0x00FF00)) << std::hex << ShownPixel(320, 240);
    EXPECT_EQ(dev.SetFullScreen(1), 1);
    dev.Close();
    DD_FlipScreen();
    EXPECT_FALSE(Near(ShownPixel(320, 240), 0x00FF00)) << "closed: the game's picture again";
    drawtest::TakeMessages(2341);
}

TEST_F(MediaTest, MissingOrCorruptFilesFailAndLeaveAHarmlessDevice) {
    // One byte repeated 3000 times is no MPEG stream: this file exists but cannot be rendered,
    // while the other name has no file. Both end in the same report.
    testsupport::WriteBytes("Music/bad.mp3", std::string(3000, '\x5A'));
    for (const char* name : {"Music\\missing.mp3", "Music\\bad.mp3"}) {
        SCOPED_TRACE(name);
        plat::headless::ClearDebugOutput();
        CDMDevice dev;
        EXPECT_EQ(dev.OpenFile(DD_GetMainWindow(), name, 0), 0);
        EXPECT_TRUE(DebugSaid("CDMDevice OpenFile Error : RenderFile Error!\n"));
        // Only the graph was made; every call copes.
        EXPECT_NE(dev.GetGraph(), nullptr);
        EXPECT_EQ(dev.Play(), 0);
        EXPECT_EQ(dev.Pause(), 0);
        EXPECT_EQ(dev.Stop(), 0);
        EXPECT_EQ(dev.End(), 0);
        EXPECT_EQ(dev.PollEvent(), 0);
        EXPECT_EQ(dev.SetVolume(0), 0);
        // Without a video window the device counts as visible, while the calls that need a graph
        // interface give 0.
        EXPECT_EQ(dev.CheckVisibility(), 1);
        EXPECT_EQ(dev.SetWindowPosition(1, 1, 0), 0);
        EXPECT_EQ(dev.SetFullScreen(0), 0);
        EXPECT_TRUE(DebugSaid("CDMDevice ChangeScreenMode Error : m_lpVW Can't be Created !\n"));
        EXPECT_EQ(dev.Close(), 1);
        EXPECT_EQ(dev.GetGraph(), nullptr);
        EXPECT_EQ(dev.Close(), 1) << "closing twice is harmless";
    }
    // A device that never opened anything.
    CDMDevice idle;
    EXPECT_EQ(idle.Play(), 0);
    EXPECT_EQ(idle.End(), 0);
    EXPECT_EQ(idle.Close(), 1);
    // Neither the failed opens nor the idle device posted an event message.
    EXPECT_EQ(drawtest::TakeMessages(2341), 0);
}

TEST_F(MediaTest, DeletingAPlayingDeviceEndsItsDecoding) {
    Mp3("Music/x.mp3", 2000);
    // Made on the heap so that the test decides when the destructor runs. The destructor alone has
    // to end the decoding, as no Stop or Close comes before it.
    CDMDevice* dev = new CDMDevice;
    ASSERT_EQ(dev->OpenFile(DD_GetMainWindow(), "Music\\x.mp3", 0), 1);
    dev->Play();
    plat::headless::AdvanceTime(100);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    delete dev;  // as the shell and the menu manager do, without Close
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
    plat::headless::AdvanceTime(3000);
    drawtest::TakeMessages(2341);
    EXPECT_EQ(drawtest::TakeMessages(2341), 0) << "nothing posts after the delete";
}

TEST_F(MediaTest, IsFilterConnectedAsksEveryPin) {
    // The stubs live on the stack, so Release only counts down and never deletes. Each count
    // starts at 1 for the test's own reference and has to be back at 1 at the end.
    struct Pin final : IPin {
        IPin* peer;
        int refs = 1;
        explicit Pin(IPin* p) : peer(p) {}
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ULONG(++refs); }
        ULONG Release() override { return ULONG(--refs); }
        // As in DirectShow, a connected peer is handed out with a reference that the caller must
        // release; an unconnected pin gives a null peer and an error code.
        HRESULT ConnectedTo(IPin** out) override {
            *out = peer;
            if (!peer) return VFW_E_NOT_CONNECTED;
            peer->AddRef();
            return S_OK;
        }
    };
    struct Pins final : IEnumPins {
        std::vector<Pin*> pins;
        size_t next = 0;
        int refs = 1;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return ULONG(++refs); }
        ULONG Release() override { return ULONG(--refs); }
        // Hands out one pin per call, however many are asked for, and ends with S_FALSE and a
        // fetched count of 0.
        HRESULT Next(ULONG, IPin** out, ULONG* fetched) override {
            if (next == pins.size()) {
                *fetched = 0;
                return S_FALSE;
            }
            *out = pins[next++];
            (*out)->AddRef();
            *fetched = 1;
            return S_OK;
        }
    };
    struct Filter final : IBaseFilter {
        Pins* pins;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT EnumPins(IEnumPins** out) override {
            // Every enumeration starts at the first pin, so the one enumerator can serve several
            // calls.
            pins->next = 0;
            pins->AddRef();
            *out = pins;
            return S_OK;
        }
    };
    Pin other(nullptr), loose(nullptr), joined(&other);
    Pins enumerator;
    Filter filter;
    filter.pins = &enumerator;
    CDMDevice dev;
    enumerator.pins = {&loose};
    EXPECT_EQ(dev.IsFilterConnected(&filter), 0);
    // The unconnected pin comes first: the search has to go on past it to find the joined one.
    enumerator.pins = {&loose, &joined};
    EXPECT_EQ(dev.IsFilterConnected(&filter), 1);
    EXPECT_EQ(dev.IsFilterConnected(nullptr), 0);
    // Every reference taken was given back.
    EXPECT_EQ(enumerator.refs, 1);
    EXPECT_EQ(loose.refs, 1);
    EXPECT_EQ(joined.refs, 1);
    EXPECT_EQ(other.refs, 1);
}

// ---------------------------------------------------------------- movie stream

TEST_F(MediaTest, TheMovieRendersItsFramesOntoTheBackBufferThenReportsTheEnd) {
    // Three different colours, so a frame skipped or shown twice fails the comparison.
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    Movie("Video/intro.mpg", colours, 120);
    ASSERT_EQ(DM_OpenMMStream("video\\Intro.mpg"), 1);
    ASSERT_NE(ppMMStream, nullptr);
    ASSERT_EQ(DM_PlayMMStream(0), 1);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    // Each render call moves on by one frame and gives 0 while there was one to draw.
    for (std::uint32_t c : colours) {
        ASSERT_EQ(DM_RenderMMStream(nullptr), 0);
        // Stretched over the whole 640 x 480 screen.
        EXPECT_TRUE(Near(BackPixel(0, 0), c)) << std::hex << BackPixel(0, 0);
        EXPECT_TRUE(Near(BackPixel(639, 479), c));
    }
    // After the last frame: the end, and nothing is copied.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // dwFillColor is zero, so this blackens the back buffer. A copy of the last blue frame after
    // the end would then show at the centre.
    DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    EXPECT_EQ(DM_RenderMMStream(nullptr), 1);
    EXPECT_EQ(BackPixel(320, 240), 0u);
    DM_ReleaseMMStream();
    EXPECT_EQ(ppMMStream, nullptr);
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
}

TEST_F(MediaTest, AMovieRenderedIntoARectangleLeavesTheRestAlone) {
    Movie("Video/small.mpg", {0xFFFFFF, 0xFFFFFF});
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    ASSERT_EQ(DM_OpenMMStream("Video\\small.mpg"), 1);
    ASSERT_EQ(DM_PlayMMStream(0), 1);
    // Right and bottom are exclusive: the 64 x 48 target covers x 100 to 163 and y 100 to 147. The
    // probes below sit on its corners and one pixel outside on either side.
    RECT r{100, 100, 164, 148};
    ASSERT_EQ(DM_RenderMMStream(&r), 0);
    EXPECT_TRUE(Near(BackPixel(100, 100), 0xFFFFFF));
    EXPECT_TRUE(Near(BackPixel(163, 147), 0xFFFFFF));
    EXPECT_EQ(BackPixel(99, 100), 0u);
    EXPECT_EQ(BackPixel(164, 100), 0u);
    DM_ReleaseMMStream();
}

TEST_F(MediaTest, AFailedMovieReportsItsEndInsteadOfWaitingForEver) {
    EXPECT_EQ(DM_OpenMMStream("Video\\missing.mpg"), 0);
    EXPECT_EQ(ppMMStream, nullptr);
    EXPECT_EQ(DM_PlayMMStream(0), 0);
    // The same result as at the end of a movie, so a loop that renders until 1 also ends when
    // nothing could be opened.
    EXPECT_EQ(DM_RenderMMStream(nullptr), 1);
    EXPECT_EQ(AssertBoxes("pSample != NULL"), 1);
    DM_ReleaseMMStream();
    // Releasing with no stream open is reported as well, once for the stream and once for the
    // surface.
    EXPECT_EQ(AssertBoxes("ppMMStream != NULL"), 1);
    EXPECT_EQ(AssertBoxes("pSurface != NULL"), 1);
    plat::headless::ClearMessageBoxes();
}

TEST_F(MediaTest, AMovieWhoseTargetWentWithGraphModeCopiesNothing) {
    Movie("Video/d.mpg", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    ASSERT_EQ(DM_OpenMMStream("Video\\d.mpg"), 1);
    ASSERT_EQ(DM_PlayMMStream(0), 1);
    ASSERT_EQ(DM_RenderMMStream(nullptr), 0);
    // A fatal display report during play (a surface the display refuses) leaves graph
    // mode: the back buffer is freed.
    plat::ddtest::FailCall(plat::ddtest::Call::CreateSurface, DDERR_OUTOFMEMORY);
    // The next surface creation is made to fail, and the report of that failure takes the display
    // out of graph mode.
    CDDSurface refused;
    EXPECT_FALSE(refused.Create(8, 8, 0, DDSURF_SYSTEMMEMORY));
    ASSERT_FALSE(DD_IfGraphInitialized());
    // Boxes raised by the refused surface are dropped, so the check below sees only what rendering
    // raises.
    plat::headless::ClearMessageBoxes();
    EXPECT_EQ(DM_RenderMMStream(nullptr), 0) << "the movie goes on, unseen";
    EXPECT_TRUE(plat::headless::MessageBoxes().empty()) << "a gone target is no fault of the caller";
    DM_ReleaseMMStream();
}

TEST_F(MediaTest, AMovieWithoutATargetCopiesNothing) {
    Movie("Video/c.mpg", {0xFFFFFF, 0xFFFFFF});
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // Black first, so that any copied white frame would show.
    DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    ASSERT_EQ(DM_OpenMMStream("Video\\c.mpg"), 1);
    // Given 1 instead of 0, the stream draws to pPrimary, which is null here: rendering raises the
    // assertion and leaves the back buffer alone.
    ASSERT_EQ(DM_PlayMMStream(1), 1);
    EXPECT_EQ(DM_RenderMMStream(nullptr), 0);
    EXPECT_EQ(AssertBoxes("pPrimary != NULL"), 1);
    EXPECT_EQ(BackPixel(320, 240), 0u);
    // The expected box is dropped, so the last check shows that the release raised none of its
    // own.
    plat::headless::ClearMessageBoxes();
    DM_ReleaseMMStream();
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

}  // namespace

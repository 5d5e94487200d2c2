// The multimedia stream: a movie's pictures into a DirectDraw surface one Update at a time,
// paced by the headless clock, its sound through the mixer.
#include <gtest/gtest.h>

#include <fstream>

#include "lib/media_writer.h"
#include "platform/audiodev.h"
#include "platform/dshow.h"
#include "support/ddraw_fixture.h"
#include "support/media_files.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"

namespace {

// Each char becomes one UTF-16 unit with no decoding, which is right for ASCII paths like the ones
// used here.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The fixture owns one reference to each of the three COM pointers. A test opens the display, then
// calls Open for the stream, MakeSample for the sample, surface and rectangle, and then Update. A
// test that releases a pointer itself must null it, or TearDown releases it a second time.
class MmStreamTest : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    // Nulling the pointers lets this run twice on one fixture, which the first test relies on. The
    // voice count is read after the releases because the sample alone can keep a movie's sound
    // alive.
    void TearDown() override {
        if (sample) sample->Release();
        if (surface) surface->Release();
        if (stream) stream->Release();
        sample = nullptr;
        surface = nullptr;
        stream = nullptr;
        plat::audio::CaptureOutput(false);
        EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
        CoUninitialize();
        DDrawTest::TearDown();
    }

    // One colour makes one picture. The check is EXPECT because gtest's ASSERT macros need a
    // function returning void. A second call writes over the same file name.
    std::string Movie(std::vector<std::uint32_t> colours, int toneMs) {
        testsupport::MediaSpec clip;
        clip.frames = std::move(colours);
        clip.toneMs = toneMs;
        std::string path = "movie.mpg";
        EXPECT_TRUE(testsupport::WriteMovie(path, clip));
        return path;
    }

    // The movie player's opening: a read stream with the primary video on our DirectDraw
    // object and the primary audio on the default renderer.
    HRESULT Open(const std::string& path) {
        // This writes over the stream pointer, so an earlier stream must be released first. The
        // name hides the base class's Open, hence the tests' explicit DDrawTest::Open. Only the
        // OpenFile result is returned, so tests can also try files that must fail.
        EXPECT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                   reinterpret_cast<void**>(&stream)),
                  S_OK);
        EXPECT_EQ(stream->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
        EXPECT_EQ(stream->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), S_OK);
        EXPECT_EQ(stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr), S_OK);
        return stream->OpenFile(Wide(path).c_str(), 0);
    }

    void MakeSample() {
        // The path runs from the stream to its video stream, to that one's DirectDraw interface,
        // to a sample. A null surface argument leaves the sample to supply its own. The two
        // interfaces in between are released here; the sample and surface stay with the fixture. A
        // failed ASSERT leaves this helper only, not the test.
        IMediaStream* video = nullptr;
        ASSERT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &video), S_OK);
        IDirectDrawMediaStream* ddStream = nullptr;
        ASSERT_EQ(video->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream)), S_OK);
        ASSERT_EQ(ddStream->CreateSample(nullptr, nullptr, 0, &sample), S_OK);
        ASSERT_EQ(sample->GetSurface(&surface, &rect), S_OK);
        ddStream->Release();
        video->Release();
    }

    // With no flags, event or callback the call is synchronous: it returns when a picture is in
    // place, the wait has run out or the stream has ended.
    HRESULT Update() { return sample->Update(0, nullptr, nullptr, 0); }

    // Index 24 * 64 + 32 = 1568 is the middle of a 64 x 48 picture, taking the pixels as rows of
    // 64 without gaps.
    std::uint16_t Centre() { return Pixels(surface)[size_t(24) * 64 + 32]; }

    testsupport::ScratchDir dir;
    IAMMultiMediaStream* stream = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
    IDirectDrawSurface7* surface = nullptr;
    RECT rect{};
};

// Channels of a 16-bit pixel widened to 8 bits, near the wanted colour (the pictures went
// through YUV and a lossy codec).
bool Near(std::uint16_t px, bool is555, std::uint32_t rgb) {
    // Shifting leaves the low bits zero, so full red comes out as 31 << 3 = 248, not 255. The
    // tolerance of 40 covers that loss as well as the codec's.
    int r = is555 ? (px >> 10 & 31) << 3 : (px >> 11) << 3;
    int g = is555 ? (px >> 5 & 31) << 3 : (px >> 5 & 63) << 2;
    int b = (px & 31) << 3;
    return std::abs(r - int(rgb >> 16 & 255)) <= 40 && std::abs(g - int(rgb >> 8 & 255)) <= 40 &&
           std::abs(b - int(rgb & 255)) <= 40;
}

TEST_F(MmStreamTest, EachUpdateWaitsForTheNextPictureThenTheEndIsReported) {
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF};
    for (auto layout : {plat::ddtest::Layout::Rgb565, plat::ddtest::Layout::Rgb555}) {
        const bool is555 = layout == plat::ddtest::Layout::Rgb555;
        SCOPED_TRACE(is555 ? "555" : "565");
        DDrawTest::Open(layout);
        ASSERT_EQ(Open(Movie(colours, 0)), S_OK);
        MakeSample();
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 64);
        EXPECT_EQ(rect.bottom, 48);
        DDPIXELFORMAT pf{};
        surface->GetPixelFormat(&pf);
        EXPECT_EQ(pf.dwGBitMask, is555 ? 0x03E0u : 0x07E0u) << "the display's own layout";

        EXPECT_EQ(Update(), MS_E_NOTRUNNING);
        ASSERT_EQ(stream->SetState(STREAMSTATE_RUN), S_OK);
        // Taken right after the stream starts to run, so picture i is due at 40 * i ms: 0, 40 and
        // 80. Nothing here advances the clock; the waits inside Update do.
        const std::uint64_t start = plat::headless::Now();
        for (std::size_t i = 0; i < colours.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(Update(), S_OK);
            EXPECT_EQ(plat::headless::Now() - start, 40 * i) << "waited until the picture was due";
            EXPECT_TRUE(Near(Centre(), is555, colours[i])) << std::hex << Centre();
        }
        // Asked twice, because the end must go on being reported and not just once.
        EXPECT_EQ(Update(), MS_S_ENDOFSTREAM);
        EXPECT_EQ(Update(), MS_S_ENDOFSTREAM);
        // Run by hand to give the next layout a fresh display and stream. The SetUp after the last
        // round leaves a fixture for gtest's own TearDown to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(MmStreamTest, LateUpdatesPassOverPicturesAlreadyReplaced) {
    DDrawTest::Open();
    ASSERT_EQ(Open(Movie({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, 0)), S_OK);
    MakeSample();
    stream->SetState(STREAMSTATE_RUN);
    plat::headless::AdvanceTime(90);  // the game was busy: the third picture (80 ms) is due
    ASSERT_EQ(Update(), S_OK);
    EXPECT_TRUE(Near(Centre(), false, 0x0000FF)) << std::hex << Centre();
    // An unmoved clock shows that the overdue picture came without a wait. The fourth is due at 3
    // * 40 = 120 ms, so the next Update waits 30 ms.
    EXPECT_EQ(plat::headless::Now(), 90u);
    ASSERT_EQ(Update(), S_OK);
    EXPECT_TRUE(Near(Centre(), false, 0xFFFFFF));
    EXPECT_EQ(plat::headless::Now(), 120u);
    EXPECT_EQ(Update(), MS_S_ENDOFSTREAM);
}

TEST_F(MmStreamTest, AnUpdateWaitsAtMostATenthOfASecondForAPictureFarAhead) {
    DDrawTest::Open();
    // Noise round a plain middle, so each picture fills packets of its own and keeps its
    // time stamp in the file.
    kt::VideoDesc movie;
    movie.width = 64;
    movie.height = 48;
    std::uint32_t seed = 1;
    for (std::uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu}) {
        kt::Picture p(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // A fixed seed gives the same noise on every run, and the unsigned arithmetic
                // wraps by definition.
                seed = seed * 1103515245u + 12345u;
                // The plain area covers columns 16 to 47 and rows 12 to 35, so the pixel Centre
                // reads, (32, 24), lies well inside it.
                const bool middle = x >= 16 && x < 48 && y >= 12 && y < 36;
                p.At(x, y) = middle ? kt::Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}
                                    : kt::Rgb{std::uint8_t(seed >> 24), std::uint8_t(seed >> 16), std::uint8_t(seed >> 8)};
            }
        movie.frames.push_back(p);
    }
    // Counted in picture periods of 40 ms: 250 * 40 = 10,000 ms.
    movie.frameTimes = {0, 1, 2, 250, 251, 252};  // the last three ten seconds on
    ASSERT_TRUE(kt::WriteVideo("gap.mpg", movie));
    plat::FlushPathCache();
    ASSERT_EQ(Open("gap.mpg"), S_OK);
    MakeSample();
    stream->SetState(STREAMSTATE_RUN);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Update(), S_OK);
    EXPECT_TRUE(Near(Centre(), false, 0x0000FF)) << std::hex << Centre();
    // Not due yet: the window thread gets control back with the last picture still there.
    const std::uint64_t before = plat::headless::Now();
    // The third picture came at 80 ms and the fourth is due at 10,000 ms, so Update gives up after
    // 100 ms. It still returns S_OK, which therefore doesn't promise a new picture.
    ASSERT_EQ(Update(), S_OK);
    EXPECT_EQ(plat::headless::Now() - before, 100u);
    EXPECT_TRUE(Near(Centre(), false, 0x0000FF)) << std::hex << Centre();
    // This takes the stream to 10,180 ms, past the last picture's 10,080 ms. The last three are
    // all white, so it is the end reported by the next Update that shows the two before were
    // passed over.
    plat::headless::AdvanceTime(10000);
    ASSERT_EQ(Update(), S_OK);
    EXPECT_TRUE(Near(Centre(), false, 0xFFFFFF)) << std::hex << Centre();
    EXPECT_EQ(Update(), MS_S_ENDOFSTREAM);
}

TEST_F(MmStreamTest, TheSoundPlaysThroughTheMixerUntilTheStreamGoes) {
    DDrawTest::Open();
    plat::audio::CaptureOutput(true);
    // Ten pictures of 40 ms last as long as the 400 ms tone.
    ASSERT_EQ(Open(Movie(std::vector<std::uint32_t>(10, 0x808080), 400)), S_OK);
    MakeSample();
    // The voice exists once the file is open, before the stream runs.
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    stream->SetState(STREAMSTATE_RUN);
    // The step is empty because Update's own waits move the headless clock.
    testsupport::StepUntil("the stream's end", [&] { return Update() != S_OK; }, [] {});
    // Brings the mixer up to the clock before the captured samples are taken.
    plat::audio::Pump();
    auto out = plat::audio::TakeCapturedOutput();
    int peak = 0;
    for (auto v : out) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 3000) << "the tone was heard while the pictures came";

    // The sample keeps the movie alive; the last reference ends its sound.
    stream->SetState(STREAMSTATE_STOP);
    stream->Release();
    stream = nullptr;
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 1);
    surface->Release();
    surface = nullptr;
    sample->Release();
    sample = nullptr;
    EXPECT_EQ(plat::audio::LiveVoiceCount(), 0);
}

TEST_F(MmStreamTest, OpeningFailsCleanly) {
    DDrawTest::Open();
    EXPECT_EQ(Open("missing.mpg"), VFW_E_NOT_FOUND);
    stream->Release();
    stream = nullptr;
    std::string empty = "empty.mpg";
    // A file that exists but holds nothing must give a different error from a missing one.
    std::ofstream(empty).close();
    EXPECT_EQ(Open(empty), VFW_E_UNSUPPORTED_STREAM);
    IMediaStream* video = nullptr;
    // The media streams added before the failed OpenFile can still be fetched, but with no movie
    // behind them they make no sample.
    ASSERT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &video), S_OK);
    IDirectDrawMediaStream* ddStream = nullptr;
    ASSERT_EQ(video->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&ddStream)), S_OK);
    EXPECT_EQ(ddStream->CreateSample(nullptr, nullptr, 0, &sample), MS_E_NOTINIT);
    EXPECT_EQ(sample, nullptr);
    EXPECT_EQ(stream->SetState(STREAMSTATE_RUN), MS_E_NOTINIT);
    ddStream->Release();
    video->Release();

    // Out of order: streams before the initialisation, a second source.
    IAMMultiMediaStream* other = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                               reinterpret_cast<void**>(&other)),
              S_OK);
    // Initialize was not called on this object, and both calls say so. OpenFile answers
    // MS_E_NOTINIT even for the empty file, not the unsupported-stream error seen above.
    EXPECT_EQ(other->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), MS_E_NOTINIT);
    EXPECT_EQ(other->OpenFile(Wide(empty).c_str(), 0), MS_E_NOTINIT);
    other->Release();
}

}  // namespace

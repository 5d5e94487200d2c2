// MP3 music and MPEG videos, decoded back by the media decoder under the game's player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "../../platform/src/dshow/av_file.h"
#include "lib/media_writer.h"
#include "support/media_files.h"
#include "support/scratch_dir.h"

using plat::dshow::AvFile;

namespace {

// Everything the game's media decoder gets out of a file.
struct Decoded {
    bool opened = false, audio = false, video = false;
    int width = 0, height = 0;
    std::int64_t sampleFrames = 0;  // at the decoder's fixed output rate
    std::vector<std::uint16_t> centres;  // 565 centre pixel of every frame
};

// Writes the bytes to a scratch file, since the decoder opens a path, and drains it to the end.
// Problems are reported with EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value. After a failed write or open the result keeps its defaults, so callers see
// no audio, no video and no frames.
Decoded DecodeAll(const kt::Bytes& file, const char* name) {
    testsupport::ScratchDir dir;
    const std::string path = name;
    Decoded d;
    if (!kt::WriteFile(path, file)) return d;
    AvFile f;
    std::string error;
    d.opened = f.Open(path, &error);
    EXPECT_TRUE(d.opened) << error;
    if (!d.opened) return d;
    d.audio = f.HasAudio();
    d.video = f.HasVideo();
    d.width = f.Width();
    d.height = f.Height();
    plat::dshow::AudioChunk a;
    plat::dshow::VideoFrame v;
    // Next fills either the audio chunk or the video frame and tells which. Sound and pictures may
    // come in any order, so both are gathered in one loop. Samples are interleaved, and dividing
    // by the channel count gives sample frames.
    for (AvFile::Item item; (item = f.Next(a, v)) != AvFile::Item::End;) {
        if (item == AvFile::Item::Audio)
            d.sampleFrames += static_cast<std::int64_t>(a.samples.size() / plat::dshow::kOutChannels);
        else
            d.centres.push_back(v.pixels[static_cast<std::size_t>(v.height / 2) * v.width + v.width / 2]);
    }
    return d;
}

// Compares in 8-bit units after shifting each channel back up. The shift leaves the low bits zero,
// so up to 7 is lost in red and blue and 3 in green. The tolerance of 24, three steps of a
// five-bit channel, also has to absorb the loss of video compression.
bool Near565(std::uint16_t px, kt::Rgb c, int tol = 24) {
    const int r = (px >> 11) << 3, g = ((px >> 5) & 63) << 2, b = (px & 31) << 3;
    return std::abs(r - c.r) <= tol && std::abs(g - c.g) <= tol && std::abs(b - c.b) <= tol;
}

}  // namespace

TEST(Tune, NotesAndRestsMakeTheirLength) {
    const kt::PcmAudio t = kt::SynthTune({{440, 0.5, 0.5}, {0, 0.25}}, 44100, 2);
    // Half a second is 22,050 sample frames and a quarter is 11,025; with two channels that makes
    // 66,150 samples.
    EXPECT_EQ(t.samples.size(), static_cast<std::size_t>((22050 + 11025) * 2));
    EXPECT_DOUBLE_EQ(t.Seconds(), 0.75);
    int peak = 0;
    // The note covers the first 44,100 interleaved samples. At half volume its peak is about half
    // of 32,767. A frequency of 0 is a rest, so all that follows must be exact silence.
    for (std::size_t i = 0; i < 44100; ++i) peak = std::max(peak, std::abs(t.samples[i]));
    EXPECT_NEAR(peak, 16384, 200);
    for (std::size_t i = 44100; i < t.samples.size(); ++i) ASSERT_EQ(t.samples[i], 0);
}

TEST(Mp3, DecodesBackWithItsLength) {
    // Three notes of 17,640 sample frames make 52,920. The checks below allow one MP3 frame of
    // 1,152 less and four more.
    const kt::PcmAudio tune = kt::SynthTune({{523.25, 0.4}, {659.25, 0.4}, {783.99, 0.4}}, 44100, 2);
    const kt::Bytes mp3 = kt::EncodeMp3(tune, 128);
    ASSERT_GT(mp3.size(), 1000u);
    EXPECT_EQ(std::string(mp3.begin(), mp3.begin() + 3), "ID3");
    const Decoded d = DecodeAll(mp3, "tune.mp3");
    EXPECT_TRUE(d.audio);
    EXPECT_FALSE(d.video);
    EXPECT_TRUE(d.centres.empty());
    // The decoder's output rate is 44,100 Hz; the encoder pads the last frame.
    EXPECT_GE(d.sampleFrames, static_cast<std::int64_t>(tune.samples.size() / 2) - 1152);
    EXPECT_LE(d.sampleFrames, static_cast<std::int64_t>(tune.samples.size() / 2) + 4 * 1152);
}

TEST(Mp3, MonoAndRefusedFormats) {
    const Decoded d = DecodeAll(kt::EncodeMp3(kt::SynthTune({{440, 0.5}}, 32000, 1), 64), "mono.mp3");
    EXPECT_TRUE(d.audio);
    // Half a second whatever the file's rate and channels.
    EXPECT_NEAR(d.sampleFrames, 22050, 4 * 1152 * 44100 / 32000);
    // 22,050 Hz is not one of the MPEG-1 rates (32,000, 44,100 and 48,000), and the encoder must
    // refuse it rather than resample.
    kt::PcmAudio odd = kt::SynthTune({{440, 0.1}}, 22050, 2);
    EXPECT_THROW(kt::EncodeMp3(odd), std::runtime_error);
}

TEST(Video, FramesAndSoundDecodeBack) {
    kt::VideoDesc v;
    v.width = 64;
    v.height = 48;
    v.fps = 25;
    // The colour changes at frame 5 and only frames 0 and 9 are compared, well away from the
    // change, so a wrong frame order is noticed without depending on how the cut itself is coded.
    for (int i = 0; i < 10; ++i) v.frames.emplace_back(64, 48, i < 5 ? kt::Rgb{200, 40, 40} : kt::Rgb{40, 40, 200});
    v.audio = kt::SynthTune({{440, 0.4}}, 44100, 2);
    const Decoded d = DecodeAll(kt::EncodeVideo(v), "movie.mpg");
    EXPECT_TRUE(d.video);
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);
    // Must stop the test on a mismatch, because the checks below index up to frame 9.
    ASSERT_EQ(d.centres.size(), 10u);
    EXPECT_TRUE(Near565(d.centres[0], {200, 40, 40}));
    EXPECT_TRUE(Near565(d.centres[9], {40, 40, 200}));
    EXPECT_TRUE(d.audio);
    // Ten frames at 25 a second last 0.4 s, the length of the tune. Only a minimum of 17,640 is
    // required, as the encoder may pad the sound.
    EXPECT_GE(d.sampleFrames, 44100 * 4 / 10);
}

TEST(Video, SilentVideoAndRefusedDescriptions) {
    kt::VideoDesc v;
    v.width = 32;
    v.height = 32;
    v.frames.assign(3, kt::Picture(32, 32, {0, 255, 0}));
    const Decoded d = DecodeAll(kt::EncodeVideo(v), "silent.mpg");
    EXPECT_EQ(d.centres.size(), 3u);
    EXPECT_FALSE(d.audio);

    // Each variant breaks one thing in a description that was just encoded: an odd width, a rate
    // MPEG does not offer, no frames, and a frame whose size differs from the video's.
    auto odd = v;
    odd.width = 31;
    auto rate = v;
    rate.fps = 7;
    auto empty = v;
    empty.frames.clear();
    auto mismatch = v;
    mismatch.frames[1] = kt::Picture(16, 16);
    for (const auto& bad : {odd, rate, empty, mismatch}) EXPECT_THROW(kt::EncodeVideo(bad), std::runtime_error);
}

TEST(Tune, NoteNames) {
    const struct {
        const char* text;
        double hz, seconds;
    } cases[] = {{"A4:0.5", 440, 0.5}, {"A5", 880, 0.25}, {"C4:1", 261.6256, 1}, {"C#4:1", 277.1826, 1},
                 {"Bb3:2", 233.0819, 2}, {"R:0.1", 0, 0.1}};
    // Pitches are equal-tempered from A4 = 440, and the octave number changes at C: C4 is nine
    // semitones below A4, and Bb3 eleven. Without a length after the colon sign a note lasts 0.25
    // s, as "A5" shows.
    for (const auto& c : cases) {
        const kt::Note n = kt::ParseNote(c.text);
        EXPECT_NEAR(n.hz, c.hz, 0.001) << c.text;
        EXPECT_DOUBLE_EQ(n.seconds, c.seconds) << c.text;
    }
    // Covers an unknown letter, a missing octave, an empty, non-numeric or negative length, and
    // octaves of two digits or out of range.
    for (const char* bad : {"H4", "A", "A4:", "A4:x", "A4:-1", "A44", "A9"})
        EXPECT_THROW(kt::ParseNote(bad), std::invalid_argument) << bad;
}

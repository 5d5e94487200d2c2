// The decoding core under the media graph: files made here with FFmpeg's encoders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../../platform/src/dshow/av_file.h"
#include "lib/media_writer.h"
#include "platform/headless.h"
#include "support/media_files.h"
#include "support/scratch_dir.h"

using namespace plat::dshow;
using testsupport::MediaSpec;

namespace {

// Checks how AvFile opens media files and turns them into audio chunks and pictures. Most tests
// write a small clip, open it and let DecodeAll call Next until End, which gathers the sound
// length and the pictures in a Decoded. The reader keeps its place between calls, so decoding a
// file again needs SeekToStart first. Pictures are compared within a tolerance because the
// encoding is lossy, and so are most lengths of sound.
struct Decoded {
    std::int64_t sampleFrames = 0;
    std::vector<VideoFrame> frames;
};

// Next fills either the chunk or the frame, and its result tells which one. Both are reused from
// call to call.
Decoded DecodeAll(AvFile& f) {
    Decoded d;
    AudioChunk a;
    VideoFrame v;
    for (;;) {
        AvFile::Item item = f.Next(a, v);
        if (item == AvFile::Item::End) break;
        if (item == AvFile::Item::Audio) {
            // Chunks must follow each other without a gap or an overlap: each starts at the count
            // of sample frames so far. The count starts at 0 here, so after SeekToStart the reader
            // has to number from 0 again.
            EXPECT_EQ(a.firstSample, d.sampleFrames);
            // The samples are interleaved, so the division gives sample frames: with two channels,
            // 2304 values are 1152 frames.
            d.sampleFrames += std::int64_t(a.samples.size() / kOutChannels);
        } else {
            // Stored as a copy, since the next call to Next may write into the same frame.
            d.frames.push_back(v);
        }
    }
    return d;
}

// Rows are packed without padding. For a 64 by 48 picture the index is 24 * 64 + 32 = 1568.
std::uint16_t Centre(const VideoFrame& f) { return f.pixels[std::size_t(f.height / 2) * f.width + f.width / 2]; }

// Channels of a 565 pixel widened back to 8 bits, to compare with a tolerance (the
// pictures went through YUV and a lossy codec).
void Expect565Near(std::uint16_t px, std::uint32_t rgb) {
    // The shifts leave the low bits zero, so full red comes back as 248 and full green as 252. The
    // tolerance of 24 covers that loss as well as the codec's.
    int r = (px >> 11) << 3, g = ((px >> 5) & 63) << 2, b = (px & 31) << 3;
    EXPECT_NEAR(r, int(rgb >> 16 & 255), 24);
    EXPECT_NEAR(g, int(rgb >> 8 & 255), 24);
    EXPECT_NEAR(b, int(rgb & 255), 24);
}

class AvFileTest : public ::testing::Test {
protected:
    testsupport::ScratchDir dir;
};

TEST_F(AvFileTest, Mp3DecodesToTheFixedOutputFormatAndHasNoPicture) {
    MediaSpec clip;
    clip.toneMs = 500;
    std::string path = "tone.mp3";
    ASSERT_TRUE(testsupport::WriteMp3(path, clip));

    AvFile f;
    std::string error;
    ASSERT_TRUE(f.Open(path, &error)) << error;
    EXPECT_TRUE(f.HasAudio());
    EXPECT_FALSE(f.HasVideo());
    // Without a picture stream the width stays 0.
    EXPECT_EQ(f.Width(), 0);
    EXPECT_NEAR(double(f.DurationMs()), 500.0, 80.0);

    Decoded d = DecodeAll(f);
    EXPECT_TRUE(d.frames.empty());
    // The encoder pads to whole blocks and adds its delay; the length stays close to the tone.
    EXPECT_NEAR(double(d.sampleFrames) * 1000 / kOutRate, 500.0, 80.0);

    AudioChunk a;
    VideoFrame v;
    EXPECT_EQ(f.Next(a, v), AvFile::Item::End) << "End stays End";
}

TEST_F(AvFileTest, MovieGivesItsFramesInOrderWithTimesAndColours) {
    MediaSpec clip;
    clip.toneMs = 400;
    // Each colour becomes one picture. Four pictures of 40 ms last 160 ms, so the 400 ms tone
    // outlasts them and the reader must go on giving sound after the last picture.
    clip.frames = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::string path = "movie.mpg";
    ASSERT_TRUE(testsupport::WriteMovie(path, clip));

    AvFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_TRUE(f.HasAudio());
    ASSERT_TRUE(f.HasVideo());
    EXPECT_EQ(f.Width(), 64);
    EXPECT_EQ(f.Height(), 48);
    EXPECT_EQ(f.FrameDurationMs(), 40);

    Decoded d = DecodeAll(f);
    // Stops the test on a wrong count, because the loop uses the same index for both lists.
    ASSERT_EQ(d.frames.size(), clip.frames.size());
    for (std::size_t i = 0; i < d.frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Times count from 0 in steps of the frame duration, so the fourth picture is due at 120
        // ms.
        EXPECT_EQ(d.frames[i].ptsMs, std::int64_t(i) * 40);
        EXPECT_EQ(d.frames[i].pixels.size(), 64u * 48u);
        Expect565Near(Centre(d.frames[i]), clip.frames[i]);
    }
    EXPECT_GT(d.sampleFrames, 0);
}

TEST_F(AvFileTest, FrameLayoutFollowsTheChosenPixelFormat) {
    MediaSpec clip;
    clip.frames = {0xFFFFFF};
    std::string path = "white.mpg";
    ASSERT_TRUE(testsupport::WriteMovie(path, clip));

    // Each layout is paired with its own white: 16 bits set in 565, 15 in 555.
    for (auto [layout, white] : {std::pair{PixelLayout::Rgb565, 0xFFFF}, std::pair{PixelLayout::Rgb555, 0x7FFF}}) {
        AvFile f;
        ASSERT_TRUE(f.Open(path));
        // The layout is chosen after Open and before the first Next, so it covers each picture
        // decoded. A fresh reader per layout keeps the two runs apart.
        f.SetPixelLayout(layout);
        Decoded d = DecodeAll(f);
        ASSERT_EQ(d.frames.size(), 1u);
        // Near white: the top bits are set, and nothing lands above the layout's 15 bits in 555.
        std::uint16_t px = Centre(d.frames[0]);
        EXPECT_EQ(px & ~white, 0);
        // Masking with 0x7BDE clears the lowest bit of each 555 channel, so in that layout the
        // bound is 30 of 31 per channel and a slightly dimmed white still passes.
        EXPECT_GE(px & white, white & 0x7BDE);
    }
}

TEST_F(AvFileTest, SeekToStartDecodesTheSameAgain) {
    MediaSpec clip;
    clip.toneMs = 300;
    clip.frames = {0xFF0000, 0x0000FF};
    std::string path = "again.mpg";
    ASSERT_TRUE(testsupport::WriteMovie(path, clip));

    AvFile f;
    ASSERT_TRUE(f.Open(path));
    Decoded first = DecodeAll(f);
    ASSERT_TRUE(f.SeekToStart());
    Decoded second = DecodeAll(f);
    ASSERT_EQ(second.frames.size(), first.frames.size());
    EXPECT_EQ(second.frames[0].ptsMs, 0);
    // The last picture must match bit for bit, which would fail if decoder state from the first
    // run leaked into the second.
    EXPECT_EQ(second.frames[1].pixels, first.frames[1].pixels);
    EXPECT_NEAR(double(second.sampleFrames), double(first.sampleFrames), 2048.0);

    // Rewinding halfway through works too.
    ASSERT_TRUE(f.SeekToStart());
    AudioChunk a;
    VideoFrame v;
    // Takes a single item, so the rewind happens with the file partly read. Data left over from
    // before it would upset the sample count or the number of pictures in the third run.
    ASSERT_NE(f.Next(a, v), AvFile::Item::End);
    ASSERT_TRUE(f.SeekToStart());
    Decoded third = DecodeAll(f);
    EXPECT_EQ(third.frames.size(), first.frames.size());
}

TEST_F(AvFileTest, MissingEmptyAndCorruptFilesFailCleanly) {
    std::string empty = "empty.mp3";
    // Opening and closing the stream is enough to create a file of zero length.
    std::ofstream(empty).close();
    std::string garbage = "garbage.mp3";
    {
        std::ofstream out(garbage, std::ios::binary);
        // The bytes come from a formula, so each run sees the same garbage. The block closes the
        // stream, which puts the bytes in the file before Open reads it.
        for (int i = 0; i < 4096; ++i) out.put(char((i * 7919) >> 3));
    }
    for (const std::string& path : {std::string("missing.mp3"), empty, garbage}) {
        SCOPED_TRACE(path);
        AvFile f;
        std::string error;
        EXPECT_FALSE(f.Open(path, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(f.IsOpen());
        AudioChunk a;
        VideoFrame v;
        // After a failed Open the reader can still be called: Next gives End at once and
        // SeekToStart reports failure.
        EXPECT_EQ(f.Next(a, v), AvFile::Item::End);
        EXPECT_FALSE(f.SeekToStart());
    }
}

TEST_F(AvFileTest, TruncatedFileDecodesWhatItHoldsAndEnds) {
    MediaSpec clip;
    clip.toneMs = 1000;
    std::string path = "cut.mp3";
    ASSERT_TRUE(testsupport::WriteMp3(path, clip));
    // Cuts the encoded file, not the sound, so the last block may be incomplete. About half of the
    // 1000 ms tone remains, hence fewer sample frames than one second holds.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);

    AvFile f;
    ASSERT_TRUE(f.Open(path));
    Decoded d = DecodeAll(f);
    EXPECT_GT(d.sampleFrames, 0);
    EXPECT_LT(d.sampleFrames, kOutRate);
}

TEST_F(AvFileTest, SoundWhoseChannelsChangeMidwayDecodesWhole) {
    // Two MP3 files joined (or a damaged frame header) switch between stereo and mono
    // frames; each part comes out at its own length.
    const kt::PcmAudio stereo = kt::SynthTune({{440, 0.5}}, 44100, 2);
    const kt::PcmAudio mono = kt::SynthTune({{660, 0.5}}, 44100, 1);
    // Both orders are tried because the first part decides which channel count the reader meets at
    // opening.
    for (bool stereoFirst : {true, false}) {
        SCOPED_TRACE(stereoFirst);
        const kt::Bytes a = kt::EncodeMp3(stereoFirst ? stereo : mono);
        const kt::Bytes b = kt::EncodeMp3(stereoFirst ? mono : stereo);
        {
            std::ofstream out("joined.mp3", std::ios::binary);
            out.write(reinterpret_cast<const char*>(a.data()), std::streamsize(a.size()));
            out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        }
        AvFile f;
        ASSERT_TRUE(f.Open("joined.mp3"));
        Decoded d = DecodeAll(f);
        // Two halves of 500 ms make 1000 ms. If the mono half were taken for stereo it would
        // shrink to about 250 ms, and a total of 750 falls outside the tolerance.
        EXPECT_NEAR(double(d.sampleFrames) * 1000 / kOutRate, 1000.0, 150.0);
    }
}

// FFmpeg's complaints about a damaged music or film file go to the debug log, not the
// terminal: the player learns nothing from "Header missing".
TEST_F(AvFileTest, ComplaintsAboutDamagedFilesGoToTheDebugLogNotTheTerminal) {
    MediaSpec tone;
    tone.toneMs = 1000;
    MediaSpec film;
    film.frames = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
    film.toneMs = 240;
    struct Case {
        const char* name;
        bool movie;
        double at;      // where the damage starts, as a share of the file
        unsigned char fill;
    } cases[] = {
        {"music.mp3", false, 0.5, 0x00},
        {"music2.mp3", false, 0.3, 0xFF},
        {"film.mpg", true, 0.5, 0x00},
    };
    // Debug output must not be echoed while stderr is being captured. The echo is switched on
    // again after the loop.
    plat::headless::SetDebugEcho(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.movie ? testsupport::WriteMovie(c.name, film) : testsupport::WriteMp3(c.name, tone));
        {
            // Opening for both reading and writing keeps the contents, so the 600 bytes replace
            // data in the middle while the start of the file stays intact.
            std::fstream f(c.name, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(double(std::filesystem::file_size(c.name)) * c.at));
            for (int i = 0; i < 600; ++i) f.put(char(c.fill));
        }
        // Cleared for each case, so that a message found below comes from this file.
        plat::headless::ClearDebugOutput();
        testing::internal::CaptureStderr();
        AvFile f;
        // Whether the damaged file opens does not matter here, only where the messages go.
        if (f.Open(c.name)) DecodeAll(f);
        // The capture ends before the checks, so gtest's own failure text is not swallowed.
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "");
        // An empty stderr proves something only if FFmpeg did complain, so the message must be in
        // the log.
        EXPECT_NE(plat::headless::DebugOutput().find("FFmpeg: "), std::string::npos)
            << "the damage made FFmpeg say nothing";
    }
    plat::headless::SetDebugEcho(true);
}

}  // namespace

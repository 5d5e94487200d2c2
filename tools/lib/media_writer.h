// Music (MP3) and short videos (MPEG-1 video with MP2 sound in an MPEG program stream),
// encoded in memory with FFmpeg's encoders.
//
//   kt::PcmAudio tune = kt::SynthTune({{440, 0.25}, {0, 0.05}, {660, 0.5}});
//   kt::WriteMp3("data/music/title.mp3", tune);
//
//   kt::VideoDesc movie;
//   movie.width = 160; movie.height = 120; movie.fps = 25;
//   for (int i = 0; i < 50; ++i) movie.frames.push_back(DrawFrame(i));
//   movie.audio = tune;                      // optional
//   kt::WriteVideo("data/video/intro.mpg", movie);
//
// MP3 needs FFmpeg's LAME encoder (part of Debian's libavcodec). Sample rates are those
// the encoders take: 32000, 44100 or 48000 Hz; one or two channels. Video sizes are even,
// frame rates 24, 25, 30, 50 or 60. A failed encode throws std::runtime_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/picture.h"

namespace kt {

struct PcmAudio {
    int sampleRate = 44100;
    int channels = 2;
    std::vector<std::int16_t> samples;  // interleaved, channels * frames values

    double Seconds() const;
};

// One tone of a tune: a sine with a short fade in and out; 0 Hz is a rest.
struct Note {
    double hz = 440;
    double seconds = 0.25;
    double volume = 0.3;  // 0..1 of full scale
};

PcmAudio SynthTune(const std::vector<Note>& notes, int sampleRate = 44100, int channels = 2);

// A note written as pitch and length: "A4:0.5" (440 Hz, half a second), "C#5:0.25",
// "Eb3:1", "R:0.1" (a rest); the length defaults to 0.25 s. Throws on anything else.
Note ParseNote(const std::string& text);

Bytes EncodeMp3(const PcmAudio& audio, int kbps = 128);
bool WriteMp3(const std::string& hostPath, const PcmAudio& audio, int kbps = 128);

struct VideoDesc {
    int width = 160;
    int height = 120;
    int fps = 25;
    std::vector<Picture> frames;  // each width x height
    // Each frame's time in frame periods, rising; empty: one after another from 0.
    std::vector<std::int64_t> frameTimes;
    PcmAudio audio;               // no samples: a video without sound
};

Bytes EncodeVideo(const VideoDesc& video);
bool WriteVideo(const std::string& hostPath, const VideoDesc& video);

}  // namespace kt

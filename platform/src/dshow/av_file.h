// One opened music or video file, decoded in file order: audio as interleaved signed 16-bit
// PCM at one fixed output format, video as 16-bit RGB frames. Single-threaded; the player
// owns one and drives it from its decode thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace plat::dshow {

// What every decoded sound becomes, whatever the file holds; the mixer takes it as it is.
constexpr int kOutRate = 44100;
constexpr int kOutChannels = 2;
constexpr int kOutBytesPerFrame = kOutChannels * 2;

enum class PixelLayout { Rgb565, Rgb555 };

struct VideoFrame {
    std::int64_t ptsMs = 0;  // from the start of the file
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;  // width * height, rows top down
};

struct AudioChunk {
    std::int64_t firstSample = 0;  // index of its first sample frame from the start
    std::vector<std::int16_t> samples;  // interleaved, kOutChannels a frame
};

class AvFile {
public:
    AvFile() = default;
    ~AvFile();
    AvFile(const AvFile&) = delete;
    AvFile& operator=(const AvFile&) = delete;

    // Opens a host path. On failure everything is released and `error` says why.
    bool Open(const std::string& hostPath, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return m_fmt != nullptr; }

    bool HasAudio() const { return m_audio.ctx != nullptr; }
    bool HasVideo() const { return m_video.ctx != nullptr; }
    int Width() const;
    int Height() const;
    // Length of the file as its container states it; 0 when it does not say.
    std::int64_t DurationMs() const;
    // How long one picture stands when the file gives no further time stamp.
    std::int64_t FrameDurationMs() const;

    void SetPixelLayout(PixelLayout layout);

    enum class Item { Audio, Video, End };
    // Decodes until the next audio chunk or video frame is ready and returns it; End once
    // everything has come out (also after an unreadable packet ends the file early).
    Item Next(AudioChunk& audio, VideoFrame& video);

    // Back to the first sample; decoding starts over.
    bool SeekToStart();

private:
    struct Stream {
        int index = -1;
        AVCodecContext* ctx = nullptr;
        bool drained = false;
    };
    struct Pending {
        Item kind;
        AudioChunk audio;
        VideoFrame video;
    };

    bool OpenStream(Stream& s, int type);
    void FreeStream(Stream& s);
    void ReceiveFrames(Stream& s);
    void ConvertAudio(AVFrame* frame);
    void ConvertVideo(AVFrame* frame);
    void FlushAudio();

    AVFormatContext* m_fmt = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    Stream m_audio;
    Stream m_video;
    SwrContext* m_swr = nullptr;
    int m_swrChannels = 0, m_swrRate = 0, m_swrFormat = -1;  // the input it was made for
    SwsContext* m_sws = nullptr;
    int m_swsWidth = 0, m_swsHeight = 0, m_swsFormat = -1;
    PixelLayout m_layout = PixelLayout::Rgb565;
    bool m_demuxEnd = false;
    std::int64_t m_samplesOut = 0;
    std::int64_t m_framesOut = 0;
    std::deque<Pending> m_pending;
};

}  // namespace plat::dshow

// MP3 music and MPEG videos, decoded back with libavformat/libavcodec.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "lib/media_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

struct Decoded {
    AVCodecID audioCodec = AV_CODEC_ID_NONE, videoCodec = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0, width = 0, height = 0;
    long audioSamples = 0;  // per channel
    int videoFrames = 0;
    std::vector<kt::Rgb> centres;  // centre pixel of every video frame
};

struct Reader {
    const kt::Bytes* data;
    std::size_t pos = 0;
    static int Read(void* o, std::uint8_t* buf, int size) {
        auto* r = static_cast<Reader*>(o);
        const std::size_t n = std::min<std::size_t>(size, r->data->size() - r->pos);
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buf, r->data->data() + r->pos, n);
        r->pos += n;
        return static_cast<int>(n);
    }
    static std::int64_t Seek(void* o, std::int64_t off, int whence) {
        auto* r = static_cast<Reader*>(o);
        if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(r->data->size());
        const std::int64_t base = (whence & 3) == SEEK_CUR ? r->pos : (whence & 3) == SEEK_END ? r->data->size() : 0;
        if (base + off < 0 || base + off > static_cast<std::int64_t>(r->data->size())) return -1;
        r->pos = static_cast<std::size_t>(base + off);
        return base + off;
    }
};

Decoded DecodeAll(const kt::Bytes& file) {
    Decoded out;
    Reader reader{&file};
    auto* buf = static_cast<std::uint8_t*>(av_malloc(4096));
    AVIOContext* io = avio_alloc_context(buf, 4096, 0, &reader, &Reader::Read, nullptr, &Reader::Seek);
    AVFormatContext* fmt = avformat_alloc_context();
    fmt->pb = io;
    EXPECT_EQ(avformat_open_input(&fmt, nullptr, nullptr, nullptr), 0);
    EXPECT_GE(avformat_find_stream_info(fmt, nullptr), 0);

    std::vector<AVCodecContext*> decoders(fmt->nb_streams, nullptr);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) continue;
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], par);
        avcodec_open2(decoders[i], codec, nullptr);
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.audioCodec = par->codec_id;
            out.sampleRate = par->sample_rate;
            out.channels = par->ch_layout.nb_channels;
        } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.videoCodec = par->codec_id;
            out.width = par->width;
            out.height = par->height;
        }
    }

    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&](AVCodecContext* dec) {
        while (avcodec_receive_frame(dec, frame) == 0) {
            if (dec->codec_type == AVMEDIA_TYPE_AUDIO) {
                out.audioSamples += frame->nb_samples;
            } else {
                ++out.videoFrames;
                std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
                std::uint8_t* dst[1] = {rgb.data()};
                const int dstStride[1] = {frame->width * 3};
                SwsContext* sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                                 frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                                 nullptr, nullptr);
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                sws_freeContext(sws);
                const std::size_t c = ((frame->height / 2) * frame->width + frame->width / 2) * 3;
                out.centres.push_back({rgb[c], rgb[c + 1], rgb[c + 2]});
            }
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        AVCodecContext* dec = decoders[pkt->stream_index];
        if (dec && avcodec_send_packet(dec, pkt) == 0) drain(dec);
        av_packet_unref(pkt);
    }
    for (AVCodecContext* dec : decoders)
        if (dec) {
            avcodec_send_packet(dec, nullptr);
            drain(dec);
        }
    for (AVCodecContext* dec : decoders) avcodec_free_context(&dec);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

bool Near(kt::Rgb a, kt::Rgb b, int tol = 24) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace

TEST(Tune, NotesAndRestsMakeTheirLength) {
    const kt::PcmAudio t = kt::SynthTune({{440, 0.5, 0.5}, {0, 0.25}}, 44100, 2);
    EXPECT_EQ(t.samples.size(), static_cast<std::size_t>((22050 + 11025) * 2));
    EXPECT_DOUBLE_EQ(t.Seconds(), 0.75);
    int peak = 0;
    for (std::size_t i = 0; i < 44100; ++i) peak = std::max(peak, std::abs(t.samples[i]));
    EXPECT_NEAR(peak, 16384, 200);
    for (std::size_t i = 44100; i < t.samples.size(); ++i) ASSERT_EQ(t.samples[i], 0);
}

TEST(Mp3, DecodesBackWithItsLength) {
    const kt::PcmAudio tune = kt::SynthTune({{523.25, 0.4}, {659.25, 0.4}, {783.99, 0.4}}, 44100, 2);
    const kt::Bytes mp3 = kt::EncodeMp3(tune, 128);
    ASSERT_GT(mp3.size(), 1000u);
    const Decoded d = DecodeAll(mp3);
    EXPECT_EQ(d.audioCodec, AV_CODEC_ID_MP3);
    EXPECT_EQ(d.sampleRate, 44100);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.videoFrames, 0);
    // The encoder adds its delay and pads the last frame: at most a few frames more.
    EXPECT_GE(d.audioSamples, static_cast<long>(tune.samples.size() / 2));
    EXPECT_LE(d.audioSamples, static_cast<long>(tune.samples.size() / 2) + 4 * 1152);
}

TEST(Mp3, MonoAndRefusedFormats) {
    const Decoded d = DecodeAll(kt::EncodeMp3(kt::SynthTune({{440, 0.2}}, 32000, 1), 64));
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.sampleRate, 32000);
    kt::PcmAudio odd = kt::SynthTune({{440, 0.1}}, 22050, 2);
    EXPECT_THROW(kt::EncodeMp3(odd), std::runtime_error);
}

TEST(Video, FramesAndSoundDecodeBack) {
    kt::VideoDesc v;
    v.width = 64;
    v.height = 48;
    v.fps = 25;
    for (int i = 0; i < 10; ++i) v.frames.emplace_back(64, 48, i < 5 ? kt::Rgb{200, 40, 40} : kt::Rgb{40, 40, 200});
    v.audio = kt::SynthTune({{440, 0.4}}, 44100, 2);
    const Decoded d = DecodeAll(kt::EncodeVideo(v));
    EXPECT_EQ(d.videoCodec, AV_CODEC_ID_MPEG1VIDEO);
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);
    ASSERT_EQ(d.videoFrames, 10);
    EXPECT_TRUE(Near(d.centres[0], {200, 40, 40}));
    EXPECT_TRUE(Near(d.centres[9], {40, 40, 200}));
    EXPECT_EQ(d.audioCodec, AV_CODEC_ID_MP2);
    EXPECT_GE(d.audioSamples, 44100 * 4 / 10);
}

TEST(Video, SilentVideoAndRefusedDescriptions) {
    kt::VideoDesc v;
    v.width = 32;
    v.height = 32;
    v.frames.assign(3, kt::Picture(32, 32, {0, 255, 0}));
    const Decoded d = DecodeAll(kt::EncodeVideo(v));
    EXPECT_EQ(d.videoFrames, 3);
    EXPECT_EQ(d.audioCodec, AV_CODEC_ID_NONE);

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
    for (const auto& c : cases) {
        const kt::Note n = kt::ParseNote(c.text);
        EXPECT_NEAR(n.hz, c.hz, 0.001) << c.text;
        EXPECT_DOUBLE_EQ(n.seconds, c.seconds) << c.text;
    }
    for (const char* bad : {"H4", "A", "A4:", "A4:x", "A4:-1", "A44", "A9"})
        EXPECT_THROW(kt::ParseNote(bad), std::invalid_argument) << bad;
}

#include "lib/media_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kt {

double PcmAudio::Seconds() const {
    return channels > 0 && sampleRate > 0 ? static_cast<double>(samples.size()) / channels / sampleRate : 0.0;
}

PcmAudio SynthTune(const std::vector<Note>& notes, int sampleRate, int channels) {
    if (sampleRate <= 0 || channels < 1 || channels > 2) throw std::invalid_argument("bad tune format");
    PcmAudio out;
    out.sampleRate = sampleRate;
    out.channels = channels;
    const double fade = 0.01 * sampleRate;
    for (const Note& n : notes) {
        const auto count = static_cast<std::size_t>(std::max(0.0, n.seconds) * sampleRate);
        for (std::size_t i = 0; i < count; ++i) {
            double v = 0;
            if (n.hz > 0) {
                const double env = std::min({1.0, i / fade, (count - i) / fade});
                v = std::sin(2 * M_PI * n.hz * i / sampleRate) * env * std::clamp(n.volume, 0.0, 1.0);
            }
            const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
            for (int c = 0; c < channels; ++c) out.samples.push_back(s);
        }
    }
    return out;
}

Note ParseNote(const std::string& text) {
    const auto colon = text.find(':');
    const std::string pitch = text.substr(0, colon);
    Note n;
    if (colon != std::string::npos) {
        try {
            std::size_t used = 0;
            n.seconds = std::stod(text.substr(colon + 1), &used);
            if (used != text.size() - colon - 1 || n.seconds <= 0) throw std::invalid_argument("length");
        } catch (const std::exception&) {
            throw std::invalid_argument("note \"" + text + "\": bad length");
        }
    }
    if (pitch == "R" || pitch == "r") {
        n.hz = 0;
        return n;
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (pitch.size() < 2 || pitch[0] < 'A' || pitch[0] > 'G') throw std::invalid_argument("note \"" + text + "\": bad pitch");
    int semi = kSemitone[pitch[0] - 'A'];
    std::size_t i = 1;
    if (pitch[i] == '#') {
        ++semi;
        ++i;
    } else if (pitch[i] == 'b') {
        --semi;
        ++i;
    }
    if (i + 1 != pitch.size() || pitch[i] < '0' || pitch[i] > '8') throw std::invalid_argument("note \"" + text + "\": bad octave");
    const int midi = 12 * (pitch[i] - '0' + 1) + semi;
    n.hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return n;
}

namespace {

[[noreturn]] void Fail(const std::string& what, int err = 0) {
    std::string text = "media encoding: " + what;
    if (err < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(err, buf, sizeof buf);
        text += std::string(" (") + buf + ")";
    }
    throw std::runtime_error(text);
}

void Check(int err, const char* what) {
    if (err < 0) Fail(what, err);
}

// The encoded file grows in memory; muxers that go back to patch their header seek.
struct MemoryFile {
    Bytes data;
    std::size_t pos = 0;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int Write(void* opaque, const std::uint8_t* buf, int size) {
#else
    static int Write(void* opaque, std::uint8_t* buf, int size) {
#endif
        auto* f = static_cast<MemoryFile*>(opaque);
        if (f->pos + size > f->data.size()) f->data.resize(f->pos + size);
        std::memcpy(f->data.data() + f->pos, buf, size);
        f->pos += size;
        return size;
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
        auto* f = static_cast<MemoryFile*>(opaque);
        if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(f->data.size());
        std::int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = static_cast<std::int64_t>(f->pos); break;
            case SEEK_END: base = static_cast<std::int64_t>(f->data.size()); break;
            default: return AVERROR(EINVAL);
        }
        if (base + offset < 0) return AVERROR(EINVAL);
        f->pos = static_cast<std::size_t>(base + offset);
        return base + offset;
    }
};

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// An output container writing into a MemoryFile.
class Muxer {
public:
    explicit Muxer(const char* format) {
        Check(avformat_alloc_output_context2(&m_ctx, nullptr, format, nullptr), "no muxer");
        constexpr int kBuf = 64 * 1024;
        auto* buf = static_cast<std::uint8_t*>(av_malloc(kBuf));
        if (!buf) Fail("out of memory");
        m_io = avio_alloc_context(buf, kBuf, 1, &m_file, nullptr, &MemoryFile::Write, &MemoryFile::Seek);
        if (!m_io) {
            av_free(buf);
            Fail("out of memory");
        }
        m_ctx->pb = m_io;
        m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    ~Muxer() {
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
        avformat_free_context(m_ctx);
    }
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    AVFormatContext* Ctx() { return m_ctx; }

    AVStream* AddStream(AVCodecContext* enc) {
        AVStream* st = avformat_new_stream(m_ctx, nullptr);
        if (!st) Fail("no stream");
        Check(avcodec_parameters_from_context(st->codecpar, enc), "stream parameters");
#if LIBAVCODEC_VERSION_INT < AV_VERSION_INT(60, 31, 100)
        // The encoder's figures for the container (the video's buffer size and rates): newer
        // libraries carry them over with the parameters above.
        for (int i = 0; i < enc->nb_coded_side_data; ++i) {
            const AVPacketSideData& data = enc->coded_side_data[i];
            std::uint8_t* copy = av_stream_new_side_data(st, data.type, data.size);
            if (!copy) Fail("out of memory");
            std::memcpy(copy, data.data, data.size);
        }
#endif
        st->time_base = enc->time_base;
        return st;
    }

    void Begin() { Check(avformat_write_header(m_ctx, nullptr), "container header"); }

    // Sends a frame (null: flush) and writes every packet the encoder gives back.
    void Encode(AVCodecContext* enc, AVStream* st, AVFrame* frame) {
        Check(avcodec_send_frame(enc, frame), "encoder input");
        PacketPtr pkt(av_packet_alloc());
        if (!pkt) Fail("out of memory");
        for (;;) {
            const int r = avcodec_receive_packet(enc, pkt.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            Check(r, "encoder output");
            av_packet_rescale_ts(pkt.get(), enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            Check(av_interleaved_write_frame(m_ctx, pkt.get()), "container write");
        }
    }

    Bytes End() {
        Check(av_write_trailer(m_ctx), "container trailer");
        avio_flush(m_io);
        return std::move(m_file.data);
    }

private:
    AVFormatContext* m_ctx = nullptr;
    AVIOContext* m_io = nullptr;
    MemoryFile m_file;
};

CodecPtr OpenAudioEncoder(const AVCodec* codec, const PcmAudio& audio, AVSampleFormat fmt, int kbps, bool global) {
    if (audio.channels < 1 || audio.channels > 2) Fail("audio must have one or two channels");
    if (audio.sampleRate != 32000 && audio.sampleRate != 44100 && audio.sampleRate != 48000)
        Fail("audio sample rate must be 32000, 44100 or 48000 Hz");
    if (audio.samples.size() % audio.channels) Fail("audio samples do not fill whole frames");
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c) Fail("out of memory");
    c->sample_fmt = fmt;
    c->sample_rate = audio.sampleRate;
    av_channel_layout_default(&c->ch_layout, audio.channels);
    c->bit_rate = static_cast<std::int64_t>(kbps) * 1000;
    c->time_base = {1, audio.sampleRate};
    if (global) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c.get(), codec, nullptr), "audio encoder");
    return c;
}

// Feeds the whole PCM in encoder-sized frames (the last one zero-padded).
void EncodeAudio(Muxer& mux, AVCodecContext* enc, AVStream* st, const PcmAudio& audio) {
    FramePtr frame(av_frame_alloc());
    if (!frame) Fail("out of memory");
    const int perFrame = enc->frame_size > 0 ? enc->frame_size : 1152;
    const std::size_t total = audio.samples.size() / audio.channels;
    const bool planar = av_sample_fmt_is_planar(enc->sample_fmt);
    for (std::size_t start = 0; start < total; start += perFrame) {
        frame->nb_samples = perFrame;
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        Check(av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout), "channel layout");
        Check(av_frame_get_buffer(frame.get(), 0), "audio frame");
        for (int i = 0; i < perFrame; ++i) {
            for (int c = 0; c < audio.channels; ++c) {
                const std::size_t at = start + i;
                const std::int16_t s = at < total ? audio.samples[at * audio.channels + c] : 0;
                if (planar)
                    reinterpret_cast<std::int16_t*>(frame->data[c])[i] = s;
                else
                    reinterpret_cast<std::int16_t*>(frame->data[0])[i * audio.channels + c] = s;
            }
        }
        frame->pts = static_cast<std::int64_t>(start);
        mux.Encode(enc, st, frame.get());
        av_frame_unref(frame.get());
    }
}

}  // namespace

Bytes EncodeMp3(const PcmAudio& audio, int kbps) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec) Fail("FFmpeg has no MP3 encoder (libmp3lame)");
    Muxer mux("mp3");
    CodecPtr enc = OpenAudioEncoder(codec, audio, AV_SAMPLE_FMT_S16P, kbps, false);
    AVStream* st = mux.AddStream(enc.get());
    mux.Begin();
    EncodeAudio(mux, enc.get(), st, audio);
    mux.Encode(enc.get(), st, nullptr);
    return mux.End();
}

bool WriteMp3(const std::string& hostPath, const PcmAudio& audio, int kbps) {
    return WriteFile(hostPath, EncodeMp3(audio, kbps));
}

Bytes EncodeVideo(const VideoDesc& video) {
    if (video.width <= 0 || video.height <= 0 || video.width % 2 || video.height % 2 || video.width > 4096 ||
        video.height > 4096)
        Fail("video size must be even and at most 4096");
    if (video.fps != 24 && video.fps != 25 && video.fps != 30 && video.fps != 50 && video.fps != 60)
        Fail("video frame rate must be 24, 25, 30, 50 or 60");
    if (video.frames.empty()) Fail("a video needs at least one frame");
    for (const Picture& p : video.frames) {
        CheckPicture(p, "video frame");
        if (p.width != video.width || p.height != video.height) Fail("a video frame differs from the video size");
    }

    Muxer mux("mpeg");
    const bool global = mux.Ctx()->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vcodec) Fail("FFmpeg has no MPEG-1 video encoder");
    CodecPtr venc(avcodec_alloc_context3(vcodec));
    if (!venc) Fail("out of memory");
    venc->width = video.width;
    venc->height = video.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    venc->time_base = {1, video.fps};
    venc->framerate = {video.fps, 1};
    venc->gop_size = 12;
    venc->max_b_frames = 0;
    venc->bit_rate = std::max<std::int64_t>(400000, static_cast<std::int64_t>(video.width) * video.height * video.fps / 4);
    // The decoder's buffer the stream is made for, which the container is laid out by: a
    // second at the mean rate (at most what the sequence header can declare), filled at up to
    // twice that rate.
    venc->rc_max_rate = venc->bit_rate * 2;
    venc->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(venc->bit_rate, 1023 * 16384));
    if (global) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(venc.get(), vcodec, nullptr), "video encoder");
    AVStream* vst = mux.AddStream(venc.get());

    CodecPtr aenc;
    AVStream* ast = nullptr;
    if (!video.audio.samples.empty()) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!acodec) Fail("FFmpeg has no MP2 encoder");
        aenc = OpenAudioEncoder(acodec, video.audio, AV_SAMPLE_FMT_S16, 192, global);
        ast = mux.AddStream(aenc.get());
    }
    mux.Begin();

    SwsContext* sws = sws_getContext(video.width, video.height, AV_PIX_FMT_RGB24, video.width, video.height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) Fail("no colour converter");
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> swsOwner(sws, sws_freeContext);
    FramePtr frame(av_frame_alloc());
    if (!frame) Fail("out of memory");
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video.width;
    frame->height = video.height;
    Check(av_frame_get_buffer(frame.get(), 0), "video frame");

    // Sound first when present: the program stream interleaves by time either way.
    if (aenc) {
        EncodeAudio(mux, aenc.get(), ast, video.audio);
        mux.Encode(aenc.get(), ast, nullptr);
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(video.width) * video.height * 3);
    for (std::size_t i = 0; i < video.frames.size(); ++i) {
        const Picture& p = video.frames[i];
        for (std::size_t k = 0; k < p.pixels.size(); ++k) {
            rgb[k * 3] = p.pixels[k].r;
            rgb[k * 3 + 1] = p.pixels[k].g;
            rgb[k * 3 + 2] = p.pixels[k].b;
        }
        Check(av_frame_make_writable(frame.get()), "video frame");
        const std::uint8_t* src[1] = {rgb.data()};
        const int srcStride[1] = {video.width * 3};
        sws_scale(sws, src, srcStride, 0, video.height, frame->data, frame->linesize);
        frame->pts = i < video.frameTimes.size() ? video.frameTimes[i] : static_cast<std::int64_t>(i);
        mux.Encode(venc.get(), vst, frame.get());
    }
    mux.Encode(venc.get(), vst, nullptr);
    return mux.End();
}

bool WriteVideo(const std::string& hostPath, const VideoDesc& video) {
    return WriteFile(hostPath, EncodeVideo(video));
}

}  // namespace kt

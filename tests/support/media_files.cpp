#include "support/media_files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

struct Output {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* audio = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* audioStream = nullptr;
    AVStream* videoStream = nullptr;
    AVPacket* packet = nullptr;

    ~Output() {
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        av_packet_free(&packet);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }
};

bool Drain(Output& o, AVCodecContext* ctx, AVStream* st, AVFrame* frame) {
    if (avcodec_send_frame(ctx, frame) < 0) return false;
    for (;;) {
        int r = avcodec_receive_packet(ctx, o.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The MP3 encoder stamps its first packets before zero (its start-up delay); keeping
        // every stamp at or above zero keeps the containers from shifting the pictures.
        if (ctx->initial_padding > 0) {
            if (o.packet->pts != AV_NOPTS_VALUE) o.packet->pts += ctx->initial_padding;
            if (o.packet->dts != AV_NOPTS_VALUE) o.packet->dts += ctx->initial_padding;
        }
        av_packet_rescale_ts(o.packet, ctx->time_base, st->time_base);
        o.packet->stream_index = st->index;
        if (av_interleaved_write_frame(o.fmt, o.packet) < 0) return false;
    }
}

bool AddAudio(Output& o) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
    if (!codec) return false;
    o.audio = avcodec_alloc_context3(codec);
    o.audio->sample_rate = 44100;
    o.audio->sample_fmt = AV_SAMPLE_FMT_S16P;
    o.audio->bit_rate = 64000;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&o.audio->ch_layout, &mono);
    o.audio->time_base = AVRational{1, 44100};
    if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(o.audio, codec, nullptr) < 0) return false;
    o.audioStream = avformat_new_stream(o.fmt, nullptr);
    if (!o.audioStream) return false;
    o.audioStream->time_base = o.audio->time_base;
    return avcodec_parameters_from_context(o.audioStream->codecpar, o.audio) >= 0;
}

bool AddVideo(Output& o, const MediaSpec& spec) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return false;
    o.video = avcodec_alloc_context3(codec);
    o.video->width = spec.width;
    o.video->height = spec.height;
    o.video->pix_fmt = AV_PIX_FMT_YUV420P;
    o.video->time_base = AVRational{1, spec.fps};
    o.video->framerate = AVRational{spec.fps, 1};
    o.video->gop_size = 1;
    o.video->bit_rate = 400000;
    if (o.fmt->oformat->flags & AVFMT_GLOBALHEADER) o.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(o.video, codec, nullptr) < 0) return false;
    o.videoStream = avformat_new_stream(o.fmt, nullptr);
    if (!o.videoStream) return false;
    o.videoStream->time_base = o.video->time_base;
    o.videoStream->avg_frame_rate = o.video->framerate;
    return avcodec_parameters_from_context(o.videoStream->codecpar, o.video) >= 0;
}

bool WriteTone(Output& o, const MediaSpec& spec) {
    AVFrame* frame = av_frame_alloc();
    bool ok = true;
    const int total = int(std::int64_t(spec.toneMs) * 44100 / 1000);
    const int chunk = o.audio->frame_size > 0 ? o.audio->frame_size : 1152;
    for (int pos = 0; ok && pos < total; pos += chunk) {
        av_frame_unref(frame);
        frame->nb_samples = chunk;
        frame->format = o.audio->sample_fmt;
        frame->sample_rate = 44100;
        av_channel_layout_copy(&frame->ch_layout, &o.audio->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0) {
            ok = false;
            break;
        }
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        for (int i = 0; i < chunk; ++i) {
            int n = pos + i;
            samples[i] = n < total ? std::int16_t(12000 * std::sin(2 * M_PI * spec.toneHz * n / 44100.0)) : 0;
        }
        frame->pts = pos;
        ok = Drain(o, o.audio, o.audioStream, frame);
    }
    av_frame_free(&frame);
    return ok && Drain(o, o.audio, o.audioStream, nullptr);
}

bool WriteFrames(Output& o, const MediaSpec& spec) {
    SwsContext* sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    AVFrame* frame = av_frame_alloc();
    std::vector<std::uint8_t> rgb(std::size_t(spec.width) * spec.height * 3);
    bool ok = sws && frame;
    for (std::size_t i = 0; ok && i < spec.frames.size(); ++i) {
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = spec.width;
        frame->height = spec.height;
        if (av_frame_get_buffer(frame, 0) < 0) {
            ok = false;
            break;
        }
        std::uint32_t c = spec.frames[i];
        for (std::size_t p = 0; p < rgb.size(); p += 3) {
            rgb[p] = std::uint8_t(c >> 16);
            rgb[p + 1] = std::uint8_t(c >> 8);
            rgb[p + 2] = std::uint8_t(c);
        }
        const std::uint8_t* src[1] = {rgb.data()};
        int stride[1] = {spec.width * 3};
        sws_scale(sws, src, stride, 0, spec.height, frame->data, frame->linesize);
        frame->pts = std::int64_t(i);
        ok = Drain(o, o.video, o.videoStream, frame);
    }
    av_frame_free(&frame);
    sws_freeContext(sws);
    return ok && Drain(o, o.video, o.videoStream, nullptr);
}

bool Write(const std::string& path, const char* container, const MediaSpec& spec) {
    Output o;
    if (avformat_alloc_output_context2(&o.fmt, nullptr, container, path.c_str()) < 0) return false;
    o.packet = av_packet_alloc();
    if (!spec.frames.empty() && !AddVideo(o, spec)) return false;
    if (spec.toneMs > 0 && !AddAudio(o)) return false;
    if (!o.audio && !o.video) return false;
    if (avio_open(&o.fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(o.fmt, nullptr) < 0) return false;
    if (o.video && !WriteFrames(o, spec)) return false;
    if (o.audio && !WriteTone(o, spec)) return false;
    return av_write_trailer(o.fmt) == 0;
}

}  // namespace

bool WriteMp3(const std::string& path, const MediaSpec& spec) {
    if (!spec.frames.empty() || spec.toneMs <= 0) return false;
    return Write(path, "mp3", spec);
}

bool WriteMovie(const std::string& path, const MediaSpec& spec) {
    if (spec.frames.empty()) return false;
    return Write(path, "avi", spec);
}

MediaTempDir::MediaTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmedia-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) m_path = made;
}

MediaTempDir::~MediaTempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

}  // namespace testsupport

/*
 * Demuxes a media file with FFmpeg and turns its best audio and video streams into chunks of
 * fixed-format sound and 16-bit pictures. Open sets up the container and the decoders, then the
 * caller pulls items with Next, which feeds packets to the decoders until the pending queue holds
 * something. The two converters fill that queue, and their running counts of samples and frames
 * place the output in time. Close and SeekToStart reset the queue and the counts together, because
 * stale entries would carry positions of the earlier pass.
 */
#include "av_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/files.h"
#include "platform/win.h"

namespace plat::dshow {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// 8-bit channels to a 16-bit pixel by truncation, the way every other 16-bit conversion of
// the platform does it, so a movie's colours match what the game draws beside it.
std::uint16_t Pack(PixelLayout layout, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // For r 255, g 128, b 8 this gives 31, 32 and 1, packed as 0xFC01. The 555 form below keeps
    // five bits of green and leaves the top bit clear: 0x7E01.
    if (layout == PixelLayout::Rgb565) return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// FFmpeg's complaints about a damaged file ("Header missing") are the engine's business,
// not the player's: they go to the debug log with the game's own traces instead of the
// terminal. Its chatter about guessed formats stays out altogether. Decoding threads log
// too, so the line is put together here and written in one piece.
void LogToDebugSink(void* avClass, int level, const char* format, va_list args) {
    // FFmpeg's level numbers rise as messages matter less, so this drops warnings and everything
    // milder.
    if (level > AV_LOG_ERROR) return;
    // FFmpeg keeps here whether the next text starts a new line and needs a prefix. It must
    // outlive the call, and one per thread keeps threads from disturbing each other's lines.
    static thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(avClass, level, format, args, line, int(sizeof line), &printPrefix);
    if (line[0]) OutputDebugString(("FFmpeg: " + Utf8ToGbk(line)).c_str());
}

}  // namespace

AvFile::~AvFile() { Close(); }

// Fills `s` as the last step, so a failure leaves it as it was, with no decoder, and HasAudio or
// HasVideo stays false.
bool AvFile::OpenStream(Stream& s, int type) {
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(m_fmt, AVMediaType(type), -1, -1, &codec, 0);
    if (index < 0 || !codec) return false;
    AVStream* st = m_fmt->streams[index];
    // A cover picture inside a music file is not a video.
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return false;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return false;
    }
    if (type == AVMEDIA_TYPE_VIDEO && (ctx->width <= 0 || ctx->height <= 0)) {
        avcodec_free_context(&ctx);
        return false;
    }
    s.index = index;
    s.ctx = ctx;
    s.drained = false;
    return true;
}

// Works on a stream that was never opened too: FFmpeg accepts a null context here, and sets the
// pointer to null after freeing.
void AvFile::FreeStream(Stream& s) {
    avcodec_free_context(&s.ctx);
    s.index = -1;
    s.drained = false;
}

bool AvFile::Open(const std::string& hostPath, std::string* error) {
    static std::once_flag quiet;
    // The log callback is global to FFmpeg, so one installation serves every AvFile.
    std::call_once(quiet, [] { av_log_set_callback(&LogToDebugSink); });
    Close();
    if (avformat_open_input(&m_fmt, hostPath.c_str(), nullptr, nullptr) < 0) {
        m_fmt = nullptr;
        SetError(error, "cannot open or recognise the file");
        return false;
    }
    if (avformat_find_stream_info(m_fmt, nullptr) < 0) {
        SetError(error, "cannot read the streams of the file");
        Close();
        return false;
    }
    // Either stream may be missing, so the results are ignored here and the test below fails only
    // when both are.
    OpenStream(m_audio, AVMEDIA_TYPE_AUDIO);
    OpenStream(m_video, AVMEDIA_TYPE_VIDEO);
    if (!HasAudio() && !HasVideo()) {
        SetError(error, "the file holds no sound or picture that can be decoded");
        Close();
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        SetError(error, "out of memory");
        Close();
        return false;
    }
    return true;
}

// Also cleans up after a failed or half-finished Open, so it must cope with members that are still
// null. The pixel layout is kept for the next file.
void AvFile::Close() {
    FreeStream(m_audio);
    FreeStream(m_video);
    if (m_fmt) avformat_close_input(&m_fmt);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    swr_free(&m_swr);
    sws_freeContext(m_sws);
    m_sws = nullptr;
    m_swsFormat = -1;
    m_demuxEnd = false;
    m_samplesOut = 0;
    m_framesOut = 0;
    m_pending.clear();
}

int AvFile::Width() const { return m_video.ctx ? m_video.ctx->width : 0; }
int AvFile::Height() const { return m_video.ctx ? m_video.ctx->height : 0; }

std::int64_t AvFile::DurationMs() const {
    if (!m_fmt || m_fmt->duration == AV_NOPTS_VALUE || m_fmt->duration < 0) return 0;
    // The duration is in microseconds, so this divides by 1000 and drops the rest: 1999999 gives
    // 1999.
    return m_fmt->duration / (AV_TIME_BASE / 1000);
}

// Tries the average rate, then the stream's base rate, then falls back to 40 ms, which is 25
// pictures a second. The division rounds to nearest: 30000/1001 gives 1016000 / 30000 = 33. The
// lower bound of 1 keeps counted time stamps moving at very high rates.
std::int64_t AvFile::FrameDurationMs() const {
    if (!m_video.ctx) return 0;
    AVRational rate = m_fmt->streams[m_video.index]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = m_fmt->streams[m_video.index]->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return 40;
    return std::max<std::int64_t>(1, (1000LL * rate.den + rate.num / 2) / rate.num);
}

// Applies to pictures converted from now on; those already queued keep the layout they were packed
// with.
void AvFile::SetPixelLayout(PixelLayout layout) { m_layout = layout; }

void AvFile::ConvertAudio(AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels > 0         ? frame->ch_layout.nb_channels
                         : m_audio.ctx->ch_layout.nb_channels > 0 ? m_audio.ctx->ch_layout.nb_channels
                                                                  : 1;
    // Frames may change their channels, rate or sample format midway (joined or damaged
    // files): the resampler reads as many planes as it was made for, so it is made anew,
    // after what it still holds of the old part has come out.
    if (m_swr && (channels != m_swrChannels || frame->sample_rate != m_swrRate || frame->format != m_swrFormat)) {
        FlushAudio();
        swr_free(&m_swr);
    }
    if (!m_swr) {
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{};
        // A frame without a channel layout gets FFmpeg's default one for the channel count.
        if (frame->ch_layout.nb_channels > 0) av_channel_layout_copy(&in, &frame->ch_layout);
        else av_channel_layout_default(&in, channels);
        int ok = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_S16, kOutRate, &in, AVSampleFormat(frame->format),
                                     frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (ok < 0 || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return;
        }
        m_swrChannels = channels;
        m_swrRate = frame->sample_rate;
        m_swrFormat = frame->format;
    }
    // An upper bound that includes samples the resampler still holds. The buffer is cut to the
    // real count after the conversion.
    int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity <= 0) return;
    AudioChunk chunk;
    chunk.samples.resize(std::size_t(capacity) * kOutChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
    int got = swr_convert(m_swr, &out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                          frame->nb_samples);
    // Zero is normal while the resampler is still gathering input; those samples come out with a
    // later call.
    if (got <= 0) return;
    chunk.samples.resize(std::size_t(got) * kOutChannels);
    // Positions count output sample frames, not file time stamps, so chunks join without gaps:
    // after a first chunk of 1024, the next starts at 1024.
    chunk.firstSample = m_samplesOut;
    m_samplesOut += got;
    m_pending.push_back(Pending{Item::Audio, std::move(chunk), {}});
}

// Null input makes the resampler give up its held tail, which is queued as an ordinary chunk. It
// has to run before the resampler is freed, or the end of the sound is lost.
void AvFile::FlushAudio() {
    if (!m_swr) return;
    int capacity = swr_get_out_samples(m_swr, 0);
    if (capacity <= 0) return;
    AudioChunk chunk;
    chunk.samples.resize(std::size_t(capacity) * kOutChannels);
    auto* out = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
    int got = swr_convert(m_swr, &out, capacity, nullptr, 0);
    if (got <= 0) return;
    chunk.samples.resize(std::size_t(got) * kOutChannels);
    chunk.firstSample = m_samplesOut;
    m_samplesOut += got;
    m_pending.push_back(Pending{Item::Audio, std::move(chunk), {}});
}

void AvFile::ConvertVideo(AVFrame* frame) {
    const int w = frame->width, h = frame->height;
    if (w <= 0 || h <= 0) return;
    // Source and target sizes are equal, so the scaler changes just the pixel format. It depends
    // on size and format and is rebuilt when one of them changes.
    if (!m_sws || w != m_swsWidth || h != m_swsHeight || frame->format != m_swsFormat) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                               nullptr, nullptr);
        m_swsWidth = w;
        m_swsHeight = h;
        m_swsFormat = frame->format;
        if (!m_sws) return;
    }
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    std::uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding, which the plain i * 3 indexing below relies on.
    int stride[4] = {w * 3, 0, 0, 0};
    if (sws_scale(m_sws, frame->data, frame->linesize, 0, h, dst, stride) != h) return;

    VideoFrame out;
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * h);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = Pack(m_layout, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);

    const AVStream* st = m_fmt->streams[m_video.index];
    std::int64_t pts = frame->best_effort_timestamp;
    // Without a time stamp the picture is placed by its number: with ten before it at 40 ms, it
    // stands at 400 ms.
    if (pts == AV_NOPTS_VALUE) {
        out.ptsMs = m_framesOut * FrameDurationMs();
    } else {
        // Some streams start above zero. With a 1/90000 time base, start 9000 and stamp 12600,
        // 3600 ticks remain, which is 40 ms.
        if (st->start_time != AV_NOPTS_VALUE) pts -= st->start_time;
        out.ptsMs = std::max<std::int64_t>(0, av_rescale_q(pts, st->time_base, AVRational{1, 1000}));
    }
    ++m_framesOut;
    m_pending.push_back(Pending{Item::Video, {}, std::move(out)});
}

// One packet may yield no frame or several, so this reads until the decoder has nothing more to
// give. Both streams share m_frame, which is released before the next read.
void AvFile::ReceiveFrames(Stream& s) {
    while (avcodec_receive_frame(s.ctx, m_frame) == 0) {
        if (&s == &m_audio) ConvertAudio(m_frame);
        else ConvertVideo(m_frame);
        av_frame_unref(m_frame);
    }
}

AvFile::Item AvFile::Next(AudioChunk& audio, VideoFrame& video) {
    while (m_pending.empty()) {
        if (!m_fmt) return Item::End;
        if (m_demuxEnd) return Item::End;
        if (av_read_frame(m_fmt, m_packet) < 0) {
            // End of the file (or a read error, which ends it just the same): drain both decoders.
            m_demuxEnd = true;
            // A null packet tells a decoder that no more input comes, so it hands out the frames
            // it kept back. The resampler is flushed after this loop because the drained audio
            // still passes through it.
            for (Stream* s : {&m_audio, &m_video}) {
                if (!s->ctx || s->drained) continue;
                avcodec_send_packet(s->ctx, nullptr);
                ReceiveFrames(*s);
                s->drained = true;
            }
            FlushAudio();
            continue;
        }
        Stream* s = nullptr;
        // Packets of other streams match neither index and are simply released.
        if (m_packet->stream_index == m_audio.index && m_audio.ctx) s = &m_audio;
        else if (m_packet->stream_index == m_video.index && m_video.ctx) s = &m_video;
        // A damaged packet is skipped; the decoder picks up again at the next good one.
        if (s && avcodec_send_packet(s->ctx, m_packet) == 0) ReceiveFrames(*s);
        av_packet_unref(m_packet);
    }
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    // Just the output matching the returned kind is written; the other argument keeps its
    // contents.
    if (p.kind == Item::Audio) audio = std::move(p.audio);
    else video = std::move(p.video);
    return p.kind;
}

// The start is the container's own first time stamp, which need not be zero. The first call asks
// for a position at or before it, the second is a fallback. If both fail, nothing has been reset.
bool AvFile::SeekToStart() {
    if (!m_fmt) return false;
    std::int64_t start = m_fmt->start_time != AV_NOPTS_VALUE ? m_fmt->start_time : 0;
    if (avformat_seek_file(m_fmt, -1, INT64_MIN, start, start, 0) < 0 &&
        av_seek_frame(m_fmt, -1, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    for (Stream* s : {&m_audio, &m_video}) {
        // Besides dropping old frames, this takes a decoder out of its drained state; without it,
        // a file played to the end would accept no new packets.
        if (s->ctx) avcodec_flush_buffers(s->ctx);
        s->drained = false;
    }
    // Samples still held for resampling belong to the old position.
    swr_free(&m_swr);
    m_pending.clear();
    m_demuxEnd = false;
    m_samplesOut = 0;
    m_framesOut = 0;
    return true;
}

}  // namespace plat::dshow

// Stream voices: a queue of PCM that a decoder fills and the mixer drains, for sound that
// arrives as it is decoded (the media player) rather than through a DirectSound buffer.
#include <algorithm>
#include <atomic>
#include <vector>

#include "mixer.h"
#include "platform/dsound.h"

namespace plat::audio {
namespace {

// Holds decoded PCM in a ring of whole frames: a decoder adds at the tail through Write, and the
// mixer takes from the head in MixInto, resampling to the output rate. The cursor (m_read,
// m_queued, m_frac) is guarded by the mixer's lock. Public calls that touch it go through Sync,
// which first lets the null device play up to the present, while Active and MixInto run with the
// lock already held and must not take it again.
class StreamVoice final : public Stream, public Voice {
public:
    StreamVoice(const PcmFormat& fmt, DWORD capacityFrames)
        : m_fmt(fmt), m_load(LoadFrameFor(fmt)), m_ring(size_t(capacityFrames) * fmt.align), m_capFrames(capacityFrames) {
        // AcquireDevice locks the mixer's mutex itself, and that mutex is not recursive, so it
        // must finish before Sync.
        Mixer::Get().AcquireDevice();
        auto lock = Mixer::Get().Sync();
        Mixer::Get().Add(this);
    }
    ~StreamVoice() override {
        {
            auto lock = Mixer::Get().Sync();
            // The lock must be let go after this, as ReleaseDevice takes it too.
            Mixer::Get().Remove(this);
        }
        Mixer::Get().ReleaseDevice();
    }

    DWORD Write(const void* data, DWORD bytes) override {
        if (!data) return 0;
        auto lock = Mixer::Get().Sync();
        DWORD frames = bytes / m_fmt.align;
        DWORD room = m_capFrames - m_queued;
        if (frames > room) frames = room;
        const BYTE* src = static_cast<const BYTE*>(data);
        DWORD at = (m_read + m_queued) % m_capFrames;
        for (DWORD done = 0; done < frames;) {
            // A run stops at the ring's end and the rest wraps: with capacity 8, m_read 6 and 1
            // queued, 4 new frames go to slot 7, then slots 0 to 2.
            DWORD run = std::min(frames - done, m_capFrames - at);
            std::copy(src + size_t(done) * m_fmt.align, src + size_t(done + run) * m_fmt.align,
                      m_ring.begin() + ptrdiff_t(size_t(at) * m_fmt.align));
            done += run;
            at = (at + run) % m_capFrames;
        }
        m_queued += frames;
        return frames * m_fmt.align;
    }
    DWORD Queued() const override {
        auto lock = Mixer::Get().Sync();
        return m_queued * m_fmt.align;
    }
    DWORD Capacity() const override { return m_capFrames * m_fmt.align; }
    void Clear() override {
        auto lock = Mixer::Get().Sync();
        m_queued = 0;
        m_frac = 0;
    }
    void SetPaused(bool paused) override {
        auto lock = Mixer::Get().Sync();
        m_paused = paused;
    }
    void SetVolume(LONG volume) override {
        auto lock = Mixer::Get().Sync();
        m_gain = GainOfVolume(volume);
    }
    ULONGLONG PlayedBytes() const override {
        auto lock = Mixer::Get().Sync();
        return m_played;
    }

    bool Active() const override { return !m_paused && m_queued > 0; }
    void MixInto(float* acc, DWORD frames) override {
        if (m_paused || m_queued == 0) return;
        m_step.Set(m_fmt.rate, Mixer::Get().Rate());
        for (DWORD i = 0; i < frames && m_queued > 0; ++i) {
            // The last queued frame is blended with itself, since the slot after it holds stale
            // data.
            DWORD next = m_queued > 1 ? (m_read + 1) % m_capFrames : m_read;
            float l0, r0, l1, r1;
            m_load(&m_ring[size_t(m_read) * m_fmt.align], &l0, &r0);
            m_load(&m_ring[size_t(next) * m_fmt.align], &l1, &r1);
            float f = Fraction(m_frac);
            acc[2 * i] += (l0 + (l1 - l0) * f) * m_gain;
            acc[2 * i + 1] += (r0 + (r1 - r0) * f) * m_gain;
            m_frac += m_step.whole;
            // Carries the division's remainder: 44100 Hz into 48000 leaves 9600 of 48000, so each
            // fifth frame moves m_frac one unit further.
            m_step.rest += m_step.remainder;
            if (m_step.rest >= m_step.divisor) {
                m_step.rest -= m_step.divisor;
                ++m_frac;
            }
            DWORD whole = DWORD(m_frac >> 32);
            m_frac &= 0xFFFFFFFFull;
            // A step can pass the end of the queue (88200 Hz into 44100 moves two frames with one
            // left); unclamped, m_queued would wrap below zero.
            if (whole > m_queued) whole = m_queued;
            m_read = (m_read + whole) % m_capFrames;
            m_queued -= whole;
            m_played += uint64_t(whole) * m_fmt.align;
        }
    }

private:
    PcmFormat m_fmt;
    LoadFrameFn m_load;
    std::vector<BYTE> m_ring;
    DWORD m_capFrames;
    DWORD m_read = 0;
    DWORD m_queued = 0;
    uint64_t m_frac = 0;
    Step m_step;
    uint64_t m_played = 0;
    bool m_paused = false;
    float m_gain = 1.0f;
};

}  // namespace

std::unique_ptr<Stream> OpenStream(const WAVEFORMATEX& format, DWORD capacityBytes) {
    PcmFormat f;
    if (!ParsePcmFormat(&format, &f)) return nullptr;
    // Bytes beyond the last whole frame are dropped: 4099 bytes at 4 per frame give 1024 frames.
    DWORD frames = capacityBytes / f.align;
    if (frames < 2) return nullptr;
    return std::make_unique<StreamVoice>(f, frames);
}

}  // namespace plat::audio

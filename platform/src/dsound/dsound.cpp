// DirectSound objects over the software mixer: the device object, the primary buffer (the
// master volume and the format asked of the device) and secondary buffers, which are the
// mixer's voices and carry their notification interface.
#include "platform/dsound.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "mixer.h"

namespace plat::audio {
namespace {

// Implements the DirectSound calls on top of one shared Mixer. DirectSoundCreate hands out a
// device object, whose CreateSoundBuffer makes either a primary buffer, which passes master volume
// and format to the mixer, or a secondary buffer, which is added to the mixer as a voice. Sound is
// pulled through MixInto, which adds resampled frames to an accumulator, moves the play position
// and sets the events it went past. Interface calls and mixing share that position, the flags and
// the gains, so secondary buffer methods take the mixer's Sync guard before touching them. The
// last Release takes the voice out of the mixer before deleting it.
constexpr GUID kIID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// How far the write cursor runs ahead of the play cursor.
constexpr DWORD kWriteLeadMs = 15;

// Adds up to n output frames of a buffer into acc, linearly resampled, from the 32.32
// position pos. Stops at the end of a one-shot buffer (ended). moved: source frames the
// position went forward, wraps included.
template <int Bits, int Channels>
DWORD MixBuffer(const BYTE* data, DWORD frames, bool loop, uint64_t& pos, Step& step, float gl, float gr,
                float* acc, DWORD n, uint64_t& moved, bool& ended) {
    constexpr DWORD align = Bits / 8 * Channels;
    // The caller must not pass zero frames: end would be 0 and the wrap below divides by it.
    // MixInto returns early in that case.
    const uint64_t end = uint64_t(frames) << 32;
    const DWORD startFrame = DWORD(pos >> 32);
    uint64_t wraps = 0;
    DWORD i = 0;
    while (i < n) {
        DWORD i0 = DWORD(pos >> 32);
        // The neighbour to blend with: past the last frame a looping buffer blends into frame 0,
        // while a one-shot buffer repeats its last frame instead of reading beyond the data.
        DWORD i1 = i0 + 1 < frames ? i0 + 1 : (loop ? 0 : i0);
        float l0, r0, l1, r1;
        LoadFrame<Bits, Channels>(data + size_t(i0) * align, &l0, &r0);
        LoadFrame<Bits, Channels>(data + size_t(i1) * align, &l1, &r1);
        float f = Fraction(pos);
        // Adds rather than assigns, so several voices can share one accumulator.
        acc[2 * i] += (l0 + (l1 - l0) * f) * gl;
        acc[2 * i + 1] += (r0 + (r1 - r0) * f) * gr;
        ++i;
        pos += step.whole;
        // The part of the step too small for 32 fraction bits gathers in rest and is paid out as
        // one unit of pos. With remainder 1 and divisor 3, every third output frame gets the extra
        // unit, so the pitch does not drift.
        step.rest += step.remainder;
        if (step.rest >= step.divisor) {
            step.rest -= step.divisor;
            ++pos;
        }
        if (pos >= end) {
            if (!loop) {
                ended = true;
                break;
            }
            // A step can be longer than a short buffer, so one step may wrap more than once: with
            // 4 frames, a pos of 9 counts 2 wraps and leaves frame 1.
            wraps += pos / end;
            pos %= end;
        }
    }
    // An ended buffer counts only up to its end, as pos may have overshot: from frame 90 of 100
    // that is 10. When looping, from frame 90 to frame 5 after one wrap gives 100 + 5 - 90 = 15.
    moved = ended ? uint64_t(frames) - startFrame : wraps * frames + (pos >> 32) - startFrame;
    return i;
}

using MixFn = DWORD (*)(const BYTE*, DWORD, bool, uint64_t&, Step&, float, float, float*, DWORD, uint64_t&,
                        bool&);

// Picks the instantiation once per buffer, so the inner loop has no format tests. Whatever is not
// 8 bit is read as 16 bit, so the format must have passed ParsePcmFormat.
MixFn MixFnFor(const PcmFormat& f) {
    if (f.bits == 8) return f.channels == 2 ? &MixBuffer<8, 2> : &MixBuffer<8, 1>;
    return f.channels == 2 ? &MixBuffer<16, 2> : &MixBuffer<16, 1>;
}

// The comparison splits the list in two: with stopEvents true only the DSBPN_OFFSETSTOP entries
// are set, with false only the entries that have a real offset.
void SignalAll(const std::vector<DSBPOSITIONNOTIFY>& notes, bool stopEvents) {
    for (const auto& n : notes)
        if ((n.dwOffset == DSBPN_OFFSETSTOP) == stopEvents && n.hEventNotify) SetEvent(n.hEventNotify);
}

HRESULT CopyFormat(const WAVEFORMATEX& f, LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
    // A null format is a size query and then needs written to put the answer in.
    if (!format) {
        if (!written) return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    // A small destination gets a cut-off structure and still succeeds: size 16 copies the first 16
    // bytes and reports 16.
    DWORD n = size < sizeof(WAVEFORMATEX) ? size : DWORD(sizeof(WAVEFORMATEX));
    std::memcpy(format, &f, n);
    if (written) *written = n;
    return DS_OK;
}

// Reference counting and QueryInterface of an object that has one interface.
template <class Interface, const GUID& Iid>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(riid == Iid || riid == kIID_IUnknown)) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone after the delete.
        ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected, so outside code cannot delete the object and has to go through Release; virtual,
    // so that the delete there runs the derived destructor.
    virtual ~ComObject() = default;

private:
    // Starts at 1: that reference belongs to whoever created the object.
    std::atomic<ULONG> m_refs{1};
};

// ---------------------------------------------------------------- secondary buffer
class SoundBuffer final : public IDirectSoundBuffer, public IDirectSoundNotify, public Voice {
public:
    SoundBuffer(const PcmFormat& fmt, const WAVEFORMATEX& wfx, DWORD flags, DWORD bytes)
        : m_fmt(fmt), m_wfx(wfx), m_flags(flags), m_bytes(bytes), m_frames(bytes / fmt.align),
          m_data(bytes, SilenceByte(fmt)), m_freq(fmt.rate), m_mix(MixFnFor(fmt)) {
        // Only the fixed structure is copied, so any extra bytes that followed the caller's format
        // are not kept and must not be announced.
        m_wfx.cbSize = 0;
        // Worked out anew instead of trusting the caller's field: 22050 Hz with 4 bytes a frame
        // gives 88200.
        m_wfx.nAvgBytesPerSec = fmt.rate * fmt.align;
    }

    // IUnknown (shared by both interfaces)
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Both base interfaces contain an IUnknown, so it is answered through the buffer interface
        // each time; COM identity needs the same pointer on every query.
        if (riid == IID_IDirectSoundBuffer || riid == kIID_IUnknown) {
            *out = static_cast<IDirectSoundBuffer*>(this);
        } else if (riid == IID_IDirectSoundNotify && (m_flags & DSBCAPS_CTRLPOSITIONNOTIFY)) {
            *out = static_cast<IDirectSoundNotify*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            {
                // The voice must leave the mixer under the guard before the memory goes, or a mix
                // could still call into it. The inner block ends the guard before the delete.
                auto lock = Mixer::Get().Sync();
                Mixer::Get().Remove(this);
            }
            delete this;
        }
        return left;
    }

    // IDirectSoundBuffer
    HRESULT GetCaps(LPDSBCAPS caps) override {
        if (!caps) return DSERR_INVALIDPARAM;
        // CreateSoundBuffer strips the hardware location flag, so the reported location is
        // software whatever was asked.
        caps->dwFlags = m_flags | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = m_bytes;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        auto lock = Mixer::Get().Sync();
        if (play) *play = PlayByte();
        if (write) *write = WriteByte();
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
        return CopyFormat(m_wfx, format, size, written);
    }
    HRESULT GetVolume(LPLONG volume) override {
        // A control not asked for at creation is refused before the pointer is even looked at; pan
        // and frequency follow the same rule.
        if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (!volume) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        *volume = m_volume;
        return DS_OK;
    }
    HRESULT GetPan(LPLONG pan) override {
        if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (!pan) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        *pan = m_pan;
        return DS_OK;
    }
    HRESULT GetFrequency(LPDWORD frequency) override {
        if (!(m_flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        if (!frequency) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        *frequency = m_freq;
        return DS_OK;
    }
    HRESULT GetStatus(LPDWORD status) override {
        if (!status) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        DWORD s = 0;
        // m_looping keeps its last value after a stop, so it is reported only while playing.
        if (m_playing) s |= DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0);
        if (m_lost) s |= DSBSTATUS_BUFFERLOST;
        *status = s;
        return DS_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* ptr1, LPDWORD bytes1, LPVOID* ptr2, LPDWORD bytes2,
                 DWORD flags) override {
        if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        if (m_lost) return DSERR_BUFFERLOST;
        // The two flags replace the caller's offset and size, so they have to be applied before
        // the range check.
        if (flags & DSBLOCK_FROMWRITECURSOR) offset = WriteByte();
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = m_bytes;
        if (offset >= m_bytes || bytes == 0 || bytes > m_bytes) return DSERR_INVALIDPARAM;
        // The region may run over the end and continue at the start. In a 1000 byte buffer, 300
        // bytes from offset 900 give 100 bytes here and 200 at the start. Comparing with the room
        // left avoids overflow in offset + bytes.
        DWORD first = bytes <= m_bytes - offset ? bytes : m_bytes - offset;
        *ptr1 = m_data.data() + offset;
        *bytes1 = first;
        if (ptr2) *ptr2 = first < bytes ? m_data.data() : nullptr;
        // Without ptr2 the caller gets just the part up to the end, and the second size is
        // reported as 0.
        if (bytes2) *bytes2 = ptr2 ? bytes - first : 0;
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        auto lock = Mixer::Get().Sync();
        if (m_lost) return DSERR_BUFFERLOST;
        // The position is left alone, so play goes on from where Stop or SetCurrentPosition left
        // it. On a buffer already playing only the loop mode changes.
        m_playing = true;
        m_looping = flags & DSBPLAY_LOOPING;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override {
        auto lock = Mixer::Get().Sync();
        if (position >= m_bytes) return DSERR_INVALIDPARAM;
        // Rounds down to a whole frame and clears the fraction: with 4 byte frames, position 1003
        // becomes frame 250 and reads back as 1000.
        m_pos = uint64_t(position / m_fmt.align) << 32;
        return DS_OK;
    }
    // The format is fixed at creation, since the frame count and the mixing function were derived
    // from it.
    HRESULT SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    HRESULT SetVolume(LONG volume) override {
        if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        m_volume = volume;
        // Volume and pan are folded into the two gains here, since MixInto reads only the gains.
        // Both setters must recompute them.
        StereoGains(m_volume, m_pan, &m_gl, &m_gr);
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override {
        if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        m_pan = pan;
        StereoGains(m_volume, m_pan, &m_gl, &m_gr);
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override {
        if (!(m_flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        // The "original" value is 0 and would fail the range check, so it is translated first.
        // GetFrequency then returns the real rate.
        if (frequency == DSBFREQUENCY_ORIGINAL) frequency = m_fmt.rate;
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        m_freq = frequency;
        return DS_OK;
    }
    HRESULT Stop() override {
        auto lock = Mixer::Get().Sync();
        // Stop events are set only on a change from playing to stopped, so a second Stop, or one
        // after a one-shot buffer has ended, does not set them again.
        if (m_playing) SignalAll(m_notes, true);
        m_playing = false;
        return DS_OK;
    }
    // Lock hands out pointers straight into m_data, so the samples are already in place and there
    // is nothing to copy back.
    HRESULT Unlock(LPVOID ptr1, DWORD bytes1, LPVOID ptr2, DWORD bytes2) override {
        if (!Within(ptr1, bytes1) || (ptr2 && !Within(ptr2, bytes2))) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    HRESULT Restore() override {
        auto lock = Mixer::Get().Sync();
        // On a buffer that was not lost this does nothing, so its samples survive. A restored
        // buffer stays stopped until Play is called.
        if (m_lost) {
            // Lost memory comes back silent; the owner copies its samples in again.
            std::fill(m_data.begin(), m_data.end(), SilenceByte(m_fmt));
            m_lost = false;
        }
        return DS_OK;
    }

    // IDirectSoundNotify
    HRESULT SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override {
        // A count of 0 is valid with a null pointer and clears the list.
        if (count > 0 && !positions) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        if (m_playing) return DSERR_INVALIDCALL;
        // The whole list is checked before the old one is replaced, so one bad offset leaves the
        // earlier notifications in force.
        for (DWORD i = 0; i < count; ++i)
            if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= m_bytes)
                return DSERR_INVALIDPARAM;
        m_notes.assign(positions, positions + count);
        return DS_OK;
    }

    // Voice
    void MixInto(float* acc, DWORD frames) override {
        if (!m_playing || m_lost || m_frames == 0) return;
        // Set on each mix, so a SetFrequency call takes effect from the next block.
        m_step.Set(m_freq, Mixer::Get().Rate());
        // Has to be read before m_mix moves m_pos, because SignalPassed measures from the old
        // position.
        DWORD fromByte = PlayByte();
        uint64_t moved = 0;
        bool ended = false;
        m_mix(m_data.data(), m_frames, m_looping, m_pos, m_step, m_gl, m_gr, acc, frames, moved, ended);
        // Position events are set before the stop events below, and also for the last stretch of a
        // buffer that ends in this block.
        SignalPassed(fromByte, moved * m_fmt.align);
        if (ended) {
            // A one-shot buffer stops at its end and starts from the beginning next time.
            m_playing = false;
            m_pos = 0;
            SignalAll(m_notes, true);
        }
    }
    // Holds the same conditions as the early return in MixInto; the two must stay in step.
    bool Active() const override { return m_playing && !m_lost && m_frames > 0; }
    // Takes no guard itself and sets no stop events. The play position is kept.
    void Lose() override {
        m_lost = true;
        m_playing = false;
    }

private:
    ~SoundBuffer() override = default;

    DWORD PlayByte() const { return DWORD(m_pos >> 32) * m_fmt.align; }
    DWORD WriteByte() const {
        if (!m_playing) return PlayByte();
        // At 22050 Hz with 4 byte frames: 22050 * 15 / 1000 = 330 frames, 1320 bytes. Dividing
        // before multiplying by the frame size keeps the lead on a frame boundary.
        DWORD lead = m_fmt.rate * kWriteLeadMs / 1000 * m_fmt.align;
        // A buffer shorter than the lead gets the largest lead that does not wrap back onto the
        // play cursor, which is the frame just behind it.
        if (lead >= m_bytes) lead = m_bytes - m_fmt.align;
        return (PlayByte() + lead) % m_bytes;
    }
    bool Within(const void* p, DWORD n) const {
        auto* b = static_cast<const BYTE*>(p);
        return b >= m_data.data() && b + n <= m_data.data() + m_data.size();
    }
    // Signals the positions the play cursor went past: distance forward from where it
    // stood is less than how far it moved.
    void SignalPassed(DWORD fromByte, uint64_t movedBytes) {
        if (movedBytes == 0) return;
        for (const auto& n : m_notes) {
            if (n.dwOffset == DSBPN_OFFSETSTOP || !n.hEventNotify) continue;
            // The distance wraps at the buffer end: from byte 900 of 1000 to offset 100 is 200. A
            // move of exactly 200 does not set the event yet; the next move starts there with
            // distance 0 and does.
            DWORD distance = n.dwOffset >= fromByte ? n.dwOffset - fromByte : n.dwOffset + m_bytes - fromByte;
            if (distance < movedBytes) SetEvent(n.hEventNotify);
        }
    }

    std::atomic<ULONG> m_refs{1};
    PcmFormat m_fmt;
    WAVEFORMATEX m_wfx;
    DWORD m_flags;
    DWORD m_bytes;
    DWORD m_frames;
    std::vector<BYTE> m_data;
    DWORD m_freq;
    MixFn m_mix;
    uint64_t m_pos = 0;  // 32.32 fixed point, in frames
    Step m_step;
    bool m_playing = false;
    bool m_looping = false;
    bool m_lost = false;
    LONG m_volume = 0;
    LONG m_pan = 0;
    float m_gl = 1.0f;
    float m_gr = 1.0f;
    std::vector<DSBPOSITIONNOTIFY> m_notes;
};

// ---------------------------------------------------------------- device object and primary buffer
class DirectSoundObject final : public ComObject<IDirectSound, IID_IDirectSound> {
public:
    // Paired with ReleaseDevice in the destructor, so the mixer's device is claimed for as long as
    // this object lives.
    DirectSoundObject() { Mixer::Get().AcquireDevice(); }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
    HRESULT GetCaps(LPDSCAPS caps) override {
        if (!caps) return DSERR_INVALIDPARAM;
        caps->dwFlags = 0;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwPrimaryBuffers = 1;
        // No hardware mixing buffers: secondary buffers are mixed in software.
        caps->dwMaxHwMixingAllBuffers = 0;
        caps->dwFreeHwMixingAllBuffers = 0;
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER* duplicate) override {
        // Nulled so that a caller who ignores the error is not left with a stale pointer.
        if (duplicate) *duplicate = nullptr;
        return DSERR_UNSUPPORTED;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        auto lock = Mixer::Get().Sync();
        // A nonzero result from TakeFailure is returned before anything is checked or stored, so
        // the old level stays.
        if (HRESULT hr = Mixer::Get().TakeFailure(FailPoint::CooperativeLevel)) return hr;
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        m_level = level;
        Mixer::Get().lastLevel = level;
        return DS_OK;
    }
    HRESULT Compact() override { return DS_OK; }
    HRESULT GetSpeakerConfig(LPDWORD config) override {
        if (!config) return DSERR_INVALIDPARAM;
        *config = 4;  // stereo
        return DS_OK;
    }
    // Accepted but not stored: GetSpeakerConfig goes on answering stereo.
    HRESULT SetSpeakerConfig(DWORD) override { return DS_OK; }
    // DirectSoundCreate already returns a ready object.
    HRESULT Initialize(const GUID*) override { return DSERR_ALREADYINITIALIZED; }

    DWORD Level() const { return m_level; }

private:
    ~DirectSoundObject() override { Mixer::Get().ReleaseDevice(); }

    // 0 lies below DSSCL_NORMAL and means no level was set yet, so PrimaryBuffer::SetFormat is
    // refused until SetCooperativeLevel succeeds.
    DWORD m_level = 0;
};

class PrimaryBuffer final : public ComObject<IDirectSoundBuffer, IID_IDirectSoundBuffer> {
public:
    // Holds a reference because SetFormat asks the device object for its level, and the caller may
    // release that object first.
    explicit PrimaryBuffer(DirectSoundObject* ds) : m_ds(ds) { m_ds->AddRef(); }

    HRESULT GetCaps(LPDSBCAPS caps) override {
        if (!caps) return DSERR_INVALIDPARAM;
        caps->dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
        caps->dwBufferBytes = 0;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(LPDWORD play, LPDWORD write) override {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
        auto lock = Mixer::Get().Sync();
        WAVEFORMATEX f{};
        // The format is kept in the mixer, not here, so another primary buffer reports it too.
        // Before one is set, the answer is 16 bit stereo at the mixer's rate: 44100 Hz gives
        // 176400 bytes a second.
        if (Mixer::Get().primarySet) {
            f = Mixer::Get().primaryFormat;
        } else {
            f = {WAVE_FORMAT_PCM, 2, Mixer::Get().Rate(), Mixer::Get().Rate() * 4, 4, 16, 0};
        }
        return CopyFormat(f, format, size, written);
    }
    HRESULT GetVolume(LPLONG volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = m_volume;
        return DS_OK;
    }
    HRESULT GetPan(LPLONG pan) override {
        if (!pan) return DSERR_INVALIDPARAM;
        *pan = 0;
        return DS_OK;
    }
    HRESULT GetFrequency(LPDWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT GetStatus(LPDWORD status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = m_playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override { return DSERR_PRIOLEVELNEEDED; }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        // The primary buffer only ever loops: it is the device running.
        if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
        // Read back only by GetStatus; neither Play nor Stop here touches the mixer or the
        // secondary buffers.
        m_playing = true;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT SetFormat(LPCWAVEFORMATEX format) override {
        auto lock = Mixer::Get().Sync();
        if (HRESULT hr = Mixer::Get().TakeFailure(FailPoint::SetFormat)) return hr;
        // The level is checked before the format, so below DSSCL_PRIORITY even a bad format gets
        // the priority error.
        if (m_ds->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
        PcmFormat f;
        if (!ParsePcmFormat(format, &f)) return DSERR_BADFORMAT;
        // The mix keeps its own rate; the format is what the engine asked for.
        Mixer::Get().primarySet = true;
        // Reached only after the format has parsed, so a refused call leaves the earlier one in
        // place.
        Mixer::Get().primaryFormat = *format;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        auto lock = Mixer::Get().Sync();
        m_volume = volume;
        Mixer::Get().SetMasterVolume(volume);
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override {
        // The range is checked but the value is dropped, which is why GetPan answers 0.
        return (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) ? DSERR_INVALIDPARAM : DS_OK;
    }
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT Stop() override {
        m_playing = false;
        return DS_OK;
    }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
    HRESULT Restore() override { return DS_OK; }

private:
    // May delete the device object, if the caller has already let go of it.
    ~PrimaryBuffer() override { m_ds->Release(); }

    DirectSoundObject* m_ds;
    // Atomic because the status and volume getters read these members without the mixer's guard.
    std::atomic<bool> m_playing{false};
    std::atomic<LONG> m_volume{0};
};

HRESULT DirectSoundObject::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // The size only has to be nonzero; it is not compared with the structure's own size.
    if (!desc || desc->dwSize == 0) return DSERR_INVALIDPARAM;
    Mixer& mixer = Mixer::Get();
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        {
            auto lock = mixer.Sync();
            if (HRESULT hr = mixer.TakeFailure(FailPoint::CreatePrimary)) return hr;
        }
        // A primary buffer is described without size or format; the format comes later through
        // SetFormat.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        *buffer = new PrimaryBuffer(this);
        return DS_OK;
    }
    auto lock = mixer.Sync();
    if (HRESULT hr = mixer.TakeFailure(FailPoint::CreateBuffer)) return hr;
    PcmFormat f;
    if (!ParsePcmFormat(desc->lpwfxFormat, &f)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // Cuts off a trailing partial frame: 1003 bytes with 4 byte frames become 1000. Byte cursors
    // wrap at m_bytes and the mix at m_frames, so the two must agree exactly.
    DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % f.align;
    auto* b = new SoundBuffer(f, *desc->lpwfxFormat, desc->dwFlags & ~DWORD(DSBCAPS_LOCHARDWARE), bytes);
    // Added while the guard taken above is still held, once the buffer is fully built. It starts
    // stopped, so it is silent until Play.
    mixer.Add(b);
    *buffer = b;
    return DS_OK;
}

}  // namespace
}  // namespace plat::audio

HRESULT DirectSoundCreate(const GUID* device, LPDIRECTSOUND* ds, LPUNKNOWN outer) {
    using namespace plat::audio;
    if (!ds) return DSERR_INVALIDPARAM;
    *ds = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    // Only the default device, named by a null GUID, exists here.
    if (device) return DSERR_NODRIVER;
    {
        // The guard covers just this check and ends with the block, before the device object's
        // constructor calls into the mixer.
        auto lock = Mixer::Get().Sync();
        if (HRESULT hr = Mixer::Get().TakeFailure(FailPoint::Create)) return hr;
    }
    *ds = new DirectSoundObject;
    return DS_OK;
}

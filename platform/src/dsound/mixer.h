// The software mixer behind DirectSound and the media player's sound: a list of voices
// rendered into 16-bit stereo, one lock for all voice state, and the device that takes
// the mix (SDL, or the null device that consumes it by the clock).
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audiodev.h"
#include "platform/mmio.h"
#include "platform/win.h"

namespace plat::audio {

// A PCM layout the mixer reads: 8-bit unsigned or 16-bit signed, one or two channels.
struct PcmFormat {
    DWORD rate = 0;
    WORD channels = 0;
    WORD bits = 0;
    WORD align = 0;  // bytes per frame
};
bool ParsePcmFormat(const WAVEFORMATEX* wf, PcmFormat* out);
BYTE SilenceByte(const PcmFormat& f);

// Linear gain of a volume in hundredths of a decibel (0 full, -10000 silent).
float GainOfVolume(LONG volume);
// Left and right gains of a volume and pan.
void StereoGains(LONG volume, LONG pan, float* left, float* right);

// One source frame as left and right samples in 16-bit units (8-bit is unsigned around
// 0x80, 16-bit little-endian signed; mono gives the same sample to both sides).
template <int Bits, int Channels>
inline void LoadFrame(const BYTE* p, float* l, float* r) {
    if constexpr (Bits == 8) {
        *l = float(int(p[0]) - 128) * 256.0f;
        *r = Channels == 2 ? float(int(p[1]) - 128) * 256.0f : *l;
    } else {
        *l = float(int16_t(uint16_t(p[0] | p[1] << 8)));
        *r = Channels == 2 ? float(int16_t(uint16_t(p[2] | p[3] << 8))) : *l;
    }
}
using LoadFrameFn = void (*)(const BYTE* p, float* l, float* r);
LoadFrameFn LoadFrameFor(const PcmFormat& f);

// Source frames per output frame in 32.32 fixed point, with the remainder of the division
// carried from frame to frame, so a cursor never drifts from rate x time.
struct Step {
    uint64_t whole = 0;
    uint64_t remainder = 0;
    uint64_t divisor = 1;
    uint64_t rest = 0;
    void Set(DWORD sourceRate, DWORD outputRate) {
        if (divisor == outputRate && (whole * outputRate + remainder) == (uint64_t(sourceRate) << 32)) return;
        whole = (uint64_t(sourceRate) << 32) / outputRate;
        remainder = (uint64_t(sourceRate) << 32) % outputRate;
        divisor = outputRate;
        rest = 0;
    }
};

// Fraction of a 32.32 fixed-point position.
inline float Fraction(uint64_t pos) { return float(uint32_t(pos)) * (1.0f / 4294967296.0f); }

// Something the mixer renders. All members run under the mixer's lock.
class Voice {
public:
    virtual ~Voice() = default;
    // Adds `frames` frames into acc (interleaved stereo); a voice that is not playing adds
    // nothing.
    virtual void MixInto(float* acc, DWORD frames) = 0;
    // Whether MixInto would add anything or move anything on.
    virtual bool Active() const = 0;
    virtual void Lose() {}
};

class Mixer {
public:
    static Mixer& Get();

    // The lock over every voice, after the null device has caught up with the clock.
    std::unique_lock<std::mutex> Sync();

    void Add(Voice* v);     // under the lock
    void Remove(Voice* v);  // under the lock
    const std::vector<Voice*>& Voices() const { return m_voices; }

    // Renders frames (interleaved stereo) with the lock held by the caller.
    void RenderLocked(int16_t* out, DWORD frames);
    void CatchUpLocked();

    DWORD Rate() const { return m_rate; }
    void SetMasterVolume(LONG volume) { m_master = GainOfVolume(volume); }

    // The device is open while anything holds it (a DirectSound object, a stream).
    void AcquireDevice();
    void ReleaseDevice();
    bool HasRealDevice() const { return m_realDevice; }

    // Test control.
    void SetCapture(bool on) { m_capture = on; m_captured.clear(); }
    std::vector<int16_t> TakeCaptured();
    HRESULT TakeFailure(FailPoint point);
    void SetFailure(FailPoint point, HRESULT hr);
    DWORD lastLevel = 0;
    bool primarySet = false;
    WAVEFORMATEX primaryFormat{};

    std::mutex& Lock() { return m_mutex; }

private:
    Mixer() = default;
    static void PumpTimer(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    std::mutex m_mutex;
    std::vector<Voice*> m_voices;
    std::vector<float> m_acc;
    DWORD m_rate = 44100;
    float m_master = 1.0f;

    // Device.
    std::mutex m_deviceMutex;  // taken before m_mutex, never inside it
    int m_deviceUsers = 0;
    bool m_realDevice = false;
    bool m_nullActive = false;
    DWORD m_lastMs = 0;
    uint64_t m_msRemainder = 0;
    UINT m_pumpTimer = 0;

    bool m_capture = false;
    std::vector<int16_t> m_captured;
    HRESULT m_failures[5] = {};
};

// The SDL device (platform/host/sdl). Open returns false when no device can be opened;
// the callback renders through the mixer.
bool OpenSdlDevice(DWORD wantRate, DWORD* haveRate);
void CloseSdlDevice();

}  // namespace plat::audio

#include "mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/dsound.h"
#include "platform/host.h"
#include "platform/win.h"

namespace plat::audio {

namespace {

// The null device never renders more than this much at once: a clock that jumped by
// hours (a suspended machine) must not cost hours of mixing.
constexpr DWORD kMaxCatchUpSeconds = 10;
// Notifications are checked once per block, so a block is a small part of a second.
constexpr DWORD kBlockFrames = 256;
// The null device's pump: notifications come at most this late, far inside the lead that
// streamed sounds keep (each wake-up costs more than the mixing it does).
constexpr UINT kPumpMs = 40;

}  // namespace

bool ParsePcmFormat(const WAVEFORMATEX* wf, PcmFormat* out) {
    if (!wf || wf->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (wf->nChannels != 1 && wf->nChannels != 2) return false;
    if (wf->wBitsPerSample != 8 && wf->wBitsPerSample != 16) return false;
    if (wf->nSamplesPerSec < DSBFREQUENCY_MIN || wf->nSamplesPerSec > DSBFREQUENCY_MAX) return false;
    WORD align = WORD(wf->nChannels * wf->wBitsPerSample / 8);
    if (wf->nBlockAlign != align) return false;
    out->rate = wf->nSamplesPerSec;
    out->channels = wf->nChannels;
    out->bits = wf->wBitsPerSample;
    out->align = align;
    return true;
}

BYTE SilenceByte(const PcmFormat& f) { return f.bits == 8 ? 0x80 : 0x00; }

float GainOfVolume(LONG volume) {
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    if (volume >= 0) return 1.0f;
    return float(std::pow(10.0, double(volume) / 2000.0));
}

void StereoGains(LONG volume, LONG pan, float* left, float* right) {
    float g = GainOfVolume(volume);
    *left = g * (pan > 0 ? GainOfVolume(-pan) : 1.0f);
    *right = g * (pan < 0 ? GainOfVolume(pan) : 1.0f);
}

LoadFrameFn LoadFrameFor(const PcmFormat& f) {
    if (f.bits == 8) return f.channels == 2 ? &LoadFrame<8, 2> : &LoadFrame<8, 1>;
    return f.channels == 2 ? &LoadFrame<16, 2> : &LoadFrame<16, 1>;
}

// ---------------------------------------------------------------- the mixer

Mixer& Mixer::Get() {
    // Never destroyed: voices and the SDL callback may outlive the static destructors.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

std::unique_lock<std::mutex> Mixer::Sync() {
    std::unique_lock<std::mutex> lock(m_mutex);
    CatchUpLocked();
    return lock;
}

void Mixer::Add(Voice* v) { m_voices.push_back(v); }

void Mixer::Remove(Voice* v) { m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), v), m_voices.end()); }

void Mixer::RenderLocked(int16_t* out, DWORD frames) {
    if (m_acc.size() < size_t(kBlockFrames) * 2) m_acc.resize(size_t(kBlockFrames) * 2);
    while (frames > 0) {
        DWORD n = std::min(frames, kBlockFrames);
        std::fill(m_acc.begin(), m_acc.begin() + n * 2, 0.0f);
        // A voice may end itself while mixing; walk a snapshot of the count.
        for (size_t i = 0; i < m_voices.size(); ++i) m_voices[i]->MixInto(m_acc.data(), n);
        for (DWORD i = 0; i < n * 2; ++i) {
            float s = m_acc[i] * m_master;
            s = std::clamp(s, -32768.0f, 32767.0f);
            out[i] = int16_t(std::lrint(s));
        }
        out += n * 2;
        frames -= n;
    }
}

void Mixer::CatchUpLocked() {
    if (!m_nullActive) return;
    DWORD now = timeGetTime();
    DWORD elapsed = now - m_lastMs;
    m_lastMs = now;
    // A clock set back (tests may rewind the fake one) plays nothing.
    if (elapsed == 0 || elapsed > 0x80000000u) return;
    uint64_t scaled = uint64_t(elapsed) * m_rate + m_msRemainder;
    uint64_t frames = scaled / 1000;
    m_msRemainder = scaled % 1000;
    frames = std::min<uint64_t>(frames, uint64_t(m_rate) * kMaxCatchUpSeconds);
    // Silence nobody keeps costs nothing (a test may move the clock by hours).
    if (!m_capture && std::none_of(m_voices.begin(), m_voices.end(), [](Voice* v) { return v->Active(); })) return;
    int16_t block[kBlockFrames * 2];
    while (frames > 0) {
        DWORD n = DWORD(std::min<uint64_t>(frames, kBlockFrames));
        RenderLocked(block, n);
        if (m_capture) m_captured.insert(m_captured.end(), block, block + n * 2);
        frames -= n;
    }
}

std::vector<int16_t> Mixer::TakeCaptured() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int16_t> out;
    out.swap(m_captured);
    return out;
}

HRESULT Mixer::TakeFailure(FailPoint point) {
    HRESULT& slot = m_failures[int(point)];
    HRESULT hr = slot;
    slot = 0;
    return hr;
}

void Mixer::SetFailure(FailPoint point, HRESULT hr) { m_failures[int(point)] = hr; }

// ---------------------------------------------------------------- device

// The null device is pumped by a periodic multimedia timer, so notifications keep coming
// while nobody calls DirectSound: on the sdl host by the real clock, on the headless host
// from whatever advances the fake clock.
void Mixer::PumpTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* m = reinterpret_cast<Mixer*>(user);
    std::lock_guard<std::mutex> lock(m->m_mutex);
    m->CatchUpLocked();
}

void Mixer::AcquireDevice() {
    std::lock_guard<std::mutex> dev(m_deviceMutex);
    if (m_deviceUsers++ > 0) return;
    DWORD rate = 44100;
    bool real = !IsHeadless() && OpenSdlDevice(44100, &rate);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rate = rate;
        m_realDevice = real;
        m_nullActive = !real;
        m_lastMs = timeGetTime();
        m_msRemainder = 0;
    }
    if (!real) m_pumpTimer = timeSetEvent(kPumpMs, 1, &Mixer::PumpTimer, DWORD_PTR(this), TIME_PERIODIC);
}

void Mixer::ReleaseDevice() {
    std::lock_guard<std::mutex> dev(m_deviceMutex);
    if (m_deviceUsers == 0 || --m_deviceUsers > 0) return;
    // The timer's callback takes the mixer's lock: kill it outside.
    if (m_pumpTimer) timeKillEvent(m_pumpTimer);
    m_pumpTimer = 0;
    bool real;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CatchUpLocked();
        real = m_realDevice;
        m_realDevice = false;
        m_nullActive = false;
    }
    // The SDL callback takes the mixer's lock, so the device closes outside it.
    if (real) CloseSdlDevice();
}

// ---------------------------------------------------------------- public device functions

DWORD OutputRate() {
    auto lock = Mixer::Get().Sync();
    return Mixer::Get().Rate();
}

bool HasDevice() {
    auto lock = Mixer::Get().Sync();
    return Mixer::Get().HasRealDevice();
}

void Pump() { auto lock = Mixer::Get().Sync(); }

void Render(int16_t* out, DWORD frames) {
    Mixer& m = Mixer::Get();
    std::lock_guard<std::mutex> lock(m.Lock());
    m.RenderLocked(out, frames);
}

void CaptureOutput(bool on) {
    auto lock = Mixer::Get().Sync();
    Mixer::Get().SetCapture(on);
}

std::vector<int16_t> TakeCapturedOutput() {
    Pump();
    return Mixer::Get().TakeCaptured();
}

void InjectFailure(FailPoint point, HRESULT result) {
    auto lock = Mixer::Get().Sync();
    Mixer::Get().SetFailure(point, result);
}

void LoseAllBuffers() {
    auto lock = Mixer::Get().Sync();
    for (Voice* v : Mixer::Get().Voices()) v->Lose();
}

int LiveVoiceCount() {
    auto lock = Mixer::Get().Sync();
    return int(Mixer::Get().Voices().size());
}

DWORD LastCooperativeLevel() {
    auto lock = Mixer::Get().Sync();
    return Mixer::Get().lastLevel;
}

bool PrimaryFormat(WAVEFORMATEX* format) {
    auto lock = Mixer::Get().Sync();
    Mixer& m = Mixer::Get();
    if (m.primarySet && format) *format = m.primaryFormat;
    return m.primarySet;
}

}  // namespace plat::audio

#include "playback.h"

#include <pthread.h>
#include <algorithm>
#include <cstring>

#include "clock/clock.h"

namespace plat::dshow {

namespace {

// The clock's step: pictures are taken on time at 10 ms; sound alone is fed kLeadMs ahead,
// so a slower step does as well and wakes the machine a tenth as often.
constexpr UINT kTickMs = 10;
constexpr UINT kSoundOnlyTickMs = 100;
// How far the mixer's voice is kept filled ahead of the position; it could hold more, so
// a write never has to be cut short.
constexpr std::int64_t kLeadMs = 300;
constexpr std::int64_t kBufferMs = 1000;
// How far the decode thread works ahead of the position.
constexpr std::int64_t kDecodeAheadMs = 600;
constexpr std::size_t kMaxQueuedFrames = 12;
// The longest one TakeNextFrame waits for a picture, so time stamps far ahead never hold
// the caller's thread.
constexpr std::int64_t kMaxWaitMs = 100;

std::int64_t MsToFrames(std::int64_t ms) { return ms * kOutRate / 1000; }
std::int64_t FramesToMs(std::int64_t frames) { return frames * 1000 / kOutRate; }

}  // namespace

Playback::Playback() = default;

Playback::~Playback() { Close(); }

bool Playback::Open(const std::string& hostPath, PixelLayout layout, Pictures pictures, bool withSound,
                    std::string* error) {
    Close();
    std::unique_lock<std::mutex> lk(m_lock);
    m_file.SetPixelLayout(layout);
    if (!m_file.Open(hostPath, error)) return false;
    m_path = hostPath;
    m_pictures = pictures;
    m_open = true;
    m_quit = false;
    ResetStreamsLocked();
    m_state = State::Stopped;
    m_basePos = 0;
    if (withSound && m_file.HasAudio()) {
        WAVEFORMATEX wf{};
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.nChannels = kOutChannels;
        wf.nSamplesPerSec = kOutRate;
        wf.wBitsPerSample = 16;
        wf.nBlockAlign = kOutBytesPerFrame;
        wf.nAvgBytesPerSec = kOutRate * kOutBytesPerFrame;
        m_sound = audio::OpenStream(wf, DWORD(MsToFrames(kBufferMs) * kOutBytesPerFrame));
        if (m_sound) {
            m_sound->SetPaused(true);
            m_sound->SetVolume(m_volume);
        }
    }
    lk.unlock();
    m_decoder = std::thread(&Playback::DecodeLoop, this);
    return true;
}

void Playback::Close() {
    StopTimer();
    {
        std::lock_guard<std::mutex> lk(m_lock);
        m_quit = true;
    }
    m_decodeWake.notify_all();
    if (m_decoder.joinable()) m_decoder.join();

    std::lock_guard<std::mutex> lk(m_lock);
    m_sound.reset();
    m_file.Close();
    m_open = false;
    ResetStreamsLocked();
    m_state = State::Stopped;
    m_basePos = 0;
    m_hasShown = false;
    m_shown = VideoFrame{};
}

void Playback::ResetStreamsLocked() {
    m_decodeEnded = false;
    m_audioDecoded = 0;
    m_lastVideoEndMs = 0;
    m_audio.clear();
    m_audioUsed = 0;
    m_video.clear();
    m_completed = false;
    m_completionTaken = false;
    m_written = 0;
}

bool Playback::HasAudio() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_file.HasAudio();
}
bool Playback::HasVideo() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_file.HasVideo();
}
int Playback::Width() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_file.Width();
}
int Playback::Height() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_file.Height();
}
std::int64_t Playback::DurationMs() const {
    std::lock_guard<std::mutex> lk(m_lock);
    if (m_decodeEnded) return EndMsLocked();
    return m_file.DurationMs();
}

// ---------------------------------------------------------------- timer and thread

void Playback::TimerThunk(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<Playback*>(user)->Tick();
}

void Playback::StartTimer() {
    std::lock_guard<std::mutex> lk(m_timerLock);
    if (!m_timer)
        m_timer = timeSetEvent(m_file.HasVideo() ? kTickMs : kSoundOnlyTickMs, 1, &Playback::TimerThunk,
                               DWORD_PTR(this), TIME_PERIODIC);
}

void Playback::StopTimer() {
    UINT id;
    {
        std::lock_guard<std::mutex> lk(m_timerLock);
        id = m_timer;
        m_timer = 0;
    }
    if (id) timeKillEvent(id);
}

void Playback::SetTickHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lk(m_lock);
    m_tickHandler = std::move(handler);
}

void Playback::Tick() {
    std::function<void()> handler;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lk(m_lock);
        if (!m_open || m_state != State::Running) return;
        std::int64_t pos = PositionLocked();
        // On the fake clock the game's frames outrun the decode thread as far as the machine
        // is slow: what the position needs is decoded here, so the sound and the end come at
        // the same game time on any machine.
        if (clk::IsFake())
            while (!AheadEnoughLocked(kDecodeAheadMs) && DecodeOneLocked()) {
            }
        FeedAudioLocked(pos);
        if (m_pictures == Pictures::Shown) AdvanceShownLocked(pos);
        if (!m_completed && m_decodeEnded && pos >= EndMsLocked()) m_completed = true;
        handler = m_tickHandler;
        // The decoder sleeps while it is far enough ahead, and is woken when half its lead
        // is used up: woken at every step for one packet, it would cost more than the
        // decoding.
        wake = !AheadEnoughLocked(kDecodeAheadMs / 2);
    }
    if (wake) m_decodeWake.notify_all();
    if (handler) handler();
}

bool Playback::AheadEnoughLocked(std::int64_t aheadMs) const {
    if (m_decodeEnded) return true;
    std::int64_t horizon = PositionLocked() + aheadMs;
    bool audioOk = !m_file.HasAudio() || FramesToMs(m_audioDecoded) >= horizon;
    bool videoOk = !m_file.HasVideo() || m_video.size() >= kMaxQueuedFrames ||
                   (!m_video.empty() && m_video.back().ptsMs >= horizon);
    // Pictures queue up only while something takes them: never let them grow without end.
    if (m_video.size() >= kMaxQueuedFrames * 4) return true;
    return audioOk && videoOk;
}

void Playback::DecodeLoop() {
    pthread_setname_np(pthread_self(), "kel-decode");
    std::unique_lock<std::mutex> lk(m_lock);
    while (!m_quit) {
        if (AheadEnoughLocked(kDecodeAheadMs)) {
            m_decodeWake.wait(lk);
            continue;
        }
        DecodeOneLocked();
    }
}

bool Playback::DecodeOneLocked() {
    if (m_decodeEnded || !m_open) return false;
    AudioChunk a;
    VideoFrame v;
    switch (m_file.Next(a, v)) {
        case AvFile::Item::Audio:
            m_audioDecoded = a.firstSample + std::int64_t(a.samples.size() / kOutChannels);
            m_audio.push_back(std::move(a));
            return true;
        case AvFile::Item::Video:
            m_lastVideoEndMs = std::max(m_lastVideoEndMs, v.ptsMs + m_file.FrameDurationMs());
            m_video.push_back(std::move(v));
            // Nobody takes pictures (a stream sample nobody updates): those already late
            // are dropped, as they would be when taken, so memory stays bounded.
            while (m_video.size() > kMaxQueuedFrames * 4 && m_video[1].ptsMs <= PositionLocked())
                m_video.pop_front();
            return true;
        case AvFile::Item::End:
            m_decodeEnded = true;
            return false;
    }
    return false;
}

std::int64_t Playback::EndMsLocked() const {
    return std::max(FramesToMs(m_audioDecoded), m_lastVideoEndMs);
}

// ---------------------------------------------------------------- transport

std::int64_t Playback::PositionLocked() const {
    if (m_state != State::Running) return m_basePos;
    return m_basePos + std::int64_t(DWORD(timeGetTime() - m_runStart));
}

std::int64_t Playback::PositionMs() const {
    std::lock_guard<std::mutex> lk(m_lock);
    std::int64_t pos = PositionLocked();
    if (m_decodeEnded) pos = std::min(pos, EndMsLocked());
    return pos;
}

Playback::State Playback::GetState() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_state;
}

void Playback::Run() {
    {
        std::lock_guard<std::mutex> lk(m_lock);
        if (!m_open || m_state == State::Running) return;
        m_state = State::Running;
        m_runStart = timeGetTime();
        FeedAudioLocked(m_basePos);
        if (m_pictures == Pictures::Shown) AdvanceShownLocked(m_basePos);
        if (m_sound) m_sound->SetPaused(false);
    }
    m_decodeWake.notify_all();
    StartTimer();
}

void Playback::Pause() { Halt(State::Paused); }

void Playback::Stop() { Halt(State::Stopped); }

void Playback::Halt(State state) {
    StopTimer();
    std::lock_guard<std::mutex> lk(m_lock);
    if (!m_open) return;
    m_basePos = PositionLocked();
    m_state = state;
    if (m_sound) m_sound->SetPaused(true);
}

void Playback::Rewind() {
    {
        std::lock_guard<std::mutex> lk(m_lock);
        if (!m_open) return;
        bool running = m_state == State::Running;
        if (m_sound) m_sound->Clear();
        // A file that cannot seek is opened again from its start.
        bool atStart = m_file.SeekToStart() || m_file.Open(m_path, nullptr);
        ResetStreamsLocked();
        if (!atStart) m_decodeEnded = true;
        m_basePos = 0;
        m_runStart = timeGetTime();
        m_hasShown = false;
        if (running) {
            FeedAudioLocked(0);
            if (m_pictures == Pictures::Shown) AdvanceShownLocked(0);
        }
    }
    m_decodeWake.notify_all();
}

bool Playback::TakeCompletion() {
    std::lock_guard<std::mutex> lk(m_lock);
    if (!m_completed || m_completionTaken) return false;
    m_completionTaken = true;
    return true;
}

// ---------------------------------------------------------------- sound

bool Playback::SetVolume(LONG volume) {
    std::lock_guard<std::mutex> lk(m_lock);
    if (!m_file.HasAudio()) return false;
    m_volume = std::clamp<LONG>(volume, -10000, 0);
    if (m_sound) m_sound->SetVolume(m_volume);
    return true;
}

LONG Playback::Volume() const {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_volume;
}

std::int64_t Playback::TakeAudioLocked(std::int64_t frames, bool play) {
    std::int64_t taken = 0;
    while (frames > 0) {
        if (m_audio.empty()) {
            if (!DecodeOneLocked()) break;
            continue;
        }
        const AudioChunk& c = m_audio.front();
        std::int64_t left = std::int64_t(c.samples.size() / kOutChannels) - std::int64_t(m_audioUsed);
        std::int64_t n = std::min(left, frames);
        if (play && m_sound)
            m_sound->Write(c.samples.data() + m_audioUsed * kOutChannels, DWORD(n * kOutBytesPerFrame));
        m_audioUsed += std::size_t(n);
        taken += n;
        frames -= n;
        if (m_audioUsed * kOutChannels >= c.samples.size()) {
            m_audio.pop_front();
            m_audioUsed = 0;
        }
    }
    return taken;
}

void Playback::FeedAudioLocked(std::int64_t posMs) {
    if (!m_file.HasAudio()) return;
    const std::int64_t clockFrame = MsToFrames(posMs);
    // Behind the clock (the voice ran dry, or the clock jumped): what should have played
    // by now is dropped, so sound and pictures stay together.
    if (m_written < clockFrame) {
        TakeAudioLocked(clockFrame - m_written, false);
        m_written = clockFrame;
    }
    std::int64_t want = clockFrame + MsToFrames(kLeadMs) - m_written;
    if (m_sound) {
        // A device slower than the clock must not make the queue grow without end.
        std::int64_t room = MsToFrames(kLeadMs) - std::int64_t(m_sound->Queued() / kOutBytesPerFrame);
        want = std::min(want, room);
    }
    m_written += TakeAudioLocked(want, true);
}

// ---------------------------------------------------------------- pictures

void Playback::AdvanceShownLocked(std::int64_t posMs) {
    if (!m_file.HasVideo()) return;
    // The shown picture is the last one due; to know it, the one after it must be known.
    while ((m_video.empty() || m_video.back().ptsMs <= posMs) && DecodeOneLocked()) {
    }
    while (!m_video.empty() && m_video.front().ptsMs <= posMs) {
        m_shown = std::move(m_video.front());
        m_video.pop_front();
        m_hasShown = true;
        ++m_shownSerial;
    }
}

bool Playback::CopyShownFrame(VideoFrame& out, std::uint64_t* serial) const {
    std::lock_guard<std::mutex> lk(m_lock);
    if (!m_hasShown) return false;
    out = m_shown;
    if (serial) *serial = m_shownSerial;
    return true;
}

Playback::Next Playback::TakeNextFrame(VideoFrame& out) {
    std::unique_lock<std::mutex> lk(m_lock);
    std::int64_t waitEnd = -1;
    for (;;) {
        if (!m_open || m_state != State::Running) return Next::NotRunning;
        while (m_video.size() < 2 && DecodeOneLocked()) {
        }
        if (m_video.empty()) return Next::End;
        std::int64_t pos = PositionLocked();
        while (m_video.size() >= 2 && m_video[1].ptsMs <= pos) {
            m_video.pop_front();
            while (m_video.size() < 2 && DecodeOneLocked()) {
            }
        }
        std::int64_t due = m_video.front().ptsMs;
        if (due <= pos) {
            out = std::move(m_video.front());
            m_video.pop_front();
            lk.unlock();
            m_decodeWake.notify_all();
            return Next::Frame;
        }
        if (waitEnd < 0) waitEnd = pos + kMaxWaitMs;
        if (pos >= waitEnd) return Next::NotYet;
        lk.unlock();
        m_decodeWake.notify_all();
        Sleep(DWORD(std::min(due, waitEnd) - pos));
        lk.lock();
    }
}

}  // namespace plat::dshow

// Playback of one opened file against the platform clock: the engine under the filter
// graph and the multimedia stream.
//
// The clock is the master. The position is the time the playback has run (timeGetTime
// while running, frozen while paused). A periodic multimedia timer ticks while running:
// it keeps the mixer's stream voice filled a little ahead of the position, moves the shown
// picture to the one due at the position and notices the end. A decode thread keeps
// the queues filled ahead so a tick rarely decodes; when it has not kept up, the tick
// decodes what it needs itself, so what plays is the same whichever thread decoded it
// (on the headless host the ticks fire inside AdvanceTime and Sleep: tests are exact).
//
// One lock guards the decoder, the queues and the state. The timer is killed and the
// thread joined without holding it (the kill waits for a running callback).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "av_file.h"
#include "platform/audiodev.h"
#include "platform/win.h"

namespace plat::dshow {

class Playback {
public:
    enum class State { Stopped, Paused, Running };
    // Who takes the pictures: the ticks, for a video window (CopyShownFrame), or a stream
    // sample, one at a time (TakeNextFrame).
    enum class Pictures { Shown, Taken };

    Playback();
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Opens a host path. withSound: play the file's sound through the mixer (when the
    // file has sound and a mixer can be had; otherwise it plays silent by the clock).
    bool Open(const std::string& hostPath, PixelLayout layout, Pictures pictures, bool withSound,
              std::string* error);
    // Stops the timer and the decode thread and gives the sound buffer back.
    void Close();

    bool HasAudio() const;
    bool HasVideo() const;
    int Width() const;
    int Height() const;
    std::int64_t DurationMs() const;

    void Run();
    void Pause();
    void Stop();
    State GetState() const;
    // Back to the first sample, keeping the state (a running playback goes on from 0).
    void Rewind();
    // The time played, at most the duration once the end is known.
    std::int64_t PositionMs() const;

    // Hundredths of a decibel, 0 full, -10000 silent. False without a sound track.
    bool SetVolume(LONG volume);
    LONG Volume() const;

    // Called after every tick, without the lock held (the graph posts its events here).
    void SetTickHandler(std::function<void()> handler);
    // True once each time the playback has played to its end (again after a rewind).
    bool TakeCompletion();

    // The picture due at the position, for the video window; false before the first.
    bool CopyShownFrame(VideoFrame& out, std::uint64_t* serial) const;
    // The next picture in order for a stream sample, waiting (by Sleep, so on the
    // platform clock) until it is due; pictures whose successor is already due are
    // passed over. Returns false at the end of the pictures or when not running.
    // NotYet: nothing came due within a tenth of a second (time stamps far ahead); the
    // next call goes on waiting.
    enum class Next { Frame, NotYet, End, NotRunning };
    Next TakeNextFrame(VideoFrame& out);

private:
    static void TimerThunk(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);
    void Tick();
    void DecodeLoop();

    void Halt(State state);
    std::int64_t PositionLocked() const;
    bool DecodeOneLocked();
    // Whether the decoded sound and pictures reach aheadMs past the clock (or the end).
    bool AheadEnoughLocked(std::int64_t aheadMs) const;
    void FeedAudioLocked(std::int64_t posMs);
    // Takes up to frames frames off the decoded sound, decoding more as needed, and writes
    // them to the voice when play is set (else drops them); the frames taken.
    std::int64_t TakeAudioLocked(std::int64_t frames, bool play);
    void AdvanceShownLocked(std::int64_t posMs);
    std::int64_t EndMsLocked() const;
    void ResetStreamsLocked();
    void StartTimer();
    void StopTimer();

    mutable std::mutex m_lock;
    std::condition_variable m_decodeWake;
    std::thread m_decoder;
    bool m_quit = false;
    UINT m_timer = 0;
    std::mutex m_timerLock;  // guards m_timer only; never held with m_lock
    std::function<void()> m_tickHandler;

    AvFile m_file;
    std::string m_path;
    Pictures m_pictures = Pictures::Shown;
    bool m_open = false;
    bool m_decodeEnded = false;
    std::int64_t m_audioDecoded = 0;  // sample frames decoded since the start
    std::int64_t m_lastVideoEndMs = 0;
    std::deque<AudioChunk> m_audio;
    std::size_t m_audioUsed = 0;  // frames of m_audio.front() already played or dropped
    std::deque<VideoFrame> m_video;

    State m_state = State::Stopped;
    std::int64_t m_basePos = 0;  // position when the clock last started or stopped
    DWORD m_runStart = 0;
    bool m_completed = false;
    bool m_completionTaken = false;

    VideoFrame m_shown;
    bool m_hasShown = false;
    std::uint64_t m_shownSerial = 0;

    std::unique_ptr<audio::Stream> m_sound;  // null: the sound is not played
    std::int64_t m_written = 0;  // sample frames given to the mixer (or dropped) from the start
    LONG m_volume = 0;
};

}  // namespace plat::dshow

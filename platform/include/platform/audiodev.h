// The audio device behind DirectSound, and what other services and tests need of it.
//
// One software mixer renders every playing voice into 16-bit stereo. On the sdl host it
// feeds an SDL audio device; on the headless host, or when no device can be opened, a null
// device consumes the samples by the clock (timeGetTime): every DirectSound call first
// brings the mixer up to the present time, and Pump() does so explicitly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mmio.h"

namespace plat::audio {

// Frames per second of the mix: 44,100 (SDL converts to the card's own rate).
DWORD OutputRate();
// True while an SDL device (not the null device) takes the mix.
bool HasDevice();

// A voice fed by a decoder (the media player's sound): PCM of any of the formats
// DirectSound takes, queued and played in order; when the queue runs dry the voice is
// silent until more arrives. All members are thread-safe.
class Stream {
public:
    virtual ~Stream() = default;
    // Appends up to `bytes` (whole frames); returns the bytes taken (0 when full).
    virtual DWORD Write(const void* data, DWORD bytes) = 0;
    virtual DWORD Queued() const = 0;      // bytes waiting to be played
    virtual DWORD Capacity() const = 0;
    virtual void Clear() = 0;              // drops what is queued
    virtual void SetPaused(bool paused) = 0;
    virtual void SetVolume(LONG volume) = 0;  // hundredths of a decibel, 0 .. -10000
    virtual ULONGLONG PlayedBytes() const = 0;  // bytes consumed since opening (a clock)
};

// Opens a stream voice with room for `capacityBytes`; null for a format the mixer does
// not take. The device is held open while the stream lives.
std::unique_ptr<Stream> OpenStream(const WAVEFORMATEX& format, DWORD capacityBytes);

// Brings the null device up to the clock's present time (signals notifications passed).
void Pump();

// Mixes `frames` frames of every playing voice into `out` (interleaved stereo) and moves
// the voices on, as the device would. For benchmarks and tests on the headless host.
void Render(int16_t* out, DWORD frames);

// ---------------------------------------------------------------- test control (headless)
// Keeps a copy of everything the null device consumes (interleaved stereo).
void CaptureOutput(bool on);
std::vector<int16_t> TakeCapturedOutput();

// The next call of that kind fails with the given result.
enum class FailPoint { Create, CooperativeLevel, CreatePrimary, SetFormat, CreateBuffer };
void InjectFailure(FailPoint point, HRESULT result);
// Every secondary buffer now reports DSBSTATUS_BUFFERLOST until restored.
void LoseAllBuffers();
// What the engine last asked of the device: cooperative level, and the primary format
// (false when none was set).
DWORD LastCooperativeLevel();
bool PrimaryFormat(WAVEFORMATEX* format);
// Live secondary buffers and stream voices (tests check that nothing is left behind).
int LiveVoiceCount();

}  // namespace plat::audio

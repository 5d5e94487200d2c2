// WAVE files played directly: streamed sounds refilled by a 50 ms multimedia timer a
// sixth of their 2.4-second ring at a time, and static sounds loaded whole.
//
// DS_hMutex (recursive) guards the stream slots and everything a tick touches; a stop
// lets it go while it kills the timer, because killing waits for a tick in progress on
// another thread (and never for itself when a tick stops its own stream).
#include <algorithm>
#include <cstring>

#include "media/dsapi.h"
#include "media/dswave.h"

// 0 means no fade, 1 a fade in and 2 a fade out. Tick steps the fade and puts this back to 0 when
// FadeStep reports the end.
std::atomic<int> DS_nFadeState{0};
// Set while a tick runs. The mutex is recursive, so it would let the same thread in a second time;
// this flag turns such a nested tick away.
BOOL DS_bInTimer = FALSE;

namespace {

// A segment lasts 2.4 s / 6 = 400 ms, so about eight ticks fall into each one and a late tick
// still finds time to refill.
constexpr UINT kTickMs = 50;
constexpr UINT kTickResolution = 10;
constexpr int kSegments = 6;

int g_nStreams = 0;
int g_nStatics = 0;

void LockStreams() {
    if (DS_hMutex) WaitForSingleObject(DS_hMutex, INFINITE);
}
void UnlockStreams() {
    if (DS_hMutex) ReleaseMutex(DS_hMutex);
}
void LockTables() {
    if (DS_bSyncCreated) EnterCriticalSection(&DS_csLock);
}
void UnlockTables() {
    if (DS_bSyncCreated) LeaveCriticalSection(&DS_csLock);
}

// 8-bit PCM is unsigned with its midpoint at 0x80, while wider samples are signed around zero.
// Filling 8-bit sound with zeros would give a full negative swing, not silence.
BYTE SilenceOf(const WAVEFORMATEX* f) { return f && f->wBitsPerSample == 8 ? 0x80 : 0x00; }

void ReportLockError(HRESULT hr) {
    const char* name = hr == DSERR_PRIOLEVELNEEDED ? "DSERR_PRIOLEVELNEEDED"
                       : hr == DSERR_INVALIDPARAM  ? "DSERR_INVALIDPARAM"
                       : hr == DSERR_INVALIDCALL   ? "DSERR_INVALIDCALL"
                       : hr == DSERR_BUFFERLOST    ? "DSERR_BUFFERLOST"
                                                   : "";
    OutputDebugString(name);
    OutputDebugString("\n");
}

// Returns null both without a DirectSound device and when creation fails. The volume and pan flags
// are required: SetVolume and SetPan fail on a buffer created without them.
LPDIRECTSOUNDBUFFER CreateWaveBuffer(WAVEFORMATEX* format, DWORD bytes) {
    if (!DS_lpDS) return nullptr;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    LPDIRECTSOUNDBUFFER buffer = nullptr;
    if (FAILED(DS_lpDS->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
    return buffer;
}

// Keeps at most 67 characters and the terminator. Play hands m_szFileName to Cue, which copies it
// onto itself; the pointer test skips that, because strncpy must not get overlapping ranges.
void CopyName(char (&dst)[68], const char* name) {
    if (!name || name == dst) return;
    std::strncpy(dst, name, sizeof dst - 1);
    dst[sizeof dst - 1] = 0;
}

// The first empty slot of a table, or -1.
template <class Sound, int N>
int FreeSlot(Sound* const (&slots)[N]) {
    for (int i = 0; i < N; ++i)
        if (!slots[i]) return i;
    return -1;
}

// A sound destroyed while it still holds its slot: told, stopped and reported.
template <class Sound>
void StopOnDestroy(Sound* sound, LPARAM kind) {
    if (sound->m_nSlot < 0) return;
    // The message has to go out before Stop, which releases the slot and sets m_nSlot to -1.
    PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(sound->m_nSlot), kind);
    sound->Stop();
    OutputDebugString("DS Warning: not stop playing sound before destroy sound buffer!\n");
}

// One step of a fade by step (down when negative); TRUE once the fade is over. A fade out
// ends at -4000 with the buffer silenced and keeps the faded volume; a fade in ends at 0
// with the volume from before the fade, as does a failure of the buffer.
BOOL FadeStep(LPDIRECTSOUNDBUFFER buffer, BOOL bBegin, LONG step) {
    // The first step saves the volume that DS_EndFade, a finished fade in or a failing buffer
    // brings back.
    if (bBegin) DS_nPrevVolume = DS_nVolume.load();
    if (!buffer) return TRUE;
    LONG v = 0;
    if (FAILED(buffer->GetVolume(&v))) {
        DS_nVolume = DS_nPrevVolume.load();
        return TRUE;
    }
    const bool fadingOut = step < 0;
    // Fading out from 0 by -500 gives -500, -1000 and so on to -3500; the eighth step would reach
    // -4000 and silences the buffer instead. Fading in by 200 from -100 would give 100, so the
    // volume is set to 0 and the fade ends.
    if (fadingOut ? v + step <= -4000 : v + step > 0) {
        if (!fadingOut) DS_nVolume = DS_nPrevVolume.load();
        buffer->SetVolume(fadingOut ? DSBVOLUME_MIN : 0);
        return TRUE;
    }
    DS_nVolume = v + step;
    if (FAILED(buffer->SetVolume(DS_nVolume))) {
        DS_nVolume = DS_nPrevVolume.load();
        return TRUE;
    }
    return FALSE;
}

// One tick of a stream, under the mutex.
void Tick(int slot, CDSStream* s) {
    DWORD play = 0, write = 0;
    if (!s->m_lpDSB || FAILED(s->m_lpDSB->GetCurrentPosition(&play, &write))) return;
    // Must come before the end test, since it brings m_nRemaining up to date with the play cursor.
    s->UpdateProgress(play);
    if (s->m_bEndReached && s->m_nRemaining == 0) {
        // If m_bStopped is already set, HaltTicks is under way on another thread; its caller
        // finishes the stop, so this tick neither reports nor stops the sound.
        if (!s->m_bStopped) {
            PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(slot), 0);
            s->Stop();
        }
        return;
    }
    // The segment to fill next is still playing: wait.
    if (play >= s->m_dwNextWrite && play < s->m_dwNextWrite + s->m_dwSegmentSize) return;

    // One segment a tick: the file's next bytes, or silence behind its end.
    BOOL fromFile = !s->m_bEndReached;
    s->FillSegment(s->m_dwNextWrite);
    if (!fromFile) return;
    // Volume and pan changes reach a playing stream here, with the next segment taken from the
    // file. A fade also moves one step per such segment, about every 400 ms.
    if (FAILED(s->m_lpDSB->SetVolume(DS_nVolume))) OutputDebugString("DS dynamic error: set volume!\n");
    if (FAILED(s->m_lpDSB->SetPan(DS_nPan))) OutputDebugString("DS dynamic error: set pan!\n");
    if (DS_nFadeState == 2 && s->FadeOutStep(FALSE)) DS_nFadeState = 0;
    if (DS_nFadeState == 1 && s->FadeInStep(FALSE)) DS_nFadeState = 0;
}

}  // namespace

// ---------------------------------------------------------------- streamed sounds

CDSStream::CDSStream(const char* fileName) { CopyName(m_szFileName, fileName); }

CDSStream::~CDSStream() {
    // The ticks are halted first so that none can end the sound between the slot test in
    // StopOnDestroy and the release. The last Release covers a stream that was cued but not
    // playing, which Stop leaves in its slot.
    HaltTicks();
    StopOnDestroy(this, 0);
    Release();
}

// Starts the file from its beginning, closing and reopening it if it was already playing.
// dwPosition is a byte offset into the ring buffer, not into the file.
void CDSStream::Play(BOOL bLoop, DWORD dwPosition) {
    if (!DS_bEnabled) return;
    // A tick may be ending the sound right now: with the ticks halted first, it is ended
    // and reported either there or here, never twice.
    HaltTicks();
    if (m_bPlaying) {
        PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(m_nSlot), 0);
        Stop();
    }
    LockStreams();
    // The first fill already needs to know whether the file starts again at its end.
    m_bLoop = bLoop;
    if (!Cue(m_szFileName)) {
        UnlockStreams();
        return;
    }
    m_lpDSB->SetCurrentPosition(dwPosition);
    // Rounded down to a whole sample block, so 1001 with blocks of 4 bytes becomes 1000. The first
    // tick measures the progress from here.
    m_dwLastPlay = dwPosition - dwPosition % m_pwfx->nBlockAlign;
    m_lpDSB->SetVolume(DS_nVolume);
    m_lpDSB->SetPan(DS_nPan);
    // The ring has to loop even when the file does not; the end of the sound is found by Tick, not
    // by DirectSound.
    m_lpDSB->Play(0, 0, DSBPLAY_LOOPING);
    m_bPlaying = TRUE;
    timeBeginPeriod(kTickMs);
    // The mutex is still held, so a tick that fires at once waits until m_uTimerID and
    // m_bTimerActive are stored. The slot number is passed instead of a pointer, so a late tick
    // looks the stream up again.
    m_uTimerID = timeSetEvent(kTickMs, kTickResolution, &DS_RefillStream, DWORD_PTR(m_nSlot), TIME_PERIODIC);
    // Without ticks the ring would repeat its first 2.4 seconds, so everything is undone,
    // including the timeBeginPeriod that HaltTicks would otherwise balance.
    if (!m_uTimerID) {
        timeEndPeriod(kTickMs);
        m_lpDSB->Stop();
        m_bPlaying = FALSE;
        m_bTimerActive = FALSE;
        Release();
    } else {
        m_bTimerActive = TRUE;
        m_bLoop = bLoop;
    }
    UnlockStreams();
}

BOOL CDSStream::Cue(const char* fileName) {
    LockStreams();
    const int slot = FreeSlot(DS_StreamSlots);
    if (slot < 0) {
        UnlockStreams();
        return FALSE;
    }
    // The slot is filled before the file is opened because DS_OpenStream finds the stream through
    // it. A failure empties it again, and the count rises only on success, to match Release.
    DS_StreamSlots[slot] = this;
    m_nSlot = slot;
    CopyName(m_szFileName, fileName);
    if (DS_OpenStream(slot) != 0) {
        DS_StreamSlots[slot] = nullptr;
        m_nSlot = -1;
        UnlockStreams();
        return FALSE;
    }
    ++g_nStreams;
    UnlockStreams();
    return TRUE;
}

void CDSStream::HaltTicks() {
    LockStreams();
    if (m_nSlot < 0 && !m_bTimerActive) {
        UnlockStreams();
        return;
    }
    // From here on FillSegment writes silence and Tick no longer reports the end.
    m_bStopped = TRUE;
    // The timer id is taken and cleared under the mutex, so of two callers only one kills the
    // timer and ends the period.
    UINT timer = m_bTimerActive ? m_uTimerID : 0;
    m_bTimerActive = FALSE;
    m_uTimerID = 0;
    UnlockStreams();
    if (timer) {
        timeKillEvent(timer);
        timeEndPeriod(kTickMs);
    }
    // A tick that was under way has let the mutex go: what it did is seen from here on.
    LockStreams();
    UnlockStreams();
}

void CDSStream::Stop() {
    HaltTicks();
    LockStreams();
    // Tested after HaltTicks and under the mutex, since a last tick may have stopped and released
    // the stream already.
    if (m_bPlaying) {
        m_bPlaying = FALSE;
        if (m_lpDSB) m_lpDSB->Stop();
        Release();
    }
    UnlockStreams();
}

void CDSStream::Release() {
    if (m_nSlot < 0) return;
    LockStreams();
    // Closing looks the stream up by its slot, so it has to happen before the slot is emptied. The
    // -1 set afterwards makes a second Release do nothing.
    DS_CloseStream(m_nSlot);
    DS_StreamSlots[m_nSlot] = nullptr;
    m_nSlot = -1;
    --g_nStreams;
    UnlockStreams();
}

void CDSStream::Rewind() {
    LockStreams();
    if (m_hmmio && m_lpDSB) {
        // Finding the data chunk again also restores its full size in m_mmckiData, which
        // WaveReadFile uses up as it reads.
        WaveStartDataRead(&m_hmmio, &m_mmckiData, &m_mmckiRiff);
        m_bEndReached = FALSE;
        m_nRemaining = 0;
        m_dwDataWritten = 0;
        if (HRESULT hr = FillWholeBuffer(); FAILED(hr)) ReportLockError(hr);
        m_dwProgress = m_dwLastPlay = m_dwNextWrite = 0;
        m_bStopped = FALSE;
        PostMessage(DS_hWnd, DS_MSG_LOADED, 0, 0);
    }
    UnlockStreams();
}

// Fills count bytes, starting the file again as often as needed when looping: a 10000-byte file
// fills 35280 bytes with three full passes and 5280 bytes more. Returns FALSE once it had to pad
// with silence. A file that ends exactly at count still returns TRUE, and its end is noticed by
// the next fill.
BOOL CDSStream::FillFromFile(BYTE* dst, DWORD count) {
    DWORD done = 0;
    bool justRewound = false;
    for (;;) {
        UINT got = 0;
        // A read error is treated like the end of the data.
        if (WaveReadFile(m_hmmio, count - done, dst + done, &m_mmckiData, &got) != 0) got = 0;
        done += got;
        // Counts bytes of the file, not the silence, so UpdateProgress can tell when the last real
        // sample has been played.
        m_dwDataWritten += got;
        if (done >= count) return TRUE;
        // The end of the file; a file that gives nothing even from its start ends too.
        if (!m_bLoop || (justRewound && got == 0) || WaveStartDataRead(&m_hmmio, &m_mmckiData, &m_mmckiRiff) != 0) {
            std::memset(dst + done, SilenceOf(m_pwfx), count - done);
            m_bEndReached = TRUE;
            return FALSE;
        }
        justRewound = true;
    }
}

int CDSStream::FillWholeBuffer() {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = m_lpDSB->Lock(0, m_dwBufferSize, &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr)) return hr;
    // A lock from offset 0 over the whole ring cannot wrap, so the second part is empty and needs
    // no filling.
    FillFromFile(static_cast<BYTE*>(p1), n1);
    m_lpDSB->Unlock(p1, n1, p2, n2);
    // The cursor passed is the stored one, so nothing moves; the call sets m_nRemaining when a
    // short file has already ended in this fill.
    UpdateProgress(m_dwLastPlay);
    return DS_OK;
}

void CDSStream::FillSegment(DWORD dwOffset) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    HRESULT hr = m_lpDSB->Lock(dwOffset, m_dwSegmentSize, &p1, &n1, &p2, &n2, 0);
    // m_dwNextWrite stays where it is, so the next tick tries the same segment again.
    if (FAILED(hr)) {
        ReportLockError(hr);
        return;
    }
    for (auto [p, n] : {std::pair{p1, n1}, std::pair{p2, n2}}) {
        if (!p || !n) continue;
        // Tested for each part: if the file ends in the first, the second gets silence. Without it
        // the ring would repeat old sound behind the end.
        if (m_bStopped || m_bEndReached)
            std::memset(p, SilenceOf(m_pwfx), n);
        else
            FillFromFile(static_cast<BYTE*>(p), n);
    }
    m_lpDSB->Unlock(p1, n1, p2, n2);
    m_dwNextWrite = (m_dwNextWrite + m_dwSegmentSize) % m_dwBufferSize;
    UpdateProgress(m_dwLastPlay);
}

void CDSStream::UpdateProgress(DWORD dwPlay) {
    // Handles the wrap of the ring: from 200000 to 1000 in a ring of 211680 bytes the cursor moved
    // 12680. This holds only if less than one full turn lies between two calls.
    DWORD moved = dwPlay >= m_dwLastPlay ? dwPlay - m_dwLastPlay : dwPlay + m_dwBufferSize - m_dwLastPlay;
    m_dwLastPlay = dwPlay;
    if (moved) {
        m_dwProgress += moved;
        PostMessage(DS_hWnd, DS_MSG_LOADED, 0, 0);
    }
    // After the end of the file: the segments of it that are still to be heard.
    if (m_bEndReached) {
        // The cursor runs on into the silence, so the progress can pass the data written; the test
        // keeps the unsigned difference from wrapping.
        DWORD left = m_dwDataWritten > m_dwProgress ? m_dwDataWritten - m_dwProgress : 0;
        // Rounded up, so a partly filled segment is still played: 50000 bytes left with segments
        // of 35280 count as 2, and only 0 bytes give 0.
        m_nRemaining = int((left + m_dwSegmentSize - 1) / m_dwSegmentSize);
    }
}

// DirectSound counts volume in hundredths of a decibel, so this step is 5 dB down and the one in
// FadeInStep 2 dB up.
BOOL CDSStream::FadeOutStep(BOOL bBegin) { return FadeStep(m_lpDSB, bBegin, -500); }

BOOL CDSStream::FadeInStep(BOOL bBegin) { return FadeStep(m_lpDSB, bBegin, 200); }

// Opens the file of the stream in this slot, creates its ring and fills it. Returns 0 or an error
// code; each failure closes what was opened before it.
int DS_OpenStream(int nSlot) {
    CDSStream* s = DS_GetStream(nSlot);
    if (!s) return DSERR_WAVE_OPEN;
    if (WaveOpenFile(s->m_szFileName, &s->m_hmmio, &s->m_pwfx, &s->m_mmckiRiff) != 0) return DSERR_WAVE_OPEN;
    if (s->m_pwfx->wFormatTag != WAVE_FORMAT_PCM) {
        WaveCloseReadFile(&s->m_hmmio, &s->m_pwfx);
        return DSERR_WAVE_NOTPCM;
    }
    if (WaveStartDataRead(&s->m_hmmio, &s->m_mmckiData, &s->m_mmckiRiff) != 0) {
        WaveCloseReadFile(&s->m_hmmio, &s->m_pwfx);
        return DSERR_WAVE_NODATA;
    }
    // 22050 Hz, 16-bit stereo has 88200 bytes a second: 2.4 seconds are 211680 bytes, a sixth of
    // them 35280. Cutting to whole blocks keeps a sample from being split between two segments.
    DWORD segment = s->m_pwfx->nAvgBytesPerSec * 240 / 100 / kSegments;
    if (s->m_pwfx->nBlockAlign) segment -= segment % s->m_pwfx->nBlockAlign;
    s->m_dwSegmentSize = segment;
    s->m_dwBufferSize = kSegments * segment;
    // A segment of 0 bytes counts as a failure, since UpdateProgress and FillSegment divide by
    // these sizes.
    s->m_lpDSB = segment ? CreateWaveBuffer(s->m_pwfx, s->m_dwBufferSize) : nullptr;
    if (!s->m_lpDSB) {
        WaveCloseReadFile(&s->m_hmmio, &s->m_pwfx);
        return DSERR_WAVE_BUFFER;
    }
    // Has to precede the fill, which adds to m_dwDataWritten and reads m_dwLastPlay.
    s->m_bEndReached = FALSE;
    s->m_nRemaining = 0;
    s->m_dwDataWritten = 0;
    s->m_dwProgress = s->m_dwLastPlay = s->m_dwNextWrite = 0;
    if (FAILED(s->FillWholeBuffer())) {
        WaveCloseReadFile(&s->m_hmmio, &s->m_pwfx);
        s->m_lpDSB->Release();
        s->m_lpDSB = nullptr;
        return DSERR_WAVE_LOCK;
    }
    s->m_dwProgress = s->m_dwLastPlay = s->m_dwNextWrite = 0;
    s->m_bStopped = FALSE;
    // SendMessage returns only after the window has handled the message. Cue holds DS_hMutex
    // meanwhile, so a handler on another thread must not wait for it.
    SendMessage(DS_hWnd, DS_MSG_LOADED, 0, 0);
    return 0;
}

void DS_CloseStream(int nSlot) {
    CDSStream* s = DS_GetStream(nSlot);
    if (!s) return;
    WaveCloseReadFile(&s->m_hmmio, &s->m_pwfx);
    if (s->m_lpDSB) s->m_lpDSB->Release();
    s->m_lpDSB = nullptr;
}

CDSStream* DS_GetStream(int nSlot) {
    return nSlot >= 0 && nSlot < DS_MAX_STREAMS ? DS_StreamSlots[nSlot] : nullptr;
}

// Timer callback. An empty slot means the stream was released after this tick was already due.
void DS_RefillStream(UINT, UINT, DWORD_PTR dwUser, DWORD_PTR, DWORD_PTR) {
    LockStreams();
    if (DS_bInTimer) {
        UnlockStreams();
        return;
    }
    DS_bInTimer = TRUE;
    int slot = int(dwUser);
    if (CDSStream* s = DS_GetStream(slot))
        Tick(slot, s);
    else
        OutputDebugString("DS dynamic error: just begin to play when stop wave!\n");
    DS_bInTimer = FALSE;
    UnlockStreams();
}

int DS_SetFadeState(int nState) {
    int previous = DS_nFadeState;
    DS_nFadeState = nState;
    return previous;
}

int DS_GetFadeState() { return DS_nFadeState; }

// Touches no buffer; a playing stream takes the restored volume with its next segment from the
// file.
void DS_EndFade() {
    DS_nVolume = DS_nPrevVolume.load();
    DS_nFadeState = 0;
}

// ---------------------------------------------------------------- static sounds

CDSStaticSound::CDSStaticSound(const char* fileName) { CopyName(m_szFileName, fileName); }

CDSStaticSound::~CDSStaticSound() {
    StopOnDestroy(this, 1);
    Release();
    DS_CheckStaticSounds();
}

void CDSStaticSound::Play(DWORD dwFlags, DWORD dwPosition) {
    if (!DS_bEnabled) return;
    // Static sounds have no timer, so finished ones are found and their slots freed here, before a
    // slot is needed. If this sound has ended itself, it is reported there and m_bPlaying is
    // already FALSE below.
    DS_CheckStaticSounds();
    if (m_bPlaying) {
        PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(m_nSlot), 1);
        Stop();
    }
    if (!Cue(m_szFileName)) return;
    m_lpDSB->SetCurrentPosition(dwPosition);
    m_lpDSB->SetVolume(DS_nVolume);
    m_lpDSB->SetPan(DS_nPan);
    m_lpDSB->Play(0, 0, dwFlags);
    m_bPlaying = TRUE;
    m_dwPlayFlags = dwFlags;
}

BOOL CDSStaticSound::Cue(const char* fileName) {
    LockTables();
    const int slot = FreeSlot(DS_StaticSlots);
    BOOL ok = FALSE;
    if (slot >= 0) {
        // As with streams, the slot comes first because DS_LoadStatic finds the sound through it.
        DS_StaticSlots[slot] = this;
        m_nSlot = slot;
        CopyName(m_szFileName, fileName);
        if (DS_LoadStatic(slot) == 0) {
            ++g_nStatics;
            ok = TRUE;
        } else {
            DS_StaticSlots[slot] = nullptr;
            m_nSlot = -1;
        }
    }
    UnlockTables();
    return ok;
}

// Unlike a stream, a sound that is cued but not playing is released too.
void CDSStaticSound::Stop() {
    if (m_bPlaying) {
        m_bPlaying = FALSE;
        if (m_lpDSB) m_lpDSB->Stop();
    }
    Release();
}

// Each pointer is cleared once freed and the slot set to -1, so repeated calls from Stop, the
// destructor and DS_FreeStatic do no harm.
void CDSStaticSound::Release() {
    if (m_pwfx) MEM_FREE(m_pwfx);
    m_pwfx = nullptr;
    if (m_pbData) MEM_FREE(m_pbData);
    m_pbData = nullptr;
    if (m_lpDSB) m_lpDSB->Release();
    m_lpDSB = nullptr;
    if (m_nSlot >= 0) {
        LockTables();
        DS_StaticSlots[m_nSlot] = nullptr;
        --g_nStatics;
        UnlockTables();
    }
    m_nSlot = -1;
}

void CDSStaticSound::CheckEnd() {
    DWORD status = 0;
    if (m_nSlot < 0 || !m_lpDSB || FAILED(m_lpDSB->GetStatus(&status))) return;
    // A buffer that is not playing counts as ended, even if it was only cued. The message goes
    // before Stop, while m_nSlot is still valid.
    if (!(status & DSBSTATUS_PLAYING)) {
        SendMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(m_nSlot), 1);
        Stop();
    }
}

int DS_LoadStatic(int nSlot) {
    CDSStaticSound* s = DS_GetStatic(nSlot);
    if (!s) return DSERR_WAVE_OPEN;
    UINT size = 0;
    if (WaveLoadFile(s->m_szFileName, &size, &s->m_pwfx, &s->m_pbData) != 0) return DSERR_WAVE_OPEN;
    s->m_dwDataSize = size;
    // Only for failures after WaveLoadFile has succeeded; when that fails it frees its own blocks.
    auto fail = [s](int code) {
        if (s->m_lpDSB) s->m_lpDSB->Release();
        s->m_lpDSB = nullptr;
        MEM_FREE(s->m_pwfx);
        s->m_pwfx = nullptr;
        MEM_FREE(s->m_pbData);
        s->m_pbData = nullptr;
        return code;
    };
    if (s->m_pwfx->wFormatTag != WAVE_FORMAT_PCM) return fail(DSERR_WAVE_NOTPCM);
    s->m_lpDSB = CreateWaveBuffer(s->m_pwfx, size);
    if (!s->m_lpDSB) return fail(DSERR_WAVE_BUFFER);
    void* p = nullptr;
    DWORD n = 0;
    // With DSBLOCK_ENTIREBUFFER the byte count is ignored, hence the 0.
    if (FAILED(s->m_lpDSB->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return fail(DSERR_WAVE_LOCK);
    std::memcpy(p, s->m_pbData, std::min<DWORD>(n, size));
    s->m_lpDSB->Unlock(p, n, nullptr, 0);
    SendMessage(DS_hWnd, DS_MSG_LOADED, 0, 0);
    return 0;
}

void DS_FreeStatic(int nSlot) {
    if (CDSStaticSound* s = DS_GetStatic(nSlot)) s->Release();
}

CDSStaticSound* DS_GetStatic(int nSlot) {
    return nSlot >= 0 && nSlot < DS_MAX_STATICS ? DS_StaticSlots[nSlot] : nullptr;
}

void DS_CheckStaticSounds() {
    for (int slot = 0; slot < DS_MAX_STATICS; ++slot) {
        // Locked for each slot in turn. CheckEnd may release the sound and enter the same critical
        // section again, which Windows allows on one thread.
        LockTables();
        if (CDSStaticSound* s = DS_StaticSlots[slot]) s->CheckEnd();
        UnlockTables();
    }
}

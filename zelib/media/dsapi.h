// The engine's sound layer over DirectSound.
//
// - Start-up and shutdown of the one DirectSound object, the global enable switch, master
//   volume and pan, and the volume the sound-effect players apply.
// - CDSSound, the sound-effect player: one entry of a sound pack at a time; entries of up
//   to 30 seconds play from a static buffer, longer ones stream from a two-second ring
//   buffer that a refill thread of the player keeps filled.
// - CDSStream and CDSStaticSound, WAVE files played directly: a long file streamed by a
//   50 ms multimedia timer, a short one loaded whole. The game does not use them.
//
// Messages sent or posted to the window given to DS_InitSound: DS_MSG_SOUNDEND (wParam
// the slot, lParam 0 for a streamed and 1 for a static sound), DS_MSG_LOADED and
// DS_MSG_EFFECTVOLUME.
#pragma once

#include <atomic>
#include <mutex>

#include "media/wapfile.h"
#include "platform/dsound.h"
#include "platform/win.h"
#include "tools/debugapi.h"

#define DS_MSG_SOUNDEND 0x500       // 1280
#define DS_MSG_LOADED 0x502         // 1282
#define DS_MSG_EFFECTVOLUME 0x1400  // 5120

#define DS_MAX_STREAMS 8
#define DS_MAX_STATICS 64
#define DS_MAX_SOUNDS 256

// Load results of the WAVE layer (0 is success).
#define DSERR_WAVE_OPEN 310       // the file cannot be opened or read
#define DSERR_WAVE_NOTPCM 311     // the format is not PCM
#define DSERR_WAVE_BUFFER 312     // no buffer could be created
#define DSERR_WAVE_NODATA 313     // the samples cannot be found
#define DSERR_WAVE_LOCK 314       // the buffer cannot be locked

class CDSSound;
class CDSStream;
class CDSStaticSound;

// ---------------------------------------------------------------- global state
extern LPDIRECTSOUND DS_lpDS;
extern LPDIRECTSOUNDBUFFER DS_lpPrimary;
extern HWND DS_hWnd;
extern BOOL DS_bInitialized;
extern BOOL DS_bEnabled;
extern HANDLE DS_hMutex;            // guards the stream slots (recursive, as a Windows mutex)
extern CRITICAL_SECTION DS_csLock;  // guards the slot tables while they are walked
extern BOOL DS_bSyncCreated;
// The volumes are read by the refill threads and the stream timer as well.
extern std::atomic<LONG> DS_nVolume;
extern std::atomic<LONG> DS_nPrevVolume;
extern std::atomic<LONG> DS_nPan;
extern std::atomic<LONG> DS_nEffectVolume;
// Number of refill threads copying into a buffer right now.
extern std::atomic<int> DS_bRefilling;
extern CDSStream* DS_StreamSlots[DS_MAX_STREAMS];
extern CDSStaticSound* DS_StaticSlots[DS_MAX_STATICS];
extern CDSSound* DS_SoundTable[DS_MAX_SOUNDS];

// ---------------------------------------------------------------- start-up and switches
// Sound starts before the display, so the caller passes the window mode the player chose:
// mode 0 takes the normal cooperative level in a window and the exclusive level in full
// screen; any other mode takes the priority level and sets the primary format to
// 11,025 Hz 8-bit stereo. 1 on success; 0 on failure or when already started.
BOOL DS_InitSound(HWND hWnd, int nMode, BOOL bWindowMode);
void DS_QuitSound();
BOOL DS_InitFailed(HWND hWnd, int nCode);

void DS_SetSoundEnable(BOOL bEnable);
BOOL DS_GetSoundEnable();

void DS_SetVolume(LONG nVolume);  // master volume, -5000..0
void DS_SetPan(LONG nPan);        // master pan, -2000..2000 (taken by streams as they start)
LONG DS_GetMasterVolume();
void DS_SetEffectVolume(LONG nVolume);
LONG DS_GetVolume();
void DS_ApplyEffectVolume();

// ---------------------------------------------------------------- sound-effect player
class CDSSound : public CMemObject {
public:
    CDSSound();
    ~CDSSound();
    CDSSound(const CDSSound&) = delete;
    CDSSound& operator=(const CDSSound&) = delete;

    // Back to a fresh player: a running stream is stopped and joined, the buffer released
    // and the player taken out of the sound table.
    void Init();

    // The pack operations open g_WAPFile (the one reader of every player).
    BOOL OpenPack(const char* fileName);
    BOOL ReopenPack(const char* fileName);
    void ClosePack();
    CDSSound* SetReader(CWAPFile* reader);

    void PlayID(DWORD dwID, BOOL bLoop);
    void Play(const char* name, BOOL bLoop);
    BOOL Load(DWORD dwID);
    BOOL CreateBuffer();
    HRESULT Start(BOOL bLoop);
    // A static sound stops at once and keeps its buffer; a stream is stopped, its refill
    // thread joined and its buffer released.
    void Stop();

    void SetVolume(LONG nVolume);
    void SetPan(LONG nPan);
    void SetLoop(BOOL bLoop);
    BOOL GetLoop();
    DWORD GetEntryCount();

    // The player's own loudness, a percentage (clamped to 0..100, 100 at start): p gives
    // 2000 x log10(p / 100) hundredths of a decibel on top of the effect volume, and 0 is
    // silence. Applied at once and by every later start and refill.
    void SetPlayerVolume(int nPercent);
    int GetPlayerVolume() const { return m_nPercent.load(); }
    // The volume the player gives its buffer: the effect volume plus its own, clamped.
    LONG GetAppliedVolume() const;

    void Release();
    BOOL Restore();
    BOOL IsPlaying();
    void RestoreIfLost();

    // For tests and diagnostics.
    BOOL IsStreaming() const { return m_bStreaming; }
    DWORD GetSeconds() const { return m_dwSeconds; }
    LPDIRECTSOUNDBUFFER GetBuffer() const { return m_lpDSB; }
    int GetSlot() const { return m_nSlot; }
    BOOL IsRegistered() const { return m_bRegistered; }
    HRESULT GetResult() const { return m_hr; }
    // The second of a stream's entry that the refill thread copies next. It moves on only
    // after a refill has written its half, so once it has moved the half may be read.
    DWORD GetNextBlock();

private:
    static DWORD RefillThread(LPVOID param);
    void RefillLoop();
    // Stops a running refill thread, joins it and releases what the stream holds.
    void EndStream();
    void ReleaseBuffer();
    void Clear();

    BOOL m_bStreaming = FALSE;
    LPDIRECTSOUNDBUFFER m_lpDSB = nullptr;
    LPDIRECTSOUNDNOTIFY m_lpDSNotify = nullptr;
    HRESULT m_hr = DS_OK;
    DSBUFFERDESC m_dsbd{};
    WAVEFORMATEX m_wfx{};
    HANDLE m_hEvents[2] = {};
    DSBPOSITIONNOTIFY m_PosNotify[2] = {};
    CWAPFile* m_pReader = nullptr;
    DWORD m_dwSeconds = 0;
    DWORD m_dwBlock = 0;
    int m_nSlot = -1;
    BOOL m_bLoop = FALSE;
    BOOL m_bStreamStarted = FALSE;
    HANDLE m_hThread = nullptr;
    BOOL m_bRegistered = FALSE;

    DWORD m_dwEntry = 0;
    // The stream's own handle of the pack: reopening the shared reader never moves it.
    CWAPFile* m_pStreamReader = nullptr;
    HANDLE m_hStopEvent = nullptr;
    // Guards the loop flag and block counter that the refill thread shares.
    std::mutex m_lock;
    std::atomic<int> m_nPercent{100};
};

void DS_ReleaseAllSounds();
BOOL DS_RestoreAllSounds();
void DS_RestoreLostSounds();

// ---------------------------------------------------------------- WAVE files played directly
class CDSStream : public CMemObject {
public:
    explicit CDSStream(const char* fileName = nullptr);
    ~CDSStream();
    CDSStream(const CDSStream&) = delete;
    CDSStream& operator=(const CDSStream&) = delete;

    void Play(BOOL bLoop, DWORD dwPosition);
    void Stop();
    // Kills the timer (outside the mutex: the kill waits for a tick under way); from then
    // on no tick touches the stream, so the caller may read its state.
    void HaltTicks();
    void Rewind();
    BOOL FadeOutStep(BOOL bBegin);
    BOOL FadeInStep(BOOL bBegin);

    BOOL Cue(const char* fileName);
    void Release();

    // Runs under DS_hMutex (the timer tick, the slot functions).
    void FillSegment(DWORD dwOffset);
    BOOL FillFromFile(BYTE* dst, DWORD count);
    void UpdateProgress(DWORD dwPlay);
    int FillWholeBuffer();

    WAVEFORMATEX* m_pwfx = nullptr;
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_mmckiData{};
    MMCKINFO m_mmckiRiff{};
    LPDIRECTSOUNDBUFFER m_lpDSB = nullptr;
    DWORD m_dwBufferSize = 0;
    DWORD m_dwSegmentSize = 0;
    DWORD m_dwNextWrite = 0;
    DWORD m_dwLastPlay = 0;
    DWORD m_dwProgress = 0;
    BOOL m_bStopped = TRUE;
    BOOL m_bLoop = FALSE;
    BOOL m_bEndReached = TRUE;
    int m_nRemaining = 0;
    int m_nSlot = -1;
    char m_szFileName[68] = {};
    BOOL m_bPlaying = FALSE;
    BOOL m_bTimerActive = FALSE;
    UINT m_uTimerID = 0;
    // Bytes of the file put into the buffer since the start: once the file has ended,
    // the sound is over when this much has played.
    DWORD m_dwDataWritten = 0;
};

class CDSStaticSound : public CMemObject {
public:
    explicit CDSStaticSound(const char* fileName = nullptr);
    ~CDSStaticSound();
    CDSStaticSound(const CDSStaticSound&) = delete;
    CDSStaticSound& operator=(const CDSStaticSound&) = delete;

    void Play(DWORD dwFlags, DWORD dwPosition);
    void Stop();
    void CheckEnd();

    BOOL Cue(const char* fileName);
    void Release();

    char m_szFileName[68] = {};
    int m_nSlot = -1;
    WAVEFORMATEX* m_pwfx = nullptr;
    DWORD m_dwDataSize = 0;
    DWORD m_dwPlayFlags = 0;
    BOOL m_bPlaying = FALSE;
    LPDIRECTSOUNDBUFFER m_lpDSB = nullptr;
    BYTE* m_pbData = nullptr;
};

int DS_OpenStream(int nSlot);
void DS_CloseStream(int nSlot);
void DS_RefillStream(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
CDSStream* DS_GetStream(int nSlot);

int DS_LoadStatic(int nSlot);
void DS_FreeStatic(int nSlot);
CDSStaticSound* DS_GetStatic(int nSlot);
void DS_CheckStaticSounds();

extern std::atomic<int> DS_nFadeState;  // read by the stream timer
extern BOOL DS_bInTimer;

int DS_SetFadeState(int nState);  // 0 none, 1 fade in, 2 fade out; returns the previous
int DS_GetFadeState();
void DS_EndFade();

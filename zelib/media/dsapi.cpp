// Start-up and shutdown of DirectSound, the enable switch and the global volumes.
#include "media/dsapi.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Brings one shared DirectSound object and its primary buffer up and down, and holds the enable
// switch, volumes and slot tables that the streams, static sounds and effect players work from.
// Start-up sets the initialized flag last, and the enable switch does nothing without it, so
// shutdown turns sound off before clearing that flag. Volume changes are stored in atomics and
// announced to the window by message; a separate call then pushes the new level to the registered
// effect players.
LPDIRECTSOUND DS_lpDS = nullptr;
LPDIRECTSOUNDBUFFER DS_lpPrimary = nullptr;
HWND DS_hWnd = nullptr;
BOOL DS_bInitialized = FALSE;
BOOL DS_bEnabled = FALSE;
HANDLE DS_hMutex = nullptr;
CRITICAL_SECTION DS_csLock = {};
BOOL DS_bSyncCreated = FALSE;
std::atomic<LONG> DS_nVolume{0};
std::atomic<LONG> DS_nPrevVolume{0};
std::atomic<LONG> DS_nPan{0};
std::atomic<LONG> DS_nEffectVolume{0};
std::atomic<int> DS_bRefilling{0};
CDSStream* DS_StreamSlots[DS_MAX_STREAMS] = {};
CDSStaticSound* DS_StaticSlots[DS_MAX_STATICS] = {};
CDSSound* DS_SoundTable[DS_MAX_SOUNDS] = {};

namespace {

// The primary format asked for in a mode other than 0: 11,025 Hz, 8-bit stereo PCM.
WAVEFORMATEX PrimaryFormat() { return {WAVE_FORMAT_PCM, 2, 11025, 22050, 2, 8, 0}; }

}  // namespace

BOOL DS_InitSound(HWND hWnd, int nMode, BOOL bWindowMode) {
    if (DS_bInitialized) {
        OutputDebugString("DS_InitSound Warning: sound has been initialized!\n");
        return FALSE;
    }
    DS_hWnd = hWnd;
    if (FAILED(DirectSoundCreate(nullptr, &DS_lpDS, nullptr))) return DS_InitFailed(hWnd, 0);

    // DirectSound lets a program set the primary format only from the priority level up, so a
    // nonzero mode, which sets it below, asks for that level even in a window.
    DWORD level = nMode != 0 ? DSSCL_PRIORITY : bWindowMode ? DSSCL_NORMAL : DSSCL_EXCLUSIVE;
    if (FAILED(DS_lpDS->SetCooperativeLevel(hWnd, level))) return DS_InitFailed(hWnd, nMode == 0 ? 1 : 4);

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(DS_lpDS->CreateSoundBuffer(&desc, &DS_lpPrimary, nullptr))) return DS_InitFailed(hWnd, 2);

    if (nMode != 0) {
        WAVEFORMATEX format = PrimaryFormat();
        if (FAILED(DS_lpPrimary->SetFormat(&format))) return DS_InitFailed(hWnd, 3);
    }
    // A looping primary buffer keeps the mixer running while no sound plays, so short sounds do
    // not restart it each time.
    DS_lpPrimary->Play(0, 0, DSBPLAY_LOOPING);

    if (!DS_bSyncCreated) {
        DS_hMutex = CreateMutex(nullptr, FALSE, nullptr);
        InitializeCriticalSection(&DS_csLock);
        DS_bSyncCreated = TRUE;
    }
    std::fill(std::begin(DS_StreamSlots), std::end(DS_StreamSlots), nullptr);
    std::fill(std::begin(DS_StaticSlots), std::end(DS_StaticSlots), nullptr);
    std::fill(std::begin(DS_SoundTable), std::end(DS_SoundTable), nullptr);

    // Must come before the enable call, which returns at once while this flag is clear.
    DS_bInitialized = TRUE;
    DS_SetSoundEnable(TRUE);
    return TRUE;
}

// Reports a failed start-up step and undoes it, returning FALSE so the caller can pass the result
// straight on. The number shown is nCode + 300: code 1 prints 301 with the cooperative level text,
// while codes 3 and 4 print 303 and 304 with no text, as the table ends at 2.
BOOL DS_InitFailed(HWND, int nCode) {
    char text[256];
    std::snprintf(text, sizeof text, "DirectSound init FAILED (%d):\n", nCode + 300);
    std::string report = text;
    static const char* const kTexts[] = {"Direct Sound Creation Failed\n", "Direct Sound Set Cooperative Level Failed\n",
                                         "Cannot create primary buffer\n"};
    if (nCode >= 0 && nCode < 3) report += kTexts[nCode];
    // During start-up the initialized flag is still clear, so this only logs and returns; the
    // releases below do the actual work.
    DS_QuitSound();
    // What the failed start-up created goes too, so a later start-up begins clean.
    if (DS_lpPrimary) DS_lpPrimary->Release();
    DS_lpPrimary = nullptr;
    if (DS_lpDS) DS_lpDS->Release();
    DS_lpDS = nullptr;
    OutputDebugString(report.c_str());
    return FALSE;
}

void DS_QuitSound() {
    if (!DS_bInitialized) {
        OutputDebugString("DS_QuitSound Warning: No sound at all!\n");
        return;
    }
    // Needs the initialized flag still set and the mutex and critical section still alive, because
    // it walks the slots under both.
    DS_SetSoundEnable(FALSE);
    DS_bInitialized = FALSE;
    if (DS_bSyncCreated) {
        CloseHandle(DS_hMutex);
        DS_hMutex = nullptr;
        DeleteCriticalSection(&DS_csLock);
        DS_bSyncCreated = FALSE;
    }
    std::fill(std::begin(DS_StreamSlots), std::end(DS_StreamSlots), nullptr);
    std::fill(std::begin(DS_StaticSlots), std::end(DS_StaticSlots), nullptr);
    // Stopping a streaming player joins its refill thread, so none is left in a buffer.
    for (CDSSound* sound : DS_SoundTable)
        if (sound) sound->Stop();
    while (DS_bRefilling.load() != 0) Sleep(1);
    // The primary buffer goes before the object that made it. With DS_lpDS null, a later
    // CreateBuffer of a player fails with DSERR_UNINITIALIZED.
    if (DS_lpDS) {
        if (DS_lpPrimary) {
            DS_lpPrimary->Stop();
            DS_lpPrimary->Release();
            DS_lpPrimary = nullptr;
        }
        DS_lpDS->Release();
        DS_lpDS = nullptr;
    }
}

void DS_SetSoundEnable(BOOL bEnable) {
    if (!DS_bInitialized) return;
    // Enabling only sets the flag; sounds stopped by an earlier disable do not resume.
    if (bEnable) {
        DS_bEnabled = TRUE;
        return;
    }
    DS_bEnabled = FALSE;
    for (int slot = 0; slot < DS_MAX_STREAMS; ++slot) {
        EnterCriticalSection(&DS_csLock);
        WaitForSingleObject(DS_hMutex, INFINITE);
        if (CDSStream* stream = DS_StreamSlots[slot]) {
            // HaltTicks waits for a tick under way, and ticks take this mutex: holding it here
            // could deadlock.
            ReleaseMutex(DS_hMutex);
            // A last tick may end the sound and report it itself: only a stream still in
            // its slot once the ticks are halted is reported here.
            stream->HaltTicks();
            BOOL held = stream->m_nSlot >= 0;
            stream->Stop();
            // Taken again so that the release below balances on both paths, with or without a
            // stream in the slot.
            WaitForSingleObject(DS_hMutex, INFINITE);
            if (held) PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(slot), 0);
        }
        ReleaseMutex(DS_hMutex);
        LeaveCriticalSection(&DS_csLock);
    }
    for (int slot = 0; slot < DS_MAX_STATICS; ++slot) {
        EnterCriticalSection(&DS_csLock);
        if (CDSStaticSound* sound = DS_StaticSlots[slot]) {
            sound->Stop();
            PostMessage(DS_hWnd, DS_MSG_SOUNDEND, WPARAM(slot), 1);
        }
        LeaveCriticalSection(&DS_csLock);
    }
}

BOOL DS_GetSoundEnable() { return DS_bEnabled; }

// Sets the master level and overwrites the effect volume with it. Values are clamped first: 300
// becomes 0 and -7000 becomes -5000.
void DS_SetVolume(LONG nVolume) {
    DS_nPrevVolume = DS_nVolume.load();
    nVolume = std::clamp<LONG>(nVolume, -5000, 0);
    DS_nVolume = nVolume;
    DS_SetEffectVolume(nVolume);
    OutputDebugString("DS Volume:");
    DEBUG_OutputNumber(nVolume, "\n", 10);
}

void DS_SetPan(LONG nPan) {
    nPan = std::clamp<LONG>(nPan, -2000, 2000);
    DS_nPan = nPan;
    OutputDebugString("DS Pan:");
    DEBUG_OutputNumber(nPan, "\n", 10);
}

LONG DS_GetMasterVolume() { return DS_nVolume; }

void DS_SetEffectVolume(LONG nVolume) {
    DS_nEffectVolume = nVolume;
    // SendMessage returns only after the window procedure has handled the message, so the new
    // value must be stored first.
    SendMessage(DS_hWnd, DS_MSG_EFFECTVOLUME, 0, 0);
}

// Gives the effect volume, which differs from the master once DS_SetEffectVolume has been called
// on its own.
LONG DS_GetVolume() { return DS_nEffectVolume; }

// Each player adds its own loudness to the effect volume: at -1000 a player at 50 percent, about
// -602, gets -1602.
void DS_ApplyEffectVolume() {
    for (CDSSound* sound : DS_SoundTable)
        if (sound) sound->SetVolume(sound->GetAppliedVolume());
}

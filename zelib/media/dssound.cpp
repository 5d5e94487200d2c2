// The sound-effect player: one entry of a sound pack at a time, from a static buffer or,
// for entries over 30 seconds, from a two-second ring buffer refilled a second at a time
// by a thread of the player that wakes on the buffer's position notifications.
//
// Threads: the refill thread shares the loop flag and the block counter (under m_lock)
// and uses the buffer, the entry and a pack handle of its own, all fixed while it runs.
// Only the window thread releases: it asks the thread to stop (an event), joins it, and
// then releases the buffer, the notification interface and the events.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "media/dsapi.h"

namespace {

constexpr DWORD kStaticSeconds = 30;  // longer entries stream
constexpr DWORD kNotifyOffset = 10;
constexpr DWORD kStaticFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;  // 0xE0
constexpr DWORD kRingFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;                 // 0x180

}  // namespace

CDSSound::CDSSound() { Clear(); }

CDSSound::~CDSSound() { ClosePack(); }

void CDSSound::Clear() {
    m_bStreaming = FALSE;
    m_lpDSB = nullptr;
    m_lpDSNotify = nullptr;
    m_hr = DS_OK;
    m_dsbd = {};
    m_dsbd.dwSize = sizeof(DSBUFFERDESC);
    m_wfx = {};
    m_hEvents[0] = m_hEvents[1] = nullptr;
    m_PosNotify[0] = m_PosNotify[1] = {};
    m_pReader = nullptr;
    m_dwSeconds = 0;
    m_dwBlock = 0;
    m_nSlot = -1;
    m_bLoop = FALSE;
    m_bStreamStarted = FALSE;
    m_hThread = nullptr;
    m_bRegistered = FALSE;
    m_dwEntry = 0;
    m_pStreamReader = nullptr;
    m_hStopEvent = nullptr;
    m_nPercent = 100;
}

void CDSSound::Init() {
    Release();
    Clear();
}

// ---------------------------------------------------------------- packs

BOOL CDSSound::OpenPack(const char* fileName) {
    BOOL ok = g_WAPFile.Open(fileName);
    m_pReader = &g_WAPFile;
    return ok;
}

BOOL CDSSound::ReopenPack(const char* fileName) {
    g_WAPFile.Close();
    BOOL ok = g_WAPFile.Open(fileName);
    m_pReader = &g_WAPFile;
    return ok;
}

void CDSSound::ClosePack() {
    g_WAPFile.Close();
    Release();
}

CDSSound* CDSSound::SetReader(CWAPFile* reader) {
    if (!m_bStreamStarted) m_pReader = reader;
    return this;
}

DWORD CDSSound::GetEntryCount() {
    WAPCHUNKHEADER header;
    if (!m_pReader || !m_pReader->ReadIndexHeader(&header)) return 0;
    return header.dwCount;
}

// ---------------------------------------------------------------- playing

void CDSSound::PlayID(DWORD dwID, BOOL bLoop) {
    if (!m_pReader || !DS_GetSoundEnable()) return;
    if (!Load(dwID)) return;
    SetVolume(GetAppliedVolume());
    Start(bLoop);
}

void CDSSound::Play(const char* name, BOOL bLoop) {
    if (!m_pReader) return;
    DWORD dwID = m_pReader->FindByName(name);
    if (dwID == WAP_NOENTRY) {
        // The pack's fault (or the fault of the file that named the sound), not the
        // program's: said with both names, and nothing plays.
        std::string text = "CDSSound::Play() Error : no sound <";
        text += name != nullptr ? name : "";
        text += "> in the pack <";
        text += m_pReader->GetFileName();
        text += ">\n";
        OutputDebugString(text.c_str());
        return;
    }
    PlayID(dwID, bLoop);
}

BOOL CDSSound::Load(DWORD dwID) {
    if (!m_pReader) return FALSE;
    EndStream();

    WAPINDEX index;
    if (!m_pReader->ReadIndex(dwID, &index) || !m_pReader->ReadFormat(index.dwFormat, &m_wfx)) return FALSE;
    const DWORD second = m_wfx.nAvgBytesPerSec;
    if (second == 0 || m_wfx.nBlockAlign == 0 || second % m_wfx.nBlockAlign != 0) return FALSE;
    m_dsbd.lpwfxFormat = &m_wfx;
    m_dwEntry = dwID;
    m_dwSeconds = index.dwLength / second;
    m_dwBlock = 0;

    void* p = nullptr;
    DWORD n = 0;
    if (m_dwSeconds <= kStaticSeconds) {
        m_dsbd.dwFlags = kStaticFlags;
        m_dsbd.dwBufferBytes = index.dwLength;
        if (!CreateBuffer()) return FALSE;
        if (FAILED(m_hr = m_lpDSB->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) return FALSE;
        BOOL read = m_pReader->ReadData(dwID, 0, n, p);
        if (FAILED(m_hr = m_lpDSB->Unlock(p, n, nullptr, 0)) || !read) return FALSE;
        m_bStreaming = FALSE;
        return TRUE;
    }

    // A ring of two one-second halves: the first filled now, the rest by the thread.
    m_dsbd.dwFlags = kRingFlags;
    m_dsbd.dwBufferBytes = 2 * second;
    if (!CreateBuffer()) return FALSE;
    m_bStreaming = TRUE;  // from here on a failure is undone by EndStream
    auto fail = [this] {
        EndStream();
        return FALSE;
    };
    if (FAILED(m_hr = m_lpDSB->Lock(0, second, &p, &n, nullptr, nullptr, 0))) return fail();
    BOOL read = m_pReader->ReadData(dwID, 0, n, p);
    m_dwBlock = 1;
    if (FAILED(m_hr = m_lpDSB->Unlock(p, n, nullptr, 0)) || !read) return fail();

    m_pStreamReader = ZE_NEW CWAPFile;
    if (!m_pStreamReader->Open(m_pReader->GetFileName())) return fail();
    if (FAILED(m_hr = m_lpDSB->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&m_lpDSNotify))))
        return fail();
    m_hEvents[0] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hEvents[1] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!m_hEvents[0] || !m_hEvents[1] || !m_hStopEvent) return fail();
    m_PosNotify[0] = {kNotifyOffset, m_hEvents[0]};
    m_PosNotify[1] = {second + kNotifyOffset, m_hEvents[1]};
    m_hThread = CreateThread(nullptr, 0, &CDSSound::RefillThread, this, 0, nullptr);
    if (!m_hThread) return fail();
    if (FAILED(m_hr = m_lpDSNotify->SetNotificationPositions(2, m_PosNotify))) return fail();
    return TRUE;
}

BOOL CDSSound::CreateBuffer() {
    ReleaseBuffer();
    if (!DS_lpDS) {
        m_hr = DSERR_UNINITIALIZED;
        return FALSE;
    }
    m_hr = DS_lpDS->CreateSoundBuffer(&m_dsbd, &m_lpDSB, nullptr);
    if (FAILED(m_hr)) {
        m_lpDSB = nullptr;
        return FALSE;
    }
    if (!m_bRegistered) {
        // With every entry taken the player counts as registered but holds none.
        m_nSlot = -1;
        for (int i = 0; i < DS_MAX_SOUNDS; ++i) {
            if (!DS_SoundTable[i]) {
                DS_SoundTable[i] = this;
                m_nSlot = i;
                break;
            }
        }
        m_bRegistered = TRUE;
    }
    return TRUE;
}

HRESULT CDSSound::Start(BOOL bLoop) {
    if (!m_pReader || !m_lpDSB) return DSERR_INVALIDCALL;
    if (m_bStreaming) {
        // A ring-buffer entry repeats until it is stopped.
        bLoop = TRUE;
        m_bStreamStarted = TRUE;
        SetLoop(TRUE);
    }
    if (FAILED(m_hr = m_lpDSB->SetVolume(GetAppliedVolume()))) return m_hr;
    m_lpDSB->SetCurrentPosition(0);
    m_hr = m_lpDSB->Play(0, 0, bLoop ? DSBPLAY_LOOPING : 0);
    SetLoop(bLoop ? TRUE : FALSE);
    return m_hr;
}

void CDSSound::Stop() {
    if (!m_lpDSB) return;
    if (!m_bStreaming) {
        m_hr = m_lpDSB->Stop();
        return;
    }
    EndStream();
}

// ---------------------------------------------------------------- the refill thread

DWORD CDSSound::RefillThread(LPVOID param) {
    static_cast<CDSSound*>(param)->RefillLoop();
    return 0;
}

void CDSSound::RefillLoop() {
    const DWORD second = m_wfx.nAvgBytesPerSec;
    const BYTE silence = m_wfx.wBitsPerSample == 8 ? 0x80 : 0x00;
    const HANDLE waits[3] = {m_hStopEvent, m_hEvents[0], m_hEvents[1]};
    for (;;) {
        m_lpDSB->SetVolume(GetAppliedVolume());
        DWORD which = WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (which != WAIT_OBJECT_0 + 1 && which != WAIT_OBJECT_0 + 2) return;  // stop request or a failed wait
        ++DS_bRefilling;
        bool end = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_dwBlock >= m_dwSeconds) {
                if (!m_bLoop)
                    end = true;
                else
                    m_dwBlock = 0;
            }
            if (!end) {
                // The cursor entered one half: the other half takes the next second.
                DWORD offset = which == WAIT_OBJECT_0 + 1 ? second : 0;
                void* p = nullptr;
                DWORD n = 0;
                if (SUCCEEDED(m_lpDSB->Lock(offset, second, &p, &n, nullptr, nullptr, 0))) {
                    if (!m_pStreamReader->ReadData(m_dwEntry, m_dwBlock * second, n, p)) std::memset(p, silence, n);
                    m_lpDSB->Unlock(p, n, nullptr, 0);
                }
                if (++m_dwBlock >= m_dwSeconds) {
                    if (!m_bLoop)
                        end = true;
                    else
                        m_dwBlock = 0;
                }
            }
        }
        // The end of a stream that does not loop: silence now; the window thread releases.
        if (end) m_lpDSB->Stop();
        --DS_bRefilling;
        if (end) return;
    }
}

void CDSSound::EndStream() {
    if (m_hThread) {
        SetEvent(m_hStopEvent);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_lpDSNotify) {
        m_lpDSNotify->Release();
        m_lpDSNotify = nullptr;
    }
    for (HANDLE& h : m_hEvents) {
        if (h) CloseHandle(h);
        h = nullptr;
    }
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    if (m_pStreamReader) {
        m_pStreamReader->Close();
        delete m_pStreamReader;
        m_pStreamReader = nullptr;
    }
    if (m_bStreaming) {
        if (m_lpDSB) m_lpDSB->Stop();
        ReleaseBuffer();
        m_bStreaming = FALSE;
        m_bStreamStarted = FALSE;
        std::lock_guard<std::mutex> lock(m_lock);
        m_dwBlock = 0;
    }
}

// ---------------------------------------------------------------- volume, loop, status

LONG CDSSound::GetAppliedVolume() const {
    int percent = m_nPercent.load();
    if (percent <= 0) return DSBVOLUME_MIN;
    LONG own = LONG(std::lround(2000.0 * std::log10(percent / 100.0)));
    return std::clamp<LONG>(DS_nEffectVolume.load() + own, DSBVOLUME_MIN, DSBVOLUME_MAX);
}

void CDSSound::SetPlayerVolume(int nPercent) {
    m_nPercent = std::clamp(nPercent, 0, 100);
    if (m_lpDSB) SetVolume(GetAppliedVolume());
}

void CDSSound::SetVolume(LONG nVolume) {
    if (m_lpDSB) m_hr = m_lpDSB->SetVolume(nVolume);
}

void CDSSound::SetPan(LONG nPan) {
    if (m_lpDSB) m_hr = m_lpDSB->SetPan(nPan);
}

void CDSSound::SetLoop(BOOL bLoop) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bLoop = bLoop;
}

DWORD CDSSound::GetNextBlock() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dwBlock;
}

BOOL CDSSound::GetLoop() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bLoop;
}

BOOL CDSSound::IsPlaying() {
    DWORD status = 0;
    // A looping sound reports its looping bit beside the playing one.
    return m_lpDSB && SUCCEEDED(m_lpDSB->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
}

BOOL CDSSound::Restore() {
    // Restoring gives the memory back; the samples are not copied in again.
    if (!m_lpDSB) return TRUE;
    m_hr = m_lpDSB->Restore();
    return SUCCEEDED(m_hr);
}

void CDSSound::RestoreIfLost() {
    DWORD status = 0;
    if (m_lpDSB && SUCCEEDED(m_lpDSB->GetStatus(&status)) && (status & DSBSTATUS_BUFFERLOST)) Restore();
}

// ---------------------------------------------------------------- release

void CDSSound::ReleaseBuffer() {
    if (m_lpDSB) m_lpDSB->Release();
    m_lpDSB = nullptr;
}

void CDSSound::Release() {
    EndStream();
    ReleaseBuffer();
    for (CDSSound*& entry : DS_SoundTable) {
        if (entry == this) {
            entry = nullptr;
            break;
        }
    }
    m_bRegistered = FALSE;
    m_nSlot = -1;
}

void DS_ReleaseAllSounds() {
    for (CDSSound* sound : DS_SoundTable)
        if (sound) sound->Release();
}

BOOL DS_RestoreAllSounds() {
    for (CDSSound* sound : DS_SoundTable)
        if (sound && !sound->Restore()) return FALSE;
    return TRUE;
}

void DS_RestoreLostSounds() {
    for (CDSSound* sound : DS_SoundTable)
        if (sound) sound->RestoreIfLost();
}

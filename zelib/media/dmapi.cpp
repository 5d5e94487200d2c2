/*
 * Plays media through DirectShow in two separate ways. CDMDevice builds a filter graph that draws
 * into an owner window by itself: OpenFile, then Play, with PollEvent or End called regularly and
 * Close at the end. The DM_ functions play one movie at a time from file-level state, and there
 * the caller fetches every picture: DM_OpenMMStream, DM_PlayMMStream, DM_RenderMMStream until it
 * returns 1, then DM_ReleaseMMStream. Both ways pair CoInitialize with CoUninitialize and release
 * their interfaces before the latter.
 */
#include "media/dmapi.h"

#include <cstring>
#include <string>

#include "draw/ddapi.h"
#include "draw/ddhold.h"
#include "platform/files.h"

namespace {

// The last volume read by any device.
LONG s_lLastVolume = 0;

// A GBK name as the wide name DirectShow takes, cut to `size` - 1 characters.
void AnsiToWide(LPCSTR lpszName, WCHAR* lpwszOut, int size) {
    // Goes by way of UTF-8 and decodes that to UTF-16 by hand. The bytes E4 B8 AD, for example,
    // give 4, then 0x138, then 0x4E2D. A null name gives an empty string, and size must be at
    // least 1 for the terminator.
    std::string utf8 = plat::GbkToUtf8(lpszName ? lpszName : "");
    int n = 0;
    for (size_t i = 0; i < utf8.size() && n < size - 1;) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t code;
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // A sequence cut off at the end of the text is dropped rather than read past the end.
        if (i + size_t(len) > utf8.size()) break;
        if (len == 1) code = c;
        else if (len == 2) code = c & 0x1F;
        else if (len == 3) code = c & 0x0F;
        else code = c & 0x07;
        for (int k = 1; k < len; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += size_t(len);
        // Codes above 0xFFFF take two units: 0x20000 becomes D840 DC00. When just one unit is left
        // before the terminator the text ends here, so a pair is never split.
        if (code >= 0x10000) {
            if (n + 2 > size - 1) break;
            code -= 0x10000;
            lpwszOut[n++] = WCHAR(0xD800 + (code >> 10));
            lpwszOut[n++] = WCHAR(0xDC00 + (code & 0x3FF));
        } else {
            lpwszOut[n++] = WCHAR(code);
        }
    }
    lpwszOut[n] = 0;
}

// Takes the pointer by reference and clears it, so a second release of the same member does
// nothing. Close depends on this, as the destructor calls it again.
template <typename T>
void ReleaseInterface(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------- media player

CDMDevice::CDMDevice()
    : m_Place{},
      m_hWnd(nullptr),
      m_lpGB(nullptr),
      m_lpMC(nullptr),
      m_lpME(nullptr),
      m_lpVW(nullptr),
      m_lpBA(nullptr),
      m_lpBV(nullptr),
      m_lpMS(nullptr),
      m_bFullScreen(0),
      m_bNoVideo(0),
      m_rcWindow{} {
    // COM counts its initialisations per thread, so a device should be destroyed on the thread
    // that made it, where the destructor's CoUninitialize matches this call.
    CoInitialize(nullptr);
}

CDMDevice::~CDMDevice() {
    Close();
    CoUninitialize();
}

// A return of 0 leaves the interfaces obtained so far in the members; the next OpenFile, Close or
// the destructor gives them back.
BOOL CDMDevice::OpenFile(HWND hWnd, LPCSTR lpszFileName, BOOL bFullScreen) {
    // A graph still held would go on playing behind the new one, and leak.
    if (m_lpGB || m_lpMC || m_lpME || m_lpVW || m_lpBA || m_lpBV || m_lpMS) Close();
    // Each file is judged on its own: music before must not take a later video's picture.
    m_bNoVideo = 0;

    WCHAR wszName[256];
    AnsiToWide(lpszFileName, wszName, 256);

    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_lpGB)))) {
        OutputDebugString("CDMDevice OpenFile Error : CreateInstance Error!\n");
        return 0;
    }
    if (!m_lpGB) return 0;
    if (FAILED(m_lpGB->RenderFile(wszName, nullptr))) {
        OutputDebugString("CDMDevice OpenFile Error : RenderFile Error!\n");
        return 0;
    }
    // The filter graph hands out the video interfaces for plain music as well, so success in these
    // queries does not mean there is a picture. CheckVisibility finds that out below.
    if (FAILED(m_lpGB->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_lpMC)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IMediaControl Error!\n");
        return 0;
    }
    if (FAILED(m_lpGB->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_lpME)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IMediaEventEx Error!\n");
        return 0;
    }
    if (FAILED(m_lpGB->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_lpMS)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IMediaEventEx Error!\n");
        return 0;
    }
    if (FAILED(m_lpGB->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_lpVW)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IVideoWindow Error!\n");
        return 0;
    }
    if (FAILED(m_lpGB->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&m_lpBV)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IBasicVideo Error!\n");
        return 0;
    }
    if (FAILED(m_lpGB->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m_lpBA)))) {
        OutputDebugString("CDMDevice OpenFile Error : QueryInterface IID_IBasicAudio Error!\n");
        return 0;
    }

    // The window must be stored before SetWindowPosition and SetFullScreen, which read it from the
    // member, and CheckVisibility must run before the first test of m_bNoVideo.
    m_hWnd = hWnd;
    CheckVisibility();

    if (!m_bNoVideo) {
        // The video is drawn inside the owner window, which therefore stays shown.
        if (FAILED(m_lpVW->put_Owner(reinterpret_cast<OAHWND>(hWnd))))
            OutputDebugString("CDMDevice OpenFile Error : put_Owner Error!\n");
    }

    DEBUG_Assert(m_lpME != NULL);
    // From here on the graph posts WM_DMDEVICE_NOTIFY to the window when an event is waiting. The
    // message carries no event itself; PollEvent or End has to fetch it.
    if (m_lpME) m_lpME->SetNotifyWindow(reinterpret_cast<OAHWND>(hWnd), WM_DMDEVICE_NOTIFY, 0);

    if (!m_bNoVideo) SetWindowPosition(1, 1, bFullScreen);

    SetFocus(hWnd);
    // The result is left aside: music opened with bFullScreen set makes this call return 0, yet
    // the file can be played and the open succeeds.
    SetFullScreen(bFullScreen);
    return 1;
}

// Tells music from video by the result of get_Visible, not by the value it delivers: E_NOINTERFACE
// means the graph has no video window. Another failure returns 0 and leaves m_bNoVideo unset, so
// the file goes on being treated as video.
BOOL CDMDevice::CheckVisibility() {
    if (!m_lpVW || !m_lpBV) {
        m_bNoVideo = 1;
        return 1;
    }
    LONG lVisible;
    HRESULT hr = m_lpVW->get_Visible(&lVisible);
    if (hr == E_NOINTERFACE) {
        m_bNoVideo = 1;
    } else if (FAILED(hr)) {
        OutputDebugString("CDMDevice CheckVisibility Error : pVW->get_Visible() Error!\n");
        return 0;
    }
    return 1;
}

BOOL CDMDevice::SetWindowPosition(int nNumerator, int nDenominator, BOOL bFullScreen) {
    if (!m_lpBV) return 0;
    GetWindowRect(m_hWnd, &m_rcWindow);
    if (bFullScreen) SetRect(&m_rcWindow, 0, 0, 640, 480);

    RECT rcClient{};
    GetClientRect(m_hWnd, &rcClient);
    const LONG lClientWidth = rcClient.right - rcClient.left;
    const LONG lClientHeight = rcClient.bottom - rcClient.top;

    // The native size, scaled as asked; the placement below covers the game's picture
    // whatever the size (a denominator of 0 leaves the size unscaled).
    LONG lWidth = 0, lHeight = 0;
    if (SUCCEEDED(m_lpBV->GetVideoSize(&lWidth, &lHeight)) && nDenominator != 0) {
        lWidth = lWidth * nNumerator / nDenominator;
        lHeight = lHeight * nNumerator / nDenominator;
    }

    if (!m_lpVW) return 0;
    // Both positions count from the corner of the owner's client area, because OpenFile has made
    // the video a child of that window by now.
    if (!bFullScreen) {
        // The game window keeps its client size on this platform: nothing to resize.
        m_lpVW->SetWindowPosition(0, 0, 640, 480);
        DEBUG_Assert(DD_IfGraphInitialized() == TRUE);
    } else {
        m_lpVW->SetWindowPosition(0, 0, lClientWidth, lClientHeight);
    }
    return 1;
}

BOOL CDMDevice::SetFullScreen(BOOL bFullScreen) {
    m_bFullScreen = bFullScreen;
    return ChangeScreenMode();
}

BOOL CDMDevice::ChangeScreenMode() {
    if (!m_lpVW) {
        OutputDebugString("CDMDevice ChangeScreenMode Error : m_lpVW Can't be Created !\n");
        return 0;
    }
    if (!m_lpGB) return 0;
    // Just the value 1 selects full screen; other values, even nonzero ones, take the windowed
    // branch.
    if (m_bFullScreen == 1) {
        // The owner stays shown: the full-screen video is drawn inside it.
        if (!m_bNoVideo) {
            // Sends the mouse and keyboard messages of the video window to the game window, which
            // would otherwise get no input while the movie covers the screen.
            m_lpVW->put_MessageDrain(reinterpret_cast<OAHWND>(m_hWnd));
            m_lpVW->put_FullScreenMode(OATRUE);
        } else {
            OutputDebugString("CDMDevice ChangeScreenMode Error : Video Mode Can't FullScreen!\n");
            return 0;
        }
    } else if (!m_bNoVideo) {
        // Undoes the full-screen settings and then shows the video. The owner is brought forward
        // last because SetWindowForeground has just given the focus to the video window.
        m_lpVW->put_MessageDrain(0);
        m_lpVW->put_FullScreenMode(OAFALSE);
        m_lpVW->put_Visible(OATRUE);
        m_lpVW->SetWindowForeground(-1);
        ShowWindow(m_hWnd, SW_SHOW);
        UpdateWindow(m_hWnd);
        SetForegroundWindow(m_hWnd);
        SetFocus(m_hWnd);
    }
    return 1;
}

BOOL CDMDevice::Play() {
    if (!m_lpMC) return 0;
    // Run may answer S_FALSE while the filters are still changing state; SUCCEEDED counts that as
    // started.
    return SUCCEEDED(m_lpMC->Run()) ? 1 : 0;
}

BOOL CDMDevice::Pause() {
    if (!m_lpMC) return 0;
    return SUCCEEDED(m_lpMC->Pause()) ? 1 : 0;
}

// Stops, rewinds to 0 and then pauses, which makes the graph cue its first frame. The graph is
// thus left paused at the start, and a following Play begins there without delay.
BOOL CDMDevice::Stop() {
    if (!m_lpMC) return 0;
    m_lpMC->Stop();
    if (m_lpMS) {
        LONGLONG llPos = 0;
        m_lpMS->SetPositions(&llPos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    m_lpMC->Pause();
    return 1;
}

BOOL CDMDevice::Close() {
    Stop();
    // The second stop is needed because Stop leaves the graph paused, and it should be at rest
    // before its interfaces go.
    if (m_lpMC) m_lpMC->Stop();
    // The video window is hidden before it loses its owner, or it would show for a moment as a
    // window of its own. It must also be detached before release so that it sends the owner no
    // more messages.
    if (m_lpVW) {
        m_lpVW->put_MessageDrain(0);
        m_lpVW->put_FullScreenMode(OAFALSE);
        m_lpVW->put_Visible(OAFALSE);
        m_lpVW->put_Owner(0);
    }
    ReleaseInterface(m_lpVW);
    ReleaseInterface(m_lpMC);
    ReleaseInterface(m_lpME);
    ReleaseInterface(m_lpBA);
    ReleaseInterface(m_lpBV);
    ReleaseInterface(m_lpMS);
    // The graph goes last, after the interfaces that were queried from it. Every step here tests
    // its pointer, so Close may be called with nothing open or after an OpenFile that failed
    // halfway.
    ReleaseInterface(m_lpGB);
    return 1;
}

// Takes at most one event from the queue without waiting and reports whether it was a clock
// change. Whatever it takes is gone for End, including the completion event, so mixing the two on
// one device can hide the end of a file.
BOOL CDMDevice::PollEvent() {
    if (!m_lpGB || !m_lpME) return 0;
    LONG lCode;
    LONG_PTR lParam1, lParam2;
    if (FAILED(m_lpME->GetEvent(&lCode, &lParam1, &lParam2, 0))) return 0;
    // The parameters may hold memory or references belonging to the event, so they are given back
    // for every event fetched, also for those of no interest.
    m_lpME->FreeEventParams(lCode, lParam1, lParam2);
    return lCode == EC_CLOCK_CHANGED ? 1 : 0;
}

// Returns 1 once when the file has played through, and starts it over. One event is handled per
// call, so it must be called repeatedly for the completion event to come up. A caller that wants
// no repeat calls Stop or Close on getting 1.
BOOL CDMDevice::End() {
    if (!m_lpGB || !m_lpME) return 0;
    LONG lCode;
    LONG_PTR lParam1, lParam2;
    if (FAILED(m_lpME->GetEvent(&lCode, &lParam1, &lParam2, 0))) return 0;
    m_lpME->FreeEventParams(lCode, lParam1, lParam2);
    if (lCode != EC_COMPLETE) return 0;

    // A graph keeps running after its completion event, so moving the position to 0 is enough to
    // loop. Stop and Run are the fallback for media that cannot seek.
    LONGLONG llPos = 0;
    if (!m_lpMS ||
        FAILED(m_lpMS->SetPositions(&llPos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning))) {
        if (!m_lpMC || FAILED(m_lpMC->Stop())) {
            OutputDebugString("CDMDevice End Error : Failed to stop media file !\n");
        }
        if (!m_lpMC || FAILED(m_lpMC->Run())) {
            OutputDebugString("CDMDevice End Error : Failed to reset media file !\n");
        }
    }
    return 1;
}

// The scale is that of DirectShow, in hundredths of a decibel: 0 is full volume and -10000 is
// silence.
BOOL CDMDevice::SetVolume(LONG lVolume) {
    if (!m_lpBA) return 0;
    return SUCCEEDED(m_lpBA->put_Volume(lVolume)) ? 1 : 0;
}

LONG CDMDevice::GetVolume() {
    // Without audio, or when the query fails, the result is the last volume read, possibly by
    // another device, and 0 if none has been read yet.
    if (m_lpBA) m_lpBA->get_Volume(&s_lLastVolume);
    return s_lLastVolume;
}

// Asks each pin for its partner; an unconnected pin makes ConnectedTo fail. The partner comes with
// a reference of its own, so both it and the pin are released on every round.
BOOL CDMDevice::IsFilterConnected(IBaseFilter* pFilter) {
    if (!pFilter) return 0;
    IEnumPins* pEnum = nullptr;
    if (FAILED(pFilter->EnumPins(&pEnum)) || !pEnum) return 0;
    BOOL bConnected = 0;
    IPin* pPin = nullptr;
    ULONG ulFetched = 0;
    while (pEnum->Next(1, &pPin, &ulFetched) == S_OK && pPin) {
        IPin* pTo = nullptr;
        if (SUCCEEDED(pPin->ConnectedTo(&pTo)) && pTo) {
            bConnected = 1;
            pTo->Release();
        }
        pPin->Release();
        pPin = nullptr;
    }
    pEnum->Release();
    return bConnected;
}

void CDMDevice::SetPlace(const DM_PLACE* pPlace) {
    if (pPlace) m_Place = *pPlace;
}

// ---------------------------------------------------------------- movie stream

IAMMultiMediaStream* ppMMStream = nullptr;

namespace {

IDirectDrawStreamSample* pSample = nullptr;
LPDIRECTDRAWSURFACE7 pSurface = nullptr;
// The part of pSurface that holds the picture, filled in by GetSurface and used as the source of
// each copy.
RECT s_rcSource = {};
// The surface frames are copied to; the display layer empties it when it releases it.
CDDSurfaceHold s_Primary;
// Whether the open's COM initialisation still waits for its match.
BOOL s_bComInitialized = 0;

// The flag lets an opening be matched just once, however often the release runs. An extra
// CoUninitialize would take COM away from a CDMDevice alive on the same thread.
void EndComUse() {
    if (s_bComInitialized) {
        CoUninitialize();
        s_bComInitialized = 0;
    }
}

// Stops the stream first so that nothing is still being decoded into the sample, and ends COM
// last, since interfaces must not be released after it. Each part is tested, so a movie that was
// opened but never played is released as well.
void ReleaseMovie() {
    if (ppMMStream) {
        ppMMStream->SetState(STREAMSTATE_STOP);
        ppMMStream->Release();
    }
    ReleaseInterface(pSurface);
    ReleaseInterface(pSample);
    ppMMStream = nullptr;
    s_Primary.Set(nullptr);
    EndComUse();
}

}  // namespace

BOOL DM_OpenMMStream(LPCSTR lpszFileName) {
    // One movie at a time: one still open would go on playing its sound unseen.
    if (ppMMStream || pSample) ReleaseMovie();
    CoInitialize(nullptr);
    s_bComInitialized = 1;

    IAMMultiMediaStream* pAMStream = nullptr;
    WCHAR wszName[MAX_PATH];
    // The chain stops at the first failure. The video stream is given the game's own DirectDraw
    // object, so its frames land on surfaces that can be copied to the back buffer. The audio
    // stream gets the default renderer and plays without help from the caller.
    BOOL bOk =
        SUCCEEDED(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                   reinterpret_cast<void**>(&pAMStream))) &&
        pAMStream && SUCCEEDED(pAMStream->Initialize(STREAMTYPE_READ, 0, nullptr)) &&
        SUCCEEDED(pAMStream->AddMediaStream(DD_GetDirectDraw(), &MSPID_PrimaryVideo, 0, nullptr)) &&
        SUCCEEDED(pAMStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr));
    if (bOk) {
        AnsiToWide(lpszFileName, wszName, MAX_PATH);
        bOk = SUCCEEDED(pAMStream->OpenFile(wszName, 0));
    }
    // Undoes both the stream and the COM use, leaving the state as if no movie had been opened. On
    // success the reference passes to ppMMStream and ReleaseMovie gives it back.
    if (!bOk) {
        ReleaseInterface(pAMStream);
        EndComUse();
        return 0;
    }
    ppMMStream = pAMStream;
    return 1;
}

BOOL DM_PlayMMStream(BOOL bTarget) {
    if (!ppMMStream) return 0;
    IMediaStream* pPrimaryVidStream = nullptr;
    IDirectDrawMediaStream* pDDStream = nullptr;
    // The sample and its surface are made before the stream is set running, so there is a place
    // for the first frame to go.
    BOOL bOk = SUCCEEDED(ppMMStream->GetMediaStream(MSPID_PrimaryVideo, &pPrimaryVidStream)) &&
               SUCCEEDED(pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream,
                                                           reinterpret_cast<void**>(&pDDStream))) &&
               SUCCEEDED(pDDStream->CreateSample(nullptr, nullptr, 0, &pSample)) &&
               SUCCEEDED(pSample->GetSurface(&pSurface, &s_rcSource)) &&
               SUCCEEDED(ppMMStream->SetState(STREAMSTATE_RUN));
    // These two were needed just to create the sample, and are released on success and failure
    // alike.
    ReleaseInterface(pDDStream);
    ReleaseInterface(pPrimaryVidStream);
    // The movie itself stays open after a failure here, and DM_ReleaseMMStream is still due.
    if (!bOk) {
        ReleaseInterface(pSurface);
        ReleaseInterface(pSample);
        return 0;
    }
    if (bTarget == 0) s_Primary.Set(DD_GetBackScreen());
    return 1;
}

// Returns 1 when the movie is over and 0 while it goes on, so a caller loops until it gets 1.
BOOL DM_RenderMMStream(LPRECT lpDestRect) {
    DEBUG_Assert(pSample != NULL);
    // Without a sample no frame can ever come: that is the end, or the caller waits for ever.
    if (!pSample) return 1;
    // Without flags or an event, Update waits until the next frame is ready, which paces the
    // calling loop at the movie's speed. The end of the stream is reported by a success code other
    // than S_OK, so SUCCEEDED would miss it; errors end the movie too.
    if (pSample->Update(0, nullptr, nullptr, 0) != S_OK) return 1;

    RECT rcDest;
    // Null means the whole screen. The copy stretches the frame to whatever rectangle results,
    // without regard to its proportions.
    if (lpDestRect) {
        rcDest = *lpDestRect;
    } else {
        int nWidth = 0, nHeight = 0, nBpp = 0;
        DD_GetGraphMode(&nWidth, &nHeight, &nBpp);
        SetRect(&rcDest, 0, 0, nWidth, nHeight);
    }
    // A target the display layer has released since (graph mode ended) takes no frame.
    if (s_Primary.IsGone()) return 0;
    LPDIRECTDRAWSURFACE7 pPrimary = s_Primary.Get();
    DEBUG_Assert(pPrimary != NULL);
    // DDBLT_WAIT makes the copy wait for a busy blitter; otherwise the call could return at once
    // and the frame would be missing.
    if (pPrimary && pSurface) pPrimary->Blt(&rcDest, pSurface, &s_rcSource, DDBLT_WAIT, nullptr);
    return 0;
}

void DM_ReleaseMMStream() {
    DEBUG_Assert(ppMMStream != NULL);
    DEBUG_Assert(pSurface != NULL);
    DEBUG_Assert(pSample != NULL);
    ReleaseMovie();
}

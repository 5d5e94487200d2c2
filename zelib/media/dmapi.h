// Music and video through DirectShow: the media player (one music or video file at a
// time, its events posted to the owner window) and the movie stream (a movie drawn
// frame by frame onto a surface of the game).
//
// On this platform a video has no window of its own: the graph draws it inside the game
// window, over the game's picture. So the owner window is never hidden while a video
// plays (hiding it would hide the video too), and the owner keeps its fixed 640x480 size.
#pragma once

#include "platform/dshow.h"
#include "platform/win.h"
#include "tools/debugapi.h"

// Posted to the owner window for every event of the graph (wParam 0, lParam 0).
#define WM_DMDEVICE_NOTIFY 0x925

// What CDMDevice::SetPlace stores; nothing reads it.
struct DM_PLACE {
    DWORD dwFlag;
    RECT rcPlace;
};

class CDMDevice : public CMemObject {
public:
    CDMDevice();
    // Closes the device: owners delete their players without Close, and the graph's
    // decoding must end before the mixer does.
    ~CDMDevice();
    CDMDevice(const CDMDevice&) = delete;
    CDMDevice& operator=(const CDMDevice&) = delete;

    // Builds the graph for a file (a file still open is closed first). 1 on success.
    BOOL OpenFile(HWND hWnd, LPCSTR lpszFileName, BOOL bFullScreen);
    BOOL Close();
    BOOL Play();
    BOOL Pause();
    // Stops, rewinds to the start and pauses, so the first frame stands ready.
    BOOL Stop();
    // Takes one event; 1 when it was EC_CLOCK_CHANGED.
    BOOL PollEvent();
    // Takes one event; when it was EC_COMPLETE, rewinds and returns 1.
    BOOL End();
    BOOL SetVolume(LONG lVolume);
    LONG GetVolume();
    BOOL SetWindowPosition(int nNumerator, int nDenominator, BOOL bFullScreen);
    BOOL CheckVisibility();
    BOOL SetFullScreen(BOOL bFullScreen);
    BOOL GetFullScreen() const { return m_bFullScreen; }
    BOOL ChangeScreenMode();
    IGraphBuilder* GetGraph() const { return m_lpGB; }
    IMediaControl* GetControl() const { return m_lpMC; }
    IMediaEventEx* GetEvents() const { return m_lpME; }
    IVideoWindow* GetVideoWindow() const { return m_lpVW; }
    BOOL IsFilterConnected(IBaseFilter* pFilter);
    void SetPlace(const DM_PLACE* pPlace);

private:
    DM_PLACE m_Place;
    HWND m_hWnd;
    IGraphBuilder* m_lpGB;
    IMediaControl* m_lpMC;
    IMediaEventEx* m_lpME;
    IVideoWindow* m_lpVW;
    IBasicAudio* m_lpBA;
    IBasicVideo* m_lpBV;
    IMediaSeeking* m_lpMS;
    BOOL m_bFullScreen;
    BOOL m_bNoVideo;
    RECT m_rcWindow;
};

// ---------------------------------------------------------------- movie stream
// The open movie; null when none is open. The script engine clears it after it has
// released the movie.
extern IAMMultiMediaStream* ppMMStream;

BOOL DM_OpenMMStream(LPCSTR lpszFileName);
// Creates the sample and runs the movie; bTarget 0 copies the frames onto the back buffer.
BOOL DM_PlayMMStream(BOOL bTarget);
// One frame onto the target (null: the whole screen of the graph mode). 1 when the movie
// has ended (or cannot give a frame at all), 0 after a frame was copied.
BOOL DM_RenderMMStream(LPRECT lpDestRect);
void DM_ReleaseMMStream();

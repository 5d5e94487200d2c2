// DirectShow as the engine uses it, over FFmpeg: a filter graph that renders one music or
// video file (run, pause, stop, rewind, volume, video size, a video window, events posted
// to a window), and the multimedia stream that decodes a movie one picture per Update
// into a DirectDraw surface. Sound goes into the platform's DirectSound mixer; timing
// follows the platform clock (timeGetTime), so the headless host's fake clock drives it.
//
// There is no separate video window: a graph's video window is a rectangle of the game
// window, drawn over the game's picture when the display shows its front buffer
// (plat::ComposeVideoWindows). Its owner, message drain and foreground calls are accepted
// and change nothing else; full-screen mode makes it cover the whole picture.
//
// Only the interface methods the engine calls are declared; names, event codes and
// result codes keep their DirectShow values.
#pragma once

#include <cstdint>

#include "platform/ddraw.h"
#include "platform/win.h"

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using CLSID = GUID;
using REFCLSID = const CLSID&;
using OAHWND = LONG_PTR;
using OAEVENT = LONG_PTR;
using REFERENCE_TIME = LONGLONG;  // 100-nanosecond units
using STREAM_TIME = LONGLONG;
using PAPCFUNC = void (*)(ULONG_PTR);

#define OATRUE (-1)
#define OAFALSE 0

// ---------------------------------------------------------------- COM runtime
#define CLSCTX_INPROC_SERVER 0x1
#define E_ABORT ((HRESULT)0x80004004L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)

// Per thread, counted: S_OK the first time, S_FALSE when already initialised.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// Knows CLSID_FilterGraph and CLSID_AMMultiMediaStream. Needs CoInitialize on the thread.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out);

// ---------------------------------------------------------------- results and events
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242L)
#define VFW_S_DUPLICATE_NAME ((HRESULT)0x0004022DL)
#define VFW_S_VIDEO_NOT_RENDERED ((HRESULT)0x00040257L)
#define VFW_S_AUDIO_NOT_RENDERED ((HRESULT)0x00040258L)
#define VFW_S_RPZA ((HRESULT)0x0004025AL)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209L)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218L)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227L)
#define VFW_E_UNSUPPORTED_STREAM ((HRESULT)0x80040265L)
#define VFW_E_NOT_FOUND ((HRESULT)0x80070002L)  // the file does not exist

#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03
#define EC_CLOCK_CHANGED 0x0D

#define AM_SEEKING_NoPositioning 0x0
#define AM_SEEKING_AbsolutePositioning 0x1

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = LONG;

// ---------------------------------------------------------------- identifiers
inline constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
inline constexpr IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBasicVideo = {0x56A868B5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// ---------------------------------------------------------------- filter graph
struct IPin : IUnknown {
    // The pin this one is connected to (referenced), or VFW_E_NOT_CONNECTED.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
};

struct IEnumPins : IUnknown {
    // Up to `count` pins (each referenced); S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
};

struct IBaseFilter : IUnknown {
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
};

struct IGraphBuilder : IUnknown {
    // Builds the playback of a file named as the game names files (backslashes, any
    // letter case). Fails with VFW_E_NOT_FOUND for a missing file and
    // VFW_E_UNSUPPORTED_STREAM for one with no sound or picture we can decode; a graph
    // renders one file in its life (VFW_E_WRONG_STATE for a second).
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
};

struct IMediaControl : IUnknown {
    // Running from stopped or paused queues EC_CLOCK_CHANGED.
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    // Stops where it is (the position stays).
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
    // E_ABORT when no event came within the time-out (milliseconds of the platform clock).
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Each event queued from now on posts `msg` (wParam 0, lParam instanceData) to the
    // window; a null window stops the posting. Posted from the graph's own thread.
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, LONG msg, LONG_PTR instanceData) = 0;
};

struct IMediaSeeking : IUnknown {
    // Only absolute positioning to the start is supported (E_NOTIMPL otherwise).
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
};

// Without a sound track the methods answer E_NOTIMPL.
struct IBasicAudio : IUnknown {
    virtual HRESULT put_Volume(LONG volume) = 0;  // hundredths of a decibel, -10000..0
    virtual HRESULT get_Volume(LONG* volume) = 0;
};

// Without a picture every method answers E_NOINTERFACE.
struct IBasicVideo : IUnknown {
    virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
};

// Without a picture every method answers E_NOINTERFACE. A rendered picture is visible
// until put_Visible(OAFALSE); its rectangle is in the game window's client coordinates
// (the picture's own size at 0, 0 until placed).
struct IVideoWindow : IUnknown {
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT put_FullScreenMode(LONG fullScreen) = 0;
    virtual HRESULT get_FullScreenMode(LONG* fullScreen) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
    virtual HRESULT SetWindowForeground(LONG focus) = 0;
};

// ---------------------------------------------------------------- multimedia stream
using MSPID = GUID;
using REFMSPID = const MSPID&;

enum STREAM_TYPE { STREAMTYPE_READ = 0, STREAMTYPE_WRITE = 1, STREAMTYPE_TRANSFORM = 2 };
enum STREAM_STATE { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 };

#define AMMSF_NOGRAPHTHREAD 0x1  // Initialize
#define AMMSF_ADDDEFAULTRENDERER 0x1  // AddMediaStream
#define AMMSF_CREATEPEER 0x2
#define AMMSF_STOPIFNOSAMPLES 0x4
#define AMMSF_NOSTALL 0x8

#define MS_S_PENDING ((HRESULT)0x00040001L)
#define MS_S_NOUPDATE ((HRESULT)0x00040002L)
#define MS_S_ENDOFSTREAM ((HRESULT)0x00040003L)
#define MS_E_SAMPLEALLOC ((HRESULT)0x80040401L)
#define MS_E_PURPOSEID ((HRESULT)0x80040402L)
#define MS_E_NOSTREAM ((HRESULT)0x80040403L)
#define MS_E_NOSEEKING ((HRESULT)0x80040404L)
#define MS_E_INCOMPATIBLE ((HRESULT)0x80040405L)
#define MS_E_BUSY ((HRESULT)0x80040406L)
#define MS_E_NOTINIT ((HRESULT)0x80040407L)
#define MS_E_SOURCEALREADYDEFINED ((HRESULT)0x80040408L)
#define MS_E_INVALIDSTREAMTYPE ((HRESULT)0x80040409L)
#define MS_E_NOTRUNNING ((HRESULT)0x8004040AL)

inline constexpr CLSID CLSID_AMMultiMediaStream = {0x49C47CE5, 0x9BA4, 0x11D0, {0x82, 0x12, 0x00, 0xC0, 0x4F, 0xC3, 0x2C, 0x45}};
inline constexpr IID IID_IAMMultiMediaStream = {0xBEBE595C, 0x9A6F, 0x11D0, {0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IMediaStream = {0xB502D1BD, 0x9A57, 0x11D0, {0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDirectDrawMediaStream = {0xF4104FCE, 0x9A70, 0x11D0, {0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDirectDrawStreamSample = {0xF4104FCF, 0x9A70, 0x11D0, {0x8F, 0xDE, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr MSPID MSPID_PrimaryVideo = {0xA35FF56A, 0x9FDA, 0x11D0, {0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr MSPID MSPID_PrimaryAudio = {0xA35FF56B, 0x9FDA, 0x11D0, {0x8F, 0xDF, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};

struct IMultiMediaStream;

struct IMediaStream : IUnknown {
    virtual HRESULT GetMultiMediaStream(IMultiMediaStream** stream) = 0;
};

struct IStreamSample : IUnknown {
    // Synchronous only (no event, no callback, no flags): waits until the next picture is
    // due on the platform clock and puts it into the sample's surface. MS_S_ENDOFSTREAM
    // after the last picture; MS_E_NOTRUNNING while the stream is stopped.
    virtual HRESULT Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR apcData) = 0;
};

struct IDirectDrawStreamSample : IStreamSample {
    // The sample's surface (referenced) and the rectangle of it that holds the picture.
    virtual HRESULT GetSurface(LPDIRECTDRAWSURFACE7* surface, LPRECT clip) = 0;
};

struct IDirectDrawMediaStream : IMediaStream {
    // surface null: the stream makes a surface of the picture's size in the display's
    // format. A given surface must be at least the picture's size; rect and flags unused.
    virtual HRESULT CreateSample(LPDIRECTDRAWSURFACE7 surface, const RECT* rect, DWORD flags,
                                 IDirectDrawStreamSample** sample) = 0;
};

struct IMultiMediaStream : IUnknown {
    virtual HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) = 0;
    virtual HRESULT SetState(STREAM_STATE state) = 0;
    virtual HRESULT GetState(STREAM_STATE* state) = 0;
};

struct IAMMultiMediaStream : IMultiMediaStream {
    // STREAMTYPE_READ only; no graph of the caller's.
    virtual HRESULT Initialize(STREAM_TYPE type, DWORD flags, IGraphBuilder* graph) = 0;
    // MSPID_PrimaryVideo with the DirectDraw object the sample surfaces are made on;
    // MSPID_PrimaryAudio with no object and AMMSF_ADDDEFAULTRENDERER plays the sound
    // through the mixer (without that flag the sound is not played).
    virtual HRESULT AddMediaStream(IUnknown* streamObject, const MSPID* purposeId, DWORD flags,
                                   IMediaStream** newStream) = 0;
    // Named as the game names files. VFW_E_NOT_FOUND, VFW_E_UNSUPPORTED_STREAM as RenderFile.
    virtual HRESULT OpenFile(LPCWSTR file, DWORD flags) = 0;
};

// ---------------------------------------------------------------- display side
namespace plat {

// Draws every visible video window of a running or paused graph over a finished picture
// (XRGB8888, `width` x `height`): the display calls this just before it shows its front
// buffer. Safe from any thread.
void ComposeVideoWindows(std::uint32_t* xrgb, int width, int height);
// Whether any graph's video window would be drawn over the picture now.
bool VideoWindowsShown();

}  // namespace plat

// The filter graph: one file's playback (playback.h) behind the graph interfaces, its
// event queue posted to a window, and its video window drawn over the game's picture.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>

#include "dshow_internal.h"
#include "playback.h"

namespace plat::dshow {

namespace {

// Plays one file per graph and draws its pictures over the game's picture. RenderFile opens the
// file in a Playback and Run starts its clock; when a tick finds the end reached, a completion
// event joins the queue and a message goes to the notify window. Drawing comes from the other
// side: ComposeVideoWindows walks the list of live graphs and has each scale its current frame
// into the caller's buffer. Both sides share the window state and the event queue, kept under
// m_lock, while constructor and destructor keep the list in step with the objects.
class FilterGraph;

// Graphs that may have a video window to draw. Lock order: this list, then a graph's
// lock, then its playback's lock.
std::mutex g_graphsLock;
// Raw pointers that hold no reference. A graph adds itself when built and takes itself out first
// thing when destroyed, so an entry stays valid while g_graphsLock is held.
std::set<FilterGraph*> g_graphs;

// 100-nanosecond units of DirectShow times.
constexpr LONGLONG kUnitsPerMs = 10000;

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IMediaSeeking,
                          public IBasicAudio,
                          public IBasicVideo,
                          public IVideoWindow {
public:
    FilterGraph() {
        // Manual reset, unsignalled at first: it stays set while the queue holds something, and
        // GetEvent resets it on taking the last entry.
        m_eventReady = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        // The playback calls this after letting go of its own lock, so TakeCompletion can take
        // that lock again. It answers true once per run to the end, which gives one EC_COMPLETE
        // even though ticks go on.
        m_playback.SetTickHandler([this] {
            if (m_playback.TakeCompletion()) QueueEvent(EC_COMPLETE, S_OK, 0);
        });
        // Listed last, with the event and the handler in place, because drawing may reach the
        // graph from here on.
        std::lock_guard<std::mutex> lk(g_graphsLock);
        g_graphs.insert(this);
    }

    ~FilterGraph() {
        {
            // A Compose in progress holds this lock, so the destructor waits for it, and no later
            // one can find the graph.
            std::lock_guard<std::mutex> lk(g_graphsLock);
            g_graphs.erase(this);
        }
        // Close stops the timer behind the tick handler before the event handle goes away, since
        // QueueEvent signals that handle.
        m_playback.Close();
        if (m_eventReady) CloseHandle(m_eventReady);
    }

    // ------------------------------------------------------------ IUnknown
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IGraphBuilder)) *out = static_cast<IGraphBuilder*>(this);
        else if (IsEqualGUID(iid, IID_IMediaControl)) *out = static_cast<IMediaControl*>(this);
        else if (IsEqualGUID(iid, IID_IMediaEventEx)) *out = static_cast<IMediaEventEx*>(this);
        else if (IsEqualGUID(iid, IID_IMediaSeeking)) *out = static_cast<IMediaSeeking*>(this);
        else if (IsEqualGUID(iid, IID_IBasicAudio)) *out = static_cast<IBasicAudio*>(this);
        else if (IsEqualGUID(iid, IID_IBasicVideo)) *out = static_cast<IBasicVideo*>(this);
        else if (IsEqualGUID(iid, IID_IVideoWindow)) *out = static_cast<IVideoWindow*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_refs.Add(); }
    ULONG Release() override { return m_refs.Drop(this); }

    // ------------------------------------------------------------ IGraphBuilder
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
        if (!file) return E_POINTER;
        // One file per graph. A failed attempt leaves m_rendered false, so the caller may try
        // again.
        if (m_rendered) return VFW_E_WRONG_STATE;
        std::string path;
        if (!HostPathOf(file, &path)) return VFW_E_NOT_FOUND;
        std::string error;
        // Rgb565 is fixed because Compose unpacks pixels in that layout. Pictures::Shown makes the
        // playback itself move on to the picture that is due, without waiting for someone to take
        // it.
        if (!m_playback.Open(path, PixelLayout::Rgb565, Playback::Pictures::Shown, true, &error))
            return VFW_E_UNSUPPORTED_STREAM;
        m_rendered = true;
        m_hasVideo = m_playback.HasVideo();
        m_hasAudio = m_playback.HasAudio();
        std::lock_guard<std::mutex> lk(m_lock);
        m_window.left = m_window.top = 0;
        m_window.width = m_playback.Width();
        m_window.height = m_playback.Height();
        return S_OK;
    }

    // ------------------------------------------------------------ IMediaControl
    HRESULT Run() override {
        if (!m_rendered) return S_OK;
        // Read before Run changes the state: a second Run on a playing graph must not queue
        // another clock event.
        bool wasRunning = m_playback.GetState() == Playback::State::Running;
        m_playback.Run();
        if (!wasRunning) QueueEvent(EC_CLOCK_CHANGED, 0, 0);
        return S_OK;
    }
    HRESULT Pause() override {
        m_playback.Pause();
        return S_OK;
    }
    // Stop keeps the position just as Pause does, so the next Run goes on from there; going back
    // to the start takes SetPositions. What differs is that ShowsVideo hides a stopped movie.
    HRESULT Stop() override {
        m_playback.Stop();
        return S_OK;
    }
    // The timeout is ignored because the playback changes state before Run, Pause or Stop returns,
    // so there is no transition to wait for.
    HRESULT GetState(LONG, OAFilterState* state) override {
        if (!state) return E_POINTER;
        switch (m_playback.GetState()) {
            case Playback::State::Running: *state = State_Running; break;
            case Playback::State::Paused: *state = State_Paused; break;
            default: *state = State_Stopped; break;
        }
        return S_OK;
    }

    // ------------------------------------------------------------ IMediaEventEx
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
        if (!code || !param1 || !param2) return E_POINTER;
        // Two looks at the queue with at most one wait between them. With a timeout of 0 the first
        // look decides; -1 becomes 0xFFFFFFFF, which is INFINITE.
        for (int attempt = 0; attempt < 2; ++attempt) {
            {
                std::lock_guard<std::mutex> lk(m_lock);
                if (!m_events.empty()) {
                    Event e = m_events.front();
                    m_events.pop_front();
                    // Reset under the lock that QueueEvent holds while pushing and signalling;
                    // otherwise an event added in between would sit in the queue with the handle
                    // unsignalled.
                    if (m_events.empty()) ResetEvent(m_eventReady);
                    *code = e.code;
                    *param1 = e.param1;
                    *param2 = e.param2;
                    return S_OK;
                }
            }
            if (msTimeout == 0 || attempt == 1) break;
            WaitForSingleObject(m_eventReady, DWORD(msTimeout));
        }
        *code = 0;
        *param1 = *param2 = 0;
        return E_ABORT;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    // A null window turns the messages off, but events still gather for GetEvent.
    HRESULT SetNotifyWindow(OAHWND hwnd, LONG msg, LONG_PTR instanceData) override {
        std::lock_guard<std::mutex> lk(m_lock);
        m_notifyWindow = reinterpret_cast<HWND>(hwnd);
        m_notifyMessage = UINT(msg);
        m_notifyData = instanceData;
        return S_OK;
    }

    // ------------------------------------------------------------ IMediaSeeking
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override {
        // The low two bits hold the positioning mode. Only a jump to absolute time 0 is carried
        // out, and the stop position is ignored.
        DWORD how = currentFlags & 0x3;
        if (how == AM_SEEKING_NoPositioning) return S_OK;
        if (!current) return E_POINTER;
        if (how != AM_SEEKING_AbsolutePositioning || *current != 0) return E_NOTIMPL;
        if (!m_rendered) return VFW_E_WRONG_STATE;
        // Also clears the completion mark, so a movie played again reports EC_COMPLETE again. A
        // running movie keeps running from 0.
        m_playback.Rewind();
        return S_OK;
    }
    // 1500 ms becomes 15,000,000 units. Once the file is decoded to its end, the playback holds
    // the position at the end time however long the clock runs on.
    HRESULT GetCurrentPosition(LONGLONG* position) override {
        if (!position) return E_POINTER;
        *position = m_playback.PositionMs() * kUnitsPerMs;
        return S_OK;
    }
    // The file's stated duration until everything is decoded, then the measured end, so the answer
    // may change during play.
    HRESULT GetDuration(LONGLONG* duration) override {
        if (!duration) return E_POINTER;
        *duration = m_playback.DurationMs() * kUnitsPerMs;
        return S_OK;
    }

    // ------------------------------------------------------------ IBasicAudio
    HRESULT put_Volume(LONG volume) override {
        if (!m_hasAudio) return E_NOTIMPL;
        // Hundredths of a decibel: 0 is full volume, -10000 silence.
        if (volume < -10000 || volume > 0) return E_INVALIDARG;
        m_playback.SetVolume(volume);
        return S_OK;
    }
    HRESULT get_Volume(LONG* volume) override {
        if (!volume) return E_POINTER;
        if (!m_hasAudio) return E_NOTIMPL;
        *volume = m_playback.Volume();
        return S_OK;
    }

    // ------------------------------------------------------------ IBasicVideo
    HRESULT GetVideoSize(LONG* width, LONG* height) override {
        if (!m_hasVideo) return E_NOINTERFACE;
        if (!width || !height) return E_POINTER;
        *width = m_playback.Width();
        *height = m_playback.Height();
        return S_OK;
    }

    // ------------------------------------------------------------ IVideoWindow
    HRESULT put_Owner(OAHWND owner) override { return SetWindowField(&VideoWindowState::owner, owner); }
    HRESULT get_Owner(OAHWND* owner) override { return GetWindowField(&VideoWindowState::owner, owner); }
    HRESULT put_Visible(LONG visible) override {
        return SetWindowField(&VideoWindowState::visible, LONG(visible ? OATRUE : OAFALSE));
    }
    HRESULT get_Visible(LONG* visible) override { return GetWindowField(&VideoWindowState::visible, visible); }
    HRESULT put_MessageDrain(OAHWND drain) override { return SetWindowField(&VideoWindowState::drain, drain); }
    HRESULT put_FullScreenMode(LONG fullScreen) override {
        return SetWindowField(&VideoWindowState::fullScreen, LONG(fullScreen ? OATRUE : OAFALSE));
    }
    HRESULT get_FullScreenMode(LONG* fullScreen) override {
        return GetWindowField(&VideoWindowState::fullScreen, fullScreen);
    }
    // The size is stored as given; Compose skips a window whose width or height is not above zero.
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
        if (!m_hasVideo) return E_NOINTERFACE;
        std::lock_guard<std::mutex> lk(m_lock);
        m_window.left = left;
        m_window.top = top;
        m_window.width = width;
        m_window.height = height;
        return S_OK;
    }
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        if (!m_hasVideo) return E_NOINTERFACE;
        if (!left || !top || !width || !height) return E_POINTER;
        std::lock_guard<std::mutex> lk(m_lock);
        *left = m_window.left;
        *top = m_window.top;
        *width = m_window.width;
        *height = m_window.height;
        return S_OK;
    }
    HRESULT SetWindowForeground(LONG) override { return m_hasVideo ? S_OK : E_NOINTERFACE; }

    // ------------------------------------------------------------ drawing
    // Whether the graph's video window lies over the game's picture.
    bool ShowsVideo() {
        VideoWindowState w;
        {
            std::lock_guard<std::mutex> lk(m_lock);
            w = m_window;
        }
        // Paused counts as shown: the movie stands still on its picture.
        return m_hasVideo && w.visible != OAFALSE && m_playback.GetState() != Playback::State::Stopped;
    }

    void Compose(std::uint32_t* xrgb, int width, int height) {
        VideoWindowState w;
        {
            // Copied in a scope of its own because ShowsVideo locks m_lock again, and one thread
            // must not lock a std::mutex twice.
            std::lock_guard<std::mutex> lk(m_lock);
            w = m_window;
        }
        if (!ShowsVideo()) return;
        // False until a first picture is due after opening or rewinding; the game's picture is
        // then left as it is.
        if (!m_playback.CopyShownFrame(m_composeFrame, nullptr)) return;
        RECT r{w.left, w.top, w.left + w.width, w.top + w.height};
        if (w.fullScreen != OAFALSE) r = RECT{0, 0, width, height};
        const VideoFrame& f = m_composeFrame;
        const LONG rw = r.right - r.left, rh = r.bottom - r.top;
        if (rw <= 0 || rh <= 0 || f.width <= 0 || f.height <= 0) return;
        // The loop bounds clip to the buffer, while source rows still count from the window's own
        // top: with top at -10, y starts at 0 and reads the row for offset 10.
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y) {
            const std::uint16_t* src = f.pixels.data() + std::size_t((y - r.top) * f.height / rh) * f.width;
            std::uint32_t* dst = xrgb + std::size_t(y) * width;
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x) {
                // Nearest source column: for a frame 320 wide in a window 640 wide, offset 101
                // reads column 101 * 320 / 640 = 50. The offset is below rw, so the column is
                // below the frame's width.
                std::uint16_t p = src[(x - r.left) * f.width / rw];
                // Fields widened by repeating their top bits, as the display shows 16-bit pixels.
                std::uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
                // A 5-bit 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, so full white
                // stays full white.
                dst[x] = ((r5 << 3) | (r5 >> 2)) << 16 | ((g6 << 2) | (g6 >> 4)) << 8 | ((b5 << 3) | (b5 >> 2));
            }
        }
    }

private:
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    struct VideoWindowState {
        OAHWND owner = 0;
        OAHWND drain = 0;
        LONG visible = OATRUE;  // a rendered picture shows itself, as DirectShow's does
        LONG fullScreen = OAFALSE;
        LONG left = 0, top = 0, width = 0, height = 0;
    };

    // T is deduced from the field and from the value, so both must have exactly the same type; the
    // flag setters convert to LONG for that.
    template <typename T>
    HRESULT SetWindowField(T VideoWindowState::*field, T value) {
        if (!m_hasVideo) return E_NOINTERFACE;
        std::lock_guard<std::mutex> lk(m_lock);
        m_window.*field = value;
        return S_OK;
    }
    template <typename T>
    HRESULT GetWindowField(T VideoWindowState::*field, T* value) {
        if (!m_hasVideo) return E_NOINTERFACE;
        if (!value) return E_POINTER;
        std::lock_guard<std::mutex> lk(m_lock);
        *value = m_window.*field;
        return S_OK;
    }

    // Runs on the thread that calls Run and on the timer's. The target is copied under m_lock and
    // the message posted after its release, so posting never happens with the lock held. The
    // message carries only the caller's instance data; the event itself is fetched with GetEvent.
    void QueueEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
        HWND hwnd;
        UINT msg;
        LONG_PTR data;
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_events.push_back(Event{code, param1, param2});
            SetEvent(m_eventReady);
            hwnd = m_notifyWindow;
            msg = m_notifyMessage;
            data = m_notifyData;
        }
        if (hwnd) PostMessage(hwnd, msg, 0, data);
    }

    RefCount m_refs;
    Playback m_playback;
    // Set once by RenderFile; read by the display's thread too.
    std::atomic<bool> m_rendered{false};
    // False until RenderFile succeeds, so the window methods also refuse calls made before a file
    // is loaded.
    std::atomic<bool> m_hasVideo{false};
    std::atomic<bool> m_hasAudio{false};

    std::mutex m_lock;  // events, notification and window state
    std::deque<Event> m_events;
    HANDLE m_eventReady = nullptr;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    LONG_PTR m_notifyData = 0;
    VideoWindowState m_window;
    VideoFrame m_composeFrame;  // only touched under g_graphsLock
};

}  // namespace

// For an interface the graph does not know, CreateObject's Release drops the only reference, so
// the object is deleted and out stays null.
HRESULT CreateFilterGraph(REFIID iid, void** out) { return CreateObject<FilterGraph>(iid, out); }

}  // namespace plat::dshow

void plat::ComposeVideoWindows(std::uint32_t* xrgb, int width, int height) {
    if (!xrgb || width <= 0 || height <= 0) return;
    // Held for the whole pass, so a graph released meanwhile waits in its destructor until drawing
    // is done.
    std::lock_guard<std::mutex> lk(plat::dshow::g_graphsLock);
    for (auto* graph : plat::dshow::g_graphs) graph->Compose(xrgb, width, height);
}

bool plat::VideoWindowsShown() {
    std::lock_guard<std::mutex> lk(plat::dshow::g_graphsLock);
    for (auto* graph : plat::dshow::g_graphs)
        if (graph->ShowsVideo()) return true;
    return false;
}

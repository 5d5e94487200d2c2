// Window classes and windows. The first top-level window is the one the host shows
// (640x480 client); others, and child windows, exist only as message targets. Handles
// are numbers that are never reused, so a stale handle stays invalid.
#include <signal.h>

#include <algorithm>
#include <atomic>

#include <map>
#include <mutex>

#include "debug/box_process.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "record/record_internal.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/recording.h"

namespace plat::msg {

namespace {

// Keeps the tables behind the Win32-style window calls and ties one window at a time to the host's
// real one. CreateWindowEx copies a registered class into a new window; if that window becomes the
// host window, it opens the backend, takes the signals over and lets a recording start, and
// DestroyWindow ends all three. g_lock guards the maps and the host, focus and active globals. It
// is not recursive, so messages are sent and the backend is called only after it is released. A
// signal handler merely leaves a flag, which EndOnSignal later turns into the end of the host
// window.
struct Class {
    // lpszClassName and lpszMenuName are null in here; the spelling given at registration is kept
    // in name.
    WNDCLASS wc;
    std::string name;
};

struct Window {
    HWND handle;
    // A copy, so the window keeps its window procedure after UnregisterClass has erased the class.
    Class cls;
    DWORD style, exStyle;
    HWND parent;
    std::vector<HWND> children;
    RECT rect;
    bool visible = false;
    std::atomic<bool> destroying{false};  // read by threads that post to the window
    DWORD thread;
    std::string title;
};

std::mutex g_lock;
std::map<std::string, Class> g_classes;  // by ASCII-lowercased name
// Shared ownership lets a caller of Find go on using a window that DestroyWindow has meanwhile
// taken out of the map.
std::map<HWND, std::shared_ptr<Window>> g_windows;
// Starts above zero so that no window gets the null handle; CreateWindowEx steps it by 4, giving
// 0x10000, 0x10004 and so on.
uintptr_t g_nextHandle = 0x10000;
HWND g_hostWindow = nullptr;
// Null means that no window was given the focus, and InputWindow then answers with the host
// window.
HWND g_focus = nullptr;
bool g_active = false;

// Holds the signal's number until EndOnSignal clears it; zero means none. The type is one that a
// signal handler may write.
volatile sig_atomic_t g_signal = 0;
struct sigaction g_oldInt, g_oldTerm;

// Changes only the bytes A to Z, whatever the locale, so "Main" and "MAIN" share one key. Null
// becomes the empty string.
std::string Lower(LPCSTR s) {
    std::string r = s ? s : "";
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

// Takes g_lock itself, so a caller that already holds the lock must search g_windows directly.
std::shared_ptr<Window> Find(HWND h) {
    std::lock_guard<std::mutex> lk(g_lock);
    auto it = g_windows.find(h);
    return it == g_windows.end() ? nullptr : it->second;
}

void OnSignal(int sig) {
    // A second signal while the first is still unanswered ends the program the hard way.
    if (g_signal) {
        // A signal is blocked while its own handler runs, so the raised one takes effect, with the
        // default action, once this handler returns.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_signal = sig;
    // A box up would hold the game until someone answers it: it goes, and the game ends
    // as soon as the box's caller is back.
    box::EndOnSignal();
}

// Whether a shown window takes the signals over, and whether it has (under g_lock).
bool g_endOnSignal = true;
bool g_signalsTaken = false;

void InstallSignals() {
    std::lock_guard<std::mutex> lk(g_lock);
    // A second call must not reach sigaction: it would save OnSignal as the old handler, and
    // RemoveSignals could no longer bring back the real one.
    if (!g_endOnSignal || g_signalsTaken) return;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_oldInt);
    sigaction(SIGTERM, &sa, &g_oldTerm);
    g_signalsTaken = true;
}

void RemoveSignals() {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_signalsTaken) return;
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_signalsTaken = false;
}

}  // namespace

bool GetWindowInfo(HWND hwnd, WindowInfo* out) {
    auto w = Find(hwnd);
    if (!w) return false;
    out->thread = w->thread;
    out->proc = w->cls.wc.lpfnWndProc;
    out->parent = w->parent;
    // False from the start of DestroyWindow, while the window can still be found and receives its
    // last messages.
    out->alive = !w->destroying;
    return true;
}

bool IsChildOf(HWND child, HWND parent) {
    std::lock_guard<std::mutex> lk(g_lock);
    // Climbs one parent link a round and compares after the step, so a window is not its own child
    // but a grandchild counts. At most 64 links are followed.
    for (int depth = 0; child && depth < 64; ++depth) {
        auto it = g_windows.find(child);
        if (it == g_windows.end()) return false;
        child = it->second->parent;
        if (child == parent) return true;
    }
    return false;
}

HWND HostWindow() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_hostWindow;
}

HWND InputWindow() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_focus ? g_focus : g_hostWindow;
}

bool SignalPending() { return g_signal != 0; }

// Does the work that the handler must not do, since it takes locks and sends messages; it has to
// be called from ordinary code.
void EndOnSignal() {
    if (!g_signal) return;
    // Cleared before the teardown, so a signal that arrives during it counts as a first one again.
    g_signal = 0;
    HWND host = HostWindow();
    if (host)
        DestroyWindow(host);
    else
        PostQuitMessage(0);
}

void SetAppActive(bool active, bool send) {
    HWND host;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        // Only a change gets through, so the window never hears the same state twice in a row;
        // without a host window the state stays as it is.
        if (g_active == active || !g_hostWindow) return;
        // Set before the message goes out, so a window procedure that asks GetActiveWindow while
        // handling it gets the new answer.
        g_active = active;
        host = g_hostWindow;
    }
    if (send)
        SendMessage(host, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    else
        PostMessage(host, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

}  // namespace plat::msg

// Switching on before a host window exists only stores the wish, which InstallSignals reads when
// CreateWindowEx opens one. Switching off gives the signals back at once.
void plat::SetEndOnSignal(bool on) {
    bool shown;
    {
        std::lock_guard<std::mutex> lk(msg::g_lock);
        msg::g_endOnSignal = on;
        shown = msg::g_hostWindow != nullptr;
    }
    if (!on)
        msg::RemoveSignals();
    else if (shown)
        msg::InstallSignals();
}

using namespace plat;
using namespace plat::msg;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lk(g_lock);
    std::string key = Lower(wc->lpszClassName);
    // The key is lowercased, so a name that differs only in case counts as taken.
    if (g_classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    Class c{*wc, wc->lpszClassName};
    c.wc.lpszClassName = nullptr;  // the caller's string may not outlive the call
    c.wc.lpszMenuName = nullptr;
    g_classes[key] = c;
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_classes.erase(Lower(className)) ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param) {
    auto w = std::make_shared<Window>();
    bool isHost = false;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        auto c = g_classes.find(Lower(className));
        if (c == g_classes.end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Checked under the same lock as the insertion below, so the parent cannot leave the map
        // in between.
        if (parent && !g_windows.count(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        w->handle = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 4;
        w->cls = c->second;
        w->style = style;
        w->exStyle = exStyle;
        w->parent = parent;
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = 0;
        if (width == CW_USEDEFAULT) width = 640;
        if (height == CW_USEDEFAULT) height = 480;
        w->rect = RECT{x, y, x + width, y + height};
        w->thread = GetCurrentThreadId();
        w->title = windowName ? windowName : "";
        // Once the host window is destroyed, the next parentless window without WS_CHILD takes its
        // place.
        isHost = !parent && !(style & WS_CHILD) && !g_hostWindow;
        // Entered before WM_CREATE is sent, so the window procedure can already use the handle.
        g_windows[w->handle] = w;
        if (parent) g_windows[parent]->children.push_back(w->handle);
        if (isHost) g_hostWindow = w->handle;
    }
    HWND h = w->handle;
    if (isHost) {
        if (!Host().OpenWindow(GbkToUtf8(w->title.c_str()), 640, 480)) {
            std::lock_guard<std::mutex> lk(g_lock);
            // Taking it out of the map is enough: a host window has no parent whose list of
            // children would need the same.
            g_windows.erase(h);
            g_hostWindow = nullptr;
            return nullptr;
        }
        InstallSignals();
        rec::StartFromEnvironment();
    }
    // The order is that of the structure's fields, height before width and y before x.
    // CW_USEDEFAULT has already been replaced by real numbers.
    CREATESTRUCT cs{param, hInst, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className,
                    exStyle};
    // An answer of -1 refuses the window, which then goes through the full DestroyWindow, with
    // WM_DESTROY and WM_NCDESTROY.
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hWnd) {
    auto w = Find(hWnd);
    // A window procedure that calls DestroyWindow again from WM_DESTROY gets TRUE here and starts
    // no second round.
    if (!w || w->destroying) return w ? TRUE : FALSE;
    w->destroying = true;
    // WM_DESTROY to the window first, then to its children, as on Windows.
    SendMessage(hWnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        // Copied because each child removes itself from this list as it goes. Taken after
        // WM_DESTROY, so children that its handler destroyed are no longer in it.
        children = w->children;
    }
    for (HWND c : children) DestroyWindow(c);
    // Sent while the handle is still in the map; after the erase below, Find no longer knows it.
    SendMessage(hWnd, WM_NCDESTROY, 0, 0);
    bool wasHost;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        if (w->parent) {
            auto p = g_windows.find(w->parent);
            if (p != g_windows.end()) std::erase(p->second->children, hWnd);
        }
        g_windows.erase(hWnd);
        wasHost = g_hostWindow == hWnd;
        if (wasHost) {
            g_hostWindow = nullptr;
            // Reset without a message, so that a later host window is activated when it is first
            // shown.
            g_active = false;
        }
        if (g_focus == hWnd) g_focus = nullptr;
    }
    ForgetWindow(hWnd);
    if (wasHost) {
        rec::StopRecording();
        Host().CloseWindow();
        RemoveSignals();
    }
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

// Returns whether the window was visible before, not whether the call worked: the first show gives
// FALSE.
BOOL ShowWindow(HWND hWnd, int cmdShow) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    bool show = cmdShow != SW_HIDE;
    bool was = w->visible;
    w->visible = show;
    if (hWnd == HostWindow()) {
        Host().ShowWindow(show);
        // Showing the main window makes it the active one, as on Windows.
        if (show && !was) {
            SetAppActive(true, true);
            // Acts as a mouse move over the client area, so the window procedure can choose its
            // cursor before the mouse really moves.
            SendMessage(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
    }
    return was ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) { return IsWindow(hWnd); }

// Null takes the focus from any window, and it falls back to the host window. The result is what
// GetFocus would have said before the call.
HWND SetFocus(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) return nullptr;
    std::lock_guard<std::mutex> lk(g_lock);
    HWND old = g_focus ? g_focus : g_hostWindow;
    g_focus = hWnd;
    return old;
}

HWND GetFocus() { return InputWindow(); }

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_active ? g_hostWindow : nullptr;
}

BOOL SetForegroundWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    if (hWnd == HostWindow()) SetAppActive(true, true);
    return TRUE;
}

BOOL SetWindowText(HWND hWnd, LPCSTR text) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    w->title = text ? text : "";
    if (hWnd == HostWindow()) Host().SetTitle(GbkToUtf8(w->title.c_str()));
    return TRUE;
}

// The host window has no frame of ours: its client area is the whole 640x480 picture.
BOOL GetClientRect(HWND hWnd, LPRECT rect) {
    auto w = Find(hWnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // Replaces the stored size, which CreateWindowEx or MoveWindow may have set to something else.
    if (hWnd == HostWindow()) *rect = RECT{0, 0, 640, 480};
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, LPRECT rect) {
    auto w = Find(hWnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

// Leaves the rectangle as it is: with no frame to add, window size and client size are equal.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

// Changes only the stored rectangle; the host's window is not moved and no message is sent.
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    w->rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

// Screen and client coordinates are the same 640x480 space.
BOOL ClientToScreen(HWND hWnd, LPPOINT pt) { return IsWindow(hWnd) && pt; }
BOOL ScreenToClient(HWND hWnd, LPPOINT pt) { return IsWindow(hWnd) && pt; }

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return 640;
        case SM_CYSCREEN: return 480;
        default: return 0;
    }
}

HINSTANCE GetModuleHandle(LPCSTR) { return reinterpret_cast<HINSTANCE>(0x400000); }
HICON LoadIcon(HINSTANCE, LPCSTR) { return reinterpret_cast<HICON>(0x7F00); }
HCURSOR LoadCursor(HINSTANCE, LPCSTR) { return reinterpret_cast<HCURSOR>(0x7F01); }

LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        // The only message with an effect here. The 0 for the others also lets WM_CREATE succeed,
        // since only -1 stops CreateWindowEx.
        case WM_CLOSE: DestroyWindow(hWnd); return 0;
        // The system menu's commands, close included, do nothing by default: only the
        // program itself may end the program.
        case WM_SYSCOMMAND: return 0;
        default: return 0;
    }
}

// Right and bottom lie outside: in a rectangle from 0 to 640, x = 639 is in and 640 is not.
BOOL PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Built apart from dst, so dst may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Rectangles that only touch do not meet: 0 to 10 and 10 to 20 give left 10 and right 10,
    // which is empty.
    if (r.left >= r.right || r.top >= r.bottom) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Host input into window messages: keys with their virtual-key codes and auto-repeat,
// typed text, the mouse in client coordinates, focus and the close button; and the live
// state behind GetAsyncKeyState, GetCursorPos and the cursor's visibility.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "dinput/dinput_internal.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "record/record_internal.h"
#include "platform/dinput.h"
#include "platform/files.h"
#include "sync/kernel.h"

namespace plat::msg {

namespace {

// Bit 0x80: down now; bit 0x01: went down since GetAsyncKeyState last asked.
std::atomic<uint8_t> g_keys[256];
std::atomic<int> g_cursorX{320}, g_cursorY{240};
// The rectangle ClipCursor confines the cursor to (right and bottom excluded).
std::atomic<int> g_clipLeft{0}, g_clipTop{0}, g_clipRight{640}, g_clipBottom{480};
std::mutex g_cursorLock;
int g_showCount = 0;
HCURSOR g_cursor = reinterpret_cast<HCURSOR>(0x7F01);

void SetKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    if (down)
        g_keys[vk].store(0x81);
    else
        g_keys[vk].fetch_and(0x01);
}

bool KeyDown(int vk) { return (g_keys[vk].load() & 0x80) != 0; }

// Shift, Ctrl and Alt stay down while either side of them is held.
bool EitherSideDown(int vk) {
    switch (vk) {
        case VK_SHIFT: return KeyDown(VK_LSHIFT) || KeyDown(VK_RSHIFT);
        case VK_CONTROL: return KeyDown(VK_LCONTROL) || KeyDown(VK_RCONTROL);
        case VK_MENU: return KeyDown(VK_LMENU) || KeyDown(VK_RMENU);
        default: return false;
    }
}

WPARAM MouseFlags() {
    WPARAM f = 0;
    if (KeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

Entry Make(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    Entry e;
    e.msg.hwnd = hwnd;
    e.msg.message = message;
    e.msg.wParam = w;
    e.msg.lParam = l;
    e.msg.time = timeGetTime();
    e.msg.pt = POINT{g_cursorX.load(), g_cursorY.load()};
    return e;
}

void PostTo(HWND hwnd, Entry e) {
    WindowInfo w;
    if (!GetWindowInfo(hwnd, &w)) return;
    Post(QueueOf(w.thread), std::move(e));
}

// A single printable ASCII character belongs to the key-down that typed it: it waits on
// that key-down (queued, or just taken and not yet translated) and TranslateMessage
// queues it as WM_CHAR. Only a character no key-down claims is queued on its own.
void TypedChar(HWND hwnd, int ch) {
    WindowInfo w;
    if (!GetWindowInfo(hwnd, &w)) return;
    ThreadQueue& q = QueueOf(w.thread);
    bool queuedKey = false;
    {
        std::lock_guard<std::mutex> lk(kernel::Lock());
        for (auto it = q.posted.rbegin(); it != q.posted.rend(); ++it) {
            if (it->hostKey && (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN)) {
                queuedKey = true;
                if (it->ch) break;
                it->ch = ch;
                return;
            }
        }
    }
    if (!queuedKey && w.thread == GetCurrentThreadId() && !q.lastKeyTranslated && q.lastKeyChar == 0 &&
        q.lastKey.message == WM_KEYDOWN) {
        q.lastKeyChar = ch;
        return;
    }
    PostTo(hwnd, Make(hwnd, WM_CHAR, static_cast<WPARAM>(ch), 1));
}

void Text(HWND hwnd, const std::string& utf8) {
    if (utf8.size() == 1) {
        unsigned char c = static_cast<unsigned char>(utf8[0]);
        if (c >= 0x20 && c < 0x7F) TypedChar(hwnd, c);
        return;  // control characters come from TranslateMessage
    }
    // Anything else is what an input method committed.
    Entry e = Make(hwnd, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    e.text = Utf8ToGbk(utf8.c_str(), utf8.size());
    if (e.text.empty()) return;
    unsigned char first = static_cast<unsigned char>(e.text[0]);
    e.msg.wParam = first >= 0x81 && e.text.size() > 1 ? (first << 8) | static_cast<unsigned char>(e.text[1]) : first;
    PostTo(hwnd, std::move(e));
}

LPARAM KeyLParam(bool repeat, bool up) {
    LPARAM l = 1;
    if (repeat || up) l |= LPARAM(1) << 30;
    if (up) l |= LPARAM(1) << 31;
    return l;
}

LPARAM Pos() { return MAKELPARAM(g_cursorX.load(), g_cursorY.load()); }

// The mouse device sees the movement the cursor made.
void MoveCursor(int x, int y) {
    int oldX = g_cursorX.load(), oldY = g_cursorY.load();
    SetCursorPosition(x, y);
    int dx = g_cursorX.load() - oldX, dy = g_cursorY.load() - oldY;
    if (dx != 0 || dy != 0) dinput::OnMouseMove(dx, dy);
}

}  // namespace

void SetCursorPosition(int x, int y) {
    g_cursorX.store(std::clamp(x, g_clipLeft.load(), g_clipRight.load() - 1));
    g_cursorY.store(std::clamp(y, g_clipTop.load(), g_clipBottom.load() - 1));
}

void HandleHostEvent(const HostEvent& e) {
    HWND host = HostWindow();
    HWND target = InputWindow();
    if (!host) return;
    switch (e.kind) {
        case HostEvent::Kind::KeyDown:
        case HostEvent::Kind::KeyUp: {
            bool down = e.kind == HostEvent::Kind::KeyDown;
            if (!e.repeat) dinput::OnKey(e.scan ? e.scan : dinput::ScanCodeOfVirtualKey(e.vk, e.sideVk), down);
            if (e.vk == 0) break;  // a key only DirectInput knows
            SetKey(e.sideVk, down);
            if (down || !EitherSideDown(e.vk)) SetKey(e.vk, down);
            // With Alt held (and for Alt itself) keys are system keys, as on Windows.
            bool sys = KeyDown(VK_MENU) || e.vk == VK_MENU;
            UINT m = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            Entry en = Make(target, m, static_cast<WPARAM>(e.vk), KeyLParam(e.repeat, !down));
            en.hostKey = true;
            PostTo(target, std::move(en));
            break;
        }
        case HostEvent::Kind::Text: Text(target, e.text); break;
        case HostEvent::Kind::MouseMove:
            MoveCursor(e.x, e.y);
            PostTo(host, Make(host, WM_MOUSEMOVE, MouseFlags(), Pos()));
            break;
        case HostEvent::Kind::MouseButton: {
            static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
            static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            if (e.button < 0 || e.button > 2) break;
            MoveCursor(e.x, e.y);
            SetKey(kVk[e.button], e.down);
            dinput::OnMouseButton(e.button, e.down);
            PostTo(host, Make(host, e.down ? kDown[e.button] : kUp[e.button], MouseFlags(), Pos()));
            break;
        }
        case HostEvent::Kind::MouseWheel:
            dinput::OnMouseWheel(e.delta);
            PostTo(host, Make(host, WM_MOUSEWHEEL, MAKEWPARAM(MouseFlags(), e.delta), Pos()));
            break;
        case HostEvent::Kind::Activate:
            if (!e.active) {
                // Keys held when the focus goes are not held for us any more.
                for (auto& k : g_keys) k.store(0);
                dinput::OnFocusLost();
            }
            SetAppActive(e.active, false);
            break;
        case HostEvent::Kind::Close: PostTo(host, Make(host, WM_SYSCOMMAND, SC_CLOSE, Pos())); break;
        case HostEvent::Kind::MouseEnter:
            PostTo(host, Make(host, WM_SETCURSOR, reinterpret_cast<WPARAM>(host), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
            break;
    }
}

void PumpHostEvents() {
    EndOnSignal();
    HWND host = HostWindow();
    WindowInfo w;
    if (!host || !GetWindowInfo(host, &w) || w.thread != GetCurrentThreadId()) {
        // Nobody to take input: what the host has is dropped, as input to no window is.
        if (!host) {
            std::vector<HostEvent> drop;
            Host().PollEvents(drop);
        }
        return;
    }
    std::vector<HostEvent> events;
    Host().PollEvents(events);
    for (const auto& e : events) {
        rec::OnHostEvent(e);
        HandleHostEvent(e);
    }
}

void ResetInputState() {
    for (auto& k : g_keys) k.store(0);
    ClipCursor(nullptr);
    dinput::ResetInput();
    SetCursorPosition(320, 240);
}

}  // namespace plat::msg

using namespace plat::msg;

SHORT GetAsyncKeyState(int vKey) {
    if (vKey <= 0 || vKey > 255) return 0;
    uint8_t k = g_keys[vKey].fetch_and(0x80);
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    pt->x = g_cursorX.load();
    pt->y = g_cursorY.load();
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    RECT r{0, 0, 640, 480};
    if (rect) IntersectRect(&r, rect, &r);
    if (r.right <= r.left || r.bottom <= r.top) r = RECT{0, 0, 640, 480};
    g_clipLeft.store(r.left);
    g_clipTop.store(r.top);
    g_clipRight.store(r.right);
    g_clipBottom.store(r.bottom);
    SetCursorPosition(g_cursorX.load(), g_cursorY.load());
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    SetCursorPosition(x, y);
    plat::Host().WarpMouse(g_cursorX.load(), g_cursorY.load());
    return TRUE;
}

// The cursor shows while the display count is not negative and a cursor is set.
int ShowCursor(BOOL show) {
    std::lock_guard<std::mutex> lk(g_cursorLock);
    g_showCount += show ? 1 : -1;
    plat::Host().SetCursorVisible(g_showCount >= 0 && g_cursor);
    return g_showCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lk(g_cursorLock);
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    plat::Host().SetCursorVisible(g_showCount >= 0 && g_cursor);
    return old;
}

// The headless host: no window, no display. Boxes answer from a script, shown pictures
// are kept for tests to read, and input comes from what tests inject.
#include <algorithm>
#include <deque>
#include <mutex>

#include "clock/clock.h"
#include "debug/debug_sink.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "platform/win.h"
#include "record/record_internal.h"
#include "sync/kernel.h"

namespace plat {

namespace {

// Keeps the host's whole world in one State block behind one mutex, which the backend methods and
// the test calls both reach through S(). Injected input is built into HostEvents, passes through
// Push into a queue and leaves it in the same order through PollEvents. Joysticks bypass that
// queue: the setters change their stored state and ReadJoystick copies it out. Boxes and frames go
// the other way, recorded by the backend and handed to tests as copies. The mutex is not
// recursive, so code that holds it must not call a function that locks it again.
struct State {
    std::mutex lock;
    std::vector<HostEvent> events;
    std::deque<int> answers;
    std::vector<headless::BoxRecord> boxes;
    headless::Frame frame;
    uint64_t frames = 0;
    bool cursorVisible = true;
    std::function<void()> idle;
    std::vector<HostJoystick> joysticks;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
State& S() {
    static State s;
    return s;
}

// The caller must not hold the state lock. It is released before the kernel lock is taken, so the
// two are never nested here, and the event is already queued when a woken thread looks for it.
void Push(HostEvent e) {
    {
        std::lock_guard<std::mutex> lk(S().lock);
        S().events.push_back(std::move(e));
    }
    // Wakes a window thread blocked in WaitMessage.
    std::lock_guard<std::mutex> lk(kernel::Lock());
    kernel::Changed().notify_all();
}

class Headless final : public HostBackend {
public:
    // Appends to out without clearing it, so events the caller already holds stay in front.
    void PollEvents(std::vector<HostEvent>& out) override {
        std::lock_guard<std::mutex> lk(S().lock);
        for (auto& e : S().events) out.push_back(std::move(e));
        S().events.clear();
    }
    // Returns at once instead of blocking.
    void WaitEvents(int) override {}
    bool OpenWindow(const std::string&, int, int) override { return true; }
    void CloseWindow() override {}
    void ShowWindow(bool) override {}
    void SetTitle(const std::string&) override {}
    void SetCursorVisible(bool visible) override {
        std::lock_guard<std::mutex> lk(S().lock);
        S().cursorVisible = visible;
    }
    // A warp comes back as a queued mouse move, the same event an injected move makes.
    void WarpMouse(int x, int y) override { headless::InjectMouseMove(x, y); }

    int MessageBox(const std::string& caption, const std::string& text, UINT type) override {
        std::lock_guard<std::mutex> lk(S().lock);
        int answer = DefaultBoxAnswer(type);
        // A scripted answer wins over the default for the box type, and each one serves a single
        // box, oldest first. With one answer queued, the first box takes it and the second gets
        // its default again. The value is not checked against the buttons in type.
        if (!S().answers.empty()) {
            answer = S().answers.front();
            S().answers.pop_front();
        }
        S().boxes.push_back({caption, text, type, answer});
        return answer;
    }

    void ShowFrame(const uint32_t* xrgb, int width, int height, const FrameRect*, int) override {
        std::lock_guard<std::mutex> lk(S().lock);
        // Counted before the picture is checked, so a call with a null or empty picture still
        // raises FrameCount while LastFrame keeps the previous picture.
        ++S().frames;
        if (!xrgb || width <= 0 || height <= 0) return;
        S().frame.width = width;
        S().frame.height = height;
        // Copies the whole picture, rows packed without padding; the changed rectangles are
        // ignored. The cast makes the product size_t, so it cannot overflow int.
        S().frame.pixels.assign(xrgb, xrgb + static_cast<size_t>(width) * height);
    }
    void SetFullScreen(bool) override {}

    int JoystickCount() override {
        std::lock_guard<std::mutex> lk(S().lock);
        return static_cast<int>(S().joysticks.size());
    }

    bool ReadJoystick(int index, HostJoystick* out) override {
        std::lock_guard<std::mutex> lk(S().lock);
        if (index < 0 || index >= static_cast<int>(S().joysticks.size())) return false;
        *out = S().joysticks[index];
        return true;
    }
};

// Takes no lock itself: the caller must hold it, and may use the pointer only that long, since
// attaching another joystick can move the vector's storage.
HostJoystick* Joystick(int index) {
    if (index < 0 || index >= static_cast<int>(S().joysticks.size())) return nullptr;
    return &S().joysticks[index];
}

Headless g_headless;

// The US layout: the key that gives an ASCII character, and whether Shift is needed.
bool KeyForChar(char c, int* vk, bool* shift) {
    // These two strings and kOem run in parallel, so an entry added to one needs its partner in
    // the others. For example '?' is at index 9 of kShifted, which gives VK_OEM_2 with Shift.
    static const char kPlain[] = "-=[]\\;',./`";
    static const char kShifted[] = "_+{}|:\"<>?~";
    static const int kOem[] = {VK_OEM_MINUS, VK_OEM_PLUS, VK_OEM_4, VK_OEM_6, VK_OEM_5, VK_OEM_1,
                               VK_OEM_7,     VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_3};
    // The index is the digit on the same key: '%' is at 5, so it gives '5' with Shift.
    static const char kDigitShifted[] = ")!@#$%^&*(";
    *shift = false;
    if (c >= 'a' && c <= 'z') return *vk = c - 'a' + 'A', true;
    if (c >= 'A' && c <= 'Z') return *vk = c, *shift = true, true;
    if (c >= '0' && c <= '9') return *vk = c, true;
    if (c == ' ') return *vk = VK_SPACE, true;
    for (int i = 0; kPlain[i]; ++i) {
        if (c == kPlain[i]) return *vk = kOem[i], true;
        if (c == kShifted[i]) return *vk = kOem[i], *shift = true, true;
    }
    for (int i = 0; kDigitShifted[i]; ++i)
        if (c == kDigitShifted[i]) return *vk = '0' + i, *shift = true, true;
    // vk is left unset here, so callers must test the result before using it.
    return false;
}

}  // namespace

HostBackend& HeadlessHost() { return g_headless; }

bool HeadlessHasEvents() {
    std::lock_guard<std::mutex> lk(S().lock);
    return !S().events.empty();
}

bool RunHeadlessIdle() {
    std::function<void()> idle;
    {
        // The handler is copied out and run without the lock, because it may inject input or
        // replace itself, and both take the lock.
        std::lock_guard<std::mutex> lk(S().lock);
        idle = S().idle;
    }
    if (!idle) return false;
    idle();
    return true;
}

namespace headless {

uint64_t Now() { return clk::FakeNow(); }
void AdvanceTime(uint64_t ms) { clk::FakeAdvance(ms); }
void SetTime(uint64_t ms) { clk::FakeSet(ms); }
void SetLocalTimeBase(const SYSTEMTIME& st) { clk::FakeSetLocalBase(st); }

void PushMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().answers.push_back(answer);
}

std::vector<BoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().boxes;
}

// Also drops scripted answers not yet used.
void ClearMessageBoxes() {
    std::lock_guard<std::mutex> lk(S().lock);
    S().boxes.clear();
    S().answers.clear();
}

std::string DebugOutput() { return debug::Recorded(); }
void ClearDebugOutput() { debug::ClearRecord(); }
void SetDebugEcho(bool on) { debug::SetEcho(on); }

namespace {
// A left or right modifier comes as the sdl host sends it: the shared key with its side.
void SetKeyOf(HostEvent& e, int vk) {
    // VK_RSHIFT, for instance, becomes vk VK_SHIFT with sideVk VK_RSHIFT; other keys leave sideVk
    // alone.
    switch (vk) {
        case VK_LSHIFT: case VK_RSHIFT: e.vk = VK_SHIFT; e.sideVk = vk; break;
        case VK_LCONTROL: case VK_RCONTROL: e.vk = VK_CONTROL; e.sideVk = vk; break;
        case VK_LMENU: case VK_RMENU: e.vk = VK_MENU; e.sideVk = vk; break;
        default: e.vk = vk; break;
    }
}
}  // namespace

void InjectKeyDown(int vk, bool repeat) {
    HostEvent e{HostEvent::Kind::KeyDown};
    SetKeyOf(e, vk);
    e.repeat = repeat;
    Push(std::move(e));
}

void InjectKeyUp(int vk) {
    HostEvent e{HostEvent::Kind::KeyUp};
    SetKeyOf(e, vk);
    Push(std::move(e));
}

void InjectText(const char8_t* utf8) {
    // Null or empty text queues no event at all.
    if (!utf8 || !*utf8) return;
    HostEvent e{HostEvent::Kind::Text};
    e.text = reinterpret_cast<const char*>(utf8);
    Push(std::move(e));
}

void InjectText(const char* gbk) {
    if (!gbk) return;
    std::string utf8 = GbkToUtf8(gbk);
    InjectText(reinterpret_cast<const char8_t*>(utf8.c_str()));
}

// The text goes between key down and key up; a null gbkText leaves just the two key events.
void PressKey(int vk, const char* gbkText) {
    InjectKeyDown(vk);
    InjectText(gbkText);
    InjectKeyUp(vk);
}

void TypeText(const char* gbk) {
    if (!gbk) return;
    std::string utf8 = GbkToUtf8(gbk);
    TypeText(reinterpret_cast<const char8_t*>(utf8.c_str()));
}

void TypeText(const char8_t* text) {
    if (!text) return;
    const char* utf8 = reinterpret_cast<const char*>(text);
    bool ascii = true;
    for (const char* p = utf8; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) ascii = false;
    // A single non-ASCII byte sends the whole string as one text event, with no key events even
    // for its ASCII letters.
    if (!ascii) {
        InjectText(text);
        return;
    }
    for (const char* p = utf8; *p; ++p) {
        int vk;
        bool shift;
        // Characters without a key in the table, such as a newline, are skipped silently.
        if (!KeyForChar(*p, &vk, &shift)) continue;
        char text[2] = {*p, 0};
        // Shift wraps the key, so 'A' gives Shift down, A down, the text "A", A up, Shift up.
        if (shift) InjectKeyDown(VK_SHIFT);
        PressKey(vk, text);
        if (shift) InjectKeyUp(VK_SHIFT);
    }
}

void InjectMouseMove(int x, int y) {
    HostEvent e{HostEvent::Kind::MouseMove};
    e.x = x;
    e.y = y;
    Push(std::move(e));
}

void InjectMouseButton(int button, bool down, int x, int y) {
    HostEvent e{HostEvent::Kind::MouseButton};
    e.button = button;
    e.down = down;
    e.x = x;
    e.y = y;
    Push(std::move(e));
}

void InjectMouseWheel(int delta) {
    HostEvent e{HostEvent::Kind::MouseWheel};
    e.delta = delta;
    Push(std::move(e));
}

void InjectActivate(bool active) {
    HostEvent e{HostEvent::Kind::Activate};
    e.active = active;
    Push(std::move(e));
}

void InjectClose() { Push(HostEvent{HostEvent::Kind::Close}); }

// An empty handler turns idling off: RunHeadlessIdle then returns false.
void SetIdleHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lk(S().lock);
    S().idle = std::move(handler);
}

int AttachJoystick(const std::string& name) {
    std::lock_guard<std::mutex> lk(S().lock);
    HostJoystick j;
    j.name = name;
    S().joysticks.push_back(j);
    // The index of the new joystick, counted from 0; it holds until DetachJoysticks or Reset
    // empties the list.
    return static_cast<int>(S().joysticks.size()) - 1;
}

void DetachJoysticks() {
    std::lock_guard<std::mutex> lk(S().lock);
    S().joysticks.clear();
}

void SetJoystickAxis(int joystick, int axis, int value) {
    std::lock_guard<std::mutex> lk(S().lock);
    HostJoystick* j = Joystick(joystick);
    // An unknown joystick or axis is ignored, and values are clamped to the 16-bit range: 40000 is
    // stored as 32767.
    if (j && axis >= 0 && axis < 8) j->axes[axis] = std::clamp(value, -32768, 32767);
}

void SetJoystickButton(int joystick, int button, bool down) {
    std::lock_guard<std::mutex> lk(S().lock);
    HostJoystick* j = Joystick(joystick);
    if (j && button >= 0 && button < 128) j->buttons[button] = down;
}

void SetJoystickHat(int joystick, int hat, int angle) {
    std::lock_guard<std::mutex> lk(S().lock);
    HostJoystick* j = Joystick(joystick);
    if (j && hat >= 0 && hat < 4) j->hats[hat] = angle;
}

Frame LastFrame() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().frame;
}

uint64_t FrameCount() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().frames;
}

bool CursorVisible() {
    std::lock_guard<std::mutex> lk(S().lock);
    return S().cursorVisible;
}

void Reset() {
    // The other modules are reset before the state lock is taken, so none of these calls runs
    // while it is held.
    clk::FakeReset();
    debug::ClearRecord();
    msg::ResetInputState();
    ResetBeeps();
    rec::ResetFrames();
    std::lock_guard<std::mutex> lk(S().lock);
    // Input injected but not yet polled is lost here.
    S().events.clear();
    S().answers.clear();
    S().boxes.clear();
    S().frame = Frame{};
    S().frames = 0;
    S().cursorVisible = true;
    S().idle = nullptr;
    S().joysticks.clear();
}

}  // namespace headless
}  // namespace plat

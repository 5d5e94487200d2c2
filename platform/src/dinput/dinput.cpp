// DirectInput over the host: the system keyboard and mouse fed by the host's events, and
// the host's joysticks read when polled.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "dinput/dinput_internal.h"
#include "host_backend.h"
#include "msg/msg_internal.h"
#include "platform/dinput.h"
#include "platform/files.h"
#include "platform/win.h"

const IID IID_IDirectInput7A = {0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInputDevice7A = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The product GUID of every joystick. JoystickGuid makes the instance GUIDs from it by replacing
// Data1.
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Only the sizes of the standard formats matter here: a device takes the formats of its
// kind and fills that many bytes.
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 2, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {24, 16, 2, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {24, 16, 2, sizeof(DIMOUSESTATE2), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {24, 16, 1, sizeof(DIJOYSTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {24, 16, 1, sizeof(DIJOYSTATE2), 0, nullptr};

#define DIERR_NOTBUFFERED ((HRESULT)0x80040207L)

namespace plat::dinput {

namespace {

constexpr DWORD kJoystickInstance = 0x4A4F5900;  // 'JOY' + index in the low byte

// Index 2 gets Data1 0x4A4F5902 and keeps the other fields of GUID_Joystick. Only the low byte of
// the index counts, so the GUIDs repeat after 256 joysticks.
GUID JoystickGuid(int index) {
    GUID g = GUID_Joystick;
    g.Data1 = kJoystickInstance | static_cast<DWORD>(index & 0xFF);
    return g;
}

// SetProperty refuses a range whose min is not below its max, and a dead zone or saturation above
// 10000. It does not compare those two with each other; ScaleAxis copes with a saturation at or
// below the dead zone.
struct AxisProps {
    LONG min = 0;
    LONG max = 65535;
    DWORD deadZone = 0;      // 0..10000 of the way from the centre to the end
    DWORD saturation = 10000;
};

class Device;

// Reference counting and the one interface each object hands out.
template <class Interface, const IID& kIid>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!(riid == kIid)) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The decision rests on the result of this one decrement, so of two threads releasing
        // together only one sees zero. The local copy is returned because the object is gone after
        // Destroy.
        ULONG left = --m_refs;
        if (left == 0) Destroy();
        return left;
    }

protected:
    virtual void Destroy() = 0;

private:
    // Starts at one: that reference belongs to whoever asked for the object, so creating one needs
    // no AddRef.
    std::atomic<ULONG> m_refs{1};
};

// What every device shares: the held keys, the focus generation (foreground devices
// acquired before the focus went are lost) and the acquired devices that take events.
struct Shared {
    // Guards this struct and the changing state of the devices. It is not recursive, so code that
    // holds it must not call Acquire, Unacquire or the last Release of a device, which take it
    // themselves.
    std::mutex lock;
    // Indexed by scan code, 0x80 while held and 0 otherwise. OnKey updates it even with no
    // keyboard acquired, so one acquired later still sees the keys already down.
    BYTE keys[256] = {};
    unsigned focusGeneration = 0;
    // Numbers the buffered events of all devices in one series, so a keyboard and a mouse event
    // with the same timestamp can still be put in order.
    DWORD sequence = 0;
    // These pointers own nothing. Acquire adds a device, DropLocked takes it out, and Destroy sees
    // to that before the memory goes.
    std::vector<Device*> acquired;
};

// Never destroyed: the game's input object is a static one, and it lets its devices go
// while static objects are destroyed, which may be after this state would have gone.
Shared& G() {
    static Shared* s = new Shared;
    return *s;
}

// The long value of a joystick axis: raw -32768..32767 scaled into the range, with the
// dead zone around the centre and the saturation at the ends.
LONG ScaleAxis(int raw, const AxisProps& p) {
    // The half step evens out the lopsided raw range: -32768 gives exactly -1 and 32767 exactly 1.
    // With the default properties, raw 0 ends up as 32768 and raw -1 as 32767.
    double n = (raw + 0.5) / 32767.5;  // -1 .. 1
    double mag = std::fabs(n) * 10000.0;
    double out;
    // Travel between the dead zone and the saturation is stretched over 0..1, so the value does
    // not jump at the edge of the dead zone. With a range of -1000..1000 and a dead zone of 2000,
    // raw 16383 has a mag of about 5000, an out of about 3000 / 8000 = 0.375, and becomes 375. A
    // saturation at or below the dead zone counts as full deflection, which also keeps the
    // unsigned difference in the last branch from wrapping or being zero.
    if (mag <= p.deadZone)
        out = 0.0;
    else if (mag >= p.saturation || p.saturation <= p.deadZone)
        out = 1.0;
    else
        out = (mag - p.deadZone) / (p.saturation - p.deadZone);
    if (n < 0) out = -out;
    // Worked out in double, since max - min of a very wide range would overflow a LONG.
    double centre = (static_cast<double>(p.min) + p.max) / 2.0;
    double half = (static_cast<double>(p.max) - p.min) / 2.0;
    double v = std::round(centre + out * half);
    return static_cast<LONG>(std::clamp(v, static_cast<double>(p.min), static_cast<double>(p.max)));
}

class Device final : public ComObject<IDirectInputDevice7, IID_IDirectInputDevice7A> {
public:
    Device(const DIDEVICEINSTANCE& info, int joystick) : m_info(info), m_joystick(joystick) {}

    // The type sits in the low byte of dwDevType and the subtype in the next, so the subtypes set
    // in AttachedDevices do not disturb the comparisons made with this.
    int Kind() const { return GET_DIDEVICE_TYPE(m_info.dwDevType); }

    HRESULT GetDeviceInfo(LPDIDEVICEINSTANCE out) override {
        if (!out || out->dwSize != sizeof(DIDEVICEINSTANCE)) return DIERR_INVALIDPARAM;
        *out = m_info;
        return DI_OK;
    }

    // Formats are told apart by address, not by content: a caller's own copy of c_dfDIKeyboard is
    // refused. The pointer kept is thus to one of the constants above and stays valid.
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override {
        std::lock_guard<std::mutex> lk(G().lock);
        if (m_acquired) return DIERR_ACQUIRED;
        bool fits = false;
        switch (Kind()) {
            case DIDEVTYPE_KEYBOARD: fits = format == &c_dfDIKeyboard; break;
            case DIDEVTYPE_MOUSE: fits = format == &c_dfDIMouse || format == &c_dfDIMouse2; break;
            case DIDEVTYPE_JOYSTICK: fits = format == &c_dfDIJoystick || format == &c_dfDIJoystick2; break;
            default: break;
        }
        if (!fits) return DIERR_INVALIDPARAM;
        m_format = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override {
        bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair must be given; both or neither is an error.
        if (exclusive == nonExclusive || fore == back) return DIERR_INVALIDPARAM;
        if (fore && !IsWindow(hwnd)) return DIERR_INVALIDPARAM;
        // Windows keeps the keyboard from anyone who would own it in the background.
        if (Kind() == DIDEVTYPE_KEYBOARD && exclusive && back) return DIERR_UNSUPPORTED;
        std::lock_guard<std::mutex> lk(G().lock);
        if (m_acquired) return DIERR_ACQUIRED;
        m_coop = flags;
        return DI_OK;
    }

    HRESULT SetEventNotification(HANDLE event) override {
        std::lock_guard<std::mutex> lk(G().lock);
        if (m_acquired) return DIERR_ACQUIRED;
        m_event = event;
        return DI_OK;
    }

    HRESULT SetProperty(DIPROPID prop, LPCDIPROPHEADER h) override {
        if (!h || h->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lk(G().lock);
        if (prop == DIPROP_BUFFERSIZE) {
            if (h->dwSize != sizeof(DIPROPDWORD) || h->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
            if (m_acquired) return DIERR_ACQUIRED;
            // The size changes only while the device is not acquired, and Acquire empties the
            // buffer, so m_buffer never holds more entries than the size allows when new events
            // come in.
            m_bufferSize = reinterpret_cast<const DIPROPDWORD*>(h)->dwData;
            return DI_OK;
        }
        if (prop != DIPROP_RANGE && prop != DIPROP_DEADZONE && prop != DIPROP_SATURATION) return DIERR_UNSUPPORTED;
        if (Kind() != DIDEVTYPE_JOYSTICK) return DIERR_UNSUPPORTED;
        std::vector<AxisProps*> axes;
        // A header for the whole device yields all eight axes, which then get the same value; one
        // by offset yields a single axis.
        if (!Axes(h, &axes)) return DIERR_OBJECTNOTFOUND;
        if (prop == DIPROP_RANGE) {
            if (h->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
            const auto* r = reinterpret_cast<const DIPROPRANGE*>(h);
            if (r->lMin >= r->lMax) return DIERR_INVALIDPARAM;
            for (AxisProps* a : axes) a->min = r->lMin, a->max = r->lMax;
            return DI_OK;
        }
        if (h->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
        DWORD v = reinterpret_cast<const DIPROPDWORD*>(h)->dwData;
        if (v > 10000) return DIERR_INVALIDPARAM;
        for (AxisProps* a : axes) (prop == DIPROP_DEADZONE ? a->deadZone : a->saturation) = v;
        return DI_OK;
    }

    HRESULT GetProperty(DIPROPID prop, LPDIPROPHEADER h) override {
        if (!h || h->dwHeaderSize != sizeof(DIPROPHEADER)) return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lk(G().lock);
        if (prop == DIPROP_BUFFERSIZE) {
            if (h->dwSize != sizeof(DIPROPDWORD) || h->dwHow != DIPH_DEVICE) return DIERR_INVALIDPARAM;
            reinterpret_cast<DIPROPDWORD*>(h)->dwData = m_bufferSize;
            return DI_OK;
        }
        if (prop != DIPROP_RANGE && prop != DIPROP_DEADZONE && prop != DIPROP_SATURATION) return DIERR_UNSUPPORTED;
        // Each axis may hold a different value, so a query must name one. Axes then yields exactly
        // one entry, which is what makes axes[0] below valid.
        if (Kind() != DIDEVTYPE_JOYSTICK || h->dwHow == DIPH_DEVICE) return DIERR_UNSUPPORTED;
        std::vector<AxisProps*> axes;
        if (!Axes(h, &axes)) return DIERR_OBJECTNOTFOUND;
        if (prop == DIPROP_RANGE) {
            if (h->dwSize != sizeof(DIPROPRANGE)) return DIERR_INVALIDPARAM;
            auto* r = reinterpret_cast<DIPROPRANGE*>(h);
            r->lMin = axes[0]->min;
            r->lMax = axes[0]->max;
            return DI_OK;
        }
        if (h->dwSize != sizeof(DIPROPDWORD)) return DIERR_INVALIDPARAM;
        reinterpret_cast<DIPROPDWORD*>(h)->dwData = prop == DIPROP_DEADZONE ? axes[0]->deadZone : axes[0]->saturation;
        return DI_OK;
    }

    HRESULT Acquire() override {
        if (!m_format) return DIERR_INVALIDPARAM;
        // A foreground device cannot be acquired while no window is active. A background one skips
        // the test.
        if ((m_coop & DISCL_FOREGROUND) && GetActiveWindow() == nullptr) return DIERR_OTHERAPPHASPRIO;
        std::lock_guard<std::mutex> lk(G().lock);
        if (m_acquired) return DI_NOEFFECT;
        m_acquired = true;
        // CheckReadable compares this with the current generation: a device acquired at 3 is lost
        // once OnFocusLost has made it 4.
        m_generation = G().focusGeneration;
        // What an earlier acquisition left unread is thrown away. A mouse button already held
        // reads as up until its next event, whereas the shared key table is left as it is.
        m_buffer.clear();
        m_overflow = false;
        m_dx = m_dy = m_dz = 0;
        std::memset(m_mouseButtons, 0, sizeof m_mouseButtons);
        G().acquired.push_back(this);
        return DI_OK;
    }

    HRESULT Unacquire() override {
        std::lock_guard<std::mutex> lk(G().lock);
        if (!m_acquired) return DI_NOEFFECT;
        DropLocked();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        // Pumped before the lock is taken: OnKey, OnMouseMove and the other functions that feed
        // events lock the same mutex, and would deadlock if they were called from here with it
        // held.
        msg::PumpHostEvents();
        std::lock_guard<std::mutex> lk(G().lock);
        HRESULT hr = CheckReadable();
        if (FAILED(hr)) return hr;
        // The size must match the chosen format exactly; the copies below rely on it to stay
        // within the caller's buffer.
        if (!data || size != m_format->dwDataSize) return DIERR_INVALIDPARAM;
        switch (Kind()) {
            case DIDEVTYPE_KEYBOARD: std::memcpy(data, G().keys, 256); break;
            case DIDEVTYPE_MOUSE: {
                // DIMOUSESTATE is the beginning of DIMOUSESTATE2, so filling the larger one and
                // copying `size` bytes serves both formats. The joystick case below does the same.
                DIMOUSESTATE2 st{};
                st.lX = m_dx;
                st.lY = m_dy;
                st.lZ = m_dz;
                std::memcpy(st.rgbButtons, m_mouseButtons, 8);
                // Movement is relative, so each read takes what has gathered since the last one.
                // The buttons are states and stay, and the buffered events are not touched.
                m_dx = m_dy = m_dz = 0;
                std::memcpy(data, &st, size);
                break;
            }
            case DIDEVTYPE_JOYSTICK: {
                DIJOYSTATE2 st{};
                ReadJoystick(&st);
                std::memcpy(data, &st, size);
                break;
            }
            default: return DIERR_INVALIDPARAM;
        }
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD objSize, LPDIDEVICEOBJECTDATA data, LPDWORD count, DWORD flags) override {
        msg::PumpHostEvents();
        std::lock_guard<std::mutex> lk(G().lock);
        HRESULT hr = CheckReadable();
        if (FAILED(hr)) return hr;
        if (objSize != sizeof(DIDEVICEOBJECTDATA) || !count) return DIERR_INVALIDPARAM;
        if (m_bufferSize == 0) return DIERR_NOTBUFFERED;
        // On entry *count is the room in the caller's array, on return the number of events taken.
        // With null data nothing is copied, yet without DIGDD_PEEK the events are still removed,
        // so a large count and null data flush the buffer.
        DWORD n = std::min<DWORD>(*count, static_cast<DWORD>(m_buffer.size()));
        if (data)
            for (DWORD i = 0; i < n; ++i) data[i] = m_buffer[i];
        if (!(flags & DIGDD_PEEK)) m_buffer.erase(m_buffer.begin(), m_buffer.begin() + n);
        *count = n;
        // Read before it is cleared, so an overflow is reported once. A peek leaves the flag for
        // the next call.
        bool overflow = m_overflow;
        if (!(flags & DIGDD_PEEK)) m_overflow = false;
        return overflow ? DI_BUFFEROVERFLOW : DI_OK;
    }

    // Reads nothing from the hardware: GetDeviceState asks the host for the joystick itself. It
    // does not look for lost focus either, which only the two read calls do.
    HRESULT Poll() override {
        std::lock_guard<std::mutex> lk(G().lock);
        return m_acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
    }

    // There is no control panel to open; the call succeeds as on a device without one.
    HRESULT RunControlPanel(HWND, DWORD) override { return DI_OK; }

    // ---- fed by the host's events (shared lock held)
    void Element(DWORD ofs, DWORD value) {
        if (m_bufferSize == 0) return;
        // A full buffer keeps its oldest events and drops the new one: with a size of 2, the third
        // unread event only sets m_overflow, and m_event is not signalled for it.
        if (m_buffer.size() >= m_bufferSize) {
            m_overflow = true;
            return;
        }
        m_buffer.push_back({ofs, value, timeGetTime(), ++G().sequence});
        if (m_event) SetEvent(m_event);
    }

    void OnKeyLocked(int scan, bool down) {
        if (Kind() == DIDEVTYPE_KEYBOARD) Element(static_cast<DWORD>(scan), down ? 0x80 : 0);
    }

    // One call carries a move, a wheel step or a button change; zero deltas and a button of -1
    // stand for the parts that did not happen. Buttons from 8 up are ignored.
    void OnMouseLocked(int dx, int dy, int dz, int button, bool down) {
        if (Kind() != DIDEVTYPE_MOUSE) return;
        m_dx += dx;
        m_dy += dy;
        m_dz += dz;
        // Each moved axis takes a buffer entry of its own, so a diagonal move uses two. Negative
        // steps wrap in the unsigned field: -3 is stored as 0xFFFFFFFD, and a reader casts it back
        // to LONG.
        if (dx) Element(DIMOFS_X, static_cast<DWORD>(dx));
        if (dy) Element(DIMOFS_Y, static_cast<DWORD>(dy));
        if (dz) Element(DIMOFS_Z, static_cast<DWORD>(dz));
        if (button >= 0 && button < 8) {
            m_mouseButtons[button] = down ? 0x80 : 0;
            Element(DIMOFS_BUTTON0 + button, down ? 0x80 : 0);
        }
    }

    // Needs the shared lock held, and must not run inside ForAcquired, whose loop walks the vector
    // this shortens.
    void DropLocked() {
        m_acquired = false;
        std::erase(G().acquired, this);
    }

private:
    ~Device() = default;
    void Destroy() override {
        // Takes the device out of the acquired list first; otherwise the next host event would be
        // sent to freed memory.
        Unacquire();
        delete this;
    }

    // Not acquired, or acquired in the foreground before the focus went (then lost once).
    HRESULT CheckReadable() {
        if (!m_acquired) return DIERR_NOTACQUIRED;
        // Losing the focus only raises the generation; the device finds out here, at its next
        // read. That read returns DIERR_INPUTLOST, and later ones DIERR_NOTACQUIRED until Acquire
        // is called again. Background devices are never lost this way.
        if ((m_coop & DISCL_FOREGROUND) && m_generation != G().focusGeneration) {
            DropLocked();
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    // The axes a property header names: one by its offset, or all of them.
    bool Axes(LPCDIPROPHEADER h, std::vector<AxisProps*>* out) {
        if (h->dwHow == DIPH_DEVICE) {
            for (auto& a : m_axes) out->push_back(&a);
            return true;
        }
        // The eight axes are the LONGs at the start of DIJOYSTATE, four bytes each: offset 20
        // gives index 5, lRz. Offsets of 32 and up, where the hats and buttons lie, are refused.
        if (h->dwHow != DIPH_BYOFFSET || h->dwObj % 4 != 0 || h->dwObj / 4 >= 8) return false;
        out->push_back(&m_axes[h->dwObj / 4]);
        return true;
    }

    void ReadJoystick(DIJOYSTATE2* st) {
        HostJoystick j;
        // Set before the read so that the early return leaves the hats centred; a zero would mean
        // that they point north.
        for (DWORD& pov : st->rgdwPOV) pov = 0xFFFFFFFF;
        if (!Host().ReadJoystick(m_joystick, &j)) return;  // unplugged: centred, nothing held
        // The order follows the offsets in DIJOYSTATE, so the properties that Axes finds by offset
        // are applied to the same axis here.
        LONG* axes[8] = {&st->lX, &st->lY, &st->lZ, &st->lRx, &st->lRy, &st->lRz, &st->rglSlider[0], &st->rglSlider[1]};
        for (int a = 0; a < 8; ++a) *axes[a] = ScaleAxis(j.axes[a], m_axes[a]);
        for (int h = 0; h < 4; ++h)
            st->rgdwPOV[h] = j.hats[h] < 0 ? 0xFFFFFFFF : static_cast<DWORD>(j.hats[h]);
        for (int b = 0; b < 128; ++b) st->rgbButtons[b] = j.buttons[b] ? 0x80 : 0;
    }

    DIDEVICEINSTANCE m_info;
    int m_joystick;
    // Null until SetDataFormat succeeds. Acquire insists on it, so the reads may dereference it
    // once CheckReadable has passed.
    LPCDIDATAFORMAT m_format = nullptr;
    // Until SetCooperativeLevel is called a device counts as a background one, so it can be
    // acquired without an active window and keeps its input when the focus goes.
    DWORD m_coop = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    HANDLE m_event = nullptr;
    DWORD m_bufferSize = 0;
    bool m_acquired = false;
    unsigned m_generation = 0;
    std::deque<DIDEVICEOBJECTDATA> m_buffer;
    bool m_overflow = false;
    // Movement since the last GetDeviceState. It is kept apart from m_buffer, so reading the state
    // and reading buffered events do not take from each other.
    LONG m_dx = 0, m_dy = 0, m_dz = 0;
    BYTE m_mouseButtons[8] = {};
    AxisProps m_axes[8];
};

DIDEVICEINSTANCE Instance(const GUID& instance, const GUID& product, DWORD type, const std::string& name) {
    DIDEVICEINSTANCE d{};
    d.dwSize = sizeof d;
    d.guidInstance = instance;
    d.guidProduct = product;
    d.dwDevType = type;
    std::string gbk = Utf8ToGbk(name.c_str());
    // The struct starts zeroed and the copy stops one byte short of the array, so a long name is
    // cut but still ends in a null.
    std::strncpy(d.tszInstanceName, gbk.c_str(), sizeof d.tszInstanceName - 1);
    std::strncpy(d.tszProductName, gbk.c_str(), sizeof d.tszProductName - 1);
    return d;
}

// The attached devices in the order DirectInput lists them: keyboard, mouse, joysticks.
std::vector<DIDEVICEINSTANCE> AttachedDevices() {
    std::vector<DIDEVICEINSTANCE> out;
    // Subtypes in the second byte, as DirectInput reports them (enhanced keyboard, 3-button
    // mouse is reported as the traditional kind here; nothing reads them).
    out.push_back(Instance(GUID_SysKeyboard, GUID_SysKeyboard, DIDEVTYPE_KEYBOARD | (4 << 8), "Keyboard"));
    out.push_back(Instance(GUID_SysMouse, GUID_SysMouse, DIDEVTYPE_MOUSE | (2 << 8), "Mouse"));
    int joysticks = Host().JoystickCount();
    for (int i = 0; i < joysticks; ++i) {
        HostJoystick j;
        // A joystick the host cannot read just now is left out of the list.
        if (!Host().ReadJoystick(i, &j)) continue;
        out.push_back(Instance(JoystickGuid(i), GUID_Joystick, DIDEVTYPE_JOYSTICK | (2 << 8), j.name));
    }
    return out;
}

class DirectInput final : public ComObject<IDirectInput7, IID_IDirectInput7A> {
public:
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACK callback, LPVOID ref, DWORD) override {
        if (!callback) return DIERR_INVALIDPARAM;
        // The list is made afresh for each call and no lock is held during the callbacks, so a
        // callback may create and acquire devices. The record it is given lives only until the
        // enumeration ends and must be copied to be kept.
        for (const auto& d : AttachedDevices()) {
            if (devType != 0 && GET_DIDEVICE_TYPE(d.dwDevType) != devType) continue;
            if (callback(&d, ref) == DIENUM_STOP) break;
        }
        return DI_OK;
    }

    HRESULT GetDeviceStatus(REFGUID instance) override {
        for (const auto& d : AttachedDevices())
            if (d.guidInstance == instance) return DI_OK;
        return DI_NOTATTACHED;
    }

    HRESULT RunControlPanel(HWND, DWORD) override { return DI_OK; }

    // Once `out` is known to be valid it is cleared, so every later failure leaves null there. A
    // device that is created comes with one reference, which the caller must release.
    HRESULT CreateDeviceEx(REFGUID instance, REFIID iid, LPVOID* out, LPUNKNOWN outer) override {
        if (!out) return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (outer) return DIERR_NOAGGREGATION;
        if (!(iid == IID_IDirectInputDevice7A)) return DIERR_NOINTERFACE;
        int index = 0;
        for (const auto& d : AttachedDevices()) {
            bool joystick = GET_DIDEVICE_TYPE(d.dwDevType) == DIDEVTYPE_JOYSTICK;
            if (d.guidInstance == instance) {
                *out = static_cast<IDirectInputDevice7*>(new Device(d, joystick ? index : -1));
                return DI_OK;
            }
            if (joystick) ++index;
        }
        return DIERR_DEVICENOTREG;
    }

private:
    ~DirectInput() = default;
    void Destroy() override { delete this; }
};

// Needs the shared lock held. `f` must not acquire or drop a device, as that would change the
// vector during the loop.
template <class F>
void ForAcquired(F f) {
    for (Device* d : G().acquired) f(d);
}

}  // namespace

void OnKey(int scanCode, bool down) {
    // Scan code 0 is treated as no key, and codes above 255 would fall outside the key table.
    if (scanCode <= 0 || scanCode > 255) return;
    std::lock_guard<std::mutex> lk(G().lock);
    G().keys[scanCode] = down ? 0x80 : 0;
    ForAcquired([&](Device* d) { d->OnKeyLocked(scanCode, down); });
}

void OnMouseMove(int dx, int dy) {
    std::lock_guard<std::mutex> lk(G().lock);
    ForAcquired([&](Device* d) { d->OnMouseLocked(dx, dy, 0, -1, false); });
}

void OnMouseButton(int button, bool down) {
    std::lock_guard<std::mutex> lk(G().lock);
    ForAcquired([&](Device* d) { d->OnMouseLocked(0, 0, 0, button, down); });
}

void OnMouseWheel(int delta) {
    std::lock_guard<std::mutex> lk(G().lock);
    ForAcquired([&](Device* d) { d->OnMouseLocked(0, 0, delta, -1, false); });
}

// Clears the keys because their releases may go to another window and would leave them stuck down.
// The devices stay in the acquired list; foreground ones drop out at their next read.
void OnFocusLost() {
    std::lock_guard<std::mutex> lk(G().lock);
    std::memset(G().keys, 0, sizeof G().keys);
    ++G().focusGeneration;
}

// Unlike OnFocusLost this leaves the generation alone, so acquired devices stay acquired, and
// their buffers and mouse state are kept.
void ResetInput() {
    std::lock_guard<std::mutex> lk(G().lock);
    std::memset(G().keys, 0, sizeof G().keys);
}

}  // namespace plat::dinput

HRESULT DirectInputCreateEx(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer) return DIERR_NOAGGREGATION;
    // Versions from 0x0700 up are accepted, but the only interface handed out is IDirectInput7A.
    if (version < 0x0700) return DIERR_OLDDIRECTINPUTVERSION;
    if (!(iid == IID_IDirectInput7A)) return DIERR_NOINTERFACE;
    *out = static_cast<IDirectInput7*>(new plat::dinput::DirectInput);
    return DI_OK;
}

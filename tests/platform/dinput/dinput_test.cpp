// The DirectInput stand-in: joystick axis scaling, the keyboard by scan code and the
// mouse's buffered data, fed by the headless host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/dinput.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "support/test_window.h"

namespace {

namespace hl = plat::headless;

// Drives DirectInput devices with injected input and checks what they report. The fixture creates
// the window and the DirectInput object, and Open turns an instance GUID into a device with a data
// format and a cooperative level. A test then sets any properties, acquires the device, injects
// input through the headless host and reads it back as a state snapshot or as buffered events. The
// fixture tracks one device, which TearDown releases together with the object and the window.
class DInput : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        m_window = std::make_unique<testsupport::TestWindow>("DInputTest");
        m_wnd = m_window->Handle();
        // A failed ASSERT here makes gtest skip the test body but still run TearDown, so m_di may
        // be null there.
        ASSERT_EQ(DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&m_di),
                                      nullptr),
                  DI_OK);
    }
    void TearDown() override {
        // The device goes before the object that created it, and the window goes last because the
        // device was given its handle. m_dev is null when a test stopped before Open.
        if (m_dev) m_dev->Release();
        if (m_di) m_di->Release();
        m_window.reset();
        hl::Reset();
    }

    // The returned pointer is borrowed: the fixture keeps the reference in m_dev. A second call in
    // the same test would overwrite m_dev and lose the first device. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    IDirectInputDevice7* Open(const GUID& instance, const DIDATAFORMAT& format, DWORD coop) {
        EXPECT_EQ(m_di->CreateDeviceEx(instance, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&m_dev), nullptr), DI_OK);
        EXPECT_EQ(m_dev->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(m_dev->SetCooperativeLevel(m_wnd, coop), DI_OK);
        return m_dev;
    }

    // The ref argument is the vector whose address the test passes to EnumDevices. Each entry is
    // copied so it can be read after the enumeration, and continuing lets the vector show how many
    // devices matched.
    static BOOL Collect(LPCDIDEVICEINSTANCE d, LPVOID ref) {
        static_cast<std::vector<DIDEVICEINSTANCE>*>(ref)->push_back(*d);
        return DIENUM_CONTINUE;
    }

    std::unique_ptr<testsupport::TestWindow> m_window;
    HWND m_wnd = nullptr;
    IDirectInput7* m_di = nullptr;
    IDirectInputDevice7* m_dev = nullptr;
};

// Holds a device until the program ends, as the game's input object (a static object)
// does: it releases the device while the static objects are destroyed.
struct HeldToTheEnd {
    // Owns one reference. It stays null when the test that fills it does not run, and the
    // destructor then does nothing.
    IDirectInputDevice7* dev = nullptr;
    ~HeldToTheEnd() {
        if (dev) dev->Release();
    }
} g_heldToTheEnd;

}  // namespace

// The process fails at its exit when the device cannot be released then.
TEST_F(DInput, AcquiredDeviceCanBeReleasedAtTheProgramsEnd) {
    IDirectInputDevice7* kb = Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    // Gives the global object its own reference. TearDown drops the fixture's reference and the
    // DirectInput object, so the device, still acquired, lives on until static destruction.
    kb->AddRef();
    g_heldToTheEnd.dev = kb;
}

TEST_F(DInput, JoystickAxesAreScaledWithTheDeadZone) {
    hl::AttachJoystick("Pad");
    std::vector<DIDEVICEINSTANCE> found;
    ASSERT_EQ(m_di->EnumDevices(DIDEVTYPE_JOYSTICK, Collect, &found, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(found.size(), 1u);
    IDirectInputDevice7* dev = Open(found[0].guidInstance, c_dfDIJoystick2, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);

    // DIPH_BYOFFSET with DIJOFS_X limits the range to the X axis, so Y can show the default range
    // in the same run.
    DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, -1000, 1000};
    ASSERT_EQ(dev->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    // The dead zone counts in ten-thousandths of the travel from the centre, so 1000 is 10%, about
    // 3277 raw units. DIPH_DEVICE applies it to the whole device.
    DIPROPDWORD dead{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 1000};
    ASSERT_EQ(dev->SetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
    ASSERT_EQ(dev->Acquire(), DI_OK);

    // Raw values of 3000 either way lie inside the dead zone and give 0. Beyond it the scale
    // starts again from 0: for 16384, (16384 - 3276.8) / (32768 - 3276.8) is 0.444, which gives
    // 444 of 1000.
    struct Case {
        int raw;
        LONG x;
    } cases[] = {{-32768, -1000}, {32767, 1000}, {0, 0}, {3000, 0}, {-3000, 0}, {16384, 444}, {-16384, -444}};
    for (const auto& c : cases) {
        hl::SetJoystickAxis(0, 0, c.raw);
        hl::SetJoystickAxis(0, 1, c.raw);
        DIJOYSTATE2 st{};
        ASSERT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
        EXPECT_EQ(st.lX, c.x) << c.raw;
        // Y keeps the default range 0..65535 but shares the device-wide dead zone.
        if (c.raw == -32768) {
            EXPECT_EQ(st.lY, 0);
        }
        if (c.raw == 32767) {
            EXPECT_EQ(st.lY, 65535);
        }
        if (c.raw == 3000) {
            // Inside the dead zone Y rests at the middle of 0..65535, rounded up to 32768.
            EXPECT_EQ(st.lY, 32768);
        }
    }
    hl::SetJoystickButton(0, 3, true);
    hl::SetJoystickHat(0, 0, 9000);
    DIJOYSTATE2 st{};
    ASSERT_EQ(dev->GetDeviceState(sizeof st, &st), DI_OK);
    EXPECT_EQ(st.rgbButtons[3], 0x80);
    EXPECT_EQ(st.rgbButtons[2], 0);
    // A hat reports hundredths of a degree, so 9000 is 90 degrees. A hat with no direction reads
    // as all ones, not 0, since 0 means up.
    EXPECT_EQ(st.rgdwPOV[0], 9000u);
    EXPECT_EQ(st.rgdwPOV[1], 0xFFFFFFFFu);
    EXPECT_EQ(dev->GetDeviceState(sizeof(DIJOYSTATE), &st), DIERR_INVALIDPARAM) << "size of another format";
}

TEST_F(DInput, KeyboardStateByScanCode) {
    IDirectInputDevice7* kb = Open(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    BYTE keys[256];
    EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    // Keys go in as virtual keys and come out by scan code. A plain VK_CONTROL, which names no
    // side, is reported as the left one.
    hl::InjectKeyDown(VK_CONTROL);
    hl::InjectKeyDown('Q');
    hl::InjectKeyDown(VK_OEM_4);
    ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_LCONTROL], 0x80);
    EXPECT_EQ(keys[DIK_Q], 0x80);
    EXPECT_EQ(keys[DIK_LBRACKET], 0x80);
    EXPECT_EQ(keys[DIK_W], 0);
    hl::InjectKeyUp('Q');
    ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_Q], 0);

    // Losing the focus takes a foreground device away: the next read reports the loss, and Acquire
    // is refused until the window is active again.
    hl::InjectActivate(false);
    EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO) << "foreground devices wait for the focus";
    hl::InjectActivate(true);
    testsupport::TestWindow::Drain();
    ASSERT_EQ(kb->Acquire(), DI_OK);
    ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
    // Control was never released by an injected key up, so a 0 here can only come from the focus
    // change.
    EXPECT_EQ(keys[DIK_LCONTROL], 0) << "nothing stays held across the focus loss";

    // The second argument settles which side a key without a side belongs to.
    EXPECT_EQ(plat::dinput::ScanCodeOfVirtualKey(VK_SHIFT, VK_RSHIFT), DIK_RSHIFT);
    EXPECT_EQ(plat::dinput::ScanCodeOfVirtualKey(VK_F12), DIK_F12);
    EXPECT_EQ(plat::dinput::ScanCodeOfVirtualKey(VK_NUMPAD0 + 7), DIK_NUMPAD7);
}

TEST_F(DInput, MouseDataIsBufferedUpToItsSize) {
    IDirectInputDevice7* mouse = Open(GUID_SysMouse, c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    // Room for four events, small enough for the six moves below to overflow it.
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 4};
    ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    // An auto-reset event, not signalled at first, so the wait below succeeds only if the device
    // has set it.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(mouse->SetEventNotification(event), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);

    hl::InjectMouseMove(330, 240);            // x +10
    hl::InjectMouseButton(1, true, 330, 240);  // right button down
    hl::InjectMouseWheel(-120);
    DIDEVICEOBJECTDATA data[8];
    // The count is the array's capacity going in and the number of events coming out, so it is set
    // again before each read.
    DWORD n = 8;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(data[0].dwOfs, DWORD(DIMOFS_X));
    EXPECT_EQ(LONG(data[0].dwData), 10);
    EXPECT_EQ(data[1].dwOfs, DWORD(DIMOFS_BUTTON1));
    EXPECT_EQ(data[1].dwData, 0x80u);
    EXPECT_EQ(data[2].dwOfs, DWORD(DIMOFS_Z));
    EXPECT_EQ(LONG(data[2].dwData), -120);
    EXPECT_LT(data[0].dwSequence, data[1].dwSequence);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    // Six moves make six X events for four places. The read reports the overflow and returns four;
    // the next one finds the buffer empty and the overflow no longer reported.
    for (int i = 1; i <= 6; ++i) hl::InjectMouseMove(330 + i, 240);
    n = 8;
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_BUFFEROVERFLOW);
    EXPECT_EQ(n, 4u);
    n = 8;
    EXPECT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data, &n, 0), DI_OK);
    EXPECT_EQ(n, 0u);

    DIMOUSESTATE st{};
    ASSERT_EQ(mouse->GetDeviceState(sizeof st, &st), DI_OK);
    // The first move gave 10 and the six single steps gave 6, so events that did not fit the
    // buffer still count in the state.
    EXPECT_EQ(st.lX, 16);  // everything since acquiring, buffered or not
    EXPECT_EQ(st.rgbButtons[1], 0x80);
    // The device lets go of the mouse before the event it signals is closed.
    mouse->Unacquire();
    CloseHandle(event);
}

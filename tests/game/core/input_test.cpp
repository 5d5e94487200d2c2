// The key map and the key slots on the keyboard, the mouse and joysticks, through the
// DirectInput stand-in and the headless host's injected input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/keyconfig_writer.h"
#include "platform/headless.h"
#include "platform/win.h"
#include "core/input.h"
#include "support/scratch_dir.h"
#include "support/test_window.h"

namespace {

namespace hl = plat::headless;
using testsupport::ScratchDir;

void WriteMap(const kt::KeyConfigDesc& keys) {
    kt::Bytes b = kt::MakeKeyConfig(keys);
    testsupport::WriteBytes("KeyConfig.cfg", std::string(b.begin(), b.end()));
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        m_window = std::make_unique<testsupport::TestWindow>("ShellInputTest");
        m_wnd = m_window->Handle();
    }
    void TearDown() override {
        m_window.reset();
        hl::Reset();
    }

    // Slots held after one frame's read, as a string of 0/1 for slots 0..6.
    static std::string Held(CInputMgr& in) {
        in.Update();
        std::string s;
        for (int i = 0; i < KEYSLOT_COUNT; ++i) s += in.IsKeyDown(i) ? '1' : '0';
        return s;
    }

    ScratchDir m_dir;
    std::unique_ptr<testsupport::TestWindow> m_window;
    HWND m_wnd = nullptr;
};

}  // namespace

TEST_F(Input, KeyMapLoading) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        int keys[7];
        int buttons[7];
        int device;
    };
    auto file = [](kt::KeyConfigDesc d) {
        kt::Bytes b = kt::MakeKeyConfig(d);
        return std::string(b.begin(), b.end());
    };
    kt::KeyConfigDesc custom;
    custom.scanCodes = {30, 32, 17, 31, 57, 1, 28};
    custom.joystick = {3, 2, 1, 0, 15, 14, -1};
    custom.device = 32;
    kt::KeyConfigDesc twice;
    twice.scanCodes = {203, 28, 200, 208, 28, 1, 57};  // Return on slots 1 and 4
    twice.joystick = {0, 1, 2, 3, 4, 4, 6};            // button 0 on slots 4 and 5
    const Case cases[] = {
        {"missing file", "", {203, 205, 200, 208, 28, 1, 57}, {0, 1, 2, 3, 4, 5, 6}, 11},
        {"whole file", file(custom), {30, 32, 17, 31, 57, 1, 28}, {3, 2, 1, 0, 15, 14, -1}, 32},
        {"short file", file(custom).substr(0, 30), {203, 205, 200, 208, 28, 1, 57}, {0, 1, 2, 3, 4, 5, 6}, 11},
        {"empty file", std::string("x", 0) + '\0', {203, 205, 200, 208, 28, 1, 57}, {0, 1, 2, 3, 4, 5, 6}, 11},
        {"bound twice", file(twice), {203, -1, 200, 208, 28, 1, 57}, {0, 1, 2, 3, -1, 4, 6}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("KeyConfig.cfg");
        plat::FlushPathCache();
        if (!c.bytes.empty()) testsupport::WriteBytes("KeyConfig.cfg", c.bytes);
        CInputMgr in;
        const CKeyConfig& map = in.GetKeyConfig();
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(map.Get(i, INPUT_KEYBOARD), c.keys[i]) << "slot " << i;
            EXPECT_EQ(map.Get(i, INPUT_JOYSTICK), c.buttons[i]) << "slot " << i;
        }
        EXPECT_EQ(map.GetDevice(), c.device);
        EXPECT_EQ(map.Get(0, INPUT_MOUSE), -1);
    }

    // What Save writes, Load reads back.
    CKeyConfig map;
    map.SetDefaultKeys();
    map.SetDefaultButtons();
    map.Assign(3, 0x58, INPUT_KEYBOARD);
    ASSERT_EQ(map.Save("Saved.cfg"), 1);
    EXPECT_EQ(testsupport::ReadBytes("Saved.cfg").size(), 60u);
    CKeyConfig back;
    ASSERT_EQ(back.Load("saved.CFG"), 1);
    EXPECT_EQ(back.Get(3, INPUT_KEYBOARD), 0x58);
    EXPECT_EQ(back.Find(-1, INPUT_KEYBOARD), -1);
}

TEST_F(Input, KeyboardSlotsFollowTheKeyMap) {
    kt::KeyConfigDesc keys;
    keys.scanCodes = {203, 205, 200, 0x58, 28, 1, 300};  // F12 for Down; slot 6 out of range
    WriteMap(keys);
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    in.SelectDevice();
    EXPECT_EQ(Held(in), "0000000");

    hl::InjectKeyDown(VK_LEFT);
    hl::InjectKeyDown(VK_F12);
    EXPECT_EQ(Held(in), "1001000");
    hl::InjectKeyUp(VK_LEFT);
    hl::InjectKeyDown(VK_RETURN);
    hl::InjectKeyDown(VK_ESCAPE);
    EXPECT_EQ(Held(in), "0001110");
    hl::InjectKeyUp(VK_F12);
    hl::InjectKeyUp(VK_RETURN);
    hl::InjectKeyUp(VK_ESCAPE);
    EXPECT_EQ(Held(in), "0000000");
}

TEST_F(Input, KeysHeldWhenTheFocusGoesAreReleased) {
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    in.SelectDevice();
    hl::InjectKeyDown(VK_SPACE);
    EXPECT_EQ(Held(in), "0000001");
    hl::InjectActivate(false);
    EXPECT_EQ(Held(in), "0000000");
    hl::InjectActivate(true);
    hl::InjectKeyDown(VK_SPACE);
    EXPECT_EQ(Held(in), "0000001") << "the keyboard is acquired again";
}

TEST_F(Input, MouseChoiceHoldsNoSlot) {
    kt::KeyConfigDesc keys;
    keys.device = kt::kKeyDeviceMouse;
    WriteMap(keys);
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    in.SelectDevice();
    EXPECT_EQ(in.GetDeviceKind(), INPUT_MOUSE);
    hl::InjectKeyDown(VK_RETURN);
    hl::InjectMouseButton(0, true, 320, 240);
    hl::InjectMouseMove(330, 235);
    EXPECT_EQ(Held(in), "0000000");
    INPUT_MouseState mouse{};
    ASSERT_EQ(in.CopyDeviceState(in.GetCurrentDevice(), &mouse), 1);
    EXPECT_EQ(mouse.lButtons[0], 1);
    EXPECT_EQ(mouse.lX, 10);
    EXPECT_EQ(mouse.lY, -5);
}

TEST_F(Input, JoystickStickAndButtonsHoldSlots) {
    int joy = hl::AttachJoystick("Pad");
    kt::KeyConfigDesc keys;
    keys.device = kt::kKeyDeviceJoystick0;
    keys.joystick = {0, 1, 2, 3, 4, 5, 20};  // slot 6 names no value a joystick has
    WriteMap(keys);
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    EXPECT_EQ(in.GetJoystickCount(), 1);
    EXPECT_STREQ(in.GetJoystickInfo(0), "Pad");
    EXPECT_EQ(in.GetJoystickInfo(1), nullptr);
    in.SelectDevice();
    EXPECT_EQ(Held(in), "0000000");

    hl::SetJoystickAxis(joy, 0, -32768);
    hl::SetJoystickButton(joy, 0, true);
    EXPECT_EQ(Held(in), "1000100");
    hl::SetJoystickAxis(joy, 0, 16000);   // half way: not a push
    hl::SetJoystickAxis(joy, 1, 32767);   // fully down
    hl::SetJoystickButton(joy, 0, false);
    hl::SetJoystickButton(joy, 1, true);
    EXPECT_EQ(Held(in), "0001010");
    hl::InjectKeyDown(VK_LEFT);  // the keyboard is not the chosen device
    EXPECT_EQ(in.IsKeyDown(0), 0);
}

TEST_F(Input, MissingJoystickOrDirectInputHoldsNothing) {
    hl::AttachJoystick("Pad");
    kt::KeyConfigDesc keys;
    keys.device = kt::kKeyDeviceJoystick0 + 1;  // the second joystick, which is not there
    WriteMap(keys);
    {
        CInputMgr in;
        ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
        in.SelectDevice();
        EXPECT_EQ(in.GetDeviceKind(), INPUT_JOYSTICK);
        hl::SetJoystickAxis(0, 0, -32768);
        hl::InjectKeyDown(VK_LEFT);
        EXPECT_EQ(Held(in), "0000000");
    }
    {
        CInputMgr in;
        EXPECT_EQ(in.Init(nullptr, nullptr), 0);
        in.SelectDevice();
        EXPECT_EQ(Held(in), "0000000");
    }
}

TEST_F(Input, AtMostSixteenDevicesAreRecorded) {
    for (int i = 0; i < 20; ++i) hl::AttachJoystick("Pad " + std::to_string(i));
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    EXPECT_EQ(in.GetDeviceCount(), 16);
    EXPECT_EQ(in.GetJoystickCount(), 14);  // after the keyboard and the mouse
    EXPECT_EQ(in.GetDeviceList()[0].dwDevType & 0xFF, DIDEVTYPE_KEYBOARD);
    EXPECT_EQ(in.GetDeviceList()[1].dwDevType & 0xFF, DIDEVTYPE_MOUSE);
    EXPECT_STREQ(in.GetJoystickInfo(13), "Pad 13");
}

// Every run of the game in one process starts input again on its own window: the second
// Init lets the first one's DirectInput and devices go (the leak checker sees any left) and
// counts the devices afresh.
TEST_F(Input, ASecondInitStartsAfresh) {
    hl::AttachJoystick("Pad");
    CInputMgr in;
    ASSERT_EQ(in.Init(nullptr, m_wnd), 1);
    in.SelectJoystick(0);
    ASSERT_TRUE(in.IsOpen(in.GetCurrentDevice()));
    testsupport::TestWindow second("ShellInputTestAgain");
    ASSERT_EQ(in.Init(nullptr, second.Handle()), 1);
    EXPECT_EQ(in.GetDeviceCount(), 3);
    EXPECT_EQ(in.GetJoystickCount(), 1);
    EXPECT_FALSE(in.IsOpen(2)) << "the joystick opened for the first window is let go";
    in.SelectJoystick(0);
    EXPECT_TRUE(in.IsOpen(in.GetCurrentDevice()));
}

// The game's input object lives until the program ends and lets its devices go then, after
// the platform's own statics are gone; the test process fails at its exit when it cannot.
TEST_F(Input, GameInputObjectLetsItsDevicesGoAtTheProgramsEnd) {
    ASSERT_EQ(g_Input.Init(nullptr, m_wnd), 1);
    g_Input.SelectMouse();
    EXPECT_TRUE(g_Input.IsOpen(g_Input.GetCurrentDevice()));
    g_Input.SelectKeyboard();
    EXPECT_TRUE(g_Input.IsOpen(g_Input.GetCurrentDevice()));
}

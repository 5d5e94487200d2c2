// What the platform core asks of the host it runs on. Two implementations:
// platform/host/sdl (the real program) and platform/host/headless (tests), chosen by
// plat::SelectHost. The core never calls SDL itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/wintypes.h"

namespace plat {

// One event of the host's window, in the vocabulary of the core (virtual keys, client
// coordinates, UTF-8 text).
struct HostEvent {
    enum class Kind { KeyDown, KeyUp, Text, MouseMove, MouseButton, MouseWheel, Activate, Close, MouseEnter };
    Kind kind;
    int vk = 0;
    int sideVk = 0;  // VK_LSHIFT/VK_RSHIFT, ... for the modifier keys, else 0
    int scan = 0;    // DIK scan code of the key's place; 0: take it from the virtual key
    bool repeat = false;
    std::string text;  // UTF-8
    int x = 0, y = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
    int delta = 0;
    bool active = false;
};

// A joystick as the host reports it: axes X, Y, Z, Rx, Ry, Rz, slider 0, slider 1 in the
// raw range -32768..32767 (0 centred); hats in hundredths of degrees clockwise from up,
// -1 centred.
struct HostJoystick {
    std::string name;  // UTF-8
    int axes[8] = {};
    int hats[4] = {-1, -1, -1, -1};
    bool buttons[128] = {};
};

class HostBackend {
public:
    virtual ~HostBackend() = default;

    // Moves the host's pending events into `out`, oldest first.
    virtual void PollEvents(std::vector<HostEvent>& out) = 0;
    // Blocks for at most `ms` real milliseconds or until a host event may be waiting.
    virtual void WaitEvents(int ms) = 0;

    // The main window: opened hidden, 640x480 client. Titles are UTF-8.
    virtual bool OpenWindow(const std::string& title, int width, int height) = 0;
    virtual void CloseWindow() = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void WarpMouse(int x, int y) = 0;

    // GBK caption and text, as the program passed them; `type` is the MB_ flags.
    // Returns the ID of the pressed button.
    virtual int MessageBox(const std::string& caption, const std::string& text, UINT type) = 0;

    // The whole picture; only the `count` rectangles changed since the last one.
    virtual void ShowFrame(const uint32_t* xrgb, int width, int height, const FrameRect* changed, int count) = 0;
    virtual void SetFullScreen(bool on) = 0;

    // Attached joysticks, in the host's order (an index stays valid while none detaches).
    virtual int JoystickCount() = 0;
    // The joystick's name and current state; false when it is not attached.
    virtual bool ReadJoystick(int index, HostJoystick* out) = 0;
};

HostBackend& Host();
HostBackend& HeadlessHost();
HostBackend& SdlHost();

// Runs the headless idle handler (plat::headless::SetIdleHandler); false when none is set.
bool RunHeadlessIdle();
// sdl host: whether a display can be used; when not, says once that the game needs a
// graphical session. Always true on the headless host.
bool SdlHasDisplay();

// Whether injected input waits in the headless event source (takes its own lock only).
bool HeadlessHasEvents();

// The answer a box gives when nobody can answer it (headless default, sdl without a display).
int DefaultBoxAnswer(UINT type);
// A box as one line of the terminal (UTF-8 caption and text): "[caption] text", the text's
// lines joined by spaces; a caption that only repeats the text (an assertion's) is left out.
std::string BoxTerminalLine(const std::string& caption, const std::string& text);
// Back to no beeps counted (the headless host's reset).
void ResetBeeps();

}  // namespace plat

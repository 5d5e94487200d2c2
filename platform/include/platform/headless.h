// Test control of the headless host: the fake clock, scripted message boxes, the captured
// debug output, the scripted input source and the shown picture. Test programs select the
// headless host in their main (tests/support/test_main.cpp); everything here is meant for
// tests and scripted runs and is harmless on the sdl host (it only touches headless state).
//
// Clock. The fake clock stands still until told: AdvanceTime, SetTime, or a Sleep from any
// thread (Sleep(n) advances it by n at once). Multimedia timers (timeSetEvent) fire from
// the thread that advances the clock, in order of their due times, with the clock set to
// each due time while the callback runs; timeKillEvent from another thread returns once a
// callback under way has ended, as on the sdl host. Timed waits (WaitForSingleObject with a timeout)
// end when the object is signalled or the clock passes the deadline; they never move it.
// WaitMessage with a window timer set advances the clock to the timer's due time.
//
// Input. Injected events go to the host's event source and become window messages when
// the window thread next looks at its queue (PeekMessage/GetMessage/WaitMessage), exactly
// as the sdl host turns its events into messages. Like the sdl host, a key-down alone
// gives no printable character: the character comes from the text event that follows it
// (InjectText), and TranslateMessage queues it as WM_CHAR right after its key-down.
// Backspace, Tab, Enter and Esc get their WM_CHAR from TranslateMessage alone. Held keys
// do not repeat by themselves here: inject the repeats (InjectKeyDown(vk, true)).
// Input injected while no window exists is dropped, as input to no window is.
// Text that is not a single printable ASCII character arrives as an IME commit.
// Text arguments are GBK, as the program's own strings (and this file's other texts) are;
// the char8_t overloads take UTF-8 (u8"..." literals), as the sdl host's text events do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace plat::headless {

// ---------------------------------------------------------------- clock
// Milliseconds on the fake clock (timeGetTime is its low 32 bits). Starts at 0.
uint64_t Now();
void AdvanceTime(uint64_t ms);   // fires due multimedia timers on the way
void SetTime(uint64_t ms);       // jumps (forward or back) without firing timers
// The local time at fake clock 0; GetLocalTime adds the clock to it.
// Default: 2024-05-01 12:00:00.000, a Wednesday.
void SetLocalTimeBase(const SYSTEMTIME& st);
// The local calendar now, in milliseconds since 1970 (milliseconds kept); it runs on with
// the clock.
void SetCalendar(int64_t localMs);

// ---------------------------------------------------------------- message boxes
struct BoxRecord {
    std::string caption;  // GBK, as the program passed it
    std::string text;     // GBK
    UINT type;
    int answer;
};
// Answers taken in order by the next boxes. With none queued a box answers by its type:
// OK for MB_OK and MB_OKCANCEL, Ignore for MB_ABORTRETRYIGNORE, No for MB_YESNO and
// MB_YESNOCANCEL, Cancel for MB_RETRYCANCEL.
void PushMessageBoxAnswer(int answer);
std::vector<BoxRecord> MessageBoxes();
void ClearMessageBoxes();  // also drops answers not yet used
// MessageBeep calls since start or the last Reset.
unsigned BeepCount();

// ---------------------------------------------------------------- debug output
// Everything written through OutputDebugString since the last clear, as GBK bytes.
std::string DebugOutput();
void ClearDebugOutput();
// Also copy debug output to stderr (as UTF-8). On by default.
void SetDebugEcho(bool on);

// ---------------------------------------------------------------- input
// VK_LSHIFT, VK_RCONTROL, ...: that side of the shared modifier key.
void InjectKeyDown(int vk, bool repeat = false);
void InjectKeyUp(int vk);
void InjectText(const char* gbk);
void InjectText(const char8_t* utf8);
// Key-down, its text (if any) and key-up; for typing words and pressing keys.
void PressKey(int vk, const char* gbkText = nullptr);
// Each printable ASCII character as a key press with its text (shifted characters with
// Shift held around them); any other text as one IME commit.
void TypeText(const char* gbk);
void TypeText(const char8_t* utf8);
// Client coordinates (0..639, 0..479).
void InjectMouseMove(int x, int y);
// button: 0 left, 1 right, 2 middle.
void InjectMouseButton(int button, bool down, int x, int y);
void InjectMouseWheel(int delta);
// Focus gained or lost: WM_ACTIVATEAPP.
void InjectActivate(bool active);
// The window's close button: WM_SYSCOMMAND with SC_CLOSE.
void InjectClose();
// Called by WaitMessage/GetMessage when nothing they take is queued and no window timer
// they take is set, so a scripted run can feed the next input instead of blocking. Empty
// to remove.
void SetIdleHandler(std::function<void()> handler);

// ---------------------------------------------------------------- frames
// A look at the main window thread's queue that finds nothing begins a frame (the game's
// loop then updates and draws once). The handler runs on that thread at each, with the
// number of frames begun since start or the last Reset (from 1); input injected there is
// taken before the next frame. Replays set the clock and feed their keys here (see
// platform/recording.h). Empty to remove.
void SetFrameHandler(std::function<void(uint64_t frame)> handler);
uint64_t LoopFrames();

// ---------------------------------------------------------------- joysticks
// Joysticks that DirectInput finds attached, in the order attached (none at first).
// Axes 0..7 are X, Y, Z, Rx, Ry, Rz and the two sliders, in the raw range -32768..32767
// (0 centred) that DirectInput scales into its axis range; buttons 0..127; hats 0..3 in
// hundredths of degrees clockwise from up, -1 centred.
int AttachJoystick(const std::string& name);  // its index
void DetachJoysticks();
void SetJoystickAxis(int joystick, int axis, int value);
void SetJoystickButton(int joystick, int button, bool down);
void SetJoystickHat(int joystick, int hat, int angle);

// ---------------------------------------------------------------- picture
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // XRGB8888, row after row
};
// The picture last passed to plat::ShowFrame; empty before the first one.
Frame LastFrame();
// How many frames were shown since start.
uint64_t FrameCount();

// ---------------------------------------------------------------- cursor
// Cursor visibility as ShowCursor and SetCursor left it.
bool CursorVisible();

// ---------------------------------------------------------------- single instance
// The single-instance check is off on the headless host, so test programs that start the
// game run side by side; plat::SetSingleInstanceCheck (platform/single_instance.h)
// switches it on for a test of the lock.

// ---------------------------------------------------------------- reset
// Back to a fresh host: clock 0, no boxes, answers, debug text, pending input, held keys,
// frames, joysticks or idle handler; cursor in the middle. Windows, timers and queues are left as
// they are.
void Reset();

}  // namespace plat::headless

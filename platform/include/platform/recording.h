// Recordings of play: the keys pressed at which frames, the seed, each frame's clock step and
// the calendar, in a small text file a person can read and edit.
//
//   # a comment runs from '#' to the end of the line; blank lines are skipped
//   kelvarin-input 1                      first line: the format and its version
//   seed 86400123                         the clock when the game started (also its random seed)
//   calendar 2026-12-12 20:15:03.417      the calendar (UTC) at that clock
//   @1 step 812                           frame 1 starts 812 ms after the start
//   @2 step 30                            and every frame from 2 on 30 ms after the one before
//   @95 down Escape                       key events polled in frame 95, in their order
//   @97 up Escape
//   @98 repeat Down                       a held key's repeated press
//   @120 focus off                        the window lost (or, "on", got back) the focus
//   @400 calendar 2026-12-12 20:15:20.000 the calendar at frame 400's clock, where it jumps
//   @500 mark village                     a name for a moment of the road (for the checks)
//   @900 end                              the last frame
//
// A frame is one look at the main window's queue that finds it empty: the game's loop runs
// one update and draw after each. Frame numbers never go down. Key names are those of
// KeyName (A to Z, 0 to 9, F1 to F24, Escape, Return, Space, Left, Up, Right, Down, ...) or
// the virtual key as 0xNN.
//
// The recorder writes a file as the game runs on either host: the real program records when
// the environment variable KELVARIN_RECORD names a file. A scripted run plays a file back
// through the headless host (plat::headless::SetFrameHandler), setting the clock and the
// calendar and injecting the keys at the frames they name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::rec {

struct Event {
    enum class Kind { Step, Calendar, KeyDown, KeyUp, KeyRepeat, Focus, Mark, End };
    uint64_t frame = 0;
    Kind kind = Kind::Step;
    int64_t value = 0;  // Step: ms; Calendar: ms since 1970; keys: virtual key; Focus: 1 on, 0 off
    std::string name;   // Mark: the name
};

struct Recording {
    uint64_t seed = 0;
    int64_t calendarMs = 0;  // at the clock `seed`
    std::vector<Event> events;  // by frame, in the file's order
};

// Largest frame number and clock step a file may give: beyond them a damaged file would hold
// a replay for days.
constexpr uint64_t kMaxFrame = 100'000'000;
constexpr int64_t kMaxStep = 3'600'000;

// Reads the text of a recording. On a bad line `error` says which line and why, and `out`
// is left as it was.
bool Parse(const std::string& text, Recording* out, std::string* error);
bool ReadFile(const std::string& path, Recording* out, std::string* error);
// The text of a recording, as Parse reads it back.
std::string Format(const Recording& r);
// One event's line ("@95 down Escape").
std::string FormatEvent(const Event& e);

// "Escape", "F5", "A", ...; "0x5D" for keys without a name.
std::string KeyName(int vk);
// The virtual key of a name (case does not matter), or 0.
int KeyByName(const std::string& name);

// "2026-12-12 20:15:03.417" and back; false for a malformed or impossible date.
std::string FormatCalendar(int64_t ms);
bool ParseCalendar(const std::string& text, int64_t* ms);

// The recorder. Starts writing `path` (replacing it); the clock now is the seed, and from now
// on the calendar runs with the clock. False, with the reason in `error`, when the file
// cannot be written.
bool StartRecording(const std::string& path, std::string* error);
// Writes the last frame and closes the file.
void StopRecording();
bool IsRecording();

}  // namespace plat::rec

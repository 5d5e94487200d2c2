// The frame count, the headless host's frame handler and the recorder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include "clock/clock.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/recording.h"
#include "record/record_internal.h"

namespace plat::rec {

namespace {

// Counts the main loop's frames and, while a file is open, writes the play into it line by line.
// StartLocked writes the header, OnIdleLook begins each frame and notes changes in the clock's
// step, OnHostEvent files keys and focus under the current frame, and StopRecording adds the end.
// One mutex guards the count, the handler and the recorder. The frame handler runs after it is
// released, so it may call back into these functions.
std::mutex g_lock;
uint64_t g_frames = 0;
std::function<void(uint64_t)> g_handler;

struct Recorder {
    std::FILE* file = nullptr;
    uint64_t firstFrame = 0;  // the count when it started
    uint64_t lastClock = 0;
    // No step of a clock that runs forward equals -1, so the first look always writes a step line.
    int64_t step = -1;

    // Frames of a recording start at 1. Started at count 10, it gives 1 both before the next look
    // and at count 11, then 2 at count 12.
    uint64_t Frame() const { return g_frames > firstFrame ? g_frames - firstFrame : 1; }
    void Write(const Event& e) {
        if (!file) return;
        const std::string line = FormatEvent(e) + "\n";
        std::fputs(line.c_str(), file);
        // Flushed line by line, so a program that dies leaves what was written so far.
        std::fflush(file);
    }
};
Recorder g_rec;

// The caller holds g_lock. A recording still open is closed without an end line.
bool StartLocked(const std::string& path, uint64_t seed, std::string* error) {
    if (g_rec.file) std::fclose(g_rec.file);
    g_rec = Recorder{};
    g_rec.file = std::fopen(path.c_str(), "wb");
    if (!g_rec.file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The calendar runs with the clock from here, so a replay that sets the clock meets the
    // same dates (and the same seeds taken from them).
    const int64_t now = clk::LocalCalendarMs();
    clk::PinCalendar(now);
    Recording header;
    header.seed = seed;
    // Takes the calendar back to the moment the clock read seed: with seed 1000 and the clock at
    // 1500, the header gets now minus 500.
    header.calendarMs = now - static_cast<int64_t>(clk::NowMs() - seed);
    const std::string text = Format(header);
    std::fputs(text.c_str(), g_rec.file);
    std::fflush(g_rec.file);
    g_rec.firstFrame = g_frames;
    g_rec.lastClock = seed;
    return true;
}

}  // namespace

void OnIdleLook() {
    std::function<void(uint64_t)> handler;
    uint64_t frame;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        frame = ++g_frames;
        if (g_rec.file) {
            const uint64_t now = clk::NowMs();
            const int64_t step = static_cast<int64_t>(now - g_rec.lastClock);
            // Only a change is written: steps of 16, 16, 16 and 17 ms give a line at frame 1 and
            // one at frame 4.
            if (step != g_rec.step) g_rec.Write(Event{g_rec.Frame(), Event::Kind::Step, step, {}});
            g_rec.step = step;
            g_rec.lastClock = now;
        }
        if (IsHeadless()) handler = g_handler;
    }
    if (handler) handler(frame);
}

void OnHostEvent(const HostEvent& e) {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_rec.file) return;
    Event out{g_rec.Frame(), Event::Kind::KeyDown, 0, {}};
    switch (e.kind) {
        case HostEvent::Kind::KeyDown:
            out.kind = e.repeat ? Event::Kind::KeyRepeat : Event::Kind::KeyDown;
            out.value = e.sideVk ? e.sideVk : e.vk;
            break;
        case HostEvent::Kind::KeyUp:
            out.kind = Event::Kind::KeyUp;
            out.value = e.sideVk ? e.sideVk : e.vk;
            break;
        case HostEvent::Kind::Activate:
            out.kind = Event::Kind::Focus;
            out.value = e.active ? 1 : 0;
            break;
        default: return;  // text, the mouse and the close button are not recorded
    }
    // Zero means no key for the key events, which are dropped, but for focus it means "off" and
    // has to be written.
    if (out.value != 0 || out.kind == Event::Kind::Focus) g_rec.Write(out);
}

void StartFromEnvironment() {
    const char* path = std::getenv("KELVARIN_RECORD");
    if (path == nullptr || *path == '\0') return;
    std::string error;
    std::lock_guard<std::mutex> lk(g_lock);
    // The game took its random seed from the clock's first reading.
    if (StartLocked(path, clk::FirstReading(), &error))
        std::fprintf(stderr, "Recording the play into %s\n", path);
    else
        std::fprintf(stderr, "Cannot record the play: %s\n", error.c_str());
}

void ResetFrames() {
    std::lock_guard<std::mutex> lk(g_lock);
    g_frames = 0;
    g_handler = nullptr;
}

bool StartRecording(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lk(g_lock);
    return StartLocked(path, clk::NowMs(), error);
}

void StopRecording() {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_rec.file) return;
    g_rec.Write(Event{g_rec.Frame(), Event::Kind::End, 0, {}});
    std::fclose(g_rec.file);
    g_rec.file = nullptr;
}

bool IsRecording() {
    std::lock_guard<std::mutex> lk(g_lock);
    return g_rec.file != nullptr;
}

}  // namespace plat::rec

namespace plat::headless {

void SetFrameHandler(std::function<void(uint64_t frame)> handler) {
    std::lock_guard<std::mutex> lk(rec::g_lock);
    rec::g_handler = std::move(handler);
}

uint64_t LoopFrames() {
    std::lock_guard<std::mutex> lk(rec::g_lock);
    return rec::g_frames;
}

void SetCalendar(int64_t localMs) { clk::PinCalendar(localMs); }

}  // namespace plat::headless

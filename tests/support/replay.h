// Playing a recording (platform/recording.h) through the whole game on the headless host: the
// clock starts at the recording's seed, which also seeds the game's random numbers, and at
// each frame the clock moves on to the recorded time, the calendar is set where the
// recording sets it, and the frame's keys go into the host's input queue. Marks call back,
// so a test can look at the game at the recorded moments; the end closes the game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "draw/ddapi.h"
#include "platform/headless.h"
#include "platform/recording.h"
#include "platform/win.h"
#include "core/random.h"

namespace testsupport {

class Replay {
public:
    using MarkHandler = std::function<void(const std::string& mark, uint64_t frame)>;

    explicit Replay(plat::rec::Recording r) : m_rec(std::move(r)) {}
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    ~Replay() { Stop(); }

    // Call after the host's reset and before WinMain.
    void Start(MarkHandler onMark = {}) {
        m_onMark = std::move(onMark);
        m_next = 0;
        m_step = 0;
        m_target = m_rec.seed;
        m_ended = false;
        plat::headless::SetTime(m_rec.seed);
        plat::headless::SetCalendar(m_rec.calendarMs);
        RandomSetSeed(static_cast<uint32_t>(m_rec.seed));
        plat::headless::SetFrameHandler([this](uint64_t frame) { OnFrame(frame); });
    }
    void Stop() { plat::headless::SetFrameHandler({}); }

    // Whether the run came to the recording's end (or past its last line).
    bool Ended() const { return m_ended; }
    uint64_t LastFrame() const { return m_frame; }

private:
    void OnFrame(uint64_t frame) {
        m_frame = frame;
        using K = plat::rec::Event::Kind;
        const auto& events = m_rec.events;
        size_t i = m_next;
        for (; i < events.size() && events[i].frame <= frame && events[i].kind == K::Step; ++i) m_step = events[i].value;
        // Steps of this frame set its time; the clock never goes back (a sleep inside a
        // frame may have moved it further).
        m_target += static_cast<uint64_t>(m_step);
        const uint64_t now = plat::headless::Now();
        if (m_target > now) plat::headless::AdvanceTime(m_target - now);
        for (; i < events.size() && events[i].frame <= frame; ++i) {
            const plat::rec::Event& e = events[i];
            switch (e.kind) {
                case K::Step: m_step = e.value; break;
                case K::Calendar: plat::headless::SetCalendar(e.value); break;
                case K::KeyDown: plat::headless::InjectKeyDown(static_cast<int>(e.value)); break;
                case K::KeyUp: plat::headless::InjectKeyUp(static_cast<int>(e.value)); break;
                case K::KeyRepeat: plat::headless::InjectKeyDown(static_cast<int>(e.value), true); break;
                case K::Focus: plat::headless::InjectActivate(e.value != 0); break;
                case K::Mark:
                    if (m_onMark) m_onMark(e.name, frame);
                    break;
                case K::End: End(); break;
            }
        }
        m_next = i;
        if (m_next >= events.size() && !m_ended) End();
    }
    void End() {
        m_ended = true;
        if (DD_GetMainWindow() != nullptr) PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    }

    plat::rec::Recording m_rec;
    MarkHandler m_onMark;
    size_t m_next = 0;
    int64_t m_step = 0;
    uint64_t m_target = 0;
    uint64_t m_frame = 0;
    bool m_ended = false;
};

// The presses of a recording that came up fewer than `frames` frames after they went down,
// as "Left at 120 for 2 frames", one after the other; "" when every key was held that long.
// A key pressed again while it is down (the game forgets held keys at a map change and a
// player's hand still on the key presses it anew) goes on being held.
inline std::string ShortPresses(const plat::rec::Recording& r, uint64_t frames) {
    using K = plat::rec::Event::Kind;
    std::map<int64_t, uint64_t> down;  // key: the frame it went down
    std::string out;
    for (const plat::rec::Event& e : r.events) {
        if (e.kind == K::KeyDown) {
            down.try_emplace(e.value, e.frame);
        } else if (e.kind == K::KeyUp) {
            auto d = down.find(e.value);
            if (d == down.end()) continue;
            if (e.frame - d->second < frames)
                out += (out.empty() ? "" : ", ") + plat::rec::KeyName(static_cast<int>(e.value)) + " at " + std::to_string(d->second) +
                       " for " + std::to_string(e.frame - d->second) + " frames";
            down.erase(d);
        }
    }
    return out;
}

}  // namespace testsupport

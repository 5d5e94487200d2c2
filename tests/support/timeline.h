// Actions at times of the headless host's fake clock, run while the code under test runs
// its own loop: a 10 ms multimedia timer looks at the list, and multimedia timers fire from
// whatever moves the clock (the frame cap's sleeps, a WaitMessage that jumps to a timer).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/win.h"

namespace testsupport {

class Timeline {
public:
    Timeline() = default;
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;
    ~Timeline() { Stop(); }

    // Once, when the clock has reached ms.
    void At(uint64_t ms, std::function<void()> action) { m_events.push_back({ms, std::move(action), false}); }
    // Again and again, at least period ms apart.
    void Every(uint64_t period, std::function<void()> action) { m_repeats.push_back({period, std::move(action), 0}); }

    void Start() { m_timer = timeSetEvent(10, 1, &Timeline::Tick, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC); }
    void Stop() {
        if (m_timer != 0) timeKillEvent(m_timer);
        m_timer = 0;
    }

private:
    static void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
        auto* self = reinterpret_cast<Timeline*>(user);
        const uint64_t now = plat::headless::Now();
        for (auto& e : self->m_events) {
            if (e.done || e.ms > now) continue;
            e.done = true;
            e.action();
        }
        for (auto& r : self->m_repeats) {
            if (now < r.next) continue;
            r.next = now + r.period;
            r.action();
        }
    }

    struct Event {
        uint64_t ms;
        std::function<void()> action;
        bool done;
    };
    struct Repeat {
        uint64_t period;
        std::function<void()> action;
        uint64_t next;
    };
    std::vector<Event> m_events;
    std::vector<Repeat> m_repeats;
    UINT m_timer = 0;
};

}  // namespace testsupport

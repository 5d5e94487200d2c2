// The one clock behind timeGetTime, GetTickCount, Sleep, GetLocalTime, timed waits and
// timers. The sdl host reads the monotonic clock; the headless host a fake clock that
// moves only when told (plat::headless::AdvanceTime) or when someone sleeps.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace plat::clk {

bool IsFake();
uint64_t NowMs();
void SleepMs(uint64_t ms);
void LocalTime(SYSTEMTIME* st);

// The clock's first reading in this process (the real host; the fake clock's now).
uint64_t FirstReading();
// The local calendar now, in milliseconds since 1970.
int64_t LocalCalendarMs();
// From now on the calendar runs with the clock from `nowMs` (on the fake clock it always
// does; this moves it).
void PinCalendar(int64_t nowMs);

// Fake clock.
void FakeAdvance(uint64_t ms);
void FakeSet(uint64_t ms);
uint64_t FakeNow();
void FakeSetLocalBase(const SYSTEMTIME& st);
void FakeReset();

// Multimedia timers on the fake clock: the earliest due time of any, and firing every
// timer due at or before the current fake time (each once; periodic ones re-armed).
bool EarliestFakeTimer(uint64_t* dueMs);
void FireDueFakeTimers();

}  // namespace plat::clk

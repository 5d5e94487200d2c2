/*
 * Supplies the time readings, sleeps and calendar that the timeGetTime family at the end wraps,
 * for a real and a fake clock. Nearly every call branches on IsFake. The fake clock is one counter
 * that moves only by FakeAdvance, which steps from timer to timer and fires callbacks on the way,
 * or by a jump in FakeSet. The calendar is a base plus the clock reading whenever the clock is
 * fake or PinCalendar has run; otherwise it comes from the host's wall clock and time zone.
 */
#include "clock/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/host.h"
#include "platform/win.h"
#include "sync/kernel.h"

namespace plat::clk {

namespace {

// Stored only by SetFakeLocked, under the kernel lock; reads need no lock.
std::atomic<uint64_t> g_fakeNow{0};
// Serialises advances (a timer callback may sleep, which advances again: recursive).
std::recursive_mutex g_advance;

// 1 May 2024, 12:00:00: tm_mon counts from 0, so 4 is May. timegm applies no time zone, so the
// base is the same on every machine.
time_t DefaultBase() {
    struct tm t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 12;
    return timegm(&t);
}
// The calendar, in milliseconds since 1970 as local time, at clock 0: the fake clock's
// calendar always, the real host's only once pinned (while recording).
std::atomic<int64_t> g_calendarBase{static_cast<int64_t>(DefaultBase()) * 1000};
std::atomic<bool> g_pinned{false};
// The real clock's first reading in this process.
std::atomic<uint64_t> g_firstReading{0};

bool CalendarOnClock() { return IsFake() || g_pinned.load(); }

// The calendar now, in milliseconds, on the clock's calendar.
int64_t CalendarOnClockMs() { return g_calendarBase.load() + static_cast<int64_t>(NowMs()); }

// Rounds down for a positive b, where plain division rounds towards zero. FloorDiv(-1500, 1000) is
// -(2499 / 1000) = -2, which leaves a remainder of 500 ms instead of a negative one.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Takes the kernel lock itself, so the caller must not hold it. Storing under that lock keeps a
// thread that checks the time and then waits on Changed from missing the move in between.
void SetFakeLocked(uint64_t ms) {
    std::lock_guard<std::mutex> lk(kernel::Lock());
    g_fakeNow.store(ms);
    kernel::Changed().notify_all();
}

// struct tm counts years from 1900 and months from 0, hence the two offsets; both structures
// number Sunday as day 0.
void FillSystemTime(const struct tm& t, unsigned ms, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec);
    st->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

bool IsFake() { return plat::IsHeadless(); }

uint64_t NowMs() {
    if (IsFake()) return g_fakeNow.load();
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    uint64_t none = 0;
    // Succeeds only while the stored value is still 0, so later or racing readings leave the first
    // one in place.
    g_firstReading.compare_exchange_strong(none, now);
    return now;
}

// On the real clock this is 0 until something has called NowMs.
uint64_t FirstReading() { return IsFake() ? g_fakeNow.load() : g_firstReading.load(); }

int64_t LocalCalendarMs() {
    if (CalendarOnClock()) return CalendarOnClockMs();
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    // Adds the zone's offset to the UTC seconds, so two hours east of UTC adds 7200 s.
    return (static_cast<int64_t>(ts.tv_sec) + t.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000;
}

void PinCalendar(int64_t nowMs) {
    // With nowMs 10000 and the clock at 4000 the base becomes 6000, so at clock 4500 the calendar
    // reads 10500. The base is stored before the flag, so a reader that sees the pin also sees its
    // base.
    g_calendarBase.store(nowMs - static_cast<int64_t>(NowMs()));
    if (!IsFake()) g_pinned.store(true);
}

void SleepMs(uint64_t ms) {
    if (IsFake()) {
        FakeAdvance(ms);
        return;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // A signal ends nanosleep early and leaves the remaining time in ts, so the loop sleeps only
    // the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void LocalTime(SYSTEMTIME* st) {
    if (!st) return;
    struct tm t;
    if (CalendarOnClock()) {
        const int64_t ms = CalendarOnClockMs();
        const int64_t secs = FloorDiv(ms, 1000);
        const time_t whole = static_cast<time_t>(secs);
        // The value is already local time; localtime_r would shift it by the zone a second time.
        gmtime_r(&whole, &t);
        FillSystemTime(t, static_cast<unsigned>(ms - secs * 1000), st);
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    localtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, static_cast<unsigned>(ts.tv_nsec / 1000000), st);
}

// From 100, an advance of 50 with timers due at 120 and 150 stops at 120, fires, stops at 150,
// fires, and ends there. The earliest timer is looked up again on each round because a callback
// may add, kill or re-arm timers. The loop can end because timeSetEvent refuses a zero delay, so a
// re-armed timer is due later than now.
void FakeAdvance(uint64_t ms) {
    std::lock_guard<std::recursive_mutex> adv(g_advance);
    uint64_t target = g_fakeNow.load() + ms;
    uint64_t due;
    while (EarliestFakeTimer(&due) && due <= target) {
        // A callback that slept may have moved the clock past this due time already; the clock
        // must not step back.
        if (due > g_fakeNow.load()) SetFakeLocked(due);
        FireDueFakeTimers();
    }
    if (target > g_fakeNow.load()) SetFakeLocked(target);
}

// Jumps straight to the time, backwards too, without firing the timers it passes.
void FakeSet(uint64_t ms) {
    std::lock_guard<std::recursive_mutex> adv(g_advance);
    SetFakeLocked(ms);
}

uint64_t FakeNow() { return g_fakeNow.load(); }

// The base is the calendar at clock 0, not at the present reading: 12:00:00 set while the clock
// stands at 5000 reads as 12:00:05. The weekday in st is ignored, since it follows from the date.
void FakeSetLocalBase(const SYSTEMTIME& st) {
    struct tm t = {};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    // The base's milliseconds are dropped: the clock's own milliseconds count from there.
    g_calendarBase.store(static_cast<int64_t>(timegm(&t)) * 1000);
}

void FakeReset() {
    FakeSet(0);
    g_calendarBase.store(static_cast<int64_t>(DefaultBase()) * 1000);
}

}  // namespace plat::clk

// Keeps the low 32 bits, so the value wraps to 0 after 2^32 ms, about 49.7 days; unsigned
// subtraction of two readings still gives the time elapsed across a wrap.
DWORD timeGetTime() { return static_cast<DWORD>(plat::clk::NowMs()); }
DWORD GetTickCount() { return static_cast<DWORD>(plat::clk::NowMs()); }
void Sleep(DWORD ms) { plat::clk::SleepMs(ms); }
void GetLocalTime(SYSTEMTIME* st) { plat::clk::LocalTime(st); }

// Follows the same calendar as GetLocalTime when that runs on the clock, so both agree on a fake
// or pinned date; out may be null.
std::time_t plat::time(std::time_t* out) {
    std::time_t t;
    if (clk::CalendarOnClock())
        t = static_cast<std::time_t>(clk::FloorDiv(clk::CalendarOnClockMs(), 1000));
    else
        t = ::time(nullptr);
    if (out) *out = t;
    return t;
}

// The host clock is already millisecond-exact, so a requested resolution changes nothing.
MMRESULT timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

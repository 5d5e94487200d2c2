#include "clock/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

#include "platform/host.h"
#include "platform/win.h"
#include "sync/kernel.h"

namespace plat::clk {

namespace {

std::atomic<uint64_t> g_fakeNow{0};
// Serialises advances (a timer callback may sleep, which advances again: recursive).
std::recursive_mutex g_advance;

time_t DefaultBase() {
    struct tm t = {};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 4;
    t.tm_mday = 1;
    t.tm_hour = 12;
    return timegm(&t);
}
std::atomic<int64_t> g_fakeBase{static_cast<int64_t>(DefaultBase())};

void SetFakeLocked(uint64_t ms) {
    std::lock_guard<std::mutex> lk(kernel::Lock());
    g_fakeNow.store(ms);
    kernel::Changed().notify_all();
}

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
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SleepMs(uint64_t ms) {
    if (IsFake()) {
        FakeAdvance(ms);
        return;
    }
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void LocalTime(SYSTEMTIME* st) {
    if (!st) return;
    struct tm t;
    if (IsFake()) {
        uint64_t now = g_fakeNow.load();
        time_t secs = static_cast<time_t>(g_fakeBase.load() + static_cast<int64_t>(now / 1000));
        gmtime_r(&secs, &t);
        FillSystemTime(t, static_cast<unsigned>(now % 1000), st);
        return;
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    localtime_r(&ts.tv_sec, &t);
    FillSystemTime(t, static_cast<unsigned>(ts.tv_nsec / 1000000), st);
}

void FakeAdvance(uint64_t ms) {
    std::lock_guard<std::recursive_mutex> adv(g_advance);
    uint64_t target = g_fakeNow.load() + ms;
    uint64_t due;
    while (EarliestFakeTimer(&due) && due <= target) {
        if (due > g_fakeNow.load()) SetFakeLocked(due);
        FireDueFakeTimers();
    }
    if (target > g_fakeNow.load()) SetFakeLocked(target);
}

void FakeSet(uint64_t ms) {
    std::lock_guard<std::recursive_mutex> adv(g_advance);
    SetFakeLocked(ms);
}

uint64_t FakeNow() { return g_fakeNow.load(); }

void FakeSetLocalBase(const SYSTEMTIME& st) {
    struct tm t = {};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    // The base's milliseconds are dropped: the clock's own milliseconds count from there.
    g_fakeBase.store(static_cast<int64_t>(timegm(&t)));
}

void FakeReset() {
    FakeSet(0);
    g_fakeBase.store(static_cast<int64_t>(DefaultBase()));
}

}  // namespace plat::clk

DWORD timeGetTime() { return static_cast<DWORD>(plat::clk::NowMs()); }
DWORD GetTickCount() { return static_cast<DWORD>(plat::clk::NowMs()); }
void Sleep(DWORD ms) { plat::clk::SleepMs(ms); }
void GetLocalTime(SYSTEMTIME* st) { plat::clk::LocalTime(st); }

std::time_t plat::time(std::time_t* out) {
    std::time_t t;
    if (clk::IsFake())
        t = static_cast<std::time_t>(clk::g_fakeBase.load() + static_cast<int64_t>(clk::g_fakeNow.load() / 1000));
    else
        t = ::time(nullptr);
    if (out) *out = t;
    return t;
}

// The host clock is already millisecond-exact, so a requested resolution changes nothing.
MMRESULT timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

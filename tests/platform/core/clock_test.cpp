// The fake clock of the headless host and everything that reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/win.h"
#include "support/watchdog.h"

namespace hl = plat::headless;

namespace {

// The timer test expects absolute times (its first call at 50), so it relies on Reset putting the
// clock back to 0 before each test.
class Clock : public ::testing::Test {
protected:
    void SetUp() override { hl::Reset(); }
};

TEST_F(Clock, MovesOnlyWhenToldAndSleepAdvancesAtOnce) {
    DWORD t0 = timeGetTime();
    EXPECT_EQ(timeGetTime(), t0);
    hl::AdvanceTime(25);
    EXPECT_EQ(timeGetTime(), t0 + 25);
    Sleep(1000);
    EXPECT_EQ(timeGetTime(), t0 + 1025);
    EXPECT_EQ(GetTickCount(), timeGetTime());
}

TEST_F(Clock, MillisecondCountWrapsAt32Bits) {
    // Sixteen milliseconds short of the 32-bit limit: advancing by 0x20 (32) passes zero and
    // leaves the count at 0x10.
    hl::SetTime(0xFFFFFFF0ull);
    DWORD before = timeGetTime();
    hl::AdvanceTime(0x20);
    // Elapsed time computed by unsigned subtraction survives the wrap.
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(timeGetTime() - before, 0x20u);
}

TEST_F(Clock, LocalTimeFollowsTheClockFromItsBase) {
    SYSTEMTIME base{};
    base.wYear = 2023;
    base.wMonth = 12;
    base.wDay = 31;
    base.wHour = 23;
    base.wMinute = 59;
    base.wSecond = 59;
    hl::SetLocalTimeBase(base);
    // One and a half seconds past 23:59:59 carries through every field, from seconds up to the
    // year, and leaves 500 ms.
    hl::AdvanceTime(1500);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wDayOfWeek, 1);  // a Monday
    EXPECT_EQ(st.wHour, 0);
    EXPECT_EQ(st.wMinute, 0);
    EXPECT_EQ(st.wSecond, 0);
    EXPECT_EQ(st.wMilliseconds, 500);
    // The half second is dropped, and the base counts as UTC, so the machine's time zone does not
    // change the result.
    EXPECT_EQ(plat::time(nullptr), 1704067200);  // 2024-01-01 00:00:00
}

// Reached through the timer's user value as a raw pointer, so it must outlive each timer that
// records into it.
struct Fired {
    std::vector<std::pair<UINT, DWORD>> calls;  // (timer, clock at the call)
};

void Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<Fired*>(user)->calls.push_back({id, timeGetTime()});
}

TEST_F(Clock, MultimediaTimersFireInOrderAsTheClockAdvances) {
    Fired f;
    UINT periodic = timeSetEvent(50, 10, Record, reinterpret_cast<DWORD_PTR>(&f), TIME_PERIODIC);
    UINT once = timeSetEvent(70, 10, Record, reinterpret_cast<DWORD_PTR>(&f), TIME_ONESHOT);
    ASSERT_NE(periodic, 0u);
    ASSERT_NE(once, 0u);
    hl::AdvanceTime(49);
    EXPECT_TRUE(f.calls.empty());
    // Each call sees the clock at its own due time, not at the 160 where the advance ends. The
    // one-shot at 70 falls between the periodic calls at 50 and 100, and the next periodic call,
    // at 200, is out of reach.
    hl::AdvanceTime(111);  // to 160
    std::vector<std::pair<UINT, DWORD>> want = {{periodic, 50}, {once, 70}, {periodic, 100}, {periodic, 150}};
    EXPECT_EQ(f.calls, want);
    EXPECT_EQ(timeGetTime(), 160u);
    EXPECT_EQ(timeKillEvent(periodic), (MMRESULT)TIMERR_NOERROR);
    hl::AdvanceTime(500);
    EXPECT_EQ(f.calls.size(), 4u);
    // An id that was already killed is reported as unknown.
    EXPECT_EQ(timeKillEvent(periodic), (MMRESULT)TIMERR_NOCANDO);
    // A zero delay or a null callback starts no timer, which the id 0 tells.
    EXPECT_EQ(timeSetEvent(0, 0, Record, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
}

UINT g_selfKilling;
int g_selfKillCalls;
// The kill comes from inside the timer's own callback, so it must not wait for that callback to
// end, or it would wait for itself.
void KillSelf(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    ++g_selfKillCalls;
    timeKillEvent(id);
}

TEST_F(Clock, TimerMayKillItselfAndSleepInsideACallbackAdvances) {
    g_selfKillCalls = 0;
    g_selfKilling = timeSetEvent(10, 0, KillSelf, 0, TIME_PERIODIC);
    // Time enough for ten periods, yet the kill in the first call leaves the count at one.
    hl::AdvanceTime(100);
    EXPECT_EQ(g_selfKillCalls, 1);

    // Static, because the callback is a plain function pointer and its lambda can capture nothing.
    static DWORD seenAfterSleep;
    UINT t = timeSetEvent(10, 0, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
        Sleep(5);
        seenAfterSleep = timeGetTime();
    }, 0, TIME_ONESHOT);
    ASSERT_NE(t, 0u);
    DWORD start = timeGetTime();
    hl::AdvanceTime(20);
    EXPECT_EQ(seenAfterSleep, start + 15);
    // The callback's Sleep(5) moves the clock from 10 to 15 within the advance; it is not added on
    // top, so the end is 20 and not 25.
    EXPECT_EQ(timeGetTime(), start + 20);
}

// Whoever kills a timer may free what its callback uses next, so a kill returns only once
// a callback running on another thread (the one advancing the clock) has ended.
struct KillRace {
    std::atomic<bool> inside{false}, killStarted{false}, killReturned{false}, returnedWhileInside{false};
};
void SlowCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* race = reinterpret_cast<KillRace*>(user);
    race->inside = true;
    // Holds the callback open until the kill is under way, so that the two are sure to overlap.
    testsupport::WaitUntil("the kill's start", [race] { return race->killStarted.load(); });
    // Gives a kill that does not wait the time to return and be noticed. The loop needs its bound:
    // a kill that does wait cannot return before this callback ends.
    for (int i = 0; i < 20000 && !race->returnedWhileInside.load(); ++i) {
        if (race->killReturned.load()) race->returnedWhileInside = true;
        std::this_thread::yield();
    }
    race->inside = false;
}

TEST_F(Clock, KillWaitsForACallbackRunningOnAnotherThread) {
    KillRace race;
    UINT id = timeSetEvent(10, 0, SlowCallback, reinterpret_cast<DWORD_PTR>(&race), TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::thread advancer([] { hl::AdvanceTime(10); });
    if (!testsupport::WaitUntil("the callback's start", [&] { return race.inside.load(); })) {
        timeKillEvent(id);
        // Joined even on this early way out, since destroying a joinable std::thread terminates
        // the program.
        advancer.join();
        return;
    }
    std::thread killer([&] {
        // Set before the call, because the callback waits for this flag while the kill waits for
        // the callback.
        race.killStarted = true;
        timeKillEvent(id);
        race.killReturned = true;
    });
    testsupport::Bounded("the kill and the clock's advance", [&] {
        killer.join();
        advancer.join();
    });
    EXPECT_FALSE(race.returnedWhileInside.load());
    EXPECT_FALSE(race.inside.load());
}

TEST_F(Clock, TimedWaitEndsWhenTheFakeClockPassesItsDeadline) {
    HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> done{false};
    // The fake clock stands still unless told to move, so another thread has to carry it past the
    // deadline while this one waits.
    std::thread ticker([&] {
        while (!done.load()) {
            hl::AdvanceTime(10);
            std::this_thread::yield();
        }
    });
    DWORD start = timeGetTime();
    // Should the deadline never end it, the event does, and the result shows it.
    DWORD r = testsupport::Bounded("the timed wait", [ev] { return WaitForSingleObject(ev, 100); }, [ev] { SetEvent(ev); });
    DWORD end = timeGetTime();
    done = true;
    ticker.join();
    EXPECT_EQ(r, (DWORD)WAIT_TIMEOUT);
    // The ticker keeps running between the end of the wait and the reading of the clock, so more
    // than 100 may have passed.
    EXPECT_GE(end - start, 100u);
    CloseHandle(ev);
}

TEST(Rand, IsTheMsvcGenerator) {
    plat::srand(1);
    // The first five values of the Microsoft C runtime's rand after srand(1).
    const int first[] = {41, 18467, 6334, 26500, 19169};
    for (int v : first) EXPECT_EQ(plat::rand(), v);
    plat::srand(12345);
    int a = plat::rand();
    plat::srand(12345);
    EXPECT_EQ(plat::rand(), a);
    EXPECT_LE(a, RAND_MAX);
}

}  // namespace

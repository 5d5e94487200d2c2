#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/gdi.h"
#include "platform/headless.h"
#include "draw/zeframe.h"

namespace {

namespace hl = plat::headless;

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetTime(5000);
    }
    CFrameCounter counter;
};

// The fake clock only moves when someone sleeps or advances it, so a limiter that spun on the
// clock instead of sleeping would never return here.
TEST_F(FrameTest, CapHoldsEveryFrameToItsInterval) {
    counter.Tick();
    DWORD last = timeGetTime();
    const DWORD workPerFrame[] = {0, 5, 29, 30, 45, 1};
    for (DWORD work : workPerFrame) {
        hl::AdvanceTime(work);
        counter.Tick();
        const DWORD now = timeGetTime();
        SCOPED_TRACE(std::to_string(work) + " ms of work");
        EXPECT_GE(now - last, 30u);
        // Never held longer than needed: the interval, or the work when it took longer.
        EXPECT_LE(now - last, work > 30 ? work : 31u);
        last = now;
    }
}

TEST_F(FrameTest, OtherCapsAndNoCap) {
    struct Case {
        int cap;
        DWORD minimum;  // ms between two frames with no work
    };
    const Case cases[] = {{60, 16}, {1, 1000}, {-1, 0}, {0, 0}, {-20, 0}, {2000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        CFrameCounter fc;
        fc.SetFrameRate(c.cap);
        EXPECT_EQ(fc.GetFrameRate(), c.cap);
        fc.Tick();
        const DWORD start = timeGetTime();
        fc.Tick();
        const DWORD gap = timeGetTime() - start;
        EXPECT_GE(gap, c.minimum);
        EXPECT_LE(gap, c.minimum + 1);
    }
}

TEST_F(FrameTest, RateIsMeasuredOnceASecond) {
    counter.SetFrameRate(-1);
    counter.Tick();
    for (int i = 0; i < 99; ++i) {
        hl::AdvanceTime(10);
        counter.Tick();
    }
    // 990 ms after the first frame: no measurement yet.
    EXPECT_EQ(counter.GetFPS(), 0);
    hl::AdvanceTime(10);
    counter.Tick();
    EXPECT_EQ(counter.GetFPS(), 101);
    for (int i = 0; i < 50; ++i) {
        hl::AdvanceTime(20);
        counter.Tick();
    }
    EXPECT_EQ(counter.GetFPS(), 50);
    EXPECT_EQ(counter.GetFrameCount(), 151u);
}

TEST_F(FrameTest, CappedRateIsAboutThirtyThree) {
    for (int i = 0; i < 100; ++i) counter.Tick();
    EXPECT_NEAR(counter.GetFPS(), 33, 1);
}

TEST_F(FrameTest, ResetRestoresTheStartValues) {
    counter.SetFrameRate(5);
    counter.SetShow(0);
    counter.SetCaption("caption");
    counter.Tick();
    counter.Reset();
    EXPECT_EQ(counter.GetFrameRate(), 33);
    EXPECT_EQ(counter.GetShow(), 1);
    EXPECT_EQ(counter.GetFrameCount(), 0u);
    counter.SetCaption(nullptr);
    EXPECT_EQ(hl::MessageBoxes().size(), 1u);
    counter.Draw();
}

// A counter built where another object's font handle lay (a reused stack slot, a heap
// block) makes its own font and leaves that one alone.
TEST_F(FrameTest, ConstructionDeletesNoFontItDidNotMake) {
    HBRUSH other = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_NE(other, nullptr);
    alignas(CFrameCounter) unsigned char storage[sizeof(CFrameCounter)];
    for (std::size_t at = 0; at + sizeof other <= sizeof storage; at += sizeof other)
        std::memcpy(storage + at, &other, sizeof other);
    auto* placed = new (storage) CFrameCounter;
    placed->~CFrameCounter();
    EXPECT_TRUE(DeleteObject(other)) << "the brush was deleted behind its owner's back";
}

TEST(Stopwatch, MeasuresTheFakeClock) {
    hl::Reset();
    hl::SetTime(100);
    CStopwatch watch;
    EXPECT_EQ(watch.Elapsed(), 0u);
    EXPECT_EQ(watch.Start(), 100u);
    hl::AdvanceTime(250);
    EXPECT_EQ(watch.Stop(), 250u);
    EXPECT_EQ(watch.Elapsed(), 250u);
}

// ---------------------------------------------------------------- key sequence

TEST(KeySequence, TypedTextTogglesTheFlag) {
    struct Case {
        const char* sequence;  // null: the default
        const char* typed;
        int on;
    };
    const Case cases[] = {
        {nullptr, "zorblink", 1},
        {nullptr, "ZORBLINK", 1},
        {nullptr, "zOrBlInK", 1},
        {nullptr, "zorblinkzorblink", 0},
        {nullptr, "zorbXlink", 0},
        {nullptr, "zorbXzorblink", 1},
        // The character that broke a match is not tried as a first letter.
        {nullptr, "zzorblink", 0},
        {nullptr, "xxzorblinkxx", 1},
        {"A1-b", "a1-B", 1},
        // Digits and signs match only themselves, never a letter 32 places away.
        {"A1-b", "aQ-b", 0},
        {"A1-b", "A1\rb", 0},
        {"!Q", "\x01q", 0},
        {"!Q", "!q", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sequence != nullptr ? c.sequence : "default") + " <- " + c.typed);
        CKeySequence keys;
        if (c.sequence != nullptr) keys.SetSequence(c.sequence);
        for (const char* p = c.typed; *p != 0; ++p) keys.OnChar(static_cast<unsigned char>(*p));
        EXPECT_EQ(keys.IsOn(), c.on);
    }
}

TEST(KeySequence, OverlongSequenceKeepsTheOldOne) {
    CKeySequence keys;
    char out[256];
    keys.GetSequence(out);
    EXPECT_STREQ(out, "ZORBLINK");
    keys.SetSequence(std::string(256, 'A').c_str());
    keys.GetSequence(out);
    EXPECT_STREQ(out, "ZORBLINK");
    const std::string longest(255, 'B');
    keys.SetSequence(longest.c_str());
    keys.GetSequence(out);
    EXPECT_EQ(std::string(out), longest);
    for (char ch : longest) keys.OnChar(ch);
    EXPECT_EQ(keys.IsOn(), 1);
    keys.SetOn(0);
    EXPECT_EQ(keys.IsOn(), 0);
}

}  // namespace

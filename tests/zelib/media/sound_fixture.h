// A started sound layer on the headless host: a window for its messages, a scratch folder
// for packs and WAVE files, and DS_InitSound / DS_QuitSound around each test.
#pragma once

#include <gtest/gtest.h>

// std::chrono comes with <thread>: <chrono> itself holds text this code page cannot.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lib/bytes.h"
#include "media/dsapi.h"
#include "platform/audiodev.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "support/watchdog.h"

namespace soundtest {

inline std::vector<MSG>& Seen() {
    static std::vector<MSG> seen;
    return seen;
}

inline LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    Seen().push_back(MSG{h, m, w, l, 0, {}});
    return DefWindowProc(h, m, w, l);
}

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::ClearDebugOutput();
        plat::headless::ClearMessageBoxes();
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "KelSoundTest";
        RegisterClass(&wc);
        wnd = CreateWindowEx(0, "KelSoundTest", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(wnd, nullptr);
        if (startSound) {
            ASSERT_TRUE(DS_InitSound(wnd, 0, TRUE));
        }
        Messages();
    }
    void TearDown() override {
        if (DS_bInitialized) DS_QuitSound();
        DestroyWindow(wnd);
        Messages();
        UnregisterClass("KelSoundTest", nullptr);
        EXPECT_EQ(plat::audio::LiveVoiceCount(), 0) << "every buffer released";
    }
    // Dispatches what is queued and returns the messages the window saw since last asked
    // (sent ones included).
    std::vector<MSG> Messages() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        std::vector<MSG> seen;
        seen.swap(Seen());
        return seen;
    }
    static int Count(const std::vector<MSG>& msgs, UINT message, WPARAM w, LPARAM l) {
        int n = 0;
        for (const MSG& m : msgs) n += m.message == message && m.wParam == w && m.lParam == l;
        return n;
    }
    void Write(const char* name, const kt::Bytes& bytes) {
        testsupport::WriteBytes(name, std::string(bytes.begin(), bytes.end()));
    }
    // Moves the fake clock (the null device and the timers follow it).
    static void Advance(uint64_t ms) {
        plat::headless::AdvanceTime(ms);
        plat::audio::Pump();
    }
    // For what another thread (a refill thread) does after the clock moved: no fake clock
    // moves here, the thread only needs to be scheduled.
    static bool Eventually(const std::function<bool()>& done) { return testsupport::WaitUntil("the refill thread's work", done); }

    bool startSound = true;
    testsupport::ScratchDir dir;
    HWND wnd = nullptr;
};

}  // namespace soundtest

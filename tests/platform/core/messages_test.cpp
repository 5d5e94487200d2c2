// The message queue, SendMessage, timers, windows and the host's input on the headless host.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/ime.h"
#include "platform/win.h"
#include "support/watchdog.h"

namespace hl = plat::headless;

namespace {

// One call of the window procedure, its four arguments as they arrived.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
};
// Every call of CALLBACK_Proc in order of arrival, sent and dispatched messages alike. A test that
// causes messages during its own preparation clears it again before the step it checks.
std::vector<Seen> g_seen;
// Set by a test to answer messages in its own way; while it is empty, DefWindowProc answers. The
// lambdas capture locals of the test body by reference, so it must not outlive that body.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_handler;

LRESULT CALLBACK_Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Recorded before the handler runs, so a nested SendMessage is listed after the message that
    // caused it, and a message whose handler destroys the window is still listed.
    g_seen.push_back({h, m, w, l});
    if (g_handler) return g_handler(h, m, w, l);
    return DefWindowProc(h, m, w, l);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        g_seen.clear();
        g_handler = nullptr;
        WNDCLASS wc{};
        wc.lpfnWndProc = CALLBACK_Proc;
        wc.lpszClassName = "KelTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        // The class name is in other letter case than the registered one, so creation also depends
        // on the lookup ignoring case. The mouse test relies on the 640 by 480 size.
        m_wnd = CreateWindowEx(0, "keltestwindow", "测试", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_wnd, nullptr);
        ShowWindow(m_wnd, SW_SHOW);
        // Whatever showing the window queued is thrown away, and then the log is emptied, because
        // the tests compare whole message sequences and any leftover would fail them.
        Drain();
        g_seen.clear();
    }
    void TearDown() override {
        // Must come before DestroyWindow: the WM_DESTROY it sends would otherwise run a lambda
        // whose captured locals ended with the test body.
        g_handler = nullptr;
        // Some tests destroy the window themselves, hence the check.
        if (IsWindow(m_wnd)) DestroyWindow(m_wnd);
        Drain();
        // SetUp registers the same name for the next test and requires success, so the class is
        // removed here, once its window is gone.
        UnregisterClass("KelTestWindow", nullptr);
    }
    // Removes without translating or dispatching, so the posted messages it discards do not reach
    // the window procedure.
    static void Drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Takes, translates and dispatches everything queued; returns the messages taken.
    static std::vector<MSG> Pump() {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            // May queue a WM_CHAR, which a later turn of this loop takes. That is how typed
            // characters get into the returned list, each after its key-down.
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        return out;
    }
    // GetMessage, bounded: a wait nothing ends (a timer never due, a post never made) fails
    // and is ended with a quit message.
    static BOOL Get(MSG* m, HWND h = nullptr, UINT lo = 0, UINT hi = 0) {
        // Read here, on the thread that will wait. When the bound expires this thread is blocked
        // in GetMessage, so the callback has to run on another one, where the same call would name
        // the wrong queue.
        const DWORD me = GetCurrentThreadId();
        return testsupport::Bounded(
            "GetMessage", [&] { return GetMessage(m, h, lo, hi); }, [me] { PostThreadMessage(me, WM_QUIT, 0, 0); });
    }
    // Reduces messages to their numbers, so one comparison catches a missing, extra or misplaced
    // message.
    static std::vector<UINT> Kinds(const std::vector<MSG>& v) {
        std::vector<UINT> k;
        for (const auto& m : v) k.push_back(m.message);
        return k;
    }
    static std::string Chars(const std::vector<MSG>& v) {
        std::string s;
        for (const auto& m : v)
            if (m.message == WM_CHAR) s.push_back(static_cast<char>(m.wParam));
        return s;
    }
    HWND m_wnd = nullptr;
};

TEST_F(Messages, PostedMessagesComeInOrderAndThreadMessagesReachNoProcedure) {
    PostMessage(m_wnd, WM_USER + 1, 1, 0);
    PostMessage(nullptr, WM_USER + 2, 2, 0);
    // The join completes the post from the other thread before the first peek, which makes the
    // third place of WM_USER + 3 certain.
    std::thread([&] { PostMessage(m_wnd, WM_USER + 3, 3, 0); }).join();
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));  // still there
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    auto got = Pump();
    EXPECT_EQ(Kinds(got), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(got[1].hwnd, nullptr);
    // Three messages were taken but two reached the procedure: the one without a window has no
    // procedure to be dispatched to.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_USER + 1);
    EXPECT_EQ(g_seen[1].msg, (UINT)WM_USER + 3);
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(Messages, FiltersByMessageRange) {
    PostMessage(m_wnd, WM_USER + 1, 0, 0);
    PostMessage(m_wnd, WM_USER + 9, 0, 0);
    MSG m;
    // WM_USER + 1 was queued first but lies outside the range, so it is passed over and keeps its
    // place for the unfiltered peek below.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 9);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER + 5, WM_USER + 10, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
}

TEST_F(Messages, SendMessageIsSynchronousAndReentrant) {
    std::vector<std::string> order;
    g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 1) {
            order.push_back("outer in");
            LRESULT inner = SendMessage(h, WM_USER + 2, w + 1, 0);
            order.push_back("outer out");
            return inner * 10;
        }
        if (m == WM_USER + 2) {
            order.push_back("inner");
            return static_cast<LRESULT>(w);
        }
        return DefWindowProc(h, m, w, l);
    };
    // The outer call gets 4 and sends 5 to the inner one, which returns it; the outer multiplies
    // by 10, giving 50.
    EXPECT_EQ(SendMessage(m_wnd, WM_USER + 1, 4, 0), 50);
    EXPECT_EQ(order, (std::vector<std::string>{"outer in", "inner", "outer out"}));
    // No such window, so the handler does not run: with w = 0 it would have returned (0 + 1) * 10
    // = 10.
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x1234), WM_USER + 1, 0, 0), 0);
}

// A widget that tells the window it was clicked; the window deletes it in answer.
struct Widget {
    HWND target;
    std::vector<int>* log;
    std::vector<int> payload = std::vector<int>(64, 7);
    // The receiver deletes this object during the call, so no member may be read once SendMessage
    // returns; its result is passed straight on.
    LRESULT Click() { return SendMessage(target, WM_COMMAND, 77, reinterpret_cast<LPARAM>(this)); }
};

TEST_F(Messages, ReceiverMayDeleteTheSenderOrDestroyTheWindow) {
    std::vector<int> log;
    g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && w == 77) {
            delete reinterpret_cast<Widget*>(l);
            log.push_back(1);
            return 5;
        }
        if (m == WM_USER + 7) {
            // The window goes away inside its own procedure, yet the sender must still get the 9.
            // The log takes 3 if the handle is already invalid when DestroyWindow returns, and 2
            // if not.
            DestroyWindow(h);
            log.push_back(IsWindow(h) ? 2 : 3);
            return 9;
        }
        return DefWindowProc(h, m, w, l);
    };
    // The handler deletes the widget, so the test must not delete it or use the pointer after
    // Click.
    auto* widget = new Widget{m_wnd, &log};
    EXPECT_EQ(widget->Click(), 5);  // ASan reports any touch of the deleted widget
    PostMessage(m_wnd, WM_USER + 8, 0, 0);
    EXPECT_EQ(SendMessage(m_wnd, WM_USER + 7, 0, 0), 9);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    EXPECT_FALSE(IsWindow(m_wnd));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // its queued message went with it
}

TEST_F(Messages, DestroyWindowSendsWmDestroyAtOnceToTheWindowThenItsChildren) {
    HWND child = CreateWindowEx(0, "KelTestWindow", "", WS_CHILD, 0, 0, 10, 10, m_wnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(m_wnd));
    // Other messages of the destruction are left out, so the comparison fixes just the order of
    // the two WM_DESTROY and that each window gets one.
    std::vector<std::pair<HWND, UINT>> destroys;
    for (const auto& s : g_seen)
        if (s.msg == WM_DESTROY) destroys.push_back({s.hwnd, s.msg});
    EXPECT_EQ(destroys, (std::vector<std::pair<HWND, UINT>>{{m_wnd, WM_DESTROY}, {child, WM_DESTROY}}));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(Messages, CloseButtonAndSystemCommandCloseNothingButWmCloseDestroys) {
    hl::InjectClose();
    auto got = Pump();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, (UINT)WM_SYSCOMMAND);
    EXPECT_EQ(got[0].wParam, (WPARAM)SC_CLOSE);
    // Pump has dispatched the command and no handler is set, so DefWindowProc has already had it.
    // Unlike the one in Windows, it does not turn SC_CLOSE into WM_CLOSE.
    EXPECT_TRUE(IsWindow(m_wnd));

    g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY) PostQuitMessage(3);
        return DefWindowProc(h, m, w, l);
    };
    // DefWindowProc answers WM_CLOSE by destroying the window; the handler then sees WM_DESTROY
    // and posts the quit with code 3. All of this happens within the one DispatchMessage below.
    PostMessage(m_wnd, WM_CLOSE, 0, 0);
    PostMessage(nullptr, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(Get(&m));
    DispatchMessage(&m);
    EXPECT_FALSE(IsWindow(m_wnd));
    ASSERT_TRUE(Get(&m));  // queued before the quit: comes first
    EXPECT_EQ(m.message, (UINT)WM_USER);
    // GetMessage returns FALSE for WM_QUIT alone, and the message carries the exit code in wParam.
    EXPECT_FALSE(Get(&m));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, (WPARAM)3);
}

TEST_F(Messages, SignalEndsThroughWmDestroy) {
    // The game's way; the test programs keep the default (below).
    plat::SetEndOnSignal(true);
    g_handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProc(h, m, w, l);
    };
    raise(SIGTERM);
    MSG m;
    // The first GetMessage already yields the quit, with nothing dispatched by the test: the
    // window was destroyed and its WM_DESTROY answered without a message passing through this
    // loop.
    EXPECT_FALSE(Get(&m));
    EXPECT_FALSE(IsWindow(m_wnd));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0].msg, (UINT)WM_DESTROY);
    // Put back because the next test expects SIGTERM to have its default action.
    plat::SetEndOnSignal(false);
}

// A test program ends on SIGTERM even with a window open, so a hung test can be stopped.
TEST_F(Messages, ATestProgramEndsOnSigtermWithAWindowOpen) {
    ASSERT_TRUE(IsWindow(m_wnd));
    // The death test raises the signal in a child process, so this one lives on to check its own
    // handler.
    EXPECT_EXIT(raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
    struct sigaction now = {};
    // With a null new action, sigaction only reports the current one and changes nothing.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(Messages, TimersArePeriodicSingleAndLowestInPriority) {
    EXPECT_EQ(SetTimer(m_wnd, 999, 100, nullptr), (UINT_PTR)999);
    MSG m;
    hl::AdvanceTime(99);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    hl::AdvanceTime(1);
    // Due: seen without removal, and again, then taken by GetMessage.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_EQ(m.wParam, (WPARAM)999);
    EXPECT_EQ(m.hwnd, m_wnd);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(Get(&m));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Long overdue: still one pending message, and only when nothing else waits.
    hl::AdvanceTime(1000);
    PostMessage(m_wnd, WM_USER, 0, 0);
    // Ten periods of 100 ms went by, yet one WM_TIMER comes, and it comes after a message posted
    // later than the timer fell due.
    EXPECT_EQ(Kinds(Pump()), (std::vector<UINT>{WM_USER, WM_TIMER}));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Re-setting restarts the period and drops the pending message.
    hl::AdvanceTime(100);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    // The new period counts from this call: nothing at 299 ms, due at 300.
    SetTimer(m_wnd, 999, 300, nullptr);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    hl::AdvanceTime(299);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    hl::AdvanceTime(1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));

    // Killing drops it too; killing an unknown id does nothing.
    EXPECT_TRUE(KillTimer(m_wnd, 999));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(KillTimer(m_wnd, 999));
    EXPECT_FALSE(KillTimer(m_wnd, 12345));
}

TEST_F(Messages, TimerPeriodHasAFloorAndWaitingMovesTheClockToIt) {
    // Asks for 1 ms, but the timer is not due after 9 and is due after 10, so the shortest period
    // is 10 ms.
    SetTimer(m_wnd, 888, 1, nullptr);
    MSG m;
    hl::AdvanceTime(9);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    hl::AdvanceTime(1);
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

    SetTimer(m_wnd, 874, 500, nullptr);
    // Killed before the wait, or its 10 ms period would end the wait long before the 500 ms of the
    // other timer.
    KillTimer(m_wnd, 888);
    DWORD start = timeGetTime();
    ASSERT_TRUE(Get(&m));  // nothing queued: waits on the fake clock
    EXPECT_EQ(m.wParam, (WPARAM)874);
    // The clock moved by exactly the period, so the wait jumps to the due time instead of spending
    // real time.
    EXPECT_EQ(timeGetTime() - start, 500u);
    KillTimer(m_wnd, 874);
}

// GetMessage with a filter waits for what the filter takes: queued messages and timers
// outside it neither end the wait (a spin) nor move the clock.
TEST_F(Messages, FilteredGetMessageWaitsOnlyForWhatItTakes) {
    PostMessage(m_wnd, WM_USER + 1, 0, 0);
    // WM_TIMER lies below WM_USER, so the filter used below shuts this timer out as well as the
    // message queued above.
    SetTimer(m_wnd, 7, 50, nullptr);
    int idleCalls = 0;
    // Supplies the wanted message the first time the wait finds nothing to take. A count of 1 then
    // shows that the wait did not spin, and an unchanged clock that it did not advance to the
    // timer.
    hl::SetIdleHandler([&] {
        if (++idleCalls == 1) PostMessage(m_wnd, WM_USER, 0, 0);
    });
    DWORD start = timeGetTime();
    MSG m;
    ASSERT_TRUE(Get(&m, m_wnd, WM_USER, WM_USER));
    EXPECT_EQ(m.message, (UINT)WM_USER);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(timeGetTime(), start);
    // Removed here because the lambda refers to a local of this test.
    hl::SetIdleHandler(nullptr);
    // What the filter left waits in the queue.
    ASSERT_TRUE(Get(&m));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(Get(&m));
    EXPECT_EQ(m.message, (UINT)WM_TIMER);
    // The timer was set at the same clock reading as start, so the full 50 ms pass in this
    // unfiltered wait and none in the filtered one.
    EXPECT_EQ(timeGetTime() - start, 50u);
    KillTimer(m_wnd, 7);
}

int g_procCalls;
void CALLBACK_TimerProc(HWND, UINT m, UINT_PTR id, DWORD) {
    // A call with another message or a zero id is not counted, so the count also checks the
    // arguments.
    if (m == WM_TIMER && id) ++g_procCalls;
}

TEST_F(Messages, TimerWithProcedureAndThreadTimer) {
    g_procCalls = 0;
    SetTimer(m_wnd, 5, 50, reinterpret_cast<void*>(CALLBACK_TimerProc));
    // Without a window the timer gets an id of its own in place of the 0 passed in; the returned
    // value is the one to compare with and to kill.
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 70, nullptr);
    EXPECT_NE(threadTimer, 0u);
    hl::AdvanceTime(100);
    auto got = Pump();
    // The 50 ms period fits twice into the 100 ms, but an overdue timer gives one message, so one
    // call.
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_TRUE(g_seen.empty());  // the procedure took it, not the window
    // Both timer messages are still taken from the queue. The procedure changes only where
    // DispatchMessage delivers the first.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].hwnd, nullptr);
    EXPECT_EQ(got[1].wParam, threadTimer);
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    KillTimer(m_wnd, 5);
}

TEST_F(Messages, EachTypedCharacterGivesOneWmCharAfterItsKeyDown) {
    hl::TypeText("a/B");
    auto got = Pump();
    EXPECT_EQ(Chars(got), "a/B");
    std::vector<UINT> want = {WM_KEYDOWN, WM_CHAR, WM_KEYUP,                           // a
                              WM_KEYDOWN, WM_CHAR, WM_KEYUP,                           // /
                              WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP};    // Shift+b
    EXPECT_EQ(Kinds(got), want);
    EXPECT_EQ(got[0].wParam, (WPARAM)'A');
    EXPECT_EQ(got[3].wParam, (WPARAM)VK_OEM_2);
    // The first two characters take three messages each, so index 6 opens the group of the capital
    // B, with Shift going down before the letter.
    EXPECT_EQ(got[6].wParam, (WPARAM)VK_SHIFT);

    // Control keys get their character from the key-down alone.
    for (int vk : {VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_LEFT, VK_F1}) hl::PressKey(vk);
    // Backspace, Tab, Return and Escape give 08, 09, 0D and 1B; the Left and F1 keys give no
    // character.
    EXPECT_EQ(Chars(Pump()), std::string("\x08\x09\x0D\x1B"));

    // Without TranslateMessage there are no characters at all.
    hl::TypeText("xy");
    MSG m;
    int chars = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) chars += m.message == WM_CHAR;
    EXPECT_EQ(chars, 0);

    // Text no key-down claims (pasted, or typed with the key-down long gone) still comes once.
    hl::InjectText("z");
    // The exact match also shows that the x and y left untranslated above do not turn up late.
    EXPECT_EQ(Chars(Pump()), "z");
}

TEST_F(Messages, HeldKeysRepeatAndEachRepeatTypesAgain) {
    hl::InjectKeyDown('Q');
    hl::InjectText("q");
    hl::InjectKeyDown('Q', true);
    hl::InjectText("q");
    hl::InjectKeyDown(VK_BACK, true);
    auto got = Pump();
    EXPECT_EQ(Chars(got), "qq\x08");
    // Three key-downs, each followed by its character, so index 2 is the repeated Q. The last
    // character comes from the Backspace key-down with no text injected for it.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].lParam & (1 << 30), 0);  // first press
    EXPECT_NE(got[2].lParam & (1 << 30), 0);  // repeat: was down before
    EXPECT_EQ(GetAsyncKeyState('Q') & 0x8000, 0x8000);
    hl::InjectKeyUp('Q');
    Pump();
    EXPECT_EQ(GetAsyncKeyState('Q') & 0x8000, 0);
}

TEST_F(Messages, ASharedModifierIsDownWhileEitherSideIsHeld) {
    // Each row holds the shared code, then its left and right keys.
    const int keys[3][3] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                            {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                            {VK_MENU, VK_LMENU, VK_RMENU}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k[0]);
        for (int first : {1, 2}) {
            // Gives 2 for 1 and 1 for 2, so both orders of release are run. A shared state that
            // any release cleared would fail while the other side is still held.
            const int other = 3 - first;
            hl::InjectKeyDown(k[first]);
            hl::InjectKeyDown(k[other]);
            hl::InjectKeyUp(k[first]);
            Pump();
            EXPECT_EQ(GetAsyncKeyState(k[0]) & 0x8000, 0x8000) << "the other side still holds it";
            EXPECT_EQ(GetAsyncKeyState(k[other]) & 0x8000, 0x8000);
            EXPECT_EQ(GetAsyncKeyState(k[first]) & 0x8000, 0);
            hl::InjectKeyUp(k[other]);
            Pump();
            EXPECT_EQ(GetAsyncKeyState(k[0]) & 0x8000, 0);
            EXPECT_EQ(GetAsyncKeyState(k[other]) & 0x8000, 0);
        }
    }
}

TEST_F(Messages, InputMethodTextArrivesOnlyAsACommittedComposition) {
    hl::TypeText(u8"中文");
    hl::InjectText("文");  // GBK, as the program's own strings
    MSG m;
    std::vector<MSG> got;
    std::string result;
    std::string all;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back(m);
        TranslateMessage(&m);
        // Both texts were injected before the loop, so the first message must give its own result
        // and not the latest one. The separator added below keeps the two results apart.
        if (m.message == WM_IME_COMPOSITION && (m.lParam & GCS_RESULTSTR)) {
            HIMC imc = ImmGetContext(m.hwnd);
            // A null buffer asks for the length in bytes, here 4 and then 2, as GBK takes two
            // bytes for each of these characters. No terminator is counted, or the final
            // comparison would fail.
            LONG n = ImmGetCompositionString(imc, GCS_RESULTSTR, nullptr, 0);
            result.resize(static_cast<size_t>(n));
            EXPECT_EQ(ImmGetCompositionString(imc, GCS_RESULTSTR, result.data(), n), n);
            ImmReleaseContext(m.hwnd, imc);
            all += result + "|";
        }
    }
    // No key-down and no WM_CHAR appear, even though each message went through TranslateMessage.
    EXPECT_EQ(Kinds(got), (std::vector<UINT>{WM_IME_COMPOSITION, WM_IME_COMPOSITION}));
    EXPECT_EQ(all, "中文|文|");  // GBK
    EXPECT_FALSE(ImmIsIME(GetKeyboardLayout(0)));
}

TEST_F(Messages, MouseInClientCoordinatesAndLiveButtonState) {
    hl::InjectMouseMove(10, 10);
    hl::InjectMouseMove(100, 200);  // merged with the move before it
    hl::InjectMouseButton(0, true, 101, 201);
    auto got = Pump();
    ASSERT_EQ(Kinds(got), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}));
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 100);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 200);
    EXPECT_EQ(GET_X_LPARAM(got[1].lParam), 101);
    EXPECT_EQ(got[1].wParam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
    // Reading the state clears its low bit, so these two reads differ and must keep their order.
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), (SHORT)0x8001);  // down, and pressed since last asked
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), (SHORT)0x8000);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 101);
    EXPECT_EQ(p.y, 201);
    hl::InjectMouseButton(0, false, 700, -5);  // outside: held to the client area
    Pump();
    GetCursorPos(&p);
    // The window is 640 wide, so 700 is held to the last column, 639, and -5 to row 0.
    EXPECT_EQ(p.x, 639);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
}

TEST_F(Messages, FocusChangesArriveAsActivateApp) {
    // The window counts as active after SetUp, so this first call is a change and gives a message.
    hl::InjectActivate(false);
    hl::InjectActivate(false);  // no change: no message
    hl::InjectActivate(true);
    auto got = Pump();
    ASSERT_EQ(Kinds(got), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATEAPP}));
    EXPECT_EQ(got[0].wParam, (WPARAM)FALSE);
    EXPECT_EQ(got[1].wParam, (WPARAM)TRUE);
}

TEST(Rect, PtInRectExcludesRightAndBottom) {
    RECT r{10, 20, 30, 40};
    struct Case {
        POINT p;
        BOOL in;
    } cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 20}, FALSE}, {{10, 40}, FALSE}, {{9, 25}, FALSE}};
    for (const auto& c : cases) EXPECT_EQ(PtInRect(&r, c.p), c.in) << c.p.x << "," << c.p.y;
}

}  // namespace

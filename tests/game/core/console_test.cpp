// The developer console: its commands, its history and its input line (typed and
// committed text, the 253-character limit, Backspace over double-byte characters), and
// what it paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "platform/headless.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "support/test_window.h"
#include "zelib/draw/display_fixture.h"

namespace {

// Drives a CConsole with window messages and checks what it stores, prints, executes and paints.
// The fixture gives each test a fresh window and console. Keystrokes go straight to the console's
// OnMessage, while injected host input travels through the message queue and ConsoleWndProc, which
// finds the console through g_target. Commands with effects outside the console are observed
// through fakes that append to the global vectors, or through g_bShowFPS and g_FrameCounter, so
// both are put back after each test. The painting test stands apart on the display fixture, with
// its own console.
CConsole* g_target = nullptr;
std::vector<std::string> g_engineCalls;
std::vector<int> g_gridModes;

// The console sees every message first, but its result is ignored and default handling still runs.
// The null test matters because SetUp creates the window before any console exists.
LRESULT ConsoleWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_target != nullptr) g_target->OnMessage(hWnd, msg, wParam, lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Both fakes write to one vector; the "cmd:" and "file:" prefixes tell which entry point was
// called, and the order of calls is kept.
void FakeRunCommand(const char* text) { g_engineCalls.push_back(std::string("cmd:") + text); }
void FakeRunScript(const char* file) { g_engineCalls.push_back(std::string("file:") + file); }

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        m_window = std::make_unique<testsupport::TestWindow>("ConsoleTestWindow", ConsoleWndProc);
        DD_SetMainWindow(m_window->Handle());
        m_console = std::make_unique<CConsole>();
        m_console->SetVisible(1);
        // Set only once the console exists; from here on, messages dispatched to the window reach
        // it.
        g_target = m_console.get();
        CONSOLE_SetScriptEngine(FakeRunCommand, FakeRunScript);
        g_engineCalls.clear();
        g_gridModes.clear();
        g_bShowFPS = 0;
    }
    void TearDown() override {
        CONSOLE_SetScriptEngine(nullptr, nullptr);
        CONSOLE_SetDebugGridSwitch(nullptr);
        // Cleared before the console is destroyed, so messages sent while the window goes away
        // cannot reach a dead object.
        g_target = nullptr;
        m_console.reset();
        DD_SetMainWindow(nullptr);
        m_window.reset();
        // The frame counter is global and one test sets it to 20 and then -1, so a fixed rate is
        // put back for the tests that follow.
        g_FrameCounter.SetFrameRate(33);
        g_bShowFPS = 0;
    }

    void Send(UINT msg, WPARAM wParam) { m_console->OnMessage(m_window->Handle(), msg, wParam, 0); }
    void Type(const std::string& text) {
        // Reading the bytes as unsigned char keeps a byte above 0x7F from being sign-extended into
        // a huge WPARAM.
        for (unsigned char c : text) Send(WM_CHAR, c);
    }
    // Types the line, presses Enter and gives back the lines it printed.
    std::vector<std::string> Enter(const std::string& text) {
        // A rejected command leaves its text in the input line, and without this it would be glued
        // to the front of the next one.
        m_console->GetInput().Clear();
        Type(text);
        // Only lines beyond the old count are returned, so this works while the history has room:
        // at 20 lines the count stops growing and new lines would be missed. After "/CLEAR" the
        // result is empty.
        int before = m_console->GetLineCount();
        Send(WM_KEYDOWN, VK_RETURN);
        std::vector<std::string> printed;
        for (int i = before; i < m_console->GetLineCount(); ++i) printed.emplace_back(m_console->GetLine(i));
        return printed;
    }
    // Input injected into the host, delivered through the window as the game's loop does.
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    std::string Text() { return m_console->GetInput().GetText(); }

    std::unique_ptr<testsupport::TestWindow> m_window;
    std::unique_ptr<CConsole> m_console;
};

// Must match the console's text letter for letter, spelling included. At 52 characters it stays
// below the 60 where Print splits, so it is always a single history entry.
const char kGeneral[] = "Bad Internal or External Command Or Bad Paraments!!!";

}  // namespace

TEST_F(ConsoleTest, HiddenConsoleTakesNothing) {
    m_console->SetVisible(0);
    EXPECT_EQ(m_console->OnMessage(m_window->Handle(), WM_CHAR, 'a', 0), 0);
    EXPECT_EQ(Text(), "");
    m_console->SetVisible(1);
    EXPECT_EQ(m_console->OnMessage(m_window->Handle(), WM_CHAR, 'a', 0), 1);
    EXPECT_EQ(Text(), "a");
    EXPECT_STREQ(m_console->GetShownLine(), ">a");
}

TEST_F(ConsoleTest, ExitInAnyCasePostsTheDestroyMessage) {
    for (const char* line : {"/exit", "/Exit", "/EXIT"}) {
        EXPECT_EQ(Enter(line), (std::vector<std::string>{std::string(">>") + line}));
        MSG m;
        // The filter picks out WM_DESTROY alone. Removing it without dispatching keeps the window
        // alive, and makes each spelling prove its own post.
        EXPECT_TRUE(PeekMessage(&m, m_window->Handle(), WM_DESTROY, WM_DESTROY, PM_REMOVE)) << line;
    }
}

TEST_F(ConsoleTest, ScriptCommandsReachTheScenesEngine) {
    EXPECT_EQ(Enter("/Script SetFlag(a,1)"), (std::vector<std::string>{">>/Script SetFlag(a,1)"}));
    EXPECT_EQ(Enter("/script  Rec(x y)"), (std::vector<std::string>{">>/script  Rec(x y)"}));
    EXPECT_EQ(Enter("/RunScriptFile Script\\A.scr more"), (std::vector<std::string>{">>/RunScriptFile Script\\A.scr more"}));
    // One space after the command is consumed and the rest is passed on unchanged, so the second
    // space of "/script  Rec(x y)" survives. "/RunScriptFile" passes only its first word and drops
    // "more".
    EXPECT_EQ(g_engineCalls, (std::vector<std::string>{"cmd:SetFlag(a,1)", "cmd: Rec(x y)", "file:Script\\A.scr"}));
    EXPECT_EQ(plat::headless::BeepCount(), 0u);

    // "/Script" alone: its own line and no general error.
    EXPECT_EQ(Enter("/Script"), (std::vector<std::string>{">>/Script", "错误的 Script 命令"}));
    // "/RunScriptFile" without a file: its own line, then the general error and a beep.
    EXPECT_EQ(Enter("/RunScriptFile"),
              (std::vector<std::string>{">>/RunScriptFile", "错误的 RunScriptFile 命令", kGeneral}));
    EXPECT_EQ(plat::headless::BeepCount(), 1u);
    EXPECT_EQ(g_engineCalls.size(), 3u);
    // Without a connected engine nothing runs.
    CONSOLE_SetScriptEngine(nullptr, nullptr);
    EXPECT_EQ(Enter("/Script Rec(y)"), (std::vector<std::string>{">>/Script Rec(y)"}));
    EXPECT_EQ(g_engineCalls.size(), 3u);
}

TEST_F(ConsoleTest, SwitchesAndUnknownCommands) {
    Enter("/ShowFPS 1");
    EXPECT_EQ(g_bShowFPS, 1);
    Enter("/ShowFPS 0");
    EXPECT_EQ(g_bShowFPS, 0);
    Enter("/showfps 5");
    Enter("/ShowFPS");
    // Neither the value 5 nor a missing value changes the switch, which stays at the 0 set before.
    EXPECT_EQ(g_bShowFPS, 0);

    Enter("/SetFrameLimit 20");
    EXPECT_EQ(g_FrameCounter.GetFrameRate(), 20);
    Enter("/SetFrameLimit -1");
    EXPECT_EQ(g_FrameCounter.GetFrameRate(), -1);
    EXPECT_EQ(Enter("/SetFrameLimit"), (std::vector<std::string>{">>/SetFrameLimit", kGeneral}));

    // Without a scene the grid command does nothing, successfully.
    EXPECT_EQ(Enter("/ShowGridInfo -1"), (std::vector<std::string>{">>/ShowGridInfo -1"}));
    CONSOLE_SetDebugGridSwitch([](int mode) { g_gridModes.push_back(mode); });
    Enter("/ShowGridInfo 2");
    Enter("/ShowGridInfo");
    EXPECT_EQ(Enter("/ShowGridInfo -3"),
              (std::vector<std::string>{">>/ShowGridInfo -3", "错误的 ShowGridInfo 命令", kGeneral}));
    // Only two calls arrive: 2 as typed, and 0 for the missing number. The -3 is rejected before
    // it reaches the switch.
    EXPECT_EQ(g_gridModes, (std::vector<int>{2, 0}));

    EXPECT_EQ(Enter("hello"), (std::vector<std::string>{">>hello", kGeneral}));
    // One beep for each general error: the bare "/SetFrameLimit", "/ShowGridInfo -3" and "hello".
    // The two odd "/ShowFPS" lines above made no sound.
    EXPECT_EQ(plat::headless::BeepCount(), 3u);
    // The typed text stays after Enter.
    EXPECT_EQ(Text(), "hello");
    // An empty line does nothing.
    m_console->GetInput().Clear();
    int lines = m_console->GetLineCount();
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(m_console->GetLineCount(), lines);

    Enter("/CLEAR");
    EXPECT_EQ(m_console->GetLineCount(), 0);
    EXPECT_EQ(m_console->GetTopLine(), 0);
    EXPECT_STREQ(m_console->GetLine(0), "");
}

// Commands typed one after another, as a developer does: each runs on its own.
TEST_F(ConsoleTest, ACommandThatRanLeavesAnEmptyLine) {
    m_console->GetInput().Clear();
    Type("/ShowFPS 1");
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(g_bShowFPS, 1);
    EXPECT_EQ(Text(), "");
    EXPECT_STREQ(m_console->GetShownLine(), ">");
    // Typed without clearing first, unlike Enter(): if the earlier command had stayed, the line
    // would read "/ShowFPS 1/ShowFPS 0".
    Type("/ShowFPS 0");
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(g_bShowFPS, 0);
    EXPECT_EQ(m_console->GetLine(m_console->GetLineCount() - 1), std::string(">>/ShowFPS 0"));
}

TEST_F(ConsoleTest, HistoryKeepsTheNewestTwentyLines) {
    m_console->Print("");
    EXPECT_EQ(m_console->GetLineCount(), 0);
    std::string text;
    // The 150 letters split into 60, 60 and 30. As 60 is not a multiple of 26, each piece starts
    // on a different letter, so a repeated or swapped piece would show.
    for (int i = 0; i < 150; ++i) text += char('a' + i % 26);
    m_console->Print(text.c_str());
    ASSERT_EQ(m_console->GetLineCount(), 3);
    EXPECT_EQ(m_console->GetLine(0), text.substr(0, 60));
    EXPECT_EQ(m_console->GetLine(1), text.substr(60, 60));
    EXPECT_EQ(m_console->GetLine(2), text.substr(120));

    m_console->Clear();
    for (int i = 0; i < 25; ++i) m_console->Print(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(m_console->GetLineCount(), 20);
    EXPECT_STREQ(m_console->GetLine(0), "line 5");
    EXPECT_STREQ(m_console->GetLine(19), "line 24");
    // Of 25 lines the first five are dropped. The top line of 10 leaves the newest ten, 10 to 19,
    // from there to the end.
    EXPECT_EQ(m_console->GetTopLine(), 10);

    // A double-byte character is not split between two lines.
    m_console->Clear();
    // The first double-byte character would take bytes 60 and 61, across the limit, so the first
    // line ends one byte short at 59.
    m_console->Print((std::string(59, 'x') + "中文").c_str());
    EXPECT_EQ(std::string(m_console->GetLine(0)), std::string(59, 'x'));
    EXPECT_STREQ(m_console->GetLine(1), "中文");
}

TEST_F(ConsoleTest, InputStopsAt253Characters) {
    Type(std::string(300, 'k'));
    EXPECT_EQ(Text().size(), 253u);
    // The prompt ">" plus the 253 typed characters.
    EXPECT_EQ(std::string(m_console->GetShownLine()).size(), 254u);
    // The echo, ">>" and the text, fits the 256-byte line it is formatted into.
    std::vector<std::string> printed = Enter(std::string(300, 'k'));
    ASSERT_EQ(printed.back(), kGeneral);
    std::string echo;
    // The echo is 255 characters long and so is split into five history entries; all but the last
    // printed line, the error, are joined again.
    for (size_t i = 0; i + 1 < printed.size(); ++i) echo += printed[i];
    EXPECT_EQ(echo, ">>" + std::string(253, 'k'));

    // Committed text of the input method: only what fits is taken, with a beep otherwise.
    m_console->GetInput().Clear();
    Type(std::string(251, 'k'));
    plat::headless::InjectText("中文");
    Pump();
    // 251 + 4 bytes would pass 253, so neither character is taken. The single one below needs 2
    // bytes and fills the line exactly.
    EXPECT_EQ(Text().size(), 251u);
    EXPECT_EQ(plat::headless::BeepCount(), 2u);  // the first for the unknown command above
    plat::headless::InjectText("中");
    Pump();
    EXPECT_EQ(Text(), std::string(251, 'k') + "中");
    EXPECT_STREQ(m_console->GetShownLine(), (">" + std::string(251, 'k')).c_str());  // shown on the next character
}

TEST_F(ConsoleTest, BackspaceRemovesWholeCharacters) {
    Type("ab");
    plat::headless::InjectText("中文");
    Pump();
    ASSERT_EQ(Text(), "ab中文");
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(Text(), "ab中");
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(Text(), "ab");
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(Text(), "a");
    EXPECT_STREQ(m_console->GetShownLine(), ">a");
    Send(WM_CHAR, VK_BACK);
    // The first of these two removes the "a"; the second meets an empty line and must change
    // nothing.
    Send(WM_CHAR, VK_BACK);
    EXPECT_EQ(Text(), "");

    // Esc empties the input line and the shown line.
    Type("xyz");
    Send(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(Text(), "");
    // Esc removes even the prompt, whereas a command that ran leaves ">".
    EXPECT_STREQ(m_console->GetShownLine(), "");
}

class ConsoleDrawTest : public drawtest::DisplayTest {};

TEST_F(ConsoleDrawTest, VisibleConsolePaintsItsBand) {
    CConsole console;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    DD_EraseBackScreen(0, nullptr);
    // A new console starts hidden, so this Draw must leave the erased back buffer black.
    console.Draw();
    EXPECT_EQ(drawtest::ReadPixel(back, 300, 100), 0);  // hidden: nothing

    console.SetVisible(1);
    console.Print("hello");
    console.Draw();
    // The colour is converted to the surface's own 16-bit format, so the comparison does not
    // depend on how its bits are laid out.
    const WORD band = static_cast<WORD>(DDColorMatch(back, 0xB4703F));
    EXPECT_EQ(drawtest::ReadPixel(back, 300, 100), band);
    EXPECT_EQ(drawtest::ReadPixel(back, 300, 199), band);
    // Row 199 is the last one painted; row 200 is already outside the band.
    EXPECT_EQ(drawtest::ReadPixel(back, 300, 200), 0);
}

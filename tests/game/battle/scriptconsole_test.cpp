// The battle console: its history of four lines, the input line's limit of 57 characters
// whatever is typed, the keys it takes, the run of a typed line, the F2 rule and the
// blinking cursor.
#include <gtest/gtest.h>

#include <string>

#include "battle/scriptcommand.h"
#include "battle/scriptconsole.h"
#include "platform/headless.h"
#include "core/gameglobals.h"

namespace hl = plat::headless;

namespace {

// Holds the argument of the latest Echo call. It is a global because the registered lambda
// captures nothing and has no other way to hand its result to the test.
std::string g_ran;

// The console, its typed text and the command table pointer are global state, so they are put back
// both before and after each test.
struct ScriptConsoleTest : testing::Test {
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        g_ScriptConsole.Reset();
        SCRIPTCONSOLE_Begin();
        m_table.RegisterFunction("Echo", [](const char* a) {
            g_ran = a;
            return 1;
        });
        g_pScriptCommand = &m_table;
        g_ran.clear();
    }
    void TearDown() override {
        // The pointer refers to m_table, a member that dies with the fixture, so it must be
        // cleared here or it would dangle between tests.
        g_pScriptCommand = nullptr;
        g_ScriptConsole.Reset();
        SCRIPTCONSOLE_Begin();
        // The F2 test leaves this flag set; clearing it keeps the console locked for the tests
        // that follow.
        g_bDevUnlocked = 0;
        hl::Reset();
    }
    static void Type(const std::string& text, bool acting = false) {
        // Each byte goes in as its own keystroke. The cast keeps bytes from 0x80 up, such as the
        // halves of a double-byte character, from turning negative where char is signed.
        for (char c : text) SCRIPTCONSOLE_OnChar(static_cast<unsigned char>(c), acting);
    }
    CScriptCommand m_table;
};

}  // namespace

TEST_F(ScriptConsoleTest, HistoryKeepsTheLastFourLines) {
    CScriptConsole& c = g_ScriptConsole;
    EXPECT_STREQ(c.GetInputLine(), "D:\\>");
    c.Print("one", SCRIPT_CONSOLE_GREEN);
    c.PrintWithPrompt("two", SCRIPT_CONSOLE_RED);
    c.AddLine("three", SCRIPT_CONSOLE_GREEN);
    c.AddLine("four", SCRIPT_CONSOLE_GREEN);
    c.AddLine("five", SCRIPT_CONSOLE_RED);
    ASSERT_EQ(c.GetHistoryCount(), 4);
    // Index 0 is the oldest line kept. Five were added, so "one" has gone and "two" leads. Print
    // indents by two spaces, PrintWithPrompt puts the prompt in front, and AddLine stores the text
    // as it is.
    EXPECT_STREQ(c.GetHistory(0), "D:\\>two");
    EXPECT_EQ(c.GetHistoryColour(0), SCRIPT_CONSOLE_RED);
    EXPECT_STREQ(c.GetHistory(3), "five");
    EXPECT_EQ(c.GetHistoryColour(3), SCRIPT_CONSOLE_RED);
    c.Clear();
    EXPECT_EQ(c.GetHistoryCount(), 0);
    c.Print("one", SCRIPT_CONSOLE_GREEN);
    EXPECT_STREQ(c.GetHistory(0), "  one");
}

TEST_F(ScriptConsoleTest, TheInputLineHoldsFiftySevenCharactersWhateverIsTyped) {
    Type(std::string(60, 'x'));
    // The prompt takes 4 of the 57 characters, so 53 of the 60 typed fit.
    EXPECT_EQ(std::string(g_ScriptConsole.GetInputLine()), "D:\\>" + std::string(53, 'x'));
    EXPECT_EQ(std::string(SCRIPTCONSOLE_GetTyped()), std::string(53, 'x'));
    // After Esc the typed text brings the prompt along: still 57 in all.
    SCRIPTCONSOLE_OnChar(27, false);
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "D:\\>");
    Type(std::string(60, 'y'));
    EXPECT_EQ(std::string(g_ScriptConsole.GetInputLine()), "D:\\>" + std::string(53, 'y'));
    // A double-byte character comes in whole or not at all; Backspace takes it back whole.
    SCRIPTCONSOLE_OnChar(27, false);
    Type(std::string(52, 'z') + "战战");
    // After 52 letters only one of the 53 places is free and a double-byte character needs two, so
    // neither is taken, not even its first half.
    EXPECT_EQ(std::string(g_ScriptConsole.GetInputLine()), "D:\\>" + std::string(52, 'z'));
    SCRIPTCONSOLE_OnChar(8, false);
    SCRIPTCONSOLE_OnChar(27, false);
    Type("a战");
    SCRIPTCONSOLE_OnChar(8, false);
    EXPECT_STREQ(g_ScriptConsole.GetInputLine(), "D:\\>a");
    // Text handed in directly is cut the same way.
    g_ScriptConsole.SetInputLine(std::string(80, 'q').c_str(), SCRIPT_CONSOLE_RED);
    EXPECT_EQ(std::string(g_ScriptConsole.GetInputLine()).size(), 57u);
    EXPECT_EQ(g_ScriptConsole.GetInputColour(), SCRIPT_CONSOLE_RED);
}

TEST_F(ScriptConsoleTest, EnterRunsTheLineOrSaysWhyNot) {
    CScriptConsole& c = g_ScriptConsole;
    // The carriage return plays Enter: the text is split into the command name Echo and its
    // argument 7, run through g_pScriptCommand, copied to the history with its prompt, and the
    // input line goes back to the bare prompt.
    Type("Echo(7)\r");
    EXPECT_EQ(g_ran, "7");
    EXPECT_STREQ(c.GetHistory(c.GetHistoryCount() - 1), "D:\\>Echo(7)");
    EXPECT_STREQ(c.GetLastLine(), "D:\\>Echo(7)");
    EXPECT_STREQ(c.GetInputLine(), "D:\\>");
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "");

    // No such name is registered in m_table, so the run fails and the red message becomes the
    // newest history line.
    Type("Nothing(1)\r");
    EXPECT_STREQ(c.GetHistory(c.GetHistoryCount() - 1), "  Bad Command or Parament!!!");
    EXPECT_EQ(c.GetHistoryColour(c.GetHistoryCount() - 1), SCRIPT_CONSOLE_RED);

    g_ran.clear();
    Type("Echo(8)");
    // With acting true, Enter does not run the command but keeps the typed text, so the single
    // Enter further down runs Echo(8) without typing it again.
    Type("\r", true);
    EXPECT_EQ(g_ran, "");
    EXPECT_STREQ(c.GetHistory(c.GetHistoryCount() - 1), "  Combat now runing!!! ");
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "Echo(8)") << "kept for when the action is over";
    Type("\r");
    EXPECT_EQ(g_ran, "8");

    const int before = c.GetHistoryCount();
    Type("EXIT\r");
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "");
    EXPECT_EQ(c.GetHistoryCount(), before);
    Type("cls\r");
    EXPECT_EQ(c.GetHistoryCount(), 0);
    EXPECT_STREQ(c.GetInputLine(), "D:\\>");
    Type("\x01\t");
    EXPECT_STREQ(SCRIPTCONSOLE_GetTyped(), "") << "control characters are not typed";
}

TEST_F(ScriptConsoleTest, F2TogglesOnlyOnceTheDeveloperKeysAreUnlocked) {
    g_bDevUnlocked = 0;
    // The result tells whether the key was taken. While locked, F2 is neither taken nor does it
    // toggle; once unlocked, other keys such as F1 are still passed over.
    EXPECT_FALSE(SCRIPTCONSOLE_OnKeyDown(VK_F2));
    EXPECT_FALSE(SCRIPTCONSOLE_IsVisible());
    g_bDevUnlocked = 1;
    EXPECT_FALSE(SCRIPTCONSOLE_OnKeyDown(VK_F1));
    EXPECT_TRUE(SCRIPTCONSOLE_OnKeyDown(VK_F2));
    EXPECT_TRUE(SCRIPTCONSOLE_IsVisible());
    EXPECT_TRUE(SCRIPTCONSOLE_OnKeyDown(VK_F2));
    EXPECT_FALSE(SCRIPTCONSOLE_IsVisible());
    // The console is shown directly, without F2, to prove that Begin hides it whatever its state
    // was.
    SCRIPTCONSOLE_SetVisible(true);
    SCRIPTCONSOLE_Begin();
    EXPECT_FALSE(SCRIPTCONSOLE_IsVisible());
}

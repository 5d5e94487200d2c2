// The script engine: loading, expressions, conditionals and jumps, waiting and resuming,
// the end of a script and stopping it.
#include <climits>
#include <cstring>

#include "script_fixture.h"
#include "core/console.h"
#include "core/eventqueue.h"
#include "core/flipenable.h"
#include "core/gameglobals.h"

using namespace scripttest;

namespace {

std::vector<std::string> StoredLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < g_nScriptLineCount; ++i) lines.emplace_back(g_ScriptLines[i]);
    return lines;
}

int LabelPos(const char* name) {
    for (const ScriptLabel& l : g_ScriptLabels)
        if (std::strcmp(l.name, name) == 0) return l.offset_pos;
    return -100;
}

}  // namespace

// ================================================================ loading

TEST_F(ScriptTest, LoadsCommandLinesAndSkipsCommentsAndLabels) {
    for (bool crlf : {true, false}) {
        std::string file = Write("a.scr",
                                 {"// intro", "Rec(1)", "", ":Top", "  Rec(2) // trailing", "Rec(a//b)", "//", ":End"},
                                 crlf);
        ASSERT_TRUE(CScriptEngine::LoadScriptFile(file.c_str()));
        // No trimming: the blanks before a command and before its trailing comment stay.
        EXPECT_EQ(StoredLines(), (std::vector<std::string>{"Rec(1)", "  Rec(2) ", "Rec(a"})) << crlf;
        EXPECT_EQ(LabelPos("Top"), 1);
        EXPECT_EQ(LabelPos("End"), 3);
    }
}

TEST_F(ScriptTest, ScrambledFileReadsAsItsPlainText) {
    kt::ScriptDesc scr;
    scr.lines = {"// note", ":Loop", "Rec(甲,乙)", "IF(GetFlag(Met)==1)"};
    ASSERT_TRUE(kt::WriteScrambledScript("s.scr", scr));
    ASSERT_TRUE(CScriptEngine::LoadScriptFile("s.scr"));
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"Rec(甲,乙)", "IF(GetFlag(Met)==1)"}));
    EXPECT_EQ(LabelPos("Loop"), 0);
}

TEST_F(ScriptTest, LineLimitCountsPhysicalLines) {
    std::string text = "Rec(first)";
    for (int i = 1; i < 1023; ++i) text += "\r\n// comment";
    text += "\r\nRec(last)";
    testsupport::WriteBytes("max.scr", text);  // 1,024 physical lines
    ASSERT_TRUE(CScriptEngine::LoadScriptFile("max.scr"));
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"Rec(first)", "Rec(last)"}));

    // A line end after the last line makes a 1,025th (empty) line: refused, table untouched.
    testsupport::WriteBytes("big.scr", text + "\r\n");
    plat::headless::ClearDebugOutput();
    EXPECT_FALSE(m_engine->RunScript("big.scr"));
    std::string log = plat::headless::DebugOutput();
    EXPECT_NE(log.find("Error:脚本文件：big.scr 行数太多\n"), std::string::npos) << log;
    EXPECT_NE(log.find("void CScriptEngine::RunScript( LPSTR big.scr ) Error!!!\n"), std::string::npos);
    EXPECT_FALSE(m_engine->IsRunning());
    EXPECT_EQ(StoredLines(), (std::vector<std::string>{"Rec(first)", "Rec(last)"}));
}

TEST_F(ScriptTest, MissingFileAndBadScrambledCountAreRefused) {
    plat::headless::ClearDebugOutput();
    EXPECT_FALSE(m_engine->RunScript("none.scr"));
    EXPECT_NE(plat::headless::DebugOutput().find("Error:打开脚本文件：none.scr 时出错\n"), std::string::npos);

    kt::ScriptDesc scr;
    scr.lines = {"Rec(1)"};
    kt::Bytes bytes = kt::MakeScrambledScript(scr);
    for (int i = 84; i < 88; ++i) bytes[i] = 0xFF;  // a line count of -1
    testsupport::WriteBytes("neg.scr", std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(m_engine->RunScript("neg.scr"));
    EXPECT_FALSE(m_engine->IsRunning());
}

// A line that leaves a "(" open was cut off inside its command: each is reported with the
// file and its line in the file (comments and labels counted), the first is kept for the
// caller, and the script still loads and runs what is whole.
TEST_F(ScriptTest, LinesCutInsideACommandAreReportedWithTheirLine) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int first;  // 0: none reported
    } cases[] = {
        {"whole", {"// note", "Rec(甲,乙)", "IF(GetFlag(Met)==1)", ":L", "Rec(x) // (open in a comment"}, 0},
        {"last", {"// note", "Rec(1)", ":L", "SetFlag(Hai"}, 4},
        {"nested", {"Rec(1)", "IF(GetFlag(Met)==1", "Rec(2"}, 2},
        {"comment", {"Rec(a//b)"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool scrambled : {false, true}) {
            const std::string file = std::string(c.name) + (scrambled ? "-x.scr" : ".scr");
            if (scrambled) {
                kt::ScriptDesc scr;
                scr.lines = c.lines;
                ASSERT_TRUE(kt::WriteScrambledScript(file, scr));
            } else {
                Write(file, c.lines, true);
            }
            plat::headless::ClearDebugOutput();
            ASSERT_TRUE(m_engine->RunScript(file.c_str())) << scrambled;
            const std::string log = plat::headless::DebugOutput();
            EXPECT_EQ(SCRIPT_GetCutLine(), c.first) << scrambled;
            const std::string told = "Error:脚本文件：" + file + " 第 " + std::to_string(c.first) + " 行在命令中间断开：";
            EXPECT_EQ(log.find(told) != std::string::npos, c.first > 0) << log;
            EXPECT_EQ(log.find("在命令中间断开") != std::string::npos, c.first > 0) << log;
            m_engine->Run();
            EXPECT_FALSE(m_engine->IsRunning()) << "the script runs to its end";
        }
    }
    // The next file's lines are its own.
    Write("next.scr", {"Rec(1)"}, true);
    ASSERT_TRUE(m_engine->RunScript("next.scr"));
    EXPECT_EQ(SCRIPT_GetCutLine(), 0);
}

TEST_F(ScriptTest, EmptyFileEndsAtTheFirstStep) {
    testsupport::WriteBytes("empty.scr", "");
    ASSERT_TRUE(m_engine->RunScript("empty.scr"));
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(g_endMessages, 1);
    EXPECT_FALSE(m_engine->IsRunning());
    EXPECT_EQ(m_engine->Run(), 0);
}

// ================================================================ expressions

TEST_F(ScriptTest, EvaluatesExpressions) {
    ASSERT_EQ(g_ScriptCmdTable.Execute("DeclareVarInt(n,41)"), 1);
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"7", 7},
        {"", 0},
        {"-5", 0},  // no signed literals
        {"(1+2)", 0},
        {"1+2", 3},
        {"1+2*3", 3},  // one operator per level: the rest is ignored
        {"GetVarInt(n)+1", 42},
        {"GetVarInt(N)", 41},
        {"GetVarInt(n)<=41", 1},
        {"GetVarInt(n)<41", 0},
        {"5>=5", 1},
        {"5!=5", 0},
        {"6==6", 1},
        {"12&10", 8},
        {"12|3", 15},
        {"12^10", 6},
        {"3&&0", 0},
        {"3||0", 1},
        {"7-9", -2},
        {"7/2", 3},
        {"7%4", 3},
        {"1<<4", 16},
        {"256>>4", 16},
        {"1<<33", 2},       // shift counts modulo 32
        {"5=9", 9},         // assignment forms only compute
        {"5+=9", 14},
        {"5>>=1", 2},
        {"5<<=1", 10},
        {"5$9", 5},         // not an operator: the left operand
        {"NULL", 0},
        {"Val(12)", 12},
        {"Val(Val(3)+4)", 7},   // nested: the inner value becomes the argument
        {"Val(GetVarInt(n))", 41},
        {"Val(12)*Val(2)", 24},
        {"99999999999", INT_MAX},
        {"7/0", 0},
        {"7%0", 0},
        {"2147483647+1", INT_MIN},
        {"65536*65536", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CScriptEngine::Evaluate(c.text), c.value) << c.text;
}

TEST_F(ScriptTest, DeeplyNestedLineEvaluates) {
    // As deep as a stored line allows: Val(Val(...Val(1)...)) in 1,023 characters.
    std::string line = "1";
    while (line.size() + 5 <= 1023) line = "Val(" + line + ")";
    EXPECT_EQ(Start({line}), 2);
    EXPECT_EQ(TakeCalls().size(), (line.size() - 1) / 5);
    EXPECT_EQ(CScriptEngine::Evaluate(std::string(600, '(').c_str()), 0);
}

TEST(ScriptOperators, ArithmeticFaultsHaveValues) {
    struct Case {
        int code, left, right, value;
    } cases[] = {
        {241, 7, 0, 0},
        {242, 7, 0, 0},
        {84, -7, 0, 0},
        {85, -7, 0, 0},
        {241, INT_MIN, -1, INT_MIN},
        {242, INT_MIN, -1, 0},
        {241, -7, 2, -3},
        {242, -7, 2, -1},
        {224, INT_MAX, 1, INT_MIN},
        {225, INT_MIN, 1, INT_MAX},
        {240, INT_MAX, 2, -2},
        {208, 1, 32, 1},
        {208, 1, -1, INT_MIN},
        {209, -16, 2, -4},
        {209, -16, 34, -4},
        {86, -16, 2, -4},
        {87, 3, 31, INT_MIN},
        {0, 4, 5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SCRIPT_Operate(c.code, c.left, c.right), c.value) << c.code << " " << c.left << " " << c.right;
}

TEST_F(ScriptTest, NullExpressionIsReported) {
    EXPECT_EQ(CScriptEngine::Evaluate(nullptr), 0);
    auto boxes = TakeAssertions();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("string != NULL"), std::string::npos);
}

// ================================================================ conditionals and jumps

TEST_F(ScriptTest, IfAndElseRunOneLineEach) {
    struct Case {
        const char* condition;
        std::vector<std::string> calls;
    } cases[] = {
        {"IF(0)", {"Rec:last"}},
        {"IF(-1)", {"Rec:last"}},
        {"IF(1)", {"Rec:then"}},  // the bare word else skips the else-line
        {"IF(5)", {"Rec:then"}},
        {"IF(Val(0)==0)", {"Val:0", "Rec:then"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start({c.condition, "Rec(then)", "else", "Rec(last)"}), 2) << c.condition;
        EXPECT_EQ(TakeCalls(), c.calls) << c.condition;
    }
    // With a separate else-line.
    EXPECT_EQ(Start({"IF(0)", "Rec(then)", "ELSE", "Rec(else)", "Rec(after)"}), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:else", "Rec:after"}));
    EXPECT_EQ(Start({"IF(1)", "Rec(then)", "ELSE", "Rec(else)", "Rec(after)"}), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:then", "Rec:after"}));
    // Comments and labels are not stored, so they do not count as lines between.
    EXPECT_EQ(Start({"IF(0)", "// c", "Rec(then)", ":L", "Else", "Rec(else)"}), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:else"}));
    EXPECT_EQ(g_endMessages, 8);
}

TEST_F(ScriptTest, GotoJumpsToLabels) {
    EXPECT_EQ(Start({":Again", "Rec(x)", "IF(Tick()<3)", "Goto(again)", "Goto(Nowhere)", "Rec(done)", "Goto(End)",
                     "Rec(skipped)", ":End"}),
              2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:x", "Rec:x", "Rec:x", "Rec:done"}));
}

TEST_F(ScriptTest, ALoopThatNeverWaitsIsStoppedAfterAHundredThousandLines) {
    plat::headless::ClearDebugOutput();
    // Two lines a turn: the 100,001st line would be the Goto of turn 50,001.
    EXPECT_EQ(Start({":Top", "Tick()", "Goto(Top)", "Rec(never)"}), 0);
    EXPECT_EQ(g_ticks, 50000);
    EXPECT_FALSE(m_engine->IsRunning());
    EXPECT_EQ(g_endMessages, 1) << "what waits for the script's end goes on";
    const std::string log = plat::headless::DebugOutput();
    EXPECT_NE(log.find("100000"), std::string::npos) << log;
    EXPECT_NE(log.find("Tick()"), std::string::npos) << "the line it stopped at is named";
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(m_engine->Run(), 0);

    // The count starts again with every step: a wait after some 90,000 lines, then a
    // whole 100,000 more in the next step.
    g_ticks = 0;
    g_endMessages = 0;
    EXPECT_EQ(Start({":Top", "Tick()", "IF(Tick()==60000)", "Hold", "Goto(Top)"}), -1);
    EXPECT_EQ(g_ticks, 60000);
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_EQ(m_engine->Run(), 0);
    EXPECT_EQ(g_ticks, 60000 + 2 * 33333) << "the Goto, then 33,333 turns of three lines";
    EXPECT_EQ(g_endMessages, 1);
}

TEST_F(ScriptTest, IfOrElseOnTheLastLineEndsTheScript) {
    for (const char* last : {"IF(0)", "ELSE", "Goto(End)"}) {
        EXPECT_EQ(Start({"Rec(a)", last, ":End"}), 2) << last;
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"})) << last;
    }
    EXPECT_EQ(Start({"Rec(a)", "IF(0)", "Rec(b)"}), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"}));
    EXPECT_EQ(g_endMessages, 4);
    EXPECT_FALSE(m_engine->IsRunning());
}

// ================================================================ variables, flags, random

TEST_F(ScriptTest, Variables) {
    EXPECT_EQ(g_ScriptCmdTable.Execute("DeclareVarInt(count,5)"), 1);
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetVarInt(COUNT)"), 5);
    EXPECT_EQ(g_ScriptCmdTable.Execute("SetVarInt(count,9)"), 9);
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetVarInt(count)"), 9);
    EXPECT_EQ(g_ScriptCmdTable.Execute("SetVarInt(other,9)"), 0);
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetVarInt(other)"), 0);
    for (int i = 1; i < SCRIPT_MAX_VARS; ++i) EXPECT_EQ(g_ScriptCmdTable.Execute("DeclareVarInt(v,1)"), 1);
    EXPECT_EQ(g_ScriptCmdTable.Execute("DeclareVarInt(w,1)"), 0);  // all 16 taken
    EXPECT_EQ(g_ScriptCmdTable.Execute("DeclareVarInt(w)"), 0);
    EXPECT_EQ(TakeAssertions().size(), 1u);
    m_engine->Reset();
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetVarInt(count)"), 0);
}

TEST_F(ScriptTest, StoryFlags) {
    EXPECT_EQ(g_ScriptCmdTable.Execute("SetFlag(a,,5)"), 1);
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetFlag(a)"), 5);
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetFlag(A)"), SCRIPT_FLAG_ABSENT);  // names keep their case
    EXPECT_NE(plat::headless::DebugOutput().find("指定的标志：A 不存在"), std::string::npos);

    // A name longer than the saved field is reported (the script's fault: an error line, no
    // assertion box) and cut to 63 characters.
    std::string name(70, 'x');
    g_ScriptCmdTable.Execute(("SetFlag(" + name + ",7)").c_str());
    EXPECT_TRUE(TakeAssertions().empty());
    EXPECT_NE(plat::headless::DebugOutput().find("的标志名太长"), std::string::npos);
    EXPECT_EQ(SCRIPT_GetFlag(name.substr(0, 63).c_str()), 7);
    EXPECT_EQ(g_ScriptFlags[1].szName[63], 0);
    // Read and set again by the same long name, it is the same flag.
    EXPECT_EQ(g_ScriptCmdTable.Execute(("GetFlag(" + name + ")").c_str()), 7);
    SCRIPT_SetFlag(name.c_str(), 8);
    EXPECT_EQ(g_ScriptCmdTable.Execute(("GetFlag(" + name + ")").c_str()), 8);
    EXPECT_EQ(g_ScriptFlags[2].szName[0], 0);

    // Flags survive the end of a script.
    EXPECT_EQ(Start({"SetFlag(b,3)"}), 2);
    EXPECT_EQ(SCRIPT_GetFlag("b"), 3);
}

TEST_F(ScriptTest, RandomStaysInItsBounds) {
    for (int i = 0; i < 50; ++i) {
        int v = g_ScriptCmdTable.Execute("GetRandom(3,5)");
        EXPECT_TRUE(v >= 3 && v <= 5) << v;
        v = g_ScriptCmdTable.Execute("GetRandom(5,3)");  // swapped, no division by zero
        EXPECT_TRUE(v >= 3 && v <= 5) << v;
    }
    EXPECT_EQ(g_ScriptCmdTable.Execute("GetRandom(4,4)"), 4);
    // The whole 32-bit range does not overflow.
    g_ScriptCmdTable.Execute("GetRandom(-2147483648,2147483647)");
    EXPECT_TRUE(TakeAssertions().empty());
}

// ================================================================ waiting and resuming

TEST_F(ScriptTest, EveryResumeMessageResumes) {
    const UINT resumes[] = {WM_SCRIPTANI_END, WM_ROLE_ARRIVED, WM_DIALOG_CLOSED};
    for (UINT msg : resumes) {
        EXPECT_EQ(Start({"Rec(a)", "Hold", "Rec(b)"}), -1);
        EXPECT_TRUE(m_engine->IsWaiting());
        EXPECT_EQ(m_engine->Run(), -1);  // still waiting: nothing runs
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"}));
        SendMessage(SCRIPT_GetMainWindow(), msg, 0, 0);
        EXPECT_EQ(m_engine->Run(), 2) << msg;
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:b"})) << msg;
    }
    // WM_SCRIPT_WAIT with wParam 0.
    EXPECT_EQ(Start({"Hold", "Rec(b)"}), -1);
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:b"}));

    // Only the go-on message also acts on an idle engine.
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 1, 0);
    for (UINT msg : resumes) SendMessage(SCRIPT_GetMainWindow(), msg, 0, 0);
    EXPECT_TRUE(m_engine->IsWaiting());
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_FALSE(m_engine->IsWaiting());
}

TEST_F(ScriptTest, SleepWaitsForItsTimer) {
    EXPECT_EQ(Start({"Sleep(0)", "Sleep(-5)", "Rec(a)", "Sleep(100)", "Rec(b)"}), -1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"}));
    plat::headless::AdvanceTime(99);
    Pump();
    EXPECT_EQ(m_engine->Run(), -1);
    plat::headless::AdvanceTime(1);
    Pump();
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:b"}));
    // The timer was killed: no further timer message arrives.
    plat::headless::AdvanceTime(500);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// ================================================================ single commands, stopping

TEST_F(ScriptTest, RunCommandCountsAsAScriptOfItsOwn) {
    EXPECT_EQ(m_engine->RunCommand("Val(4)"), 4);
    EXPECT_TRUE(m_engine->IsRunning());
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(g_endMessages, 1);

    // A waiting command ends after the resume.
    m_engine->RunCommand("Hold()");
    EXPECT_EQ(m_engine->Run(), -1);
    SendMessage(SCRIPT_GetMainWindow(), WM_DIALOG_CLOSED, 0, 0);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(g_endMessages, 2);
    // An IF with nothing after it ends as well.
    m_engine->RunCommand("IF(0)");
    EXPECT_EQ(m_engine->Run(), 2);
}

TEST_F(ScriptTest, RunCommandAndRunScriptAreRefusedWhileRunning) {
    g_Console = new CConsole;
    EXPECT_EQ(Start({"Hold", "Rec(b)"}), -1);
    TakeCalls();
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(m_engine->RunCommand("Rec(x)"), 0);
    EXPECT_FALSE(m_engine->RunScript(Write("other.scr", {"Rec(other)"}).c_str()));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_NE(plat::headless::DebugOutput().find("脚本引擎运行中，无法执行命令: Rec(x)"), std::string::npos);
    bool printed = false;
    for (int i = 0; i < g_Console->GetLineCount(); ++i)
        printed |= std::strstr(g_Console->GetLine(i), "无法执行命令") != nullptr;
    EXPECT_TRUE(printed);
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:b"}));
    delete g_Console;
    g_Console = nullptr;
}

TEST_F(ScriptTest, StopRunningAbandonsTheScriptWithoutTheEndMessage) {
    g_bFlipEnable = 0;
    EXPECT_EQ(Start({"Rec(a)", "Sleep(50)", "Rec(b)"}), -1);
    m_engine->StopRunning();
    EXPECT_FALSE(m_engine->IsRunning());
    EXPECT_FALSE(m_engine->IsWaiting());
    EXPECT_EQ(g_bFlipEnable, 1);
    EXPECT_EQ(g_nScriptLineCount, 0);
    plat::headless::AdvanceTime(100);  // the sleep timer is gone with the script
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(m_engine->Run(), 0);
    EXPECT_EQ(g_endMessages, 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"}));
}

TEST_F(ScriptTest, StoppingDuringALineStopsAtOnce) {
    EXPECT_EQ(Start({"Rec(a)", "Halt", "Rec(b)"}), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a"}));
    EXPECT_EQ(g_endMessages, 0);
    EXPECT_FALSE(m_engine->IsRunning());
}

TEST_F(ScriptTest, EndMessageMayStartTheNextScript) {
    // The window's answer to the end message starts another script on the same engine;
    // the end of the first must not clear the second.
    static std::string next;
    next = Write("next.scr", {"Rec(next)"});
    static WNDPROC base = EngineWndProc;
    auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        LRESULT r = base(h, m, w, l);
        if (m == WM_SCRIPT_END && g_endMessages == 1) g_engine->RunScript(next.c_str());
        return r;
    };
    testsupport::TestWindow window("ScriptChainWindow", proc);
    DD_SetMainWindow(window.Handle());
    EXPECT_EQ(Start({"Rec(first)"}), 2);
    EXPECT_TRUE(m_engine->IsRunning());
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:first", "Rec:next"}));
    DD_SetMainWindow(m_window->Handle());
}

TEST_F(ScriptTest, ConsoleAndEventQueueReachTheScenesEngine) {
    CConsole console;
    console.SetVisible(1);
    auto enter = [&](const std::string& line) {
        console.GetInput().Clear();
        for (unsigned char c : line) console.OnMessage(m_window->Handle(), WM_CHAR, c, 0);
        console.OnMessage(m_window->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    };
    SCRIPT_SetSceneEngine(m_engine.get());
    enter("/Script Rec(x)");
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:x"}));
    EXPECT_EQ(m_engine->Run(), 2);
    Write("two.scr", {"Rec(file)"});
    enter("/RunScriptFile two.scr");
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:file"}));

    // Queued work waits while a script runs, then runs one item at a time.
    EVENT_PostScriptText("ScriptCmd Rec(queued)");
    EVENT_PostScriptFile("RunScriptFile two.scr");
    m_engine->RunCommand("Hold()");
    EXPECT_FALSE(EVENT_ProcessAll());
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_TRUE(EVENT_ProcessAll());
    EXPECT_EQ(m_engine->Run(), 2);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:queued", "Rec:file"}));

    // An engine that goes disconnects itself.
    {
        CScriptEngine other;
        SCRIPT_SetSceneEngine(&other);
    }
    EXPECT_EQ(SCRIPT_GetSceneEngine(), nullptr);
    enter("/Script Rec(y)");
    EVENT_PostScriptText("ScriptCmd Rec(z)");
    EVENT_ProcessAll();
    EXPECT_TRUE(TakeCalls().empty());
}

// The scene's engine goes with its scene: the lines it was running and the work queued for
// it do not reach the engine of a scene made later (nor the next test).
TEST(SceneEngine, ItsLinesAndQueuedWorkGoWhenItIsDisconnected) {
    {
        CScriptEngine engine;
        SCRIPT_SetSceneEngine(&engine);
        std::strcpy(g_ScriptLines[0], "SetFlag(Left,1)");
        g_nScriptLineCount = 1;
        ASSERT_EQ(EVENT_PostScriptText("ScriptCmd SetFlag(Queued,1)"), 1);
        SCRIPT_SetSceneEngine(nullptr);
    }
    EXPECT_EQ(g_nScriptLineCount, 0);
    EXPECT_EQ(g_ScriptLines[0][0], 0);
    EXPECT_EQ(g_EventQueue.GetCount(), 0u);
}

// The battle script: entries read from the file over the INI cursor (the limits and what
// a damaged file gives), their conditions, latched firing, the lines run in order through
// the battle's command table, and the sleep on timer 888.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/combatscript.h"
#include "battle/scriptcommand.h"
#include "draw/ddapi.h"
#include "lib/combatscript_writer.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "support/test_window.h"

namespace hl = plat::headless;

namespace {

// Runs scripts through the same steps a battle takes: an INI is written to Pictures, Load picks
// out a battle by name, Poll tests and latches an entry, FireEntry hands its lines to the running
// item, and RunNextLine executes them one at a time. The lines go through the global command
// table, where an Echo command notes its argument in g_ran, so the tests can see which lines ran
// and in what order. Script flag, table pointer and main window are globals, which the fixture
// sets before each test and puts back after it. Time moves only by AdvanceTime, so sleeps are
// exact to the millisecond.
std::vector<std::string> g_ran;

struct CombatScriptTest : testing::Test {
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        // Kept for TearDown: the test window dies with the fixture, and the global must not go on
        // holding its handle.
        m_previousMain = DD_GetMainWindow();
        DD_SetMainWindow(m_window.Handle());
        g_pScriptCommand = &m_table;
        // Notes the argument before it answers, so a line the command refuses ("no" gives 0) still
        // shows in g_ran, while a line that never reaches the command does not.
        m_table.RegisterFunction("Echo", [](const char* a) {
            g_ran.push_back(a);
            return std::strcmp(a, "no") == 0 ? 0 : 1;
        });
        // A global outlives the fixture, which gtest builds anew for each test, so what an earlier
        // test ran has to be dropped here.
        g_ran.clear();
        g_bScriptFlag = 0;
        std::filesystem::create_directory("Pictures");
    }
    void TearDown() override {
        // The table is a member and goes with the fixture, so the global pointer is cleared while
        // the table still exists.
        g_pScriptCommand = nullptr;
        g_bScriptFlag = 0;
        DD_SetMainWindow(m_previousMain);
        hl::Reset();
    }
    void Write(const kt::IniDoc& doc) { testsupport::WriteBytes("Pictures/CombatScript.ini", ToString(kt::MakeIni(doc))); }
    // Copies by range, not as a C string, so a zero byte would not cut the file short.
    static std::string ToString(const kt::Bytes& b) { return std::string(b.begin(), b.end()); }

    // Members are built in this order and destroyed in reverse: the script goes first, then the
    // table and the window, and the directory last.
    testsupport::ScratchDir m_dir;
    testsupport::TestWindow m_window{"CombatScriptTestWindow"};
    HWND m_previousMain = nullptr;
    CScriptCommand m_table;
    CCombatScript m_script;
};

// A battle section as the builder writes it, with entries of raw keys.
kt::IniDoc Battle(const char* name, const char* scriptNum, const std::vector<std::vector<std::pair<std::string, std::string>>>& entries) {
    kt::IniDoc doc;
    auto& b = doc.Add(name);
    b.Add("BK", "bk.bmp");
    for (int i = 0; i < 6; ++i) b.Add("enemyid", i < 2 ? 301 : 0);
    for (int i = 0; i < 7; ++i) b.Add("diskey", 0);
    // A null scriptNum leaves the key out altogether, which is a different case from a count of
    // "0".
    if (scriptNum != nullptr) b.Add("ScriptNum", scriptNum);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Entry sections are named 1, 2 and so on in each battle. A file with several battles
        // therefore repeats the names, and only the place behind a battle's section tells whose
        // entry it is.
        auto& s = doc.Add(std::to_string(i + 1));
        for (const auto& [k, v] : entries[i]) s.Add(k, v);
    }
    return doc;
}

// Builds the keys of one entry: the condition first, then a Result key for each line in the order
// given. The closing END is not added, so callers pass it themselves.
std::vector<std::pair<std::string, std::string>> Entry(const std::string& condition, std::vector<std::string> results) {
    std::vector<std::pair<std::string, std::string>> keys{{"Condition", condition}};
    for (auto& r : results) keys.push_back({"Result", r});
    return keys;
}

}  // namespace

TEST_F(CombatScriptTest, ResetLeavesAScriptThatRunsWithoutEntries) {
    EXPECT_EQ(m_script.GetState(), COMBAT_STATE_RUNNING);
    EXPECT_EQ(m_script.GetEntryCount(), 0);
    EXPECT_EQ(m_script.IsSleeping(), 0);
    EXPECT_EQ(m_script.GetRunning().IsDeleteAfterRun(), 1);
    // Only the running item drops its lines as they run; an entry waiting for its condition has
    // the setting off.
    EXPECT_EQ(m_script.GetEntry(0).IsDeleteAfterRun(), 0);
}

TEST_F(CombatScriptTest, BattlesWithoutEntriesLoadNothing) {
    // The second battle's entry stands behind a first battle that has none to read.
    kt::IniDoc doc = Battle("NoNum", nullptr, {});
    // "Zero" has a readable entry behind it but a ScriptNum of "0", so it is the count that
    // decides and not the sections present.
    for (auto& s : Battle("Zero", "0", {Entry("1", {"Echo(a)", "END"})}).sections) doc.sections.push_back(s);
    Write(doc);
    for (const char* name : {"", "Nowhere", "NoNum", "Zero"}) {
        SCOPED_TRACE(name);
        // Clears what the pass before may have left, so that a count of 0 comes from this Load.
        m_script.Reset();
        m_script.Load(name);
        EXPECT_EQ(m_script.GetEntryCount(), 0);
        // An entry may be asked for although none was loaded; it answers as an empty one.
        EXPECT_EQ(m_script.GetEntry(0).GetLineCount(), 0);
    }
    std::filesystem::remove("Pictures/CombatScript.ini");
    // The file was removed directly on disk, so cached paths are dropped before Load looks for it
    // again.
    plat::FlushPathCache();
    m_script.Load("Zero");
    EXPECT_EQ(m_script.GetEntryCount(), 0);
}

TEST_F(CombatScriptTest, LoadsEntriesWithinTheirLimits) {
    std::vector<std::string> many;
    for (int i = 0; i < 41; ++i) many.push_back("Echo(" + std::to_string(i) + ")");
    many.push_back("END");
    std::vector<std::vector<std::pair<std::string, std::string>>> entries;
    entries.push_back(Entry("1", many));                                      // 41 results
    entries.push_back(Entry("HP 3010 < 50", {"Echo(x)", "end", "Echo(y)", "END"}));  // "end" is a line
    // The last character begins at byte 126 and would pass the 127 bytes kept, so it is dropped
    // whole and the 126 letters remain.
    const std::string wide = std::string(126, 'a') + "战";                    // 128 bytes
    entries.push_back(Entry("TIMES 2 x y z w", {wide, "END"}));
    // Adds eight entries to the three above, eleven in all. Ten are kept, so the last one kept, at
    // index 9, is "TIMES 10" and "TIMES 11" is lost.
    for (int i = 4; i < 12; ++i) entries.push_back(Entry("TIMES " + std::to_string(i), {"Echo(" + std::to_string(i) + ")", "END"}));
    Write(Battle("Boss", "11", entries));

    m_script.Load("boss");  // sections match without regard to case
    ASSERT_EQ(m_script.GetEntryCount(), 10);
    const CCombatScriptItem& first = m_script.GetEntry(0);
    EXPECT_STREQ(first.GetCondition(), "1");
    ASSERT_EQ(first.GetLineCount(), 40);
    EXPECT_STREQ(first.GetLine(39), "Echo(39)");
    const CCombatScriptItem& second = m_script.GetEntry(1);
    EXPECT_STREQ(second.GetCondition(), "HP 3010 < 50");
    ASSERT_EQ(second.GetLineCount(), 3);
    EXPECT_STREQ(second.GetLine(1), "end");
    // Values keep 127 bytes, whole characters only.
    EXPECT_STREQ(m_script.GetEntry(2).GetLine(0), std::string(126, 'a').c_str());
    EXPECT_STREQ(m_script.GetEntry(9).GetCondition(), "TIMES 10");
    EXPECT_NE(hl::DebugOutput().find("ScriptNum 11"), std::string::npos);
    // Answers to the third entry, whose condition has six words; "HP 3010 < 50" has just four and
    // fits.
    EXPECT_NE(hl::DebugOutput().find("first 4 words"), std::string::npos);
}

TEST_F(CombatScriptTest, ConditionsWithoutTheBattle) {
    // The text is matched exactly: "1" holds but "1 " does not. GetFlag with TRUE wants the flag
    // set, and with another word or none wants it clear. "getflag true" fails with the flag at 0,
    // where a known GetFlag with a word other than TRUE would hold, so the keyword itself is
    // case-sensitive. An HP test on id 0 fails even against -5.
    const struct {
        const char* text;
        int flag;
        int holds;
    } kCases[] = {
        {"", 0, 0},           {"1", 0, 1},           {"1 ", 0, 0},           {"GetFlag TRUE", 1, 1},
        {"getflag true", 0, 0}, {"GetFlag no", 0, 1}, {"GetFlag no", 1, 0},   {"GetFlag", 0, 1},
        {"Other 1", 0, 0},    {"HP 0 > -5", 0, 0},   {"TIMES", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        g_bScriptFlag = c.flag;
        // TestCondition is static and keeps no latch, so each case depends on its text and the
        // global flag alone.
        EXPECT_EQ(CCombatScriptItem::TestCondition(c.text), c.holds);
    }
}

TEST_F(CombatScriptTest, AnEntryLatchesRunsItsLinesInOrderAndIsGone) {
    Write(Battle("B", "2", {Entry("GetFlag TRUE", {"Echo(1)", "Bad line", "Echo(no)", "Echo(2)", "END"}),
                            Entry("1", {"Echo(z)", "END"})}));
    m_script.Load("B");
    CCombatScriptItem& entry = m_script.GetEntry(0);
    EXPECT_EQ(entry.Poll(), 0);
    g_bScriptFlag = 1;
    EXPECT_EQ(entry.Poll(), 1);
    // With the flag down again the condition no longer holds, so the next Poll can answer 1 only
    // from the latch.
    g_bScriptFlag = 0;
    EXPECT_EQ(entry.Poll(), 1) << "latched";

    m_script.FireEntry(0);
    // Firing empties the entry but leaves its slot in place: the second entry is still found at
    // index 1 at the end of the test.
    EXPECT_EQ(m_script.GetEntry(0).GetLineCount(), 0);
    EXPECT_EQ(m_script.GetEntry(0).Poll(), 0) << "a fired entry never fires again";
    EXPECT_EQ(m_script.GetRunning().IsFired(), 1);
    // Refused lines are passed over; the cursor moves on.
    std::vector<int> results;
    for (int i = 0; i < 5; ++i) results.push_back(m_script.RunNextLine());
    // "Bad line" and "Echo(no)" both give 0, though only the second reaches the command and
    // appears in g_ran. The fifth call finds no line left and gives -1.
    EXPECT_EQ(results, (std::vector<int>{1, 0, 0, 1, -1}));
    EXPECT_EQ(g_ran, (std::vector<std::string>{"1", "no", "2"}));
    EXPECT_EQ(m_script.GetRunning().IsFired(), 0) << "the running item resets at its end";
    EXPECT_EQ(m_script.GetRunning().GetLineCount(), 0);
    m_script.FireEntry(10);  // ignored
    m_script.FireEntry(-1);
    EXPECT_EQ(m_script.GetEntry(1).GetLineCount(), 1);
}

TEST_F(CombatScriptTest, ARunningItemOfItsOwnDeletesEachLineAndAPausedOneRunsNone) {
    CCombatScriptItem item;
    // With this set, a line is removed once it has run. The next one moves up to index 0, which is
    // why the cursor stays at 0 below.
    item.SetDeleteAfterRun(1);
    item.AddLine("Echo(a)");
    item.AddLine("Echo(b)");
    item.SetPaused(1);
    // A paused item answers -1, the same as one with no lines left, but it keeps its lines for
    // when the pause ends.
    EXPECT_EQ(item.RunNext(), -1);
    EXPECT_TRUE(g_ran.empty());
    item.SetPaused(0);
    EXPECT_EQ(item.RunNext(), 1);
    EXPECT_EQ(item.GetLineCount(), 1);
    EXPECT_STREQ(item.GetLine(0), "Echo(b)");
    EXPECT_EQ(item.GetCursor(), 0);
    EXPECT_EQ(item.RunNext(), 1);
    EXPECT_EQ(item.RunNext(), -1);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"a", "b"}));
    for (int i = 0; i < 45; ++i) item.AddLine("Echo(c)");
    // Lines past the fortieth are ignored: 45 are added and 40 stay.
    EXPECT_EQ(item.GetLineCount(), 40);
}

TEST_F(CombatScriptTest, SleepRunsTimer888UntilItTicks) {
    MSG m;
    m_table.Execute("Sleep(500)");
    EXPECT_EQ(m_script.IsSleeping(), 0) << "no script: nothing";
    g_pCombatScript = &m_script;
    EXPECT_EQ(m_table.Execute("Sleep(500)"), 1);
    EXPECT_EQ(m_script.IsSleeping(), 1);
    hl::AdvanceTime(499);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    hl::AdvanceTime(1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, COMBAT_SLEEP_TIMER);
    // The sleep ends only on its own timer id, so the ticks of other timers can be handed to the
    // script as well.
    EXPECT_EQ(m_script.OnTimer(WM_TIMER, 999, 0), 1);
    EXPECT_EQ(m_script.IsSleeping(), 1) << "another timer";
    // Handling the tick must also kill the timer. A window timer repeats, and 2000 ms more would
    // otherwise bring further ticks.
    m_script.OnTimer(m.message, m.wParam, m.lParam);
    EXPECT_EQ(m_script.IsSleeping(), 0);
    hl::AdvanceTime(2000);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "killed";

    // -1 clears the flag only; a period below 1 is no sleep (not a timer of 49 days).
    m_script.Sleep(300);
    // The flag drops at once but the 300 ms timer is left running, so its tick still arrives
    // below.
    m_script.Sleep(-1);
    EXPECT_EQ(m_script.IsSleeping(), 0);
    hl::AdvanceTime(300);
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    for (int ms : {0, -2, -100000}) {
        m_script.Sleep(ms);
        EXPECT_EQ(m_script.IsSleeping(), 0) << ms;
    }
    // TearDown does not touch this pointer, and m_script goes with the fixture, so it is cleared
    // here.
    g_pCombatScript = nullptr;
}

TEST_F(CombatScriptTest, AScriptThatGoesTakesItsTimerWithIt) {
    MSG m;
    {
        CCombatScript script;
        script.Sleep(200);
        // Drops the sleeping flag while the timer still runs, so the destructor has to kill the
        // timer whatever the flag says.
        script.Sleep(-1);
    }
    hl::AdvanceTime(1000);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

// The battle script file damaged as the start-up files are in the whole-game table: missing,
// empty, cut to half, garbage. Whatever is read stays within the tables.
TEST_F(CombatScriptTest, ADamagedFileGivesBoundedEntriesOrNone) {
    kt::CombatScriptDesc desc;
    for (const char* name : {"First", "Second"}) {
        kt::CombatBattleDesc& b = desc.battles.emplace_back();
        b.name = name;
        b.enemies = {301, 302};
        // A short first battle, a second at the limits.
        const bool big = std::strcmp(name, "Second") == 0;
        // The first battle has 2 entries of 3 lines, the second 10 of 40, so the middle of the
        // file falls well inside the second.
        for (int e = 0; e < (big ? 10 : 2); ++e) {
            kt::CombatEntryDesc& entry = b.entries.emplace_back();
            entry.condition = "TIMES " + std::to_string(e);
            for (int l = 0; l < (big ? 40 : 3); ++l) entry.results.push_back("Speak(10,第" + std::to_string(l) + "句)");
        }
    }
    const std::string good = ToString(kt::MakeCombatScript(desc));
    std::string garbage = good;
    // A fixed seed gives the same garbage on each run, so a failure can be repeated. The unsigned
    // product wraps by definition, and each byte is taken from bits 16 to 23.
    uint32_t x = 12345;
    for (char& c : garbage) {
        x = x * 214013 + 2531011;
        c = char(x >> 16);
    }
    const struct {
        const char* damage;
        const char* bytes;  // null: no file
        size_t size;
    } kCases[] = {{"missing", nullptr, 0},
                  {"empty", "", 0},
                  {"half", good.data(), good.size() / 2},
                  {"garbage", garbage.data(), garbage.size()}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.damage);
        std::filesystem::remove("Pictures/CombatScript.ini");
        // The size is passed on its own because the half has no terminator at its end and the
        // garbage may hold zero bytes. An empty file is still written; only a null pointer means
        // no file.
        if (c.bytes != nullptr) testsupport::WriteBytes("Pictures/CombatScript.ini", std::string(c.bytes, c.size));
        plat::FlushPathCache();
        for (const char* name : {"First", "Second"}) {
            CCombatScript script;
            script.Load(name);
            // Asserted before the loops, which use these counts as indexes.
            ASSERT_GE(script.GetEntryCount(), 0);
            ASSERT_LE(script.GetEntryCount(), 10);
            for (int e = 0; e < script.GetEntryCount(); ++e) {
                ASSERT_LE(script.GetEntry(e).GetLineCount(), 40);
                for (int l = 0; l < script.GetEntry(e).GetLineCount(); ++l)
                    ASSERT_LT(std::strlen(script.GetEntry(e).GetLine(l)), 128u);
            }
        }
    }
    // The half file still holds the first battle whole.
    testsupport::WriteBytes("Pictures/CombatScript.ini", good.substr(0, good.size() / 2));
    m_script.Load("First");
    EXPECT_EQ(m_script.GetEntryCount(), 2);
    EXPECT_EQ(m_script.GetEntry(1).GetLineCount(), 3);
}

/*
 * Drives the event-script module with single command lines, event files and saved alias tables,
 * then reads the outcome back from g_calls, the global g_CurrentCmd table, the last error text and
 * the headless host's reports. The "log" action that SetUp registers appends its line to g_calls,
 * so the order in which a section's lines ran can be compared as a list. Aliases live in a global
 * table and build up until EVE_CMDDestory, which is why the table-driven tests call it between
 * cases. Registered actions outlive that call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "event/element.h"
#include "lib/event_writer.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace {

namespace hl = plat::headless;
using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

// Global because a handler gets nothing but its command line. SetUp empties it, and a test that
// runs several cases clears it between them.
std::vector<std::string> g_calls;
void Record(const char* line) { g_calls.push_back(line); }
// The prefix shows which of two handlers registered under one name was called.
void Other(const char* line) { g_calls.push_back(std::string("other:") + line); }

// The directory iterator holds a descriptor of its own that is counted too, so only the difference
// between two calls means anything.
int OpenFileCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class EventTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        g_calls.clear();
        g_CurrentAction.Clear();
        // The alias table is global: without this, aliases left by an earlier test would still be
        // in force.
        EVE_CMDDestory();
        // Lines run directly through EVE_Action have no section around them, so "runsection" looks
        // in the file named here.
        EVE_CMDInit("Misc\\QEL.EVE");
        // Actions survive EVE_CMDDestory, so when several tests share a process this name is
        // registered again. The handler is the same one, so it does not matter which registration
        // counts.
        EVE_AddAction("log", Record);
    }
    void TearDown() override {
        EVE_CMDDestory();
        g_CurrentAction.Clear();
    }

    // Misc\QEL.EVE with the given events (name, hit type, command lines).
    static void WriteEventFile(const std::vector<kt::EventDesc>& events) {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        kt::EventFileDesc eve;
        eve.events = events;
        ASSERT_TRUE(kt::WriteEventFile("Misc/QEL.EVE", eve));
        // Flushed after the write, so that no path looked up before the file existed is reused.
        plat::FlushPathCache();
    }

    // As a member it is made before SetUp and removed after TearDown, so the files last for the
    // whole test.
    ScratchDir dir;
};

TEST_F(EventTest, ActionsAreFoundByFirstWordInAnyCase) {
    EVE_AddAction("ScriptCmd", Record);
    // A second registration under the same name, case aside, does not replace the first: the call
    // below reaches Record, not Other.
    EVE_AddAction("SCRIPTCMD", Other);
    EXPECT_EQ(EVE_CanAction("scriptcmd"), 1);
    EXPECT_EQ(EVE_CanAction("nothing"), 0);
    EXPECT_EQ(EVE_Action("scriptCMD  say hello"), 1);
    EXPECT_EQ(EVE_Action("unknown word"), 0);
    // The handler gets the whole line as it was written, with its own case and both spaces.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"scriptCMD  say hello"}));
    // A blank line has no first word, so it trips the assertion. The single box also shows that
    // the unknown words above raised none.
    EXPECT_EQ(EVE_Action("   "), 0);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_NE(hl::MessageBoxes()[0].text.find("Assert(GetSegmentCount ( lpCommand ) >= 1);"), std::string::npos);
}

TEST_F(EventTest, AliasCommandsWorkOnConstantLines) {
    EXPECT_EQ(EVE_Action("setalias Door Open"), 1);
    EXPECT_EQ(EVE_Action("SETALIAS door Shut"), 1);
    // Setting an alias again under another case overwrites the entry: the count stays 1 and the
    // name takes the newer spelling.
    ASSERT_EQ(g_CurrentCmd.GetCount(), 1u);
    EXPECT_STREQ(g_CurrentCmd.GetPtr(0)->szName, "door");
    EXPECT_STREQ(g_CurrentCmd.GetPtr(0)->szValue, "Shut");
    EXPECT_EQ(EVE_Action("restorealias DOOR"), 1);
    EXPECT_EQ(g_CurrentCmd.GetCount(), 0u);
    // A line short of its words is reported and changes nothing.
    EXPECT_EQ(EVE_Action("setalias lonely"), 1);
    EXPECT_EQ(g_CurrentCmd.GetCount(), 0u);
    // The line has two words where three are needed. EVE_Action still gives 1, because that result
    // says the command word was known, not that the command worked.
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_NE(hl::MessageBoxes()[0].text.find("GetSegmentCount ( lpCommand ) == 3"), std::string::npos);
}

TEST_F(EventTest, RunSectionFollowsTheAliasChain) {
    WriteEventFile({{"A", 0, 1, {"log a"}}, {"B", 0, 2, {"log b1", "log b2"}}, {"C", 0, 3, {"log c"}}});
    // Section names match in any case, and only the lines of the section asked for are run.
    EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", "b"), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"log b1", "log b2"}));

    // Only the first recorded line is compared with runs, which is enough to tell the sections
    // apart.
    struct Case {
        std::vector<std::pair<const char*, const char*>> aliases;
        const char* request;
        const char* runs;
    };
    const Case cases[] = {
        {{{"A", "B"}}, "A", "log b1"},
        {{{"A", "B"}, {"B", "C"}}, "A", "log c"},
        // A cycle stops after three substitutions: A -> B -> A -> B.
        {{{"A", "B"}, {"B", "A"}}, "A", "log b1"},
        {{{"X", "C"}}, "x", "log c"},
    };
    for (const Case& c : cases) {
        // Aliases of the case before must go: a leftover A -> B would redirect a later request for
        // A. The "log" action is kept.
        EVE_CMDDestory();
        g_calls.clear();
        for (auto [name, value] : c.aliases) EVE_SetAlias(name, value);
        EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", c.request), 1) << c.request;
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls[0], c.runs);
    }
}

TEST_F(EventTest, RunSectionLinesNestAndCanSetAliases) {
    // Lines run one at a time, so the alias set by the first is in force when the second resolves
    // "target" to Inner. The nested section finishes before the outer one goes on to "log after".
    WriteEventFile({{"Outer", 0, 0, {"setalias target Inner", "runsection target 0", "log after"}},
                    {"Inner", 0, 0, {"log inner"}}});
    // The file was written as Misc/QEL.EVE, so the path has to be matched without regard to case
    // as well.
    EXPECT_EQ(EVE_RunSection("misc\\qel.eve", "OUTER"), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"log inner", "log after"}));
}

TEST_F(EventTest, SectionThatRunsItselfEndsWithAnError) {
    WriteEventFile({{"Loop", 0, 0, {"runsection Loop 0"}}});
    const int files = OpenFileCount();
    // The outer run still succeeds: the nested failure goes to the debug output and is not passed
    // up as a result.
    EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", "Loop"), 1);
    EXPECT_NE(hl::DebugOutput().find("RunSection_f() Error"), std::string::npos);
    // Each level that opened the event file must have closed it again, also on the way out of the
    // error.
    EXPECT_EQ(OpenFileCount(), files);
}

// Each level running the section twice would start 2^32 sections within the depth limit.
TEST_F(EventTest, SectionThatRunsItselfTwiceEndsAfterABoundedNumberOfRuns) {
    WriteEventFile({{"Fork", 0, 0, {"log fork", "runsection Fork 0", "runsection Fork 0"}}});
    EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", "Fork"), 1);
    EXPECT_NE(hl::DebugOutput().find("Too many nested runs"), std::string::npos);
    // Each run of Fork logs one line before it starts the next, so the size of g_calls is the
    // number of runs.
    EXPECT_LE(g_calls.size(), 257u);
    // The next event starts with a fresh count.
    g_calls.clear();
    EXPECT_EQ(EVE_RunSection("Misc\\QEL.EVE", "Fork"), 1);
    EXPECT_GT(g_calls.size(), 100u);
}

TEST_F(EventTest, SectionTypeIsTheHitType) {
    // The third field of an event is its hit type, here 7 and 9; the second is its ID.
    WriteEventFile({{"A", 0, 7, {}}, {"B", 0, 9, {"log b"}}});
    EVE_SetAlias("alias", "B");
    EXPECT_EQ(EVE_GetSectionType("Misc\\QEL.EVE", "A"), 7);
    EXPECT_EQ(EVE_GetSectionType("Misc\\QEL.EVE", "alias"), 9);
    // A section that is not in the file gives -1, while a file that cannot be opened gives 0.
    EXPECT_EQ(EVE_GetSectionType("Misc\\QEL.EVE", "none"), -1);
    EXPECT_STREQ(EVE_GetLastError(), "Run Section () Error : Function not found <none>");
    EXPECT_EQ(EVE_GetSectionType("Misc\\missing.eve", "A"), 0);
    // Asking for the type runs nothing, although B has a command line.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(EventTest, BadEventFilesFailWithTheirTextAndLeaveNothingOpen) {
    struct Case {
        const char* file;
        const char* section;
        const char* error;  // start of the last error text
        std::vector<std::string> calls;
    };
    // The files break off or go wrong at successive points: first header, second header, count
    // key, event keys, command lines. Where FUNCTIONCOUNT promises two lines and one is there,
    // that one has already run when the lack is noticed, so "log one" is expected although the run
    // fails.
    const Case cases[] = {
        {"[LIST]\n[EVENTCOUNT]\nEVENTCOUNT=0\n", "A",
         "RunSection () Unknown File format :   File Name <f.eve>   Section Name <LIST>", {}},
        {"[COMMANDLIST]\n[Events]\n", "A",
         "RunSection () Unknown File format :   File Name <f.eve>   Section Name <Events>", {}},
        {"[COMMANDLIST]\n", "A", "RunSection () Read Section Error :   File Name <f.eve>", {}},
        {"[COMMANDLIST]\n[EVENTCOUNT]\n", "A",
         "RunSection () Read Section Data Error :   File Name <f.eve>   Section Name <EVENTCOUNT> Key Name <EVENTCOUNT>",
         {}},
        {"[COMMANDLIST]\n[EVENTCOUNT]\nEVENTCOUNT=1\n[A]\nID=0\nFUNCTIONCOUNT=1\n", "A",
         "RunSection () Read Section Data Error :   File Name <f.eve>   Section Name <A> Key Name <HITTYPE>", {}},
        {"[COMMANDLIST]\n[EVENTCOUNT]\nEVENTCOUNT=1\n[A]\nID=0\nHITTYPE=0\nFUNCTIONCOUNT=2\nFUNCTION=log one\n", "A",
         "Run Section () Read Section Data Error :   File Name <f.eve>   Section Name <A> Key Name <FUNCTION>",
         {"log one"}},
        {"[COMMANDLIST]\n[EVENTCOUNT]\nEVENTCOUNT=1\n[A]\nID=0\nHITTYPE=0\nFUNCTIONCOUNT=0\n", "B",
         "Run Section () Error : Function not found <B>", {}},
        {"", "A", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes("f.eve", c.file);
        g_calls.clear();
        const int files = OpenFileCount();
        EXPECT_EQ(EVE_RunSection("f.eve", c.section), 0);
        // rfind from position 0 can match only at the start, so this is a prefix test: 0 if the
        // text begins with c.error.
        EXPECT_EQ(std::string(EVE_GetLastError()).rfind(c.error, 0), 0u) << EVE_GetLastError();
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(OpenFileCount(), files);
    }
    EXPECT_EQ(EVE_RunSection("none.eve", "A"), 0);
    EXPECT_STREQ(EVE_GetLastError(), "RunSection () Open File Error : none.eve\n");
}

TEST_F(EventTest, RunSectionActionReportsWithTheEventFile) {
    WriteEventFile({{"A", 0, 0, {}}});
    EXPECT_EQ(EVE_Action("runsection nowhere 0"), 1);
    // The last error joins two reports: the section lookup's own text, then that of the runsection
    // action with the file name given to EVE_CMDInit.
    EXPECT_STREQ(EVE_GetLastError(),
                 "Run Section () Error : Function not found <nowhere> ----- RunSection_f() Error : Event File name "
                 "is <Misc\\QEL.EVE>    Function Name is <nowhere>    Command Type is <0>\n");
}

// ---------------------------------------------------------------- saved alias table

TEST_F(EventTest, SavedTableLayoutAndRoundTrip) {
    // Slots: one 0, two 1, three 2. Four reuses slot 1, five takes slot 3 and is removed again, so
    // three aliases are left.
    EVE_SetAlias("one", "1");
    EVE_SetAlias("two", "2");
    EVE_SetAlias("three", "3");
    EVE_RestoreAlias("two");
    EVE_SetAlias("four", "4");  // takes the freed slot 1
    EVE_SetAlias("five", "5");
    EVE_RestoreAlias("five");
    EXPECT_EQ(EVE_GetLength(), 4 + 3 * 768);
    ASSERT_EQ(EVE_SaveEvent("File1.dat"), 1);

    const std::string bytes = ReadBytes("File1.dat");
    // A count of 4 bytes and three records of 768: 4 + 2304 = 2308.
    ASSERT_EQ(bytes.size(), 2308u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    // Records are saved in slot order, not in the order the aliases were set, so "four" comes
    // before "three".
    const char* names[] = {"one", "four", "three"};
    for (int i = 0; i < 3; ++i) {
        // A record holds the name in its first 256 bytes, the value in the next 256 and zeros in
        // the last 256. Record 1 starts at 4 + 768 = 772.
        const std::size_t at = 4 + 768 * static_cast<std::size_t>(i);
        EXPECT_STREQ(bytes.c_str() + at, names[i]);
        EXPECT_EQ(bytes.substr(at + 512, 256), std::string(256, '\0'));
    }
    EXPECT_STREQ(bytes.c_str() + 4 + 256, "1");

    EVE_CMDDestory();
    EXPECT_EQ(EVE_GetLength(), 4);
    ASSERT_EQ(EVE_LoadEvent("file1.DAT"), 1);
    ASSERT_EQ(g_CurrentCmd.GetCount(), 3u);
    for (DWORD i = 0; i < 3; ++i) EXPECT_STREQ(g_CurrentCmd.GetPtr(i)->szName, names[i]);
    EXPECT_STREQ(g_CurrentCmd.GetPtr(1)->szValue, "4");
    ASSERT_EQ(EVE_LoadEvent("File1.dat"), 1);
    // Loading adds to the table and does not look for names already there: 3 + 3 = 6.
    EXPECT_EQ(g_CurrentCmd.GetCount(), 6u);

    EVE_CMDDestory();
    ASSERT_EQ(EVE_SaveEvent("empty.dat"), 1);
    EXPECT_EQ(ReadBytes("empty.dat"), std::string(4, '\0'));
}

TEST_F(EventTest, DamagedTablesAreRefused) {
    auto table = [](std::vector<kt::AliasDesc> aliases) {
        kt::Bytes bytes = kt::MakeAliasTable(aliases);
        return std::string(bytes.begin(), bytes.end());
    };
    // Overwrites the leading count, low byte first, and leaves the records as they are; -1 becomes
    // four bytes of 0xFF. The table must hold at least those 4 bytes.
    auto withCount = [](std::string bytes, std::int32_t n) {
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * i)) & 0xFF);
        return bytes;
    };
    std::vector<kt::AliasDesc> many;
    // 256 aliases are the largest table these cases expect to load; a count of 257 is refused.
    for (int i = 0; i < 256; ++i) many.push_back({"n" + std::to_string(i), "v"});
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        DWORD added;
    };
    const Case cases[] = {
        {"count above the table", withCount(table({{"a", "1"}}), 257), 0, 0},
        {"negative count", withCount(table({}), -1), 0, 0},
        {"short count", std::string("\x01\x00", 2), 0, 0},
        // The size is checked before any record is added.
        {"short second record", table({{"a", "1"}, {"b", "2"}}).substr(0, 4 + 768 + 100), 0, 0},
        {"a byte beyond the records", table({{"a", "1"}}) + std::string(1, 'x'), 0, 0},
        {"whole table", table(many), 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading appends, so the table has to be empty for the count below to be what this case
        // added.
        EVE_CMDDestory();
        WriteBytes("bad.dat", c.bytes);
        EXPECT_EQ(EVE_LoadEvent("bad.dat"), c.result);
        EXPECT_EQ(g_CurrentCmd.GetCount(), c.added);
    }

    // Names and values that fill their 256 bytes are cut to 255 and terminated.
    EVE_CMDDestory();
    // Neither field has a terminator of its own. withCount turns the first four bytes into the
    // count 1, which leaves exactly one record.
    WriteBytes("full.dat", withCount(std::string(4 + 768, 'x'), 1));
    ASSERT_EQ(EVE_LoadEvent("full.dat"), 1);
    EXPECT_EQ(std::strlen(g_CurrentCmd.GetPtr(0)->szName), 255u);
    EXPECT_EQ(std::strlen(g_CurrentCmd.GetPtr(0)->szValue), 255u);
}

TEST_F(EventTest, FailedSaveKeepsThePreviousFile) {
    EVE_SetAlias("keep", "me");
    ASSERT_EQ(EVE_SaveEvent("Save.dat"), 1);
    const std::string before = ReadBytes("Save.dat");
    EVE_SetAlias("more", "x");
    // The fresh file cannot be created: the old table must survive.
    std::filesystem::create_directory("Save.dat.new");
    // The directory was made outside the platform layer, so cached paths from before it are
    // dropped.
    plat::FlushPathCache();
    EXPECT_EQ(EVE_SaveEvent("Save.dat"), 0);
    // Byte for byte the same, so "more" has not reached the file either.
    EXPECT_EQ(ReadBytes("Save.dat"), before);
    EXPECT_EQ(EVE_LoadEvent("missing.dat"), 0);
    EXPECT_EQ(EVE_SaveEvent(nullptr), 0);
    EXPECT_EQ(EVE_LoadEvent(nullptr), 0);
    EXPECT_NE(hl::DebugOutput().find("EVE_SaveEvent() Error : savefilename is NULL !\n"), std::string::npos);
    EXPECT_NE(hl::DebugOutput().find("EVE_LoadEvent() Error : savefilename is NULL !\n"), std::string::npos);
}

TEST_F(EventTest, CompileOnlyChecksTheFileOpens) {
    WriteEventFile({});
    EXPECT_EQ(EVE_Compile("Misc\\QEL.EVE"), 1);
    EXPECT_EQ(EVE_Compile("Misc\\none.EVE"), 0);
}

TEST_F(EventTest, DestroyForgetsAliasesButKeepsActions) {
    EVE_SetAlias("a", "b");
    EVE_CMDDestory();
    EXPECT_EQ(g_CurrentCmd.GetCount(), 0u);
    // SetUp adds only "log", so finding "runsection" too shows that the module's own commands are
    // kept.
    EXPECT_EQ(EVE_CanAction("runsection"), 1);
    EXPECT_EQ(EVE_CanAction("log"), 1);
}

}  // namespace

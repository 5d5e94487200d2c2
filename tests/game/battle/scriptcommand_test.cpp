// The battle's command table: its 18 commands in order, registration refusals, how a line
// is cut into name and arguments, and the argument fields.
#include <gtest/gtest.h>

#include <string>

#include "battle/scriptcommand.h"

namespace {

// Handlers are plain functions with no access to the fixture, so what they saw goes into these
// globals: the arguments of the last call and the number of calls.
std::string g_seen;
int g_calls = 0;
// Returns 7 so that a handler's own result passed back by Execute can be told from the plain 1
// reported for handlers that return nothing.
int Echo(const char* args) {
    g_seen = args;
    ++g_calls;
    return 7;
}
void Note(const char* args) {
    g_seen = args;
    ++g_calls;
}

struct TableTest : testing::Test {
    void SetUp() override {
        g_seen.clear();
        g_calls = 0;
        // The script flag is a global that outlives the table, so it is cleared before and after
        // each test to keep one test's SetFlag from reaching the next.
        g_bScriptFlag = 0;
    }
    void TearDown() override { g_bScriptFlag = 0; }
    // Built anew for each test and already holding the built-in commands, so extra names
    // registered in one test are free again in the next.
    CScriptCommand table;
};

}  // namespace

TEST_F(TableTest, RegistersTheEighteenCommandsInOrderWithTheirKinds) {
    const struct {
        const char* name;
        int kind;
    } kWant[] = {{"RandomAttack", 1}, {"HealthRole", 0}, {"Attack", 1},   {"Defend", 0},  {"ItemUse", 1},
                 {"Magic", 1},        {"Baowu", 1},      {"Animal", 3},   {"RunAway", 3}, {"AddEnemy", 0},
                 {"PlayAni", 3},      {"Speak", 0},      {"Message", 0},  {"GotItem", 3}, {"LostItem", 3},
                 {"GetFlag", 3},      {"SetFlag", 0},    {"Sleep", 0}};
    ASSERT_EQ(table.GetCount(), 18);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(kWant[i].name);
        EXPECT_STREQ(table.GetEntry(i)->szName, kWant[i].name);
        EXPECT_EQ(table.GetEntry(i)->nKind, kWant[i].kind);
    }
    // The index just past the last command must still give a readable entry, one with an empty
    // name.
    EXPECT_EQ(table.GetEntry(18)->szName[0], 0);
}

TEST_F(TableTest, RegistrationRefusesNullEmptyTakenNamesAndAFullTable) {
    EXPECT_FALSE(table.RegisterFunction("Echo", nullptr));
    EXPECT_FALSE(table.RegisterFunction("", Echo));
    EXPECT_FALSE(table.RegisterCommand("attack", Note));  // taken, whatever the case
    // 18 of the 64 places are taken, so Extra0 to Extra45 fit and the last 14 of the 60 attempts
    // are refused.
    int added = 0;
    for (int i = 0; i < 60; ++i) added += table.RegisterCommand3(("Extra" + std::to_string(i)).c_str(), Note) ? 1 : 0;
    EXPECT_EQ(added, 64 - 18);
    EXPECT_EQ(table.GetCount(), 64);
    // Extra45 took the last free place, so this proves that the search reaches the end of a full
    // table.
    EXPECT_EQ(table.Execute("extra45(z)"), 1);
    EXPECT_EQ(g_seen, "z");
}

TEST_F(TableTest, LinesAreCutAtTheLastParenthesesAndRefusedWithoutThem) {
    ASSERT_TRUE(table.RegisterFunction("Echo", Echo));
    ASSERT_TRUE(table.RegisterCommand2("Note", Note));
    const struct {
        const char* line;
        int result;
        const char* args;  // null: the handler is not called
    } kCases[] = {
        {"echo(1,0,2)", 7, "1,0,2"},     // names match without regard to case
        {"Echo(a(b)c)", 7, "b)c"},       // from the last "(" to the last ")"
        {"Echo((x))", 7, "x)"},          // a run of "(" ends the name once
        {"Echo()", 7, ""},
        {"Note(v) tail", 1, "v"},        // a kind other than 1 counts as 1
        {"Echo 1,0,2", 0, nullptr},      // no parentheses
        {"Echo(1,0,2", 0, nullptr},      // no ")"
        {"Echo1,0,2)", 0, nullptr},      // no "("
        {"Echo(a)x(", 0, nullptr},       // the last ")" before the last "("
        {"Nowhere(1)", 0, nullptr},      // not in the table: refused silently
        {"", 0, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // The dash marks "not called": with "Echo()" the handler must overwrite it with an empty
        // string.
        g_seen = "-";
        g_calls = 0;
        EXPECT_EQ(table.Execute(c.line), c.result);
        EXPECT_EQ(g_calls, c.args != nullptr ? 1 : 0);
        if (c.args != nullptr) {
            EXPECT_EQ(g_seen, c.args);
        }
    }
    EXPECT_EQ(table.Execute(nullptr), 0);
}

TEST_F(TableTest, FieldsSkipRunsOfCommasAndKeepSixtyThreeCharacters) {
    char field[BATTLE_FIELD_SIZE];
    // Leading and doubled commas make no empty fields: field 0 is "12" and field 1 is "Hello". The
    // space before "world" is kept.
    BATTLE_GetField(",,12,,Hello, world", 1, field);
    EXPECT_STREQ(field, "Hello");
    BATTLE_GetField(",,12,,Hello, world", 2, field);
    EXPECT_STREQ(field, " world");
    // The buffer still holds " world" here, so an index past the last field must empty it.
    BATTLE_GetField("1,2", 5, field);
    EXPECT_STREQ(field, "");
    EXPECT_EQ(BATTLE_GetIntField("3001,0,3002", 2), 3002);
    EXPECT_EQ(BATTLE_GetIntField("x,-7", 0), 0);
    EXPECT_EQ(BATTLE_GetIntField("x,-7", 1), -7);
    const std::string longField(80, 'a');
    BATTLE_GetField(longField.c_str(), 0, field);
    EXPECT_EQ(std::string(field), std::string(63, 'a'));
}

TEST_F(TableTest, SetFlagTakesTrueWithoutRegardToCaseAndGetFlagChangesNothing) {
    const struct {
        const char* line;
        int flag;
    } kCases[] = {{"SetFlag(TRUE)", 1}, {"SetFlag(yes)", 0}, {"setflag(true)", 1}, {"SetFlag(tRuE,0)", 1},
                  {"SetFlag()", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.line);
        // Starts from the opposite value, so a SetFlag that wrote nothing would fail:
        // "SetFlag(yes)" begins at 1 and must bring it to 0.
        g_bScriptFlag = 1 - c.flag;
        EXPECT_EQ(table.Execute(c.line), 1);
        EXPECT_EQ(g_bScriptFlag, c.flag);
        // The result is 1 even while the flag is 0, so it does not carry the flag's value.
        EXPECT_EQ(table.Execute("GetFlag()"), 1);
        EXPECT_EQ(table.Execute("PlayAni(gfc001)"), 1);
        EXPECT_EQ(g_bScriptFlag, c.flag);
    }
}

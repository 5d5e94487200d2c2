// The story command table: registration, dispatch, argument splitting and the commands
// that need nothing beyond the engine.
#include <cstring>
#include <memory>

#include "script_fixture.h"

using namespace scripttest;

namespace {

// Order matters here: position i must match entry i of the command table. The last eight words are
// registered by a script engine, and the 66 before them are already in a table that has just been
// constructed. A new command therefore has to be added at the position where it is registered, and
// the count of 74 and the indexes below change with it.
const char* const kStoryCommands[] = {
    "AddMission", "CompleteMission", "EnterJadeShopMenu", "EnterWeaponShopMenu", "EnterFoodShopMenu",
    "EnterHotelMenu", "EnterSaveMenu", "EnterCreditMenu", "LoadScene", "ChangeBlockObject", "DIALOG",
    "RoleSetEmotion", "RoleLoad", "RoleRemove", "RoleDeleteFromQueue", "RolePutInScene", "NPCCatchAll",
    "NPCFreeAll", "NPCCatchOne", "NPCFreeOne", "RoleMove", "RoleMoveI", "RoleMoveA", "RoleMoveMoment",
    "RoleSetAction", "RoleSetDir", "RoleSetVisible", "RoleHealed", "RoleHealedAll", "RoleSetHp", "Sleep",
    "AniLoad", "AniPlay", "AniSetVisible", "VideoPlay", "MusicPlay", "MusicStop", "MusicScenePlay",
    "MusicSceneStop", "SoundSetVolume", "SoundSetPack", "SoundPlay", "SoundStop", "EnterCombat",
    "EnterSpectCombat", "GetCombatResult", "BlackScreen", "ScreenSetFocus", "FadeInScreenGammaSync",
    "FadeOutScreenGammaSync", "ItemGot", "ItemGetNumber", "ItemLose", "MoneyGet", "MoneyGetNumber", "MoneyLose",
    "SetFlag", "GetFlag", "SetWorldMapPointUsable", "SetWorldMapPointUnUsable", "ReturnToTitle",
    "PayedMoneyInHotelMenu", "GameSave", "GameLoad", "ShowPostAndExit", "FirstSectionOver",
    // the engine's own words
    "IF", "ELSE", "Goto", "NULL", "DeclareVarInt", "GetVarInt", "SetVarInt", "GetRandom"};

// Words expected to be registered as functions; a word left out is expected to be a command. The
// spelling must match the list above exactly, because the lookup is case-sensitive although the
// table itself ignores case.
const char* const kFunctions[] = {"GetCombatResult", "ItemGetNumber", "MoneyGet", "MoneyGetNumber", "MoneyLose",
                                  "GetFlag", "PayedMoneyInHotelMenu", "Goto", "NULL", "DeclareVarInt",
                                  "GetVarInt", "SetVarInt", "GetRandom"};

bool IsFunction(const char* name) {
    for (const char* f : kFunctions)
        if (std::strcmp(f, name) == 0) return true;
    return false;
}

}  // namespace

TEST_F(ScriptTest, TableHoldsTheStoryCommandsInOrder) {
    static_assert(std::size(kStoryCommands) == 74);
    for (int i = 0; i < 74; ++i) {
        const SCRIPT_CMD_ENTRY* e = g_ScriptCmdTable.GetEntry(i);
        EXPECT_STREQ(e->szName, kStoryCommands[i]) << i;
        const bool function = IsFunction(kStoryCommands[i]);
        EXPECT_EQ(e->nKind, function ? SCRIPT_KIND_FUNCTION : SCRIPT_KIND_COMMAND) << e->szName;
        // Only the pointer that belongs to the entry's kind is checked, since an entry is called
        // through one or the other.
        EXPECT_TRUE(function ? e->pfnFunction != nullptr : e->pfnCommand != nullptr) << e->szName;
    }
    // A second engine's words are refused as duplicates.
    CScriptEngine second;
    // The story words fill indexes 0 to 73, so 74 is the first word registered after them.
    EXPECT_STREQ(g_ScriptCmdTable.GetEntry(74)->szName, "Rec");
}

TEST(ScriptCmdTable, RegistrationRefusals) {
    // A table of its own, because this test fills it to the limit and the shared one must keep
    // room for the other tests.
    auto table = std::make_unique<CScriptCmdTable>();
    // No engine has added its eight words to this table: 74 - 8 = 66.
    ASSERT_EQ(table->GetCount(), 66);
    auto cmd = [](const char*) {};
    auto func = [](const char*) { return 0; };
    EXPECT_FALSE(table->AddCommand("sleep", cmd));  // names compared without regard to case
    EXPECT_FALSE(table->AddFunction("getflag", func));
    EXPECT_FALSE(table->AddCommand("", cmd));
    EXPECT_FALSE(table->AddCommand(nullptr, cmd));
    EXPECT_FALSE(table->AddCommand("Fresh", nullptr));
    EXPECT_TRUE(table->AddCommand2("Two", cmd));
    EXPECT_TRUE(table->AddCommand3("Three", cmd));
    // The handler returns nothing, so the 1 comes from Execute: a command that was found counts as
    // 1, while a function hands back its own value.
    EXPECT_EQ(table->Execute("Two()"), 1);
    EXPECT_EQ(table->Execute("three(x)"), 1);
    char name[16];
    // Starts at 68, after the 66 built-in words and the two added above. The index in each name
    // keeps it unique, so no name is refused as a duplicate.
    for (int i = table->GetCount(); i < SCRIPT_MAX_COMMANDS; ++i) {
        std::snprintf(name, sizeof name, "Extra%d", i);
        EXPECT_TRUE(table->AddFunction(name, func)) << i;
    }
    // The name is new and the handler valid, so only the full table can be the reason for the
    // refusal.
    EXPECT_FALSE(table->AddCommand("OneTooMany", cmd));
    EXPECT_EQ(table->GetCount(), SCRIPT_MAX_COMMANDS);
}

TEST_F(ScriptTest, DispatchFindsTheNameAndTheArgumentText) {
    EXPECT_EQ(g_ScriptCmdTable.Execute("rEC(a,b)"), 1);
    EXPECT_EQ(g_ScriptCmdTable.Execute("Val(17)"), 17);
    // The arguments lie between the last "(" and the last ")".
    EXPECT_EQ(m_engine->RunCommand("Rec(Guard,Stop (please) )"), 1);
    // RunCommand leaves the engine running even after a single line; this step brings it to its
    // end.
    m_engine->Run();
    // A ")" before the last "(" leaves the arguments empty.
    g_ScriptCmdTable.Execute("Rec(a)b(");
    // In "Rec(a)b(" the last ")" is at index 5 and the last "(" at 7, so nothing lies between
    // them. In the Guard line the last "(" stands before "please", which drops "Guard,Stop " and
    // keeps the inner ")" and the blank.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:a,b", "Val:17", "Rec:please) ", "Rec:"}));
    EXPECT_TRUE(TakeAssertions().empty());

    // Without parentheses the line is reported and runs with no arguments.
    g_ScriptCmdTable.Execute("Rec");
    auto boxes = TakeAssertions();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("startPos!=0 && endPos!=0"), std::string::npos);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Rec:"}));

    plat::headless::ClearDebugOutput();
    EXPECT_EQ(g_ScriptCmdTable.Execute("Nothing(1,2)"), 0);
    std::string log = plat::headless::DebugOutput();
    EXPECT_NE(log.find("//////////// Error!!! On 2024/5/1,12:0:0 /////////////\n"
                       "Error !! 脚本中,不能处理的命令: Nothing(1,2)\n"),
              std::string::npos)
        << log;
}

TEST_F(ScriptTest, CommandsOfMissingSubsystemsReportTheLine) {
    plat::headless::ClearDebugOutput();
    // A command returns 1 even when its subsystem is absent, so the result does not tell success;
    // only the log does.
    EXPECT_EQ(g_ScriptCmdTable.Execute("rolemove(3,100,200)"), 1);
    EXPECT_EQ(g_ScriptCmdTable.Execute("MoneyGetNumber(0)"), 0);
    std::string log = plat::headless::DebugOutput();
    // The line was given as "rolemove" but is reported with the table's spelling.
    EXPECT_NE(log.find("不能处理的命令: RoleMove(3,100,200)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("不能处理的命令: MoneyGetNumber(0)\n"), std::string::npos) << log;
    // A wait here would have no role on its way to end it, and the script would hang.
    EXPECT_FALSE(m_engine->IsWaiting());
}

TEST_F(ScriptTest, ShopsWithoutASectionNameTheFileTheyWant) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"EnterWeaponShopMenu()", "进入武器店应该指定weaponHome.ini中的段名!!!\n"},
        {"EnterJadeShopMenu()", "进入玉石店应该指定FoodHome.ini中的段名!!!\n"},
        {"EnterFoodShopMenu(,,)", "进入食物店应该指定FoodHome.ini中的段名!!!\n"},
    };
    for (const auto& c : cases) {
        plat::headless::ClearDebugOutput();
        g_ScriptCmdTable.Execute(c.line);
        const std::string log = plat::headless::DebugOutput();
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        // The shop's own message stands in place of the general one, not beside it. The line ",,"
        // counts as no section because empty fields are skipped.
        EXPECT_EQ(log.find("不能处理的命令"), std::string::npos) << log;
    }
}

TEST(ScriptArguments, FieldsAreRunsBetweenCommas) {
    // Eight bytes hold seven characters and the terminator, so "abcdefghij" comes back as
    // "abcdefg".
    char out[8];
    struct Case {
        const char* args;
        int index;
        const char* field;
        int found;
    } cases[] = {
        {"a,,b", 1, "b", 1},  {",,a", 0, "a", 1},     {"a,b", 2, "", 0},         {"", 0, "", 0},
        {" x , y", 1, " y", 1}, {"abcdefghij,k", 0, "abcdefg", 1},  // cut to the field size
    };
    for (const Case& c : cases) {
        // Filled with non-zero bytes so that an empty result must have been written by the call,
        // also when no field is found.
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(SCRIPT_GetField(c.args, c.index, out, sizeof out), c.found) << c.args;
        EXPECT_STREQ(out, c.field) << c.args;
    }
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // " 12abc" gives 12. No digits, or no such field, gives 0.
    EXPECT_EQ(SCRIPT_GetIntField(" 12abc,-7", 0), 12);
    EXPECT_EQ(SCRIPT_GetIntField(" 12abc,-7", 1), -7);
    EXPECT_EQ(SCRIPT_GetIntField("x", 0), 0);
    EXPECT_EQ(SCRIPT_GetIntField("", 3), 0);
    // Too large a magnitude is held at the limit instead of wrapping round.
    EXPECT_EQ(StrToInt("-99999999999"), INT_MIN);
}

TEST_F(ScriptTest, BlackScreenFlagFollowsItsArgument) {
    g_ScriptCmdTable.Execute("BlackScreen(1)");
    EXPECT_EQ(g_ScriptCmdTable.GetBlackScreen(), 1);
    g_ScriptCmdTable.Execute("BlackScreen(0)");
    EXPECT_EQ(g_ScriptCmdTable.GetBlackScreen(), 0);
    // Sets the flag to something non-zero first, so that Reset has a value to clear.
    g_ScriptCmdTable.Execute("BlackScreen(7)");
    m_engine->Reset();
    EXPECT_EQ(g_ScriptCmdTable.GetBlackScreen(), 0);
}

TEST_F(ScriptTest, FirstSectionOverCopiesTheMarker) {
    std::filesystem::create_directories("Script");
    std::filesystem::create_directories("Misc");
    testsupport::WriteBytes("Script/N02.scr", "Rec(n02)\r\n");
    // An existing target with other content shows that the copy replaces it.
    testsupport::WriteBytes("Misc/QEL.BIN", "old");
    g_ScriptCmdTable.Execute("FirstSectionOver()");
    EXPECT_EQ(testsupport::ReadBytes("Misc/QEL.BIN"), "Rec(n02)\r\n");

    // Nothing to copy: reported, nothing else.
    std::filesystem::remove("Script/N02.scr");
    // The file was removed behind the platform layer's back, so its cached paths are dropped
    // before the command looks for it again.
    plat::FlushPathCache();
    plat::headless::ClearDebugOutput();
    g_ScriptCmdTable.Execute("FirstSectionOver()");
    EXPECT_NE(plat::headless::DebugOutput().find("FirstSectionOver"), std::string::npos);
}

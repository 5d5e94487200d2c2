// The battle script builder: a description becomes the INI text with its keys in the order
// the game's forward cursor reads them, and what the game would misread is refused.
#include <gtest/gtest.h>

#include <string>

#include "battle/scriptcommand.h"
#include "lib/combatscript_text.h"

namespace {

// Runs a description through all three stages, parse, check into a script, write as INI, so a
// throw from any of them reaches the caller.
std::string Build(const std::string& desc) {
    const kt::Bytes ini = kt::MakeCombatScript(kt::CombatScriptFromDesc(kt::ParseDesc(desc)));
    return std::string(ini.begin(), ini.end());
}

// The whole text is compared, because line order matters as much as the values. Enemies are padded
// with 0 to six lines and diskeys to seven, so two ids give four zero lines. ScriptNum counts the
// entries, whose sections are numbered from 1 again in each battle, and each result list closes
// with an END the description did not give.
TEST(CombatScriptText, ADescriptionBecomesTheIniInReadingOrder) {
    EXPECT_EQ(Build("[battle]\nname=Boss\nbk=bk.bmp\nenemies=301 302\ndiskeys=0 0 0 0 0 1\n"
                    "[entry]\ncondition=HP 3010 < 50\nresult=Speak(3010,go)\nresult=AddEnemy(302)\n"
                    "[entry]\ncondition=TIMES 2\n"
                    "[battle]\nname=Plain\nenemies=303\n"),
              "[Boss]\nBK=bk.bmp\nenemyid=301\nenemyid=302\nenemyid=0\nenemyid=0\nenemyid=0\nenemyid=0\n"
              "diskey=0\ndiskey=0\ndiskey=0\ndiskey=0\ndiskey=0\ndiskey=1\ndiskey=0\nScriptNum=2\n"
              "[1]\nCondition=HP 3010 < 50\nResult=Speak(3010,go)\nResult=AddEnemy(302)\nResult=END\n"
              "[2]\nCondition=TIMES 2\nResult=END\n"
              "[Plain]\nBK=\nenemyid=303\nenemyid=0\nenemyid=0\nenemyid=0\nenemyid=0\nenemyid=0\n"
              "diskey=0\ndiskey=0\ndiskey=0\ndiskey=0\ndiskey=0\ndiskey=0\ndiskey=0\nScriptNum=0\n");
}

TEST(CombatScriptText, RefusesWhatTheGameWouldMisread) {
    std::string tenEntries, fortyResults;
    // Eleven entries, one more than the ten accepted at the end of this test.
    for (int i = 0; i < 11; ++i) tenEntries += "[entry]\ncondition=1\n";
    // Each line is 16 bytes; the limit check below relies on that when it cuts lines off the
    // front.
    for (int i = 0; i < 41; ++i) fortyResults += "result=Sleep(1)\n";
    const std::string battle = "[battle]\nname=B\nenemies=301\n";
    // Each description breaks one rule, so a throw points to that rule. The long Message value is
    // 8 + 119 + 1 = 128 bytes. The names B and b clash, so case does not tell battles apart.
    const struct {
        const char* why;
        std::string desc;
    } kCases[] = {
        {"11 entries", battle + tenEntries},
        {"41 results", battle + "[entry]\ncondition=1\n" + fortyResults},
        {"unknown keyword", battle + "[entry]\ncondition=WHEN 3\n"},
        {"empty condition", battle + "[entry]\nresult=Sleep(1)\n"},
        {"HP without op", battle + "[entry]\ncondition=HP 10 50\n"},
        {"HP bad op", battle + "[entry]\ncondition=HP 10 = 50\n"},
        {"HP id 0", battle + "[entry]\ncondition=HP 0 < 50\n"},
        {"TIMES no number", battle + "[entry]\ncondition=TIMES x\n"},
        {"five words", battle + "[entry]\ncondition=GetFlag true and more\n"},
        {"value of 128 bytes", battle + "[entry]\ncondition=1\nresult=Message(" + std::string(119, 'a') + ")\n"},
        {"END", battle + "[entry]\ncondition=1\nresult=END\n"},
        {"end", battle + "[entry]\ncondition=1\nresult=end\n"},
        {"unknown command", battle + "[entry]\ncondition=1\nresult=Fly(10)\n"},
        {"no parentheses", battle + "[entry]\ncondition=1\nresult=Attack 10,0,3010\n"},
        {"enemy 0", "[battle]\nname=B\nenemies=301 0 302\n"},
        {"seven enemies", "[battle]\nname=B\nenemies=1 2 3 4 5 6 7\n"},
        {"eight keys", "[battle]\nname=B\ndiskeys=0 0 0 0 0 0 0 0\n"},
        {"numbered battle", "[battle]\nname=3\n"},
        {"named twice", "[battle]\nname=B\n[battle]\nname=b\n"},
        {"entry first", "[entry]\ncondition=1\n"},
        {"unknown key", battle + "[entry]\ncondition=1\nwhen=1\n"},
        {"long BK", "[battle]\nname=B\nbk=" + std::string(128, 'b') + "\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // The text is never built here: the refusal must come from parsing or checking, and as
        // this exception type.
        EXPECT_THROW(kt::CombatScriptFromDesc(kt::ParseDesc(c.desc)), std::invalid_argument);
    }
    // At the limits.
    std::string nine;
    for (int i = 0; i < 10; ++i) nine += "[entry]\ncondition=GetFlag TRUE\n";
    EXPECT_NO_THROW(kt::CombatScriptFromDesc(kt::ParseDesc(battle + nine)));
    // The Message value is 8 + 118 + 1 = 127 bytes. Dropping 32 bytes removes two of the 41 Sleep
    // lines, and the 39 left plus Message make 40 results.
    EXPECT_NO_THROW(kt::CombatScriptFromDesc(kt::ParseDesc(
        battle + "[entry]\ncondition=HP 10 <= -5\nresult=Message(" + std::string(118, 'a') + ")\n" +
        fortyResults.substr(32))));
}

TEST(CombatScriptText, TakesEveryCommandOfTheBattleTable) {
    const CScriptCommand table;
    // Stops the test when the table's size changes, before the loop runs.
    ASSERT_EQ(table.GetCount(), 18);
    for (int i = 0; i < table.GetCount(); ++i) {
        SCOPED_TRACE(table.GetEntry(i)->szName);
        // Every command gets the same single argument, so this checks that the name is accepted,
        // not which arguments it needs.
        EXPECT_NO_THROW(Build(std::string("[battle]\nname=B\n[entry]\ncondition=1\nresult=") + table.GetEntry(i)->szName + "(1)\n"));
    }
}

}  // namespace

/*
 * Turns a list of battle descriptions into the bytes of a battle script, in two separate passes.
 * The first walks every battle and entry and throws at the first value the battle would misread;
 * the second lays the same data out as INI sections and tests nothing. MakeCombatScript runs them
 * in that order, so a refused description never reaches serialising or the disk. The two passes
 * share the limits below, and the second relies on the first for counts that fit.
 */
#include "lib/combatscript_writer.h"

#include <set>
#include <stdexcept>

#include "battle/combatscript.h"
#include "lib/desc_text.h"
#include "tools/zestring.h"

namespace kt {

namespace {

// One byte of each text field is left for the terminating zero. CheckValue's message spells the
// limit out as 127, so it must be edited along with the constant.
constexpr std::size_t kMaxValue = COMBAT_SCRIPT_TEXT - 1;
// These two counts serve both as limits in CheckCombatScript and as the fixed number of lines
// CombatScriptIniDoc writes, so checking and layout stay in step.
constexpr std::size_t kEnemies = 6;
constexpr std::size_t kDisableKeys = 7;
// The battle's command table, by name. (The game's own table is not linked in: it would bring
// the whole story machinery into every builder.)
const char* const kCommands[] = {"RandomAttack", "HealthRole", "Attack",  "Defend",  "ItemUse", "Magic",
                                 "Baowu",        "Animal",     "RunAway", "AddEnemy", "PlayAni", "Speak",
                                 "Message",      "GotItem",    "LostItem", "GetFlag", "SetFlag", "Sleep"};

// A sign is skipped only when something follows it, so "-" alone reaches the digit loop and fails,
// while "-12" passes. Hexadecimal such as "0x10" is not a number here, although ParseInt would
// take it.
bool IsNumber(const std::string& text) {
    std::size_t i = text.size() > 1 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

void CheckCondition(const std::string& condition, const std::string& where) {
    const std::vector<std::string> w = SplitList(condition);
    // This throws whenever it is called, so the code after a failed test never runs; that is why
    // w[0] may be read below the test for an empty list.
    const auto bad = [&](const char* why) {
        throw std::invalid_argument(where + ": condition \"" + condition + "\" " + why);
    };
    // SplitList also splits at commas and tabs, so "TIMES,3" would pass the word count below as if
    // it were "TIMES 3".
    if (condition.find_first_of(",\t") != std::string::npos) bad("holds a comma or a tab");
    // The whole text is compared, so "1" with a blank beside it does not leave here and ends as an
    // unknown keyword.
    if (condition == "1") return;
    if (w.empty()) bad("is empty (it never holds)");
    if (StrSameNoCase(w[0].c_str(), "TIMES")) {
        if (w.size() != 2 || !IsNumber(w[1])) bad("needs TIMES n");
    } else if (StrSameNoCase(w[0].c_str(), "HP")) {
        // The order matters: the word count protects the indexing, and IsNumber runs before
        // ParseInt so that ordinary non-numbers get the message that quotes the condition.
        if (w.size() != 4 || !IsNumber(w[1]) || !IsNumber(w[3]) || ParseInt(w[1], where) < 1)
            bad("needs HP id op value with an id of 1 or more");
        if (w[2] != ">" && w[2] != ">=" && w[2] != "<" && w[2] != "<=") bad("compares with neither >, >=, < nor <=");
    } else if (StrSameNoCase(w[0].c_str(), "GetFlag")) {
        if (w.size() != 2) bad("needs GetFlag word");
    } else {
        bad("has an unknown keyword");
    }
}

void CheckResult(const std::string& line, const std::string& where) {
    const auto bad = [&](const char* why) { throw std::invalid_argument(where + ": result \"" + line + "\" " + why); };
    if (StrSameNoCase(line.c_str(), "END")) bad("would end the list (or run as a command)");
    const std::size_t open = line.rfind('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) bad("is no command line");
    // The name runs up to the first parenthesis, blanks included, so "Sleep(5)" is looked up as
    // "Sleep" but "Sleep (5)" as "Sleep " with its blank. Arguments are not examined.
    const std::string name = line.substr(0, line.find('('));
    bool known = false;
    for (const char* command : kCommands) known = known || StrSameNoCase(command, name.c_str());
    if (!known) bad("names no battle command");
}

void CheckValue(const std::string& value, const std::string& what) {
    if (value.size() > kMaxValue) throw std::invalid_argument(what + " is longer than 127 bytes");
}

}  // namespace

void CheckCombatScript(const CombatScriptDesc& desc) {
    std::set<std::string> names;
    for (const CombatBattleDesc& b : desc.battles) {
        const std::string where = "battle \"" + b.name + "\"";
        if (b.name.empty() || IsNumber(b.name)) throw std::invalid_argument(where + ": a battle needs a name that is no number");
        std::string folded = b.name;  // section names match without regard to ASCII case
        // The folding goes byte by byte, so the second byte of a GBK character is folded too when
        // it lies in A to Z.
        for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (!names.insert(folded).second) throw std::invalid_argument(where + " is named twice");
        CheckValue(b.background, where + " BK");
        if (b.enemies.size() > kEnemies) throw std::invalid_argument(where + ": more than 6 enemies");
        // Unused places are written as 0, so a listed 0 could not be told from the padding.
        for (int id : b.enemies)
            if (id < 1) throw std::invalid_argument(where + ": an enemy id below 1 ends the list");
        if (b.disableKeys.size() > kDisableKeys) throw std::invalid_argument(where + ": more than 7 menu keys");
        if (b.entries.size() > COMBAT_SCRIPT_ENTRIES) throw std::invalid_argument(where + ": more than 10 entries");
        for (std::size_t i = 0; i < b.entries.size(); ++i) {
            // Counted from 1 like the entry's section heading in the output, so the message and
            // the file use the same number.
            const std::string at = where + " entry " + std::to_string(i + 1);
            const CombatEntryDesc& e = b.entries[i];
            CheckValue(e.condition, at + " condition");
            CheckCondition(e.condition, at);
            if (e.results.size() > COMBAT_SCRIPT_LINES) throw std::invalid_argument(at + ": more than 40 results");
            for (const std::string& r : e.results) {
                CheckValue(r, at + " result");
                CheckResult(r, at);
            }
        }
    }
}

IniDoc CombatScriptIniDoc(const CombatScriptDesc& desc) {
    IniDoc doc;
    for (const CombatBattleDesc& b : desc.battles) {
        // Everything for s is added before the entry loop adds further sections to doc, so the
        // code does not depend on this reference staying valid after that.
        IniSection& s = doc.Add(b.name);
        s.Add("BK", b.background);
        // Short lists are padded with zeros: three menu keys give those three and then four zeros.
        // When the checks were skipped, surplus enemies and keys are dropped here, whereas surplus
        // entries are all written and counted in ScriptNum.
        for (std::size_t i = 0; i < kEnemies; ++i) s.Add("enemyid", i < b.enemies.size() ? b.enemies[i] : 0);
        for (std::size_t i = 0; i < kDisableKeys; ++i) s.Add("diskey", i < b.disableKeys.size() ? b.disableKeys[i] : 0);
        s.Add("ScriptNum", static_cast<int>(b.entries.size()));
        for (std::size_t i = 0; i < b.entries.size(); ++i) {
            // The numbers start again at 1 for each battle, so it is the position after the
            // battle's own section that tells whose entry this is.
            IniSection& e = doc.Add(std::to_string(i + 1));
            e.Add("Condition", b.entries[i].condition);
            for (const std::string& r : b.entries[i].results) e.Add("Result", r);
            // The terminator comes on top of the 40 permitted results, so a full entry has 41
            // Result lines.
            e.Add("Result", "END");
        }
    }
    return doc;
}

Bytes MakeCombatScript(const CombatScriptDesc& desc) {
    CheckCombatScript(desc);
    return MakeIni(CombatScriptIniDoc(desc));
}

// Callers meet two kinds of failure: a refused description throws, a failed write returns false.
bool WriteCombatScript(const std::string& hostPath, const CombatScriptDesc& desc) {
    return WriteFile(hostPath, MakeCombatScript(desc));
}

}  // namespace kt

// The battle script file Pictures\CombatScript.ini: each battle's section with its
// background, enemies, menu keys and entry count, followed by its numbered entry sections,
// written in exactly the order the game's forward-searching reader asks for them:
//
//   kt::CombatScriptDesc f;
//   kt::CombatBattleDesc& b = f.battles.emplace_back();
//   b.name = "AutoFight"; b.background = "Menu\\CombatBK\\background.bmp";
//   b.enemies = {301, 301};                       // six enemyid lines, 0 after the last
//   b.entries.push_back({"1", {"RandomAttack(10)", "RandomAttack(3010)"}});
//   kt::WriteCombatScript("data/Pictures/CombatScript.ini", f);
//
// gives
//   [AutoFight]
//   BK=Menu\CombatBK\background.bmp
//   enemyid=301 (twice), enemyid=0 (four times), diskey=0 (seven times)
//   ScriptNum=1
//   [1]
//   Condition=1
//   Result=RandomAttack(10)
//   Result=RandomAttack(3010)
//   Result=END
//
// CheckCombatScript refuses (std::invalid_argument, naming the battle and the entry) what
// the game would misread: more than 10 entries or 40 results in an entry, more than six
// enemies or seven menu keys, an enemy id below 1, a condition the battle does not know,
// a value over 127 bytes, a result "END" in any case (it would end the list early, or run
// as a command), a result that is no command line of the battle's table, a battle named
// like an entry section (a number) or named twice. CombatScriptIniDoc writes without
// checking, for fixtures of damaged files.
#pragma once

#include <string>
#include <vector>

#include "lib/ini_writer.h"

namespace kt {

struct CombatEntryDesc {
    std::string condition;             // "1", "TIMES n", "HP id op v" or "GetFlag word"
    std::vector<std::string> results;  // battle command lines, "END" is added
};

struct CombatBattleDesc {
    std::string name;        // the section, GBK
    std::string background;  // BK
    std::vector<int> enemies;      // at most 6 role ids
    std::vector<int> disableKeys;  // at most 7 values
    std::vector<CombatEntryDesc> entries;  // at most 10
};

struct CombatScriptDesc {
    std::vector<CombatBattleDesc> battles;
};

void CheckCombatScript(const CombatScriptDesc& desc);
IniDoc CombatScriptIniDoc(const CombatScriptDesc& desc);
// Checked, then written.
Bytes MakeCombatScript(const CombatScriptDesc& desc);
bool WriteCombatScript(const std::string& hostPath, const CombatScriptDesc& desc);

}  // namespace kt

/*
 * Builds a battle script from parsed sections in one pass, where order carries meaning: an entry
 * joins the battle most recently opened. Structural errors are refused as they are met, and
 * CheckCombatScript judges the complete script before it is returned.
 */
#include "lib/combatscript_text.h"

#include <stdexcept>

namespace kt {

namespace {

std::vector<int> Numbers(const DescSection& s, const char* key) {
    std::vector<int> out;
    for (const std::string& w : SplitList(s.Get(key))) out.push_back(ParseInt32(w, s.Where() + " " + key));
    return out;
}

}  // namespace

CombatScriptDesc CombatScriptFromDesc(const std::vector<DescSection>& sections) {
    CombatScriptDesc desc;
    for (const DescSection& s : sections) {
        // Only a section with neither name nor keys is skipped; keys without a section name end in
        // the unknown section error.
        if (s.name.empty() && s.keys.empty()) continue;
        if (s.name == "battle") {
            s.OnlyKeys({"name", "bk", "enemies", "diskeys"});
            CombatBattleDesc& b = desc.battles.emplace_back();
            b.name = s.Get("name");
            b.background = s.Get("bk");
            b.enemies = Numbers(s, "enemies");
            b.disableKeys = Numbers(s, "diskeys");
        } else if (s.name == "entry") {
            s.OnlyKeys({"condition", "result"});
            // Must precede back(), which is undefined on an empty vector.
            if (desc.battles.empty()) throw std::invalid_argument(s.Where() + ": an entry before any battle");
            desc.battles.back().entries.push_back({s.Get("condition"), s.All("result")});
        } else {
            throw std::invalid_argument(s.Where() + ": unknown section");
        }
    }
    CheckCombatScript(desc);
    return desc;
}

}  // namespace kt

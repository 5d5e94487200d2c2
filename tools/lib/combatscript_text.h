// Battle scripts described in a description file (see desc_text.h); an [entry] belongs to
// the [battle] above it:
//
//   [battle]
//   name=AutoFight
//   bk=Menu\CombatBK\background.bmp
//   enemies=301 301            # up to six role ids
//   diskeys=0 0 0 0 0 0 0      # optional, up to seven
//
//   [entry]
//   condition=1
//   result=RandomAttack(10)    # repeatable, in order
//   result=RandomAttack(3010)
#pragma once

#include <vector>

#include "lib/combatscript_writer.h"
#include "lib/desc_text.h"

namespace kt {

// Refuses (std::invalid_argument, naming the section's line) unknown sections and keys, an
// entry before any battle and numbers that are not numbers; CheckCombatScript the rest.
CombatScriptDesc CombatScriptFromDesc(const std::vector<DescSection>& sections);

}  // namespace kt

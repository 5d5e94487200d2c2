// The demo's battle pictures, drawn by code: the battle's backdrop, the battlefields, the battle screen's boxes and
// bubbles, the command menu's lists, the enemies, the beasts' heads, the enemy pointer and
// the attack animations.
#pragma once

#include <string>
#include <vector>

#include "lib/anipack_writer.h"
#include "lib/bmpbag_writer.h"

namespace demo {

// The battle's pictures of the bitmap bag, by their names in the bag.
void AddBattlePictures(kt::BmpBagDesc& bag);

// The battle screen's pictures of the bitmap bag. `commandMenu` holds the five NAME values
// of [COMBAT_BMP]: the command list and its lines, the item list and its lines, the
// information box. `backgrounds` are the battlefields' names: the field's default and each
// battle entry's own.
void AddBattleScreenPictures(kt::BmpBagDesc& bag, const std::vector<std::string>& commandMenu,
                             const std::vector<std::string>& backgrounds);

// The attack animations of the pack "FightFxAni.GD", their frames in `pack`: the common
// hit "GFC000", the full heal "GFC077", the guard "GFC079", the beasts' "gfc070", "gfc033"
// and "gfc034", and each fighter's own blow (see characters.desc).
std::vector<kt::AnimationDesc> BattleAnimations(const std::string& pack);
// Their names alone.
std::vector<std::string> BattleAnimationNames();

}  // namespace demo

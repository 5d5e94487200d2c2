// Characters described in a description file (see desc_text.h), one section per record,
// named by its id, in file order:
//
//   [1]
//   name=林风
//   turn=12                     # turn-order value
//   talk=RunScriptFile Script\Elder.scr
//   hp=120   maxhp=120   mp=40   maxmp=40   attack=18   defence=9
//   rage=0   maxrage=100
//   battle=0 0 0 0              # the four further battle values
//   equip=10001 20001 30001 0   # item ids of the four equipment slots, slot by slot
//                               # (weapon, armour, shoes, ornament); the record stores the
//                               # third and fourth exchanged, as the game reads them
//   item=80001 3 100            # repeatable: id, count, percent (at most 128)
//   altform=1049
//   money=300
//   anipack=HumanAni.GD
//   ani=0 HeroStand0 HeroStand1 HeroStand2 HeroStand3   # action, then right down left up
//   attackani=Slash
//   enemypic=wolf.bmp
//   words=0 0 0   byte276=0   word1872=0                # the fields the game passes on
#pragma once

#include <vector>

#include "lib/desc_text.h"
#include "lib/hmn_writer.h"

namespace kt {

// Refuses (std::invalid_argument naming the section's line) unknown keys, an action outside
// 0..29, a joining item that is no item id (10001 to 109999) or whose count is outside
// 0..1000, a percent outside 0..100, HP, MP or rage outside 0 to its maximum, a worn id
// that is neither 0 nor an item id, and numbers that are not numbers;
// MakeHmnFile refuses texts longer than their fields.
HmnDesc HmnFromDesc(const std::vector<DescSection>& sections);

}  // namespace kt

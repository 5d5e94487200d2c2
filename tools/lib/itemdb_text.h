// Items described in a description file (see desc_text.h), one section per item:
//
//   [80001]
//   name=止血草
//   description=...
//   short=回复少量体力
//   price=20
//   trade=7            # 0 weapon shop, 4 jade shop, 7 food shop; absent: no shop
//   target=1
//   hp=50              # attack defence speed hp maxhp mp maxmp rage maxrage
//   multiply=hp        # stats whose delta is a multiple of the value
//   rate=100
//   values=0,0,0,0
//   text3=...   text4=...
//
// Recipes of the food table, by item ids, in any section:
//
//   pair=80101 80102 0 80103     # first, second ingredient, tool 0..3, dish
//   single=80104 1 80105         # ingredient, tool, dish
#pragma once

#include <vector>

#include "lib/desc_text.h"
#include "lib/foodtable_writer.h"
#include "lib/itemdb_writer.h"

namespace kt {

ItemDbDesc ItemDbFromDesc(const std::vector<DescSection>& sections);

// The ingredients' indices come from `db`; an id that is none of its first 99 ingredients,
// or a line of another form, is refused with std::invalid_argument.
FoodTableDesc FoodTableFromDesc(const ItemDbDesc& db, const std::vector<DescSection>& sections);

}  // namespace kt

// The demo's battle pictures, drawn by code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lib/bmpbag_writer.h"

namespace demo {

// The battle's pictures of the bitmap bag, by their names in the bag.
void AddBattlePictures(kt::BmpBagDesc& bag);

}  // namespace demo

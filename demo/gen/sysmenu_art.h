// The system menu's pictures, drawn by code: the nineteen of its SYSTEM_BMP section and the
// large heads of the status page.
#pragma once

#include <string>
#include <vector>

#include "gen/art.h"
#include "lib/bmpbag_writer.h"

namespace demo {

// Adds the pictures under the nineteen names in the menu's order, then
// "menu\RolePic\bhead_1.bmp" and "menu\RolePic\bhead_2.bmp". Throws std::invalid_argument
// unless exactly nineteen names are given.
void AddSystemMenuPictures(kt::BmpBagDesc& bag, const std::vector<std::string>& names, const ArtFonts& fonts);

}  // namespace demo

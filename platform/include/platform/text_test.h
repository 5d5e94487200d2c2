// Test control of the text stand-in: the fontconfig configuration through which fonts that
// the game did not add itself are found.
#pragma once

namespace plat::texttest {

// From now on fonts are found through the fontconfig configuration in this file (a file
// naming no font folder: a system without fonts); null goes back to the system's own
// configuration. Fonts made earlier keep their faces.
void UseFontconfigFile(const char* file);

}  // namespace plat::texttest

// The reads the game makes of an INI file, for the INI targets.
#pragma once

#include <cstddef>

namespace fuzz {

// Opens the file (or its twin), which must hold `size` bytes, and walks it: the section
// names, keys by name, the lines after each section, numbers; then rewinds and walks again.
void WalkIni(const char* gamePath, size_t size);

// "NoSuchEvent", then the names of the file's first sections, up to four names in all; the
// count of names.
int EventNames(const char* gamePath, char (&names)[4][129]);

}  // namespace fuzz

// The text of a box as the real host shows it. SDL's X11 box breaks its text only at line
// ends and grows as wide as its longest line: a long line (a list of keys, a path and a
// sentence after it) makes a box wider than the game's window, centred over it and cut off
// at both sides of the screen.
#pragma once

#include <string>

namespace plat::box {

// The UTF-8 text with every line wider than `columns` broken into lines that are not (a
// character of the wide East Asian forms counts two columns, any other one). A line breaks
// after a blank (the blanks at the break go) or beside a wide character, never before a
// closing mark (，。：、！？ and the like) nor after an opening one; at the end of a phrase
// (after a blank or a wide closing mark) where that leaves the line at least half full. A run
// with no place to break is cut at the width. Lines that fit stay as they are.
std::string BreakLongLines(const std::string& text, int columns);

}  // namespace plat::box

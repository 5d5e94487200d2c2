// The lines of a text in a box, broken where a reader expects them. Every character is
// taken as wide as the text's font lays it out at most: a double-byte character as wide as
// the font is high, a single-byte one half as wide.
#pragma once

#include <string>
#include <vector>

// Pixels the line takes in a font of the height.
int MENU_TextWidth(const std::string& line, int fontHeight);
// The GBK text in lines of at most maxWidth pixels. A line ends at a line feed (what follows
// goes on the next line), at a space (which goes), between two Chinese characters and between
// a Chinese character and a word; never inside a word or a name (single-byte characters
// without a space between them, such as a file's path), never before a closing mark and never
// after an opening one. Only a word longer than a whole line is cut, after a path separator
// where it has one.
std::vector<std::string> MENU_BreakLines(const char* text, int maxWidth, int fontHeight);
// The narrowest width up to maxWidth that takes the text in as few lines as maxWidth does,
// and those lines: a short text in a small box, a long one in lines of even length.
std::vector<std::string> MENU_BalancedLines(const char* text, int maxWidth, int fontHeight, int* width);

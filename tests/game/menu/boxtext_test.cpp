// The lines of a box's text: where they break, what a line feed keeps, and the narrowest
// box that holds a text in as few lines as the widest one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/boxtext.h"

namespace {

using Lines = std::vector<std::string>;

// Checks how a message is split into lines for a box and how narrow that box can become. Two case
// tables drive the tests: MENU_BreakLines splits at a given width, while MENU_BalancedLines gets
// the widest width allowed and also reports the narrowest one that needs no more lines. Widths are
// in pixels at 11 a byte, so a Chinese character takes 22.
struct BreakCase {
    const char* what;
    const char* text;
    int width;  // pixels, in the 22-pixel font: 11 a byte
    Lines lines;
};

// At 110 pixels five Chinese characters fit. In the second case that would leave the comma to
// start the next line, so the fifth character moves down with it.
const BreakCase kBreaks[] = {
    {"a file name stays whole, the break falls before it", "地图文件 Map\\Village.map 缺失或已损坏，无法装载。", 220,
     {"地图文件", "Map\\Village.map 缺失", "或已损坏，无法装载。"}},
    {"a closing mark never starts a line", "一二三四五，六", 110, {"一二三四", "五，六"}},
    {"an opening mark never ends a line", "一二三四（五）", 110, {"一二三四", "（五）"}},
    {"what follows a line feed is kept", "存档失败！\n磁盘已满。", 440, {"存档失败！", "磁盘已满。"}},
    {"a blank line stays", "甲\n\n乙", 440, {"甲", "", "乙"}},
    {"spaces at a break go", "aaa bbb ccc", 77, {"aaa bbb", "ccc"}},
    {"a word and a Chinese character may part", "文件QEL.hmn缺失", 110, {"文件", "QEL.hmn缺", "失"}},
    {"a name longer than a line is cut after its separators", "Data\\Very\\Long\\Folder\\Name.file", 132,
     {"Data\\Very\\", "Long\\Folder\\", "Name.file"}},
    {"a word without separators is cut where the line ends", "abcdefghijklmnop", 110, {"abcdefghij", "klmnop"}},
    {"no text, no line", "", 440, {}},
};

TEST(BoxText, LinesBreakWhereAReaderExpects) {
    for (const BreakCase& c : kBreaks) {
        const Lines lines = MENU_BreakLines(c.text, c.width, 22);
        EXPECT_EQ(lines, c.lines) << c.what;
        for (const std::string& line : lines) EXPECT_LE(MENU_TextWidth(line, 22), c.width) << c.what << ": " << line;
    }
}

struct BalanceCase {
    const char* what;
    const char* text;
    Lines lines;
    int width;
};

// The widest resulting line sets the box width. In the second case that is the lower line, 12
// characters * 22 = 264; in the third it is the 37-byte file name, 37 * 11 = 407.
const BalanceCase kBalances[] = {
    {"a short text, a small box", "存档失败！", {"存档失败！"}, 110},
    {"the damaged map: its name on the first line, the rest below",
     "地图文件 Map\\Field.map 缺失或已损坏，无法装载。",
     {"地图文件 Map\\Field.map", "缺失或已损坏，无法装载。"},
     264},
    {"a name longer than a line parts after a separator only, as in the widest box",
     "地图文件 Map\\Northern_Mountains\\Old_Villages\\Village_Of_The_Northern_Mountains.map 缺失或已损坏，无法装载。",
     {"地图文件", "Map\\Northern_Mountains\\Old_Villages\\", "Village_Of_The_Northern_Mountains.map",
      "缺失或已损坏，无法装载。"},
     407},
};

TEST(BoxText, TheNarrowestBoxTakesAsFewLinesAsTheWidest) {
    for (const BalanceCase& c : kBalances) {
        int width = 0;
        EXPECT_EQ(MENU_BalancedLines(c.text, 440, 22, &width), c.lines) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
    }
}

}  // namespace

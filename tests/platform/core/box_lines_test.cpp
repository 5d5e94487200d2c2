// The real host's box breaks lines too wide for the game's window (its X11 box breaks only
// at line ends): where it breaks and what it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "../../../platform/src/debug/box_lines.h"
#include "platform/files.h"

namespace {

// The test's texts are GBK; the box takes UTF-8.
std::string Utf8(const char* gbk) { return plat::GbkToUtf8(gbk); }

TEST(BoxLines, LongLinesBreakToTheWidthAtBlanksOrBesideWideCharacters) {
    struct Case {
        const char* what;
        const char* text;
        int columns;
        const char* shown;
    } cases[] = {
        {"a line that fits", "短的一行 short", 60, "短的一行 short"},
        // The start-up box's text: a wide character takes two columns; the break comes at the
        // end of the sentence, the full stop with the key before it.
        {"the label sheet's", "Pictures\\StringSheet.ini：文件已损坏：没有 StartFucList。菜单和战斗里的文字将是空白。", 60,
         "Pictures\\StringSheet.ini：文件已损坏：没有 StartFucList。\n菜单和战斗里的文字将是空白。"},
        {"inside a phrase where none ends in the line's second half", "一二，三四五六七八九十", 16,
         "一二，三四五六七\n八九十"},
        {"not inside a file name", "see Pictures\\StringSheet.ini", 26, "see\nPictures\\StringSheet.ini"},
        {"at a blank", "aaa bbb ccc", 7, "aaa bbb\nccc"},
        {"the blanks at a break go", "aaaa    bbbb", 4, "aaaa\nbbbb"},
        {"a run without a place to break", "abcdefghij", 4, "abcd\nefgh\nij"},
        {"not before a closing mark", "一二三。", 6, "一二\n三。"},
        {"beside a wide character", "ab一二", 4, "ab一\n二"},
        {"line ends stay", "a\n\nbbbbbb\n", 4, "a\n\nbbbb\nbb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plat::box::BreakLongLines(Utf8(c.text), c.columns), Utf8(c.shown));
    }
}

// Texts made of words, wide characters, marks and blanks at every width: no line is wider
// than the width and nothing but blanks at the breaks is lost.
TEST(BoxLines, EveryLineFitsAndOnlyBlanksAtBreaksGo) {
    const std::string pieces[] = {Utf8("文件"), Utf8("。"), Utf8("（"), " ", "  ", "key", ".", "StringSheet.ini", "\n",
                                  Utf8("损坏：")};
    auto columnsOf = [](const std::string& line) {
        int columns = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if ((c & 0xC0) == 0x80) continue;
            columns += c >= 0xE0 ? 2 : 1;  // the pieces' wide characters are three bytes long
        }
        return columns;
    };
    auto withoutBlanks = [](std::string s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\n'; }), s.end());
        return s;
    };
    unsigned seed = 7;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 30; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        const int columns = 4 + round % 40;
        const std::string shown = plat::box::BreakLongLines(text, columns);
        SCOPED_TRACE(text + " at " + std::to_string(columns));
        EXPECT_EQ(withoutBlanks(shown), withoutBlanks(text));
        for (size_t start = 0; start <= shown.size();) {
            size_t end = shown.find('\n', start);
            if (end == std::string::npos) end = shown.size();
            EXPECT_LE(columnsOf(shown.substr(start, end - start)), columns) << shown;
            start = end + 1;
        }
    }
}

}  // namespace

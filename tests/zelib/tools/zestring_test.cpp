#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "tools/zestring.h"

namespace {

namespace hl = plat::headless;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

TEST(Segments, CountAndCopyWords) {
    struct Case {
        const char* text;
        char sep;
        int count;
        int index;
        int size;
        int result;
        const char* word;  // expected output; "#" when it must stay untouched
    };
    const Case cases[] = {
        {"  alpha  beta  gamma ", ' ', 3, 1, 64, 1, "beta"},
        {"  alpha  beta  gamma ", ' ', 3, 3, 64, 0, "#"},
        {"  alpha  beta  gamma ", ' ', 3, 0, 64, 1, "alpha"},
        {"  alpha  beta  gamma ", ' ', 3, 2, 64, 1, "gamma"},
        {"abcdef", ' ', 1, 0, 4, 1, "abc"},
        {"", ' ', 0, 0, 64, 0, "#"},
        {"   ", ' ', 0, 0, 64, 0, "#"},
        {"a,,b,", ',', 2, 1, 64, 1, "b"},
        {"one", ' ', 1, 0, 64, 1, "one"},
        {"trail  ", ' ', 1, 1, 64, 0, "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" index " + std::to_string(c.index));
        EXPECT_EQ(GetSegmentCount(c.text, c.sep), c.count);
        char out[64] = "#";
        EXPECT_EQ(GetSegment(c.text, out, c.size, c.index, c.sep), c.result);
        EXPECT_STREQ(out, c.word);
    }
}

TEST(Segments, WordCanBeCopiedOverItsOwnLine) {
    char line[64] = "  setalias  door  open";
    EXPECT_EQ(GetSegment(line, line, sizeof line, 2), 1);
    EXPECT_STREQ(line, "open");
    char first[64] = "  runsection x 0";
    EXPECT_EQ(GetSegment(first, first, sizeof first, 0), 1);
    EXPECT_STREQ(first, "runsection");
}

TEST(FileNames, PartsOfAGamePath) {
    struct Case {
        const char* path;
        const char* mainName;
        const char* ext;
        const char* folder;
        const char* segment0;
        const char* segment1;
    };
    const Case cases[] = {
        {"Misc\\QEL.EVE", "Misc\\QEL", "EVE", "Misc\\", "QEL.EVE", "Misc\\QEL.EVE"},
        {"a\\b\\c.tar.gz", "a\\b\\c", "gz", "a\\b\\", "c.tar.gz", "b\\c.tar.gz"},
        {"plain", "plain", "#", "#", "plain", "plain"},
        {"dir\\", "dir\\", "#", "dir\\", "#", "dir\\"},
        {"name.", "name", "#", "#", "name.", "name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char out[64];
        std::strcpy(out, "#");
        GetFileMainName(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.mainName);
        std::strcpy(out, "#");
        GetFileExt(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.ext);
        std::strcpy(out, "#");
        GetFilePath(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.folder);
        std::strcpy(out, "#");
        GetPathSegment(c.path, out, sizeof out, 0);
        EXPECT_STREQ(out, c.segment0);
        std::strcpy(out, "#");
        GetPathSegment(c.path, out, sizeof out, 1);
        EXPECT_STREQ(out, c.segment1);
    }
    char small[4];
    GetFileMainName("Misc\\QEL.EVE", small, sizeof small);
    EXPECT_STREQ(small, "Mis");
}

TEST(FileNames, NegativeSegmentIndexIsReported) {
    hl::Reset();
    char out[16] = "#";
    GetPathSegment("a\\b", out, sizeof out, -1);
    EXPECT_STREQ(out, "#");
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_NE(hl::MessageBoxes()[0].text.find("Assert(index >= 0);"), std::string::npos);
}

TEST(Text, FindIgnoresCaseAndLowersBothArguments) {
    char text[] = "HELLO WORLD";
    char pattern[] = "world";
    EXPECT_EQ(StrFind(text, pattern), 6);
    EXPECT_STREQ(text, "hello world");
    struct Case {
        const char* text;
        const char* pattern;
        int index;
    };
    const Case cases[] = {{"abc", "", -1}, {"", "a", -1}, {"abc", "abcd", -1}, {"abcabc", "CA", 2}, {"ab", "b", 1}};
    for (const Case& c : cases) {
        std::string t = c.text, p = c.pattern;
        EXPECT_EQ(StrFind(t.data(), p.data()), c.index) << c.text << " / " << c.pattern;
    }
}

TEST(Text, UpperAndSameNoCaseTouchAsciiLettersOnly) {
    char text[] = "ab1\xC4\xE3z";
    StrUpper(text);
    EXPECT_STREQ(text, "AB1\xC4\xE3Z");
    EXPECT_TRUE(StrSameNoCase("EventCount", "EVENTCOUNT"));
    EXPECT_FALSE(StrSameNoCase("Event", "EventCount"));
    EXPECT_FALSE(StrSameNoCase("\xC4\xE3", "\xC4\xC3"));
}

TEST(Text, ClosingMarks) {
    for (const char* mark : {"，", "。", "、", "；", "：", "！", "？", "）", "」", "》", "…"})
        EXPECT_EQ(StrClosingMarkBytes(mark), 2) << mark;
    for (const char* mark : {",", ".", "!", "?", ")"}) EXPECT_EQ(StrClosingMarkBytes(mark), 1) << mark;
    for (const char* other : {"字", "（", "《", "“", "a", "(", "", " "}) EXPECT_EQ(StrClosingMarkBytes(other), 0) << other;
    EXPECT_EQ(StrClosingMarkBytes(nullptr), 0);
}

// A bounded copy reads no further than it writes: the text need not end within the field.
TEST(Text, CopyKeepsAtMostSizeLessOneBytesAndTerminates) {
    const char unended[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    struct Case {
        const char* text;
        int size;
        const char* out;
    } cases[] = {
        {"abc", 8, "abc"}, {"abcd", 5, "abcd"}, {"abcdef", 5, "abcd"}, {unended, 4, "abc"}, {"", 4, ""}, {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        char out[10];
        std::memset(out, '#', sizeof out);
        StrCopy(out, c.size, c.text);
        EXPECT_STREQ(out, c.out) << c.size;
        EXPECT_EQ(out[c.size], '#') << c.size << ": nothing written past the field";
    }
}

TEST(Text, DropHalfCharacterLeftByACut) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab\xC4\xE3", "ab\xC4\xE3"},          // whole characters stay
        {"ab\xC4\xE3\xC4", "ab\xC4\xE3"},      // a lead byte cut from its trail goes
        {"\xC4", ""},
        {"a\xC4\xC4\xC4", "a\xC4\xC4"},        // the pair is read from the start
        {"\xC4\x41", "\xC4\x41"},               // a trail in the ASCII range
        {"", ""},
    };
    for (const auto& c : cases) {
        char text[16];
        std::strcpy(text, c.in);
        StrDropHalfChar(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

// Text from a data file shown in a box: words and names as they are, a damaged file's bytes
// escaped (all of them but printable ASCII once one byte is no text), never cut inside a
// character or an escape.
TEST(Text, PrintableShowsDamagedBytesEscaped) {
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"SCRIPT_CREATEDRAWKEY head 0 1", 64, "SCRIPT_CREATEDRAWKEY head 0 1"},
        {"3D\\\xC4\xE3\xBA\xC3.ini ?", 64, "3D\\\xC4\xE3\xBA\xC3.ini ?"},  // GBK characters stay
        {"KEY\x01\x1B\x7F", 64, "KEY\\x01\\x1B\\x7F"},                 // control characters
        {"\xC4\xE3\x0A", 64, "\\xC4\\xE3\\x0A"},                         // a pair beside a bad byte is noise too
        {"ab\xC4", 64, "ab\\xC4"},                                       // a lead byte without its trail
        {"\xAE\xAF\xC4\xE3", 64, "\\xAE\\xAF\\xC4\\xE3"},                 // a pair that stands for no character
        {"ab\xC4\xE3", 4, "ab"},                                         // cut before a character
        {"a\x01" "b", 4, "a"},                                           // cut before an escape
        {"a\x01" "b", 6, "a\\x01"},
        {"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        StrPrintable(out, c.size, c.in);
        EXPECT_STREQ(out, c.out) << (c.in ? c.in : "(null)") << " " << c.size;
        if (c.size < int(sizeof out)) {
            EXPECT_EQ(out[c.size], '#') << c.size << ": nothing written past the field";
        }
    }
}

// A damaged file's random bytes are told from text: control bytes, a lone lead byte, a
// trail outside GBK's range, a pair that stands for no character, 0x7F and 0xFF are not
// text.
TEST(Text, IsTextTakesOnlyAsciiAndWholeGbk) {
    struct Case {
        const char* text;
        bool readable;
    } cases[] = {
        {"", true},
        {"HumanAni.GD", true},
        {"\xC8\xCB\xCE\xEF ab", true},     // 人物
        {"\xAE\xAF", false},                 // a pair that stands for no character
        {"ab\xC4", false},                      // a lead byte without its trail
        {"\xC4\x3F", false},                   // a trail below 0x40
        {"\xC4\x7F", false},
        {"\xC4\xFF", false},
        {"a\x01b", false},
        {"a\rb", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"\xFF", false},
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(StrIsText(c.text), c.readable) << c.text;
}

TEST(TextFiles, ReadLineAcceptsEveryLineEnd) {
    ScratchDir dir;
    WriteBytes("lines.txt", "one\r\ntwo\nthree\rfour\r\n\r\nlongerline");
    FILE* fp = plat::OpenFile("LINES.TXT", "rb");
    ASSERT_NE(fp, nullptr);
    const char* expected[] = {"one", "two", "three", "four", "", "longe"};
    for (const char* line : expected) {
        char buf[6];
        FileReadLine(fp, buf, sizeof buf);
        EXPECT_STREQ(buf, line);
    }
    EXPECT_EQ(std::fgetc(fp), EOF);
    std::fclose(fp);
}

TEST(TextFiles, SeekStringRestartsAfterABrokenMatch) {
    ScratchDir dir;
    WriteBytes("seek.txt", std::string("xxabxabcTAIL\0abc", 17));
    FILE* fp = plat::OpenFile("seek.txt", "rb");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(FileSeekString(fp, "abc"), 1);
    char rest[5] = {};
    ASSERT_EQ(std::fread(rest, 1, 4, fp), 4u);
    EXPECT_STREQ(rest, "TAIL");
    // The zero byte ends the search even though the text follows it.
    EXPECT_EQ(FileSeekString(fp, "abc"), 0);
    std::fclose(fp);
}

TEST(TextFiles, LineCountAndLength) {
    ScratchDir dir;
    hl::Reset();
    WriteBytes("empty.txt", "");
    WriteBytes("two.txt", "a\nb\n");
    EXPECT_EQ(FileGetLineCount("empty.txt"), 1);
    EXPECT_EQ(FileGetLineCount("TWO.txt"), 3);
    EXPECT_EQ(FileGetLength("two.TXT"), 4);
    EXPECT_EQ(FileGetLength("empty.txt"), 0);

    EXPECT_EQ(FileGetLineCount("missing.txt"), -1);
    EXPECT_EQ(FileGetLength("missing.txt"), 0);
    std::filesystem::create_directory("folder");
    EXPECT_EQ(FileGetLength("folder"), 0);
    const std::string out = hl::DebugOutput();
    EXPECT_NE(out.find("FileGetLineCount() Error (0) : Cannot Open File named <missing.txt>\n"), std::string::npos);
    EXPECT_NE(out.find("FileGetLength() Error (0) : Cannot Open File named <missing.txt>\n"), std::string::npos);
    // A folder is no file: refused at the open or at the length, either way with its name.
    EXPECT_TRUE(out.find("FileGetLength() Error (0) : Cannot Open File named <folder>\n") != std::string::npos ||
                out.find("FileGetLength() Error (1) : Get file length error in file <folder>\n") != std::string::npos);
}

}  // namespace

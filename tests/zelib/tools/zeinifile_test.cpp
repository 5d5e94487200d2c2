#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "tools/zeinifile.h"

namespace {

namespace hl = plat::headless;
using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

class IniTest : public testing::Test {
protected:
    void SetUp() override { hl::Reset(); }

    // Opens a file written with the given bytes.
    void Open(const std::string& bytes) {
        WriteBytes("test.ini", bytes);
        ASSERT_EQ(ini.OpenFileRead("test.ini"), 1);
    }
    std::string Value(const char* key, int size = 64) {
        char buf[256] = "#";
        if (!ini.ReadLine(key, buf, size)) return "<none>";
        return buf;
    }
    std::string NextLine() {
        char buf[256] = "#";
        ini.ReadNextLine(buf, sizeof buf);
        return buf;
    }
    bool Asserted(const char* expr) {
        for (const auto& box : hl::MessageBoxes())
            if (box.text.find(std::string("Assert(") + expr + ");") != std::string::npos) return true;
        return false;
    }

    ScratchDir dir;
    CIniFile ini;
};

TEST_F(IniTest, KeysAreFoundForwardOnlyAcrossSections) {
    Open("[X]\nA=1\n[Y]\nB=2\nC=3\n");
    char sec[129] = "x";
    ASSERT_EQ(ini.ReadSection(sec), 1);
    // [X] lacks B: the search runs on into [Y].
    EXPECT_EQ(Value("B"), "2");
    // A lies behind the cursor now.
    EXPECT_EQ(Value("A"), "<none>");
    EXPECT_EQ(NextLine(), "C=3");
    ini.Rewind();
    EXPECT_EQ(Value("a"), "1");
    ini.CloseFile();
    EXPECT_NE(hl::DebugOutput().find("CIniFile::ReadLine() Error(0) : Reach the end of the file in reading named <A>\n"),
              std::string::npos);
}

TEST_F(IniTest, RepeatedKeyGivesItsValuesInFileOrder) {
    Open("[E]\nFUNCTION=first\nFUNCTION=second\nOTHER=x\nFUNCTION=third\n");
    EXPECT_EQ(Value("FUNCTION"), "first");
    EXPECT_EQ(Value("function"), "second");
    EXPECT_EQ(Value("FUNCTION"), "third");
    EXPECT_EQ(Value("FUNCTION"), "<none>");
    ini.CloseFile();
}

TEST_F(IniTest, KeyLineSyntax) {
    struct Case {
        const char* file;
        const char* key;
        int size;
        const char* value;
    };
    const Case cases[] = {
        {"K=a=b\n", "K", 64, "a=b"},
        // Text between two "=" of one value is taken for a key too.
        {"K=a=b\n", "a", 64, "b"},
        {"K = v\n", "K", 64, "<none>"},
        {"K = v\n", "K ", 64, " v"},
        {"Key=0123456789\n", "key", 5, "0123"},
        {"A=\n", "A", 64, ""},
        {"NOEND=last", "noend", 64, "last"},
        {"A=1\r\nB=2\r\n", "B", 64, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.key);
        Open(c.file);
        EXPECT_EQ(Value(c.key, c.size), c.value);
        ini.CloseFile();
    }
}

TEST_F(IniTest, LongValueIsCutButTheWholeLineIsPassed) {
    Open("Key=0123456789\nNext=1\n");
    EXPECT_EQ(Value("Key", 5), "0123");
    EXPECT_EQ(NextLine(), "Next=1");
    ini.CloseFile();
}

TEST_F(IniTest, SectionsByNameOrNext) {
    Open("[FIRST]\nA=1\n[Second]\n[third]\n");
    char sec[129] = "";
    ASSERT_EQ(ini.ReadSection(sec), 1);
    EXPECT_STREQ(sec, "FIRST");
    std::strcpy(sec, "THIRD");
    ASSERT_EQ(ini.ReadSection(sec), 1);
    // Second lies behind the cursor: not found, cursor kept.
    std::strcpy(sec, "second");
    EXPECT_EQ(ini.ReadSection(sec), 0);
    sec[0] = 0;
    EXPECT_EQ(ini.ReadSection(sec), 0);
    ini.Rewind();
    std::strcpy(sec, "second");
    EXPECT_EQ(ini.ReadSection(sec), 1);
    EXPECT_EQ(NextLine(), "");
    EXPECT_EQ(NextLine(), "[third]");
    ini.CloseFile();
}

TEST_F(IniTest, TypedReads) {
    Open("I=42\nF=2.5\nD=-1e3\nBAD=x1\n7\n0.25\n");
    int i = -1;
    float f = -1;
    double d = -1;
    EXPECT_EQ(ini.ReadInt("I", &i), 1);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(ini.ReadFloat("F", &f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(ini.ReadDouble("D", &d), 1);
    EXPECT_DOUBLE_EQ(d, -1000.0);
    EXPECT_EQ(ini.ReadInt("BAD", &i), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(ini.ReadNextInt(&i), 1);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(ini.ReadNextDouble(&d), 1);
    EXPECT_DOUBLE_EQ(d, 0.25);
    i = 5;
    EXPECT_EQ(ini.ReadInt("MISSING", &i), 0);
    EXPECT_EQ(i, 5);
    ini.CloseFile();
}

TEST_F(IniTest, PlainFileReadsAsTextWithoutCarriageReturns) {
    Open("a\r\nb\r\n\r\nc");
    EXPECT_EQ(NextLine(), "a");
    EXPECT_EQ(NextLine(), "b");
    EXPECT_EQ(NextLine(), "");
    EXPECT_EQ(NextLine(), "c");
    EXPECT_EQ(NextLine(), "");
    EXPECT_EQ(ini.IsScrambled(), 0);
    ini.CloseFile();
}

// Whole text: every line readable and ended, CR LF or LF. A cut in a line, a file without
// bytes, or a damaged file's random bytes (a zero among them, a lone lead byte, control
// bytes) are not.
TEST_F(IniTest, WholeTextIsEndedReadableLines) {
    struct Case {
        std::string bytes;
        bool whole;
    } cases[] = {
        {"[S]\r\nK=\xB3\xC9\r\n\r\nL=v\r\n", true},
        {"K=v\nL=w\n", true},
        {"K=v\nL=w", false},             // cut inside the last line
        {"K=v\nL=\xB3", false},          // cut inside a character
        {"K=v\n\x01\x9C\xFF=w\n", false},  // random bytes
        {std::string("K=v\nL\0w\n", 8), false},
        {"K=v\n\xB3\x20\n", false},      // a trail byte below GBK's range
        {"", false},
    };
    for (const auto& c : cases) {
        Open(c.bytes);
        EXPECT_EQ(ini.IsWholeText(), c.whole) << testing::PrintToString(c.bytes);
        ini.CloseFile();
    }
}

TEST(IniTwin, ScramblingIsABijectionThatUndoesItself) {
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    std::vector<unsigned char> scrambled = all;
    IniTwinScramble(scrambled.data(), scrambled.size());
    EXPECT_EQ(std::set<unsigned char>(scrambled.begin(), scrambled.end()).size(), 256u);
    for (unsigned char kept : {0x0A, 0x0D, 0xB3, 0xB4}) EXPECT_EQ(scrambled[kept], kept);
    EXPECT_EQ(scrambled['A'], 'A' ^ 0xB9);
    IniTwinScramble(scrambled.data(), scrambled.size());
    EXPECT_EQ(scrambled, all);
}

TEST_F(IniTest, MissingFileIsReadFromItsScrambledTwin) {
    // GBK text whose bytes include 0xB3 and 0xB4, and CR LF line ends that the twin keeps.
    const std::string text = "[S]\r\nName=\xB3\xC9\xB4\xF3\r\nK=v\r\n";
    std::string twin = text;
    IniTwinScramble(reinterpret_cast<unsigned char*>(twin.data()), twin.size());
    std::filesystem::create_directory("Data");
    WriteBytes("Data/list.gd", twin);

    ASSERT_EQ(ini.OpenFileRead("data\\LIST.INI"), 1);
    EXPECT_EQ(ini.IsScrambled(), 1);
    EXPECT_EQ(std::string(ini.GetBuffer(), static_cast<std::size_t>(ini.GetLength())), text);
    EXPECT_EQ(Value("name"), "\xB3\xC9\xB4\xF3");
    // One line end is taken per line: the LF of each CR LF pair reads as an empty line.
    EXPECT_EQ(NextLine(), "");
    EXPECT_EQ(NextLine(), "K=v");
    ini.CloseFile();
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_EQ(ini.GetMode(), -1);
}

TEST_F(IniTest, MissingFileAndTwinFail) {
    EXPECT_EQ(ini.OpenFileRead("nothing.ini"), 0);
    EXPECT_EQ(ini.GetMode(), -1);
    EXPECT_EQ(ini.GetBuffer(), nullptr);
    const std::string out = hl::DebugOutput();
    EXPECT_NE(out.find("CIniFile::OpenFileRead() Error (0) : Could not open file for read : <nothing.ini>\n"),
              std::string::npos);
    EXPECT_NE(out.find("<nothing.gd>"), std::string::npos);
}

// An empty or missing file is a fault of the data, not of the program: it is said in the
// debug output when the file is opened, and its reads find nothing without an assertion box.
TEST_F(IniTest, EmptyFileReportsAndFindsNothing) {
    Open("");
    char sec[129] = "";
    EXPECT_EQ(ini.ReadSection(sec), 0);
    EXPECT_EQ(Value("A"), "<none>");
    EXPECT_EQ(NextLine(), "");
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_NE(hl::DebugOutput().find("CIniFile::OpenFileRead() Error (1) : The file is empty : <"), std::string::npos);
    ini.CloseFile();
}

TEST_F(IniTest, ReadsWithoutAFileReturnNothing) {
    char value[16] = "#";
    EXPECT_EQ(ini.ReadLine("A", value, sizeof value), 0);
    EXPECT_STREQ(value, "");
    int i = 9;
    EXPECT_EQ(ini.ReadInt("A", &i), 0);
    EXPECT_EQ(ini.ReadNextInt(&i), 0);
    EXPECT_EQ(i, 9);
    char sec[129] = "";
    EXPECT_EQ(ini.ReadSection(sec), 0);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    ini.CloseFile();
    EXPECT_TRUE(Asserted("m_fp != NULL"));
}

// Reading a file opened for writing is the program's fault: the assertion box says so.
TEST_F(IniTest, ReadingAFileOpenedForWritingAsserts) {
    ASSERT_EQ(ini.OpenFileWrite("out.ini"), 1);
    char value[16] = "#";
    EXPECT_EQ(ini.ReadLine("A", value, sizeof value), 0);
    EXPECT_TRUE(Asserted("m_bRead != FALSE"));
    ini.CloseFile();
}

TEST_F(IniTest, WritesFormattedLines) {
    ASSERT_EQ(ini.OpenFileWrite("out.ini"), 1);
    ini.WriteSection("S");
    ini.WriteString("K", "v=w");
    ini.WriteInt("N", -5);
    ini.WriteFloat("F", 1.5f);
    ini.WriteExp("E", 2.5);
    ini.WriteNewLine();
    ini.CloseFile();
    EXPECT_EQ(ReadBytes("out.ini"), "[S]\nK=v=w\nN=-5\nF=1.500000\nE=2.500000e+00\n\n");

    // Writing while reading is refused.
    ASSERT_EQ(ini.OpenFileRead("OUT.INI"), 1);
    ini.WriteInt("X", 1);
    EXPECT_TRUE(Asserted("m_bRead == FALSE"));
    EXPECT_EQ(Value("k"), "v=w");
    ini.CloseFile();
    EXPECT_EQ(ReadBytes("out.ini"), "[S]\nK=v=w\nN=-5\nF=1.500000\nE=2.500000e+00\n\n");
}

TEST_F(IniTest, DestroyingAnOpenReaderReportsAndCloses) {
    WriteBytes("a.ini", "A=1\n");
    {
        CIniFile open;
        ASSERT_EQ(open.OpenFileRead("a.ini"), 1);
    }
    EXPECT_TRUE(Asserted("m_fp==NULL"));
}

}  // namespace

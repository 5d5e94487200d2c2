// INI files and their twins, scripts, the event file and the alias table, checked as the
// readers see them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "le.h"
#include "lib/event_writer.h"
#include "lib/ini_writer.h"
#include "lib/script_writer.h"

using namespace kt_test;

// Builds INI files, scripts, the event file and the alias table in memory and compares the bytes
// with the expected text or offsets. Two kinds have a scrambled form: the INI twin uses a fixed
// mapping that undoes itself, while a script carries its XOR key in the header, and both leave CR
// and LF in place so that lines can still be found. The refusal tests give the builders text that
// would break a line, overrun a limit or clash with another entry, and expect
// std::invalid_argument.
TEST(Ini, SectionsAndKeysInGivenOrderWithRepeats) {
    kt::IniDoc ini;
    // A section with an empty name writes no heading, so its keys stand at the top of the file.
    ini.Add("").Add("Top", "1");
    ini.Add("Menu").Add("Title", "标题").Add("F", "a").Add("F", "b=c");
    ini.Add("Next").Add("Num", -12);
    EXPECT_EQ(AsString(kt::MakeIni(ini)), "Top=1\n[Menu]\nTitle=标题\nF=a\nF=b=c\n[Next]\nNum=-12\n");
    ini.crlf = true;
    // Fourteen characters take in two line ends: "Top=1" with CR LF is 7, and "[Menu]" with CR is
    // 7 more.
    EXPECT_EQ(AsString(kt::MakeIni(ini)).substr(0, 14), "Top=1\r\n[Menu]\r");
}

TEST(Ini, RefusesLinesTheReaderWouldSplitOrMiss) {
    // Each pair breaks one rule. Written out, the key "k=1" would give "k=1=v", which reads back
    // as key k with value "1=v", since the first equals sign divides the line.
    const std::pair<std::string, std::pair<std::string, std::string>> bad[] = {
        {"A]B", {"k", "v"}},
        {std::string(129, 's'), {"k", "v"}},
        {"S", {"k=1", "v"}},
        {"S", {"", "v"}},
        {"S", {"k", "two\nlines"}},
        {"S", {"k", "cr\r"}},
    };
    for (const auto& [sec, kv] : bad) {
        kt::IniDoc ini;
        ini.Add(sec).Add(kv.first, kv.second);
        EXPECT_THROW(kt::MakeIni(ini), std::invalid_argument) << sec.substr(0, 8) << " " << kv.first;
    }
}

TEST(IniTwin, ScramblesAllButLineEndsAndTheirImages) {
    const kt::Bytes text = {'A', 0x0A, 0x0D, 0xB3, 0xB4, 0x00, 0xB9, 0xFF, 0xC4};
    const kt::Bytes twin = kt::ScrambleIniTwin(text);
    // Bytes are XORed with 0xB9 except four that stay as they are. 0x0A and 0x0D are the line
    // ends; 0xB3 and 0xB4 are their images (0x0A ^ 0xB9 = 0xB3), which would otherwise turn into
    // line ends.
    const kt::Bytes expected = {'A' ^ 0xB9, 0x0A, 0x0D, 0xB3, 0xB4, 0xB9, 0x00, 0xFF ^ 0xB9, 0xC4 ^ 0xB9};
    EXPECT_EQ(twin, expected);
    EXPECT_EQ(kt::ScrambleIniTwin(twin), text);

    // Every byte value survives the round trip: the mapping is a bijection.
    kt::Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const kt::Bytes scrambled = kt::ScrambleIniTwin(all);
    EXPECT_EQ(kt::ScrambleIniTwin(scrambled), all);
    std::vector<bool> seen(256);
    for (std::uint8_t b : scrambled) seen[b] = true;
    // 256 different outputs for 256 inputs: no two bytes share an image.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
}

TEST(IniTwin, NameIsCutAtTheFirstDot) {
    EXPECT_EQ(kt::IniTwinName("Pictures\\QEL_Menu.INI"), "Pictures\\QEL_Menu.gd");
    // The first dot of the whole path counts, even one in a folder name, so the rest of the path
    // is lost.
    EXPECT_EQ(kt::IniTwinName("a.b\\c.ini"), "a.gd");
    EXPECT_EQ(kt::IniTwinName("noext"), "noext.gd");
}

TEST(Script, PlainLinesEndedAndCounted) {
    kt::ScriptDesc scr;
    scr.lines = {"// c", ":L", "Goto(L)"};
    EXPECT_EQ(AsString(kt::MakeScript(scr)), "// c\r\n:L\r\nGoto(L)\r\n");
    scr.crlf = false;
    EXPECT_EQ(AsString(kt::MakeScript(scr)), "// c\n:L\nGoto(L)\n");
    EXPECT_TRUE(kt::MakeScript({}).empty());
}

TEST(Script, LimitsOfTheLineTable) {
    kt::ScriptDesc scr;
    scr.lines.assign(1023, "x");  // 1,023 line feeds: 1,024 physical lines for the reader
    EXPECT_NO_THROW(kt::MakeScript(scr));
    EXPECT_NO_THROW(kt::MakeScrambledScript(scr));
    // One more line passes the limit of the reader's table, which also counts the empty piece
    // after the last line feed.
    scr.lines.push_back("x");
    EXPECT_THROW(kt::MakeScript(scr), std::invalid_argument);

    kt::ScriptDesc longLine;
    longLine.lines = {std::string(1023, 'a')};
    EXPECT_NO_THROW(kt::MakeScript(longLine));
    longLine.lines[0].push_back('a');
    EXPECT_THROW(kt::MakeScript(longLine), std::invalid_argument);
    // An embedded line feed would add a line that the count does not know of.
    EXPECT_THROW(kt::MakeScript({{"a\nb"}}), std::invalid_argument);
}

TEST(Script, ScrambledHeaderAndLines) {
    kt::ScriptDesc scr;
    scr.lines = {"Talk(你好)", "", "Sleep(10)"};
    scr.key = 0x21;
    const kt::Bytes f = kt::MakeScrambledScript(scr);
    ASSERT_GT(f.size(), 88u);
    EXPECT_EQ(Text(f, 0, 80), "RPG Script file");
    EXPECT_EQ(I32(f, 80), 0x21);
    // The empty line counts too. The header is 80 bytes of text, the key and this count, so the
    // body starts at 88.
    EXPECT_EQ(I32(f, 84), 3);
    // Unscramble as the reader does: XOR every byte but CR and LF, split at CR LF.
    std::string body;
    for (std::size_t i = 88; i < f.size(); ++i)
        body.push_back(static_cast<char>(f[i] == 13 || f[i] == 10 ? f[i] : f[i] ^ 0x21));
    EXPECT_EQ(body, "Talk(你好)\r\n\r\nSleep(10)\r\n");
}

TEST(Script, KeyNeverTurnsTextIntoLineBreaks) {
    // The text uses 'P' (0x50): keys 0x5A and 0x5D would map it to LF or CR.
    kt::ScriptDesc scr;
    // Between them these three characters rule out four keys, 0x50, 0x57, 0x5A and 0x5D: each
    // would turn one of them into NUL, LF or CR. 'Z' ^ 0x50, for example, is 0x0A.
    scr.lines = {"PZ]"};
    const std::uint8_t key = kt::ScriptKey(scr);
    for (char c : scr.lines[0]) {
        const std::uint8_t b = static_cast<std::uint8_t>(c) ^ key;
        EXPECT_NE(b, 10);
        EXPECT_NE(b, 13);
        EXPECT_NE(b, 0);
    }
    // A key set by hand is checked as well, not replaced by a suitable one.
    scr.key = 0x5A;
    EXPECT_THROW(kt::MakeScrambledScript(scr), std::invalid_argument);

    // An empty script still makes a file the reader recognises as scrambled.
    const kt::Bytes empty = kt::MakeScrambledScript({});
    EXPECT_GT(empty.size(), 88u);
    // The count is 1, not 0, and at least one byte follows the 88-byte header.
    EXPECT_EQ(I32(empty, 84), 1);
}

TEST(EventFile, SectionsInTheOrderTheReaderDemands) {
    kt::EventFileDesc eve;
    eve.events.push_back({"Door", 3, 1, {"ScriptCmd Talk(1)", "RunScriptFile Script\\Door.scr"}});
    eve.events.push_back({"Empty", 4, 0, {}});
    EXPECT_EQ(AsString(kt::MakeEventFile(eve)),
              "[COMMANDLIST]\n[EVENTCOUNT]\nEVENTCOUNT=2\n"
              "[Door]\nID=3\nHITTYPE=1\nFUNCTIONCOUNT=2\n"
              "FUNCTION=ScriptCmd Talk(1)\nFUNCTION=RunScriptFile Script\\Door.scr\n"
              "[Empty]\nID=4\nHITTYPE=0\nFUNCTIONCOUNT=0\n");

    // In turn: no name, a function of 256 bytes, square brackets inside a function, and "door",
    // which differs from the existing "Door" only in case.
    for (const kt::EventDesc& bad : {kt::EventDesc{"", 0, 0, {}}, kt::EventDesc{"X", 0, 0, {std::string(256, 'f')}},
                                     kt::EventDesc{"Y", 0, 0, {"ScriptCmd Talk([1])"}},
                                     kt::EventDesc{"door", 0, 0, {}}}) {
        kt::EventFileDesc e = eve;
        e.events.push_back(bad);
        EXPECT_THROW(kt::MakeEventFile(e), std::invalid_argument);
    }
}

TEST(AliasTable, CountAndRecordsOf768Bytes) {
    const kt::Bytes f = kt::MakeAliasTable({{"A", "B"}, {"B", "C"}, {"门", "开"}});
    // A 4-byte count and 3 * 768 bytes. A record is two strings of 256 bytes, then 256 bytes that
    // stay zero.
    ASSERT_EQ(f.size(), 2308u);
    EXPECT_EQ(I32(f, 0), 3);
    EXPECT_EQ(Text(f, 4, 256), "A");
    EXPECT_EQ(Text(f, 4 + 256, 256), "B");
    EXPECT_EQ(Text(f, 4 + 768 * 2, 256), "门");
    EXPECT_EQ(Text(f, 4 + 768 * 2 + 256, 256), "开");
    for (std::size_t i = 4 + 512; i < 4 + 768; ++i) ASSERT_EQ(f[i], 0);
    EXPECT_THROW(kt::MakeAliasTable(std::vector<kt::AliasDesc>(257, {"a", "b"})), std::invalid_argument);
}

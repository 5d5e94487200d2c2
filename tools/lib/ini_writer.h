// INI files as the game's forward-searching reader sees them, and their scrambled ".gd"
// twins.
//
//   kt::IniDoc ini;
//   auto& s = ini.Add("Title");
//   s.Add("Background", "menu\\bk.bmp");
//   s.Add("X", 12);
//   kt::WriteIni("data/Pictures/QEL_Menu.INI", ini);
//   kt::WriteIniTwin("data/Pictures/QEL_Menu.gd", ini);   // the scrambled twin
//
// The reader finds a key by searching forward from its cursor over the rest of the file,
// whatever section it is in, so sections and keys are written exactly in the order given
// and a key may repeat (its values are then read one after another). Lines are
// "[name]" and "key=value" with nothing trimmed or quoted.
//
// Two habits of that reader to keep in mind when choosing values: the text between two
// "=" of a value is compared as a key too (so "A=x=y" also answers a search for "x"), and
// a "[" ... "]" in a value is taken for a section header by a scan for the next section.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"

namespace kt {

struct IniSection {
    std::string name;  // empty: the keys stand before any section header
    std::vector<std::pair<std::string, std::string>> keys;

    IniSection& Add(std::string key, std::string value);
    IniSection& Add(std::string key, const char* value) { return Add(std::move(key), std::string(value)); }
    IniSection& Add(std::string key, std::int64_t value);
    IniSection& Add(std::string key, int value) { return Add(std::move(key), static_cast<std::int64_t>(value)); }
};

struct IniDoc {
    std::vector<IniSection> sections;
    bool crlf = false;  // line ends: "\n" (as the game writes) or "\r\n"

    IniSection& Add(std::string sectionName);
};

// The text of the file. Refuses a section name with "[", "]", a line break or more than
// 128 bytes (the reader's name buffer), a key with "=" or a line break, and a value with a
// line break.
Bytes MakeIni(const IniDoc& doc);
bool WriteIni(const std::string& hostPath, const IniDoc& doc);

// The ".gd" twin of a text: every byte but 0x0A, 0x0D, 0xB3 and 0xB4 XORed with 0xB9, a
// mapping that is its own inverse and keeps line ends where they were.
Bytes MakeIniTwin(const IniDoc& doc);
Bytes ScrambleIniTwin(const Bytes& text);
bool WriteIniTwin(const std::string& hostPath, const IniDoc& doc);

// The twin's name as the reader builds it: the name up to its first "." (anywhere in
// the path), then ".gd".
std::string IniTwinName(const std::string& iniName);

}  // namespace kt

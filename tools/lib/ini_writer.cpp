/*
 * Builds INI text from an ordered list of sections and can scramble it into its twin. Each section
 * is checked just before its text is appended, and writing to disk comes last, so a refused entry
 * throws before the file is touched. Repeated sections and keys are neither merged nor sorted.
 */
#include "lib/ini_writer.h"

#include <stdexcept>

#include "tools/zeinifile.h"

namespace kt {

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// An empty name passes, and so does one of exactly 128 bytes. Values may be empty or hold "=", but
// keys may not.
void CheckSection(const IniSection& sec) {
    if (sec.name.size() > 128 || sec.name.find_first_of("[]\r\n") != std::string::npos ||
        sec.name.find('\0') != std::string::npos)
        throw std::invalid_argument("INI section name \"" + sec.name + "\" is not usable");
    for (const auto& [key, value] : sec.keys) {
        if (key.empty() || key.find_first_of("=\r\n") != std::string::npos || key.find('\0') != std::string::npos)
            throw std::invalid_argument("INI key \"" + key + "\" is not usable");
        if (HasLineBreak(value) || value.find('\0') != std::string::npos)
            throw std::invalid_argument("INI value of key \"" + key + "\" holds a line break or NUL");
    }
}

// The text's bytes as they are (GBK), never converted char by char.
void Append(Bytes& out, const std::string& s) { ByteSink(out).Raw(s.data(), s.size()); }

}  // namespace

IniSection& IniSection::Add(std::string key, std::string value) {
    keys.emplace_back(std::move(key), std::move(value));
    return *this;
}

IniSection& IniSection::Add(std::string key, std::int64_t value) {
    return Add(std::move(key), std::to_string(value));
}

// The reference points into the vector, so a later Add on the document can invalidate it: fill one
// section before adding the next.
IniSection& IniDoc::Add(std::string sectionName) {
    sections.push_back({std::move(sectionName), {}});
    return sections.back();
}

Bytes MakeIni(const IniDoc& doc) {
    const std::string eol = doc.crlf ? "\r\n" : "\n";
    Bytes out;
    for (const IniSection& sec : doc.sections) {
        CheckSection(sec);
        // Without a header line, the keys of an unnamed section that follows a named one read as
        // part of that one.
        if (!sec.name.empty()) Append(out, "[" + sec.name + "]" + eol);
        for (const auto& [key, value] : sec.keys) Append(out, key + "=" + value + eol);
    }
    return out;
}

bool WriteIni(const std::string& hostPath, const IniDoc& doc) { return WriteFile(hostPath, MakeIni(doc)); }

// The engine's reader unscrambles with the same function, so writer and reader cannot drift.
Bytes ScrambleIniTwin(const Bytes& text) {
    Bytes out(text);
    IniTwinScramble(out.data(), out.size());
    return out;
}

Bytes MakeIniTwin(const IniDoc& doc) { return ScrambleIniTwin(MakeIni(doc)); }

bool WriteIniTwin(const std::string& hostPath, const IniDoc& doc) {
    return WriteFile(hostPath, MakeIniTwin(doc));
}

// "menu.v2.ini" becomes "menu.gd"; a name without a dot is kept whole, so "menu" also gives
// "menu.gd".
std::string IniTwinName(const std::string& iniName) {
    return iniName.substr(0, iniName.find('.')) + ".gd";
}

}  // namespace kt

// Description files that the commands take: UTF-8 text of "[section]" headers and
// "key=value" lines, in order, keys repeatable. Blank lines and lines starting with "#"
// are skipped; blanks around names and values are trimmed. Text is handed on as GBK,
// the game's encoding.
//
//   [PressStart]
//   fps=8
//   frame=press0.bmp 10 4
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kt {

struct DescSection {
    std::string name;  // GBK; empty for keys before the first header
    std::vector<std::pair<std::string, std::string>> keys;  // GBK
    int line = 0;      // of the header, for messages

    // The last value of a key, or `fallback`.
    std::string Get(const std::string& key, const std::string& fallback = "") const;
    bool Has(const std::string& key) const;
    // An integer (decimal or 0x hexadecimal); throws naming the key when it is not one.
    std::int64_t GetInt(const std::string& key, std::int64_t fallback) const;
    // Every value of a repeated key, in order.
    std::vector<std::string> All(const std::string& key) const;
    // "[name] (line n)", for messages.
    std::string Where() const;
    // Throws naming the section and the key when a key is not among the known ones.
    void OnlyKeys(std::initializer_list<const char*> known) const;
};

// Throws std::invalid_argument naming the line of anything that is neither a header nor
// a key line.
std::vector<DescSection> ParseDesc(const std::string& utf8Text);
std::vector<DescSection> LoadDescFile(const std::string& hostPath);

// UTF-8 text as GBK; throws std::invalid_argument naming `what` when the text is not
// UTF-8 or holds a character GBK has no form for (the converter would put "?" there).
std::string ToGbkText(const std::string& utf8, const std::string& what);

// Helpers for values: an integer, and a list split at commas or blanks.
std::int64_t ParseInt(const std::string& text, const std::string& what);
// A signed 32-bit number: above 2,147,483,647 is refused rather than wrapped.
std::int32_t ParseInt32(const std::string& text, const std::string& what);
// A number of 0 to 255 (a colour channel, a key byte); a larger one is refused, not cut.
std::uint8_t ParseByte(const std::string& text, const std::string& what);
std::vector<std::string> SplitList(const std::string& text);

}  // namespace kt

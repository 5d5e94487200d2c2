/*
 * Writes script lines as plain text or as a scrambled file with a header. Both makers run
 * CheckLines first, so line breaks in the output come only from the line ends they add. The
 * scrambled path then asks ScriptKey for a key under which no text byte turns into CR, LF or NUL,
 * and XORs the text with it.
 */
#include "lib/script_writer.h"

#include <array>
#include <stdexcept>

namespace kt {

namespace {

void CheckLines(const ScriptDesc& script) {
    // A plain file with n ended lines has n line feeds, which the reader counts as n + 1
    // physical lines; the scrambled header counts exactly n.
    if (script.lines.size() + 1 > kScriptMaxLines)
        throw std::invalid_argument("script holds more than " + std::to_string(kScriptMaxLines - 1) + " lines");
    for (const std::string& line : script.lines) {
        if (line.size() > kScriptMaxLineBytes)
            throw std::invalid_argument("script line longer than 1023 bytes: " + line.substr(0, 40));
        // The explicit length of 3 keeps the NUL in the search set; without it the string would
        // end before it.
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            throw std::invalid_argument("script line holds a line break or NUL: " + line.substr(0, 40));
    }
}

// A byte b turns into LF when b equals key ^ 0x0A, into CR when it equals key ^ 0x0D, and into NUL
// when it equals the key. Key 0x5A therefore rules out the letters P, W and Z.
bool KeyCarries(std::uint8_t key, const std::array<bool, 256>& used) {
    return !used[key ^ 0x0A] && !used[key ^ 0x0D] && !used[key];
}

}  // namespace

Bytes MakeScript(const ScriptDesc& script) {
    CheckLines(script);
    const std::string eol = script.crlf ? "\r\n" : "\n";
    Bytes out;
    ByteSink sink(out);
    for (const std::string& line : script.lines) {
        sink.Raw(line.data(), line.size());
        sink.Raw(eol.data(), eol.size());
    }
    return out;
}

bool WriteScript(const std::string& hostPath, const ScriptDesc& script) {
    return WriteFile(hostPath, MakeScript(script));
}

std::uint8_t ScriptKey(const ScriptDesc& script) {
    std::array<bool, 256> used{};
    for (const std::string& line : script.lines)
        for (char c : line) used[static_cast<std::uint8_t>(c)] = true;
    if (script.key) {
        if (!KeyCarries(*script.key, used))
            throw std::invalid_argument("script key " + std::to_string(*script.key) +
                                        " would turn a byte of the text into a line break or NUL");
        return *script.key;
    }
    // Tries all 256 keys, wrapping from 0xFF to 0. The text "Play" holds a P, so 0x5A fails and
    // 0x5B is taken. Key 0 suits any lines that passed CheckLines, so MakeScrambledScript always
    // gets a key here.
    for (unsigned k = 0x5A; k < 0x5A + 256; ++k) {
        const auto key = static_cast<std::uint8_t>(k);
        if (KeyCarries(key, used)) return key;
    }
    throw std::invalid_argument("no script key can carry this text");
}

Bytes MakeScrambledScript(const ScriptDesc& script) {
    CheckLines(script);
    const std::uint8_t key = ScriptKey(script);
    Bytes out;
    ByteSink s(out);
    s.FixedText("RPG Script file", 80, "magic");
    s.U32(key);
    // A file of only the header would be taken for plain text, so an empty script still
    // carries one (empty) line.
    static const std::vector<std::string> kEmpty{std::string()};
    const std::vector<std::string>& lines = script.lines.empty() ? kEmpty : script.lines;
    s.U32(static_cast<std::uint32_t>(lines.size()));
    for (const std::string& line : lines) {
        // Only the text is XORed; the line ends below stay as they are, because the reader does
        // not unscramble them.
        for (char c : line) s.U8(static_cast<std::uint8_t>(c) ^ key);
        s.U8('\r');
        s.U8('\n');
    }
    return out;
}

bool WriteScrambledScript(const std::string& hostPath, const ScriptDesc& script) {
    return WriteFile(hostPath, MakeScrambledScript(script));
}

}  // namespace kt

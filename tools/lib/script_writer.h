// Script files (Script\*.scr): plain text command lines, or the scrambled variant with
// an 88-byte header.
//
//   kt::ScriptDesc scr;
//   scr.lines = {"// intro", ":Start", "PlayMusic(music\\title.mp3)", "Goto(Start)"};
//   kt::WriteScript("data/Script/Title.scr", scr);             // plain text
//   kt::WriteScrambledScript("data/Script/Title.scr", scr);    // scrambled variant
//
// Plain files hold the lines joined by CR LF (or LF), each line ended. Scrambled files:
//   0    80   "RPG Script file", NUL-padded
//   80   4    key (only its low byte is used)
//   84   4    line count
//   88   the lines, each ended by CR LF; every byte but CR and LF XORed with the key's
//        low byte.
// The reader leaves CR and LF alone when it unscrambles, so a text byte that the key
// would turn into CR or LF (or NUL) could not survive: the writer picks a key that maps
// no byte of the text there, and refuses a given key that would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace kt {

inline constexpr std::size_t kScriptHeaderSize = 88;
inline constexpr std::size_t kScriptMaxLines = 1024;   // physical lines, comments included
inline constexpr std::size_t kScriptMaxLineBytes = 1023;

struct ScriptDesc {
    std::vector<std::string> lines;  // GBK; no line breaks; at most 1,023 bytes each
    bool crlf = true;                // plain files only: "\r\n" or "\n" line ends
    std::optional<std::uint8_t> key; // scrambled files only: chosen by the writer if unset
};

Bytes MakeScript(const ScriptDesc& script);
bool WriteScript(const std::string& hostPath, const ScriptDesc& script);

Bytes MakeScrambledScript(const ScriptDesc& script);
bool WriteScrambledScript(const std::string& hostPath, const ScriptDesc& script);

// The key a scrambled file of this script would use (the given one, checked, or the
// first usable one); throws when no key can carry the text.
std::uint8_t ScriptKey(const ScriptDesc& script);

}  // namespace kt

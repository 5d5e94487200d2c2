// The event file (Misc\QEL.EVE, an INI file) and the saved alias table that goes with a
// saved game.
//
//   kt::EventFileDesc eve;
//   eve.events.push_back({"OpenDoor", 1, 0, {"ScriptCmd PlaySound(door.wav)",
//                                             "RunScriptFile Script\\Door.scr"}});
//   kt::WriteEventFile("data/Misc/QEL.EVE", eve);
//
// The event file is written in the one order its reader accepts:
//   [COMMANDLIST]
//   [EVENTCOUNT]
//   EVENTCOUNT=<n>
//   then per event: [<name>], ID=, HITTYPE=, FUNCTIONCOUNT=<lines>, one FUNCTION= a line.
//
// Alias table (binary, little-endian): int32 count n, then n records of 768 bytes:
// name 256, value 256, 256 reserved zero bytes. Size 4 + 768 * n.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "lib/ini_writer.h"

namespace kt {

inline constexpr std::size_t kAliasRecordSize = 768;
inline constexpr std::size_t kEventLineMax = 255;

struct EventDesc {
    std::string name;        // section name; unique without regard to case
    std::int32_t id = 0;
    std::int32_t hitType = 0;
    std::vector<std::string> functions;  // command lines, at most 255 bytes, no "[" or "]" byte
};

struct EventFileDesc {
    std::vector<EventDesc> events;
    bool crlf = false;
};

IniDoc EventFileIni(const EventFileDesc& eve);
Bytes MakeEventFile(const EventFileDesc& eve);
bool WriteEventFile(const std::string& hostPath, const EventFileDesc& eve);

struct AliasDesc {
    std::string name;   // at most 255 bytes
    std::string value;  // at most 255 bytes
};

Bytes MakeAliasTable(const std::vector<AliasDesc>& aliases);  // at most 256 aliases
bool WriteAliasTable(const std::string& hostPath, const std::vector<AliasDesc>& aliases);

}  // namespace kt

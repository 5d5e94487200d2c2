/*
 * Builds the event INI file and the binary alias table from plain descriptions. EventFileIni
 * checks each event while adding it, so a bad one throws and the half-built document is discarded.
 * The Make functions return bytes, and the Write functions pass those to the disk and return false
 * when that fails.
 */
#include "lib/event_writer.h"

#include <stdexcept>

#include "tools/zestring.h"

namespace kt {

IniDoc EventFileIni(const EventFileDesc& eve) {
    IniDoc ini;
    ini.crlf = eve.crlf;
    ini.Add("COMMANDLIST");
    ini.Add("EVENTCOUNT").Add("EVENTCOUNT", static_cast<std::int64_t>(eve.events.size()));
    for (std::size_t i = 0; i < eve.events.size(); ++i) {
        const EventDesc& e = eve.events[i];
        if (e.name.empty()) throw std::invalid_argument("event without a name");
        // Comparing with the earlier events alone tests each pair once; "OpenDoor" followed by
        // "OPENDOOR" is refused.
        for (std::size_t j = 0; j < i; ++j)
            // The runner finds an event by this comparison, so it decides what counts as twice.
            if (StrSameNoCase(eve.events[j].name.c_str(), e.name.c_str()))
                throw std::invalid_argument("event " + e.name + " is named twice");
        IniSection& sec = ini.Add(e.name);
        // The count stands before the lines it counts. It holds because the loop below adds one
        // FUNCTION line for each command or throws.
        sec.Add("ID", e.id).Add("HITTYPE", e.hitType).Add("FUNCTIONCOUNT", static_cast<std::int64_t>(e.functions.size()));
        for (const std::string& f : e.functions) {
            if (f.size() > kEventLineMax)
                throw std::invalid_argument("event " + e.name + " has a command line longer than 255 bytes");
            if (f.empty()) throw std::invalid_argument("event " + e.name + " has an empty command line");
            // The runner skips the other events by scanning for the next "[...]": a bracket
            // byte in a command line (also a GBK trail byte) would end the scan there.
            if (f.find_first_of("[]") != std::string::npos)
                throw std::invalid_argument("event " + e.name + " has a command line with a bracket byte");
            sec.Add("FUNCTION", f);
        }
    }
    return ini;
}

Bytes MakeEventFile(const EventFileDesc& eve) { return MakeIni(EventFileIni(eve)); }

bool WriteEventFile(const std::string& hostPath, const EventFileDesc& eve) {
    return WriteFile(hostPath, MakeEventFile(eve));
}

Bytes MakeAliasTable(const std::vector<AliasDesc>& aliases) {
    if (aliases.size() > 256) throw std::invalid_argument("the alias table holds at most 256 aliases");
    Bytes out;
    ByteSink s(out);
    s.I32(static_cast<std::int32_t>(aliases.size()));
    for (const AliasDesc& a : aliases) {
        // The name must not be empty, but an empty value is accepted.
        if (a.name.empty()) throw std::invalid_argument("alias without a name");
        s.FixedText(a.name, 256, "alias name");
        s.FixedText(a.value, 256, "alias value");
        // Completes the record: 256 + 256 + 256 = 768 bytes, so three aliases make 4 + 3 * 768 =
        // 2308 bytes.
        s.Zeros(256);
    }
    return out;
}

bool WriteAliasTable(const std::string& hostPath, const std::vector<AliasDesc>& aliases) {
    return WriteFile(hostPath, MakeAliasTable(aliases));
}

}  // namespace kt

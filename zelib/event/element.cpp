/*
 * Runs named sections of an event file as small scripts and keeps the two tables they work with,
 * actions and aliases. EVE_RunSection goes through ScanEvents, which resolves aliases on the
 * section name, walks the file to that event and hands each FUNCTION line to EVE_Action; the
 * handler found there may be EVE_RunSection_f, which enters ScanEvents again. That recursion is
 * bounded by two file-level counters. The last error text is shared by all scans, and the alias
 * table can be written to and read from a binary stream. EVE_CMDInit has to come first, as it
 * registers the built-in commands and names the file that "runsection" reads.
 */
#include "event/element.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tools/zeinifile.h"
#include "tools/zestring.h"

// constinit requires constant initialization, so both tables are ready before any constructor of a
// global object in the program runs and could register an action.
constinit CContainer<ER_Action, 256> g_CurrentAction;
constinit CContainer<CMD_Struct, 256> g_CurrentCmd;

namespace {

constexpr std::size_t kRecordSize = sizeof(CMD_Struct);
constexpr DWORD kTableSize = 256;
// A section that runs itself (directly or through others) would otherwise recurse until
// the stack is gone.
constexpr int kMaxRunDepth = 32;
// A section that runs itself twice or more would, within the depth limit, still start
// billions of sections: one run of an event starts at most this many nested ones.
constexpr int kMaxNestedRuns = 256;

char g_szEventFile[256];
char g_szLastError[256];
int g_nRunDepth = 0;
int g_nNestedRuns = 0;  // sections started below the outermost run

// The destination must hold 256 bytes, since strncpy fills what the source leaves of the first 255
// with zeros. Null becomes the empty string and longer text is cut to 255 characters. The zero
// fill also keeps remains of a longer old value out of the saved table.
void CopyName(char* dst, const char* src) {
    std::strncpy(dst, src != nullptr ? src : "", 255);
    dst[255] = 0;
}

// The attribute makes the compiler check the arguments against the format, and it stands on a
// separate declaration because GCC does not take it there on a definition.
void SetEventError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void SetEventError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(g_szLastError, sizeof g_szLastError, fmt, args);
    va_end(args);
    OutputDebugStringA(g_szLastError);
}

// First used alias slot named `name`, skipping slot `except`; -1 when none.
int FindAlias(const char* name, int except) {
    // The scan runs upward, so when a name sits in two slots, as can happen after EVE_LoadEvent,
    // the lower slot wins.
    for (DWORD i = 0; i < kTableSize; ++i) {
        const CMD_Struct* cmd = g_CurrentCmd.GetPtr(i);
        if (cmd != nullptr && static_cast<int>(i) != except && StrSameNoCase(cmd->szName, name))
            return static_cast<int>(i);
    }
    return -1;
}

// At most three substitutions, each skipping the alias just used, so cycles end.
void ResolveAliases(char* name) {
    // With a->b and b->c, "a" becomes "b", then "c", and the third step finds nothing. With the
    // cycle a->b, b->a it goes b, a, b and stops there after three steps. An alias of a name to
    // itself ends after one step, because its own slot is skipped.
    int previous = -1;
    for (int step = 0; step < 3; ++step) {
        int found = FindAlias(name, previous);
        if (found < 0) return;
        CopyName(name, g_CurrentCmd.GetPtr(static_cast<DWORD>(found))->szValue);
        previous = found;
    }
}

enum class ScanResult { Error, NotFound, Found };

// Walks the event file to the named event; runs its FUNCTION lines or only reports its
// HITTYPE. Every failure leaves its text in the last error and the file closed.
ScanResult ScanEvents(const char* file, const char* section, bool run, int* hitType) {
    // The text is cleared on entry, so after a scan it tells of that scan. A nested scan clears it
    // too, and an outer run can therefore succeed while the text of a failed nested one is still
    // there.
    g_szLastError[0] = 0;
    char name[256];
    CopyName(name, section);
    ResolveAliases(name);

    // Depth 0 is the outermost run, so depths 0 to 31 may run and a scan begun at depth 32 is
    // refused. This stands before the file is opened, which keeps the number of files open at once
    // bounded as well.
    if (g_nRunDepth >= kMaxRunDepth) {
        SetEventError("RunSection () Too deeply nested :   File Name <%s>   Section Name <%s>\n", file, name);
        return ScanResult::Error;
    }
    // The count starts afresh with each outermost scan. The 256th nested scan still runs and the
    // 257th is refused, as are those after it until the outermost run ends. EVE_GetSectionType
    // called from a handler counts too, since it comes through here.
    if (g_nRunDepth == 0) {
        g_nNestedRuns = 0;
    } else if (++g_nNestedRuns > kMaxNestedRuns) {
        SetEventError("RunSection () Too many nested runs :   File Name <%s>   Section Name <%s>\n", file, name);
        return ScanResult::Error;
    }

    // Each level reads through its own reader object, so a nested run of the same file does not
    // share the reader of the outer one, which goes on with its next FUNCTION line.
    CIniFile ini;
    if (!ini.OpenFileRead(file)) {
        SetEventError("RunSection () Open File Error : %s\n", file);
        return ScanResult::Error;
    }
    // Common exit for errors met after the file is open: it writes the text, closes the file and
    // yields Error. A null key picks the formats with two names, so format and key must be passed
    // to match.
    auto fail = [&](const char* fmt, const char* sec, const char* key) {
        if (key != nullptr)
            SetEventError(fmt, file, sec, key);
        else
            SetEventError(fmt, file, sec);
        ini.CloseFile();
        return ScanResult::Error;
    };
    const char* readSectionError = "RunSection () Read Section Error :   File Name <%s>   Section Name <%s>\n";
    const char* formatError = "RunSection () Unknown File format :   File Name <%s>   Section Name <%s>\n";
    const char* dataError =
        "RunSection () Read Section Data Error :   File Name <%s>   Section Name <%s> Key Name <%s>\n";

    char sec[129];
    // Both header sections must come first and in this order. They are compared by strcmp and so
    // in exact case, unlike event names.
    for (const char* expected : {"COMMANDLIST", "EVENTCOUNT"}) {
        sec[0] = 0;
        if (!ini.ReadSection(sec)) return fail(readSectionError, sec, nullptr);
        if (std::strcmp(sec, expected) != 0) return fail(formatError, sec, nullptr);
    }
    int eventCount = 0;
    if (!ini.ReadInt("EVENTCOUNT", &eventCount)) return fail(dataError, sec, "EVENTCOUNT");

    // The three values are read before the name is compared, so a damaged event ahead of the
    // wanted one already ends the scan with an error. If two events share a name, the first is
    // taken. A count of 0 or below falls through to NotFound.
    for (int event = 0; event < eventCount; ++event) {
        sec[0] = 0;
        if (!ini.ReadSection(sec)) return fail(readSectionError, sec, nullptr);
        int id = 0, type = 0, functionCount = 0;
        if (!ini.ReadInt("ID", &id)) return fail(dataError, sec, "ID");
        if (!ini.ReadInt("HITTYPE", &type)) return fail(dataError, sec, "HITTYPE");
        if (!ini.ReadInt("FUNCTIONCOUNT", &functionCount)) return fail(dataError, sec, "FUNCTIONCOUNT");
        if (!StrSameNoCase(sec, name)) continue;

        // hitType must not be null when run is false; EVE_RunSection may pass null because it
        // never gets here.
        if (!run) {
            *hitType = type;
            ini.CloseFile();
            return ScanResult::Found;
        }
        // Lines run as they are read, so when a later line is missing the ones before it have
        // already taken effect. A count of 0 runs nothing and still reports Found.
        for (int i = 0; i < functionCount; ++i) {
            char line[256];
            if (!ini.ReadLine("FUNCTION", line, sizeof line))
                return fail("Run Section () Read Section Data Error :   File Name <%s>   Section Name <%s> Key Name "
                            "<%s>\n",
                            sec, "FUNCTION");
            // The depth is raised just around the handler, which is how a scan started from inside
            // it knows that it is nested. EVE_Action's result is not looked at: a line with an
            // unknown command is passed over and the section goes on.
            ++g_nRunDepth;
            EVE_Action(line);
            --g_nRunDepth;
        }
        ini.CloseFile();
        return ScanResult::Found;
    }
    ini.CloseFile();
    SetEventError("Run Section () Error : Function not found <%s>", name);
    return ScanResult::NotFound;
}

// Writes the low byte first whatever the machine's own order, so 256 is stored as 00 01 00 00. The
// shifts work on the unsigned value to stay clear of sign effects.
void PutInt32(unsigned char* out, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Inverse of PutInt32. A set top bit gives a negative number, which EVE_LoadEvent refuses as a
// count.
std::int32_t GetInt32(const unsigned char* in) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// ================================================================ actions

void EVE_AddAction(const char* name, ER_Handler handler) {
    // This check lets EVE_CMDInit be called again after EVE_CMDDestory, which keeps the actions,
    // without entering the built-in ones twice.
    if (EVE_CanAction(name)) return;
    ER_Action action{};
    CopyName(action.szName, name);
    action.pHandler = handler;
    g_CurrentAction.Add(action);
}

int EVE_CanAction(const char* name) {
    for (DWORD i = 0; i < kTableSize; ++i) {
        const ER_Action* action = g_CurrentAction.GetPtr(i);
        if (action != nullptr && StrSameNoCase(action->szName, name)) return 1;
    }
    return 0;
}

// Returns 1 as soon as the word is registered, even with a null handler, so the result says
// nothing about whether the command succeeded. Aliases are not applied to the command word;
// ScanEvents applies them to section names.
int EVE_Action(const char* lpCommand) {
    DEBUG_Assert(GetSegmentCount ( lpCommand ) >= 1);
    char word[256];
    if (!GetSegment(lpCommand, word, sizeof word, 0)) return 0;
    for (DWORD i = 0; i < kTableSize; ++i) {
        const ER_Action* action = g_CurrentAction.GetPtr(i);
        if (action == nullptr || !StrSameNoCase(action->szName, word)) continue;
        if (action->pHandler != nullptr) action->pHandler(lpCommand);
        return 1;
    }
    return 0;
}

// ================================================================ aliases

void EVE_SetAlias(const char* name, const char* value) {
    // A name already present is changed in its slot, so setting it again takes no further slot and
    // keeps its place in the search order.
    int slot = FindAlias(name, -1);
    if (slot >= 0) {
        // Only name and value change; the reserved bytes keep what they hold.
        CMD_Struct* cmd = g_CurrentCmd.GetPtr(static_cast<DWORD>(slot));
        CopyName(cmd->szName, name);
        CopyName(cmd->szValue, value);
        return;
    }
    CMD_Struct cmd{};
    CopyName(cmd.szName, name);
    CopyName(cmd.szValue, value);
    g_CurrentCmd.Add(cmd);
}

// Removes the alias, so that the name stands for itself again; an earlier value is not brought
// back. An unknown name changes nothing.
void EVE_RestoreAlias(const char* name) {
    int slot = FindAlias(name, -1);
    if (slot >= 0) g_CurrentCmd.RemoveAt(static_cast<DWORD>(slot));
}

// The handlers read their words into their own buffers: the caller's line may be constant.
void EVE_SetAlias_f(const char* lpCommand) {
    DEBUG_Assert(GetSegmentCount ( lpCommand ) == 3);
    char name[256];
    char value[128];
    if (!GetSegment(lpCommand, name, sizeof name, 1) || !GetSegment(lpCommand, value, sizeof value, 2)) return;
    EVE_SetAlias(name, value);
}

void EVE_RestoreAlias_f(const char* lpCommand) {
    DEBUG_Assert(GetSegmentCount ( lpCommand ) == 2);
    char name[128];
    if (!GetSegment(lpCommand, name, sizeof name, 1)) return;
    EVE_RestoreAlias(name);
}

// The section is looked up in the file named by EVE_CMDInit, even if the running section came from
// another file passed to EVE_RunSection.
void EVE_RunSection_f(const char* lpCommand) {
    DEBUG_Assert(GetSegmentCount ( lpCommand ) == 3);
    char section[256];
    if (!GetSegment(lpCommand, section, sizeof section, 1)) return;
    if (EVE_RunSection(g_szEventFile, section)) return;
    // Adds to the text ScanEvents left instead of replacing it, so the cause stays in front. The
    // text is at most 255 characters long, which leaves at least the byte for the terminator.
    std::size_t used = std::strlen(g_szLastError);
    std::snprintf(g_szLastError + used, sizeof g_szLastError - used,
                  " ----- RunSection_f() Error : Event File name is <%s>    Function Name is <%s>    Command Type "
                  "is <%d>\n",
                  g_szEventFile, section, std::atoi(lpCommand));
    OutputDebugStringA(g_szLastError);
}

// ================================================================ event sections

int EVE_RunSection(const char* file, const char* section) {
    return ScanEvents(file, section, true, nullptr) == ScanResult::Found ? 1 : 0;
}

// A HITTYPE of 0 looks the same as a file error here. EVE_GetLastError tells them apart, being
// empty after a successful lookup.
int EVE_GetSectionType(const char* file, const char* section) {
    int type = 0;
    switch (ScanEvents(file, section, false, &type)) {
    case ScanResult::Found:
        return type;
    case ScanResult::NotFound:
        return -1;
    default:
        return 0;
    }
}

int EVE_Compile(const char* file) {
    FILE* fp = plat::OpenFile(file, "rt");
    if (fp == nullptr) return 0;
    char word[256];
    if (std::fscanf(fp, "%255s", word) != 1) word[0] = 0;
    std::fclose(fp);
    return 1;
}

void EVE_CMDInit(const char* file) {
    g_szEventFile[0] = 0;
    EVE_AddAction("runsection", EVE_RunSection_f);
    EVE_AddAction("setalias", EVE_SetAlias_f);
    EVE_AddAction("restorealias", EVE_RestoreAlias_f);
    if (file != nullptr) CopyName(g_szEventFile, file);
}

void EVE_CMDDestory() {
    g_szEventFile[0] = 0;
    g_CurrentCmd.Clear();
}

// ================================================================ saved alias table

bool EVE_WriteEvent(FILE* fp) {
    if (fp == nullptr) return false;
    // The count precedes the records in the file, so the used slots are counted in a pass of their
    // own. Both passes skip empty slots by the same test, which keeps count and records in
    // agreement.
    DWORD count = 0;
    for (DWORD i = 0; i < kTableSize; ++i)
        if (g_CurrentCmd.GetPtr(i) != nullptr) ++count;
    unsigned char head[4];
    PutInt32(head, static_cast<std::int32_t>(count));
    bool written = std::fwrite(head, 1, sizeof head, fp) == sizeof head;
    for (DWORD i = 0; written && i < kTableSize; ++i) {
        const CMD_Struct* cmd = g_CurrentCmd.GetPtr(i);
        if (cmd == nullptr) continue;
        written = std::fwrite(cmd->szName, 1, sizeof cmd->szName, fp) == sizeof cmd->szName &&
                  std::fwrite(cmd->szValue, 1, sizeof cmd->szValue, fp) == sizeof cmd->szValue &&
                  std::fwrite(cmd->reserved, 1, sizeof cmd->reserved, fp) == sizeof cmd->reserved;
    }
    return written;
}

int EVE_SaveEvent(const char* savefilename) {
    DEBUG_Assert(savefilename != NULL);
    if (savefilename == nullptr) {
        OutputDebugStringA("EVE_SaveEvent() Error : savefilename is NULL !\n");
        return 0;
    }
    // The table goes to a fresh file that replaces the old one only once it is whole and on
    // the disk, so a failed save leaves the previous one as it was.
    const bool ok = plat::ReplaceFile(savefilename, EVE_WriteEvent);
    DEBUG_Assert(ok);
    if (!ok) OutputDebugStringA("EVE_SaveEvent() Error : could not write the alias table !\n");
    return ok ? 1 : 0;
}

int EVE_LoadEvent(const char* savefilename) {
    DEBUG_Assert(savefilename != NULL);
    if (savefilename == nullptr) {
        OutputDebugStringA("EVE_LoadEvent() Error : savefilename is NULL !\n");
        return 0;
    }
    FILE* fp = plat::OpenFile(savefilename, "rb");
    DEBUG_Assert(fp != NULL);
    if (fp == nullptr) return 0;

    // The whole table is checked against its count first: a cut or padded file adds nothing.
    unsigned char head[4];
    int result = 0;
    long size = -1;
    if (std::fseek(fp, 0, SEEK_END) == 0) size = std::ftell(fp);
    if (size >= 4 && std::fseek(fp, 0, SEEK_SET) == 0 && std::fread(head, 1, sizeof head, fp) == sizeof head) {
        const std::int32_t count = GetInt32(head);
        // The size must fit exactly: 2 aliases need 4 + 2 * 768 = 1540 bytes, and a full table
        // 196612. Bounding the count first keeps the product small.
        if (count >= 0 && count <= static_cast<std::int32_t>(kTableSize) &&
            size == 4 + static_cast<long>(count) * static_cast<long>(kRecordSize)) {
            result = 1;
            for (std::int32_t i = 0; i < count; ++i) {
                unsigned char record[kRecordSize];
                if (std::fread(record, 1, kRecordSize, fp) != kRecordSize) {
                    result = 0;
                    break;
                }
                CMD_Struct cmd;
                std::memcpy(cmd.szName, record, 256);
                std::memcpy(cmd.szValue, record + 256, 256);
                std::memcpy(cmd.reserved, record + 512, 256);
                // The bytes come from a file and may lack a terminator, which the later string
                // compares and copies depend on.
                cmd.szName[255] = 0;
                cmd.szValue[255] = 0;
                g_CurrentCmd.Add(cmd);
            }
        }
    }
    std::fclose(fp);
    if (!result) OutputDebugStringA("EVE_LoadEvent() Error : the alias table is damaged !\n");
    return result;
}

// Byte length of the saved form, for instance 1540 for 2 aliases. It has to follow the layout
// written by EVE_WriteEvent.
int EVE_GetLength() { return static_cast<int>(g_CurrentCmd.GetCount() * kRecordSize + 4); }

// Points at the shared buffer, so the text changes with the next scan; copy it to keep it.
char* EVE_GetLastError() { return g_szLastError; }

/*
 * Turns one line of story script into a call of the handler registered under its name. The table's
 * constructor fills the records through the Add methods, which all end in SCRIPT_AddEntry. Execute
 * later cuts a line into name and argument text, finds the record and lets SCRIPT_CallEntry pick
 * the handler by kind. Handlers receive the argument text whole and split it themselves with the
 * field helpers. Adding and searching rely on one shared rule: used records lie without gaps from
 * the start, and an empty name marks the end.
 */
#include "world/scriptcmd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "tools/zestring.h"
#include "world/storycmd.h"

CScriptCmdTable g_ScriptCmdTable;

// ================================================================ helpers

int SCRIPT_GetField(const char* args, int index, char* out, int size) {
    // With no room even for the terminator, out must not be touched.
    if (size <= 0) return 0;
    out[0] = 0;
    if (args == nullptr) return 0;
    return GetSegment(args, out, size, index, ',');
}

int SCRIPT_GetIntField(const char* args, int index) {
    char field[24];
    SCRIPT_GetField(args, index, field, sizeof field);
    return StrToInt(field);
}

// Text from a script goes in as an argument, as Execute does with its line, not as the format: a
// percent sign in it would be read as a conversion.
void SCRIPT_Error(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    PrintErrorWithTime(text);
}

void SCRIPT_ConsolePrint(const char* text) {
    if (g_Console != nullptr) g_Console->Print(text);
}

HWND SCRIPT_GetMainWindow() { return DD_GetMainWindow(); }

// ================================================================ table

CScriptCmdTable::CScriptCmdTable()
    : m_Entries{}, m_ptView{0, 0}, m_pSwitch(nullptr), m_bBlackScreen(0), m_bVideo(0) {
    for (SCRIPT_ANI_SLOT& slot : m_AniSlots) {
        slot.x = slot.y = 0;
        slot.bLoop = slot.bVisible = 0;
        slot.szName[0] = 0;
    }
    // This comes last because adding looks for empty names, so the records must already be
    // cleared.
    SCRIPT_RegisterStoryCommands(*this);
}

CScriptCmdTable::~CScriptCmdTable() = default;

bool SCRIPT_AddEntry(SCRIPT_CMD_ENTRY* entries, int capacity, const char* name, int kind, SCRIPT_CMD_PROC cmd,
                     SCRIPT_FUNC_PROC func) {
    if ((cmd == nullptr && func == nullptr) || name == nullptr || name[0] == 0) return false;
    SCRIPT_CMD_ENTRY* free = nullptr;
    for (int i = 0; i < capacity; ++i) {
        SCRIPT_CMD_ENTRY& e = entries[i];
        if (e.szName[0] == 0) {
            // The scan goes on past the first free record, so the name is compared with every used
            // one before anything is written.
            if (free == nullptr) free = &e;
            continue;
        }
        if (StrSameNoCase(e.szName, name)) return false;
    }
    if (free == nullptr) return false;
    *free = SCRIPT_CMD_ENTRY{};
    std::snprintf(free->szName, sizeof free->szName, "%s", name);
    free->nKind = kind;
    // Only the pointer belonging to the kind is set, the others stay null from the reset above;
    // SCRIPT_CallEntry must choose by the same pairing.
    switch (kind) {
        case SCRIPT_KIND_COMMAND: free->pfnCommand = cmd; break;
        case SCRIPT_KIND_FUNCTION: free->pfnFunction = func; break;
        case SCRIPT_KIND_2: free->pfnKind2 = cmd; break;
        default: free->pfnKind3 = cmd; break;
    }
    return true;
}

const SCRIPT_CMD_ENTRY* SCRIPT_FindEntry(const SCRIPT_CMD_ENTRY* entries, int capacity, const char* name) {
    for (int i = 0; i < capacity; ++i) {
        if (entries[i].szName[0] == 0) break;
        if (StrSameNoCase(entries[i].szName, name)) return &entries[i];
    }
    return nullptr;
}

int SCRIPT_CallEntry(const SCRIPT_CMD_ENTRY& e, const char* args) {
    switch (e.nKind) {
        case SCRIPT_KIND_FUNCTION: return e.pfnFunction(args);
        case SCRIPT_KIND_COMMAND: e.pfnCommand(args); return 1;
        case SCRIPT_KIND_2: e.pfnKind2(args); return 1;
        case SCRIPT_KIND_3: e.pfnKind3(args); return 1;
        default: DEBUG_Assert(e.nKind >= SCRIPT_KIND_COMMAND && e.nKind <= SCRIPT_KIND_3); return 1;
    }
}

bool CScriptCmdTable::Add(const char* name, int kind, SCRIPT_CMD_PROC cmd, SCRIPT_FUNC_PROC func) {
    return SCRIPT_AddEntry(m_Entries, SCRIPT_MAX_COMMANDS, name, kind, cmd, func);
}

bool CScriptCmdTable::AddCommand(const char* name, SCRIPT_CMD_PROC proc) {
    return Add(name, SCRIPT_KIND_COMMAND, proc, nullptr);
}
bool CScriptCmdTable::AddFunction(const char* name, SCRIPT_FUNC_PROC proc) {
    return Add(name, SCRIPT_KIND_FUNCTION, nullptr, proc);
}
bool CScriptCmdTable::AddCommand2(const char* name, SCRIPT_CMD_PROC proc) {
    return Add(name, SCRIPT_KIND_2, proc, nullptr);
}
bool CScriptCmdTable::AddCommand3(const char* name, SCRIPT_CMD_PROC proc) {
    return Add(name, SCRIPT_KIND_3, proc, nullptr);
}

int CScriptCmdTable::GetCount() const {
    int n = 0;
    while (n < SCRIPT_MAX_COMMANDS && m_Entries[n].szName[0] != 0) ++n;
    return n;
}

// An index past GetCount but inside the table gives an unused record with an empty name, not null.
const SCRIPT_CMD_ENTRY* CScriptCmdTable::GetEntry(int index) const {
    return index >= 0 && index < SCRIPT_MAX_COMMANDS ? &m_Entries[index] : nullptr;
}

int CScriptCmdTable::Execute(const char* line) {
    if (line == nullptr) return 0;
    const char* open = std::strchr(line, '(');
    // The name ends at the first bracket: "Foo(3,4)" gives length 3 and "Foo". A space before the
    // bracket stays part of the name.
    const size_t nameLength = open != nullptr ? static_cast<size_t>(open - line) : std::strlen(line);
    char name[64];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(nameLength < 63 ? nameLength : 63), line);

    const char* lastOpen = std::strrchr(line, '(');
    const char* lastClose = std::strrchr(line, ')');
    // Index 0 stands for a missing bracket as well as one that opens the line; either way args
    // stays empty. In "Foo(3,4)" the brackets are at 3 and 7, so 7 - 3 - 1 = 3 characters, "3,4",
    // are copied.
    const long startPos = lastOpen != nullptr ? lastOpen - line : 0;
    const long endPos = lastClose != nullptr ? lastClose - line : 0;
    char args[1024] = {};
    if (startPos == 0 || endPos == 0) {
        DEBUG_Assert(startPos!=0 && endPos!=0);
    } else if (endPos > startPos) {
        // A ")" before the last "(" leaves the arguments empty.
        const long length = endPos - startPos - 1;
        std::snprintf(args, sizeof args, "%.*s", static_cast<int>(length < 1023 ? length : 1023), lastOpen + 1);
    }

    // A function may itself return 0, so the result alone does not tell that from an unknown name;
    // only the latter is logged here.
    if (const SCRIPT_CMD_ENTRY* e = SCRIPT_FindEntry(m_Entries, SCRIPT_MAX_COMMANDS, name)) return SCRIPT_CallEntry(*e, args);
    SCRIPT_Error("Error !! 脚本中,不能处理的命令: %s\n", line);
    return 0;
}

/*
 * Turns a text line such as "Attack(1,2,0)" into a call of the handler registered under its name.
 * The constructor fills the table with the battle commands; Execute then splits a line into name
 * and argument text, looks the name up and passes the text on whole. Handlers pick out their own
 * fields, with BATTLE_GetField or BATTLE_GetIntField where those suit. A handler may run another
 * line through the same table, as RandomAttack does.
 */
#include "battle/scriptcommand.h"

#include <cstdio>
#include <cstring>

#include "battle/combatscript.h"
#include "tools/zestring.h"

int g_bScriptFlag = 0;
CScriptCommand* g_pScriptCommand = nullptr;

// The buffer at out must hold BATTLE_FIELD_SIZE bytes, as the caller passes no size.
void BATTLE_GetField(const char* args, int index, char* out) { SCRIPT_GetField(args, index, out, BATTLE_FIELD_SIZE); }

int BATTLE_GetIntField(const char* args, int index) {
    char field[BATTLE_FIELD_SIZE];
    BATTLE_GetField(args, index, field);
    return StrToInt(field);
}

// ================================================================ the commands
// Handlers reach the battle through g_pCombat and the screen through its view; see
// scriptcommand_actions.cpp. These four need neither.
namespace battlecmd {

void PlayAni(const char*) {}

void GetFlag(const char*) {}

// A word other than "true" (case ignored) clears the flag, and so does a missing field.
void SetFlag(const char* args) {
    char word[BATTLE_FIELD_SIZE];
    BATTLE_GetField(args, 0, word);
    g_bScriptFlag = StrSameNoCase(word, "true") ? 1 : 0;
}

void Sleep(const char* args) {
    if (g_pCombatScript != nullptr) g_pCombatScript->Sleep(StrToInt(args));
}

int RandomAttack(const char* args);
void HealthRole(const char* args);
int Attack(const char* args);
void Defend(const char* args);
int ItemUse(const char* args);
int Magic(const char* args);
int Baowu(const char* args);
void Animal(const char* args);
void RunAway(const char* args);
void AddEnemy(const char* args);
void Speak(const char* args);
void Message(const char* args);
void GotItem(const char* args);
void LostItem(const char* args);

}  // namespace battlecmd

// ================================================================ table

CScriptCommand::CScriptCommand() : m_Entries{}, m_nCount(0) { RegisterAll(); }

CScriptCommand::~CScriptCommand() = default;

// The count moves only when the entry went in, so a refused name does not change it.
bool CScriptCommand::Register(const char* name, int kind, SCRIPT_CMD_PROC cmd, SCRIPT_FUNC_PROC func) {
    if (!SCRIPT_AddEntry(m_Entries, BATTLE_MAX_COMMANDS, name, kind, cmd, func)) return false;
    ++m_nCount;
    return true;
}

bool CScriptCommand::RegisterCommand(const char* name, SCRIPT_CMD_PROC proc) {
    return Register(name, SCRIPT_KIND_COMMAND, proc, nullptr);
}
bool CScriptCommand::RegisterFunction(const char* name, SCRIPT_FUNC_PROC proc) {
    return Register(name, SCRIPT_KIND_FUNCTION, nullptr, proc);
}
bool CScriptCommand::RegisterCommand2(const char* name, SCRIPT_CMD_PROC proc) {
    return Register(name, SCRIPT_KIND_2, proc, nullptr);
}
bool CScriptCommand::RegisterCommand3(const char* name, SCRIPT_CMD_PROC proc) {
    return Register(name, SCRIPT_KIND_3, proc, nullptr);
}

void CScriptCommand::RegisterAll() {
    using namespace battlecmd;
    RegisterFunction("RandomAttack", RandomAttack);
    RegisterCommand("HealthRole", HealthRole);
    RegisterFunction("Attack", Attack);
    RegisterCommand("Defend", Defend);
    RegisterFunction("ItemUse", ItemUse);
    RegisterFunction("Magic", Magic);
    RegisterFunction("Baowu", Baowu);
    RegisterCommand3("Animal", Animal);
    RegisterCommand3("RunAway", RunAway);
    RegisterCommand("AddEnemy", AddEnemy);
    RegisterCommand3("PlayAni", PlayAni);
    RegisterCommand("Speak", Speak);
    RegisterCommand("Message", Message);
    RegisterCommand3("GotItem", GotItem);
    RegisterCommand3("LostItem", LostItem);
    RegisterCommand3("GetFlag", GetFlag);
    RegisterCommand("SetFlag", SetFlag);
    RegisterCommand("Sleep", Sleep);
}

// The bound is the table's capacity and not the count, so an unused slot gives a pointer to an
// empty entry, not null.
const SCRIPT_CMD_ENTRY* CScriptCommand::GetEntry(int index) const {
    return index >= 0 && index < BATTLE_MAX_COMMANDS ? &m_Entries[index] : nullptr;
}

int CScriptCommand::Execute(const char* line) {
    if (line == nullptr) return 0;
    // The name: the first word before a "(" (a run of them is one separator).
    char name[BATTLE_FIELD_SIZE] = {};
    GetSegment(line, name, sizeof name, 0, '(');

    const char* lastOpen = std::strrchr(line, '(');
    const char* lastClose = std::strrchr(line, ')');
    if (lastOpen == nullptr || lastClose == nullptr || lastClose < lastOpen) return 0;
    char args[1024];
    // For "Attack(1,2,0)" the brackets stand at 6 and 12, so length is 12 - 6 - 1 = 5 and args
    // becomes "1,2,0". "Sleep()" gives 0 and an empty string.
    const long length = lastClose - lastOpen - 1;
    std::snprintf(args, sizeof args, "%.*s", static_cast<int>(length < 1023 ? length : 1023), lastOpen + 1);
    // The cut at 1023 bytes can split a double-byte character, whose lone first byte must not
    // reach a handler.
    if (length > 1023) StrDropHalfChar(args);

    const SCRIPT_CMD_ENTRY* e = SCRIPT_FindEntry(m_Entries, BATTLE_MAX_COMMANDS, name);
    return e != nullptr ? SCRIPT_CallEntry(*e, args) : 0;
}

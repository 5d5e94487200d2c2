// The battle's command table: every action of a battle is a line "Name(arg,arg,...)" run
// through it, whether the command menu built it for the player, the enemy rule for an
// enemy, a battle script entry holds it or a developer typed it into the battle console.
// One table exists per battle (g_pScriptCommand); its constructor registers the 18
// battle commands. Window thread only.
#pragma once

#include "tools/debugapi.h"
#include "world/scriptcmd.h"

#define BATTLE_MAX_COMMANDS 64
// Each field of a handler's arguments holds at most 63 characters.
#define BATTLE_FIELD_SIZE 64
// The battle flag that SetFlag sets and the script condition "GetFlag" reads: 0 at program
// start and kept from one battle to the next.
extern int g_bScriptFlag;

class CScriptCommand : public CMemObject {
public:
    // Registers the 18 battle commands (RegisterAll).
    CScriptCommand();
    virtual ~CScriptCommand();
    CScriptCommand(const CScriptCommand&) = delete;
    CScriptCommand& operator=(const CScriptCommand&) = delete;

    // One per kind: 0 a command (counts as 1), 1 a function (its result is the line's),
    // 2 and 3 commands again. Refused (false) for a null handler, an empty name, a name
    // the table has (without regard to case) and a full table.
    bool RegisterCommand(const char* name, SCRIPT_CMD_PROC proc);
    bool RegisterFunction(const char* name, SCRIPT_FUNC_PROC proc);
    bool RegisterCommand2(const char* name, SCRIPT_CMD_PROC proc);
    bool RegisterCommand3(const char* name, SCRIPT_CMD_PROC proc);
    // The 18 battle commands, in their fixed order.
    void RegisterAll();

    // Runs one line; 0 when it is refused: no "(" or no ")", a last ")" that does not
    // follow the last "(", a name not in the table (silently), or a function that failed.
    // The arguments are the text between the last "(" and the last ")".
    int Execute(const char* line);

    int GetCount() const { return m_nCount; }
    const SCRIPT_CMD_ENTRY* GetEntry(int index) const;

private:
    bool Register(const char* name, int kind, SCRIPT_CMD_PROC cmd, SCRIPT_FUNC_PROC func);

    SCRIPT_CMD_ENTRY m_Entries[BATTLE_MAX_COMMANDS];
    int m_nCount;
};

// Field `index` (from 0) of a battle command's arguments, fields being separated by runs
// of commas: at most 63 characters, empty when there is no such field; and the same field
// read as a number (0 for text that is not one).
void BATTLE_GetField(const char* args, int index, char* out);
int BATTLE_GetIntField(const char* args, int index);

// The running battle's command table; null outside a battle.
extern CScriptCommand* g_pScriptCommand;

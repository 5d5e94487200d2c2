// A battle's four objects and its start, frame and end. They live on the heap from the
// battle's start to its end and are reached only through the pointers below, null outside a
// battle; the menu manager (menu/gamemenu.h) hosts them.
#pragma once

#include "platform/win.h"

class CCombat;
class CCombatScript;
class CCombatView;
class CHumanQueue;
class CScriptCommand;

// The battle screen, the logic, the command table and the battle script.
extern CCombatView* g_pCombatUI;
extern CCombat* g_pCombat;
extern CScriptCommand* g_pScriptCommand;
extern CCombatScript* g_pCombatScript;

// The screen that COMBAT_CreateObjects makes; null: the recording view (CCombatLogView).
using COMBAT_ViewMaker = CCombatView* (*)();
void COMBAT_SetViewMaker(COMBAT_ViewMaker maker);

// The four objects, in the order screen, logic, command table, script; a pointer stays null
// when its allocation fails.
void COMBAT_CreateObjects();
// The named battle of the battle script: its entries, its enemies, the start. 1 when it
// started; 0 for an empty name, a null party or a battle that cannot start.
int COMBAT_StartFromScript(CHumanQueue* pParty, const char* szName);
// A battle against six enemy ids (0 ends the list) on a background with seven disable keys
// (null: none), without script entries. 1 when it started.
int COMBAT_Start(CHumanQueue* pParty, const char* szBackground, const int* pEnemies, const int* pKeys);
// The data set's file whose damage kept the last COMBAT_Start or COMBAT_StartFromScript from
// starting the battle, with what it holds in the player's words (for a notice); both null
// after a start, or when no file is to blame.
struct COMBAT_Fault {
    const char* what = nullptr;
    const char* file = nullptr;
};
COMBAT_Fault COMBAT_GetStartFault();
void COMBAT_SetStartFault(const char* what, const char* file);
// Once a frame while the battle runs: the script's step, the logic's step when the script
// lets it, the screen.
void COMBAT_Frame();
// Releases and deletes whatever exists; every pointer null afterwards.
void COMBAT_DeleteObjects();
// Kills the battle's window timers (777 message box, 888 script sleep, 999 speech typing),
// so none fires into the game after the battle.
void COMBAT_KillTimers();

// The party of the running battle (null outside one).
CHumanQueue* COMBAT_GetParty();
// A battle id of a beast form: above 10400.
bool COMBAT_IsBeastId(int nBattleId);
// An id the screen's dialogs use (777, 888, 999, 4100, 4200): no enemy may take it.
bool COMBAT_IsReservedId(int nBattleId);
// Writes to the debugger output with the error stamp.
void COMBAT_Report(const char* format, ...);

// ---- the battle script's side (battle_script.cpp): the command table and the script
void COMBAT_CreateScriptObjects();
void COMBAT_DeleteScriptObjects();
// The named battle's entries.
void COMBAT_LoadScript(const char* szName);
// The script's step: 0 while it sleeps (the logic then waits too).
int COMBAT_ScriptStep();
// The script sleeps ms milliseconds on timer 888.
void COMBAT_Sleep(int ms);
// The script state: 0 waiting for a command, 2 running, 4 over (-1 without a script).
int COMBAT_GetScriptState();
void COMBAT_SetScriptState(int nState);
// One battle command line through the command table: its result, 0 without a table.
int COMBAT_RunLine(const char* szLine);

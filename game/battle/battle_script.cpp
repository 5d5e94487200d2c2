// The battle's glue to its command table and its script.
#include "battle/battle.h"

void COMBAT_CreateScriptObjects() {}

void COMBAT_DeleteScriptObjects() {}

void COMBAT_LoadScript(const char*) {}

int COMBAT_ScriptStep() { return 1; }

void COMBAT_Sleep(int) {}

int COMBAT_GetScriptState() { return -1; }

void COMBAT_SetScriptState(int) {}

int COMBAT_RunLine(const char*) { return 0; }

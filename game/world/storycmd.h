// The story commands of the table (everything but the script engine's own words).
#pragma once

class CScriptCmdTable;

// Registers the 66 story commands in their fixed order.
void SCRIPT_RegisterStoryCommands(CScriptCmdTable& table);

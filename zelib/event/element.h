// The event machine: a table of named actions (a command word and its handler), a table of
// aliases (name to value), and the runner of the command lines of named event sections of
// an event file. A command line's words are separated by blanks; its first word names the
// action, whose handler receives the whole line. Names compare without regard to case.
//
// Event file (an INI file):
//   [COMMANDLIST]
//   [EVENTCOUNT]
//   EVENTCOUNT=<n>
//   then n sections [<event>] with ID=, HITTYPE=, FUNCTIONCOUNT=<k> and k lines FUNCTION=<command>
//
// Saved alias table (little-endian): int32 count n, then n records of 768 bytes
// (name 256, value 256, reserved 256) in slot order.
#pragma once

#include <cstdio>

#include "tools/zestruct.h"

using ER_Handler = void (*)(const char* lpCommand);

struct ER_Action {
    char szName[256];
    ER_Handler pHandler;
};

struct CMD_Struct {
    char szName[256];
    char szValue[256];
    char reserved[256];
};
static_assert(sizeof(CMD_Struct) == 768);

extern CContainer<ER_Action, 256> g_CurrentAction;
extern CContainer<CMD_Struct, 256> g_CurrentCmd;

// A name already registered (in any case) keeps its first handler; a full table drops it.
void EVE_AddAction(const char* name, ER_Handler handler);
int EVE_CanAction(const char* name);
// Runs the action named by the line's first word; 1 when one was found.
int EVE_Action(const char* lpCommand);

void EVE_SetAlias(const char* name, const char* value);
void EVE_RestoreAlias(const char* name);

// Handlers of the built-in actions: "setalias <name> <value>", "restorealias <name>",
// "runsection <section> <type>".
void EVE_SetAlias_f(const char* lpCommand);
void EVE_RestoreAlias_f(const char* lpCommand);
void EVE_RunSection_f(const char* lpCommand);

// HITTYPE of the named event (after aliases); -1 when absent, 0 on a file error.
int EVE_GetSectionType(const char* file, const char* section);
// Runs the FUNCTION lines of the named event (after aliases); 1 done, 0 failed or absent.
int EVE_RunSection(const char* file, const char* section);
int EVE_Compile(const char* file);

// Names the current event file (may be null) and registers the built-in actions.
void EVE_CMDInit(const char* file);
// Forgets the event file and every alias; registered actions stay.
void EVE_CMDDestory();

// Writes the alias table whole: a failed save leaves the file as it was. 1 on success.
int EVE_SaveEvent(const char* file);
// Writes the alias table at the stream's position, for a caller that makes the file whole
// itself (a saved game writes all its files before any replaces the old one). False when a
// write failed.
bool EVE_WriteEvent(FILE* fp);
// Adds the aliases of a saved table to those present. A file whose size is not that of its
// count (4 + 768 n, n at most 256) is refused before any alias is added.
int EVE_LoadEvent(const char* file);
int EVE_GetLength();
char* EVE_GetLastError();

// The keyword table of the 3D engine: a keyword names a handler, and a text line made of a
// keyword and its blank-separated arguments runs that handler with the rest of the line and
// the caller's parameter. The 3D start-up registers the key keywords; the object code runs
// every line of an INI key file through MSC_Action with the object as the parameter.
// Keywords compare exactly, letter case included. Window thread only.
#pragma once

#include "platform/wintypes.h"
#include "tools/zestruct.h"

// The handler's result is not used.
using MSC_Handler = void (*)(const char* lpArguments, void* lpParam);

struct MSC_ActionItem {
    char szName[32];  // at most 31 characters and the terminator
    MSC_Handler lpHandler;
};

#define MSC_MAX_ACTION 256
#define MSC_MAX_KEYWORD 31
// Longest word read from a line (the buffer holds one more byte for the terminator).
#define MSC_MAX_WORD 255

extern CContainer<MSC_ActionItem, MSC_MAX_ACTION> g_MSC_ActionList;

// 1 added; 0 refused: present already (debugger report), longer than MSC_MAX_KEYWORD, empty,
// without handler, or the table is full.
int MSC_AddAction(const char* keyword, MSC_Handler handler);
// Removes every entry of the keyword; nothing is reported when there is none.
void MSC_DelAction(const char* keyword);
// Runs the handler of the line's first word with the text right after that word; 1 when a
// handler ran, 0 (error box and assertion report) when no entry has the word.
int MSC_Action(const char* line, void* lpParam);

// Reads the next blank-separated word from *cursor into word (at most size - 1 characters,
// the rest of a longer word is left for the next read) and moves *cursor past it; 0 when only
// blanks are left (word then empty).
int MSC_ReadWord(const char** cursor, char* word, int size);

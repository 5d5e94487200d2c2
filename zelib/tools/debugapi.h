// The lowest layer of the engine: the tracked allocator every engine and game allocation
// goes through, the assertion box every module reports through, the run-time error boxes,
// traces to the debugger output and the helpers that append values to text logs.
#pragma once

#include <cstddef>

#include "platform/win.h"

// ---------------------------------------------------------------- tracked allocator
//
// Every block carries a guard before and after the caller's bytes and a record of the call
// site that made it; MEM_Free checks the guards and MEM_ReportLeaks lists what was never
// freed. The list is locked, so any thread may allocate, and the state needs no start-up
// (static objects may allocate before main).
//
// Call-site protocol: copy the file into MEM_szFile, set MEM_nLine, call, set MEM_nLine back
// to -1. MEM_MallocAt/MEM_FreeAt do the same in one call without touching the shared
// globals, which is what the macros below and the class-level allocation use.
extern char MEM_szFile[256];
extern int MEM_nLine;

void* MEM_Malloc(DWORD size);
void MEM_Free(void* p);
void* MEM_MallocAt(DWORD size, const char* file, int line);
void MEM_FreeAt(void* p, const char* file, int line);
void MEM_ReportLeaks();
// The blocks allocated and not yet freed, and the bytes their callers asked for.
void MEM_GetLive(DWORD* blocks, DWORD* bytes);
// How many blocks were allocated since the program started, freed or not: a caller that must
// not allocate on a path compares it before and after.
DWORD MEM_GetAllocationCount();
// Checks every freed block still kept for writes made after it was freed, reports each
// damaged one with the place that freed it, and hands the kept blocks back to the heap.
void MEM_CheckFreed();

#define MEM_ALLOC(size) MEM_MallocAt((size), __FILE__, __LINE__)
#define MEM_FREE(p) MEM_FreeAt((p), __FILE__, __LINE__)

// Engine and game classes derive from CMemObject so that their objects are allocated through
// the tracked allocator; ZE_NEW records the creating statement:  CFoo* p = ZE_NEW CFoo(1);
// A plain `new` still works and is reported as an allocation without a call site.
struct CMemObject {
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void* operator new[](std::size_t size);
    static void* operator new[](std::size_t size, const char* file, int line);
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete[](void* p, const char* file, int line) noexcept;
};
#define ZE_NEW new (__FILE__, __LINE__)

// ---------------------------------------------------------------- assertions and error boxes

// Reports a failed condition in a box. Abort closes the active window and ends the program;
// Retry stops in the debugger when one is attached and otherwise ends as Abort does; after
// Ignore the caller goes on and must cope with the bad input it has just reported. Use the
// macro; the function is reached as (DEBUG_Assert)(...) where a caller has its own
// expression text.
void DEBUG_Assert(const char* expression, const char* file, int line, const char* extra);
#define DEBUG_Assert(expr) ((expr) ? (void)0 : (DEBUG_Assert)(#expr, __FILE__, __LINE__, nullptr))

// The assertion hides the main window while its box is up. The display layer owns that
// window, so it installs the function that names it; until then nothing is hidden.
using DEBUG_MainWindowFunc = HWND (*)();
void DEBUG_SetMainWindowFunc(DEBUG_MainWindowFunc func);

// "Error(<number>)<text><detail>" in a box titled "ERROR"; returns when it is closed.
void DEBUG_Error(HWND window, unsigned number, const char* text, const char* detail);
// The same box, then the message loop is told to end.
void DEBUG_ErrorQuit(HWND window, unsigned number, const char* text, const char* detail);

// ---------------------------------------------------------------- debugger output and logs
void DEBUG_OutputNumber(int value, const char* text, int radix);
void DEBUG_OutputFileLine(const char* file, int line);
void DEBUG_AppendText(const char* path, const char* text);
void DEBUG_AppendInt(const char* path, int value, const char* text);
void DEBUG_AppendFloat(const char* path, float value, const char* text);
void LogDouble(const char* path, double value, const char* text);

// The script engine: loads a script file (plain text, or the scrambled variant) into the
// line table, resolves its labels and runs it line by line, each line one expression
// over the story command table. A command that starts something lasting makes the
// engine wait until a window message resumes it; when the last line has run the engine
// sends WM_SCRIPT_END.
//
// The scene and the title screen each own an engine, but the line table, the labels,
// the variables and the story flags are single global tables that every engine shares:
// only the engine of the current game mode is stepped. Window thread only.
#pragma once

#include "tools/debugapi.h"

#define SCRIPT_MAX_LINES 1024
#define SCRIPT_LINE_SIZE 1024
#define SCRIPT_MAX_LINES_PER_RUN 100000
#define _MAX_NUMBER_OF_LABEL 32
#define SCRIPT_MAX_VARS 16
#define SCRIPT_MAX_FLAGS 128
#define SCRIPT_MAX_OPERATORS 30
#define SCRIPT_FLAG_ABSENT (-9999)

struct ScriptLabel {
    char name[16];
    int offset_pos;  // the command line a jump continues at; -1 free
};

struct SCRIPT_VAR {
    char szName[10];
    int nValue;
};

struct SCRIPT_FLAG {
    char szName[64];
    int nValue;
};

struct SCRIPT_OPERATOR {
    char szText[4];
    int nCode;  // 0 ends the table
};

extern char g_ScriptLines[SCRIPT_MAX_LINES][SCRIPT_LINE_SIZE];
extern int g_nScriptLineCount;
extern int g_nScriptCurLine;
// The file the lines were last loaded from, for the error lines that name it.
extern char g_szScriptFile[256];
// The first line of that file (counted from 1, comment lines too) on which a "(" stays
// open: the file was cut off inside a command. 0 when every command line is whole.
int SCRIPT_GetCutLine();
extern ScriptLabel g_ScriptLabels[_MAX_NUMBER_OF_LABEL];
extern SCRIPT_VAR g_ScriptVars[SCRIPT_MAX_VARS];
// The persistent story state: kept across scripts and saved with the game.
extern SCRIPT_FLAG g_ScriptFlags[SCRIPT_MAX_FLAGS];
extern const SCRIPT_OPERATOR g_ScriptOperators[SCRIPT_MAX_OPERATORS];

class CScriptEngine : public CMemObject {
public:
    // Registers the engine's own words (IF, ELSE, Goto, NULL and the variables) in the
    // command table; a second engine's registration is refused as duplicates.
    CScriptEngine();
    virtual ~CScriptEngine();
    CScriptEngine(const CScriptEngine&) = delete;
    CScriptEngine& operator=(const CScriptEngine&) = delete;

    // Loads the file; on success the script runs from its first line at the next Run.
    // Refused while a script runs.
    BOOL RunScript(const char* lpszFile);
    // One command line at once, counted as a script of its own; refused while a script
    // runs. The dispatch result, or 0 when refused.
    int RunCommand(const char* lpszCommand);
    // Per frame: runs lines until a command makes the engine wait or the script ends.
    // 0 not running, 2 the script ended in this step, -1 waiting. A script that runs
    // SCRIPT_MAX_LINES_PER_RUN lines in one step without waiting is reported, stopped and
    // ended (0).
    int Run();
    // Always 1.
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // What the script shows over the map, while it runs.
    void Draw();
    // Abandons the script: no end message.
    void StopRunning();
    // Clears the labels, the variables, the line table and what the script shows.
    void Reset();
    bool IsRunning() const { return m_bRunning; }
    bool IsWaiting() const { return m_bWaiting; }

    // The value of one expression: a number, a call, a call of one nested expression,
    // or one binary operation on two of them.
    static int Evaluate(const char* string);
    static BOOL LoadScriptFile(const char* lpszFile);

private:
    void StopRunaway(const char* line);
    // A pending Sleep ends: its timer is killed.
    void EndSleep();

    bool m_bWaiting;
    bool m_bRunning;
    bool m_bSleeping;  // the wait is a Sleep's, which timer SCRIPT_SLEEP_TIMER ends
};

// Story flags: names compared with regard to case.
void SCRIPT_SetFlag(const char* name, int value);
// SCRIPT_FLAG_ABSENT (with an error-log line) when no flag has the name.
int SCRIPT_GetFlag(const char* name);
// One operator applied to two values; an unknown code gives the left value.
int SCRIPT_Operate(int code, int left, int right);

// The scene's engine, which the event queue and console below the world reach; null disconnects.
void SCRIPT_SetSceneEngine(CScriptEngine* engine);
CScriptEngine* SCRIPT_GetSceneEngine();

// The story command table: every action a script line can take is a named entry, found
// without regard to case and called with the text between the line's last "(" and last
// ")". Commands act and count as 1; functions return the value expressions use. The table
// also holds what scripts show over the map (script animations, black screen, video).
// Window thread only.
#pragma once

#include "tools/debugapi.h"
#include "world/scriptani.h"

class CScreenSwitch;

// Messages of the script machinery, all to the main window.
#define WM_SCRIPT_WAIT (WM_USER + 1)       // wParam 1: the script waits; 0: it goes on
#define WM_SCRIPTANI_END (WM_USER + 3)     // a script animation played once has ended
#define WM_ROLE_ARRIVED (WM_USER + 100)    // a role with arrival notice reached its target
#define WM_DIALOG_CLOSED 1224              // the dialogue box has closed
#define WM_SCRIPT_END (WM_USER + 300)      // a script has ended
#define SCRIPT_SLEEP_TIMER 999             // the timer of the Sleep command
// WM_SCRIPT_WAIT's wParam from Sleep: only then does a tick of SCRIPT_SLEEP_TIMER resume
// the script (the battle's speech bubble ticks on the same id).
#define SCRIPT_WAIT_SLEEP 2

using SCRIPT_CMD_PROC = void (*)(const char* lpszArgs);
using SCRIPT_FUNC_PROC = int (*)(const char* lpszArgs);

enum { SCRIPT_KIND_COMMAND = 0, SCRIPT_KIND_FUNCTION = 1, SCRIPT_KIND_2 = 2, SCRIPT_KIND_3 = 3 };

struct SCRIPT_CMD_ENTRY {
    char szName[64];  // empty: unused, and the end of every search
    int nKind;
    SCRIPT_CMD_PROC pfnCommand;    // kind 0
    SCRIPT_FUNC_PROC pfnFunction;  // kind 1
    SCRIPT_CMD_PROC pfnKind3;
    SCRIPT_CMD_PROC pfnKind2;
};

// A table of command records, shared by the story's table and the battle's: records fill
// from the first free one, and the first free record ends every search. Adding refuses a
// null handler, an empty name, a name already there (without regard to case) and a full
// table.
bool SCRIPT_AddEntry(SCRIPT_CMD_ENTRY* entries, int capacity, const char* name, int kind, SCRIPT_CMD_PROC cmd,
                     SCRIPT_FUNC_PROC func);
const SCRIPT_CMD_ENTRY* SCRIPT_FindEntry(const SCRIPT_CMD_ENTRY* entries, int capacity, const char* name);
// Calls the handler of the record's kind: a function's value, 1 for the other kinds; a
// record of an unknown kind is reported and counts as 1.
int SCRIPT_CallEntry(const SCRIPT_CMD_ENTRY& entry, const char* args);

#define SCRIPT_MAX_COMMANDS 128
#define SCRIPT_MAX_ANI 20

struct SCRIPT_ANI_SLOT {
    CScriptAni ani;
    int x, y;  // map pixels
    BYTE bLoop;
    BYTE bVisible;
    char szName[256];  // empty: free
};

class CScriptCmdTable : public CMemObject {
public:
    // Registers the story commands.
    CScriptCmdTable();
    virtual ~CScriptCmdTable();
    CScriptCmdTable(const CScriptCmdTable&) = delete;
    CScriptCmdTable& operator=(const CScriptCmdTable&) = delete;

    // Refused (false) for a null handler, an empty name, a name the table has already
    // (compared without regard to case) or a full table.
    bool AddCommand(const char* name, SCRIPT_CMD_PROC proc);
    bool AddFunction(const char* name, SCRIPT_FUNC_PROC proc);
    bool AddCommand2(const char* name, SCRIPT_CMD_PROC proc);
    bool AddCommand3(const char* name, SCRIPT_CMD_PROC proc);

    // Runs one command line: a function's value, 1 for a command, 0 for an unknown name.
    int Execute(const char* line);

    int GetCount() const;
    const SCRIPT_CMD_ENTRY* GetEntry(int index) const;

    // ---------------------------------------------------------------- what scripts show
    // (scriptani.cpp)
    // Into the first free slot, unless a slot has the name already.
    void AniLoad(const char* args);
    // Shows the slot's animation from its first frame at a map point; played once, the
    // script waits until the last frame has passed.
    void AniPlay(const char* args);
    void AniSetVisible(const char* args);
    void SetBlackScreen(BOOL bOn) { m_bBlackScreen = bOn ? 1 : 0; }
    BYTE GetBlackScreen() const { return m_bBlackScreen; }
    // The whole argument text names the video file. Playing, the script waits until the
    // video has ended.
    void VideoPlay(const char* args);
    BYTE GetVideo() const { return m_bVideo; }
    // Black screen, video frame, visible animations; after the map and its roles.
    void Draw();
    // The scene's scroll origin: map points minus it are screen points.
    void SetViewOrigin(int x, int y) {
        m_ptView.x = x;
        m_ptView.y = y;
    }
    // The scene's transition, which the gamma fades go through; null without a scene.
    void SetScreenSwitch(CScreenSwitch* pSwitch) { m_pSwitch = pSwitch; }
    CScreenSwitch* GetScreenSwitch() const { return m_pSwitch; }
    const SCRIPT_ANI_SLOT* GetAniSlot(int index) const;
    // Releases every loaded animation and an open video, clears both flags and kills the
    // sleep timer.
    void ResetVisual();

private:
    bool Add(const char* name, int kind, SCRIPT_CMD_PROC cmd, SCRIPT_FUNC_PROC func);

    SCRIPT_ANI_SLOT* FindAni(const char* name);

    SCRIPT_CMD_ENTRY m_Entries[SCRIPT_MAX_COMMANDS];
    SCRIPT_ANI_SLOT m_AniSlots[SCRIPT_MAX_ANI];
    POINT m_ptView;
    CScreenSwitch* m_pSwitch;
    BYTE m_bBlackScreen;
    BYTE m_bVideo;
};

extern CScriptCmdTable g_ScriptCmdTable;

// ---------------------------------------------------------------- helpers of the handlers

// Field `index` (from 0) of an argument text whose fields are separated by runs of
// commas, cut to size - 1 characters; 1 when the field exists, else 0 with out empty.
int SCRIPT_GetField(const char* args, int index, char* out, int size);
// A field read as a number (at most 23 characters; StrToInt).
int SCRIPT_GetIntField(const char* args, int index);
// printf-style into the error log (PrintErrorWithTime); texts are cut at 1,023 bytes.
void SCRIPT_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints into the developer console when there is one.
void SCRIPT_ConsolePrint(const char* text);
// The main window, which every script message and timer goes to.
HWND SCRIPT_GetMainWindow();

// Script work requested by the event machine's actions while a script or an event section
// runs, carried out later by the scene's script engine, one item per scene frame.
#pragma once

#include "tools/zestruct.h"

struct CEvent {
    enum { NONE = 0, SCRIPT_TEXT = 1, SCRIPT_FILE = 2 };

    int nKind;
    char szName[40];
    char szName2[40];
    char szText[256];   // the statement (SCRIPT_TEXT) or the script file name (SCRIPT_FILE)
    char szText2[256];
};

class CEventQueue : public CRingQueue<CEvent, 256> {
public:
    CEventQueue() { Clear(); }
    ~CEventQueue() override { Clear(); }

    // Whether a waiting event has kind NONE.
    bool HasEmptyEvent() const;
    // Whether a waiting event has the kind; with bFirstRunOnly the search ends at the first
    // waiting event of another kind.
    bool HasEvent(int nKind, bool bFirstRunOnly) const;
};

extern CEventQueue g_EventQueue;

// Handlers of the event machine's actions "ScriptCmd" and "RunScriptFile": the second
// word of the action line is queued as a statement or a script file name. 1 queued, 0 the
// queue is full.
int EVENT_PostScriptText(const char* line);
int EVENT_PostScriptFile(const char* line);

// Carries out the oldest waiting event of a known kind (unknown kinds ahead of it are
// dropped); false when nothing was carried out. While the script engine runs a script,
// or no engine is connected, events stay queued: a statement given to a running engine
// would be refused and lost.
bool EVENT_ProcessAll();

// Forgets the event file and its aliases, then empties the queue.
void EVENT_Clear();

// The scene's script engine, which lives on the world floor above this one. The scene connects these when
// it creates its engine; until then events stay queued.
struct EVENT_ScriptEngine {
    bool (*IsRunning)();                  // a script is running
    void (*RunCommand)(const char* text); // CScriptEngine::RunCommand
    void (*RunScript)(const char* file);  // CScriptEngine::RunScript
};
void EVENT_SetScriptEngine(const EVENT_ScriptEngine* engine);

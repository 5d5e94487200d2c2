// The battle script: numbered entries of a battle, each a condition and up to 40 battle
// command lines that run once, in order, when the condition first holds (a boss speaking
// when its HP falls, reinforcements after the third pass through the turn order). The
// entries come from the battle's section of Pictures\CombatScript.ini; the object also
// keeps the battle's sleep on window timer 888 and the script state, and its per-frame
// step (with the end test, defined beside the battle logic in combat.cpp) drives the
// battle. One object per battle (g_pCombatScript). Window thread only.
//
// The file, read with the INI reader's forward cursor (so the order matters):
//   [AutoFight]          the battle: BK, six enemyid, seven diskey, then ScriptNum
//   ScriptNum=1
//   [1]                  entry 1 .. ScriptNum, after its battle's section
//   Condition=1
//   Result=RandomAttack(10)
//   Result=END           "END" exactly (case counts) ends the entry's lines
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "tools/debugapi.h"

#define COMBAT_SCRIPT_FILE "Pictures\\CombatScript.ini"
#define COMBAT_SCRIPT_ENTRIES 10
#define COMBAT_SCRIPT_LINES 40
// Texts (condition, lines, values read) hold at most 127 bytes and their terminator.
#define COMBAT_SCRIPT_TEXT 128
// The battle's sleep: while it runs neither the entries nor the battle logic go on.
#define COMBAT_SLEEP_TIMER 888

// The script state.
#define COMBAT_STATE_WAITCMD 0  // the command menu waits for the player
#define COMBAT_STATE_RUNNING 2
#define COMBAT_STATE_OVER 4

class CCombatScriptItem {
public:
    CCombatScriptItem() { Reset(); }

    // Every field 0, every text empty.
    void Reset();
    // 1 once the condition has held (latched), else the condition tested now.
    int Poll();
    // The condition grammar: "" false, "1" true, else a keyword (without regard to case)
    // and up to three arguments separated by blanks: "TIMES n" (the battle's cycle counter
    // is n), "HP id op v" (a combatant id >= 1 on the field whose HP compares with v by
    // ">", ">=", "<" or "<="), "GetFlag word" ("TRUE" without regard to case: the battle
    // flag is 1; any other word: it is 0). Anything else never holds. 0 or 1.
    static int TestCondition(const char* text);
    // The next line, while fewer than 40 are held; cut to 127 bytes.
    void AddLine(const char* text);
    // -1 while paused; at the end of the lines the item resets and gives -1; else the line
    // at the cursor runs (g_pScriptCommand) and its result is returned. Then the line goes
    // (delete-after-run) or the cursor moves on.
    int RunNext();

    void SetCondition(const char* text);
    const char* GetCondition() const { return m_szCondition; }
    // Line 0..count - 1, else null.
    const char* GetLine(int index) const;
    int GetLineCount() const { return m_nCount; }
    int GetCursor() const { return m_nCursor; }
    int IsFired() const { return m_bFired; }
    void SetFired(int v) { m_bFired = v; }
    int IsPaused() const { return m_bPaused; }
    void SetPaused(int v) { m_bPaused = v; }
    int IsDeleteAfterRun() const { return m_bDeleteAfterRun; }
    void SetDeleteAfterRun(int v) { m_bDeleteAfterRun = v; }

private:
    int32_t m_nCursor;
    int32_t m_nCount;
    int32_t m_bPaused;
    int32_t m_bFired;
    int32_t m_bDeleteAfterRun;
    char m_szCondition[COMBAT_SCRIPT_TEXT];
    char m_szLines[COMBAT_SCRIPT_LINES][COMBAT_SCRIPT_TEXT];
};

class CCombatScript : public CMemObject {
public:
    // Reset.
    CCombatScript();
    virtual ~CCombatScript();
    CCombatScript(const CCombatScript&) = delete;
    CCombatScript& operator=(const CCombatScript&) = delete;

    // State running, no entries, not sleeping, the running item empty and in
    // delete-after-run mode.
    void Reset();
    // The entries of the named battle from COMBAT_SCRIPT_FILE. A missing file, section or
    // ScriptNum loads none; ScriptNum is cut into 0..10 and values into 127 bytes (whole
    // characters), both logged.
    void Load(const char* battleName);
    // Entry i (0..9) becomes the running item, fired flag and all, and is cleared.
    void FireEntry(int i);
    int RunNextLine() { return m_Running.RunNext(); }
    // Starts timer 888 on the main window for ms milliseconds and sleeps; -1 only clears
    // the sleeping flag (the timer stays). A period below 1 (other than -1) is no sleep.
    void Sleep(int ms);
    // WM_TIMER 888 kills the timer and ends the sleep; every message is passed on (1).
    int OnTimer(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- with the battle logic (combat.cpp)
    // 0 going on, 1 victory, 2 defeat.
    int TestEndOfBattle();
    // The battle's frame: whose turn it is and what happens; 0 while sleeping.
    int Step();
    // The running entry reset, the enemy rule's line for the current combatant run once.
    int RunActorAI();

    int GetEntryCount() const { return m_nCount; }
    CCombatScriptItem& GetEntry(int i) { return m_Entries[i < 0 || i >= COMBAT_SCRIPT_ENTRIES ? 0 : i]; }
    CCombatScriptItem& GetRunning() { return m_Running; }
    int IsSleeping() const { return m_bSleeping; }
    int GetState() const { return m_nState; }
    void SetState(int state) { m_nState = state; }

private:
    int32_t m_nCount;
    int32_t m_bSleeping;
    CCombatScriptItem m_Entries[COMBAT_SCRIPT_ENTRIES];
    CCombatScriptItem m_Running;
    char m_szLine[COMBAT_SCRIPT_TEXT];
    int32_t m_nState;
};

// The running battle's script; null outside a battle.
extern CCombatScript* g_pCombatScript;

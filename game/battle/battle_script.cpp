// The battle's glue to its command table and its script, and the script's step: whose turn
// it is and what happens, decided once a frame before the logic plays the action.
#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatview.h"
#include "battle/scriptcommand.h"

void COMBAT_CreateScriptObjects() {
    g_pScriptCommand = ZE_NEW CScriptCommand;
    g_pCombatScript = ZE_NEW CCombatScript;
}

void COMBAT_DeleteScriptObjects() {
    delete g_pScriptCommand;
    g_pScriptCommand = nullptr;
    delete g_pCombatScript;
    g_pCombatScript = nullptr;
}

void COMBAT_LoadScript(const char* szName) {
    if (g_pCombatScript) g_pCombatScript->Load(szName);
}

int COMBAT_ScriptStep() { return g_pCombatScript ? g_pCombatScript->Step() : 1; }

void COMBAT_Sleep(int ms) {
    if (g_pCombatScript) g_pCombatScript->Sleep(ms);
}

int COMBAT_GetScriptState() { return g_pCombatScript ? g_pCombatScript->GetState() : -1; }

void COMBAT_SetScriptState(int nState) {
    if (g_pCombatScript) g_pCombatScript->SetState(nState);
}

int COMBAT_RunLine(const char* szLine) { return g_pScriptCommand ? g_pScriptCommand->Execute(szLine) : 0; }

// ---------------------------------------------------------------- the step

int CCombatScript::TestEndOfBattle() {
    if (!g_pCombat) return 0;
    // The party fighters on the field, however many the party has.
    if (g_pCombat->CountEnemies() > 0) return g_pCombat->SumPartyHP() < 1 ? 2 : 0;
    return g_pCombat->SumQueued() < 1 ? 1 : 0;
}

int CCombatScript::RunActorAI() {
    m_Running.Reset();
    CCombatRole* current = g_pCombat ? g_pCombat->GetCurrent() : nullptr;
    const char* line = current ? g_pCombat->MakeEnemyAction(current->GetId()) : nullptr;
    if (!line || !line[0]) return 0;
    return COMBAT_RunLine(line);
}

int CCombatScript::Step() {
    if (m_nState == COMBAT_STATE_OVER || m_nState == COMBAT_STATE_WAITCMD) return 1;
    if (m_bSleeping) return 0;
    // An enemy whose entry ends while an action plays clears the acting flag: the action
    // still waiting to be played holds the turn as well.
    if (!g_pCombat || g_pCombat->IsActing() || !g_pCombat->IsIdle()) return 1;
    CCombatView* view = g_pCombatUI;
    switch (TestEndOfBattle()) {
        case 1:
            g_pCombat->SetResult(COMBAT_RESULT_WON);
            m_nState = COMBAT_STATE_OVER;
            if (view) view->ShowEndDialog(COMBAT_END_VICTORY);
            return 1;
        case 2:
            g_pCombat->SetResult(COMBAT_RESULT_LOST);
            m_nState = COMBAT_STATE_OVER;
            if (view) view->ShowEndDialog(COMBAT_END_DEFEAT);
            return 1;
        default: break;
    }
    if (m_Running.IsFired()) {
        RunNextLine();
        return 1;
    }
    for (int i = 0; i < m_nCount && i < COMBAT_SCRIPT_ENTRIES; ++i) {
        if (!m_Entries[i].Poll()) continue;
        FireEntry(i);
        RunNextLine();
        return 1;
    }
    CCombatRole* current = g_pCombat->GetCurrent();
    // The turn stands on a fighter who left or cannot act (a fighter before it left the
    // field): it moves on first.
    if (!current || !current->CanAct()) {
        g_pCombat->NextCombatant();
        return 1;
    }
    if (!g_pCombat->IsAutoCombat() && current->GetSide() == COMBAT_SIDE_PARTY) {
        m_nState = COMBAT_STATE_WAITCMD;
        if (view) view->OpenCommandMenu();
        current->SetActive(1);
        return 1;
    }
    RunActorAI();
    return 1;
}

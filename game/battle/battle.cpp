/*
 * Creates, starts, steps and deletes a battle's objects, with the script's pair handled through
 * the COMBAT_ script functions. COMBAT_CreateObjects must come before either start call, because
 * both need g_pCombat, and COMBAT_Frame then drives script, logic and screen in that order. The
 * pointers are shared by all these functions, so each checks for null before using one. Creation
 * overwrites them without deleting, so COMBAT_DeleteObjects has to run before the next creation.
 */
#include "battle/battle.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "battle/combat.h"
#include "battle/combatlogview.h"
#include "battle/combatrole.h"
#include "battle/combatview.h"
#include "draw/ddapi.h"
#include "core/gameglobals.h"
#include "world/humanqueue.h"

CCombatView* g_pCombatUI = nullptr;
CCombat* g_pCombat = nullptr;

namespace {

COMBAT_ViewMaker g_ViewMaker = nullptr;

CCombatView* MakeLogView() { return ZE_NEW CCombatLogView; }

}  // namespace

void COMBAT_SetViewMaker(COMBAT_ViewMaker maker) { g_ViewMaker = maker; }

void COMBAT_Report(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut at 511 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PrintErrorWithTime(text);
}

bool COMBAT_IsBeastId(int nBattleId) { return nBattleId > COMBAT_BEAST_ID; }

bool COMBAT_IsReservedId(int nBattleId) {
    switch (nBattleId) {
        case COMBAT_MESSAGE_ID:
        case COMBAT_END_DIALOG_ID:
        case COMBAT_SPEECH_ID:
        case COMBAT_COMMAND_LIST_ID:
        case COMBAT_ITEM_LIST_ID: return true;
        default: return false;
    }
}

CHumanQueue* COMBAT_GetParty() { return g_pCombat ? g_pCombat->GetParty() : nullptr; }

void COMBAT_CreateObjects() {
    g_pCombatUI = nullptr;
    g_pCombat = nullptr;
    g_pScriptCommand = nullptr;
    g_pCombatScript = nullptr;
    // The choice is between two functions; the trailing parentheses call the chosen one.
    g_pCombatUI = (g_ViewMaker ? g_ViewMaker : MakeLogView)();
    g_pCombat = ZE_NEW CCombat;
    COMBAT_CreateScriptObjects();
}

namespace {

COMBAT_Fault g_StartFault;

}  // namespace

COMBAT_Fault COMBAT_GetStartFault() { return g_StartFault; }

// Keeps the pointers, not copies, so both strings must outlive the last read of the fault.
void COMBAT_SetStartFault(const char* what, const char* file) { g_StartFault = COMBAT_Fault{what, file}; }

int COMBAT_Start(CHumanQueue* pParty, const char* szBackground, const int* pEnemies, const int* pKeys) {
    // Cleared before the argument checks, so a refused start can't show the fault of an earlier
    // one.
    g_StartFault = {};
    if (!szBackground || !szBackground[0] || !pParty || !g_pCombat) return 0;
    g_pCombat->SetParty(pParty);
    return g_pCombat->Start(szBackground, pEnemies, pKeys);
}

int COMBAT_StartFromScript(CHumanQueue* pParty, const char* szName) {
    g_StartFault = {};
    if (!szName || !szName[0] || !pParty || !g_pCombat) return 0;
    // The script's entries are loaded and the party is set before the logic starts the named
    // battle.
    COMBAT_LoadScript(szName);
    g_pCombat->SetParty(pParty);
    return g_pCombat->LoadFromScript(szName);
}

void COMBAT_Frame() {
    // A sleeping script returns 0 and holds the logic back, while the screen below is still drawn.
    // Without a script the step returns 1 and the logic runs on.
    if (COMBAT_ScriptStep() && g_pCombat) g_pCombat->Step();
    if (g_pCombatUI) g_pCombatUI->Draw();
}

void COMBAT_DeleteObjects() {
    if (g_pCombatUI) {
        // The screen is released and deleted first, while the logic and the script objects still
        // exist.
        g_pCombatUI->Release();
        delete g_pCombatUI;
        g_pCombatUI = nullptr;
    }
    delete g_pCombat;
    g_pCombat = nullptr;
    COMBAT_DeleteScriptObjects();
}

void COMBAT_KillTimers() {
    HWND hWnd = DD_GetMainWindow();
    KillTimer(hWnd, COMBAT_MESSAGE_ID);
    KillTimer(hWnd, COMBAT_END_DIALOG_ID);
    KillTimer(hWnd, COMBAT_SPEECH_ID);
}

int COMBAT_AddReward(int nMoney, int nReward) {
    // The sum is made in 64 bits so it can't overflow before the clamp: 2147483000 + 1000 ends at
    // 2147483647.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(nMoney) + nReward, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
}

void COMBAT_GiveRewards(int nMoney) {
    CHumanQueue* party = COMBAT_GetParty();
    if (!party || !g_pCombat) return;
    party->AddMoney(nMoney);
    // The loot belongs to g_pCombat, so rewards must be given before COMBAT_DeleteObjects.
    CItemList& loot = g_pCombat->GetLoot();
    const int n = loot.GetCount(ITEM_CATEGORY_ALL);
    for (int i = 0; i < n; ++i) {
        const ITEM_Struct* item = loot.Get(i, ITEM_CATEGORY_ALL);
        // Empty entries and ids of 0 or less are passed over; each remaining entry is added
        // singly, so duplicates all count.
        if (item && item->nID > 0) party->AddItem(item->nID, 1, 100);
    }
}

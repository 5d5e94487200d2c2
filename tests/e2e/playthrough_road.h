// What the whole-game road and its replay look at: the game's state in a few words.
#pragma once

#include <string>

#include "battle/battle.h"
#include "battle/combatrole.h"
#include "battle/combatui.h"
#include "menu/gamemenu.h"
#include "menu/hotelmenu.h"
#include "core/menustate.h"
#include "menu/salemenu.h"
#include "menu/savemenu.h"
#include "menu/sysmenu.h"
#include "menu/startmenu.h"
#include "core/flipenable.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scene.h"
#include "world/scriptcmd.h"
#include "world/scriptengine.h"
#include "world/worldmap.h"

namespace road {

inline bool InScene() { return g_pScene != nullptr && g_GameState != nullptr && g_GameState->GetState() == CGameState::SCENE; }
inline int Menu() { return g_MenuStatus.GetState(); }
inline bool Quiet() {
    return InScene() && !g_pScene->GetScript().IsRunning() && !g_pScene->GetSwitch().IsRunning() && g_bFlipEnable;
}
// The player walks the map: no script, menu, transition or dialogue in the way.
inline bool Walking() {
    return Quiet() && g_pScene->GetState().GetState() == CSceneState::MAP && Menu() == MENU_STATE_NONE &&
           !g_pScene->GetDialog().IsVisible();
}
// The world map is open and still (the script that opened it waits for its end).
inline bool OnWorldMap() {
    return InScene() && !g_pScene->GetSwitch().IsRunning() && g_pScene->GetState().GetState() == CSceneState::WORLDMAP &&
           g_pScene->GetWorldMap() != nullptr && !g_pScene->GetWorldMap()->IsBusy();
}
inline std::string Map() { return InScene() ? std::string(g_pScene->GetMap().szMapFile) : std::string(); }
inline bool StartMenu() { return g_pTitle != nullptr && g_pTitle->GetState() == CTitle::START_MENU; }
inline int Flag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (name == std::string(f.szName)) return f.nValue;
    return SCRIPT_FLAG_ABSENT;
}
inline int HotelList() {
    CHotelMenu* h = g_GameMenu != nullptr ? g_GameMenu->GetHotelMenu() : nullptr;
    return h != nullptr ? h->GetLastID() : 0;
}

// The system menu is open on the list or page `id`.
inline bool SystemMenuOn(int id) {
    return Menu() == MENU_STATE_SYSTEM && g_GameMenu->GetSystemMenu() != nullptr && g_GameMenu->GetSystemMenu()->GetLastID() == id;
}
inline bool TitleMenu() {
    return g_GameState != nullptr && g_GameState->GetState() == CGameState::TITLE && Menu() == MENU_STATE_START_OR_SAVE &&
           g_GameMenu->GetStartMenu() != nullptr;
}
inline int Emotion(int roleId) {
    const int i = g_pScene->FindRoleIndex(roleId);
    return i >= 0 ? g_pScene->GetRole(i)->GetEmotion() : -1;
}

// The party member who misses the most HP (the first of equals).
inline int MostHurt() {
    CHumanQueue& p = g_pScene->GetParty();
    int best = 0, most = -1;
    for (int i = 0; i < p.GetMemberCount(); ++i) {
        const CRoleRecord& r = p.GetMember(i)->GetRecord();
        if (r.m_nMaxHP - r.m_nHP > most) {
            most = r.m_nMaxHP - r.m_nHP;
            best = i;
        }
    }
    return best;
}

// The seal's script animation shows over the altar.
inline bool SealShown() {
    for (int i = 0; i < SCRIPT_MAX_ANI; ++i)
        if (const SCRIPT_ANI_SLOT* a = g_ScriptCmdTable.GetAniSlot(i); a != nullptr && a->bVisible && std::string(a->szName) == "SealBreak")
            return true;
    return false;
}

inline CCombatUI* BattleScreen() { return static_cast<CCombatUI*>(g_pCombatUI); }
// The party's fighter with the battle id on a panel, or null.
inline CCombatRole* PartyFighter(int battleId) {
    for (int i = 0; BattleScreen() != nullptr && i < COMBAT_PARTY_PANELS; ++i)
        if (CCombatRole* r = BattleScreen()->GetRolePic(i); r != nullptr && r->GetId() == battleId) return r;
    return nullptr;
}

// The start menu shows the credits.
inline bool TitleCredits() {
    CStartMenu* m = TitleMenu() ? g_GameMenu->GetStartMenu() : nullptr;
    return m != nullptr && m->GetCredits() != nullptr;
}

}  // namespace road

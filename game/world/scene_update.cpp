// One frame of play: the story script, the roles, the player's steering with the random
// battles it may start, triggers and talking, and the camera.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "media/dsapi.h"
#include "world/menuhost.h"
#include "core/console.h"
#include "core/eventqueue.h"
#include "core/gameglobals.h"
#include "core/input.h"
#include "core/keyflags.h"
#include "core/random.h"
#include "world/human.h"
#include "world/scene.h"

namespace {

// The battle background of maps that name none.
constexpr const char* kDefaultBattleBack = "menu\\combatbk\\贝飒家战斗场景 .bmp";

// The focus rectangle: the camera moves only when the focus role leaves it (right and
// bottom edges outside).
constexpr RECT kFocusRect{220, 165, 420, 315};

// A random number at or above this (of 0 to 10,000) starts no battle.
constexpr int kEncounterChance = 50;

bool SameWord(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return *a == *b;
}

void SceneReport(const char* text) {
    PrintErrorWithTime(text);
    if (g_Console != nullptr) g_Console->Print(text);
}

}  // namespace

int CScene::Update() {
    switch (m_State.GetState()) {
        case CSceneState::MAP:
            m_Script.Run();
            if (!m_Script.IsRunning()) CheckMapAfterScript();
            // Slot by slot: a role's step may change what later slots hold.
            for (int slot = 0; slot < SCENE_ROLES; ++slot)
                if (CHuman* role = m_pRoles[slot]) role->Update();
            if (!m_Script.IsRunning()) ControlLeader();
            if (!m_Script.IsRunning()) CheckScriptTrigger();
            if (g_KeySpace) {
                if (m_Dialog.IsVisible()) m_bSpaceSpent = 1;
                m_Dialog.Skip();
                g_KeySpace = 0;
            }
            UpdateScroll();
            EVENT_ProcessAll();
            break;
        case CSceneState::WORLDMAP: UpdateWorldMap(); break;
        case CSceneState::ENDING: {
            // Only a key pressed after the end screen appeared ends it: the key that closed
            // the screen before is usually still down when it appears.
            const bool held =
                g_Input.IsKeyDown(KEYSLOT_OK) || g_Input.IsKeyDown(KEYSLOT_CANCEL) || g_Input.IsKeyDown(KEYSLOT_SPACE);
            if (!held)
                m_bEndKeysFree = 1;
            else if (m_bEndKeysFree)
                ReturnToTitle(false);
            break;
        }
        default:
            // A menu or a battle is driven from the drawing.
            break;
    }
    return 1;
}

// ---------------------------------------------------------------- steering

void CScene::ControlLeader() {
    CHuman* leader = m_pRoles[0];
    // An empty party, or a leader taken off the grid, has nothing to steer.
    if (leader == nullptr || m_RoleCells[0].x < 0 || m_RoleCells[0].y < 0) return;
    POINT p = leader->GetPixelPos();
    int dir = -1;
    if (g_KeyLeft) p.x -= 8, dir = ROLE_DIR_LEFT;
    if (g_KeyRight) p.x += 8, dir = ROLE_DIR_RIGHT;
    if (g_KeyUp) p.y -= 8, dir = ROLE_DIR_UP;
    if (g_KeyDown) p.y += 8, dir = ROLE_DIR_DOWN;
    if (dir >= 0) {
        leader->SetDirection(dir);
        StepLeader(p.x, p.y);
        // Every frame an arrow is held counts, whether or not the step was taken.
        if (m_Map.nEncounter[0] > 0 && RandomRange(0, 10000) < kEncounterChance) {
            int members = 0;
            for (int slot = 0; slot < PARTY_MAX; ++slot) members += m_pRoles[slot] != nullptr;
            const int n = std::clamp(members + RandomRange(0, 2) - 1, 1, PARTY_MAX);
            EnterRandomCombat(n);
            return;
        }
        leader->SetAction(ROLE_ACTION_WALK);
    } else {
        leader->SetAction(ROLE_ACTION_STAND);
    }
    // Each follower goes where the role ahead of it stood five accepted moves earlier.
    for (int i = 1; i < PARTY_MAX && m_pRoles[i] != nullptr; ++i) {
        CHuman* follower = m_pRoles[i];
        CHumanSlotList& own = follower->GetSlotList();
        POINT a{0, 0}, b{0, 0};
        own.GetAt(own.GetHead(), &a);
        m_pRoles[i - 1]->GetSlotList().GetAt(0, &b);
        if ((b.x != a.x || b.y != a.y) && b.x >= 1 && b.y >= 1)
            follower->SetAction(MoveRoleTo(i, b.x, b.y, FALSE) ? ROLE_ACTION_WALK : ROLE_ACTION_STAND);
        else
            follower->SetAction(ROLE_ACTION_STAND);
        const POINT ahead = m_RoleCells[i - 1];
        follower->FaceTowards(ahead.x * MAP_CELL_PIXELS, ahead.y * MAP_CELL_PIXELS);
    }
}

// ---------------------------------------------------------------- battles

void CScene::EnterRandomCombat(int n) {
    if (n < 1 || n > 6) return;
    int enemies[6] = {};
    int count = 0;
    while (count < MAP_ENCOUNTERS && m_Map.nEncounter[count] >= 1) ++count;
    if (count == 0) return;
    for (int k = 0; k < n; ++k) enemies[k] = m_Map.nEncounter[RandomRange(0, count - 1)];
    m_Switch.Start("chaosfly");
    StopSceneAudio();
    m_State.SetState(CSceneState::MENU);
    const char* back = m_Map.szBattleBack[0] != 0 ? m_Map.szBattleBack : kDefaultBattleBack;
    if (g_pMenuHost == nullptr || !g_pMenuHost->StartCombat(enemies, back, nullptr)) BattleNotStarted();
}

void CScene::StartBattleWithEnemies(const int* enemies, const int* keys) {
    StopSceneAudio();
    m_State.SetState(CSceneState::MENU);
    const char* back = m_Map.szBattleBack[0] != 0 ? m_Map.szBattleBack : kDefaultBattleBack;
    if (g_pMenuHost == nullptr || !g_pMenuHost->StartCombat(enemies, back, keys)) BattleNotStarted();
}

void CScene::StartBattleFromScript(const char* name) {
    StopSceneAudio();
    m_State.SetState(CSceneState::MENU);
    if (g_pMenuHost == nullptr || !g_pMenuHost->StartCombatFromScript(name)) BattleNotStarted();
}

void CScene::BattleNotStarted() {
    // Left in the menu state the game would sit under the menu background for good, and a
    // script waiting for the battle's end would never go on.
    SceneReport("战斗无法开始，返回地图\n");
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    ClearWalkKeys();
    m_State.SetState(CSceneState::MAP);
    RestartMapAudio();
    // The story goes on as after a lost battle (not fought is not won); the player is told
    // which file took the battle away, once a game, also for the field's battles.
    const char* what = nullptr;
    const char* file = g_pMenuHost != nullptr ? g_pMenuHost->GetCombatFault(&what) : nullptr;
    if (file != nullptr && what != nullptr) TellDamagedFile(what, file, "战斗无法开始");
}

void CScene::RestartMapAudio() {
    if (m_pMusic != nullptr && m_Map.szMusic[0] != 0 && m_pMusic->OpenFile(DD_GetMainWindow(), m_Map.szMusic, FALSE))
        m_pMusic->Play();
    if (m_pAmbient != nullptr && m_Map.szAmbientPack[0] != 0 && m_Map.szAmbient[0] != 0 &&
        m_pAmbient->ReopenPack(m_Map.szAmbientPack))
        m_pAmbient->Play(m_Map.szAmbient, TRUE);
}

// ---------------------------------------------------------------- triggers and talking

bool CScene::RunTriggerText(const MAP_Trigger& trigger) {
    if (trigger.szText[0] == 0) return false;
    if (trigger.nKind == MAP_TRIGGER_COMMAND)
        m_Script.RunCommand(trigger.szText);
    else
        RunStoryScript(trigger.szText);
    return true;
}

bool CScene::RunStoryScript(const char* file) {
    char text[400];
    if (!m_Script.RunScript(file)) {
        // Nothing else would show: the talk or the step did nothing, and the story waits
        // for good on what the script should have done.
        std::snprintf(text, sizeof text, "剧情脚本 %s 缺失或已损坏，剧情无法继续。", file);
        TellPlayer(text, false);
        return false;
    }
    if (const int line = SCRIPT_GetCutLine(); line > 0) {
        std::snprintf(text, sizeof text, "剧情脚本 %s 第 %d 行已损坏，剧情可能无法继续。", file, line);
        TellPlayer(text, false);
    }
    return true;
}

void CScene::CheckMapAfterScript() {
    if (m_szGameStart[0] == 0 || HasMap() || m_State.GetState() != CSceneState::MAP || m_bTitleAfterNotice) return;
    // Nothing would ever be drawn but black, and no key would change that.
    char text[400];
    const int line = SCRIPT_GetCutLine();
    if (line > 0 && std::strcmp(g_szScriptFile, m_szGameStart) == 0)
        std::snprintf(text, sizeof text, "%s 第 %d 行已损坏，没有装载地图，游戏无法开始。", m_szGameStart, line);
    else
        std::snprintf(text, sizeof text, "%s 没有装载地图，游戏无法开始。", m_szGameStart);
    TellPlayer(text, true);
}

void CScene::StandParty() {
    for (int slot = 0; slot < PARTY_MAX; ++slot)
        if (m_pRoles[slot] != nullptr) m_pRoles[slot]->SetAction(ROLE_ACTION_STAND);
}

bool CScene::TalkTo(int slot) {
    CHuman* role = m_pRoles[slot];
    char talk[sizeof role->GetRecord().m_szTalk];
    std::snprintf(talk, sizeof talk, "%s", role->GetTalkCommand());
    if (talk[0] == 0) return false;
    // The role turns before its command runs: a command that changes the map or loads a
    // game deletes it.
    auto* wanderer = slot >= SCENE_SCRIPT_SLOT_FIRST ? dynamic_cast<CWanderHuman*>(role) : nullptr;
    if (wanderer != nullptr) {
        wanderer->SetTalking(1);
        wanderer->Stop();
    } else {
        role->FaceHuman(0, FALSE);
    }
    g_KeySpace = 0;
    StandParty();
    char first[sizeof talk], second[sizeof talk];
    first[0] = second[0] = 0;
    std::sscanf(talk, "%127s %127s", first, second);
    if (SameWord(first, "RunScriptFile")) {
        if (second[0] != 0) {
            // Without its script the role would stand turned to the leader for good.
            if (!RunStoryScript(second) && wanderer != nullptr) wanderer->StartPause();
        } else if (g_Console != nullptr) {
            g_Console->Print("错误的 RunScriptFile 命令");
        }
    } else {
        m_Script.RunCommand(talk);
    }
    // The party as it is now stands.
    StandParty();
    return true;
}

bool CScene::CheckScriptTrigger() {
    CHuman* leader = m_pRoles[0];
    const POINT at = m_RoleCells[0];
    if (leader == nullptr || at.x < 0 || at.y < 0 || at.x >= m_nCellWidth || at.y >= m_nCellHeight) return false;
    const int t = m_Map.Cells[at.y][at.x].nTrigger;
    const bool stepping = t >= 0 && t < MAP_TRIGGERS && m_Map.Triggers[t].nActivation == MAP_TRIGGER_ON_STEP &&
                          m_Map.Triggers[t].szText[0] != 0;
    // The game's rule for stepping triggers: one runs once, as the leader steps onto its
    // cell, and runs again only after he has left the cell and stepped back onto it (or the
    // map was taken anew). It never runs on every frame he stands there: a script started
    // anew each frame would be running whenever the keys arrive, and Esc, the quick save
    // and the deferred events would stay away for as long as the party stands still.
    if (!stepping) {
        m_ptSteppedCell = POINT{-1, -1};
    } else if (at.x != m_ptSteppedCell.x || at.y != m_ptSteppedCell.y) {
        m_ptSteppedCell = at;
        RunTriggerText(m_Map.Triggers[t]);
        StandParty();
        return true;
    }
    // Let go, Space is free for the next talk, held or not.
    if (!KEYFLAG_IsDown(VK_SPACE)) m_bSpaceSpent = 0;
    if (!g_KeySpace || (m_bSpaceSpent && !KEYFLAG_IsNewPress(VK_SPACE))) return false;
    const int dir = leader->GetDirection();
    for (int d = 1; d <= 3; ++d)
        for (int s = -1; s <= 1; ++s) {
            POINT c = at;
            switch (dir) {
                case ROLE_DIR_RIGHT: c = POINT{at.x + d, at.y + s}; break;
                case ROLE_DIR_DOWN: c = POINT{at.x + s, at.y + d}; break;
                case ROLE_DIR_LEFT: c = POINT{at.x - d, at.y + s}; break;
                default: c = POINT{at.x + s, at.y - d}; break;
            }
            // Past the map's edge there is nothing to talk to.
            if (c.x < 0 || c.y < 0 || c.x >= m_nCellWidth || c.y >= m_nCellHeight) continue;
            const MAP_Cell& cell = m_Map.Cells[c.y][c.x];
            // The party's own members are looked past: a follower that stands between the
            // leader and the one he faces (as it does after he turns round) hides no one,
            // and a talking trigger under a member's feet still answers.
            const bool member = cell.nOccupant >= 0 && cell.nOccupant < PARTY_MAX;
            if (!member && cell.nOccupant >= 0 && GetRole(cell.nOccupant) != nullptr) {
                m_bSpaceSpent = 1;
                return TalkTo(cell.nOccupant);
            }
            const int k = cell.nTrigger;
            if (k >= 0 && k < MAP_TRIGGERS && m_Map.Triggers[k].nActivation == MAP_TRIGGER_ON_TALK &&
                m_Map.Triggers[k].szText[0] != 0) {
                leader->SetAction(ROLE_ACTION_STAND);
                RunTriggerText(m_Map.Triggers[k]);
                g_KeySpace = 0;
                m_bSpaceSpent = 1;
                return true;
            }
        }
    return false;
}

// ---------------------------------------------------------------- camera

void CScene::UpdateScroll() {
    if (!m_bFocus) return;
    const int slot = m_nFocusRole;
    CHuman* role = GetRole(slot);
    // A focus slot emptied or a focus role off the grid leaves the camera where it is.
    if (role == nullptr || m_RoleCells[slot].x < 0 || m_RoleCells[slot].y < 0) return;
    const POINT p = role->GetPixelPos();
    const int sx = p.x - m_ptScroll.x;
    const int sy = p.y - m_ptScroll.y;
    if (sx >= kFocusRect.left && sx < kFocusRect.right && sy >= kFocusRect.top && sy < kFocusRect.bottom) return;
    // A background smaller than the screen never scrolls.
    const int maxX = std::max(0, m_nMapWidth - 640);
    const int maxY = std::max(0, m_nMapHeight - 480);
    if (sx < kFocusRect.left) m_ptScroll.x = std::max<LONG>(0, m_ptScroll.x - (kFocusRect.left - sx));
    if (sx > kFocusRect.right) m_ptScroll.x = std::min<LONG>(maxX, m_ptScroll.x + (sx - kFocusRect.right));
    if (sy < kFocusRect.top) m_ptScroll.y = std::max<LONG>(0, m_ptScroll.y - (kFocusRect.top - sy));
    if (sy > kFocusRect.bottom) m_ptScroll.y = std::min<LONG>(maxY, m_ptScroll.y + (sy - kFocusRect.bottom));
}

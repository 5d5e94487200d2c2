/*
 * Stands in for a drawn battle screen by turning each request of the battle logic into a log line
 * and, where something takes time, a countdown. Draw is the clock: each call steps the entry,
 * death, speech and animation counters and posts the opened or closed message when one runs out.
 * OnMessage then receives those messages and applies the result, such as freeing a dead enemy's
 * slot or letting the battle go on. Nothing is drawn or handled until Init has succeeded. A
 * fighter slot is free while its id is 0, and the lookups by battle id rest on that.
 */
#include "battle/combatlogview.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "battle/battle.h"
#include "battle/combat.h"
#include "draw/ddapi.h"
#include "menukit/menuglobals.h"
#include "core/menustate.h"
#include "core/keyflags.h"
#include "ui/uimdialog.h"
#include "world/scriptcmd.h"

namespace {

HWND MainWindow() { return DD_GetMainWindow(); }

}  // namespace

CCombatLogView::CCombatLogView()
    : m_nMoney(0),
      m_nKeys{},
      m_bInitDone(false),
      m_bInitFails(false),
      m_nHitFrame(1),
      m_nLastFrame(3),
      m_bPlaying(0),
      m_nFrame(0),
      m_bHit(0),
      m_bEnded(0),
      m_nEntryFrames(2),
      m_nDeathFrames(3),
      m_szMessage{},
      m_nSpeaker(0),
      m_nSpeechLeft(-1),
      m_bAutoSign(0),
      m_nEndResult(0),
      m_bMenuOpen(0) {
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        // -1 marks a countdown as idle. 0 would not do, because Draw takes 0 as due and would post
        // a message for an empty slot.
        m_nEntryLeft[i] = m_nDeathLeft[i] = -1;
        m_nDeathId[i] = 0;
        m_bEntered[i] = 0;
    }
}

CCombatLogView::~CCombatLogView() { CCombatLogView::Release(); }

// The clock prefix fills the start of the buffer and the formatted text gets what is left. A line
// over 399 bytes in all is cut, but still ends in a null.
void CCombatLogView::Log(const char* format, ...) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "[%u] ", static_cast<unsigned>(timeGetTime()));
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + n, sizeof text - n, format, args);
    va_end(args);
    m_Log.emplace_back(text);
}

// Skips the clock by searching from the first "] ", so "[1234] Speak 5 hi" is matched and returned
// as "Speak 5 hi". The comparison is for a prefix: "AddEnemyPic 1" also finds "AddEnemyPic 12". An
// empty start text matches each line.
std::vector<std::string> CCombatLogView::Find(const char* szStart) const {
    std::vector<std::string> found;
    const size_t n = std::strlen(szStart);
    for (const std::string& line : m_Log) {
        const size_t text = line.find("] ");
        if (text != std::string::npos && line.compare(text + 2, n, szStart) == 0) found.push_back(line.substr(text + 2));
    }
    return found;
}

int CCombatLogView::Init(const char* szBackground) {
    Log("Init %s", szBackground ? szBackground : "");
    // The attempt is already in the log when it is refused. On a new view m_bInitDone then stays
    // false, which turns Draw, OnMessage and Release into no-ops.
    if (m_bInitFails) return 0;
    m_bInitDone = true;
    return 1;
}

void CCombatLogView::Release() {
    // Makes a second Release harmless, so the destructor may follow an explicit call without
    // resetting or logging twice.
    if (!m_bInitDone) return;
    m_bInitDone = false;
    Log("Release");
    for (CCombatRole& r : m_Party) r.Reset();
    for (CCombatRole& r : m_Enemies) r.Reset();
    m_bPlaying = 0;
}

// Passes the text as an argument and not as the format, so a percent sign in it is logged as it
// stands.
void CCombatLogView::Note(const char* szText) { Log("%s", szText); }

// Keep hitFrame below lastFrame. When they are equal, Draw raises and clears the hit within one
// call and IsHitFrame never reports it.
void CCombatLogView::SetAnimation(int hitFrame, int lastFrame) {
    m_nHitFrame = hitFrame;
    m_nLastFrame = lastFrame;
}

// ---------------------------------------------------------------- fighters

int CCombatLogView::RoleSlot(int nBattleId) const {
    // Free slots carry id 0, so without this check a search for 0 would return an empty panel as
    // if it were a fighter.
    if (nBattleId < 1) return -1;
    for (int i = 0; i < COMBAT_PARTY_PANELS; ++i)
        if (m_Party[i].GetId() == nBattleId) return i;
    return -1;
}

// Works as RoleSlot does. If two enemies share an id, the lowest slot is the one found.
int CCombatLogView::EnemySlot(int nBattleId) const {
    if (nBattleId < 1) return -1;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (m_Enemies[i].GetId() == nBattleId) return i;
    return -1;
}

CCombatRole* CCombatLogView::AddRolePic(const CRoleRecord* record) {
    for (CLogPartyRole& r : m_Party) {
        if (r.GetId() != 0) continue;
        // A record that does not load ends the call, since another free slot would be given the
        // same record. With all panels taken the loop runs out and the result is null as well.
        if (!r.LoadFromRecord(record)) return nullptr;
        r.SetSide(COMBAT_SIDE_PARTY);
        Log("AddRolePic %d", r.GetId());
        return &r;
    }
    return nullptr;
}

CCombatRole* CCombatLogView::AddEnemyPic(int nRoleId) {
    if (nRoleId < 1) return nullptr;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        CCombatRole& r = m_Enemies[i];
        if (r.GetId() != 0) continue;
        if (!r.LoadFromFile(nRoleId)) {
            Log("AddEnemyPic %d failed", nRoleId);
            return nullptr;
        }
        r.SetSide(COMBAT_SIDE_ENEMY);
        // The reward is added when the enemy joins, not when it falls, so enemies brought in later
        // from the queue raise the same total. ShowEndDialog pays it out.
        m_nMoney = COMBAT_AddReward(m_nMoney, r.GetRecord().m_nMoney);
        // The slot may have held an earlier enemy. Clearing its state lets LayoutEnemies start an
        // entry for the new one.
        m_bEntered[i] = 0;
        m_nEntryLeft[i] = m_nDeathLeft[i] = -1;
        // Marks the battle as acting while the enemy comes in. OnMessage takes the mark off when
        // the entry's opened message arrives, so an added enemy needs a LayoutEnemies call to get
        // that far.
        if (g_pCombat) g_pCombat->SetActing(1);
        Log("AddEnemyPic %d", nRoleId);
        return &r;
    }
    return nullptr;
}

void CCombatLogView::LayoutEnemies() {
    // May be called again after each new enemy: slots that have entered or are still counting down
    // are left alone.
    Log("LayoutEnemies");
    // Every loaded enemy that has not entered yet starts its entry.
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
        if (m_Enemies[i].GetId() > 0 && !m_bEntered[i] && m_nEntryLeft[i] < 0) m_nEntryLeft[i] = m_nEntryFrames;
}

void CCombatLogView::StartEnemyDeath(int nBattleId) {
    Log("StartEnemyDeath %d", nBattleId);
    const int i = EnemySlot(nBattleId);
    // A death already counting down is not restarted by a second call, which would put off its
    // closed message.
    if (i < 0 || m_nDeathLeft[i] >= 0) return;
    m_nDeathLeft[i] = m_nDeathFrames;
    // Draw posts this id and OnMessage compares it with the message to find the slot to free.
    m_nDeathId[i] = nBattleId;
}

CCombatRole* CCombatLogView::GetRolePic(int i) {
    return i >= 0 && i < COMBAT_PARTY_PANELS && m_Party[i].GetId() >= 1 ? &m_Party[i] : nullptr;
}

CCombatRole* CCombatLogView::GetEnemyPic(int i) {
    return i >= 0 && i < COMBAT_ENEMY_PICTURES && m_Enemies[i].GetId() >= 1 ? &m_Enemies[i] : nullptr;
}

CCombatRole* CCombatLogView::FindRolePic(int nBattleId) {
    const int i = RoleSlot(nBattleId);
    return i < 0 ? nullptr : &m_Party[i];
}

CCombatRole* CCombatLogView::FindEnemyPic(int nBattleId) {
    const int i = EnemySlot(nBattleId);
    return i < 0 ? nullptr : &m_Enemies[i];
}

// Positions follow from the slot alone. Party slot 1 gives x = 19 + 153 + 70 = 242, and enemy slot
// 1 gives x = 106 + 212 = 318. An unknown id yields (0, 0).
POINT CCombatLogView::GetCombatantCentre(int nBattleId) {
    int i = RoleSlot(nBattleId);
    if (i >= 0) return POINT{19 + 153 * i + 70, 412};
    i = EnemySlot(nBattleId);
    if (i >= 0) return POINT{106 + 212 * i, 250};
    return POINT{0, 0};
}

// ---------------------------------------------------------------- animation

int CCombatLogView::LoadAttackAni(const char* szName, int x, int y) {
    Log("LoadAttackAni %s %d %d", szName ? szName : "", x, y);
    // A missing name or one from the missing list returns 0 before the playback state is touched,
    // so an animation already running goes on.
    if (!szName || !szName[0]) return 0;
    for (const std::string& missing : m_Missing)
        if (missing == szName) return 0;
    m_bPlaying = 1;
    m_nFrame = 0;
    // Both flags may be left over from the last animation. A stale m_bEnded would report the new
    // one as finished before its first frame.
    m_bHit = m_bEnded = 0;
    return 1;
}

// ---------------------------------------------------------------- dialogs

void CCombatLogView::ShowMessage(const char* szText) {
    // m_szMessage doubles as the "box is open" flag: while it holds text, further messages are
    // dropped, not queued. HideMessage empties it again.
    if (!szText || !szText[0] || m_szMessage[0]) return;
    std::snprintf(m_szMessage, sizeof m_szMessage, "%s", szText);
    Log("ShowMessage %s", szText);
    // The box reports itself open; its closing timer starts then.
    PostMessageA(MainWindow(), UI_MSG_OPENED, COMBAT_MESSAGE_ID, 0);
}

void CCombatLogView::HideMessage() {
    Log("HideMessage");
    m_szMessage[0] = 0;
}

void CCombatLogView::Speak(int nBattleId, const char* szText) {
    if (!szText || !szText[0] || nBattleId < 1) return;
    CCombatRole* speaker = FindRolePic(nBattleId);
    // The party is searched first, so a party member wins if an enemy has the same id.
    if (!speaker) speaker = FindEnemyPic(nBattleId);
    if (!speaker) return;
    Log("Speak %d %s", nBattleId, szText);
    m_nSpeaker = nBattleId;
    // Draw counts 3, 2, 1, 0 and posts the closing on the fourth call. Speaking again before that
    // takes over the speaker and restarts the count.
    m_nSpeechLeft = 3;
    speaker->SetActive(1);
    if (g_pCombat) g_pCombat->SetActing(1);
    // The bubble types on its timer until it closes.
    SetTimer(MainWindow(), COMBAT_SPEECH_ID, 70, nullptr);
}

// Does not end the speech itself: it sets the count to 0 so that the next Draw posts the closing.
// The return value tells the key handler whether the key was used up.
int CCombatLogView::CloseSpeech() {
    if (m_nSpeaker == 0) return 0;
    m_nSpeechLeft = 0;
    return 1;
}

void CCombatLogView::ShowAutoCombat() {
    Log("ShowAutoCombat");
    m_bAutoSign = 1;
}

void CCombatLogView::HideAutoCombat() {
    Log("HideAutoCombat");
    m_bAutoSign = 0;
}

void CCombatLogView::ShowEndDialog(int nResult) {
    Log("ShowEndDialog %d money %d", nResult, m_nMoney);
    // Victory pays the money here, as the dialog opens, and not when it is closed.
    if (nResult == COMBAT_END_VICTORY) COMBAT_GiveRewards(m_nMoney);
    // A result that is neither victory nor defeat becomes COMBAT_END_OTHER, since m_nEndResult
    // must be nonzero for the dialog to count as open.
    m_nEndResult = nResult == COMBAT_END_VICTORY || nResult == COMBAT_END_DEFEAT ? nResult : COMBAT_END_OTHER;
}

void CCombatLogView::CloseEndDialog() {
    if (!m_nEndResult) return;
    Log("CloseEndDialog");
    m_nEndResult = 0;
    // The battle ends when OnMessage receives this, not inside this call. The check above keeps a
    // second call from posting another end.
    PostMessageA(MainWindow(), UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0);
}

// ---------------------------------------------------------------- command menu

void CCombatLogView::OpenCommandMenu() {
    CCombatRole* current = g_pCombat ? g_pCombat->GetCurrent() : nullptr;
    Log("OpenCommandMenu %d", current ? current->GetId() : 0);
    // Only raises the flag. Draw picks the answer once the script state is 0.
    m_bMenuOpen = 1;
}

void CCombatLogView::SetDisableKeys(const int* pKeys) {
    // A null pointer clears all the keys; any other must point to at least COMBAT_DISABLE_KEYS
    // values.
    for (int i = 0; i < COMBAT_DISABLE_KEYS; ++i) m_nKeys[i] = pKeys ? pKeys[i] : 0;
}

int CCombatLogView::GetDisableKey(int i) const { return i >= 0 && i < COMBAT_DISABLE_KEYS ? m_nKeys[i] : 0; }

void CCombatLogView::AnswerMenu() {
    // The list "closes" a frame after it opened: the answer is taken then.
    m_bMenuOpen = 0;
    if (m_Commands.empty()) {
        Log("Menu auto-combat");
        ShowAutoCombat();
        if (g_pCombat) g_pCombat->SetAutoCombat(1);
        COMBAT_SetScriptState(2);
        return;
    }
    // Copied, not referenced, because pop_front destroys the string it came from.
    const std::string line = m_Commands.front();
    m_Commands.pop_front();
    if (line == "escape") {
        if (GetDisableKey(COMBAT_KEY_ESCAPE) == 1) {
            Log("Menu escape refused");
            // The refused line is already off the queue, so the reopened menu tries the next one
            // on a later Draw, or falls to auto-combat if none is left.
            m_bMenuOpen = 1;
            return;
        }
        Log("Menu escape");
        COMBAT_SetScriptState(4);
        PostMessageA(MainWindow(), UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0);
        return;
    }
    // Set before the line runs, so that a state the command sets itself is not overwritten.
    COMBAT_SetScriptState(2);
    const int result = COMBAT_RunLine(line.c_str());
    Log("Menu %s -> %d", line.c_str(), result);
}

// ---------------------------------------------------------------- frame

void CCombatLogView::Draw() {
    if (!m_bInitDone) return;
    // The battle's backdrop is all it shows.
    if (g_CombatBackground.IsCreated()) g_CombatBackground.Draw();
    HWND hWnd = MainWindow();
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        // The count is tested before it is lowered, so n frames mean the message goes out on call
        // n + 1. With 2, the calls see 2, 1 and 0, and the third posts. The decrement leaves -1,
        // which stops the countdown.
        if (m_nEntryLeft[i] >= 0 && m_nEntryLeft[i]-- == 0) {
            m_bEntered[i] = 1;
            PostMessageA(hWnd, UI_MSG_OPENED, static_cast<WPARAM>(m_Enemies[i].GetId()), 0);
        }
        if (m_nDeathLeft[i] >= 0 && m_nDeathLeft[i]-- == 0)
            PostMessageA(hWnd, UI_MSG_CLOSED, static_cast<WPARAM>(m_nDeathId[i]), 0);
    }
    // m_nSpeaker stays set until the closed message is handled, because OnMessage needs it to find
    // whom to deactivate.
    if (m_nSpeaker && m_nSpeechLeft >= 0 && m_nSpeechLeft-- == 0) {
        KillTimer(hWnd, COMBAT_SPEECH_ID);
        PostMessageA(hWnd, UI_MSG_CLOSED, COMBAT_SPEECH_ID, 0);
    }
    // With hit frame 1 and last frame 3, the second call raises the hit, the third keeps it, and
    // the fourth ends the animation and drops it. The logic can therefore see the hit after two of
    // the calls.
    if (m_bPlaying) {
        // The frame drawn now: its hit sets the flag; the last frame ends the animation and
        // clears the hit, as the drawn screen does.
        if (m_nFrame == m_nHitFrame) m_bHit = 1;
        if (m_nFrame >= m_nLastFrame) {
            m_bEnded = 1;
            m_bHit = 0;
            m_bPlaying = 0;
        } else {
            ++m_nFrame;
        }
    }
    // A menu opened while a command still runs waits here until the script state is back to 0.
    if (m_bMenuOpen && COMBAT_GetScriptState() == 0) AnswerMenu();
}

int CCombatLogView::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    if (!m_bInitDone) return 1;
    const int id = static_cast<int>(wParam);
    switch (msg) {
        case UI_MSG_CLOSED:
            if (id == COMBAT_END_DIALOG_ID) {
                Log("End");
                // The battle ends: the manager deletes this view during the last send.
                SendMessageA(hWnd, WM_SCRIPT_WAIT, 0, 0);
                g_MenuStatus.SetState(MENU_STATE_NONE, hWnd);
                SendMessageA(hWnd, WM_MENU_FINISHED, MENU_STATE_COMBAT, 0);
                // Returns at once, because after that send no member of this object may be
                // touched.
                return 1;
            }
            if (id == COMBAT_SPEECH_ID) {
                // The speaker may have left the battle since it spoke. Then both searches give
                // null and only the shared state below is cleared.
                if (CCombatRole* speaker = FindRolePic(m_nSpeaker) ? FindRolePic(m_nSpeaker) : FindEnemyPic(m_nSpeaker))
                    speaker->SetActive(0);
                m_nSpeaker = 0;
                if (g_pCombat) g_pCombat->SetActing(0);
                break;
            }
            for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
                // Frees a slot only when its own death has run out (-1) and a fighter is still in
                // it, so a closed message for some other dialog passes through.
                if (m_nDeathId[i] != id || m_nDeathLeft[i] != -1 || m_Enemies[i].GetId() == 0) continue;
                Log("EnemyGone %d", id);
                m_Enemies[i].Reset();
                m_nDeathId[i] = 0;
                m_bEntered[i] = 0;
                // Comes after the slot has been emptied and its marks cleared, so that a queued
                // enemy can be placed in it.
                if (g_pCombat) g_pCombat->BringQueuedEnemy();
                break;
            }
            break;
        case WM_GAME_KEY:
            // One key does one thing, in this order: close the end dialog, cut the speech short,
            // or, for escape alone, leave auto-combat.
            if (m_nEndResult)
                CloseEndDialog();
            else if (CloseSpeech())
                break;
            else if (wParam == GAMEKEY_ESC && m_bAutoSign) {
                HideAutoCombat();
                if (g_pCombat) g_pCombat->SetAutoCombat(0);
            }
            break;
        case WM_TIMER:
            if (id == COMBAT_MESSAGE_ID) {
                HideMessage();
                KillTimer(hWnd, COMBAT_MESSAGE_ID);
            }
            break;
        case UI_MSG_OPENED:
            if (id == COMBAT_MESSAGE_ID) {
                // The time on screen runs from here, and the WM_TIMER case above hides the text
                // and stops the timer after one tick.
                SetTimer(hWnd, COMBAT_MESSAGE_ID, COMBAT_MESSAGE_MS, nullptr);
            } else if (EnemySlot(id) >= 0) {
                Log("EnemyIn %d", id);
                if (g_pCombat) g_pCombat->SetActing(0);
            }
            break;
        default: break;
    }
    return 1;
}

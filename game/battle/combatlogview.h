// A battle screen that draws nothing and writes down every call the logic makes, one line
// each with the clock: the battle runs through it where no picture is wanted (tests, and the
// game until the drawn screen exists). It keeps the fighters as plain combatants (the party
// ones with the rage rule), plays its "animation" over a set number of frames with a set hit
// frame, posts an enemy's 2024 a few frames after its entry starts and its 2025 a few frames
// after its death starts, keeps the end dialog open until a menu key, and answers the
// command menu from a queue of command lines: an empty queue chooses auto-combat, the line
// "escape" the escape entry.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "battle/combatrole.h"
#include "battle/combatview.h"

// A party fighter without a picture: it gains rage from the HP it lost in the action.
class CLogPartyRole : public CCombatRole {
public:
    void GainRage() override { ApplyRageRule(); }
};

class CCombatLogView : public CCombatView {
public:
    CCombatLogView();
    ~CCombatLogView() override;

    int Init(const char* szBackground) override;
    void Release() override;
    void Draw() override;
    int OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    CCombatRole* AddRolePic(const CRoleRecord* record) override;
    CCombatRole* AddEnemyPic(int nRoleId) override;
    void LayoutEnemies() override;
    void StartEnemyDeath(int nBattleId) override;
    CCombatRole* GetRolePic(int i) override;
    CCombatRole* GetEnemyPic(int i) override;
    CCombatRole* FindRolePic(int nBattleId) override;
    CCombatRole* FindEnemyPic(int nBattleId) override;
    POINT GetCombatantCentre(int nBattleId) override;
    int GetBattleMoney() const override { return m_nMoney; }

    int LoadAttackAni(const char* szName, int x, int y) override;
    int IsHitFrame() override { return m_bPlaying ? m_bHit : 0; }
    int IsAnimationEnded() override { return m_bEnded; }

    void ShowMessage(const char* szText) override;
    void HideMessage() override;
    void Speak(int nBattleId, const char* szText) override;
    int CloseSpeech() override;
    void ShowAutoCombat() override;
    void HideAutoCombat() override;
    void ShowEndDialog(int nResult) override;
    void CloseEndDialog() override;

    void OpenCommandMenu() override;
    void SetDisableKeys(const int* pKeys) override;
    int GetDisableKey(int i) const override;

    void Note(const char* szText) override;

    // ---- what a test sets
    // Init fails (the screen cannot build).
    void SetInitFails(bool fails) { m_bInitFails = fails; }
    // The animation's hit frame and last frame (frames count from 0); a name in the list
    // of missing ones fails to load.
    void SetAnimation(int hitFrame, int lastFrame);
    void SetMissingAnimation(const char* szName) { m_Missing.push_back(szName); }
    // Frames from an entry's or a death's start to its 2024 or 2025.
    void SetEntryFrames(int n) { m_nEntryFrames = n; }
    void SetDeathFrames(int n) { m_nDeathFrames = n; }
    // Command lines the menu answers with, in order.
    void QueueCommand(const char* szLine) { m_Commands.push_back(szLine); }

    // ---- what a test reads
    const std::vector<std::string>& GetLog() const { return m_Log; }
    // The log lines that begin with the text.
    std::vector<std::string> Find(const char* szStart) const;
    int IsEndDialogOpen() const { return m_nEndResult != 0; }
    int GetEndResult() const { return m_nEndResult; }
    int IsAutoCombatShown() const { return m_bAutoSign; }
    const char* GetMessage() const { return m_szMessage; }

private:
    void Log(const char* format, ...);
    // The slot of a party or enemy fighter by battle id, else -1.
    int RoleSlot(int nBattleId) const;
    int EnemySlot(int nBattleId) const;
    void AnswerMenu();

    CLogPartyRole m_Party[COMBAT_PARTY_PANELS];
    CCombatRole m_Enemies[COMBAT_ENEMY_PICTURES];
    int m_nMoney;
    // Frames left to an enemy's 2024 (entry) or 2025 (death); -1 none running.
    int m_nEntryLeft[COMBAT_ENEMY_PICTURES];
    int m_nDeathLeft[COMBAT_ENEMY_PICTURES];
    int m_nDeathId[COMBAT_ENEMY_PICTURES];
    int m_bEntered[COMBAT_ENEMY_PICTURES];
    int m_nKeys[COMBAT_DISABLE_KEYS];

    bool m_bInitDone;
    bool m_bInitFails;
    int m_nHitFrame, m_nLastFrame;
    std::vector<std::string> m_Missing;
    int m_bPlaying, m_nFrame, m_bHit, m_bEnded;
    int m_nEntryFrames, m_nDeathFrames;

    char m_szMessage[256];
    int m_nSpeaker;
    int m_nSpeechLeft;
    int m_bAutoSign;
    int m_nEndResult;
    int m_bMenuOpen;
    std::deque<std::string> m_Commands;
    std::vector<std::string> m_Log;
};

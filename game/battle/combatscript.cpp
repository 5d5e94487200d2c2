#include "battle/combatscript.h"

#include <cstdio>
#include <cstring>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/scriptcommand.h"
#include "tools/zeinifile.h"
#include "tools/zestring.h"
#include "world/scriptcmd.h"

CCombatScript* g_pCombatScript = nullptr;

namespace {

// A condition holds a keyword and at most three arguments.
constexpr int kConditionWords = 4;

// What the conditions read of the battle: its cycle counter, and the HP of a combatant on
// the field (false when none has the id).
bool BattleTurn(int* turn) {
    if (g_pCombat == nullptr) return false;
    *turn = g_pCombat->GetTurn();
    return true;
}
bool BattleHP(int id, int* hp) {
    const CCombatRole* role = g_pCombat != nullptr ? g_pCombat->GetCombatant(id) : nullptr;
    if (role == nullptr) return false;
    *hp = role->GetHP();
    return true;
}

// Copies at most 127 bytes of the text, whole characters only.
void CopyText(char (&out)[COMBAT_SCRIPT_TEXT], const char* text) {
    std::snprintf(out, sizeof out, "%s", text != nullptr ? text : "");
    StrDropHalfChar(out);
}

// A value of the file cut to 127 bytes on a character boundary; 0 when the key is not
// found from the cursor on.
int ReadValue(CIniFile& ini, const char* key, char (&out)[COMBAT_SCRIPT_TEXT]) {
    char value[1024];
    if (!ini.ReadLine(key, value, sizeof value)) return 0;
    if (std::strlen(value) >= COMBAT_SCRIPT_TEXT)
        SCRIPT_Error("CCombatScript::Load() : a value of <%s> longer than %d bytes is cut: %.40s...\n", key,
                     COMBAT_SCRIPT_TEXT - 1, value);
    CopyText(out, value);
    return 1;
}

}  // namespace

// ================================================================ one entry

void CCombatScriptItem::Reset() {
    m_nCursor = 0;
    m_nCount = 0;
    m_bPaused = 0;
    m_bFired = 0;
    m_bDeleteAfterRun = 0;
    std::memset(m_szCondition, 0, sizeof m_szCondition);
    std::memset(m_szLines, 0, sizeof m_szLines);
}

int CCombatScriptItem::Poll() {
    if (m_bFired == 1) return 1;
    m_bFired = TestCondition(m_szCondition);
    return m_bFired;
}

int CCombatScriptItem::TestCondition(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    if (std::strcmp(text, "1") == 0) return 1;
    char words[kConditionWords][BATTLE_FIELD_SIZE] = {};
    for (int i = 0; i < kConditionWords; ++i) GetSegment(text, words[i], BATTLE_FIELD_SIZE, i, ' ');
    if (StrSameNoCase(words[0], "TIMES")) {
        int turn = 0;
        return BattleTurn(&turn) && turn == StrToInt(words[1]) ? 1 : 0;
    }
    if (StrSameNoCase(words[0], "HP")) {
        const int id = StrToInt(words[1]);
        int hp = 0;
        if (id < 1 || !BattleHP(id, &hp)) return 0;
        const int v = StrToInt(words[3]);
        const char* op = words[2];
        if (std::strcmp(op, ">") == 0) return hp > v ? 1 : 0;
        if (std::strcmp(op, ">=") == 0) return hp >= v ? 1 : 0;
        if (std::strcmp(op, "<") == 0) return hp < v ? 1 : 0;
        if (std::strcmp(op, "<=") == 0) return hp <= v ? 1 : 0;
        return 0;
    }
    if (StrSameNoCase(words[0], "GetFlag")) {
        const int want = StrSameNoCase(words[1], "TRUE") ? 1 : 0;
        return g_bScriptFlag == want ? 1 : 0;
    }
    return 0;
}

void CCombatScriptItem::AddLine(const char* text) {
    if (m_nCount >= COMBAT_SCRIPT_LINES) return;
    CopyText(m_szLines[m_nCount], text);
    ++m_nCount;
}

void CCombatScriptItem::SetCondition(const char* text) { CopyText(m_szCondition, text); }

const char* CCombatScriptItem::GetLine(int index) const {
    return index >= 0 && index < m_nCount ? m_szLines[index] : nullptr;
}

int CCombatScriptItem::RunNext() {
    if (m_bPaused) return -1;
    if (m_nCursor >= m_nCount) {
        Reset();
        return -1;
    }
    // The line is copied first: what it runs may change this item.
    char line[COMBAT_SCRIPT_TEXT];
    std::memcpy(line, m_szLines[m_nCursor], sizeof line);
    const int result = g_pScriptCommand != nullptr ? g_pScriptCommand->Execute(line) : 0;
    if (m_bDeleteAfterRun) {
        if (m_nCount > 0) {
            std::memmove(m_szLines[0], m_szLines[1], sizeof m_szLines[0] * static_cast<size_t>(m_nCount - 1));
            std::memset(m_szLines[m_nCount - 1], 0, sizeof m_szLines[0]);
            --m_nCount;
        }
    } else {
        ++m_nCursor;
    }
    return result;
}

// ================================================================ the battle's script

CCombatScript::CCombatScript() { Reset(); }

// A sleep left running (or only cleared by Sleep(-1)) must not tick into the next battle.
CCombatScript::~CCombatScript() { KillTimer(SCRIPT_GetMainWindow(), COMBAT_SLEEP_TIMER); }

void CCombatScript::Reset() {
    m_nState = COMBAT_STATE_RUNNING;
    m_nCount = 0;
    m_bSleeping = 0;
    std::memset(m_szLine, 0, sizeof m_szLine);
    m_Running.Reset();
    m_Running.SetDeleteAfterRun(1);
    for (CCombatScriptItem& e : m_Entries) e.Reset();
}

void CCombatScript::Load(const char* battleName) {
    if (battleName == nullptr || battleName[0] == 0) return;
    CIniFile ini;
    if (!ini.OpenFileRead(COMBAT_SCRIPT_FILE)) return;
    char section[129];
    std::snprintf(section, sizeof section, "%s", battleName);
    int count = 0;
    if (section[0] == 0 || !ini.ReadSection(section) || !ini.ReadInt("ScriptNum", &count)) {
        ini.CloseFile();
        return;
    }
    if (count < 0 || count > COMBAT_SCRIPT_ENTRIES) {
        SCRIPT_Error("CCombatScript::Load() : ScriptNum %d of <%s> is cut into 0..%d\n", count, battleName,
                     COMBAT_SCRIPT_ENTRIES);
        count = count < 0 ? 0 : COMBAT_SCRIPT_ENTRIES;
    }
    m_nCount = count;
    for (int i = 0; i < count; ++i) {
        CCombatScriptItem& entry = m_Entries[i];
        std::snprintf(section, sizeof section, "%d", i + 1);
        // A missing entry section is no error: the reads go on from the cursor.
        ini.ReadSection(section);
        char value[COMBAT_SCRIPT_TEXT] = {};
        ReadValue(ini, "Condition", value);
        if (GetSegmentCount(value, ' ') > kConditionWords)
            SCRIPT_Error("CCombatScript::Load() : the condition <%s> of entry %d keeps its first %d words\n", value,
                         i + 1, kConditionWords);
        entry.SetCondition(value);
        while (entry.GetLineCount() < COMBAT_SCRIPT_LINES) {
            if (!ReadValue(ini, "Result", value) || std::strcmp(value, "END") == 0) break;
            entry.AddLine(value);
        }
    }
    ini.CloseFile();
}

void CCombatScript::FireEntry(int i) {
    if (i < 0 || i >= COMBAT_SCRIPT_ENTRIES) return;
    m_Running = m_Entries[i];
    m_Entries[i].Reset();
}

void CCombatScript::Sleep(int ms) {
    if (ms == -1) {
        m_bSleeping = 0;
        return;
    }
    // A period below 1 would be a timer of some 49 days as an unsigned count.
    if (ms < 1) return;
    SetTimer(SCRIPT_GetMainWindow(), COMBAT_SLEEP_TIMER, static_cast<UINT>(ms), nullptr);
    m_bSleeping = 1;
}

int CCombatScript::OnTimer(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_TIMER && wParam == COMBAT_SLEEP_TIMER) {
        KillTimer(SCRIPT_GetMainWindow(), COMBAT_SLEEP_TIMER);
        m_bSleeping = 0;
    }
    return 1;
}

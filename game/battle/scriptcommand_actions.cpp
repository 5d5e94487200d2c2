// The battle commands that act on the battle logic and its screen: each reads its fields and
// calls the logic (g_pCombat) or the screen (g_pCombatUI); without a battle they do nothing
// and the functions give 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatview.h"
#include "battle/scriptcommand.h"
#include "world/humanqueue.h"

namespace battlecmd {

namespace {

int Field(const char* args, int i) { return BATTLE_GetIntField(args, i); }

// The text of field `index` (fields separated by runs of commas), at most `size` - 1 bytes
// and cut on a character boundary.
void LongField(const char* args, int index, char* out, size_t size) {
    out[0] = 0;
    const char* p = args;
    for (int i = 0;; ++i) {
        while (*p == ',') ++p;
        if (!*p) return;
        const char* end = std::strchr(p, ',');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (i == index) {
            size_t kept = 0;
            while (kept < n) {
                const size_t step = static_cast<unsigned char>(p[kept]) >= 0x81 ? 2 : 1;
                if (kept + step > n || kept + step > size - 1) break;
                kept += step;
            }
            std::memcpy(out, p, kept);
            out[kept] = 0;
            return;
        }
        p += n;
    }
}

// "<name>得到<item>3个": the item given to or taken from the combatant's side.
void ChangeItem(const char* args, bool give) {
    if (!g_pCombat) return;
    CCombatRole* role = g_pCombat->GetCombatant(Field(args, 0));
    const int id = Field(args, 1);
    const int n = Field(args, 2);
    const ITEM_Struct* item = CCombat::FindItem(id);
    if (!item || n < 1 || !role) return;
    char count[BATTLE_FIELD_SIZE];
    BATTLE_GetField(args, 2, count);
    char text[512];
    std::snprintf(text, sizeof text, "%s%s%s%s个", role->GetName(), give ? "得到" : "失去", item->szName, count);
    CHumanQueue* party = g_pCombat->GetParty();
    if (role->GetSide() == COMBAT_SIDE_PARTY && party) {
        if (give)
            party->AddItem(id, n, 100);
        else
            party->RemoveItem(id, n);
    } else if (give) {
        g_pCombat->GetLoot().AddItem(id, n);
    } else {
        g_pCombat->GetLoot().RemoveItem(id, n);
    }
    if (g_pCombatUI) g_pCombatUI->ShowMessage(text);
}

}  // namespace

int RandomAttack(const char* args) {
    if (!g_pCombat || !args[0]) return 0;
    const char* line = g_pCombat->MakeEnemyAction(Field(args, 0));
    if (!line || !line[0] || !g_pScriptCommand) return 0;
    // The line is the logic's own buffer, which the next rule overwrites.
    char copy[128];
    std::snprintf(copy, sizeof copy, "%s", line);
    return g_pScriptCommand->Execute(copy);
}

void HealthRole(const char* args) {
    if (g_pCombat) g_pCombat->HealthRole(Field(args, 0));
}

int Attack(const char* args) { return g_pCombat ? g_pCombat->Attack(Field(args, 0), Field(args, 1), Field(args, 2)) : 0; }

void Defend(const char* args) {
    if (g_pCombat) g_pCombat->Defend(Field(args, 0), Field(args, 1));
}

int ItemUse(const char* args) {
    return g_pCombat ? g_pCombat->ItemUse(Field(args, 0), Field(args, 1), Field(args, 2), 0) : 0;
}

int Magic(const char* args) { return g_pCombat ? g_pCombat->Magic(Field(args, 0), Field(args, 1), Field(args, 2)) : 0; }

int Baowu(const char* args) { return g_pCombat ? g_pCombat->Baowu(Field(args, 0), Field(args, 1)) : 0; }

void Animal(const char* args) {
    if (g_pCombat) g_pCombat->Animal(Field(args, 0), Field(args, 1));
}

void RunAway(const char* args) {
    if (g_pCombat) g_pCombat->RunAway(Field(args, 0));
}

void AddEnemy(const char* args) {
    if (!g_pCombat) return;
    for (int i = 0;; ++i) {
        const int id = Field(args, i);
        if (id < 1) break;
        g_pCombat->AddEnemy(id);
    }
    if (g_pCombatUI) g_pCombatUI->LayoutEnemies();
}

void Speak(const char* args) {
    char id[12], text[128];
    LongField(args, 0, id, sizeof id);
    LongField(args, 1, text, sizeof text);
    if (!text[0] || !g_pCombatUI) return;
    g_pCombatUI->Speak(std::atoi(id), text);
}

void Message(const char* args) {
    if (g_pCombatUI) g_pCombatUI->ShowMessage(args);
}

void GotItem(const char* args) { ChangeItem(args, true); }

void LostItem(const char* args) { ChangeItem(args, false); }

}  // namespace battlecmd

// The demo's scripted battles on the battle screen, built by the game's own code from the
// built data set: where each enemy stands and where the command menu opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/attackani.h"
#include "battle/battle.h"
#include "battle/combatmenu.h"
#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "battle/enemypic.h"
#include "demo/demo_display_fixture.h"
#include "menu/gamemenu.h"
#include "support/scratch_dir.h"
#include "ui/uisurface.h"
#include "world/humanqueue.h"
#include "world/mapfile.h"

namespace {

namespace fs = std::filesystem;

using DemoBattles = demotest::DemoDisplayTest;

// The battles of the built battle script: its sections, less the numbered entry sections.
std::vector<std::string> BattleNames() {
    std::vector<std::string> names;
    const std::string text = testsupport::ReadBytes("Pictures/CombatScript.ini");
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 3 || line.front() != '[' || line.back() != ']') continue;
        const std::string name = line.substr(1, line.size() - 2);
        if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) names.push_back(name);
    }
    return names;
}

// The ordinary monsters: those a map sends at random. Any other enemy is one the story names.
std::set<int> Ordinary() {
    std::set<int> ids;
    for (const auto& file : fs::directory_iterator("Map")) {
        if (file.path().extension() != ".map") continue;
        const std::string name = "Map\\" + file.path().filename().string();
        std::unique_ptr<MAP_SceneCopy> map(ZE_NEW MAP_SceneCopy);
        EXPECT_TRUE(map->LoadFile(name.c_str())) << name;
        for (int i = 0; i < MAP_ENCOUNTERS && map->nEncounter[i] >= 1; ++i) ids.insert(map->nEncounter[i]);
    }
    return ids;
}

struct Box {
    int left, top, right, bottom;
};

bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Text(const Box& b) {
    return "(" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" + std::to_string(b.right) + "," +
           std::to_string(b.bottom) + ")";
}

// Every named enemy on the screen against the command list where it opens.
void ExpectClearOfTheMenu(const std::set<int>& ordinary, const std::string& when) {
    auto* screen = static_cast<CCombatUI*>(g_pCombatUI);
    CUIMDialog* list = screen->GetMenu()->GetCommandList()->GetDialog();
    const POINT at = list->GetPosition();
    int w = 0, h = 0;
    list->GetSize(&w, &h);
    const Box menu{at.x, at.y, at.x + w, at.y + h};
    ASSERT_GT(w, 0) << when;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        CCombatEnemyPic* e = screen->GetEnemy(i);
        if (e->GetId() < 1 || ordinary.count(e->GetRoleId()) != 0) continue;
        int x = 0, y = 0, ew = 0, eh = 0;
        e->GetPosition(&x, &y);
        e->GetSize(&ew, &eh);
        const Box enemy{x, y, x + ew, y + eh};
        EXPECT_FALSE(Overlap(enemy, menu)) << when << ": enemy " << e->GetRoleId() << " in place " << i << " of "
                                           << screen->GetLayoutCount() << " at " << Text(enemy)
                                           << " stands under the command menu at " << Text(menu);
    }
}

// The menu manager as the game makes it (it sets the packs and the battle screen the game
// uses), and a battle's objects; both undone at the end of the scope, a failed check too.
struct Menus {
    Menus() : manager(std::make_unique<CGameMenu>()) {}
    ~Menus() {
        manager.reset();
        COMBAT_SetViewMaker(nullptr);
        COMBAT_SetPackName("");
        CUISurface::SetPackFile("");
    }
    std::unique_ptr<CGameMenu> manager;
};

struct BattleObjects {
    BattleObjects() { COMBAT_CreateObjects(); }
    ~BattleObjects() {
        COMBAT_DeleteObjects();
        COMBAT_KillTimers();
    }
};

}  // namespace

// Each battle as it opens and after each enemy its entries call in, everyone still standing
// (the places of a battle only grow): no enemy the story names stands where the command menu
// opens over it. Ordinary monsters may stand there.
TEST_F(DemoBattles, NoEnemyTheStoryNamesStandsUnderTheCommandMenu) {
    const std::set<int> ordinary = Ordinary();
    ASSERT_FALSE(ordinary.empty());
    const std::vector<std::string> battles = BattleNames();
    ASSERT_FALSE(battles.empty());

    Menus menus;
    CHumanQueue party;
    for (int id : {1, 2, 3}) ASSERT_TRUE(party.AddMember(id)) << id;

    int namedSeen = 0;
    for (const std::string& name : battles) {
        SCOPED_TRACE(name);
        BattleObjects battle;
        ASSERT_EQ(COMBAT_StartFromScript(&party, name.c_str()), 1);
        ExpectClearOfTheMenu(ordinary, name + " as it opens");
        for (int e = 0; e < g_pCombatScript->GetEntryCount(); ++e) {
            CCombatScriptItem& entry = g_pCombatScript->GetEntry(e);
            for (int l = 0; l < entry.GetLineCount(); ++l) {
                const std::string line = entry.GetLine(l);
                if (line.rfind("AddEnemy(", 0) != 0) continue;
                COMBAT_RunLine(line.c_str());
                ExpectClearOfTheMenu(ordinary, name + " after " + line);
            }
        }
        for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
            CCombatEnemyPic* e = static_cast<CCombatUI*>(g_pCombatUI)->GetEnemy(i);
            if (e->GetId() >= 1 && ordinary.count(e->GetRoleId()) == 0) ++namedSeen;
        }
    }
    // The cave lord and the one no party can beat.
    EXPECT_GE(namedSeen, 2);
}

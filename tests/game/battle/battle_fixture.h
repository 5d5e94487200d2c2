// Battles on the headless host under the menu manager, with the recording view: the menu
// fixture's window and data plus the battle background, a character file with a party, its
// beast form and enemies, an item database with a potion, a magic and two weapons, and the
// battle script file, all written by the data builders. Frames advance the fake clock, so
// the battle's timers fire as they would in the game.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatlogview.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/scriptcommand.h"
#include "lib/hmn_writer.h"
#include "lib/itemdb_writer.h"
#include "menu/gamemenu.h"
#include "platform/headless.h"
#include "core/random.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"
#include "../menu/menu_fixture.h"

namespace battletest {

using namespace menutest;

// Item ids.
constexpr int kPotion = 80001;  // +50 HP, whole side
constexpr int kMagic = 50001;   // 40 HP taken, whole side
constexpr int kSword = 10001;   // attack x 2 (flagged)
constexpr int kShield = 20001;  // defence + 4
constexpr int kCurse = 20002;   // defence - 8

// Role numbers: party 1 (beast form 1049) and 2, 3, 4, 5; enemies 301, 302, 77, 410;
// 999 is in no file.
inline kt::RoleDesc Fighter(int id, int hp, int maxHp, int attack, int defence, int speed) {
    kt::RoleDesc r;
    r.id = id;
    r.name = "角色" + std::to_string(id);
    r.hp = hp;
    r.maxHp = maxHp;
    r.mp = 10;
    r.maxMp = 20;
    r.attack = attack;
    r.defence = defence;
    r.turnOrder = speed;
    r.maxRage = 100;
    r.attackAni = "GFC001";
    return r;
}

// The recording view the next battle makes, set up by the test first.
inline std::function<void(CCombatLogView&)>& ViewSetup() {
    static std::function<void(CCombatLogView&)> setup;
    return setup;
}

inline CCombatView* MakeTestView() {
    auto* view = ZE_NEW CCombatLogView;
    if (ViewSetup()) ViewSetup()(*view);
    return view;
}

class BattleTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        plat::headless::SetTime(100000);
        ViewSetup() = nullptr;
        COMBAT_SetViewMaker(MakeTestView);
        plat::srand(7);
        RandomSetSeed(7);
    }

    void TearDown() override {
        COMBAT_DeleteObjects();
        COMBAT_SetViewMaker(nullptr);
        ViewSetup() = nullptr;
        MenuTest::TearDown();
        party.reset();
        g_ItemList.Clear();
    }

    void MorePictures(kt::BmpBagDesc& bag) override {
        if (withBackground) bag.pictures.push_back({"Menu\\CombatBK\\background.bmp", Plain(640, 480, {10, 40, 10})});
    }

    void WriteData() override {
        MenuTest::WriteData();
        kt::ItemDbDesc db;
        auto item = [&](int id, const char* name, int stat, int delta, int multiply) {
            kt::ItemDesc d;
            d.id = id;
            d.name = name;
            d.deltas[stat] = delta;
            d.multiply[stat] = multiply;
            db.items.push_back(d);
        };
        // Stats in the file's order: attack 0, defence 1, speed 2, HP 3.
        item(kSword, "铁剑", 0, 2, 1);
        item(kShield, "木盾", 1, 4, 0);
        item(kCurse, "锈甲", 1, -8, 0);
        item(kMagic, "火符", 3, 40, 0);
        item(kPotion, "药", 3, 50, 0);
        ASSERT_TRUE(kt::WriteItemDb("Object.QEL", db));

        std::vector<kt::RoleDesc> roles;
        kt::RoleDesc hero = Fighter(1, 70, 100, 30, 20, 50);
        hero.rage = 100;
        hero.altForm = 1049;
        roles.push_back(hero);
        for (int id = 2; id <= 5; ++id) roles.push_back(Fighter(id, 100, 100, 20, 10, 40 - id));
        kt::RoleDesc beast = Fighter(1049, 300, 300, 80, 30, 60);
        beast.altForm = 1;
        beast.attackAni = "gfc070";
        roles.push_back(beast);
        kt::RoleDesc wolf = Fighter(301, 100, 100, 30, 21, 30);
        wolf.money = 40;
        wolf.items.push_back({kPotion, 1, 100});
        roles.push_back(wolf);
        roles.push_back(Fighter(302, 30, 30, 10, 0, 20));
        roles.push_back(Fighter(77, 10, 10, 1, 0, 1));
        roles.push_back(Fighter(410, 10, 10, 1, 0, 1));
        MoreRoles(roles);
        ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));

        // The battle console's font.
        std::filesystem::create_directories("Misc");
        std::filesystem::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "Misc/GPSK00B.TTF",
                                   std::filesystem::copy_options::overwrite_existing);

        kt::IniDoc script;
        MoreBattles(script);
        if (!script.sections.empty()) {
            ASSERT_TRUE(kt::WriteIni("Pictures/CombatScript.ini", script));
        }
        plat::FlushPathCache();
        g_ItemList.Clear();
        g_ItemList.Load("Object.QEL");
    }

    virtual void MoreRoles(std::vector<kt::RoleDesc>&) {}
    virtual void MoreBattles(kt::IniDoc&) {}

    CHumanQueue& MakeParty(std::vector<int> ids) {
        party.reset(new CHumanQueue);
        for (int id : ids) EXPECT_TRUE(party->AddMember(id));
        g_GameMenu->SetParty(party.get());
        return *party;
    }

    // The battle objects made and a battle started on them without the manager.
    int StartBare(std::vector<int> enemies, std::vector<int> members = {1, 2}) {
        MakeParty(members);
        COMBAT_CreateObjects();
        enemies.resize(6);
        return COMBAT_Start(party.get(), "bk", enemies.data(), nullptr);
    }

    CCombatLogView& View() { return *dynamic_cast<CCombatLogView*>(g_pCombatUI); }

    // One game frame: the manager's keys and drawing (the battle's frame), the messages,
    // 33 ms of time.
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            g_GameMenu->Update();
            Pump();
            plat::headless::AdvanceTime(33);
            Pump();
        }
    }

    // Frames until the battle is over (state none) or the limit.
    static int RunToEnd(int limit = 3000) {
        int frames = 0;
        while (g_MenuStatus.GetState() == MENU_STATE_COMBAT && frames < limit) {
            Frame();
            ++frames;
            // The end dialog waits for a key.
            if (g_pCombatUI && dynamic_cast<CCombatLogView*>(g_pCombatUI)->IsEndDialogOpen()) {
                g_KeyEnter = 1;
            }
        }
        return frames;
    }

    bool withBackground = true;
    std::unique_ptr<CHumanQueue> party;
};

}  // namespace battletest

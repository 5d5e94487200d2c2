// A battle on the headless display: the shops' fixture (menu manager, panels, party, item
// database, character file) plus the battle's pictures, its menu pictures and labels, the
// magics, dishes and soul stone the command menu offers, party members with beast forms and
// three kinds of enemy, and helpers that run frames and keys through a battle's objects.
#pragma once

#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatview.h"
#include "game/menu/trade_fixture.h"
#include "lib/hmn_writer.h"
#include "lib/itemdb_writer.h"

namespace screentest {

using namespace tradetest;

// Role numbers: the hero (beast form 1049, battle id 10010: its soul stone is 60601), a
// companion without a form, the beast, and the enemies.
constexpr int kHero = 1001;
constexpr int kFriend = 2;
constexpr int kBeast = 1049;
constexpr int kSlime = 301;
constexpr int kBat = 302;
constexpr int kBoss = 401;
constexpr int kScarecrow = 303;  // brings no money

constexpr int kFireball = 50002;  // a magic on one enemy
constexpr int kStorm = 50003;     // a magic on every enemy
constexpr int kSoulStone = 60601;
constexpr int kHerbs = 80003;     // a dish for the whole party
constexpr int kTonic = 80004;     // a dish for one member

inline const kt::Rgb kCommandRow{40, 40, 90};
inline const kt::Rgb kCommandRowSelected{90, 90, 40};

class ScreenTest : public TradeTest {
protected:
    void MorePictures(kt::BmpBagDesc& bag) override {
        TradeTest::MorePictures(bag);
        auto add = [&](const std::string& name, kt::Picture pic) { bag.pictures.push_back({name, std::move(pic)}); };
        add("menu\\combatbk\\test.bmp", Plain(640, 480, {10, 40, 10}));
        add("menu\\combatmenu\\cmdlist.bmp", Plain(120, 250, {30, 30, 60}));
        add("menu\\combatmenu\\cmdrow.bmp", Stacked(104, 30, {kCommandRow, kCommandRowSelected}));
        add("menu\\combatmenu\\itemlist.bmp", Plain(260, 220, {30, 60, 30}));
        add("menu\\combatmenu\\itemrow.bmp", Stacked(244, 30, {kCommandRow, kCommandRowSelected}));
        add("menu\\combatmenu\\info.bmp", Plain(260, 40, {60, 30, 30}));
        for (int id : {kHero, kFriend, kBeast})
            add("menu\\RolePic\\head_" + std::to_string(id) + ".bmp", Plain(8, 60, {200, 150, 100}));
        MoreBattlePictures(bag);
    }
    virtual void MoreBattlePictures(kt::BmpBagDesc&) {}

    void MoreMenuSections(kt::IniDoc& menu) override {
        TradeTest::MoreMenuSections(menu);
        auto& combat = menu.Add("COMBAT_BMP");
        const char* names[] = {"menu\\combatmenu\\cmdlist.bmp", "menu\\combatmenu\\cmdrow.bmp",
                               "menu\\combatmenu\\itemlist.bmp", "menu\\combatmenu\\itemrow.bmp",
                               "menu\\combatmenu\\info.bmp"};
        for (int i = 0; i < combatPictures; ++i) combat.Add("NAME", names[i]);
    }

    void MoreStrings(kt::IniDoc& sheet) override {
        TradeTest::MoreStrings(sheet);
        auto& s = sheet.Add("BATTLE");
        for (const char* v : {"攻击", "物品", "法术", "兽化", "防御", "逃跑", "自动"}) s.Add("BattleFucList", v);
        for (const char* v : {"撕咬", "物品", "法术", "还原", "防御", "逃跑", "自动"}) s.Add("BattleFucListEx", v);
    }

    void WriteData() override {
        TradeTest::WriteData();
        kt::ItemDbDesc db;
        auto item = [&](int id, const char* name, int target, int hpDelta, const char* text) {
            kt::ItemDesc d;
            d.id = id;
            d.name = name;
            d.targetMode = target;
            d.deltas[1] = hpDelta;
            d.shortText = text;
            db.items.push_back(d);
        };
        item(kPotion, "止血草", 1, 20, "止血的草药");
        item(kFireball, "火球术", 1, -30, "一团火");
        item(kStorm, "雷暴", 0, -10, "满天雷");
        item(kSoulStone, "魂之石", 0, 0, "兽化之石");
        item(kHerbs, "回春散", 0, 15, "全队回春");
        item(kTonic, "补气丹", 1, 40, "一人补气");
        ASSERT_TRUE(kt::WriteItemDb("Object.QEL", db));

        std::vector<kt::RoleDesc> roles;
        auto role = [&](int id, const char* name, int speed, int hp, int attack) -> kt::RoleDesc& {
            kt::RoleDesc r;
            r.id = id;
            r.name = name;
            r.turnOrder = speed;
            r.hp = r.maxHp = hp;
            r.mp = r.maxMp = 20;
            r.attack = attack;
            r.defence = 2;
            r.maxRage = 100;
            roles.push_back(r);
            return roles.back();
        };
        role(kHero, "英雄", 90, 200, 30).altForm = kBeast;
        roles.back().rage = heroRage;
        role(kFriend, "伙伴", 80, 150, 20);
        role(kBeast, "狼", 95, 300, 50).altForm = kHero;
        role(kSlime, "史莱姆", 10, 60, 5).money = 20;
        roles.back().enemyPic = "e301.bmp";
        role(kBat, "蝙蝠", 20, 40, 6).money = 15;
        roles.back().enemyPic = "e302.bmp";
        role(kScarecrow, "稻草人", 5, 30, 1).enemyPic = "e302.bmp";
        role(kBoss, "魔王", 30, 500, 12).money = 200;
        roles.back().enemyPic = "e401.bmp";
        ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));
        plat::FlushPathCache();
        g_ItemList.Clear();
        g_ItemList.Load("Object.QEL");
    }

    // The four battle objects, the party (its items) and a battle against the enemies.
    void StartBattle(std::vector<int> enemies, std::vector<std::pair<int, int>> items = {}, const int* keys = nullptr,
                     std::vector<int> members = {kHero, kFriend}) {
        MakeParty(members, 100, items);
        COMBAT_CreateObjects();
        ASSERT_NE(g_pCombat, nullptr);
        int ids[COMBAT_ENEMY_IDS] = {};
        for (size_t i = 0; i < enemies.size() && i < COMBAT_ENEMY_IDS; ++i) ids[i] = enemies[i];
        ASSERT_EQ(COMBAT_Start(party.get(), "menu\\combatbk\\test.bmp", ids, keys), 1);
    }

    void TearDown() override {
        COMBAT_DeleteObjects();
        COMBAT_KillTimers();
        COMBAT_SetViewMaker(nullptr);
        TradeTest::TearDown();
    }

    // The battle's fighter whose role number is given.
    static CCombatRole* Fighter(int roleId) {
        for (int i = 0; i < COMBAT_SLOTS; ++i)
            if (CCombatRole* r = g_pCombat->GetSlot(i))
                if (r->GetRoleId() == roleId) return r;
        return nullptr;
    }
    // Makes the fighter the one whose turn it is.
    static void TurnOf(CCombatRole* r) {
        for (int i = 0; i < COMBAT_SLOTS; ++i)
            if (g_pCombat->GetSlot(i) == r) g_pCombat->SetCurrentSlot(i);
    }

    int combatPictures = 5;
    int heroRage = 100;
};

}  // namespace screentest

// The battle logic on the recording view: the damage and item rules by hand, the enemy
// rule's pick, battle ids, the turn order, the transformation, and the action machine's
// states and sleeps.
#include <gtest/gtest.h>

#include <climits>

#include "battle_fixture.h"

using namespace battletest;

TEST(CombatRules, AttackByHand) {
    // attack, defence sum (the target's own plus its equipment), HP, max HP; r, s -> HP.
    struct Case {
        int64_t attack, defence;
        int hp, maxHp, r, s, expected;
    } const cases[] = {
        {30, 21, 100, 100, 50, 8, 88},   {30, 21, 100, 100, 51, 8, 72},
        {90, 24, 200, 200, 10, 12, 134},  // 30 + 2 x 30 against 20 + 4
        {5, 40, 90, 100, 0, 10, 100},     {5, 40, 90, 100, 99, 10, 95},
        {200, 0, 50, 100, 99, 15, 0},     {10, -3, 100, 100, 0, 0, 89},  // (5 - 8) / 2 = -1
    };
    for (const Case& c : cases) {
        const int64_t h = CCombat::AttackHP(c.attack, c.defence, c.hp, 100, 0);
        EXPECT_LE(c.s, CCombat::Spread(h)) << c.attack << " " << c.defence;
        CCombatRole target;
        target.GetRecord().m_nMaxHP = c.maxHp;
        target.SetHP(static_cast<int>(std::clamp<int64_t>(CCombat::AttackHP(c.attack, c.defence, c.hp, c.r, c.s),
                                                          INT_MIN, INT_MAX)));
        EXPECT_EQ(target.GetHP(), c.expected) << c.attack << " " << c.defence << " " << c.r << " " << c.s;
    }
    EXPECT_EQ(CCombat::Spread(-150), 15);
    EXPECT_EQ(CCombat::Spread(int64_t(1) << 40), INT_MAX);
}

TEST(CombatRules, EnemyRulePick) {
    struct Case {
        int n, r, pick;
    } const cases[] = {{3, 32, 0}, {3, 33, 1}, {3, 66, 2}, {3, 97, 2}, {4, 24, 0}, {4, 25, 1}, {4, 75, 3}, {1, 97, 0}};
    for (const Case& c : cases) EXPECT_EQ(CCombat::PickTarget(c.r, c.n), c.pick) << c.n << " " << c.r;
}

TEST(CombatRules, RageFromLostHP) {
    // HP before, lost, rage before -> rage after (maximum 100).
    struct Case {
        int hp, lost, rage, expected;
    } const cases[] = {{100, 1, 0, 1}, {100, 28, 0, 3}, {100, 80, 0, 10}, {100, 80, 95, 100}, {100, 0, 5, 5}};
    for (const Case& c : cases) {
        CLogPartyRole role;
        CRoleRecord r;
        r.m_nId = 1;
        r.m_nHP = r.m_nMaxHP = c.hp;
        r.m_nRage = c.rage;
        r.m_nMaxRage = 100;
        role.LoadFromRecord(&r);
        role.SetHP(c.hp - c.lost);
        role.GainRage();
        EXPECT_EQ(role.GetRage(), c.expected) << c.lost;
    }
}

TEST_F(BattleTest, EquipmentBonusesComeFromThePartysOwnRecord) {
    MakeParty({1, 2});
    party->GetMember(0)->GetEquip(0).Item.nID = kSword;
    party->GetMember(0)->GetEquip(0).Item.nDelta[ITEM_ATTACK] = 2;
    party->GetMember(0)->GetEquip(0).Item.nMultiply[ITEM_ATTACK] = 1;
    party->GetMember(0)->GetEquip(1).Item.nDelta[ITEM_DEFENCE] = 4;
    party->GetMember(1)->GetEquip(1).Item.nDelta[ITEM_DEFENCE] = -8;
    CCombatRole hero, second, wolf;
    hero.LoadFromFile(1);
    second.LoadFromFile(2);
    wolf.LoadFromFile(301);
    hero.SetAttack(999);  // the working copy does not count
    EXPECT_EQ(hero.GetEquipAttack(party.get()), 60);
    EXPECT_EQ(hero.GetEquipDefence(party.get()), 4);
    EXPECT_EQ(second.GetEquipDefence(party.get()), -8);
    EXPECT_EQ(wolf.GetEquipAttack(party.get()), 0);
    EXPECT_EQ(hero.GetEquipAttack(nullptr), 0);
}

TEST_F(BattleTest, AttackCountsTheAttackersEquipmentAndTheTargetsOwn) {
    // The hero (attack 30) wears the sword (attack x 2: +60); member 2 (defence 10) wears
    // armour of defence +30. Each blow's HP is worked out by hand from the same draws.
    ASSERT_EQ(StartBare({301}), 1);
    party->GetMember(0)->GetEquip(0).Item = *g_ItemList.Get(kSword, ITEM_CATEGORY_ALL);
    ITEM_Struct& armour = party->GetMember(1)->GetEquip(1).Item;
    armour = *g_ItemList.Get(kShield, ITEM_CATEGORY_ALL);
    armour.nDelta[ITEM_DEFENCE] = 30;
    struct Case {
        const char* what;
        int actor, target;
        int64_t attack, defenceSum;  // by hand
    } const cases[] = {
        {"the hero's sword against the wolf (defence 21)", 10, 3010, 30 + 60, 21},
        {"the wolf (attack 30) against member 2's armour", 3010, 20, 30, 10 + 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCombatRole* target = g_pCombat->GetCombatant(c.target);
        ASSERT_NE(target, nullptr);
        const int hp = target->GetHP();
        RandomSetSeed(4242);
        CRandom draws;
        const int r = draws.Range(100, 0);
        const int spread = CCombat::Spread(CCombat::AttackHP(c.attack, c.defenceSum, hp, 100, 0));
        const int s = draws.Range(spread, 0);
        RandomSetSeed(4242);
        g_pCombat->SetActing(0);
        ASSERT_EQ(g_pCombat->Attack(c.actor, 0, c.target), 1);
        const int64_t expected = std::clamp<int64_t>(CCombat::AttackHP(c.attack, c.defenceSum, hp, r, s), 0, target->GetMaxHP());
        EXPECT_EQ(target->GetHP(), expected);
        target->SetHP(hp);
    }
}

TEST_F(BattleTest, FighterLoadsFromTheCharacterFileOrStaysAsItWas) {
    CCombatRole role;
    ASSERT_EQ(role.LoadFromFile(301), 1);
    EXPECT_EQ(role.GetId(), 3010);
    EXPECT_EQ(role.LoadFromFile(999), 0);
    EXPECT_EQ(role.GetId(), 3010);
    EXPECT_EQ(role.LoadFromFile(301, "Missing.hmn"), 0);
    EXPECT_NE(plat::headless::DebugOutput().find("Missing.hmn"), std::string::npos);
    // Poison: 2 turns of 100 -> 90, 81, then nothing.
    role.SetHP(100);
    role.SetPoisonTurns(2);
    EXPECT_EQ(role.PoisonTick(), 90);
    EXPECT_EQ(role.PoisonTick(), 81);
    EXPECT_EQ(role.PoisonTick(), 0);
    EXPECT_EQ(role.GetHP(), 81);
    role.SetStatus(1);
    EXPECT_EQ(role.CanAct(), 0);
    role.SetStatus(4);
    EXPECT_EQ(role.CanAct(), 1);
    role.SetHP(0);
    EXPECT_EQ(role.CanAct(), 0);
}

TEST_F(BattleTest, EnemiesOfOneRoleTakeTheirIdsAndReservedIdsAreRefused) {
    ASSERT_EQ(StartBare({301, 301, 301}), 1);
    EXPECT_NE(g_pCombat->GetCombatant(3010), nullptr);
    EXPECT_NE(g_pCombat->GetCombatant(3011), nullptr);
    EXPECT_NE(g_pCombat->GetCombatant(3012), nullptr);
    // 3010 dies and leaves: the next of the role takes 3013.
    g_pCombat->RemoveCombatant(3010);
    g_pCombatUI->FindEnemyPic(3010)->Reset();
    ASSERT_EQ(g_pCombat->AddEnemy(301), 1);
    EXPECT_NE(g_pCombat->GetCombatant(3013), nullptr);

    // Role 77 may stand as 770..776, never as 777 (the message box's id); 4100 is the
    // command list's; past +9 an id would be the next role's.
    CCombat bare;
    CCombatRole a, b;
    a.LoadFromFile(77);
    a.SetSide(COMBAT_SIDE_ENEMY);
    EXPECT_EQ(bare.AddCombatant(&a, COMBAT_SIDE_ENEMY), 1);
    EXPECT_EQ(a.GetId(), 770);
    EXPECT_EQ(bare.NextEnemyId(77), 771);
    a.SetId(776);  // six of its kind came and went
    EXPECT_EQ(bare.NextEnemyId(77), 0);
    b.LoadFromFile(410);
    EXPECT_EQ(bare.NextEnemyId(410), 0);
    EXPECT_EQ(bare.AddCombatant(&b, COMBAT_SIDE_ENEMY), 0);
    EXPECT_EQ(bare.CountEnemies(), 1);
    a.SetId(779);
    EXPECT_EQ(bare.NextEnemyId(77), 0);
    EXPECT_EQ(bare.NextEnemyId(302), 3020);
}

TEST_F(BattleTest, StartPutsFourMembersThreeEnemiesAndQueuesTheRest) {
    ASSERT_EQ(StartBare({301, 302, 301, 302, 301, 302}, {1, 2, 3, 4, 5}), 1);
    EXPECT_EQ(g_pCombat->CountRoles(), 4);
    EXPECT_EQ(g_pCombat->CountEnemies(), 3);
    EXPECT_EQ(g_pCombat->GetQueued(0), 302);
    EXPECT_EQ(g_pCombat->GetQueued(2), 302);
    EXPECT_EQ(g_pCombat->GetCombatant(50), nullptr);
    // Order by falling speed: beast-less hero 50, members 38, 37, 36, wolves 30, pups 20.
    int last = INT_MAX;
    for (int i = 0; i < g_pCombat->CountSlots(); ++i) {
        EXPECT_LE(g_pCombat->GetSlot(i)->GetSpeed(), last);
        last = g_pCombat->GetSlot(i)->GetSpeed();
    }
    // The wolf's drop (100 percent) is in the loot; the money of the three joined.
    EXPECT_EQ(g_pCombat->GetLoot().CountItem(kPotion), 2);
    EXPECT_EQ(g_pCombatUI->GetBattleMoney(), 80);
}

TEST_F(BattleTest, EqualSpeedsChangePlacesAtEachSort) {
    CCombat bare;
    CCombatRole a, b, c;
    for (auto [role, id, speed] : {std::tuple{&a, 1, 5}, std::tuple{&b, 2, 5}, std::tuple{&c, 3, 9}}) {
        role->GetRecord().m_nId = id;
        role->GetRecord().m_nTurnOrder = speed;
        role->SetId(id * 10);
    }
    ASSERT_EQ(bare.AddCombatant(&a, COMBAT_SIDE_PARTY), 1);
    ASSERT_EQ(bare.AddCombatant(&b, COMBAT_SIDE_PARTY), 1);
    EXPECT_EQ(bare.GetSlot(0), &b);
    EXPECT_EQ(bare.GetSlot(1), &a);
    ASSERT_EQ(bare.AddCombatant(&c, COMBAT_SIDE_PARTY), 1);
    EXPECT_EQ(bare.GetSlot(0), &c);
    EXPECT_EQ(bare.GetSlot(1), &a);
    EXPECT_EQ(bare.GetSlot(2), &b);
    bare.SortSlots();
    EXPECT_EQ(bare.GetSlot(1), &b);
    EXPECT_EQ(bare.GetSlot(2), &a);
}

TEST_F(BattleTest, AnEnemyLeavingBeforeTheTurnDoesNotMoveTheIndex) {
    // Order party 1, enemy 1, party 2, enemy 2: party 2 kills enemy 1.
    CCombat bare;
    CCombatRole p1, e1, p2, e2;
    for (auto [role, id, speed, side] : {std::tuple{&p1, 1, 9, 1}, std::tuple{&e1, 30, 8, 0},
                                         std::tuple{&p2, 2, 7, 1}, std::tuple{&e2, 31, 6, 0}}) {
        role->GetRecord().m_nId = id;
        role->GetRecord().m_nTurnOrder = speed;
        role->GetRecord().m_nHP = role->GetRecord().m_nMaxHP = 10;
        role->SetId(id * 10);
        role->SetSide(side);
        ASSERT_EQ(bare.AddCombatant(role, side), 1);
    }
    bare.SetCurrentSlot(2);
    ASSERT_EQ(bare.GetCurrent(), &p2);
    bare.RemoveCombatant(e1.GetId());
    bare.NextCombatant();
    EXPECT_EQ(bare.GetCurrent(), &p1);
    EXPECT_EQ(bare.GetTurn(), 1);
    // Two fighters leaving in one action can leave the index past the end: it wraps.
    bare.SetCurrentSlot(4);
    bare.NextCombatant();
    EXPECT_EQ(bare.GetCurrent(), &p1);
    EXPECT_EQ(bare.GetTurn(), 2);
    // Nobody able to act: the turn stays where it is.
    p1.SetStatus(1);
    p2.SetStatus(1);
    e2.SetStatus(1);
    bare.NextCombatant();
    EXPECT_EQ(bare.GetCurrent(), &p1);
}

TEST_F(BattleTest, ItemsAndMagicOnAWholeSide) {
    ASSERT_EQ(StartBare({301, 302}), 1);
    CCombatRole* hero = g_pCombat->GetCombatant(10);
    CCombatRole* second = g_pCombat->GetCombatant(20);
    hero->SetHP(30);
    second->SetHP(70);
    party->AddItem(kPotion, 2, 100);
    g_pCombat->SetActing(0);
    ASSERT_EQ(g_pCombat->ItemUse(10, kPotion, 0, 0), 1);
    EXPECT_EQ(hero->GetHP(), 80);
    EXPECT_EQ(second->GetHP(), 100);
    EXPECT_EQ(party->CountItem(kPotion), 1);
    EXPECT_EQ(g_pCombat->GetAction().GetHurt(), 0);
    // Refused while the item's action plays.
    EXPECT_EQ(g_pCombat->Magic(10, kMagic, 0), 0);

    g_pCombat->SetActing(0);
    party->AddItem(kMagic, 1, 100);
    ASSERT_EQ(g_pCombat->Magic(10, kMagic, 0), 1);
    EXPECT_EQ(g_pCombat->GetCombatant(3010)->GetHP(), 60);
    EXPECT_EQ(g_pCombat->GetCombatant(3020)->GetHP(), 0);
    EXPECT_EQ(g_pCombat->GetAction().GetHurt(), 1);
    EXPECT_EQ(g_pCombat->GetAction().GetX(), 320);
    EXPECT_EQ(g_pCombat->GetAction().GetY(), 300);

    // Unknown items, fighters and treasures are refused without a change.
    g_pCombat->SetActing(0);
    EXPECT_EQ(g_pCombat->Magic(10, 12345, 0), 0);
    EXPECT_EQ(g_pCombat->ItemUse(10, kPotion, 9990, 0), 0);
    EXPECT_EQ(g_pCombat->Baowu(10, 3010), 0);
    hero->GetRecord().m_nEquip[3] = kMagic;
    EXPECT_EQ(g_pCombat->Baowu(10, 0), 0);
    EXPECT_EQ(g_pCombat->Attack(10, 0, 4444), 0);
    EXPECT_EQ(g_pCombat->IsActing(), 0);
    ASSERT_EQ(g_pCombat->Baowu(10, 3010), 1);
    EXPECT_EQ(g_pCombat->GetCombatant(3010)->GetHP(), 20);
}

TEST_F(BattleTest, BeastFormAndBack) {
    ASSERT_EQ(StartBare({301}), 1);
    g_pCombat->SetActing(0);
    CCombatRole* hero = g_pCombat->GetCombatant(10);
    ASSERT_EQ(hero->GetRage(), 100);
    ASSERT_EQ(g_pCombat->Animal(10, 1), 1);
    EXPECT_EQ(hero->GetId(), 10490);
    EXPECT_EQ(hero->GetHP(), 300);
    EXPECT_STREQ(g_pCombat->GetAction().GetAniName(), "gfc070");
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nRage, 0);
    EXPECT_EQ(party->GetMember(0)->GetRecord().m_nHP, 70);

    g_pCombat->SetActing(0);
    hero->SetHP(180);
    ASSERT_EQ(g_pCombat->Animal(10490, 0), 1);
    EXPECT_EQ(hero->GetId(), 10);
    EXPECT_EQ(hero->GetHP(), 70);
    EXPECT_EQ(hero->GetRage(), 0);

    // A form the character file lacks: refused, the rage kept.
    g_pCombat->SetActing(0);
    hero->GetRecord().m_nAltForm = 999;
    hero->SetRage(100);
    EXPECT_EQ(g_pCombat->Animal(10, 1), 0);
    EXPECT_EQ(hero->GetRage(), 100);
    EXPECT_EQ(hero->GetId(), 10);
    // An enemy has no party place.
    EXPECT_EQ(g_pCombat->Animal(3010, 1), 0);
}

// Plays the action under way to its end, one machine state and one screen frame a call.
void PlayAction() {
    for (int i = 0; i < 40 && !g_pCombat->IsIdle(); ++i) {
        g_pCombat->Step();
        g_pCombatUI->Draw();
    }
}

TEST_F(BattleTest, ActionMachineStatesAndSleeps) {
    ViewSetup() = [](CCombatLogView& v) { v.SetAnimation(2, 4); };
    ASSERT_EQ(StartBare({302}, {1}), 1);
    g_pCombat->SetActing(0);
    // The hero (speed 50) acts first, the pup (20) last in the cycle.
    g_pCombat->Defend(10, 1);
    ASSERT_EQ(g_pCombat->IsActing(), 1);
    PlayAction();
    EXPECT_EQ(g_pCombat->IsActing(), 0);
    EXPECT_EQ(View().Find("Sleep"), (std::vector<std::string>{"Sleep 2500", "Sleep 180", "Sleep 200", "Sleep 650"}));
    EXPECT_EQ(View().Find("state").size(), 8u);
    EXPECT_EQ(View().Find("LoadAttackAni GFC079").size(), 1u);
    EXPECT_EQ(g_pCombat->GetCurrent()->GetId(), 3020);

    // The pup's turn ends the cycle: poison ticks after its hit, and 120 ms more.
    CCombatRole* hero = g_pCombat->GetCombatant(10);
    hero->SetPoisonTurns(1);
    ASSERT_EQ(g_pCombat->Attack(3020, 0, 10), 1);
    const int hit = hero->GetHP();
    PlayAction();
    EXPECT_EQ(View().Find("Sleep 120").size(), 1u);
    EXPECT_EQ(hero->GetHP(), hit * 9 / 10);
    EXPECT_EQ(g_pCombat->GetTurn(), 1);
    EXPECT_EQ(g_pCombat->GetCurrent(), hero);
}

TEST_F(BattleTest, AFallenBeastTurnsBackIntoTheMember) {
    ASSERT_EQ(StartBare({301}, {1}), 1);
    g_pCombat->SetActing(0);
    ASSERT_EQ(g_pCombat->Animal(10, 1), 1);
    PlayAction();
    CCombatRole* beast = g_pCombat->GetCombatant(10490);
    ASSERT_NE(beast, nullptr);
    beast->SetHP(1);
    ASSERT_EQ(g_pCombat->Attack(3010, 0, 10490), 1);
    PlayAction();
    EXPECT_EQ(beast->GetId(), 10);
    EXPECT_EQ(beast->GetHP(), 70);
    EXPECT_EQ(g_pCombat->GetCombatant(10), beast);
}

TEST_F(BattleTest, HitOnTheLastFrameOrAMissingAnimationStillEndsTheTurn) {
    ViewSetup() = [](CCombatLogView& v) {
        v.SetAnimation(3, 3);
        v.SetMissingAnimation("GFC079");
    };
    ASSERT_EQ(StartBare({302}, {1}), 1);
    g_pCombat->SetActing(0);
    ASSERT_EQ(g_pCombat->Attack(3020, 0, 10), 1);
    PlayAction();
    EXPECT_EQ(g_pCombat->IsIdle(), 1);
    g_pCombat->Defend(10, 1);
    PlayAction();
    EXPECT_EQ(g_pCombat->IsIdle(), 1);
    EXPECT_EQ(View().Find("state 2").size(), 1u);
}

TEST_F(BattleTest, TheEndCountsThePartyOnTheFieldHoweverLargeTheParty) {
    ASSERT_EQ(StartBare({301, 0, 0}, {1, 2, 3, 4, 5}), 1);
    EXPECT_EQ(g_pCombatScript->TestEndOfBattle(), 0);
    for (int id : {10, 20, 30, 40}) g_pCombat->GetCombatant(id)->SetHP(0);
    // The fifth member waits off the field: the four down lose the battle.
    EXPECT_EQ(g_pCombatScript->TestEndOfBattle(), 2);
    g_pCombat->GetCombatant(40)->SetHP(1);
    EXPECT_EQ(g_pCombatScript->TestEndOfBattle(), 0);
    g_pCombat->RemoveCombatant(3010);
    EXPECT_EQ(g_pCombatScript->TestEndOfBattle(), 1);
}

TEST_F(BattleTest, EnemiesTheFileLacksAreSkippedAndTheQueueTriesTheNext) {
    // None of the first three loads: the queue stands in.
    ASSERT_EQ(StartBare({999, 998, 997, 301, 302}), 1);
    EXPECT_NE(g_pCombat->GetCombatant(3010), nullptr);
    EXPECT_EQ(g_pCombat->CountEnemies(), 1);
    EXPECT_EQ(g_pCombat->GetQueued(1), 302);
    COMBAT_DeleteObjects();

    ASSERT_EQ(StartBare({302, 302, 302, 999, 301}), 1);
    g_pCombat->RemoveCombatant(3020);
    g_pCombatUI->FindEnemyPic(3020)->Reset();
    ASSERT_EQ(g_pCombat->BringQueuedEnemy(), 1);
    EXPECT_NE(g_pCombat->GetCombatant(3010), nullptr);
    EXPECT_EQ(g_pCombat->SumQueued(), 0);
    EXPECT_EQ(g_pCombat->BringQueuedEnemy(), 0);
    EXPECT_NE(plat::headless::DebugOutput().find("enemy 999 does not load"), std::string::npos);
}

TEST_F(BattleTest, CommandLinesReachTheLogicAndTheScreen) {
    ASSERT_EQ(StartBare({302}, {1}), 1);
    g_pCombat->SetActing(0);
    auto run = [](const char* line) { return g_pScriptCommand->Execute(line); };
    // GotItem and LostItem: the party's inventory for a member, the loot for an enemy.
    EXPECT_EQ(run("GotItem(10,80001,2)"), 1);
    EXPECT_EQ(party->CountItem(kPotion), 2);
    EXPECT_EQ(View().Find("ShowMessage 角色1得到药2个").size(), 1u);
    View().HideMessage();
    run("LostItem(3020,80001,1)");
    run("GotItem(3020,50001,3)");
    EXPECT_EQ(g_pCombat->GetLoot().CountItem(kMagic), 3);
    run("GotItem(10,12345,1)");
    run("GotItem(10,80001,0)");
    EXPECT_EQ(party->CountItem(kPotion), 2);
    // AddEnemy stops at the first field below 1.
    run("AddEnemy(301,0,302)");
    EXPECT_EQ(g_pCombat->CountEnemies(), 2);
    EXPECT_NE(g_pCombat->GetCombatant(3010), nullptr);
    // Speak: the text ends at the first comma.
    run("Speak(3020,Hello, world)");
    EXPECT_EQ(View().Find("Speak 3020 Hello").size(), 1u);
    EXPECT_EQ(View().Find("Speak 3020 Hello,").size(), 0u);
    g_pCombat->SetActing(0);
    // RandomAttack: the enemy rule's line for the id, run.
    EXPECT_EQ(run("RandomAttack(3020)"), 1);
    EXPECT_STREQ(g_pCombat->GetEnemyLine(), "Attack(3020,0,10)");
    EXPECT_EQ(g_pCombat->GetAction().GetActor(), 3020);
    g_pCombat->SetActing(0);
    EXPECT_EQ(run("RandomAttack()"), 0);
    EXPECT_EQ(run("Magic(10,12345,0)"), 0);
}

namespace {

// A damaged character file: enemies whose rewards no int sums, and one whose id no battle
// id holds.
class DamagedRolesBattle : public BattleTest {
protected:
    static constexpr int kRich = 501;
    static constexpr int kPoor = 502;
    static constexpr int kHuge = 214748365;  // x 10 passes the largest int
    void MoreRoles(std::vector<kt::RoleDesc>& roles) override {
        kt::RoleDesc rich = Fighter(kRich, 10, 10, 1, 0, 1);
        rich.money = INT_MAX;
        roles.push_back(rich);
        kt::RoleDesc poor = Fighter(kPoor, 10, 10, 1, 0, 1);
        poor.money = INT_MIN;
        roles.push_back(poor);
        roles.push_back(Fighter(kHuge, 10, 10, 1, 0, 1));
    }
};

}  // namespace

TEST_F(DamagedRolesBattle, RewardsStopAtTheIntsBoundsAndAnIdWithoutBattleIdLoadsNoFighter) {
    ASSERT_EQ(StartBare({kRich, kRich, kRich}), 1);
    EXPECT_EQ(g_pCombatUI->GetBattleMoney(), INT_MAX);
    COMBAT_DeleteObjects();
    ASSERT_EQ(StartBare({kPoor, kPoor}), 1);
    EXPECT_EQ(g_pCombatUI->GetBattleMoney(), INT_MIN);
    COMBAT_DeleteObjects();

    CCombatRole role;
    EXPECT_EQ(role.LoadFromFile(kHuge), 0);
    EXPECT_EQ(role.GetId(), 0);
    ASSERT_EQ(StartBare({kHuge, kRich}), 1);
    EXPECT_EQ(g_pCombat->CountEnemies(), 1);
    EXPECT_EQ(g_pCombatUI->GetBattleMoney(), INT_MAX);
}

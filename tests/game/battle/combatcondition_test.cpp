// The battle script's conditions against a battle on the recording view: the cycle counter
// and the HP of the fighters on the field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatlogview.h"
#include "battle/combatscript.h"
#include "battle/scriptcommand.h"
#include "draw/ddapi.h"
#include "platform/headless.h"
#include "support/test_window.h"

namespace {

// Builds a battle of two fighters and points the game's globals at its own members. The tests then
// ask conditions in two ways: TestCondition answers for the moment of the call, while a
// CCombatScriptItem polled repeatedly remembers that its condition was met. Turns move the cycle
// counter and SetHP moves the wolf's HP between the questions.
struct CombatConditionTest : testing::Test {
    void SetUp() override {
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        m_previousMain = DD_GetMainWindow();
        DD_SetMainWindow(m_window.Handle());
        g_pCombatUI = &m_view;
        g_pCombat = &m_combat;
        g_pScriptCommand = &m_table;
        g_pCombatScript = &m_script;
        CRoleRecord hero;
        hero.m_nId = 1;
        hero.m_nHP = hero.m_nMaxHP = 100;
        hero.m_nAttack = 20;
        hero.m_nTurnOrder = 9;
        m_combat.AddCombatant(m_view.AddRolePic(&hero), COMBAT_SIDE_PARTY);
        CRoleRecord wolf;
        // The battle id is the record's id times ten, so scripts address this wolf as 3010 and the
        // hero as 10.
        wolf.m_nId = 301;
        wolf.m_nHP = 60;
        wolf.m_nMaxHP = 70;
        wolf.m_nTurnOrder = 5;
        m_wolf.LoadFromRecord(&wolf);
        // A fresh role counts as party, so the enemy side has to be set.
        m_wolf.SetSide(COMBAT_SIDE_ENEMY);
        m_combat.AddCombatant(&m_wolf, COMBAT_SIDE_ENEMY);
    }
    void TearDown() override {
        m_combat.Reset();
        // The globals point at fixture members, which die with the fixture.
        g_pCombatUI = nullptr;
        g_pCombat = nullptr;
        g_pScriptCommand = nullptr;
        g_pCombatScript = nullptr;
        DD_SetMainWindow(m_previousMain);
        testsupport::TestWindow::Drain();
        plat::headless::Reset();
    }

    testsupport::TestWindow m_window{"CombatConditionTestWindow"};
    HWND m_previousMain = nullptr;
    CCombatLogView m_view;
    CCombat m_combat;
    CScriptCommand m_table;
    CCombatScript m_script;
    CCombatRole m_wolf;
};

}  // namespace

TEST_F(CombatConditionTest, ConditionsReadTheCycleCounterAndTheFighters) {
    // An unknown id also answers 0, so without this check the rows expecting 0 could pass for the
    // wrong reason.
    ASSERT_NE(m_combat.GetCombatant(3010), nullptr);
    const struct {
        const char* text;
        int holds;
    } kFirstPass[] = {{"TIMES 0", 1}, {"times 0", 1}, {"TIMES 1", 0},       {"HP 3010 < 61", 1}, {"HP 3010 < 60", 0},
                      {"HP 3010 <= 60", 1}, {"HP 3010 > 60", 0}, {"HP 3010 >= 60", 1}, {"HP 3010 = 60", 0},
                      {"HP 3011 < 100", 0},  // nobody has the id
                      {"HP 10 > 99 and more", 1}};
    for (const auto& c : kFirstPass) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CCombatScriptItem::TestCondition(c.text), c.holds);
    }
    // Two fighters: two turns wrap the order once.
    m_combat.NextCombatant();
    m_combat.NextCombatant();
    // The counter went from 0 to 1. TIMES matches the exact count, so TIMES 0 stops holding.
    EXPECT_EQ(CCombatScriptItem::TestCondition("TIMES 1"), 1);
    EXPECT_EQ(CCombatScriptItem::TestCondition("TIMES 0"), 0);
    // An entry waiting on the HP fires at the first poll after the HP fell.
    CCombatScriptItem entry;
    entry.SetCondition("HP 3010 < 50");
    EXPECT_EQ(entry.Poll(), 0);
    m_wolf.SetHP(49);
    EXPECT_EQ(entry.Poll(), 1);
    // 70 is not below 50, so the 1 that follows can only be the remembered result.
    m_wolf.SetHP(70);
    EXPECT_EQ(entry.Poll(), 1) << "latched";
}

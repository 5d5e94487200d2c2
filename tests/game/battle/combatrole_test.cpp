// The fighter's values: loading a record, the clamped setters, the backup, and an item's
// nine deltas applied in their order with 64-bit products.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "battle/combatrole.h"
#include "world/itemlist.h"

namespace {

// Builds the starting fighter that the tests load into a CCombatRole before driving it through the
// setters, SaveRestore and ApplyItemDeltas. The setter and delta tests are tables of member
// function pointers, and each row runs on a newly loaded role, so no row sees another's changes.
// HP, MP and rage start below their maxima, which leaves room to move both ways before a clamp
// stops them.
CRoleRecord Record() {
    CRoleRecord r;
    r.m_nId = 7;
    std::strcpy(r.m_szName, "阿青");
    r.m_nHP = 30;
    r.m_nMaxHP = 40;
    r.m_nMP = 10;
    r.m_nMaxMP = 20;
    r.m_nRage = 5;
    r.m_nMaxRage = 50;
    r.m_nAttack = 12;
    r.m_nDefence = 8;
    r.m_nTurnOrder = 9;
    return r;
}

}  // namespace

TEST(CombatRoleTest, LoadSetsBothRecordsAndTheBattleId) {
    CCombatRole role;
    EXPECT_EQ(role.GetSide(), COMBAT_SIDE_PARTY);
    EXPECT_EQ(role.LoadFromRecord(nullptr), 0);
    const CRoleRecord r = Record();
    ASSERT_EQ(role.LoadFromRecord(&r), 1);
    // The battle id is the record's id times ten: 7 becomes 70.
    EXPECT_EQ(role.GetId(), 70);
    EXPECT_STREQ(role.GetName(), "阿青");
    role.SetHP(25);
    // The change is measured against the backup, which loading filled with the same 30 HP: 25 - 30
    // = -5.
    EXPECT_EQ(role.GetHPChange(), -5);
    // With 1 the current values become the backup, so the difference drops to 0. With 0, below,
    // the backup comes back: HP returns to the saved 25, not to the record's 30.
    role.SaveRestore(1);
    EXPECT_EQ(role.GetHPChange(), 0);
    role.SetHP(1);
    role.SaveRestore(0);
    EXPECT_EQ(role.GetHP(), 25);
    role.Reset();
    EXPECT_EQ(role.GetId(), 0);
    EXPECT_EQ(role.GetMaxHP(), 0);
}

TEST(CombatRoleTest, SettersClamp) {
    struct Case {
        const char* what;
        // Setter and getter are paired per row, so one loop can cover every stat.
        void (CCombatRole::*set)(int);
        int (CCombatRole::*get)() const;
        int value, expected;
    };
    const Case cases[] = {
        {"HP above max", &CCombatRole::SetHP, &CCombatRole::GetHP, 50, 40},
        {"HP below 0", &CCombatRole::SetHP, &CCombatRole::GetHP, -5, 0},
        {"MP above max", &CCombatRole::SetMP, &CCombatRole::GetMP, 99, 20},
        {"MP below 0", &CCombatRole::SetMP, &CCombatRole::GetMP, -1, 0},
        {"rage above max", &CCombatRole::SetRage, &CCombatRole::GetRage, 51, 50},
        {"max HP negative", &CCombatRole::SetMaxHP, &CCombatRole::GetMaxHP, -3, 0},
        {"max HP unbounded", &CCombatRole::SetMaxHP, &CCombatRole::GetMaxHP, 100000, 100000},
        {"max MP negative", &CCombatRole::SetMaxMP, &CCombatRole::GetMaxMP, -3, 0},
        {"max rage negative", &CCombatRole::SetMaxRage, &CCombatRole::GetMaxRage, -3, 0},
        {"attack negative", &CCombatRole::SetAttack, &CCombatRole::GetAttack, -1, 0},
        {"defence negative", &CCombatRole::SetDefence, &CCombatRole::GetDefence, -1, 0},
        {"speed negative", &CCombatRole::SetSpeed, &CCombatRole::GetSpeed, -1, 0},
        {"speed", &CCombatRole::SetSpeed, &CCombatRole::GetSpeed, 77, 77},
    };
    for (const Case& c : cases) {
        CCombatRole role;
        const CRoleRecord r = Record();
        role.LoadFromRecord(&r);
        (role.*c.set)(c.value);
        EXPECT_EQ((role.*c.get)(), c.expected) << c.what;
    }

    // A lowered maximum leaves the value above it; the fallen status clears only on a raise.
    CCombatRole role;
    const CRoleRecord r = Record();
    role.LoadFromRecord(&r);
    role.SetMaxHP(10);
    EXPECT_EQ(role.GetHP(), 30);
    role.SetStatus(COMBAT_STATUS_FALLEN);
    // Clamped to 0, which is a drop from 30, so the fallen status stays. The next call goes from 0
    // to 3, a raise, and clears it.
    role.SetHP(-5);
    EXPECT_EQ(role.GetStatus(), COMBAT_STATUS_FALLEN);
    role.SetHP(3);
    EXPECT_EQ(role.GetStatus(), 0);
}

TEST(CombatRoleTest, ItemDeltasApplyInOrderThroughTheSetters) {
    struct Case {
        const char* what;
        int stat;
        int delta;
        // Only 1 turns the delta into a factor of the current value. With defence 8 and delta 2, a
        // flag of 1 gives 8 + 8 * 2 = 24, while a flag of 2 gives 8 + 2 = 10.
        int multiply;
        // Takes the change away instead of adding it: attack 12 with delta 5 ends at 7.
        bool subtract;
        CRoleRecord start;
        int (CCombatRole::*get)() const;
        int expected;
    };
    CRoleRecord big = Record();
    // One below the int limit, so adding 1000 would overflow in 32 bits. The expected result is a
    // stop at INT_MAX, not a wrap to a negative number that the setter would turn into 0.
    big.m_nAttack = INT_MAX - 1;
    // With the maximum at the int limit, HP is capped by nothing smaller. Subtracting INT_MIN from
    // it also needs the wider type, since the negated value does not fit an int.
    big.m_nMaxHP = INT_MAX;
    // Times a delta of 2000000000 this makes 4 * 10^18, which still fits in 64 bits.
    big.m_nHP = 2000000000;
    const Case cases[] = {
        {"added", ITEM_ATTACK, 5, 0, false, Record(), &CCombatRole::GetAttack, 17},
        {"subtracted", ITEM_ATTACK, 5, 0, true, Record(), &CCombatRole::GetAttack, 7},
        {"a flag other than 1 adds", ITEM_DEFENCE, 2, 2, false, Record(), &CCombatRole::GetDefence, 10},
        {"multiplied", ITEM_DEFENCE, 2, 1, false, Record(), &CCombatRole::GetDefence, 24},
        {"multiplied and subtracted", ITEM_SPEED, 1, 1, true, Record(), &CCombatRole::GetSpeed, 0},
        {"HP kept under max", ITEM_HP, 100, 0, false, Record(), &CCombatRole::GetHP, 40},
        {"HP kept at 0", ITEM_HP, 100, 0, true, Record(), &CCombatRole::GetHP, 0},
        {"MP", ITEM_MP, 4, 0, false, Record(), &CCombatRole::GetMP, 14},
        {"rage", ITEM_RAGE, 5, 1, false, Record(), &CCombatRole::GetRage, 30},
        {"max rage", ITEM_MAXRAGE, -60, 0, false, Record(), &CCombatRole::GetMaxRage, 0},
        {"max MP", ITEM_MAXMP, 10, 0, false, Record(), &CCombatRole::GetMaxMP, 30},
        {"sum past int32", ITEM_ATTACK, 1000, 0, false, big, &CCombatRole::GetAttack, INT_MAX},
        {"product past int32", ITEM_HP, 2000000000, 1, false, big, &CCombatRole::GetHP, INT_MAX},
        {"product below int32 clamps to 0", ITEM_ATTACK, INT_MAX, 1, true, big, &CCombatRole::GetAttack, 0},
        {"INT_MIN delta subtracted", ITEM_MAXHP, INT_MIN, 0, true, big, &CCombatRole::GetMaxHP, INT_MAX},
    };
    for (const Case& c : cases) {
        CCombatRole role;
        role.LoadFromRecord(&c.start);
        ITEM_Struct item;
        item.nDelta[c.stat] = c.delta;
        item.nMultiply[c.stat] = c.multiply;
        role.ApplyItemDeltas(&item, c.subtract);
        EXPECT_EQ((role.*c.get)(), c.expected) << c.what;
    }

    // The maximum goes first: a raised maximum makes room for the raised value, and a
    // lowered one takes the value down with it when the value changes too.
    CCombatRole role;
    const CRoleRecord r = Record();
    role.LoadFromRecord(&r);
    ITEM_Struct item;
    // The maximum goes from 40 to 60, then HP from 30 to 55. In the other order HP would have
    // stopped at 40.
    item.nDelta[ITEM_MAXHP] = 20;
    item.nDelta[ITEM_HP] = 25;
    role.ApplyItemDeltas(&item, false);
    EXPECT_EQ(role.GetMaxHP(), 60);
    EXPECT_EQ(role.GetHP(), 55);
    // Taking the same item off undoes both steps: 60 - 20 = 40 and 55 - 25 = 30.
    role.ApplyItemDeltas(&item, true);
    EXPECT_EQ(role.GetMaxHP(), 40);
    EXPECT_EQ(role.GetHP(), 30);
    // A null item is accepted and changes nothing.
    role.ApplyItemDeltas(nullptr, false);
    EXPECT_EQ(role.GetHP(), 30);
}

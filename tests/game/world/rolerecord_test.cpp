// The character record's reset values and reading a record by id from builder-made
// character files and corrupt variants of them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "lib/hmn_writer.h"
#include "platform/headless.h"
#include "world/rolerecord.h"

namespace hl = plat::headless;

namespace {

using namespace worldtest;

// Byte images of character files are built in memory, some bytes are patched, the result is
// written to disk and ROLE_ReadFromFile fills a CRoleRecord whose fields are then compared.
// Patches rely on the file layout: the record count at byte 68, the first record at 72, and 9980
// bytes per record. The failure cases share one pre-marked record, so a write by a failing read
// shows.
int32_t At(const void* base, size_t off) {
    int32_t v;
    // Copying the bytes avoids reading an int32_t through a pointer of another type or alignment.
    std::memcpy(&v, static_cast<const uint8_t*>(base) + off, 4);
    return v;
}

// A builder-made character file holding one record per id, each with its place (from 1)
// as HP and a name.
Bytes Hmn(const std::vector<int32_t>& ids, const std::string& name = "甲") {
    kt::HmnDesc file;
    for (size_t i = 0; i < ids.size(); ++i) {
        kt::RoleDesc r;
        r.id = ids[i];
        // The place doubles as HP so that records sharing an id can be told apart: ids 7, 1049, 7
        // get HP 1, 2, 3.
        r.hp = r.maxHp = int32_t(i + 1);
        r.name = name;
        file.roles.push_back(r);
    }
    return kt::MakeHmnFile(file);
}

using RoleFileTest = worldtest::FileTest;

}  // namespace

TEST(RoleRecord, ResetZeroesAllButTheId) {
    std::unique_ptr<CRoleRecord> r(ZE_NEW CRoleRecord);
    // A non-zero fill makes every byte that Reset misses visible.
    std::memset(static_cast<void*>(r.get()), 0x77, sizeof *r);
    r->Reset();
    const auto* raw = reinterpret_cast<const uint8_t*>(r.get());
    EXPECT_EQ(At(raw, 12), -1);
    for (size_t i = 0; i < 9980; ++i) {
        // Bytes 12 to 15 hold the id, whose -1 is four 0xFF bytes, so they are left out of the
        // zero check.
        if (i < 12 || i >= 16) {
            ASSERT_EQ(raw[i], 0) << i;
        }
    }
    EXPECT_EQ(CRoleRecord().m_nId, -1);
}

TEST_F(RoleFileTest, FirstRecordWithTheIdIsTakenWhole) {
    Bytes file = Hmn({7, 1049, 7});
    // 72 + 9980 is the start of the second record, id 1049. The field at 9852 is 128 bytes long
    // and ends the record at 9980, so this leaves no terminator in the file.
    std::memset(&file[72 + 9980 + 9852], 'p', 128);  // the enemy picture fills its field
    Put32(file, 72 + 9980 + 9780, 1);                 // alternate form
    WriteFile("QEL.hmn", file);
    std::unique_ptr<CRoleRecord> r(ZE_NEW CRoleRecord);
    // A null name reads QEL.hmn; the later read spells it qel.HMN and must reach the same file.
    ASSERT_TRUE(ROLE_ReadFromFile(7, nullptr, r.get()));
    EXPECT_EQ(r->m_nId, 7);
    EXPECT_EQ(r->m_nHP, 1);
    EXPECT_STREQ(r->m_szName, "甲");
    ASSERT_TRUE(ROLE_ReadFromFile(1049, "qel.HMN", r.get()));
    EXPECT_EQ(r->m_nHP, 2);
    EXPECT_EQ(r->m_nAltForm, 1);
    // All 128 bytes were 'p', so a length of 127 means that the last one became the terminator.
    EXPECT_EQ(std::strlen(r->m_szEnemyPic), 127u);
    EXPECT_EQ(hl::DebugOutput(), "");
}

TEST_F(RoleFileTest, EveryFieldTheBuilderSetsReadsBack) {
    kt::RoleDesc d;
    d.word0to8 = {1, 2, 3};
    d.id = 301;
    d.name = "野狼";
    d.turnOrder = 14;
    d.talk = "RunScriptFile Script\\Wolf.scr";
    // 200 does not fit a signed char, which would give -56 here.
    d.byte276 = 200;
    d.hp = 70;
    d.maxHp = 71;
    d.mp = 5;
    d.maxMp = 6;
    d.attack = 14;
    d.defence = -5;
    d.battle = {7, 8, 9, 10};
    d.equip = {10001, 20001, 30001, 40001};
    d.items = {{80106, 1, 40}, {80102, 2, 20}};
    d.word1872 = 11;
    d.aniPack = "HumanAni.GD";
    d.aniNames[1][2] = "WolfWalk2";
    // This name starts at 2044 + (29 * 4 + 3) * 64 = 9660 within the record, so a wrong row or
    // direction stride would miss it.
    d.aniNames[29][3] = "Last";
    d.rage = 12;
    d.maxRage = 50;
    d.altForm = 3010;
    d.money = 15;
    d.attackAni = "Bite";
    d.enemyPic = "wolf.bmp";
    WriteFile("QEL.hmn", kt::MakeHmnFile({{d}}));
    std::unique_ptr<CRoleRecord> r(ZE_NEW CRoleRecord);
    ASSERT_TRUE(ROLE_ReadFromFile(301, nullptr, r.get()));
    EXPECT_EQ(r->m_nUnused0, 1);
    EXPECT_EQ(r->m_nUnused8, 3);
    EXPECT_STREQ(r->m_szName, "野狼");
    EXPECT_EQ(r->m_nTurnOrder, 14);
    EXPECT_STREQ(r->m_szTalk, "RunScriptFile Script\\Wolf.scr");
    EXPECT_EQ(r->m_bUnused276, 200);
    // Both arrays must keep the same order, since a failure reports only the index.
    const int32_t stats[6] = {r->m_nHP, r->m_nMaxHP, r->m_nMP, r->m_nMaxMP, r->m_nAttack, r->m_nDefence};
    const int32_t want[6] = {70, 71, 5, 6, 14, -5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(stats[i], want[i]) << i;
    EXPECT_EQ(r->m_nBattle[3], 10);
    EXPECT_EQ(r->m_nEquip[3], 40001);
    EXPECT_EQ(r->m_Items[1].nId, 80102);
    EXPECT_EQ(r->m_Items[1].nCount, 2);
    EXPECT_EQ(r->m_Items[1].nPercent, 20);
    EXPECT_EQ(r->m_Items[2].nCount, 0);
    EXPECT_EQ(r->m_nUnused1872, 11);
    EXPECT_STREQ(r->m_szAniPack, "HumanAni.GD");
    EXPECT_STREQ(r->m_szAniNames[1][2], "WolfWalk2");
    EXPECT_STREQ(r->m_szAniNames[29][3], "Last");
    // The neighbour of a set name must stay empty, which catches names that land one direction
    // off.
    EXPECT_STREQ(r->m_szAniNames[1][1], "");
    EXPECT_EQ(r->m_nRage, 12);
    EXPECT_EQ(r->m_nMaxRage, 50);
    EXPECT_EQ(r->m_nAltForm, 3010);
    EXPECT_EQ(r->m_nMoney, 15);
    EXPECT_STREQ(r->m_szAttackAni, "Bite");
    EXPECT_STREQ(r->m_szEnemyPic, "wolf.bmp");
}

TEST_F(RoleFileTest, FailuresLeaveTheRecordAsItWas) {
    const Bytes good = Hmn({7, 8});
    // 60 bytes end before the count at byte 68.
    Bytes foreign = good, negative = good, beyond = good, partial = good, noHeader(good.begin(), good.begin() + 60);
    foreign[5] = 'E';
    Put32(negative, 68, uint32_t(-1));
    // The count claims five records where two exist, so the search for id 9 runs into the end of
    // the file.
    Put32(beyond, 68, 5);
    // One missing byte leaves record 8 with 9979 bytes, too few to be accepted.
    partial.resize(good.size() - 1);
    struct Case {
        const char* what;
        const Bytes* bytes;
        int32_t id;
        const char* output;
    };
    const Case cases[] = {
        {"no such id", &good, 9, ""},
        {"id 0", &good, 0, ""},
        {"foreign magic", &foreign, 7, "打开的不是Kelvarin人物文件！"},
        {"header cut", &noHeader, 7, "打开的不是Kelvarin人物文件！"},
        {"negative count", &negative, 7, ""},
        {"count beyond the records", &beyond, 9, ""},
        {"partial last record", &partial, 8, ""},
        {"missing file", nullptr, 7, "\n在打开人物文件：Gone.hmn文件时出错\n"},
    };
    std::unique_ptr<CRoleRecord> r(ZE_NEW CRoleRecord);
    // These marks are set once and not renewed, so the record must survive each case in turn.
    r->m_nId = 555;
    std::strcpy(r->m_szName, "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = "Gone.hmn";
        // Null bytes mean that no file is written, and the name stays one that does not exist.
        if (c.bytes) {
            WriteFile("Case.hmn", *c.bytes);
            name = "Case.hmn";
        }
        hl::ClearDebugOutput();
        EXPECT_FALSE(ROLE_ReadFromFile(c.id, name, r.get()));
        EXPECT_EQ(r->m_nId, 555);
        EXPECT_STREQ(r->m_szName, "keep");
        // The match is exact: an absent id or a bad count must fail silently, while a wrong header
        // or a missing file must report.
        EXPECT_EQ(hl::DebugOutput(), c.output);
    }
    // The record before a partial one is still found.
    WriteFile("Case.hmn", partial);
    // This read succeeds and overwrites the marks, so it has to come after the loop.
    EXPECT_TRUE(ROLE_ReadFromFile(7, "Case.hmn", r.get()));
}

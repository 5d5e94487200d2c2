// Saved games in the whole game, played from New Game with keys held as a person holds them:
// a character file whose hero's record holds what the game never keeps gives a party that
// F4 saves and F5 loads back; a mission whose text the data set lacks stands in no row of the
// mission page, before and after the quick save and load.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "menu/sysmenu.h"
#include "platform/headless.h"
#include "support/demo_run.h"
#include "support/run_driver.h"
#include "support/scratch_dir.h"
#include "world/gamemission.h"
#include "world/human.h"

using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Party;
using testsupport::Walking;

namespace {

void PutLE32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}
int32_t GetLE32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
    return int32_t(v);
}

// The character file's record of the hero (id 1): records of 9,980 bytes from offset 72, the
// id at 12 of each.
size_t HeroRecordAt(const std::string& hmn) {
    for (size_t at = 72; at + 9980 <= hmn.size(); at += 9980)
        if (GetLE32(hmn, at + 12) == 1) return at;
    ADD_FAILURE() << "no hero in QEL.hmn";
    return 72;
}

struct OddHero {
    const char* name;
    std::function<void(std::string&, size_t)> change;  // the file's bytes, the record's offset
    std::function<void(const CRoleRecord&)> joined;
};

// HP at 280, its maximum at 284; the worn ids at 320; rage at 9,772, its maximum at 9,776.
const OddHero kOddHeroes[] = {
    {"HPAboveItsMaximum", [](std::string& b, size_t r) { PutLE32(b, r + 280, GetLE32(b, r + 284) + 20); },
     [](const CRoleRecord& r) { EXPECT_EQ(r.m_nHP, r.m_nMaxHP); }},
    {"WornIdOfNoItem", [](std::string& b, size_t r) { PutLE32(b, r + 320, 5); },
     [](const CRoleRecord& r) { EXPECT_EQ(r.m_nEquip[0], 0); }},
    {"RageBelowZero", [](std::string& b, size_t r) { PutLE32(b, r + 9772, -3); },
     [](const CRoleRecord& r) { EXPECT_EQ(r.m_nRage, 0); }},
};

class OddHeroRun : public testsupport::DemoCopyRun, public testing::WithParamInterface<OddHero> {};

std::string OddHeroName(const testing::TestParamInfo<OddHero>& info) { return info.param.name; }
void PrintTo(const OddHero& c, std::ostream* os) { *os << c.name; }

class SaveRulesRun : public testsupport::DemoCopyRun {};

CSystemMenu* Menu() { return g_GameMenu->GetSystemMenu(); }
bool MenuHas(int id) { return MenuState() == MENU_STATE_SYSTEM && Menu()->GetLastID() == id; }

// The mission page's rows, from Esc on the map: the sixth row down the main list.
void ReadMissionRows(Driver& d, std::vector<std::string>& rows) {
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Until([] { return Walking() && !g_pScene->GetSwitch().IsRunning(); });
    d.Hold(VK_ESCAPE);
    d.Until([] { return MenuHas(SYS_MAIN_LIST_ID); });
    for (int i = 0; i < 6; ++i) d.Hold(VK_DOWN);
    d.Hold(VK_RETURN);
    d.Until([] { return MenuHas(SYS_MISSION_PAGE_ID); });
    d.Do([&rows] {
        rows.clear();
        CColumnList* page = Menu()->GetMissionPage();
        for (int r = 0; r < page->GetCount(); ++r) rows.push_back(page->GetCell(r, 0));
    });
    d.Hold(VK_ESCAPE);
    d.Hold(VK_ESCAPE);
    d.Until(Walking);
}

}  // namespace

// The hero joins as the game keeps every record; F4 writes a quick slot that the load list's
// check passes and F5 brings back the same game.
TEST_P(OddHeroRun, JoinsAsTheGameKeepsRecordsAndTheQuickSaveLoadsBack) {
    std::string hmn = testsupport::ReadBytes("QEL.hmn");
    GetParam().change(hmn, HeroRecordAt(hmn));
    testsupport::WriteBytes("QEL.hmn", hmn);
    plat::FlushPathCache();

    CRoleRecord hero;
    testsupport::QuickSaveRound quick;
    Driver d;
    d.Until(Walking);
    d.Do([&] { hero = Party().GetMember(0)->GetRecord(); });
    d.Until([&] { return quick.Tick(); });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    ASSERT_TRUE(testsupport::PlayNewGame(d, 60000)) << "stopped at step " << d.Reached();
    GetParam().joined(hero);
    EXPECT_TRUE(quick.checked) << "the quick save is called damaged";
    EXPECT_EQ(quick.loaded, quick.saved);
}

INSTANTIATE_TEST_SUITE_P(CharacterFile, OddHeroRun, testing::ValuesIn(kOddHeroes), OddHeroName);

// The story gives mission 99999, which the mission texts lack: the page lists the opening's
// mission alone, and so it does after F4 and F5.
TEST_F(SaveRulesRun, AMissionWithoutItsTextStandsInNoRowOfTheMissionPage) {
    std::vector<std::string> before, after;
    testsupport::QuickSaveRound quick;
    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->GetScript().RunCommand("AddMission(99999)"); });
    ReadMissionRows(d, before);
    d.Until([&] { return quick.Tick(); });
    ReadMissionRows(d, after);
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    ASSERT_TRUE(testsupport::PlayNewGame(d, 60000)) << "stopped at step " << d.Reached();
    EXPECT_EQ(before, std::vector<std::string>{"去村子东门外的原野看看。"});
    EXPECT_EQ(after, before);
    EXPECT_TRUE(quick.checked);
    EXPECT_NE(quick.loaded.find("99999:0"), std::string::npos) << quick.loaded;
    EXPECT_EQ(quick.loaded, quick.saved);
}

// The party panels: built from the SIGLE_ROLE pictures, placed by slot, bars and value
// texts that follow the member, the active background, and a missing section.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "battle/combatrolepic.h"
#include "game/menu/trade_fixture.h"
#include "platform/headless.h"

using namespace tradetest;

namespace {

class PanelTest : public TradeTest {
protected:
    void SetUp() override {
        makeManager = true;
        TradeTest::SetUp();
    }

    static CRoleRecord Record(int id, int hp, int maxHp, int mp = 5, int maxMp = 10) {
        CRoleRecord r;
        r.m_nId = id;
        std::strcpy(r.m_szName, "队员");
        r.m_nHP = hp;
        r.m_nMaxHP = maxHp;
        r.m_nMP = mp;
        r.m_nMaxMP = maxMp;
        r.m_nRage = 0;
        r.m_nMaxRage = 100;
        return r;
    }

    static WORD Pixel(CDDSurface* surface, int x, int y) {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        LPDIRECTDRAWSURFACE7 s = surface->GetSurface();
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const WORD v = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
        s->Unlock(nullptr);
        return v;
    }

    static WORD To565(kt::Rgb c) { return static_cast<WORD>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }
};

class PanelWithoutSectionTest : public PanelTest {
protected:
    PanelWithoutSectionTest() { panelSection = false; }
};

}  // namespace

TEST_F(PanelTest, HeadValuesAndSlots) {
    struct Case {
        int id;
        int hp, maxHp;
        int headY;
        const char* hpText;
    };
    const Case cases[] = {
        {1, 7, 100, 5, "  7"},        // a head 70 pixels high sits 5 lower
        {2, 1234, 2000, 0, "1234"},   // 71 pixels: at the top; four digits in full
        {2, 120, 120, 0, "120"},
    };
    for (const Case& c : cases) {
        CCombatRolePic pic;
        const CRoleRecord r = Record(c.id, c.hp, c.maxHp);
        ASSERT_EQ(pic.LoadPictures(&r), 1);
        EXPECT_EQ(pic.GetId(), c.id * 10);
        EXPECT_EQ(pic.GetSide(), COMBAT_SIDE_PARTY);
        EXPECT_EQ(pic.GetPanel()->GetHead()->GetPosition().y, c.headY) << c.id;
        EXPECT_EQ(pic.GetPanel()->GetHead()->GetPosition().x, 20);
        EXPECT_STREQ(pic.GetPanel()->GetValueText(0)->GetText(), c.hpText);
        EXPECT_STREQ(pic.GetPanel()->GetValueText(1)->GetText(), "  5");
    }

    CCombatRolePic pic;
    const CRoleRecord r = Record(1, 50, 100);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    int x = 0, y = 0;
    for (int slot = 0; slot < 4; ++slot) {
        pic.SetSlot(slot);
        pic.GetPosition(&x, &y);
        EXPECT_EQ(x, 19 + 153 * slot);
        EXPECT_EQ(y, 362);
        // The pointer stands above the panel's middle: 478 + 75 - 64 / 8 at slot 3.
        EXPECT_EQ(pic.GetPointer()->GetPosition().x, x + 75 - 8);
        EXPECT_EQ(pic.GetPointer()->GetPosition().y, 352);
    }
    pic.SetSlot(4);
    pic.SetSlot(-1);
    pic.GetPosition(&x, &y);
    EXPECT_EQ(x, 478);
    EXPECT_EQ(pic.GetPanel()->GetSlot(), 3);
}

TEST_F(PanelTest, BarsFillByValueAndStayEmptyWithoutAMaximum) {
    CCombatRolePic pic;
    // MP 5 of a maximum 0: nothing to divide by, the bar stays empty.
    const CRoleRecord r = Record(1, 50, 100, 5, 0);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(0);
    CDDSurface* panel = pic.GetPanel()->GetDialogSurface();
    const WORD bar = To565(kBarColour), background = To565(kPanelColour);
    // HP bar at (9, 58), 100 wide: half full.
    EXPECT_EQ(Pixel(panel, 9 + 10, 60), bar);
    EXPECT_EQ(Pixel(panel, 9 + 49, 60), bar);
    EXPECT_EQ(Pixel(panel, 9 + 51, 60), background);
    // MP bar at (9, 71).
    EXPECT_EQ(Pixel(panel, 9 + 1, 73), background);

    // Animated down to 0 in about ten steps, then empty.
    CRoleBar* hp = pic.GetPanel()->GetBar(0);
    pic.GetPanel()->AnimateHP(0, 100);
    EXPECT_EQ(hp->GetStep(), -5);
    pic.Update();
    EXPECT_EQ(hp->GetShown(), 45);
    for (int i = 0; i < 9; ++i) pic.Update();
    EXPECT_EQ(hp->GetShown(), 0);
    EXPECT_STREQ(pic.GetPanel()->GetValueText(0)->GetText(), "  0");
    EXPECT_EQ(Pixel(panel, 9 + 1, 60), background);
    // A small change still moves one a step.
    pic.GetPanel()->AnimateHP(3, 100);
    EXPECT_EQ(hp->GetStep(), 1);
    pic.Update();
    EXPECT_EQ(hp->GetShown(), 1);
    EXPECT_EQ(Pixel(panel, 9, 60), bar);
}

TEST_F(PanelTest, TheActiveFlagSwapsTheBackground) {
    CCombatRolePic pic;
    const CRoleRecord r = Record(1, 50, 100);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(1);
    CDDSurface* panel = pic.GetPanel()->GetDialogSurface();
    EXPECT_EQ(Pixel(panel, 140, 3), To565(kPanelColour));
    pic.SetActive(1);
    pic.Update();
    EXPECT_EQ(pic.GetPanel()->IsActive(), 1);
    EXPECT_EQ(Pixel(panel, 140, 3), To565(kActiveColour));
    // The head and the bars are drawn over the new background.
    EXPECT_EQ(Pixel(panel, 9 + 10, 60), To565(kBarColour));
    pic.SetActive(0);
    pic.Update();
    EXPECT_EQ(Pixel(panel, 140, 3), To565(kPanelColour));
    EXPECT_EQ(pic.Update(), 0);
    pic.SetPointed(1);
    EXPECT_EQ(pic.Update(), 1);
}

TEST_F(PanelWithoutSectionTest, AMissingSectionIsReportedAndGivesNoPanel) {
    CCombatRolePic pic;
    const CRoleRecord r = Record(1, 50, 100);
    EXPECT_EQ(pic.LoadPictures(&r), 0);
    EXPECT_EQ(pic.GetRoleId(), 0);
    EXPECT_EQ(pic.GetId(), 0);
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("readbmp_err"), std::string::npos);
    plat::headless::ClearMessageBoxes();
    EXPECT_EQ(pic.LoadPictures(nullptr), 0);
}

// The party panels: built from the SIGLE_ROLE pictures, placed by slot, bars and value
// texts that follow the member, the active background, a missing section; the numbers
// that rise over them and the rage a loss grants.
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

    // A number drawn with three cells 9 pixels apart (a strip 100 wide holds 11 places): the
    // digit of cell c stands at x + 9 c; the colour in the middle of each cell.
        static void ExpectDigits(int x, int y, const char* digits, int kind) {
        for (int c = 0; c < 3; ++c) {
            if (digits[c] == ' ') {
                EXPECT_EQ(BackPixel(x + 9 * c + 4, y + 5), 0) << "cell " << c;
                continue;
            }
            const kt::Rgb colour = DigitColour(digits[c] - '0', kind);
            EXPECT_EQ(BackPixel(x + 9 * c + 4, y + 5), kt::ToPixel565(colour)) << "cell " << c << " at y " << y;
        }
    }

    static void ClearBack() {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0;
        ASSERT_EQ(DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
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

TEST_F(PanelTest, ANumberRisesThreePixelsAFrameAndVanishesEightyAbove) {
    CRoleSlider number;
    number.Load("menu\\blood\\downblood.bmp", 1);
    ASSERT_TRUE(number.IsCreated());
    number.SetColorKey(0x00FF00);
    number.SetDirection(SLIDER_UP);
    number.SetHidden(1);
    // Hidden: nothing moves, nothing is drawn.
    ClearBack();
    number.Update();
    EXPECT_EQ(BackPixel(204, 305), 0);

    number.SetStart(200, 300);
    number.SetValue(1234);  // three cells: the 1 is lost
    number.SetHidden(0);
    for (int frame = 1; frame <= 26; ++frame) {
        ClearBack();
        number.Update();
        ASSERT_EQ(number.GetCurrent().y, 300 - 3 * frame);
    }
    EXPECT_EQ(number.IsHidden(), 0);
    ExpectDigits(200, 300 - 78, "234", SLIDER_HP_LOSS);
    // Frame 27 passes the distance: it stops exactly 80 above, is drawn there and hides.
    ClearBack();
    number.Update();
    EXPECT_EQ(number.GetCurrent().y, 220);
    EXPECT_EQ(number.IsHidden(), 1);
    ExpectDigits(200, 220, "234", SLIDER_HP_LOSS);
    ClearBack();
    number.Update();
    ExpectDigits(200, 220, "   ", SLIDER_HP_LOSS);

    // A second change of the same kind restarts it from the new start with the new value.
    number.SetStart(100, 200);
    number.SetValue(7);
    number.SetHidden(0);
    for (int i = 0; i < 5; ++i) number.Update();
    number.SetStart(300, 250);
    number.SetValue(45);
    number.SetHidden(0);
    ClearBack();
    number.Update();
    EXPECT_EQ(number.GetCurrent().y, 247);
    ExpectDigits(300, 247, " 45", SLIDER_HP_LOSS);

    // Released: nothing drawn any more, and ready to be loaded again.
    number.Release();
    EXPECT_FALSE(number.IsCreated());
    ClearBack();
    number.Update();
    ExpectDigits(300, 244, "   ", SLIDER_HP_LOSS);
    number.Load("menu\\blood\\upblood.bmp", 1);
    EXPECT_TRUE(number.IsCreated());
    number.SetStart(10, 100);
    number.SetValue(1000);
    number.SetHidden(0);
    ClearBack();
    number.Update();
    ExpectDigits(10, 97, "000", SLIDER_HP_GAIN);
    // No picture name: nothing is created.
    CRoleSlider none;
    none.Load("", 1);
    EXPECT_FALSE(none.IsCreated());
}

TEST_F(PanelTest, NumbersGoEveryWayAndStopAtTheirDistance) {
    struct Case {
        int direction;
        int endX, endY;
    };
    const Case cases[] = {{SLIDER_UP, 200, 120}, {SLIDER_DOWN, 200, 280}, {SLIDER_LEFT, 120, 200}, {SLIDER_RIGHT, 280, 200}};
    for (const Case& c : cases) {
        CRoleSlider number;
        number.Load("menu\\blood\\upmagic.bmp", 1);
        number.SetDirection(c.direction);
        number.SetStart(200, 200);
        number.SetValue(5);
        number.SetHidden(0);
        int frames = 0;
        while (!number.IsHidden() && frames < 100) {
            number.Update();
            ++frames;
        }
        EXPECT_EQ(frames, 27) << c.direction;
        EXPECT_EQ(number.GetCurrent().x, c.endX) << c.direction;
        EXPECT_EQ(number.GetCurrent().y, c.endY) << c.direction;
    }
}

TEST_F(PanelTest, ChangesRiseOverThePanelAndWalkTheBars) {
    CCombatRolePic pic;
    const CRoleRecord r = Record(1, 50, 100, 5, 10);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(1);
    // Loaded hidden: an update draws no number.
    for (int kind = 0; kind < SLIDER_KINDS; ++kind) {
        ASSERT_TRUE(pic.GetNumber(kind)->IsCreated()) << kind;
        EXPECT_EQ(pic.GetNumber(kind)->IsHidden(), 1) << kind;
    }
    CRoleStatusPanel* panel = pic.GetPanel();

    // An HP loss of 20: the loss number from the panel's top middle, 20 above
    // (172 + 150 / 2, 362 - 20), and both bars walk.
    pic.SetHP(30);
    pic.ShowHPChange();
    CRoleSlider* loss = pic.GetNumber(SLIDER_HP_LOSS);
    EXPECT_EQ(loss->IsHidden(), 0);
    EXPECT_EQ(loss->GetNumber(), 20);
    EXPECT_EQ(loss->GetCurrent().x, 247);
    EXPECT_EQ(loss->GetCurrent().y, 342);
    EXPECT_EQ(pic.GetNumber(SLIDER_HP_GAIN)->IsHidden(), 1);
    EXPECT_EQ(panel->GetBar(0)->GetTarget(), 30);
    ClearBack();
    pic.Update();
    ExpectDigits(247, 339, " 20", SLIDER_HP_LOSS);
    EXPECT_EQ(panel->GetBar(0)->GetShown(), 48);

    // MP: its number rises, the bars stay until the next HP change is shown.
    pic.SaveRestore(1);
    pic.SetMP(8);
    pic.ShowMPChange();
    EXPECT_EQ(pic.GetNumber(SLIDER_MP_GAIN)->GetNumber(), 3);
    EXPECT_EQ(pic.GetNumber(SLIDER_MP_GAIN)->IsHidden(), 0);
    EXPECT_EQ(pic.GetNumber(SLIDER_MP_LOSS)->IsHidden(), 1);
    EXPECT_EQ(panel->GetBar(1)->GetTarget(), 5);

    // A heal: the gain number, and the MP bar follows now.
    pic.SetHP(45);
    pic.ShowHPChange();
    EXPECT_EQ(pic.GetNumber(SLIDER_HP_GAIN)->GetNumber(), 15);
    EXPECT_EQ(pic.GetNumber(SLIDER_HP_GAIN)->IsHidden(), 0);
    EXPECT_EQ(panel->GetBar(1)->GetTarget(), 8);
    pic.Release();
    EXPECT_FALSE(pic.GetNumber(SLIDER_HP_GAIN)->IsCreated());
}

TEST_F(PanelTest, ALossGrantsAnEighthAsRage) {
    struct Case {
        int rage;
        int hpAfter;  // from 500
        int rageAfter;
    };
    const Case cases[] = {
        {0, 499, 1},     // a 1-point loss grants 1
        {0, 420, 10},    // 80 grants 10
        {0, 0, 62},      // 500 grants 62
        {95, 420, 100},  // never past the maximum
        {100, 420, 100},
        {40, 500, 40},   // no loss, no rage
        {40, 550, 40},   // healing grants none
    };
    for (const Case& c : cases) {
        CCombatRolePic pic;
        CRoleRecord r = Record(1, 500, 600);
        r.m_nRage = c.rage;
        ASSERT_EQ(pic.LoadPictures(&r), 1);
        pic.SetHP(c.hpAfter);
        pic.GainRage();
        EXPECT_EQ(pic.GetRage(), c.rageAfter) << c.rage << " " << c.hpAfter;
        EXPECT_EQ(pic.GetPanel()->GetBar(2)->GetTarget(), c.rageAfter);
    }
}

TEST_F(PanelTest, FillsOfLargeValuesDoNotOverflow) {
    CCombatRolePic pic;
    // 2,000,000,000 of 2,100,000,000: 95 percent, not the wrapped product.
    const CRoleRecord r = Record(1, 2000000000, 2100000000);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(0);
    CDDSurface* panel = pic.GetPanel()->GetDialogSurface();
    EXPECT_EQ(Pixel(panel, 9 + 93, 60), To565(kBarColour));
    EXPECT_EQ(Pixel(panel, 9 + 97, 60), To565(kPanelColour));
    // A walk across the whole range in tenths.
    CRoleBar* hp = pic.GetPanel()->GetBar(0);
    pic.GetPanel()->AnimateHP(0, 2100000000);
    EXPECT_EQ(hp->GetStep(), -200000000);
    pic.Update();
    EXPECT_EQ(hp->GetShown(), 1800000000);
}

TEST_F(PanelTest, ATakenFormRebuildsThePanelInItsSlot) {
    CCombatRolePic pic;
    CRoleRecord r = Record(1, 50, 100);
    r.m_nAltForm = 2;  // the character file's member 2: HP 60, a head 71 high
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(2);
    pic.ReopenPanel();
    ASSERT_EQ(pic.Reload(1), 1);
    EXPECT_EQ(pic.GetRoleId(), 2);
    EXPECT_EQ(pic.GetId(), 20);
    EXPECT_STREQ(pic.GetPanel()->GetRoleName(), "队员2");
    EXPECT_EQ(pic.GetPanel()->GetSlot(), 2);
    int x = 0, y = 0;
    pic.GetPosition(&x, &y);
    EXPECT_EQ(x, 325);
    EXPECT_EQ(pic.GetPointer()->GetPosition().x, 325 + 75 - 8);
    EXPECT_EQ(pic.GetPanel()->GetHead()->GetPosition().y, 0);
    EXPECT_STREQ(pic.GetPanel()->GetValueText(0)->GetText(), " 60");
    EXPECT_EQ(pic.GetPanel()->GetBar(0)->GetShown(), 60);
    EXPECT_NE(pic.GetPanel()->GetDialog()->GetState(), UIDS_CLOSED);

    // A form the file lacks: nothing changes.
    pic.GetRecord().m_nAltForm = 9;
    EXPECT_EQ(pic.Reload(1), 0);
    EXPECT_EQ(pic.GetRoleId(), 2);
    EXPECT_STREQ(pic.GetPanel()->GetValueText(0)->GetText(), " 60");
}

TEST_F(PanelTest, PoisonShowsTheHPLeft) {
    CCombatRolePic pic;
    const CRoleRecord r = Record(1, 100, 100);
    ASSERT_EQ(pic.LoadPictures(&r), 1);
    pic.SetSlot(0);
    EXPECT_EQ(pic.PoisonTick(), 0);
    EXPECT_EQ(pic.GetNumber(SLIDER_POISON)->IsHidden(), 1);
    pic.SetPoisonTurns(1);
    EXPECT_EQ(pic.PoisonTick(), 90);
    EXPECT_EQ(pic.GetNumber(SLIDER_POISON)->IsHidden(), 0);
    EXPECT_EQ(pic.GetNumber(SLIDER_POISON)->GetNumber(), 90);
    EXPECT_EQ(pic.GetNumber(SLIDER_POISON)->GetCurrent().x, 19 + 75);
}

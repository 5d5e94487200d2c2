// Enemy pictures: fades with their messages, the low-HP pulse, the shake, tints and colour
// filters in both 16-bit layouts, the enlarged draw at the screen's edge, and the enemy's
// loading and places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/attackani.h"
#include "battle/enemypic.h"
#include "lib/bmpbag_writer.h"
#include "lib/hmn_writer.h"
#include "support/scratch_dir.h"
#include "ui/uimdialog.h"
#include "zelib/draw/display_fixture.h"

namespace {

using drawtest::DisplayTest;
using Layout = plat::ddtest::Layout;

// Steps a picture through its life one Update at a time and checks three things after each step:
// the pixels of its working surface, the pixels drawn on the back screen, and the messages it
// posts. A picture is loaded, opened by a fade, shown, perhaps pulsed or shaken, and closed by a
// fade, and each start is refused when the state does not allow it. Tints and filters change the
// working surface, which can be restored to its loaded colours. The last test does the same
// through the enemy that owns a picture and adds its record, place, pointer and rising numbers.
const kt::Rgb kLeft{200, 100, 50};  // 5-6-5: 0xCB26; 5-5-5: 0x6586
const kt::Rgb kRight{0, 0, 248};    // 5-6-5: 0x001F
const kt::Rgb kGreen{0, 255, 0};

// 40 x 30: the left half kLeft, the right half kRight, the top-left pixel the key.
kt::Picture Slime() {
    kt::Picture p(40, 30, kLeft);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x) p.At(x, y) = kRight;
    // One key pixel in the corner shows whether a draw, tint or filter respects the key; the two
    // halves show where a stretched picture was cut.
    p.At(0, 0) = kGreen;
    return p;
}

// A posted message without its lParam; wParam carries the id of the picture that sent it.
struct Message {
    UINT msg;
    WPARAM wParam;
};

// Writes a bag and a character file for each test and offers one picture, with helpers to bring it
// to the shown state and to read pixels from either surface.
class EnemyPicTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        kt::BmpBagDesc bag;
        bag.pictures.push_back({"menu\\enemypic\\slime.bmp", Slime()});
        bag.pictures.push_back({"menu\\blood\\EnemyPointer.bmp", kt::Picture(32, 8, kRight)});
        for (const char* strip : {"upblood", "downblood", "upmagic", "downmagic", "poisonblood"})
            bag.pictures.push_back({std::string("menu\\blood\\") + strip + ".bmp", kt::Picture(100, 12, kRight)});
        ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));
        kt::HmnDesc hmn;
        // Filled in before the two below copy it, so they differ from it only in id and picture,
        // and a Load that fails does so because of the picture.
        kt::RoleDesc slime;
        slime.id = 301;
        slime.name = "史莱姆";
        slime.hp = slime.maxHp = 100;
        slime.enemyPic = "slime.bmp";
        slime.money = 30;
        kt::RoleDesc ghost = slime;  // no picture
        ghost.id = 302;
        ghost.enemyPic.clear();
        kt::RoleDesc lost = slime;  // a picture the bag lacks
        lost.id = 303;
        lost.enemyPic = "lost.bmp";
        hmn.roles = {slime, ghost, lost};
        ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", hmn));
        // As the menus set them.
        COMBAT_SetPackName("Pictures\\bitmap.gd");
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
        // Throws away what the set-up may have posted, so that tests count only their own
        // messages.
        Messages();
    }
    void TearDown() override {
        // The picture is a member and outlives TearDown, so it is reset by hand while the display
        // still exists.
        pic.Reset();
        COMBAT_SetPackName("");
        CUISurface::SetPackFile("");
        DisplayTest::TearDown();
    }

    // The picture loaded and keyed green, fading in by 25 with id 7, at (100, 100).
    void LoadPicture() {
        ASSERT_TRUE(pic.Load("menu\\enemypic\\slime.bmp", 1, 0));
        pic.SetColorKey(0x00FF00);
        pic.SetId(7);
        pic.SetOpenStyle(ENEMYPIC_FADEIN);
        pic.SetFadeStep(25);
        pic.SetPosition(100, 100);
    }
    void Show() {
        ASSERT_EQ(pic.StartOpen(), 1);
        // With a step of 25, ten frames reach an alpha of 250 and the eleventh passes 255, which
        // ends the fade. The messages of the fade are then dropped.
        for (int i = 0; i < 11; ++i) pic.Update();
        ASSERT_EQ(pic.GetState(), ENEMYPIC_SHOWN);
        Messages();
    }
    // The enemy picture's messages waiting for the window, taken off the queue.
    static std::vector<Message> Messages() {
        // Each call returns only what was posted since the call before, which lets a test tie a
        // message to the frame that sent it.
        std::vector<Message> out;
        MSG m;
        while (PeekMessage(&m, nullptr, UI_MSG_OPENED, UI_MSG_CHANGED, PM_REMOVE)) out.push_back({m.message, m.wParam});
        return out;
    }
    // Reads the picture's own surface, where tints show; Back below reads what was drawn on the
    // screen.
    WORD Working(int x, int y) { return drawtest::ReadPixelAt(pic, x, y); }
    static WORD Back(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }
    // Takes a raw 16-bit pixel, not a colour. The tests use 0x0001, which neither half of the
    // picture has, so a place not drawn on can be told.
    static void ClearBack(WORD v) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = v;
        DD_GetBackScreen()->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    CEnemyPicture pic;
};

}  // namespace

TEST_F(EnemyPicTest, FadesInOver11FramesAndOutOver13) {
    LoadPicture();
    EXPECT_EQ(pic.StartClose(), 0) << "a loaded picture may open, not close";
    ClearBack(0x0001);
    ASSERT_EQ(pic.StartOpen(), 1);
    EXPECT_EQ(pic.StartOpen(), 0);
    pic.SetShake(1, 10);
    EXPECT_EQ(pic.GetState(), ENEMYPIC_FADEIN) << "no shake while fading in";
    std::vector<int> opened, changed;
    for (int frame = 1; frame <= 11; ++frame) {
        pic.Update();
        if (frame == 1) {
            EXPECT_EQ(Back(100, 100), WORD(0x0001)) << "the key pixel is not drawn";
        }
        if (frame == 1) {
            // The pixel lies in the left half, whose red is 25 of 31. Over a background without
            // red, alpha 25 gives 25 * 25 / 256 = 2.
            EXPECT_EQ(Back(105, 110) >> 11, 25 * 25 / 256) << "red at alpha 25";
        }
        for (const Message& m : Messages()) {
            EXPECT_EQ(m.wParam, 7u);
            (m.msg == UI_MSG_OPENED ? opened : changed).push_back(frame);
            EXPECT_NE(m.msg, UINT(UI_MSG_CLOSED));
        }
    }
    EXPECT_EQ(opened, std::vector<int>{11});
    // Ten frames report a change and the eleventh reports only the opening, not both.
    EXPECT_EQ(changed.size(), 10u);
    EXPECT_EQ(pic.GetState(), ENEMYPIC_SHOWN);
    EXPECT_EQ(Back(105, 110), WORD(0xCB26));
    EXPECT_EQ(Back(100, 100), WORD(0x0001)) << "the key pixel is not drawn";

    pic.SetCloseStyle(ENEMYPIC_FADEOUT);
    // 255 / 20 is 12.75, so twelve frames report a change and the thirteenth closes.
    pic.SetFadeStep(20);
    ASSERT_EQ(pic.StartClose(), 1);
    EXPECT_EQ(pic.StartClose(), 0);
    std::vector<int> closed;
    changed.clear();
    // One frame more than the fade needs, to show that a hidden picture posts nothing further.
    for (int frame = 1; frame <= 14; ++frame) {
        pic.Update();
        for (const Message& m : Messages()) (m.msg == UI_MSG_CLOSED ? closed : changed).push_back(frame);
    }
    EXPECT_EQ(closed, std::vector<int>{13});
    EXPECT_EQ(changed.size(), 12u);
    EXPECT_EQ(pic.GetState(), ENEMYPIC_HIDDEN);
    EXPECT_EQ(pic.CanOpen(), 1);
}

TEST_F(EnemyPicTest, PulsesRedBelow40Percent) {
    LoadPicture();
    Show();
    const int red = Working(5, 5) >> 11;  // 25
    // Runs the given number of frames and returns, for each, how far the red of a left pixel
    // stands above its loaded value.
    auto reds = [&](int frames) {
        std::vector<int> out;
        for (int i = 0; i < frames; ++i) {
            pic.Update();
            out.push_back((Working(5, 5) >> 11) - red);
        }
        return out;
    };
    // Exactly 40 does not pulse; the limit itself is outside.
    pic.SetHPPercent(40);
    EXPECT_EQ(reds(4), (std::vector<int>{0, 0, 0, 0}));
    pic.SetHPPercent(39);
    const std::vector<int> pulse = reds(20);
    std::vector<int> acting;
    // The pulse acts on every second frame, so twenty frames give ten values: up from 1 to 5 and
    // back down to 0.
    for (size_t i = 0; i < pulse.size(); i += 2) {
        acting.push_back(pulse[i]);
        EXPECT_EQ(pulse[i + 1], pulse[i]) << "the frame between keeps the tint";
    }
    EXPECT_EQ(acting, (std::vector<int>{1, 2, 3, 4, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(Working(0, 0), WORD(0x07E0)) << "the key is never tinted";
    // Healed above the line: the last tint stays until an effect restores the picture.
    reds(6);
    // The six frames before this moved the pulse off 0, so the tint left behind is one that can be
    // seen.
    const WORD tinted = Working(5, 5);
    pic.SetHPPercent(60);
    reds(4);
    EXPECT_EQ(Working(5, 5), tinted);
    EXPECT_NE(tinted, WORD(0xCB26));
}

TEST_F(EnemyPicTest, ShakesFlashingRedWhileHurt) {
    LoadPicture();
    Show();
    pic.SetShake(1, 10);
    ASSERT_EQ(pic.GetState(), ENEMYPIC_SHAKE);
    std::vector<int> xs;
    std::vector<WORD> pixels;
    for (int i = 0; i < 4; ++i) {
        pic.Update();
        int x = 0, y = 0;
        pic.GetPosition(&x, &y);
        xs.push_back(x);
        pixels.push_back(Working(5, 5));
    }
    // The place changes on every second frame: at rest, 10 to the left for two frames, then 10 to
    // the right of the start.
    EXPECT_EQ(xs, (std::vector<int>{100, 90, 90, 110}));
    // The flash changes on each frame, between red at its full 31 (0xFB26) and the loaded colour
    // (0xCB26), out of step with the movement.
    EXPECT_EQ(pixels, (std::vector<WORD>{0xFB26, 0xCB26, 0xFB26, 0xCB26}));
    // Stopping must undo both effects. The last frame stood at 110, and the picture has to return
    // to 100 with clean colours.
    pic.SetShake(0, 0);
    int x = 0, y = 0;
    pic.GetPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(pic.GetState(), ENEMYPIC_SHOWN);
    EXPECT_EQ(Working(5, 5), WORD(0xCB26));
}

TEST_F(EnemyPicTest, TintsAndFiltersInBothLayouts) {
    struct Layer {
        Layout layout;
        WORD key, left;
        WORD onlyRed, onlyGreen, onlyBlue, noRed, noGreen, noBlue, fullRed, fullGreen, fullBlue, tint3, tint10, green4;
    } layers[] = {
        {Layout::Rgb565, 0x07E0, 0xCB26, 0xC800, 0x0320, 0x0006, 0x0326, 0xC806, 0xCB20, 0xFB26, 0xCFE6, 0xCB3F,
         0xE326, 0xFB26, 0xCBA6},
        {Layout::Rgb555, 0x03E0, 0x6586, 0x6400, 0x0180, 0x0006, 0x0186, 0x6406, 0x6580, 0x7D86, 0x67E6, 0x659F,
         0x7186, 0x7D86, 0x6606},
    };
    for (const Layer& l : layers) {
        // The surfaces belong to the graph mode about to be restarted, so they are let go first;
        // LoadPicture then converts the picture to the new layout.
        pic.Reset();
        RestartGraph(l.layout);
        LoadPicture();
        EXPECT_EQ(pic.GetScreenKey(), l.key);
        ASSERT_EQ(Working(5, 5), l.left);
        const WORD filtered[] = {l.onlyRed, l.onlyGreen, l.onlyBlue, l.noRed, l.noGreen,
                                 l.noBlue,  l.fullRed,   l.fullGreen, l.fullBlue};
        // No restore stands between the modes, so each filter must start from the loaded colours.
        // If they built on each other, keeping only green after keeping only red would leave
        // black, not 0x0320.
        for (int mode = 1; mode <= 9; ++mode) {
            pic.ColourFilter(mode);
            EXPECT_EQ(Working(5, 5), filtered[mode - 1]) << "filter " << mode;
            EXPECT_EQ(Working(0, 0), l.key) << "filter " << mode;
        }
        pic.RestoreClean();
        // Red goes from 25 to 28 in both layouts, as red has 5 bits in each.
        pic.Tint(ENEMYPIC_CHANNEL_RED, 3);
        EXPECT_EQ(Working(5, 5), l.tint3);
        pic.RestoreClean();
        pic.Tint(ENEMYPIC_CHANNEL_RED, 10);
        EXPECT_EQ(Working(5, 5), l.tint10) << "saturates at 31";
        pic.RestoreClean();
        // The amount is added to the field as stored: green goes from 25 to 29 of 63 in 5-6-5, and
        // from 12 to 16 of 31 in 5-5-5.
        pic.Tint(ENEMYPIC_CHANNEL_GREEN, 4);
        EXPECT_EQ(Working(5, 5), l.green4);
        EXPECT_EQ(Working(0, 0), l.key);
    }
}

TEST_F(EnemyPicTest, EnlargedAtTheEdgeKeepsItsProportions) {
    RECT dest, src;
    struct Case {
        RECT grown;
        RECT dest, src;
    } cases[] = {
        {{-30, 80, 50, 150}, {0, 80, 50, 150}, {15, 0, 40, 30}},      // left edge: the left 3/8 lost
        {{600, 450, 680, 520}, {600, 450, 640, 480}, {0, 0, 20, 13}}, // right and bottom
        {{10, 10, 90, 80}, {10, 10, 90, 80}, {0, 0, 40, 30}},         // all on the screen
    };
    for (const Case& c : cases) {
        // The source is cut in the same proportion as the target. In the second case 30 of 70 rows
        // stay on the screen, and 30 * 30 / 70 = 12.86 is rounded to 13.
        ASSERT_TRUE(CEnemyPicture::ClipStretch(c.grown, 40, 30, 640, 480, &dest, &src));
        EXPECT_EQ(dest.left, c.dest.left);
        EXPECT_EQ(dest.right, c.dest.right);
        EXPECT_EQ(dest.bottom, c.dest.bottom);
        EXPECT_EQ(src.left, c.src.left);
        EXPECT_EQ(src.right, c.src.right);
        EXPECT_EQ(src.bottom, c.src.bottom);
    }
    // Wholly off the left side: nothing is left to draw, and the answer is false.
    EXPECT_FALSE(CEnemyPicture::ClipStretch(RECT{-90, 0, -10, 70}, 40, 30, 640, 480, &dest, &src));

    // On the screen: twice as large from x = -30, so the halves meet at x = 10.
    LoadPicture();
    Show();
    pic.SetPosition(-10, 100);
    // An active picture is drawn enlarged, here by 20 on each side: from -30 to 50 across and from
    // 80 to 150 down. The pixels read below lie just inside and just outside these edges.
    pic.SetActive(1);
    ClearBack(0x0001);
    pic.Update();
    EXPECT_EQ(Back(2, 110), WORD(0xCB26));
    EXPECT_EQ(Back(9, 110), WORD(0xCB26));
    EXPECT_EQ(Back(10, 110), WORD(0x001F));
    EXPECT_EQ(Back(49, 110), WORD(0x001F));
    EXPECT_EQ(Back(50, 110), WORD(0x0001));
    EXPECT_EQ(Back(20, 80), WORD(0x001F));
    EXPECT_EQ(Back(20, 79), WORD(0x0001));
    EXPECT_EQ(Back(20, 149), WORD(0x001F));
    EXPECT_EQ(Back(20, 150), WORD(0x0001));
}

// A bag record claiming more pixels than its bag holds (20,000 wide) fails only that enemy's
// picture, named in the log; graph mode stays.
TEST_F(EnemyPicTest, ARecordClaimingAHugeSizeFailsOnlyItsPicture) {
    kt::BmpBagDesc desc;
    desc.pictures.push_back({"menu\\enemypic\\huge.bmp", Slime()});
    kt::Bytes bag = kt::MakeBmpBag(desc);
    // Writes 20000 with its low byte first: 0x20, 0x4E, 0, 0. The rest of the bag stays as it was
    // built.
    for (int i = 0; i < 4; ++i) bag[40 + 4 + i] = static_cast<std::uint8_t>(20000 >> (8 * i));  // width, record 1
    testsupport::WriteBytes("Pictures/bitmap.gd", std::string(bag.begin(), bag.end()));
    // Emptied so that the reports looked for below can come only from this Load.
    plat::headless::ClearDebugOutput();
    EXPECT_EQ(pic.Load("menu\\enemypic\\huge.bmp", 1, 0), 0);
    EXPECT_FALSE(pic.IsCreated());
    EXPECT_NE(DD_GetBackScreen(), nullptr) << "graph mode stays";
    // The bag's own report of the record in the log, no box, and nothing from the display.
    EXPECT_TRUE(TakeBoxes().empty());
    const std::string log = plat::headless::DebugOutput();
    const size_t fault = log.find("<Pictures\\bitmap.gd> is damaged: ");
    ASSERT_NE(fault, std::string::npos) << log;
    // The search starts at the damage report, so the picture's name has to follow it in the log.
    EXPECT_NE(log.find("<menu\\enemypic\\huge.bmp>", fault), std::string::npos) << log;
    EXPECT_NE(plat::headless::DebugOutput().find("<menu\\enemypic\\huge.bmp> in <Pictures\\bitmap.gd> does not load"),
              std::string::npos)
        << plat::headless::DebugOutput();
}

TEST_F(EnemyPicTest, EnemiesLoadAndTakeTheirPlaces) {
    CCombatEnemyPic enemy;
    EXPECT_EQ(enemy.Load(302), 0) << "no picture name";
    EXPECT_EQ(enemy.GetId(), 0);
    EXPECT_EQ(enemy.Load(303), 0) << "a picture the bag lacks";
    EXPECT_EQ(enemy.Load(999), 0) << "no record";
    // The same object loads after three failures, so a failed Load leaves it fit for another try.
    ASSERT_EQ(enemy.Load(301), 1);
    EXPECT_EQ(enemy.GetSide(), COMBAT_SIDE_ENEMY);
    // The battle id is passed on to the picture, whose messages then name the combatant and not
    // the record 301.
    enemy.SetId(3010);
    EXPECT_EQ(enemy.GetPicture()->GetId(), 3010);
    struct Case {
        int code, x;
    } cases[] = {{10, 300}, {20, 140}, {21, 460}, {30, 300}, {31, 86}, {32, 510}, {22, 0}, {11, 0}};
    for (const Case& c : cases) {
        // The tens give the number of enemies and the units the place among them. Code 21 centres
        // the 40 wide picture on 480, so x is 460. Codes with no such place, 22 and 11, give x 0,
        // while y still puts the bottom on 300.
        enemy.SetLayout(c.code);
        int x = -1, y = -1;
        enemy.GetPosition(&x, &y);
        EXPECT_EQ(x, c.x) << c.code;
        EXPECT_EQ(y, 270) << c.code;
    }
    // The pointer's left edge under the picture's middle, 10 below it.
    enemy.SetLayout(10);
    EXPECT_EQ(enemy.GetPointer()->GetPosition().x, 300 + 20);
    EXPECT_EQ(enemy.GetPointer()->GetPosition().y, 270 + 30 + 10);
    // The entry fades in and says so with the battle id.
    ASSERT_EQ(enemy.StartEntry(), 1);
    // Refused while the entry is still fading in.
    EXPECT_EQ(enemy.StartDeath(), 0);
    std::vector<Message> seen;
    for (int i = 0; i < 11; ++i) {
        enemy.Update();
        for (const Message& m : Messages()) seen.push_back(m);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().msg, UINT(UI_MSG_OPENED));
    EXPECT_EQ(seen.back().wParam, 3010u);
    // Hurt: shaking; healed: still.
    enemy.SetHurt(1);
    enemy.Update();
    EXPECT_EQ(enemy.GetPicture()->GetState(), ENEMYPIC_SHAKE);
    enemy.SetHurt(0);
    enemy.Update();
    EXPECT_EQ(enemy.GetPicture()->GetState(), ENEMYPIC_SHOWN);
    // HP percent after a change, 0 for a maximum of 0.
    enemy.SetHP(39);
    // 39 HP of the record's 100 is 39 percent; the same call brings up the number for the loss.
    enemy.ShowHPChange();
    EXPECT_EQ(enemy.GetPicture()->GetHPPercent(), 39);
    EXPECT_FALSE(enemy.GetSlider(SLIDER_HP_LOSS)->IsHidden());
    EXPECT_EQ(ENEMYPIC_Percent(5, 0), 0);
    // 3000000000 is beyond a 32-bit int, and so is the product with 100, so the sum has to be done
    // in 64 bits.
    EXPECT_EQ(ENEMYPIC_Percent(3000000000LL, 3000000000LL), 100);
    // A negative HP counts as 0 percent.
    EXPECT_EQ(ENEMYPIC_Percent(-5, 10), 0);
    // Poison: the HP left rises as the poison number.
    EXPECT_EQ(enemy.PoisonTick(), 0);
    EXPECT_TRUE(enemy.GetSlider(SLIDER_POISON)->IsHidden());
    enemy.SetPoisonTurns(2);
    // The value is the HP left, 35 of 39, and not the 4 that were lost. Without poison turns the
    // tick gives 0 and shows no number.
    EXPECT_EQ(enemy.PoisonTick(), 35);
    EXPECT_FALSE(enemy.GetSlider(SLIDER_POISON)->IsHidden());
    ASSERT_EQ(enemy.StartDeath(), 1);
    EXPECT_EQ(enemy.StartDeath(), 0);
    // Released in the middle of its fade-out, which must leave neither the id nor the picture
    // behind.
    enemy.Release();
    EXPECT_EQ(enemy.GetId(), 0);
    EXPECT_EQ(enemy.GetPicture()->IsLoaded(), 0);
}

// Characters on the map: walking frame by frame on the fake clock, the arrival notice, the
// wanderers' states, loading from a character file and drawing onto the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/soundpack_writer.h"
#include "media/dsapi.h"
#include "role_fixture.h"
#include "core/bmpani.h"

namespace {

namespace hl = plat::headless;
using namespace roletest;

constexpr kt::Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGrey{64, 64, 64}, kYellow{255, 255, 0};

// Standing and walking animations in all four directions and one for action 4, in
// "Roles.GD"; a character file with ids 1 to 6 (1 with form 11, 11 itself) that use them.
class Human : public RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        WriteAnimations("Roles.GD", "RolePics.GD",
                        {SolidAnimation("Stand", "RolePics.GD", 4, 6, kRed), SolidAnimation("Walk", "RolePics.GD", 4, 6, kBlue),
                         SolidAnimation("Jump", "RolePics.GD", 4, 6, kYellow)});
        std::vector<kt::RoleDesc> roles;
        for (int id : {1, 2, 3, 4, 5, 6, 11}) {
            kt::RoleDesc r = Role(id);
            r.aniPack = "Roles.GD";
            for (int d = 0; d < 4; ++d) {
                r.aniNames[0][d] = "Stand";
                r.aniNames[1][d] = "Walk";
                r.aniNames[4][d] = "Jump";
            }
            if (id == 1) r.altForm = 11;
            roles.push_back(r);
        }
        WriteCharacterFile(roles);
    }

    // A loaded character in a script slot, put on a map point.
    template <class T = CHuman>
    T* Place(int id, int x, int y) {
        T* role = ZE_NEW T;
        EXPECT_TRUE(role->Load(id));
        int slot = SCENE_SCRIPT_SLOT_FIRST;
        while (Scene().GetRole(slot) != nullptr) ++slot;
        EXPECT_TRUE(Scene().SetRole(slot, role));
        EXPECT_TRUE(Scene().PutRoleInScene(slot, x, y, FALSE));
        return role;
    }

    static void ExpectAt(CHuman* h, int x, int y) {
        const POINT p = h->GetPixelPos();
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
    }
};

TEST_F(Human, WalkStepsAndArrivals) {
    struct Case {
        const char* name;
        int tx, ty;
        std::vector<POINT> frames;  // the position after each update
        int arrival;                // the update that ends the walk; -1 none of them
    };
    const Case cases[] = {
        {"7 pixels on both axes arrive at once", 107, 107, {{107, 107}}, 0},
        {"8 pixels take a step more", 108, 100, {{108, 100}, {108, 100}}, 1},
        {"straight down 8 a frame", 100, 140, {{100, 108}, {100, 116}, {100, 124}, {100, 132}, {100, 140}, {100, 140}}, 5},
        {"45 degrees down right: +5", 150, 150, {{105, 105}, {110, 110}}, -1},
        {"45 degrees up left: -6", 50, 50, {{94, 94}, {88, 88}}, -1},
        {"a shallow line", 140, 110, {{107, 101}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHuman* h = Place(2, 100, 100);
        h->MoveTo(c.tx, c.ty, FALSE);
        for (int i = 0; i < int(c.frames.size()); ++i) {
            h->Update();
            ExpectAt(h, c.frames[i].x, c.frames[i].y);
            const bool arrived = i == c.arrival;
            EXPECT_EQ(h->GetWalkState(), arrived ? HUMAN_IDLE : HUMAN_WALKING);
            EXPECT_EQ(h->GetAction(), arrived ? ROLE_ACTION_STAND : ROLE_ACTION_WALK);
        }
        Scene().TakeRoleOffGrid(Scene().FindRoleSlot(h), FALSE);
    }
    EXPECT_TRUE(g_arrivals.empty());
}

TEST_F(Human, ARoleOnNoCellStandsAtMinus16) {
    CHuman* h = Place(2, 100, 100);
    ASSERT_TRUE(Scene().TakeRoleOffGrid(2, TRUE));
    ExpectAt(h, -16, -16);
    CHuman outside;  // in no slot of the scene
    ExpectAt(&outside, -16, -16);
    EXPECT_EQ(h->GetCell(120, 0), nullptr);
    EXPECT_EQ(h->GetCell(-1, -1), nullptr);
    EXPECT_EQ(h->GetCell(3, 4), Scene().GetCell(3, 4));
}

TEST_F(Human, WalkFacesItsTargetAndIgnoresPointsOffTheMap) {
    CHuman* h = Place(2, 100, 100);
    h->MoveTo(60, 90, FALSE);
    h->Update();
    EXPECT_EQ(h->GetDirection(), ROLE_DIR_LEFT);
    h->MoveTo(100, 180, FALSE);
    h->Update();
    EXPECT_EQ(h->GetDirection(), ROLE_DIR_DOWN);
    CHuman* idle = Place(3, 200, 200);
    for (POINT p : {POINT{321, 10}, POINT{10, 241}, POINT{-1, 10}, POINT{10, -1}}) {
        idle->MoveTo(p.x, p.y, TRUE);
        EXPECT_EQ(idle->GetWalkState(), HUMAN_IDLE);
    }
    idle->MoveTo(320, 240, FALSE);  // the edge itself is on the map
    EXPECT_EQ(idle->GetWalkState(), HUMAN_WALKING);
}

TEST_F(Human, ARefusedStepIsTriedAgain) {
    CHuman* h = Place(2, 100, 100);
    Cell(7, 6).nObject = 0;  // (108, 100) lies in cell (6, 6), (116, 100) in (7, 6)
    h->MoveTo(140, 100, FALSE);
    h->Update();
    ExpectAt(h, 108, 100);
    for (int i = 0; i < 3; ++i) {
        hl::AdvanceTime(2000);
        h->Update();
        ExpectAt(h, 108, 100);
        EXPECT_EQ(h->GetWalkState(), HUMAN_WALKING);
    }
    Cell(7, 6).nObject = -1;
    h->Update();
    ExpectAt(h, 116, 100);
}

TEST_F(Human, ArrivalNoticeOnlyWhenAskedAndOnlyOnce) {
    CHuman* quiet = Place(2, 100, 100);
    CHuman* told = Place(3, 200, 100);
    quiet->MoveTo(120, 100, FALSE);
    told->MoveTo(220, 100, TRUE);
    for (int i = 0; i < 6; ++i) {
        quiet->Update();
        told->Update();
    }
    ASSERT_EQ(g_arrivals.size(), 1u);
    EXPECT_EQ(g_arrivals[0].id, 3u);
    EXPECT_EQ(g_arrivals[0].lParam, 0);
    EXPECT_EQ(told->GetNotify(), 0);
    told->MoveTo(240, 100, FALSE);
    for (int i = 0; i < 6; ++i) told->Update();
    EXPECT_EQ(g_arrivals.size(), 1u);
}

TEST_F(Human, ANoticedWalkBlockedFor3000msEndsWithOneNotice) {
    CHuman* h = Place(4, 100, 100);
    Cell(7, 6).nObject = 0;
    h->MoveTo(200, 100, TRUE);
    h->Update();  // the one step that is accepted, at 10,000 ms
    hl::AdvanceTime(2999);
    h->Update();
    EXPECT_TRUE(g_arrivals.empty());
    EXPECT_EQ(h->GetWalkState(), HUMAN_WALKING);
    hl::ClearDebugOutput();
    hl::AdvanceTime(1);
    h->Update();
    ASSERT_EQ(g_arrivals.size(), 1u);
    EXPECT_EQ(g_arrivals[0].id, 4u);
    EXPECT_EQ(h->GetWalkState(), HUMAN_IDLE);
    EXPECT_EQ(h->GetAction(), ROLE_ACTION_STAND);
    EXPECT_NE(hl::DebugOutput().find("Error!!!"), std::string::npos);
    ExpectAt(h, 108, 100);
    hl::AdvanceTime(5000);
    h->Update();
    EXPECT_EQ(g_arrivals.size(), 1u);
}

TEST_F(Human, AMemberAndAMapCharacterWithOneIdEachMoveThemselves) {
    ASSERT_TRUE(Scene().AddRole(5, TRUE));
    CHuman* member = Scene().GetRole(0);
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(Scene().PutRoleInScene(0, 50, 50, FALSE));
    CHuman* twin = Place(5, 200, 200);
    member->MoveTo(50, 90, FALSE);
    twin->MoveTo(240, 200, FALSE);
    member->Update();
    twin->Update();
    ExpectAt(member, 50, 58);
    ExpectAt(twin, 208, 200);
}

TEST_F(Human, AWandererWithoutStrollingTakesItsWalksAndNoticesOnce) {
    auto* w = Place<CWanderHuman>(6, 100, 100);
    w->SetWander(0);
    for (int i = 0; i < 5; ++i) {
        hl::AdvanceTime(10000);
        w->Update();
    }
    ExpectAt(w, 100, 100);  // no stroll
    w->MoveTo(112, 100, TRUE);
    for (int i = 0; i < 6; ++i) w->Update();
    ExpectAt(w, 112, 100);
    ASSERT_EQ(g_arrivals.size(), 1u);
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);

    // Strolling again later sends nothing.
    w->SetWander(1);
    for (int i = 0; i < 400; ++i) {
        hl::AdvanceTime(100);
        w->Update();
    }
    EXPECT_EQ(g_arrivals.size(), 1u);
    const POINT p = w->GetPixelPos();
    EXPECT_TRUE(p.x != 112 || p.y != 100);  // it did stroll
}

TEST_F(Human, AWandererWithNoticeRetriesARefusedStep) {
    auto* w = Place<CWanderHuman>(6, 100, 100);
    Cell(7, 6).nObject = 0;
    w->MoveTo(130, 100, TRUE);
    for (int i = 0; i < 10; ++i) {
        hl::AdvanceTime(100);
        w->Update();
    }
    EXPECT_EQ(w->GetWanderState(), WANDER_WALKING);
    Cell(7, 6).nObject = -1;
    for (int i = 0; i < 20; ++i) w->Update();
    ExpectAt(w, 130, 100);
    EXPECT_EQ(g_arrivals.size(), 1u);
}

TEST_F(Human, WandererHomePausesAndWanderPoints) {
    auto* w = Place<CWanderHuman>(6, 100, 100);
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);
    EXPECT_EQ(w->GetPauseStart(), 10000u);
    EXPECT_EQ(w->GetHome().x, -1);
    w->Update();
    EXPECT_EQ(w->GetHome().x, 100);
    EXPECT_EQ(w->GetHome().y, 100);
    const RECT r = w->GetRoamRect();
    EXPECT_EQ(r.left, -10);
    EXPECT_EQ(r.top, -10);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(r.bottom, 210);

    std::set<DWORD> lengths;
    for (int seed = 0; seed < 60; ++seed) {
        plat::srand(seed);
        CWanderHuman fresh;
        EXPECT_GE(fresh.GetPauseLength(), 500u);
        EXPECT_LE(fresh.GetPauseLength(), 8000u);
        lengths.insert(fresh.GetPauseLength());
    }
    EXPECT_GT(lengths.size(), 30u);

    // From the home point every draw runs to the rectangle's edge; from left of home, to the
    // right by 110 to 220, clamped at 210.
    bool sawHorizontal = false, sawVertical = false;
    for (int i = 0; i < 60; ++i) {
        const POINT a = w->NextWanderPoint(100, 100);
        EXPECT_TRUE((a.x == -10 && a.y == 100) || (a.x == 100 && a.y == -10)) << a.x << "," << a.y;
        const POINT b = w->NextWanderPoint(50, 150);
        if (b.y == 150) {
            sawHorizontal = true;
            EXPECT_GE(b.x, 160);
            EXPECT_LE(b.x, 210);
        } else {
            sawVertical = true;
            EXPECT_EQ(b.x, 50);
            EXPECT_GE(b.y, -10);
            EXPECT_LE(b.y, 40);
        }
    }
    EXPECT_TRUE(sawHorizontal && sawVertical);
}

TEST_F(Human, AWandererStrollsAfterItsPauseAndPausesWhenRefused) {
    auto* w = Place<CWanderHuman>(6, 100, 100);
    w->Update();
    hl::AdvanceTime(w->GetPauseLength());
    w->Update();
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);  // the clock must pass the end
    hl::AdvanceTime(1);
    w->Update();
    EXPECT_EQ(w->GetWanderState(), WANDER_WALKING);
    const POINT t = w->GetTarget();
    EXPECT_TRUE((t.x == -10 && t.y == 100) || (t.x == 100 && t.y == -10));
    // Surround it: every step is refused, and a refused stroll pauses at once.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0) Cell(6 + dx, 6 + dy).nObject = 0;
    // At the cell's corner, any step leaves the cell.
    ASSERT_TRUE(Scene().PutRoleInScene(Scene().FindRoleSlot(w), 96, 96, FALSE));
    hl::AdvanceTime(50);
    w->Update();
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);
    EXPECT_EQ(w->GetPauseStart(), DWORD(hl::Now()));
    EXPECT_EQ(w->GetAction(), ROLE_ACTION_STAND);
}

TEST_F(Human, StopFacesTheLeaderAndStartPauseResumes) {
    ASSERT_TRUE(Scene().AddRole(2, TRUE));
    ASSERT_TRUE(Scene().PutRoleInScene(0, 200, 100, FALSE));
    auto* w = Place<CWanderHuman>(6, 100, 100);
    w->SetTalking(1);
    Scene().StopAllWanderers();
    EXPECT_EQ(w->GetWanderState(), WANDER_STOPPED);
    EXPECT_EQ(w->GetDirection(), ROLE_DIR_RIGHT);
    EXPECT_EQ(w->GetAction(), ROLE_ACTION_STAND);
    hl::AdvanceTime(20000);
    w->Update();
    EXPECT_EQ(w->GetWanderState(), WANDER_STOPPED);

    Scene().ResumeAllWanderers();
    EXPECT_EQ(w->IsTalking(), 0);
    EXPECT_EQ(w->GetWanderState(), WANDER_PAUSING);
    EXPECT_EQ(w->GetPauseStart(), DWORD(hl::Now()));
    const DWORD start = w->GetPauseStart();
    hl::AdvanceTime(10);
    w->StartPause();  // already pausing: the pause goes on as it was
    EXPECT_EQ(w->GetPauseStart(), start);
    // A plain character in a script slot is no wanderer: the scene leaves it alone.
    CHuman* plain = Place(3, 50, 50);
    plain->MoveTo(90, 50, FALSE);
    Scene().StopAllWanderers();
    EXPECT_EQ(plain->GetWalkState(), HUMAN_WALKING);
}

TEST_F(Human, LoadBuildsAnimationsAndEquipment) {
    for (int id : {10001, 20001, 30001, 40001}) {
        g_ItemList.SetID(-1, id);
        g_ItemList.SetPrice(-1, id / 10);
        ASSERT_EQ(g_ItemList.Append(), 1);
    }
    kt::RoleDesc r = Role(7);
    r.aniPack = "Roles.GD";
    r.aniNames[0][0] = "Stand";
    r.aniNames[0][1] = "Missing";
    r.aniNames[4][0] = "Jump";
    r.equip = {10001, 3, 30001, 40001};  // 3 is no item id, though the database has a record 3
    kt::RoleDesc noPack = Role(8);
    noPack.aniNames[0][0] = "Stand";
    kt::RoleDesc outside = Role(9);
    outside.aniPack = "..\\Roles.GD";
    outside.aniNames[0][0] = "Stand";
    WriteCharacterFile({r, noPack, outside});

    CHuman h;
    hl::ClearMessageBoxes();
    ASSERT_TRUE(h.Load(7));
    EXPECT_NE(h.GetAni(0, 0), nullptr);
    EXPECT_EQ(h.GetAni(0, 1), nullptr);  // the pack lacks it
    EXPECT_EQ(h.GetAni(1, 0), nullptr);
    EXPECT_NE(h.GetAni(4, 0), nullptr);
    EXPECT_EQ(h.GetEquip(0).Item.nID, 10001);
    EXPECT_EQ(h.GetEquip(0).Item.nPrice, 1000);
    EXPECT_EQ(h.GetEquip(1).Item.nID, 0);
    // The record's third and fourth ids fill the fourth and third slots.
    EXPECT_EQ(h.GetEquip(2).Item.nID, 40001);
    EXPECT_EQ(h.GetEquip(3).Item.nID, 30001);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.GetEquip(i).nValue0, 0);
        EXPECT_EQ(h.GetEquip(i).nValue1, 100);
    }
    h.SetAction(4);
    EXPECT_EQ(h.GetAction(), 0);
    h.SetAction(1);  // no walking animation
    EXPECT_EQ(h.GetAction(), 0);
    h.SetDirection(4);
    EXPECT_EQ(h.GetDirection(), ROLE_DIR_DOWN);

    // Loading another record drops the animations it does not name; a missing id keeps the
    // record read before.
    ASSERT_TRUE(h.Load(8));
    EXPECT_EQ(h.GetAni(0, 0), nullptr);
    EXPECT_EQ(h.GetAni(4, 0), nullptr);
    EXPECT_FALSE(h.Load(99));
    EXPECT_EQ(h.GetId(), 8);
    // Names without a pack, or with one outside the data folder (the reader empties it),
    // name nothing that loads: the record is damaged, and the character file is blamed.
    for (int id : {8, 9}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(h.Load(id));
        EXPECT_EQ(h.GetAni(0, 0), nullptr);
        EXPECT_STREQ(h.GetPictureFault(), "QEL.hmn");
    }
}

TEST_F(Human, EmotionsAndTheirSounds) {
    kt::SoundPackDesc pack;
    const char* names[] = {"SoundEffect\\情节音效\\冒火.wav", "SoundEffect\\情节音效\\冒问号.wav",
                           "SoundEffect\\情节音效\\冒星星.wav", "SoundEffect\\情节音效\\冒叹号.wav",
                           "SoundEffect\\情节音效\\冒螺旋.wav"};
    // Each sound at its own rate, so the buffer tells which one plays.
    for (int i = 0; i < 5; ++i) pack.entries.push_back({names[i], kt::PcmFormat(11000 + i, 1, 16), kt::Bytes(8000, 0)});
    std::filesystem::create_directories("SoundEffect");
    ASSERT_TRUE(kt::WriteSoundPack("SoundEffect/QEL.GD", pack));
    plat::FlushPathCache();
    ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));

    auto rate = [] {
        LPDIRECTSOUNDBUFFER b = g_EmotionSound.GetBuffer();
        if (b == nullptr) return 0;
        WAVEFORMATEX f{};
        b->GetFormat(&f, sizeof f, nullptr);
        DWORD status = 0;
        b->GetStatus(&status);
        return status == DSBSTATUS_PLAYING ? int(f.nSamplesPerSec) : -1;
    };
    CHuman h;
    struct Case {
        int n;
        int rate;  // of what plays afterwards: 0 nothing, -2 what played before
        int emotion;
    };
    const Case cases[] = {{5, 11000, 5},  {13, 11001, 13}, {16, 11002, 16}, {3, -2, 3},   {17, 11003, 17}, {20, -2, 20},
                          {18, 11004, 18}, {1, 0, 1},      {5, 11000, 5},   {21, 11000, 0}, {0, 11000, 0},  {-4, 11000, 0}};
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        h.PlayEmotionSound(c.n);
        EXPECT_EQ(rate(), c.rate == -2 ? before : c.rate);
        EXPECT_EQ(h.GetEmotion(), c.emotion);
        before = rate();
    }
    g_EmotionSound.Stop();
    g_EmotionSound.ClosePack();
    DS_QuitSound();
}

TEST_F(Human, DrawsShadowActionAndEmotion) {
    // The shared pictures: a shadow 8 x 2 and emotion 2 as 2 x 2, from the packs the
    // characters' first one loads.
    kt::AnimationDesc shadow = SolidAnimation("人物影子", "Programm.GD", 8, 2, kGrey);
    WriteAnimations("ProgrammAni.GD", "Programm.GD", {shadow});
    WriteAnimations("Roleani.GD", "RoleaniPics.GD", {SolidAnimation("QETT001", "RoleaniPics.GD", 2, 2, kYellow)});
    g_WorkSurface.Release();  // as at start-up: the first character makes it
    hl::ClearDebugOutput();

    CHuman* h = Place(2, 100, 100);
    ASSERT_TRUE(g_WorkSurface.IsCreated());
    const WORD key = static_cast<WORD>(g_WorkSurface.GetColorKey());
    EXPECT_EQ(key, 0x07E0);
    EXPECT_EQ(drawtest::ReadPixelAt(g_WorkSurface, 10, 10), key);

    DD_EraseBackScreen(0, nullptr);
    h->PlayEmotionSound(2);
    h->Draw(50, 150);
    auto back = [](int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); };
    const WORD red = 0xF800, grey = 0x4208, yellow = 0xFFE0;
    // The standing frame 4 x 6 with its foot at (50, 150): x 48..51, y 145..150, over the
    // shadow 8 x 2 at x 46..53, y 149..150; the emotion 2 x 2 centred 80 pixels up.
    EXPECT_EQ(back(48, 145), red);
    EXPECT_EQ(back(51, 150), red);
    EXPECT_EQ(back(46, 150), grey);
    EXPECT_EQ(back(53, 149), grey);
    EXPECT_EQ(back(47, 144), 0);
    EXPECT_EQ(back(49, 69), yellow);
    EXPECT_EQ(back(50, 70), yellow);
    EXPECT_EQ(drawtest::ReadPixelAt(g_WorkSurface, 48, 145), red);
    EXPECT_EQ(drawtest::ReadPixelAt(g_WorkSurface, 46, 150), key);  // only the action goes there
    const RECT r = h->GetLastDrawRect();
    EXPECT_EQ(r.left, 48);
    EXPECT_EQ(r.top, 145);
    EXPECT_EQ(r.right, 52);
    EXPECT_EQ(r.bottom, 151);

    DD_EraseBackScreen(0, nullptr);
    h->SetShadow(0);
    h->PlayEmotionSound(0);
    h->Draw(50, 150);
    EXPECT_EQ(back(46, 150), 0);
    EXPECT_EQ(back(49, 69), 0);
    EXPECT_EQ(back(48, 145), red);
    DD_EraseBackScreen(0, nullptr);
    h->SetVisible(0);
    h->Draw(50, 150);
    EXPECT_EQ(back(48, 145), 0);
    // Drawn off the screen, the role leaves an empty rectangle.
    h->SetVisible(1);
    h->Draw(-100, -100);
    EXPECT_EQ(h->GetLastDrawRect().right, 0);
    EXPECT_EQ(h->GetLastDrawRect().left, 0);
}

}  // namespace

// The battle screen over a running battle: messages before it is built and a second
// release, the message box and its 1500 ms, the speech bubble's place and the acting flag,
// the end dialog's texts, its keys and the end of the battle, and the enemies' places.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "screen_fixture.h"
#include "core/keyflags.h"

using namespace screentest;

namespace {

inline const kt::Rgb kEndColour{20, 20, 60};
inline const kt::Rgb kBoxColour{60, 60, 20};

class CombatUITest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        COMBAT_SetViewMaker(COMBAT_MakeScreen);
    }

    void MoreBattlePictures(kt::BmpBagDesc& bag) override {
        auto add = [&](const std::string& name, kt::Picture pic) { bag.pictures.push_back({name, std::move(pic)}); };
        add("menu\\combatmenu\\CombatEnddlg.bmp", Plain(200, 150, kEndColour));
        add("menu\\combatmenu\\talkdlg.bmp", Plain(240, 40, kBoxColour));
        add("menu\\combatmenu\\Talkdlg1.bmp", Plain(240, 60, kBoxColour));
        add("menu\\combatmenu\\Talkdlg2.bmp", Plain(240, 80, kBoxColour));
        add("menu\\combatmenu\\autocombatdlg.bmp", Plain(120, 36, {40, 40, 40}));
        add("menu\\enemypic\\e301.bmp", Plain(60, 50, {200, 40, 200}));
        add("menu\\enemypic\\e302.bmp", Plain(40, 30, {40, 200, 200}));
        add("menu\\enemypic\\e401.bmp", Plain(240, 200, {120, 20, 20}));
        add("menu\\blood\\EnemyPointer.bmp", Plain(64, 16, {255, 255, 255}));
    }

    static CCombatUI* UI() { return static_cast<CCombatUI*>(g_pCombatUI); }

    // Frames of the battle as the menu manager runs them: the frame, then every message
    // to the script's timer and to the screen.
    static void Frames(int n) {
        for (int i = 0; i < n && g_pCombatUI; ++i) {
            plat::headless::AdvanceTime(33);
            COMBAT_Frame();
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (g_pCombatScript) g_pCombatScript->OnTimer(m.message, m.wParam, m.lParam);
                if (g_pCombatUI) g_pCombatUI->OnMessage(DD_GetMainWindow(), m.message, m.wParam, m.lParam);
            }
        }
    }
    static void Send(UINT msg, WPARAM w, LPARAM l = 0) {
        g_pCombatUI->OnMessage(DD_GetMainWindow(), msg, w, l);
    }
    // Enter as the window procedure hands it on: its key-down (a fresh press, or a repeat of
    // the key held down), then the menu key.
    static void Enter(bool repeat) {
        Send(WM_KEYDOWN, VK_RETURN, repeat ? LPARAM(1) << 30 | 1 : 1);
        Send(WM_GAME_KEY, GAMEKEY_ENTER);
    }
    static WORD DialogPixel(CUIMDialog* d, int x, int y) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        LPDIRECTDRAWSURFACE7 s = d->GetSurface()->GetSurface();
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const WORD v = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
        s->Unlock(nullptr);
        return v;
    }
    // Pixels of the colour within the rectangle of a dialog's picture.
    static int Count(CUIMDialog* d, RECT r, kt::Rgb c) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += DialogPixel(d, x, y) == kt::ToPixel565(c);
        return n;
    }
};

class CombatUIShortTest : public CombatUITest {
protected:
    CombatUIShortTest() { combatPictures = 4; }
};

}  // namespace

TEST_F(CombatUITest, MessagesBeforeInitAreIgnoredAndReleaseTwiceIsHarmless) {
    CCombatUI ui;
    EXPECT_EQ(ui.OnMessage(DD_GetMainWindow(), UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0), 0);
    EXPECT_EQ(ui.OnMessage(DD_GetMainWindow(), WM_GAME_KEY, GAMEKEY_ENTER, 0), 0);
    ui.ShowMessage("早");
    ui.Speak(10010, "早");
    EXPECT_EQ(ui.LoadAttackAni("GFC000", 1, 1), 0);
    ui.Release();
    ui.Release();
    EXPECT_TRUE(TakeFinished().empty());

    ASSERT_EQ(ui.Init("menu\\combatbk\\test.bmp"), 1);
    ui.Release();
    ui.Release();
    EXPECT_EQ(ui.OnMessage(DD_GetMainWindow(), UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0), 0);
    EXPECT_TRUE(TakeFinished().empty());
}

TEST_F(CombatUIShortTest, ACommandMenuWithoutItsPicturesFailsInit) {
    CCombatUI ui;
    EXPECT_EQ(ui.Init("menu\\combatbk\\test.bmp"), 0);
}

TEST_F(CombatUITest, TheMessageBoxClosesFifteenHundredMillisecondsAfterItOpened) {
    StartBattle({kSlime});
    CUIMDialog* box = UI()->GetMessageBox();
    const WORD plain = kt::ToPixel565(kBoxColour);
    // 240 wide, "AB": x = 120 - 2 - 9 = 109; nothing left of it.
    UI()->ShowMessage("AB");
    EXPECT_EQ(Count(box, RECT{0, 0, 100, 40}, kBoxColour), 100 * 40);
    EXPECT_LT(Count(box, RECT{109, 5, 130, 30}, kBoxColour), 21 * 25);
    // A second message while the box shows is dropped.
    UI()->ShowMessage("一段很长很长的话");
    EXPECT_EQ(Count(box, RECT{0, 0, 100, 40}, kBoxColour), 100 * 40);

    // The timer starts when the box reports itself open, not at the text.
    EXPECT_EQ(KillTimer(DD_GetMainWindow(), COMBAT_MESSAGE_ID), FALSE) << "a timer before the box is open";
    plat::headless::AdvanceTime(5000);
    int frames = 0;
    while (box->GetState() != UIDS_OPEN && frames < 60) Frames(1), ++frames;
    ASSERT_EQ(box->GetState(), UIDS_OPEN);
    Frames(40);  // 1,320 ms
    EXPECT_EQ(box->GetState(), UIDS_OPEN);
    Frames(10);
    EXPECT_NE(box->GetState(), UIDS_OPEN);
    // Wiped: the next text starts from the clean picture.
    EXPECT_EQ(DialogPixel(box, 115, 15), plain);
    EXPECT_EQ(KillTimer(DD_GetMainWindow(), COMBAT_MESSAGE_ID), FALSE);

    // A text wider than the box starts at its left edge.
    Frames(30);
    UI()->ShowMessage("这是一句比消息框还要宽得多的话，从最左边开始写");
    EXPECT_LT(Count(box, RECT{0, 5, 12, 30}, kBoxColour), 12 * 25);
}

TEST_F(CombatUITest, TheBubbleStandsOverTheSpeaker) {
    StartBattle({kSlime});
    Frames(30);  // the slime has come in
    ASSERT_EQ(g_pCombat->IsActing(), 0);
    struct Case {
        int id;
        int bytes;
        int x, y;
    };
    int ex = 0, ey = 0;
    UI()->GetEnemy(0)->GetPosition(&ex, &ey);
    const Case cases[] = {
        {10010, 10, 12, 315},  // 19 + 75 - 107 = -13: kept at 12
        {20, 21, 140, 295},    // 172 + 75 - 107; a second line of 20 bytes
        {20, 45, 140, 275},
        {3010, 8, ex, ey},     // an enemy: its picture's place
    };
    for (const Case& c : cases) {
        const std::string text(static_cast<size_t>(c.bytes), 'a');
        UI()->Speak(c.id, text.c_str());
        CTalkDialog* speech = UI()->GetSpeech();
        const POINT p = speech->GetChosenBubble()->GetPosition();
        EXPECT_EQ(p.x, c.x) << c.id << " " << c.bytes;
        EXPECT_EQ(p.y, c.y) << c.id << " " << c.bytes;
        EXPECT_EQ(g_pCombat->IsActing(), 1);
        EXPECT_EQ(g_pCombat->GetCombatant(c.id)->IsActive(), 1);
        EXPECT_EQ(UI()->GetSpeaker(), c.id);
        // A key held from before it stood open, its repeats and the menu keys they bring
        // leave it be; a key pressed now hurries it (a character a timer message), it closes
        // by itself at its end: the speaker is done.
        Enter(false);
        for (int k = 0; k < 60 && speech->GetChosenBubble()->GetState() != UIDS_OPEN; ++k) Frames(1);
        ASSERT_EQ(speech->GetChosenBubble()->GetState(), UIDS_OPEN) << c.id;
        Enter(true);
        Send(WM_GAME_KEY, GAMEKEY_ENTER);
        EXPECT_EQ(speech->IsAutoClose(), 0) << c.id << ": a held key hurried the bubble";
        EXPECT_EQ(speech->GetChosenBubble()->GetState(), UIDS_OPEN) << c.id;
        Enter(false);
        for (int k = 0; k < 200 && g_pCombat->IsActing(); ++k) Frames(1);
        EXPECT_EQ(g_pCombat->IsActing(), 0) << c.id;
        EXPECT_EQ(g_pCombat->GetCombatant(c.id)->IsActive(), 0);
    }
    // Nobody has the id: no bubble, the acting flag stays.
    UI()->Speak(4444, "谁？");
    EXPECT_EQ(g_pCombat->IsActing(), 0);
    EXPECT_EQ(UI()->GetSpeech()->GetChosenBubble()->GetState(), UIDS_CLOSED);
}

TEST_F(CombatUITest, AVictoryWithoutMoneyShowsTheScareAndTheLootOnOneLine) {
    StartBattle({kScarecrow});
    Frames(30);
    const int money = party->GetMoney();
    g_pCombat->GetLoot().AddItem(kPotion, 1);
    UI()->ShowEndDialog(COMBAT_END_VICTORY);
    CUIMDialog* end = UI()->GetEndDialog();
    EXPECT_EQ(party->GetMoney(), money);
    EXPECT_EQ(party->CountItem(kPotion), 1);
    // The heading in red over its black shadow; the scare and the loot line both in
    // blue at y 55.
    EXPECT_GT(Count(end, RECT{11, 11, 200, 33}, {255, 0, 0}), 20);
    EXPECT_GT(Count(end, RECT{11, 11, 200, 33}, {0, 0, 0}), 20);
    EXPECT_GT(Count(end, RECT{13, 55, 200, 77}, {0, 0, 255}), 20);
    EXPECT_EQ(Count(end, RECT{13, 80, 200, 100}, {0, 0, 255}), 0);

    // Keys while it zooms open do nothing, and neither do the repeats of the key held on
    // once it is open; the first key pressed after it is open closes it, and its closing
    // ends the battle.
    ASSERT_NE(end->GetState(), UIDS_OPEN);
    Enter(false);
    EXPECT_NE(end->GetState(), UIDS_CLOSED);
    int frames = 0;
    while (end->GetState() != UIDS_OPEN && frames < 60) Frames(1), ++frames;
    ASSERT_EQ(end->GetState(), UIDS_OPEN);
    Enter(true);
    Enter(true);
    Send(WM_GAME_KEY, GAMEKEY_ENTER);
    EXPECT_EQ(end->GetState(), UIDS_OPEN);
    EXPECT_TRUE(TakeFinished().empty());
    Enter(false);
    EXPECT_EQ(end->GetState(), UIDS_ZOOMOUT);
    Frames(60);
    const auto finished = TakeFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], (Sent{WM_MENU_FINISHED, MENU_STATE_COMBAT, 0}));
}

TEST_F(CombatUITest, DefeatAndOtherEndsHaveTheirHeadings) {
    StartBattle({kSlime});
    Frames(30);
    const int money = party->GetMoney();
    UI()->ShowEndDialog(COMBAT_END_DEFEAT);
    EXPECT_EQ(party->GetMoney(), money);
    // 0x53AFD8: red 0xD8, green 0xAF, blue 0x53.
    EXPECT_GT(Count(UI()->GetEndDialog(), RECT{11, 11, 200, 33}, {0xD8, 0xAF, 0x53}), 20);
}

TEST_F(CombatUITest, EnemiesKeepTheirPlacesAndOneAddedWhileAnotherFadesComesIn) {
    StartBattle({kSlime, kBat, kSlime});
    Frames(30);
    EXPECT_EQ(UI()->GetLayoutCount(), 3);
    int x = 0, y = 0;
    // 60 wide slimes at 320 and 530, the 40 wide bat at 106; bottoms on 300.
    const int places[3] = {320 - 30, 106 - 20, 530 - 30};
    for (int i = 0; i < 3; ++i) {
        UI()->GetEnemy(i)->GetPosition(&x, &y);
        EXPECT_EQ(x, places[i]) << i;
    }
    UI()->GetEnemy(1)->GetPosition(&x, &y);
    EXPECT_EQ(y, 300 - 30);
    // The middle one dies and leaves: the others stay where three stood.
    UI()->StartEnemyDeath(3010);
    Frames(20);
    EXPECT_EQ(UI()->GetEnemyPic(0), nullptr);
    UI()->LayoutEnemies();
    EXPECT_EQ(UI()->GetLayoutCount(), 3);
    UI()->GetEnemy(2)->GetPosition(&x, &y);
    EXPECT_EQ(x, 530 - 30);
}

TEST_F(CombatUITest, AnEnemyAddedWhileTheLastOneFadesGetsItsPlaceAndEntry) {
    StartBattle({kSlime});
    Frames(30);
    ASSERT_EQ(g_pCombat->IsActing(), 0);
    // The slime is fading out (slot 0 still loaded) when a bat is called in: it takes slot
    // 1, and with both slots counted it stands on the right of two and comes in.
    UI()->StartEnemyDeath(3010);
    Frames(2);
    g_pCombat->SetActing(0);
    ASSERT_EQ(g_pCombat->AddEnemy(kBat), 1);
    UI()->LayoutEnemies();
    EXPECT_EQ(UI()->GetLayoutCount(), 2);
    int x = 0, y = 0;
    UI()->GetEnemy(1)->GetPosition(&x, &y);
    EXPECT_EQ(x, 480 - 20);
    EXPECT_EQ(g_pCombat->IsActing(), 1);
    Frames(30);
    EXPECT_EQ(g_pCombat->IsActing(), 0);
    EXPECT_EQ(UI()->GetEnemyPic(0), nullptr);
    EXPECT_NE(UI()->GetEnemyPic(1), nullptr);
}

TEST_F(CombatUITest, AnEnemyCalledInAsOneOfItsKindLeavesTakesAnIdOfItsOwnAndTheBattleEnds) {
    // The bat (slot 0) leaves for good; then the slime (slot 1) runs away and another slime
    // is called in while the first still fades: the newcomer takes the free slot 0, below
    // the leaving picture.
    StartBattle({kBat, kSlime});
    Frames(30);
    ASSERT_EQ(g_pCombat->RunAway(3020), 1);
    Frames(20);
    ASSERT_EQ(UI()->GetEnemyPic(0), nullptr);
    ASSERT_EQ(g_pCombat->RunAway(3010), 1);
    ASSERT_EQ(g_pCombat->AddEnemy(kSlime), 1);
    UI()->LayoutEnemies();
    CCombatRole* newcomer = UI()->GetEnemyPic(0);
    ASSERT_NE(newcomer, nullptr);
    EXPECT_NE(newcomer->GetId(), 3010);
    EXPECT_EQ(g_pCombat->GetCombatant(newcomer->GetId()), newcomer);

    // The old slime's fade ends and releases its own picture; the newcomer stays and the
    // battle, fought on by auto-combat, is won.
    Frames(20);
    EXPECT_EQ(UI()->GetEnemyPic(1), nullptr);
    EXPECT_EQ(UI()->GetEnemyPic(0), newcomer);
    g_pCombat->SetAutoCombat(1);
    for (int i = 0; i < 900 && COMBAT_GetScriptState() != 4; ++i) {
        Frames(1);
        for (int s = 0; s < COMBAT_SLOTS; ++s)
            if (CCombatRole* r = g_pCombat->GetSlot(s)) {
                ASSERT_GT(r->GetId(), 0) << "a released picture on the field";
            }
    }
    EXPECT_EQ(COMBAT_GetScriptState(), 4);
    EXPECT_EQ(g_pCombat->CountEnemies(), 0);
}

TEST_F(CombatUITest, TheBattleMoneyIsWhatEveryEnemyBrings) {
    // Slime 20, bat 15, slime 20 stand; the boss (200) waits in the queue and counts once
    // it has come in.
    StartBattle({kSlime, kBat, kSlime, kBoss});
    Frames(30);
    EXPECT_EQ(UI()->GetBattleMoney(), 20 + 15 + 20);
    ASSERT_EQ(g_pCombat->RunAway(3020), 1);
    Frames(30);
    ASSERT_NE(g_pCombat->GetCombatant(4010), nullptr) << "the boss came in";
    EXPECT_EQ(UI()->GetBattleMoney(), 20 + 15 + 20 + 200);
    const int money = party->GetMoney();
    UI()->ShowEndDialog(COMBAT_END_VICTORY);
    EXPECT_EQ(party->GetMoney(), money + 255);
}

TEST_F(CombatUITest, TheBattleMoneyOfADamagedCharacterFileStopsAtTheLargestInt) {
    constexpr int kRich = 501;
    std::vector<kt::RoleDesc> roles;
    for (int id : {kHero, kFriend, kRich}) {
        kt::RoleDesc r;
        r.id = id;
        r.name = "人";
        r.hp = r.maxHp = 50;
        r.enemyPic = "e301.bmp";
        r.money = id == kRich ? INT_MAX : 0;
        roles.push_back(r);
    }
    ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));
    plat::FlushPathCache();
    StartBattle({kRich, kRich});
    EXPECT_EQ(UI()->GetBattleMoney(), INT_MAX);
    UI()->ShowEndDialog(COMBAT_END_VICTORY);
    EXPECT_EQ(party->GetMoney(), INT_MAX);
}

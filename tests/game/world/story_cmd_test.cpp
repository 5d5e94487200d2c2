// The story commands that act on the scene, run through the scene's own engine on a small
// map made by the map builder: what each does, whether the script waits, and the error
// line of a role the script names wrongly. Walks the script waits for must be able to end;
// Sleep's timer resumes only a sleep.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "item_fixture.h"
#include "lib/bmppack_writer.h"
#include "lib/map_writer.h"
#include "lib/media_writer.h"
#include "lib/script_writer.h"
#include "media/dmapi.h"
#include "role_fixture.h"
#include "core/eventqueue.h"
#include "core/gamestate.h"
#include "world/gamemission.h"
#include "world/scriptcmd.h"

namespace {

namespace hl = plat::headless;
using roletest::Role;

int g_closed = 0;   // dialogue-closed messages
int g_arrived = 0;  // arrival messages

LRESULT SceneWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DIALOG_CLOSED) ++g_closed;
    if (msg == WM_ROLE_ARRIVED) ++g_arrived;
    if (g_pScene != nullptr) g_pScene->OnMessage(hWnd, msg, wParam, lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

constexpr char kIdError[] = "不合法，当前命令将被忽略";

class StoryCmd : public roletest::RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        m_window = std::make_unique<testsupport::TestWindow>("StoryCmdWindow", SceneWndProc);
        DD_SetMainWindow(m_window->Handle());
        m_previousState = g_GameState;
        g_GameState = &m_gameState;
        m_gameState.SetState(CGameState::SCENE);
        g_closed = g_arrived = 0;
        // The line table is shared by every engine: no lines of an earlier test's script.
        Scene().GetScript().Reset();
        EVENT_Clear();
        kt::RoleDesc hero = Role(1);
        hero.hp = 5;
        hero.maxHp = 40;
        hero.money = 100;
        kt::RoleDesc friend_ = Role(2);
        friend_.hp = 1;
        friend_.maxHp = 30;
        roletest::WriteCharacterFile({hero, friend_, Role(201), Role(202), Role(301)});
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Small", kt::Picture(320, 240, {10, 20, 30})});
        ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
        // 20 x 15 cells: wanderer 201 at (2, 10), standing 202 at (12, 10); entry 0 at (8, 8).
        kt::MapDesc m;
        m.name = "Home";
        m.picPack = "Map\\Pic.GD";
        m.background = "Small";
        m.SetSize(20, 15);
        m.roles.push_back({201, 2, 10, 1});
        m.roles.push_back({202, 12, 10, 0});
        m.entries.push_back({{{8, 8}, {9, 8}}});
        ASSERT_TRUE(kt::WriteMapFile("Map/Home.map", m));
        plat::FlushPathCache();
        Run("RoleLoad(1,1)");
        Run("RoleLoad(2,1)");
        ASSERT_TRUE(Scene().LoadScene("Map\\Home.map", 0));
        Run("RoleLoad(301,0)");  // a plain role in slot 12, on no cell
        g_GameMission.Clear();
        hl::ClearDebugOutput();
    }
    void TearDown() override {
        Scene().GetScript().StopRunning();
        g_GameState = m_previousState;
        g_GameMission.Clear();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        RoleTest::TearDown();
        m_window.reset();
    }

    // One line through the scene's engine, as the console and the event queue run it; its
    // result. A line that does not wait is finished here.
    int Run(const std::string& line) {
        const int result = Scene().GetScript().RunCommand(line.c_str());
        if (!Scene().GetScript().IsWaiting()) Scene().GetScript().Run();
        return result;
    }
    // Frames of the scene until its script goes on (at most 40).
    void PlayUntilResumed() {
        for (int frame = 0; frame < 40 && Waiting(); ++frame) {
            hl::AdvanceTime(33);
            Scene().Update();
        }
    }
    bool Waiting() { return Scene().GetScript().IsRunning() && Scene().GetScript().IsWaiting(); }
    static bool Logged(const char* text) { return hl::DebugOutput().find(text) != std::string::npos; }

    CGameState m_gameState;
    CGameState* m_previousState = nullptr;
    std::unique_ptr<testsupport::TestWindow> m_window;
};

TEST_F(StoryCmd, PartyMoneyItemsAndQuests) {
    worldtest::AddToDatabase(10001, "木剑");
    EXPECT_EQ(Run("MoneyGetNumber()"), 100);  // the hero brought his money
    EXPECT_EQ(Run("MoneyGet(50)"), 150);
    EXPECT_EQ(Run("MoneyLose(30)"), 120);
    EXPECT_EQ(Run("MoneyLose(1000)"), 0);  // stops at 0
    EXPECT_EQ(Scene().GetParty().GetMoney(), 0);

    Run("ItemGot(10001,3)");
    EXPECT_EQ(Run("ItemGetNumber(10001)"), 3);
    Run("ItemLose(10001,2)");
    EXPECT_EQ(Run("ItemGetNumber(10001)"), 1);
    EXPECT_EQ(Scene().GetParty().CountItem(10001), 1);

    Run("AddMission(7)");
    Run("CompleteMission(8)");  // not in the log: nothing
    ASSERT_NE(g_GameMission.Find(7), nullptr);
    EXPECT_EQ(g_GameMission.Find(7)->nState, 0);
    EXPECT_EQ(g_GameMission.Find(8), nullptr);
    Run("CompleteMission(7)");
    EXPECT_EQ(g_GameMission.Find(7)->nState, 1);
    EXPECT_FALSE(Waiting());
}

TEST_F(StoryCmd, HitPoints) {
    CHuman* hero = Scene().GetRole(0);
    CHuman* friend_ = Scene().GetRole(1);
    Run("RoleSetHp(1,17)");
    EXPECT_EQ(hero->GetRecord().m_nHP, 17);
    Run("RoleHealed(2)");
    EXPECT_EQ(friend_->GetRecord().m_nHP, 30);
    Run("RoleSetHp(1,3)");
    Run("RoleSetHp(2,4)");
    Run("RoleHealedAll()");
    EXPECT_EQ(hero->GetRecord().m_nHP, 40);
    EXPECT_EQ(friend_->GetRecord().m_nHP, 30);
    // Unknown ids do nothing.
    Run("RoleHealed(99)");
    Run("RoleSetHp(99,1)");
    EXPECT_EQ(hero->GetRecord().m_nHP, 40);
    // A value outside 0 to the maximum stops at its end.
    Run("RoleSetHp(1,-500)");
    EXPECT_EQ(hero->GetRecord().m_nHP, 0);
    Run("RoleSetHp(1,2147483647)");
    EXPECT_EQ(hero->GetRecord().m_nHP, 40);
}

TEST_F(StoryCmd, RolesOnTheMap) {
    auto* wanderer = dynamic_cast<CWanderHuman*>(Scene().GetRole(10));
    ASSERT_NE(wanderer, nullptr);
    CHuman* plain = Scene().GetRole(12);
    ASSERT_EQ(plain->GetId(), 301);

    Run("RolePutInScene(301,40,48)");
    EXPECT_EQ(Scene().GetRoleCell(12).x, 2);
    EXPECT_EQ(Scene().GetRoleCell(12).y, 3);
    Run("RolePutInScene(301,32,160)");  // the wanderer's cell: refused
    EXPECT_EQ(Scene().GetRoleCell(12).y, 3);
    Run("RoleRemove(301)");
    EXPECT_EQ(Scene().GetRoleCell(12).x, -1);
    EXPECT_EQ(Cell(2, 3).nOccupant, -1);

    Run("RoleSetDir(202,2)");
    EXPECT_EQ(Scene().GetRole(11)->GetDirection(), 2);
    Run("RoleSetDir(202,5)");  // 4 to 7 change nothing
    EXPECT_EQ(Scene().GetRole(11)->GetDirection(), 2);
    Run("RoleSetVisible(202,0)");
    EXPECT_EQ(Scene().GetRole(11)->IsVisible(), 0);
    Run("RoleSetVisible(202,2)");
    EXPECT_EQ(Scene().GetRole(11)->IsVisible(), 0);
    Run("RoleSetVisible(202,1)");
    EXPECT_EQ(Scene().GetRole(11)->IsVisible(), 1);
    Run("RoleSetEmotion(202,3)");
    EXPECT_EQ(Scene().GetRole(11)->GetEmotion(), 3);

    // One step on the grid.
    Run("RoleMoveMoment(202,200,160)");
    EXPECT_EQ(Scene().GetRoleCell(11).x, 12);
    Run("RoleMoveMoment(202,216,160)");
    EXPECT_EQ(Scene().GetRoleCell(11).x, 13);

    // Catching and freeing: wanderers only.
    Run("NPCCatchOne(201)");
    EXPECT_EQ(wanderer->GetWanderState(), WANDER_STOPPED);
    Run("NPCFreeOne(201)");
    EXPECT_EQ(wanderer->GetWanderState(), WANDER_PAUSING);
    Run("NPCCatchOne(301)");  // a plain role: nothing, no crash
    Run("NPCCatchAll()");
    EXPECT_EQ(wanderer->GetWanderState(), WANDER_STOPPED);
    Run("NPCFreeAll()");
    EXPECT_EQ(wanderer->GetWanderState(), WANDER_PAUSING);

    // The focus.
    Run("ScreenSetFocus(0)");
    EXPECT_EQ(Scene().GetFocus(), 0);
    Run("ScreenSetFocus(202)");
    EXPECT_EQ(Scene().GetFocus(), 1);
    EXPECT_EQ(Scene().GetFocusRole(), 11);

    // The party loses a member; the one behind moves up.
    Run("RoleDeleteFromQueue(1)");
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 1);
    EXPECT_EQ(Scene().GetRole(0)->GetId(), 2);
    EXPECT_FALSE(Waiting());
}

TEST_F(StoryCmd, CheckedIdsAreReportedAndIgnored) {
    for (const char* line : {"RoleSetEmotion(99,3)", "RoleMoveA(99,100,100)", "RoleMoveMoment(99,100,100)",
                             "RoleSetAction(99,1)", "RoleSetDir(99,1)", "RoleSetVisible(99,0)", "RoleMove(99,100,100)"}) {
        hl::ClearDebugOutput();
        Run(line);
        EXPECT_TRUE(Logged(kIdError)) << line;
        EXPECT_TRUE(Logged("99")) << line;
        EXPECT_FALSE(Waiting()) << line;
    }
}

TEST_F(StoryCmd, WalksWithNoticeWaitForTheArrival) {
    auto* standing = dynamic_cast<CWanderHuman*>(Scene().GetRole(11));
    ASSERT_NE(standing, nullptr);
    Run("RoleMove(202,248,168)");
    EXPECT_TRUE(Waiting());
    PlayUntilResumed();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(g_arrived, 1);
    EXPECT_EQ(Scene().GetRoleCell(11).x, 15);
    EXPECT_EQ(Scene().GetRoleCell(11).y, 10);
    Scene().Update();
    EXPECT_FALSE(Scene().GetScript().IsRunning());

    // By slot, without the id check.
    Run("RoleMoveI(11,200,168)");
    EXPECT_TRUE(Waiting());
    PlayUntilResumed();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Scene().GetRoleCell(11).x, 12);
    EXPECT_EQ(Scene().GetScript().Run(), 2);

    // Without notice: no wait, the walk goes on.
    Run("RoleMoveA(202,248,168)");
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(standing->GetWanderState(), WANDER_WALKING);
}

TEST_F(StoryCmd, WalksThatCouldNeverArriveAreRefused) {
    struct Case {
        const char* line;
        const char* logged;
    };
    const Case cases[] = {
        {"RoleMove(301,100,100)", "不在场景的格子上"},    // a role on no cell
        {"RoleMove(202,100,400)", "不在地图内"},          // below the map
        {"RoleMove(202,320,100)", "不在地图内"},          // right of it
        {"RoleMove(202,-16,100)", "不在地图内"},
        {"RoleMoveI(64,100,100)", "没有角色"},           // outside the slots
        {"RoleMoveI(-1,100,100)", "没有角色"},
        {"RoleMoveI(40,100,100)", "没有角色"},           // an empty slot
        {"RoleMoveI(12,100,100)", "不在场景的格子上"},
        {"RoleMoveI(11,100,999)", "不在地图内"},
    };
    for (const Case& c : cases) {
        hl::ClearDebugOutput();
        Run(c.line);
        EXPECT_FALSE(Waiting()) << c.line;
        EXPECT_TRUE(Logged(c.logged)) << c.line;
        EXPECT_FALSE(Scene().GetScript().IsRunning()) << c.line;
    }
    EXPECT_EQ(Scene().GetRole(11)->GetWalkState(), HUMAN_IDLE);
}

TEST_F(StoryCmd, SleepResumesOnceAndTheTimerResumesNothingElse) {
    Run("Sleep(100)");
    EXPECT_TRUE(Waiting());
    hl::AdvanceTime(100);
    Pump();
    EXPECT_FALSE(Waiting());
    EXPECT_EQ(Scene().GetScript().Run(), 2);
    hl::AdvanceTime(500);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "the sleep timer is killed";

    // A tick of the same id while the box is open (the battle's bubble shares it).
    Run("DIALOG(长老,你好)");
    EXPECT_TRUE(Waiting());
    SetTimer(SCRIPT_GetMainWindow(), SCRIPT_SLEEP_TIMER, 10, nullptr);
    hl::AdvanceTime(20);
    Pump();
    EXPECT_TRUE(Waiting());
    EXPECT_EQ(Scene().GetScript().Run(), -1);
    KillTimer(SCRIPT_GetMainWindow(), SCRIPT_SLEEP_TIMER);

    // Another resume during a sleep ends the sleep too: its later tick resumes nothing.
    Scene().GetScript().StopRunning();
    Scene().GetDialog().Hide();
    Run("Sleep(100)");
    SendMessage(SCRIPT_GetMainWindow(), WM_SCRIPT_WAIT, 0, 0);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    hl::AdvanceTime(200);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(StoryCmd, DialogWaitsForTheBoxOnlyInTheScene) {
    Run("DIALOG(长老,孩子，你来了。)");
    EXPECT_TRUE(Waiting());
    CDialog& box = Scene().GetDialog();
    EXPECT_TRUE(box.IsVisible());
    EXPECT_STREQ(box.GetSpeaker(), "长老");
    EXPECT_EQ(box.GetLength(), 7);
    // Open, show, Space, close.
    for (int frame = 0; frame < 10 && box.GetState() != CDialog::SHOWING; ++frame) box.Run(0);
    for (int frame = 0; frame < 100 && box.GetSubState() != CDialog::PAGE_COMPLETE; ++frame) {
        hl::AdvanceTime(100);
        box.Run(0);
    }
    box.Skip();
    for (int frame = 0; frame < 10 && box.IsVisible(); ++frame) box.Run(0);
    EXPECT_EQ(g_closed, 1);
    EXPECT_FALSE(Waiting());

    // From the title screen, or without a scene, nothing waits and the box stays shut.
    Scene().GetScript().Run();
    m_gameState.SetState(CGameState::TITLE);
    hl::ClearDebugOutput();
    Run("DIALOG(长老,还在吗)");
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(box.IsVisible());
    EXPECT_TRUE(Logged("DIALOG(长老,还在吗)"));

    // Each part is cut to 255 bytes on whole characters.
    m_gameState.SetState(CGameState::SCENE);
    std::string longText = "a";
    for (int i = 0; i < 200; ++i) longText += "字";
    Run("DIALOG(x," + longText + ")");
    // "a" padded with a blank, then 127 whole characters: 1 + 254 bytes.
    EXPECT_EQ(box.GetLength(), 128);
    EXPECT_STREQ(box.GetCell(127).szText, "字");
}

TEST_F(StoryCmd, SceneMusicAndTheEnd) {
    const kt::PcmAudio tune = kt::SynthTune({{440, 2.0}});
    ASSERT_TRUE(kt::WriteMp3("Music/A.mp3", tune));
    plat::FlushPathCache();
    std::snprintf(Scene().GetMap().szMusic, sizeof Scene().GetMap().szMusic, "%s", "Music\\A.mp3");
    CDMDevice* player = Scene().GetMusicPlayer();
    Run("MusicScenePlay()");
    EXPECT_NE(player->GetGraph(), nullptr);
    Run("MusicSceneStop()");
    EXPECT_EQ(player->GetGraph(), nullptr);

    // The poster replaces "GAMEOVER" for this end only.
    roletest::WriteAnimations("ProgrammAni.GD", "Programm.GD",
                              {roletest::SolidAnimation("正式版海报", "Programm.GD", 4, 4, {1, 2, 3})});
    Run("ShowPostAndExit()");
    EXPECT_EQ(Scene().GetState().GetState(), CSceneState::ENDING);
    EXPECT_STREQ(Scene().GetEndScreenAni().GetRecord().szName, "正式版海报");
    Scene().ReturnToTitle(true);  // what the end screen's key does
    EXPECT_STRNE(Scene().GetEndScreenAni().GetRecord().szName, "正式版海报");

    // ReturnToTitle ends the script it stands in.
    m_gameState.SetState(CGameState::SCENE);
    kt::ScriptDesc scr;
    scr.lines = {"ReturnToTitle()", "SetFlag(After,1)"};
    ASSERT_TRUE(kt::WriteScript("End.scr", scr));
    plat::FlushPathCache();
    ASSERT_TRUE(Scene().GetScript().RunScript("End.scr"));
    Scene().GetScript().Run();
    EXPECT_FALSE(Scene().GetScript().IsRunning());
    EXPECT_EQ(m_gameState.GetState(), CGameState::TITLE);
    EXPECT_EQ(SCRIPT_GetFlag("After"), SCRIPT_FLAG_ABSENT);
}

// An over-long flag name is the script's fault: said with the script's name in the error
// log, never in an assertion box, and the flag is kept under its first 63 bytes.
TEST_F(StoryCmd, AnOverLongFlagNameIsTheScriptsFault) {
    const std::string name(70, 'f');
    kt::ScriptDesc scr;
    scr.lines = {"SetFlag(" + name + ",3)"};
    ASSERT_TRUE(kt::WriteScript("Long.scr", scr));
    plat::FlushPathCache();
    hl::ClearMessageBoxes();
    ASSERT_TRUE(Scene().GetScript().RunScript("Long.scr"));
    Scene().GetScript().Run();
    EXPECT_TRUE(hl::MessageBoxes().empty());
    EXPECT_TRUE(Logged("Long.scr"));
    EXPECT_EQ(SCRIPT_GetFlag(name.substr(0, 63).c_str()), 3);
}

}  // namespace

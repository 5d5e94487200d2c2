// The whole game on a busy machine: every frame comes 150 ms of the clock after the one
// before, and a key tapped for 0.1 s reaches the game as a busy machine delivers it: its
// press before one frame and, before the next, a repeat of it together with its release (the
// release came late, after the repeat delay). Each press acts once: the elder's page turns
// once, the leader takes one step where his followers make way for him, three Downs in the
// battle's command list land three rows down, and two taps in one late frame move it twice.
// What holding a key does stays: the world map's cursor moves a little for a tap and speeds
// up while an arrow is held down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combatmenu.h"
#include "battle/combatui.h"
#include "draw/ddapi.h"
#include "core/menustate.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/field_walk.h"
#include "support/map_walk.h"
#include "support/timeline.h"
#include "world/dialog.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/worldmap.h"

namespace hl = plat::headless;
using testsupport::Timeline;

namespace {

constexpr uint64_t kLateFrameMs = 150;

// Plays the steps one after another, each looked at every 10 ms of the clock until it says
// it is done; from the moment `Late` is set every frame comes kLateFrameMs after the one
// before.
class BusyRun : public testsupport::DemoCopyRun {
protected:
    using Step = std::function<bool()>;

    void Then(Step s) { m_steps.push_back(std::move(s)); }
    void Late() {
        Then([this] {
            m_late = true;
            return true;
        });
    }
    void Wait(uint64_t ms) {
        Then([ms, until = uint64_t(0)]() mutable {
            if (until == 0) until = hl::Now() + ms;
            return hl::Now() >= until;
        });
    }
    // A tap as a busy machine delivers it: the press, one frame, then its repeat and its
    // release together.
    void LateTap(int vk) {
        Then([vk, frame = uint64_t(0)]() mutable {
            if (frame == 0) {
                hl::InjectKeyDown(vk);
                frame = hl::LoopFrames();
                return false;
            }
            if (hl::LoopFrames() < frame + 1) return false;
            hl::InjectKeyDown(vk, true);
            hl::InjectKeyUp(vk);
            return true;
        });
        Wait(4 * kLateFrameMs);
    }
    // Two taps before the next frame.
    void DoubleTap(int vk) {
        Then([vk] {
            hl::PressKey(vk);
            hl::PressKey(vk);
            return true;
        });
        Wait(4 * kLateFrameMs);
    }
    // New Game, then the steps; true when every step was played.
    bool Play(uint64_t limitMs) {
        hl::SetFrameHandler([this](uint64_t) {
            if (m_late) hl::AdvanceTime(kLateFrameMs);
        });
        size_t next = 0;
        Timeline t;
        testsupport::FieldWalk::NewGame(t);
        t.Every(10, [&] {
            if (hl::Now() < 3500 || g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
            if (next < m_steps.size() && m_steps[next]()) ++next;
            if (next == m_steps.size()) PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        });
        t.At(limitMs, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
        t.Start();
        EXPECT_EQ(testsupport::RunGame(), 0);
        t.Stop();
        hl::SetFrameHandler({});
        return next == m_steps.size();
    }

    static bool OnVillageSquare() {
        CScene& s = *g_pScene;
        return !s.GetScript().IsRunning() && !s.GetSwitch().IsRunning() &&
               std::string(s.GetMap().szMapFile) == "Map\\Village.map";
    }

    std::vector<Step> m_steps;
    bool m_late = false;
    testsupport::Keys m_keys;
};

}  // namespace

// The elder's first words fill more than one page: Space on the complete page turns it once,
// and the new page types on from its first cell.
TEST_F(BusyRun, OneSpaceTurnsTheEldersPageOnce) {
    CDialog* box = nullptr;
    int page = -1, first = -1, revealed = -1, perRow = 0, pageAfter = -1, stateAfter = -1;
    Then(OnVillageSquare);
    Then([&] { return testsupport::WalkLeaderTo(m_keys, POINT{31, 17}); });
    Then([&] {
        if (g_pScene->GetRole(0)->GetDirection() == ROLE_DIR_UP) return true;
        m_keys.Hold(VK_UP);  // the elder's cell is taken: Up only turns the leader
        return false;
    });
    Then([&] {
        m_keys.Hold(0);
        box = &g_pScene->GetDialog();
        return true;
    });
    Then([] {
        hl::PressKey(VK_SPACE);
        return true;
    });
    Then([&] {
        return box->IsVisible() && box->GetState() == CDialog::SHOWING && box->GetSubState() == CDialog::PAGE_COMPLETE;
    });
    Then([&] {
        page = box->GetPage();
        first = box->GetRevealed() + 1;
        perRow = box->GetCellsPerRow();
        return true;
    });
    Late();
    LateTap(VK_SPACE);
    Then([&] {
        revealed = box->GetRevealed();
        pageAfter = box->GetPage();
        stateAfter = box->GetSubState();
        return true;
    });
    ASSERT_TRUE(Play(90000));
    ASSERT_EQ(page, 0);
    EXPECT_EQ(pageAfter, page + 1);
    EXPECT_EQ(stateAfter, CDialog::TYPING);
    // A cell a frame: the rest of the row was not shown at once by a second Space.
    EXPECT_LT(revealed, first + perRow - 1) << "cell " << revealed << " of a row from " << first;
}

// Up the ruins' corridor with the followers behind, then Down, tap after tap: each tap is
// one step of the leader, also the one that takes him into his follower's place.
TEST_F(BusyRun, OneTapIsOneStepWhereTheFollowersMakeWay) {
    std::vector<int> steps;
    POINT leaderAfter{}, followerAfter{}, followerBefore{};
    Then(OnVillageSquare);
    Then([] {
        testsupport::Console("/Script LoadScene(Map\\Ruins.map,0)");
        return true;
    });
    Then([] {
        return std::string(g_pScene->GetMap().szMapFile) == "Map\\Ruins.map" && !g_pScene->GetSwitch().IsRunning();
    });
    Then([&] { return testsupport::WalkLeaderTo(m_keys, POINT{19, 20}); });
    Wait(1500);  // the followers close up behind him
    Then([&] {
        followerBefore = g_pScene->GetRoleCell(1);
        return true;
    });
    Late();
    LONG y = 0;
    for (int i = 0; i < 4; ++i) {
        Then([&] {
            y = g_pScene->GetRole(0)->GetPixelPos().y;
            return true;
        });
        LateTap(VK_DOWN);
        Then([&] {
            steps.push_back(int(g_pScene->GetRole(0)->GetPixelPos().y - y));
            return true;
        });
    }
    Then([&] {
        leaderAfter = g_pScene->GetRoleCell(0);
        followerAfter = g_pScene->GetRoleCell(1);
        return true;
    });
    ASSERT_TRUE(Play(90000));
    ASSERT_EQ(followerBefore.x, 19);
    ASSERT_EQ(followerBefore.y, 22) << "the follower stands in the corridor behind the leader";
    EXPECT_EQ(steps, (std::vector<int>{8, 8, 8, 8})) << "each tap one step of 8 pixels";
    EXPECT_EQ(leaderAfter.y, 22);
    EXPECT_LT(followerAfter.y, leaderAfter.y) << "the follower made way for the leader";
}

// The command list of a random battle on the field: three Downs from the first row land on
// the fourth, not on the auto-combat; two Ups tapped before one frame move it twice.
TEST_F(BusyRun, EachDownInTheBattleMenuMovesOneRow) {
    testsupport::FieldWalk walk(5);
    CCombatMenu* menu = nullptr;
    int afterDowns = -1, afterUps = -1, start = -1;
    Then([&] { return walk.Tick(*g_pScene); });
    Then([&] {
        auto* ui = dynamic_cast<CCombatUI*>(g_pCombatUI);
        menu = ui != nullptr ? ui->GetMenu() : nullptr;
        return menu != nullptr && menu->GetLevel() == COMBAT_COMMAND_LIST_ID;
    });
    Then([&] {
        start = menu->GetCommandList()->GetCursor();
        return true;
    });
    Late();
    for (int i = 0; i < 3; ++i) LateTap(VK_DOWN);
    Then([&] {
        afterDowns = menu->GetCommandList()->GetCursor();
        return true;
    });
    DoubleTap(VK_UP);
    Then([&] {
        afterUps = menu->GetCommandList()->GetCursor();
        return true;
    });
    ASSERT_TRUE(Play(120000));
    ASSERT_EQ(start, 0);
    EXPECT_EQ(afterDowns, 3);
    EXPECT_EQ(afterUps, 1);
}

// The world map from the village's south exit: a tap moves the cursor a little, as on a
// quiet machine; an arrow held down with its repeats speeds the cursor up.
TEST_F(BusyRun, TheWorldMapsCursorMovesALittleForATapAndSpeedsUpWhenHeld) {
    CWorldMap* map = nullptr;
    POINT before{}, afterTap{}, afterHold{};
    int stepHeld = 0;
    Then(OnVillageSquare);
    Then([&] {
        m_keys.Hold(VK_DOWN);  // south along the lane to the exit
        if (g_pScene->GetState().GetState() != CSceneState::WORLDMAP || g_pScene->GetWorldMap() == nullptr) return false;
        m_keys.Hold(0);
        map = g_pScene->GetWorldMap();
        return true;
    });
    Wait(1500);
    // The walk's held Down left its speed behind: a tap takes the cursor's step back to 4.
    Then([] {
        hl::PressKey(VK_UP);
        return true;
    });
    Wait(500);
    Then([&] {
        before = map->GetCursor();
        return true;
    });
    Late();
    LateTap(VK_UP);
    Then([&] {
        afterTap = map->GetCursor();
        return true;
    });
    // Held for 3 s: the first repeat after half a second, then one every 40 ms.
    Then([] {
        hl::InjectKeyDown(VK_RIGHT);
        return true;
    });
    Wait(500);
    Then([start = uint64_t(0), last = uint64_t(0)]() mutable {
        const uint64_t now = hl::Now();
        if (start == 0) start = now;
        if (now >= last + 40) {
            hl::InjectKeyDown(VK_RIGHT, true);
            last = now;
        }
        return now >= start + 2500;
    });
    Then([&] {
        stepHeld = map->GetStep();
        afterHold = map->GetCursor();
        hl::InjectKeyUp(VK_RIGHT);
        return true;
    });
    ASSERT_TRUE(Play(90000));
    EXPECT_EQ(afterTap.x, before.x);
    // Three moves at most, its press, its repeat and the one frame that saw it held, each of
    // at most 7 pixels (the step inside the village's square).
    EXPECT_GE(before.y - afterTap.y, 4);
    EXPECT_LE(before.y - afterTap.y, 3 * 7);
    EXPECT_GE(stepHeld, 9) << "the held arrow did not speed the cursor up";
    EXPECT_GT(afterHold.x - afterTap.x, 200);
}

// The story's road past the village, played through the whole game on the demo data set:
// the field outside the east gate, the elder asked again after resting at the well (the
// branch that meets the board's), the film between the chapters, the harbour where the
// captain's grandson walks up the pier and joins, the cook's gift and the fisherman's errand
// (his net found under the west pier and brought back), the ruins' chest and the boss's hall
// with the seal bursting, and the elder's ending through the credits to the end screen and
// back to the start menu. The places are reached as the story command a map trigger runs
// would reach them; the world map's own road is played elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combatscript.h"
#include "battle/combatview.h"
#include "draw/ddapi.h"
#include "core/menustate.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/demo_run.h"
#include "support/map_walk.h"
#include "support/pack_picture.h"
#include "support/timeline.h"
#include "ui/uimdialog.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptcmd.h"
#include "world/scriptengine.h"

namespace hl = plat::headless;
using testsupport::Keys;
using testsupport::Timeline;

namespace {

int Flag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (std::string(f.szName) == name) return f.nValue;
    return -9999;
}

constexpr int kNet = 90003;

int MissionState(int id) {
    MISSION_Struct* m = g_GameMission.Find(id);
    return m == nullptr ? -1 : m->nState;
}

// One step of the road: it returns true once done. Steps run on the driver's ticks while
// no dialogue box is open.
using Step = std::function<bool()>;

using StoryRoad = testsupport::DemoCopyRun;

TEST_F(StoryRoad, FromTheWellToTheHarbourTheRuinsAndTheEnding) {
    Keys keys;
    int stage = 0;
    uint64_t spaceAt = 0, waitUntil = 0;
    std::string failed;

    CScene* s = nullptr;
    auto idle = [&] {
        return !s->GetScript().IsRunning() && !s->GetSwitch().IsRunning() && !s->GetDialog().IsVisible() &&
               s->GetState().GetState() == CSceneState::MAP;
    };
    // Walks the leader onto the cell, turns it to `dir` and presses Space; with dir -1 only
    // walks there.
    auto talk = [&](POINT cell, int dir) -> Step {
        return [&, cell, dir] {
            CHuman* leader = s->GetRole(0);
            if (stage == 0) {
                if (testsupport::WalkLeaderTo(keys, cell)) stage = 1;
                return false;
            }
            if (dir < 0) {
                stage = 0;
                return true;
            }
            if (leader->GetDirection() != dir) {
                keys.Hold(dir == 3 ? VK_UP : dir == 0 ? VK_RIGHT : dir == 1 ? VK_DOWN : VK_LEFT);
                return false;
            }
            keys.Hold(0);
            hl::PressKey(VK_SPACE);
            spaceAt = hl::Now();
            waitUntil = spaceAt + 300;
            stage = 0;
            return true;
        };
    };
    // Waits until the scripts, boxes and changes of map are over.
    auto settle = [&]() -> Step { return [&] { return idle(); }; };
    // A map change as its trigger's command would make it.
    auto go = [&](const char* map) -> Step {
        return [&, map] {
            s->GetScript().RunCommand((std::string("LoadScene(") + map + ",0)").c_str());
            waitUntil = hl::Now() + 300;
            return true;
        };
    };
    auto check = [&](std::function<void()> f) -> Step {
        return [f] {
            f();
            return true;
        };
    };

    // What the road shows on its way.
    bool videoSeen = false, sealSeen = false, captainBubble = false, haiBubble = false;
    bool creditsSeen = false, endingSeen = false, titleAgain = false, focusOffWhileHaiWalks = false;
    std::vector<POINT> haiCells;
    int partyAtHarbour = 0, partyAfterJoin = 0, thirdId = 0;
    int pointFiveBefore = -1, pointFiveAfter = -1, pointFourBefore = -1, pointFourAfter = -1;
    int herbsBefore = 0, herbsAfterWell = 0, herbsBeforeChest = 0, herbsAfterChest = 0, armour = 0, stone = 0, stoneAfterEnd = -1;
    int chestObject = -1, grillsBefore = 0, grills = 0, mushroomsBefore = 0, mushrooms = 0;
    int m1 = -1, m2Before = -1, m2 = -1, m3 = -1, m4Open = -1, m4Done = -1, m5 = -1, m5Found = -1, m5Done = -1;
    int herbsBeforeNet = 0, netFound = 0, netKept = -1;
    int chapterAfterVideo = -1;

    const std::vector<Step> road = {
        check([&] {
            s->StopAllWanderers();
            herbsBefore = s->GetParty().CountItem(80108);
            pointFiveBefore = s->GetWorldMapPoint(5);
        }),
        talk({31, 17}, 3),  // the elder asks
        settle(),
        check([&] { m2Before = MissionState(2); }),
        go("Map\\Field.map"),  // a look at the field: the errand of the opening is done
        settle(),
        check([&] { m2 = MissionState(2); }),
        go("Map\\Village.map"),
        settle(),
        check([&] { s->StopAllWanderers(); }),
        talk({16, 26}, 3),  // the well: rest instead of signing at the board
        settle(),
        check([&] { EXPECT_EQ(Flag("Answer"), 2); }),
        talk({31, 17}, 3),  // the elder again: the companion speaks up, the chapter ends
        settle(),
        check([&] {
            herbsAfterWell = s->GetParty().CountItem(80108);
            chapterAfterVideo = Flag("Chapter");
            pointFiveAfter = s->GetWorldMapPoint(5);
            pointFourBefore = s->GetWorldMapPoint(4);
            m1 = MissionState(1);
        }),
        go("Map\\Harbour.map"),
        settle(),
        check([&] {
            s->StopAllWanderers();
            partyAtHarbour = s->GetParty().GetMemberCount();
            grillsBefore = s->GetParty().CountItem(70003);
            mushroomsBefore = s->GetParty().CountItem(80104);
        }),
        talk({31, 24}, 3),  // the captain on the quay
        settle(),
        check([&] {
            partyAfterJoin = s->GetParty().GetMemberCount();
            if (CHuman* third = s->GetParty().GetMember(2)) thirdId = third->GetId();
            pointFourAfter = s->GetWorldMapPoint(4);
            m3 = MissionState(3);
            m4Open = MissionState(4);
        }),
        talk({8, 20}, 3),  // the cook
        settle(),
        check([&] {
            grills = s->GetParty().CountItem(70003);
            mushrooms = s->GetParty().CountItem(80104);
        }),
        talk({14, 23}, 3),  // the fisherman
        settle(),
        check([&] {
            m5 = MissionState(5);
            herbsBeforeNet = s->GetParty().CountItem(80108);
        }),
        talk({10, 30}, 1),  // the end of the west pier, looking down into the water
        settle(),
        check([&] {
            netFound = s->GetParty().CountItem(kNet);
            m5Found = MissionState(5);
        }),
        talk({14, 23}, 3),  // the net back to the fisherman
        settle(),
        check([&] {
            netKept = s->GetParty().CountItem(kNet);
            m5Done = MissionState(5);
            herbsBeforeChest = s->GetParty().CountItem(80108);
        }),
        go("Map\\Ruins.map"),
        settle(),
        talk({9, 16}, 3),  // the chest
        settle(),
        check([&] {
            armour = s->GetParty().CountItem(20003);
            herbsAfterChest = s->GetParty().CountItem(80108);
            chestObject = s->GetCell(9, 15)->nObject;
        }),
        talk({19, 9}, -1),  // onto the hall's threshold: the boss, then into the hall
        [&] { return Flag("BossBeaten") == 1 && idle(); },
        check([&] {
            stone = s->GetParty().CountItem(90002);
            m4Done = MissionState(4);
        }),
        go("Map\\Village.map"),
        settle(),
        check([&] { s->StopAllWanderers(); }),
        talk({31, 17}, 3),  // the elder takes the stone: credits, then the end screen
    };

    size_t next = 0;
    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });  // New Game
    t.Every(10, [&] {
        const uint64_t now = hl::Now();
        if (g_GameState->GetState() == CGameState::TITLE) {
            if (endingSeen) {
                titleAgain = true;
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            }
            return;
        }
        // The boss fight itself is the whole-game replay's to play: here the battle ends as
        // soon as it has started, as the escape entry ends one (the end dialog's closing
        // without rewards), which the story counts as not lost.
        if (g_MenuStatus.GetState() == MENU_STATE_COMBAT) {
            if (g_pCombatScript != nullptr && COMBAT_GetScriptState() != 4) {
                COMBAT_SetScriptState(4);
                PostMessage(DD_GetMainWindow(), UI_MSG_CLOSED, COMBAT_END_DIALOG_ID, 0);
            }
            return;
        }
        s = g_pScene;
        if (s == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        videoSeen |= g_ScriptCmdTable.GetVideo() != 0;
        for (int i = 0; i < SCRIPT_MAX_ANI; ++i)
            if (const SCRIPT_ANI_SLOT* a = g_ScriptCmdTable.GetAniSlot(i); a != nullptr && a->bVisible && std::string(a->szName) == "SealBreak")
                sealSeen = true;
        auto slotOf = [&](int id) {
            for (int slot = 10; slot < SCENE_ROLES; ++slot)
                if (s->GetRole(slot) != nullptr && s->GetRole(slot)->GetId() == id) return slot;
            return -1;
        };
        if (const int captain = slotOf(211); captain >= 0) captainBubble |= s->GetRole(captain)->GetEmotion() > 0;
        if (const int hai = slotOf(212); hai >= 0 && s->GetRoleCell(hai).x >= 0) {
            haiBubble |= s->GetRole(hai)->GetEmotion() > 0;
            const POINT c = s->GetRoleCell(hai);
            if (haiCells.empty() || haiCells.back().x != c.x || haiCells.back().y != c.y) haiCells.push_back(c);
            focusOffWhileHaiWalks |= s->GetFocus() == 0;
        }
        if (g_MenuStatus.GetState() == MENU_STATE_CREDITS) {
            if (!creditsSeen) waitUntil = now + 1500;
            creditsSeen = true;
            if (now >= waitUntil) {
                hl::PressKey(VK_ESCAPE);
                waitUntil = now + 1000;
            }
            return;
        }
        if (s->GetState().GetState() == CSceneState::ENDING) {
            if (!endingSeen) {
                stoneAfterEnd = s->GetParty().CountItem(90002);
                waitUntil = now + 1500;
            }
            endingSeen = true;
            if (now >= waitUntil) {
                hl::PressKey(VK_RETURN);
                waitUntil = now + 1000;
            }
            return;
        }
        // A dialogue box: Space once each page is complete, as a player reads it.
        if (CDialog& box = s->GetDialog(); box.IsVisible()) {
            if (box.GetState() == CDialog::SHOWING && box.GetSubState() == CDialog::PAGE_COMPLETE && now >= spaceAt + 150) {
                hl::PressKey(VK_SPACE);
                spaceAt = now;
            }
            return;
        }
        if (now < waitUntil || next >= road.size()) return;
        // Nothing starts before the opening has brought the party onto the village.
        if (next == 0 && (!idle() || std::string(s->GetMap().szMapFile) != "Map\\Village.map")) return;
        if (road[next]()) ++next;
    });
    t.At(400000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_EQ(next, road.size()) << "stopped at step " << next;
    // The well's branch: the herbs instead of the sword, then the same quest and the film.
    EXPECT_EQ(herbsAfterWell, herbsBefore + 3);
    EXPECT_TRUE(videoSeen) << "the film between the chapters played";
    EXPECT_EQ(chapterAfterVideo, 2);
    EXPECT_EQ(m2Before, 0) << "the field is to be seen from the new game on";
    EXPECT_EQ(m2, 1) << "reaching the field completes its mission";
    EXPECT_EQ(m1, 1) << "the elder's errand is done";
    EXPECT_EQ(pointFiveBefore, 0) << "the harbour is closed at the start";
    EXPECT_EQ(pointFiveAfter, 1);
    // The harbour: the grandson walked up the pier cell by cell while the camera let go,
    // and joined as the third member; the ruins opened.
    EXPECT_TRUE(captainBubble);
    EXPECT_TRUE(haiBubble);
    EXPECT_TRUE(focusOffWhileHaiWalks);
    ASSERT_GE(haiCells.size(), 5u);
    EXPECT_GE(haiCells.front().y, 29) << "he comes from the end of the pier";
    EXPECT_EQ(haiCells.back().x, 31);
    EXPECT_EQ(haiCells.back().y, 26);
    for (size_t i = 1; i < haiCells.size(); ++i)
        EXPECT_LE(std::abs(haiCells[i].x - haiCells[i - 1].x) + std::abs(haiCells[i].y - haiCells[i - 1].y), 1) << i;
    EXPECT_EQ(partyAtHarbour, 2);
    EXPECT_EQ(partyAfterJoin, 3);
    EXPECT_EQ(thirdId, 3);
    EXPECT_EQ(pointFourBefore, 0);
    EXPECT_EQ(pointFourAfter, 1);
    EXPECT_EQ(m3, 1);
    EXPECT_EQ(m4Open, 0);
    EXPECT_EQ(grills, grillsBefore + 1) << "the cook's grill on top of what the party holds";
    EXPECT_EQ(mushrooms, mushroomsBefore + 3);
    EXPECT_EQ(m5, 0) << "the fisherman's errand is given";
    EXPECT_EQ(netFound, 1) << "the net under the west pier";
    EXPECT_EQ(m5Found, 0) << "open until the net is his again";
    EXPECT_EQ(netKept, 0);
    EXPECT_EQ(m5Done, 1) << "the net brought back completes the errand";
    EXPECT_EQ(herbsBeforeChest, herbsBeforeNet + 2) << "his thanks";
    // The ruins: the chest opens once, the armour and two herbs; the seal bursts.
    EXPECT_EQ(armour, 1);
    EXPECT_EQ(herbsAfterChest, herbsBeforeChest + 2);
    EXPECT_GE(chestObject, 0) << "the open chest stands on its cell";
    EXPECT_TRUE(sealSeen);
    EXPECT_EQ(stone, 1);
    EXPECT_EQ(m4Done, 1);
    EXPECT_EQ(Flag("BossBeaten"), 1);
    // The ending: the stone handed over, the credits, the end screen, the start menu.
    EXPECT_TRUE(creditsSeen);
    EXPECT_TRUE(endingSeen);
    EXPECT_EQ(stoneAfterEnd, 0);
    EXPECT_TRUE(titleAgain);
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

}  // namespace

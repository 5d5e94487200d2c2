// The battle screen in the whole game: a random battle on the field drawn and won with the
// keys, and a lost battle to the end screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "battle/enemypic.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/menustate.h"
#include "platform/headless.h"
#include "shell/gamemain.h"
#include "shell/gamestate.h"
#include "shell/random.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/pack_picture.h"
#include "support/timeline.h"
#include "ui/uisurface.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scene.h"

namespace hl = plat::headless;
using testsupport::Console;
using testsupport::Timeline;

namespace {

using BattleScreenRun = testsupport::DemoCopyRun;



// Pixels of a 16-bit surface, under one lock.
struct Pixels {
    explicit Pixels(CDDSurface* surface) : s(surface ? surface->GetSurface() : nullptr) {
        d.dwSize = sizeof d;
        ok = s && s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK;
    }
    ~Pixels() {
        if (ok) s->Unlock(nullptr);
    }
    uint16_t At(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
    }
    LPDIRECTDRAWSURFACE7 s;
    DDSURFACEDESC2 d{};
    bool ok = false;
};

struct Front {
    Front() {
        d.dwSize = sizeof d;
        ok = DD_LockFrontScreen(&d);
    }
    ~Front() {
        if (ok) DD_UnlockFrontScreen();
    }
    uint16_t At(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
    }
    DDSURFACEDESC2 d{};
    bool ok = false;
};

// Compares every 3rd pixel of a picture, but its key, with the screen at (x, y): the
// pixels compared and those that differ.
void Compare(CDDSurface* picture, int w, int h, uint16_t key, int x, int y, int* compared, int* differ) {
    Pixels p(picture);
    Front f;
    if (!p.ok || !f.ok) return;
    for (int py = 0; py < h; py += 3)
        for (int px = 0; px < w; px += 3) {
            if (x + px < 0 || x + px >= 640 || y + py < 0 || y + py >= 480) continue;
            const uint16_t v = p.At(px, py);
            if (v == key) continue;
            ++*compared;
            if (f.At(x + px, y + py) != v) ++*differ;
        }
}

CCombatUI* Screen() { return static_cast<CCombatUI*>(g_pCombatUI); }

// Pixels of the colour in a rectangle of the screen.
int CountOnScreen(RECT r, uint16_t colour) { return testsupport::CountFront(r.left, r.top, r.right, r.bottom, colour); }

bool TimersLeft() {
    bool left = false;
    for (int id : {COMBAT_MESSAGE_ID, COMBAT_END_DIALOG_ID, COMBAT_SPEECH_ID}) left |= KillTimer(DD_GetMainWindow(), id) != FALSE;
    return left;
}

}  // namespace

TEST_F(BattleScreenRun, ARandomBattleIsDrawnAndWonWithTheKeys) {
    enum Step { kStart, kToField, kWalk, kEntered, kBattle, kEnd, kBack, kDone };
    Step step = kStart;
    uint64_t lastEnter = 0, since = 0;
    int moneyBefore = 0, lootBefore = 0, battleMoney = 0, lootCount = 0;
    int enemyCompared = 0, enemyDiffer = 0, panelCompared = 0, panelDiffer = 0, enemies = 0, panels = 0;
    int headX[2] = {}, headY[2] = {}, shownHP[2] = {-1, -1}, hpAfter[2] = {-2, -2};
    int victoryRed = 0, sceneAfter = -1, moneyAfter = 0, lootAfter = 0;
    bool chaosfly = false, objectsLeft = true, timersLeft = true;
    // The widgets every created picture lists (the system menu's among them): room for the
    // battle's, and the same number once it has gone.
    int widgetsBefore = -1, widgetsMost = 0, widgetsAfter = -2;
    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });
    t.Every(10, [&] {
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        switch (step) {
            case kStart:
                if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
                Console("/Script LoadScene(Map\\Field.map,0)");
                step = kToField;
                return;
            case kToField:
                if (std::string(s.GetMap().szMapFile) != "Map\\Field.map" || s.GetSwitch().IsRunning()) return;
                moneyBefore = s.GetParty().GetMoney();
                lootBefore = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                widgetsBefore = static_cast<int>(g_SurfaceList.GetCount());
                // Strong enough that attacking with Enter wins whatever comes.
                for (int i = 0; i < 2; ++i) s.GetParty().GetMember(i)->GetRecord().m_nAttack = 400;
                plat::srand(5);
                RandomSetSeed(5);
                hl::InjectKeyDown(VK_RIGHT);
                step = kWalk;
                return;
            case kWalk:
                if (s.GetSwitch().IsRunning()) chaosfly = true;
                if (g_MenuStatus.GetState() != MENU_STATE_COMBAT) return;
                hl::InjectKeyUp(VK_RIGHT);
                since = now;
                step = kEntered;
                return;
            case kEntered: {
                // The enemies have faded in; the first turn comes 2500 ms after the start.
                if (now < since + 1500) return;
                for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
                    CCombatEnemyPic* e = Screen()->GetEnemy(i);
                    if (e->GetId() < 1) continue;
                    ++enemies;
                    int x = 0, y = 0, w = 0, h = 0;
                    e->GetPosition(&x, &y);
                    e->GetSize(&w, &h);
                    Compare(e->GetPicture()->GetClean(), w, h, e->GetPicture()->GetScreenKey(), x, y, &enemyCompared,
                            &enemyDiffer);
                }
                for (int i = 0; i < COMBAT_PARTY_PANELS; ++i) {
                    CCombatRolePic* p = Screen()->GetPanel(i);
                    if (p->GetId() < 1) continue;
                    ++panels;
                    int x = 0, y = 0, w = 0, h = 0;
                    p->GetPosition(&x, &y);
                    p->GetSize(&w, &h);
                    if (i < 2) {
                        const POINT head = p->GetPanel()->GetHead()->GetPosition();
                        headX[i] = x + head.x;
                        headY[i] = y + head.y;
                    }
                    EXPECT_EQ(x, 19 + 153 * i);
                    EXPECT_EQ(y, 362);
                    Compare(p->GetPanel()->GetDialogSurface(), w, h, testsupport::To565(0, 255, 0), x, y, &panelCompared,
                            &panelDiffer);
                }
                step = kBattle;
                return;
            }
            case kBattle:
                widgetsMost = std::max(widgetsMost, static_cast<int>(g_SurfaceList.GetCount()));
                if (g_pCombatUI && Screen()->GetEndDialog()->GetState() == UIDS_OPEN) {
                    victoryRed = CountOnScreen(RECT{251, 111, 440, 133}, testsupport::To565(255, 0, 0));
                    battleMoney = g_pCombatUI->GetBattleMoney();
                    lootCount = g_pCombat->GetLoot().GetCount(ITEM_CATEGORY_ALL);
                    for (int i = 0; i < 2; ++i) shownHP[i] = Screen()->GetPanel(i)->GetPanel()->GetBar(0)->GetShown();
                    hl::PressKey(VK_RETURN);
                    since = now;
                    step = kEnd;
                    return;
                }
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT && now >= lastEnter + 300) {
                    hl::PressKey(VK_RETURN);
                    lastEnter = now;
                }
                return;
            case kEnd:
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT || now < since + 1500 || s.GetSwitch().IsRunning()) return;
                sceneAfter = s.GetState().GetState();
                moneyAfter = s.GetParty().GetMoney();
                lootAfter = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                for (int i = 0; i < 2; ++i) hpAfter[i] = s.GetParty().GetMember(i)->GetRecord().m_nHP;
                objectsLeft = g_pCombatUI || g_pCombat || g_pCombatScript || g_pScriptCommand;
                timersLeft = TimersLeft();
                widgetsAfter = static_cast<int>(g_SurfaceList.GetCount());
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                step = kDone;
                return;
            default: return;
        }
    });
    t.At(200000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    t.Stop();

    ASSERT_EQ(step, kDone) << "the battle did not come to its end";
    EXPECT_TRUE(chaosfly) << "no transition into the battle";
    EXPECT_GE(enemies, 1);
    EXPECT_GT(enemyCompared, enemies * 100);
    EXPECT_EQ(enemyDiffer, 0) << "the enemies are not where their pictures are";
    EXPECT_EQ(panels, 2);
    EXPECT_GT(panelCompared, 2 * 500);
    EXPECT_EQ(panelDiffer, 0) << "the panels are not at their places";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(headX[i], 19 + 153 * i + 20);
        EXPECT_GE(headY[i], 362);
    }
    EXPECT_GT(victoryRed, 20) << "no red heading in the end dialog";
    EXPECT_EQ(sceneAfter, CSceneState::MAP);
    EXPECT_EQ(moneyAfter, moneyBefore + battleMoney);
    EXPECT_EQ(lootAfter, lootBefore + lootCount);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(hpAfter[i], shownHP[i]) << i;
    EXPECT_FALSE(objectsLeft);
    EXPECT_FALSE(timersLeft);
    EXPECT_GT(widgetsMost, widgetsBefore + 60) << "the battle's widgets are not listed";
    EXPECT_LT(widgetsMost, 256);
    EXPECT_EQ(widgetsAfter, widgetsBefore);
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

TEST_F(BattleScreenRun, ALostBattleEndsOnTheEndScreenAndEnterGoesToTheTitle) {
    enum Step { kStart, kBattle, kEnd, kEnding, kTitle, kDone };
    Step step = kStart;
    uint64_t lastEnter = 0, since = 0;
    int defeatColour = 0, sceneState = -1, endingPixels = 0;
    bool objectsLeft = true, timersLeft = true, titleBack = false;
    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });
    t.Every(10, [&] {
        const uint64_t now = hl::Now();
        if (step == kTitle) {
            if (g_GameState->GetState() == CGameState::TITLE && g_GameMenu && g_GameMenu->GetStartMenu()) {
                titleBack = true;
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                step = kDone;
            }
            return;
        }
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        switch (step) {
            case kStart:
                if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
                Console("/Script EnterSpectCombat(0,303,0,0,0,0,0,0,0,0,0,0,0,0)");
                step = kBattle;
                return;
            case kBattle:
                if (g_pCombatUI && Screen()->GetEndDialog()->GetState() == UIDS_OPEN) {
                    defeatColour = CountOnScreen(RECT{251, 111, 440, 133}, testsupport::To565(0xD8, 0xAF, 0x53));
                    hl::PressKey(VK_RETURN);
                    since = now;
                    step = kEnd;
                    return;
                }
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT && now >= lastEnter + 300) {
                    hl::PressKey(VK_RETURN);
                    lastEnter = now;
                }
                return;
            case kEnd:
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT || now < since + 1500) return;
                sceneState = s.GetState().GetState();
                objectsLeft = g_pCombatUI || g_pCombat || g_pCombatScript || g_pScriptCommand;
                timersLeft = TimersLeft();
                // The end screen covers the map: count its pixels that are not black.
                testsupport::ForFrontPixels([&](int, int, uint16_t v) { endingPixels += v != 0; });
                hl::PressKey(VK_RETURN);
                step = kTitle;
                return;
            default: return;
        }
    });
    t.At(200000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0);
    t.Stop();

    ASSERT_GE(step, kEnd) << "the battle did not come to its end";
    EXPECT_GT(defeatColour, 20) << "no defeat heading in the end dialog";
    EXPECT_EQ(sceneState, CSceneState::ENDING);
    EXPECT_GT(endingPixels, 0);
    EXPECT_FALSE(objectsLeft);
    EXPECT_FALSE(timersLeft);
    EXPECT_TRUE(titleBack) << "Enter on the end screen does not lead to the start menu";
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

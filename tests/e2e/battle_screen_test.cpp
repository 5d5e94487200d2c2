// The battle screen in the whole game: a random battle on the field drawn and won with the
// keys, the cave lord by his trigger on the field, and a lost battle to the end screen.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/attackani.h"
#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "battle/enemypic.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "core/random.h"
#include "core/stringsheet.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/field_walk.h"
#include "support/pack_picture.h"
#include "support/timeline.h"
#include "ui/uisurface.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/itemlist.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace hl = plat::headless;
using testsupport::Console;
using testsupport::FieldWalk;
using testsupport::Timeline;

namespace {

using BattleScreenRun = testsupport::DemoCopyRun;



// Pixels of a 16-bit surface, under one lock.
struct Pixels {
    // A null surface leaves s null and ok false, so callers test ok before At. DirectDraw requires
    // dwSize to be set before Lock, which then fills in the pitch and the pixel pointer.
    explicit Pixels(CDDSurface* surface) : s(surface ? surface->GetSurface() : nullptr) {
        d.dwSize = sizeof d;
        ok = s && s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) == DD_OK;
    }
    // The lock lasts as long as the object, and only a lock that succeeded is undone.
    ~Pixels() {
        if (ok) s->Unlock(nullptr);
    }
    // lPitch counts bytes and x counts pixels, so the row offset is added to a byte pointer before
    // the cast. With a pitch of 1280, At(3, 2) reads at byte 2 * 1280 + 3 * 2 = 2566. There is no
    // bounds check, so the caller keeps x and y inside the surface.
    uint16_t At(int x, int y) const {
        return reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
    }
    LPDIRECTDRAWSURFACE7 s;
    DDSURFACEDESC2 d{};
    bool ok = false;
};

// The same reading of the screen itself, with the lock held for the object's life. Keep it in a
// short scope, and test ok before At.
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
    // If either lock fails, both counts stay as they were. A caller therefore has to demand a
    // minimum of compared pixels too, since zero differences alone would also come from comparing
    // nothing.
    Pixels p(picture);
    Front f;
    if (!p.ok || !f.ok) return;
    // A step of 3 both ways samples about a ninth of the picture: 240 x 200 gives at most 80 * 67
    // = 5360 points.
    for (int py = 0; py < h; py += 3)
        for (int px = 0; px < w; px += 3) {
            // A picture may hang over the edge of the 640 x 480 screen; its points outside have no
            // screen pixel to read.
            if (x + px < 0 || x + px >= 640 || y + py < 0 || y + py >= 480) continue;
            const uint16_t v = p.At(px, py);
            // Key pixels are transparent, so the screen shows whatever lies behind them there.
            if (v == key) continue;
            ++*compared;
            if (f.At(x + px, y + py) != v) ++*differ;
        }
}

// The cast is unchecked, and a null g_pCombatUI stays null through it, so the result is usable
// only while a battle's screen exists.
CCombatUI* Screen() { return static_cast<CCombatUI*>(g_pCombatUI); }

// Pixels of the colour in a rectangle of the screen.
int CountOnScreen(RECT r, uint16_t colour) { return testsupport::CountFront(r.left, r.top, r.right, r.bottom, colour); }

// KillTimer succeeds only for a timer that exists, so this removes what it finds: a second call
// would report false. The |= does not short-circuit, so all three ids are tried even after a hit.
bool TimersLeft() {
    bool left = false;
    for (int id : {COMBAT_MESSAGE_ID, COMBAT_END_DIALOG_ID, COMBAT_SPEECH_ID}) left |= KillTimer(DD_GetMainWindow(), id) != FALSE;
    return left;
}


// The seven labels of a string-sheet key.
std::vector<std::string> Labels(const char* key) {
    std::vector<std::string> out;
    CStringSheet sheet;
    // A sheet that does not open gives an empty list, which cannot equal the COMBAT_COMMANDS
    // entries CommandLabels returns, so the comparison fails instead of passing by accident.
    if (!sheet.Open()) return out;
    for (int i = 0; i < COMBAT_COMMANDS; ++i) out.emplace_back(sheet.GetString(key));
    sheet.Close();
    return out;
}

// Copies the labels out of the live menu, so they can still be compared after the battle and its
// menu are gone.
std::vector<std::string> CommandLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < COMBAT_COMMANDS; ++i) out.emplace_back(Screen()->GetMenu()->GetCommandList()->GetString(i));
    return out;
}

// A player of the boss battle with the keys, one key at a time once the menu takes them.
// Its first command is the escape. Then, in this order: a member under 40 % of its HP gets
// a dish while the party has one; the hero takes the beast form while its rage is full;
// Su Yue casts the magic she holds (the storm while it strikes more than one); everybody
// else attacks. Blows and fireballs go to the lord until he calls his men, then to the
// weakest enemy.
class BossPlayer {
public:
    // Item numbers. The two magics are looked up and counted through the same item calls as the
    // dish.
    static constexpr int kDish = 80107;
    static constexpr int kFireball = 50101;
    static constexpr int kStorm = 50102;

    // Meant to be called often with the current time. A call presses one key at most and returns;
    // the next reads the menu afresh, so a command is built up over several calls from what the
    // menu really shows.
    void Tick(uint64_t now) {
        if (!g_pCombat || !g_pCombatScript || !g_pCombatUI) return;
        CCombatMenu* menu = Screen()->GetMenu();
        // A speech bubble stays until a key closes it, once read.
        CTalkDialog* speech = Screen()->GetSpeech();
        // Three things must hold: the bubble is fully open, its text has run to its last
        // character, and 300 ms have passed since the last key. An earlier Enter would be counted
        // in speeches without the whole text having been shown.
        if (Screen()->GetSpeaker() > 0 && speech->GetChosenBubble()->GetState() == UIDS_OPEN &&
            speech->GetIndex() >= speech->GetLength() && now >= m_last + 300) {
            Press(VK_RETURN, now);
            ++speeches;
            return;
        }
        // Outside the wait for a command the plan is dropped, so the next turn is planned from the
        // HP, rage and items of that moment.
        if (g_pCombatScript->GetState() != COMBAT_STATE_WAITCMD) {
            m_planned = false;
            return;
        }
        // Looks once, at least 100 ms after Enter on the escape: a refused escape leaves the
        // combat menu at its command list. This stands before the reply test below, which would
        // otherwise return while a reply is still shown.
        if (m_escapePressed && !m_escapeChecked && now >= m_last + 100) {
            m_escapeChecked = true;
            escapeRefused = g_MenuStatus.GetState() == MENU_STATE_COMBAT && menu->GetLevel() == COMBAT_COMMAND_LIST_ID;
        }
        // The 120 ms gap gives the menu time to act on the last key. Without it the old cursor
        // could be read again and the same arrow pressed twice.
        if (menu->GetReply().IsActive() || now < m_last + 120) return;
        CCombatRole* actor = g_pCombat->GetCurrent();
        if (!actor) return;
        // One plan serves all the keys of a turn, so the goal does not change while the cursor is
        // on its way.
        if (!m_planned) Plan(actor);
        CHumanQueue& party = g_pScene->GetParty();
        switch (menu->GetLevel()) {
            case COMBAT_COMMAND_LIST_ID: {
                // Copied on each pass while that role has the turn, before a key is pressed, so
                // the labels belong to the role whose id was tested.
                if (actor->GetId() == 10490) beastLabels = CommandLabels();
                if (actor->GetId() == 10) heroLabels = CommandLabels();
                const int cursor = menu->GetCommandList()->GetCursor();
                // One row per call. From row 0 to an entry at row 3 this takes three Downs in
                // three calls, and Enter in a fourth. A key the menu missed is simply pressed
                // again, because the cursor is read anew.
                if (cursor != m_entry) {
                    Press(cursor < m_entry ? VK_DOWN : VK_UP, now);
                    return;
                }
                // Dropping the plan matters here: the same actor is expected to keep its turn, and
                // with m_escapePressed set Plan now picks a real command for it.
                if (m_entry == COMBAT_CMD_ESCAPE) {
                    m_escapePressed = true;
                    Press(VK_RETURN, now);
                    m_planned = false;
                    return;
                }
                // Counted when Enter is pressed on the entry, not when the change has taken place.
                if (m_entry == COMBAT_CMD_BEAST) ++beastCommands;
                Press(VK_RETURN, now);
                return;
            }
            case COMBAT_ITEM_LIST_ID: {
                CColumnList* list = menu->GetItemList();
                // The list shows names, so the item number is turned into its name and searched
                // for in column 0. An unknown item gives a null want and leaves row at -1.
                const ITEM_Struct* want = g_ItemList.Get(m_item, ITEM_CATEGORY_ALL);
                int row = -1;
                for (int r = 0; want && r < list->GetCount(); ++r)
                    if (std::string(list->GetCell(r, 0)) == want->szName) row = r;
                // The wanted item is not listed: Esc goes back, and the next call plans again.
                if (row < 0) {
                    Press(VK_ESCAPE, now);
                    m_planned = false;
                    return;
                }
                if (list->GetCursor() != row) {
                    Press(list->GetCursor() < row ? VK_DOWN : VK_UP, now);
                    return;
                }
                // Counted only once the cursor is on the row, just before the Enter that picks it,
                // so the arrow presses do not add to the totals.
                if (m_item == kDish) ++dishes;
                if (m_item == kFireball || m_item == kStorm) ++magics;
                (void)party;
                Press(VK_RETURN, now);
                return;
            }
            case COMBAT_LEVEL_ITEM_TARGET:
                // Left and Right step through the party's panels, whose x grows with the index (19
                // + 153 * i), so a lower index than the wanted one means Right. A target of 0 or
                // less is not steered and gets Enter at once.
                if (menu->GetTarget() != m_target && menu->GetTarget() > 0) {
                    Press(PanelOf(menu->GetTarget()) < PanelOf(m_target) ? VK_RIGHT : VK_LEFT, now);
                    return;
                }
                Press(VK_RETURN, now);
                return;
            case COMBAT_LEVEL_ATTACK_TARGET: {
                const int want = WantedEnemy();
                // There is nothing to steer when the blow takes the whole side or no enemy stands
                // (want is 0). Otherwise the pictures' x positions decide the key, not their
                // slots. EnemyX gives -1 for a target without a picture, which leads to Right.
                if (!menu->GetWholeSide() && want > 0 && menu->GetTarget() != want) {
                    Press(EnemyX(menu->GetTarget()) < EnemyX(want) ? VK_RIGHT : VK_LEFT, now);
                    return;
                }
                Press(VK_RETURN, now);
                return;
            }
            // At other levels no key is pressed; the next call looks again.
            default: return;
        }
    }

    bool escapeRefused = false;
    int beastCommands = 0, dishes = 0, magics = 0, speeches = 0;
    std::vector<std::string> heroLabels, beastLabels;

private:
    // Turns a battle id into a panel index, or -1 when no panel holds it.
    static int PanelOf(int battleId) {
        for (int i = 0; i < COMBAT_PARTY_PANELS; ++i)
            if (Screen()->GetPanel(i)->GetId() == battleId) return i;
        return -1;
    }

    static int EnemyX(int battleId) {
        for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
            if (Screen()->GetEnemy(i)->GetId() == battleId) {
                int x = 0, y = 0;
                Screen()->GetEnemy(i)->GetPosition(&x, &y);
                return x;
            }
        return -1;
    }

    // The lord until he calls his men, then the weakest standing enemy.
    static int WantedEnemy() {
        // The lookup can give null. Once the lord is below 200 HP he gets no preference and
        // competes with the others by HP in the loop below.
        CCombatRole* lord = g_pCombat->GetCombatant(4010);
        if (lord && lord->GetHP() >= 200) return 4010;
        int want = 0, least = 0;
        for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
            CCombatEnemyPic* e = Screen()->GetEnemy(i);
            // Skips empty slots and the fallen. want is 0 until the first candidate, which is
            // taken whatever its HP; after that only a strictly lower HP replaces it. With 180, 90
            // and 90 the first 90 wins.
            if (e->GetId() < 1 || e->GetHP() <= 0 || (want != 0 && e->GetHP() >= least)) continue;
            want = e->GetId();
            least = e->GetHP();
        }
        return want;
    }

    // The first rule that matches returns, so the order of the blocks is the order of preference.
    // Item and target are cleared first, so nothing from the last turn leaks into a command that
    // sets neither.
    void Plan(CCombatRole* actor) {
        m_planned = true;
        m_item = 0;
        m_target = 0;
        CHumanQueue& party = g_pScene->GetParty();
        // The flag is set when Enter is pressed on the escape, not here, so a plan dropped on the
        // way there chooses the escape again.
        if (!m_escapePressed) {
            m_entry = COMBAT_CMD_ESCAPE;
            return;
        }
        for (int i = 0; i < COMBAT_PARTY_PANELS; ++i) {
            CCombatRolePic* p = Screen()->GetPanel(i);
            // HP * 5 >= max * 2 is "at least 40 %" without rounding. With a maximum of 150, 60 HP
            // gives 300 >= 300 and is passed over, while 59 gives 295 and gets the dish. Empty
            // panels and fallen members are passed over too.
            if (p->GetId() < 1 || p->GetHP() <= 0 || p->GetHP() * 5 >= p->GetMaxHP() * 2) continue;
            // Without a dish no other panel can be helped either, so the loop ends and the rules
            // below decide.
            if (party.CountItem(kDish) < 1) break;
            m_entry = COMBAT_CMD_ITEM;
            m_item = kDish;
            // The first hurt member in panel order is chosen, not the one worst off. The item
            // target step later steers to this battle id.
            m_target = p->GetId();
            return;
        }
        if (actor->GetId() == 10 && actor->GetRage() == actor->GetMaxRage()) {
            m_entry = COMBAT_CMD_BEAST;
            return;
        }
        if (actor->GetId() == 20) {
            // The storm while it strikes more than one.
            const int order[2] = {g_pCombat->CountEnemies() > 1 ? kStorm : kFireball,
                                  g_pCombat->CountEnemies() > 1 ? kFireball : kStorm};
            // Takes the first magic in order that the party still holds. With three enemies that
            // is the storm, then the fireball; with one, the reverse. With neither left the loop
            // falls through to the attack.
            for (int magic : order)
                if (party.CountItem(magic) > 0) {
                    m_entry = COMBAT_CMD_MAGIC;
                    m_item = magic;
                    return;
                }
        }
        m_entry = COMBAT_CMD_ATTACK;
    }

    // All keys go through here, so m_last paces them together: closing a speech bubble also delays
    // the next menu key.
    void Press(int vk, uint64_t now) {
        hl::PressKey(vk);
        m_last = now;
    }

    // m_planned lasts for a turn, but the two escape flags are never reset, so one BossPlayer
    // serves one battle.
    bool m_planned = false, m_escapePressed = false, m_escapeChecked = false;
    // m_entry is a row of the command list, m_item an item number and m_target a battle id; 0 in
    // the last two means none.
    int m_entry = 0, m_item = 0, m_target = 0;
    uint64_t m_last = 0;
};

}  // namespace

// A state machine polled every 10 ms while RunGame runs. It collects its results in locals that
// the callbacks hold by reference, and most checks wait until the game has returned, so a failed
// one does not stop the run halfway.
TEST_F(BattleScreenRun, ARandomBattleIsDrawnAndWonWithTheKeys) {
    enum Step { kWalk, kEntered, kBattle, kEnd, kBack, kDone };
    Step step = kWalk;
    uint64_t lastEnter = 0, since = 0;
    int moneyBefore = 0, lootBefore = 0, battleMoney = 0, lootCount = 0;
    int enemyCompared = 0, enemyDiffer = 0, panelCompared = 0, panelDiffer = 0, enemies = 0, panels = 0;
    // The start values differ on purpose of the later comparison: shownHP at -1 and hpAfter at -2
    // cannot be equal if the run never filled them. widgetsBefore and widgetsAfter work the same
    // way.
    int headX[2] = {}, headY[2] = {}, shownHP[2] = {-1, -1}, hpAfter[2] = {-2, -2};
    int victoryRed = 0, sceneAfter = -1, moneyAfter = 0, lootAfter = 0;
    bool chaosfly = false, objectsLeft = true, timersLeft = true;
    // The widgets every created picture lists (the system menu's among them): room for the
    // battle's, and the same number once it has gone.
    int widgetsBefore = -1, widgetsMost = 0, widgetsAfter = -2;
    FieldWalk walk(5);
    Timeline t;
    walk.NewGame(t);
    t.Every(10, [&] {
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        switch (step) {
            case kWalk:
                // A switch that runs while the party still counts as walking is the transition
                // into the battle. It is short-lived, so it is noted before walk.Tick can move on.
                if (walk.Walking() && s.GetSwitch().IsRunning()) chaosfly = true;
                if (!walk.Tick(s, [&](CScene& s) {
                        // These baselines have to come from before the battle, since money, loot
                        // and widget count are compared with them once it is over.
                        moneyBefore = s.GetParty().GetMoney();
                        lootBefore = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                        widgetsBefore = static_cast<int>(g_SurfaceList.GetCount());
                        // Strong enough that attacking with Enter wins whatever comes.
                        for (int i = 0; i < 2; ++i) s.GetParty().GetMember(i)->GetRecord().m_nAttack = 400;
                    }))
                    return;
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
                    // The clean picture is compared with its own screen key, so the background
                    // showing through around the enemy is not counted as a difference.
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
                    // headX and headY have two entries, while the loop runs over all the panels.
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
                    // Everything here is read before Enter is pressed, because closing the end
                    // dialog ends the battle and its objects are expected to vanish.
                    victoryRed = CountOnScreen(RECT{251, 111, 440, 133}, testsupport::To565(255, 0, 0));
                    battleMoney = g_pCombatUI->GetBattleMoney();
                    lootCount = g_pCombat->GetLoot().GetCount(ITEM_CATEGORY_ALL);
                    for (int i = 0; i < 2; ++i) shownHP[i] = Screen()->GetPanel(i)->GetPanel()->GetBar(0)->GetShown();
                    hl::PressKey(VK_RETURN);
                    since = now;
                    step = kEnd;
                    return;
                }
                // Enter alone accepts whatever the menu has under its cursor. The 300 ms gap keeps
                // the presses apart, as the callback comes every 10 ms.
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT && now >= lastEnter + 300) {
                    hl::PressKey(VK_RETURN);
                    lastEnter = now;
                }
                return;
            case kEnd:
                // Waits for all three: the combat menu gone, 1500 ms since the key, and no
                // transition running. Checked earlier, the battle might still be closing down and
                // its objects would count as left over.
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT || now < since + 1500 || s.GetSwitch().IsRunning()) return;
                sceneAfter = s.GetState().GetState();
                moneyAfter = s.GetParty().GetMoney();
                lootAfter = s.GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL);
                for (int i = 0; i < 2; ++i) hpAfter[i] = s.GetParty().GetMember(i)->GetRecord().m_nHP;
                objectsLeft = g_pCombatUI || g_pCombat || g_pCombatScript || g_pScriptCommand;
                timersLeft = TimersLeft();
                widgetsAfter = static_cast<int>(g_SurfaceList.GetCount());
                // WM_DESTROY ends RunGame. kDone then keeps later callbacks from reading or
                // posting anything more.
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                step = kDone;
                return;
            default: return;
        }
    });
    // The upper limit: a run that hangs in some step is ended here, and the check of step after
    // the game reports it.
    t.At(200000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    // Comes first because the values below are still start values if the run stopped early.
    ASSERT_EQ(step, kDone) << "the battle did not come to its end";
    EXPECT_TRUE(chaosfly) << "no transition into the battle";
    EXPECT_GE(enemies, 1);
    // Guards the next check: zero differences would also come out if no pixel had been compared.
    EXPECT_GT(enemyCompared, enemies * 100);
    EXPECT_EQ(enemyDiffer, 0) << "the enemies are not where their pictures are";
    EXPECT_EQ(panels, 2);
    EXPECT_GT(panelCompared, 2 * 500);
    EXPECT_EQ(panelDiffer, 0) << "the panels are not at their places";
    for (int i = 0; i < 2; ++i) {
        // The head stands 20 pixels into its panel: 39 for the first and 19 + 153 + 20 = 192 for
        // the second.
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
    // rfind with position 0 matches only at the very start and returns 0 there, so a box fails the
    // test when its text begins with "Assert(".
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The run may go round kWalk and kEscaping several times before the boss is met. From kBoss on the
// steps only go forward, which is why the checks below can compare step with >=.
TEST_F(BattleScreenRun, TheBossByHisTriggerSpeaksCallsHisMenAndFalls) {
    enum Step { kWalk, kEscaping, kBoss, kEnd, kStay, kMenu, kMenuClosed, kLeave, kDone };
    Step step = kWalk;
    const POINT cave{110, 75};
    uint64_t since = 0;
    int randomBattles = 0, bossBattles = 0, bossW = 0, bossH = 0, bubbleCompared = 0, bubbleDiffer = 0;
    int thirdCompared = 0, thirdDiffer = 0, mostEnemies = 0, layoutMost = 0, result = -1, flagAfter = -1;
    int victoryRed = 0, sceneAfter = -1, battlesAfter = -1;
    bool bubbleOver401 = false, gfc070 = false, objectsLeft = true, timersLeft = true, onCaveAfter = false;
    bool leftCave = false, menuOpened = false;
    POINT bubbleAt{-1, -1}, bossAt{-1, -1};
    BossPlayer player;
    FieldWalk walk(11);
    Timeline t;
    walk.NewGame(t);
    // The walk to the cave's mouth; a random battle on the way is left by its escape.
    auto steer = [&](CScene&, testsupport::Keys& keys) { testsupport::WalkLeaderTo(keys, cave); };
    uint64_t lastKey = 0;
    t.Every(10, [&] {
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& s = *g_pScene;
        const uint64_t now = hl::Now();
        const bool inBattle = g_MenuStatus.GetState() == MENU_STATE_COMBAT;
        switch (step) {
            case kWalk:
                if (!walk.Tick(s, {}, steer)) return;
                // The presence of combatant 4010 tells the boss battle from a random one met on
                // the way.
                if (g_pCombat && g_pCombat->GetCombatant(4010)) {
                    ++bossBattles;
                    step = kBoss;
                } else {
                    ++randomBattles;
                    step = kEscaping;
                }
                return;
            case kEscaping:
                if (!inBattle) {
                    // Walking resumes only after the transition back to the map; WalkOn has to be
                    // called before walk.Tick is used again.
                    if (s.GetSwitch().IsRunning()) return;
                    walk.WalkOn();
                    step = kWalk;
                    return;
                }
                if (g_pCombatScript && g_pCombatScript->GetState() == COMBAT_STATE_WAITCMD &&
                    !Screen()->GetMenu()->GetReply().IsActive() && now >= lastKey + 120) {
                    // Moves down until the cursor reaches the escape entry, then presses Enter. If
                    // the battle goes on, the same is done when the menu next waits.
                    const int cursor = Screen()->GetMenu()->GetCommandList()->GetCursor();
                    hl::PressKey(cursor < COMBAT_CMD_ESCAPE ? VK_DOWN : VK_RETURN);
                    lastKey = now;
                }
                return;
            case kBoss: {
                if (!g_pCombat || !g_pCombatUI) return;
                CCombatEnemyPic* boss = nullptr;
                for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i)
                    if (Screen()->GetEnemy(i)->GetId() == 4010) boss = Screen()->GetEnemy(i);
                if (boss && bossW == 0) boss->GetSize(&bossW, &bossH);
                // His words as the battle opens, in the bubble over his picture.
                CTalkDialog* speech = Screen()->GetSpeech();
                if (boss && Screen()->GetSpeaker() == 4010 && speech->GetChosenBubble()->GetState() == UIDS_OPEN &&
                    !bubbleOver401) {
                    bubbleOver401 = true;
                    int bx = 0, by = 0;
                    boss->GetPosition(&bx, &by);
                    // Boss and bubble positions are taken in the same callback, so the placement
                    // check after the run compares values of one moment.
                    bossAt = POINT{bx, by};
                    CUIMDialog* bubble = speech->GetChosenBubble();
                    bubbleAt = bubble->GetPosition();
                    int w = 0, h = 0;
                    bubble->GetSize(&w, &h);
                    Compare(bubble->GetSurface(), w, h, testsupport::To565(0, 255, 0), bubbleAt.x, bubbleAt.y,
                            &bubbleCompared, &bubbleDiffer);
                }
                // The action's name and a running animation must coincide in one callback; the
                // flag then stays set, as both are gone again soon.
                if (g_pCombat->IsActing() && strcasecmp(g_pCombat->GetAction().GetAniName(), "gfc070") == 0 &&
                    Screen()->GetAttackAni() && !Screen()->GetAttackAni()->IsStopped())
                    gfc070 = true;
                mostEnemies = std::max(mostEnemies, g_pCombat->CountEnemies());
                layoutMost = std::max(layoutMost, Screen()->GetLayoutCount());
                // The second of the bandits he called, in his place once the menu waits again.
                if (thirdCompared == 0 && g_pCombatScript->GetState() == COMBAT_STATE_WAITCMD)
                    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
                        CCombatEnemyPic* e = Screen()->GetEnemy(i);
                        // Runs again in later callbacks until at least one pixel has been
                        // compared, so it does not matter when enemy 3021 first appears.
                        if (e->GetId() != 3021) continue;
                        int x = 0, y = 0, w = 0, h = 0;
                        e->GetPosition(&x, &y);
                        e->GetSize(&w, &h);
                        Compare(e->GetPicture()->GetClean(), w, h, e->GetPicture()->GetScreenKey(), x, y,
                                &thirdCompared, &thirdDiffer);
                    }
                // Checked before player.Tick, so the Enter that closes the end dialog is sent from
                // here and the player is not called again.
                if (Screen()->GetEndDialog()->GetState() == UIDS_OPEN) {
                    result = g_pCombat->GetResult();
                    victoryRed = CountOnScreen(RECT{251, 111, 440, 133}, testsupport::To565(255, 0, 0));
                    hl::PressKey(VK_RETURN);
                    since = now;
                    step = kEnd;
                    return;
                }
                player.Tick(now);
                return;
            }
            case kEnd:
                if (inBattle || now < since + 1500 || s.GetSwitch().IsRunning()) return;
                sceneAfter = s.GetState().GetState();
                flagAfter = SCRIPT_GetFlag("BossDown");
                objectsLeft = g_pCombatUI || g_pCombat || g_pCombatScript || g_pScriptCommand;
                timersLeft = TimersLeft();
                since = now;
                step = kStay;
                return;
            case kStay:
                // Standing on the cave's cell after the win: the trigger starts nothing more,
                // and Esc opens the system menu there as anywhere.
                if (inBattle) ++bossBattles;
                // A battle started again would raise bossBattles on each callback and hold the run
                // in this step, so it shows both in the count and in the step reached.
                if (inBattle || now < since + 2000) return;
                onCaveAfter = s.GetRoleCell(0).x == cave.x && s.GetRoleCell(0).y == cave.y;
                hl::PressKey(VK_ESCAPE);
                since = now;
                step = kMenu;
                return;
            case kMenu:
                if (g_MenuStatus.GetState() == MENU_STATE_SYSTEM) menuOpened = true;
                if (now < since + 1500) return;
                // Pressed only if the menu was seen, since Esc on the bare map would open it
                // instead.
                if (menuOpened) hl::PressKey(VK_ESCAPE);
                since = now;
                step = kMenuClosed;
                return;
            case kMenuClosed:
                if (now < since + 1500 || s.GetState().GetState() != CSceneState::MAP || s.GetSwitch().IsRunning()) return;
                // The key is held down across callbacks until kLeave releases it 600 ms later,
                // long enough for the party to leave the cell.
                hl::InjectKeyDown(VK_LEFT);
                since = now;
                step = kLeave;
                return;
            case kLeave:
                if (inBattle) ++bossBattles;
                if (now < since + 600) return;
                hl::InjectKeyUp(VK_LEFT);
                leftCave = s.GetRoleCell(0).x < cave.x;
                battlesAfter = bossBattles;
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                step = kDone;
                return;
            default: return;
        }
    });
    t.At(300000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_GE(step, kBoss) << "the cave's trigger started no boss battle";
    EXPECT_EQ(bossW, 240);
    EXPECT_EQ(bossH, 200);
    EXPECT_TRUE(bubbleOver401) << "no speech bubble of the boss";
    // The bubble takes the boss's x, kept within 12 to 415: an x of 200 stays 200, 5 becomes 12
    // and 500 becomes 415. Its y is the boss's, but never above the screen's top.
    EXPECT_EQ(bubbleAt.x, std::clamp<int>(bossAt.x, 12, 415));
    EXPECT_EQ(bubbleAt.y, std::max<int>(bossAt.y, 0));
    EXPECT_GT(bubbleCompared, 200);
    EXPECT_EQ(bubbleDiffer, 0) << "the bubble is not on the screen where it stands";
    EXPECT_TRUE(player.escapeRefused) << "the escape ended the boss battle";
    EXPECT_GE(player.beastCommands, 1);
    EXPECT_TRUE(gfc070) << "the beast form's animation did not play";
    ASSERT_FALSE(player.beastLabels.empty()) << "the beast never had a turn";
    EXPECT_EQ(player.beastLabels, Labels("BattleFucListEx"));
    EXPECT_EQ(player.heroLabels, Labels("BattleFucList"));
    // If both keys gave the same labels, the two checks above could not show that the list changes
    // with the form.
    EXPECT_NE(Labels("BattleFucList"), Labels("BattleFucListEx"));
    EXPECT_EQ(player.speeches, 2) << "his two speeches";
    // Three at once are the lord and the two bandits he calls.
    EXPECT_EQ(mostEnemies, 3) << "the bandits he called never came";
    EXPECT_EQ(layoutMost, 3);
    EXPECT_GT(thirdCompared, 100);
    EXPECT_EQ(thirdDiffer, 0) << "the second bandit he called is not where his picture is";
    // The checks above need only a battle that began; those from here on need its end.
    ASSERT_GE(step, kEnd) << "the boss battle did not come to its end";
    EXPECT_EQ(result, COMBAT_RESULT_WON);
    EXPECT_GT(victoryRed, 20);
    EXPECT_EQ(sceneAfter, CSceneState::MAP);
    EXPECT_EQ(flagAfter, 1);
    EXPECT_FALSE(objectsLeft);
    EXPECT_FALSE(timersLeft);
    ASSERT_EQ(step, kDone);
    EXPECT_TRUE(onCaveAfter);
    EXPECT_EQ(battlesAfter, 1) << "the trigger started the boss again";
    EXPECT_TRUE(menuOpened) << "Esc on the trigger's cell opens no system menu";
    EXPECT_TRUE(leftCave) << "the party cannot walk off the trigger's cell";
    std::printf("boss run: %d random battles escaped, %d dishes, %d magics\n", randomBattles, player.dishes,
                player.magics);
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The battle is started by a script command, and nothing strengthens the party, so pressing Enter
// is expected to lose it. The run then goes on from the end dialog to the end screen and the
// title.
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
        // Has to stand before the scene test: at the title the game state is no longer SCENE, so
        // that test would return each time and the title would never be noticed.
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
                // The command waits until neither a script nor a transition is running, so the
                // battle does not start in the middle of one.
                if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return;
                Console("/Script EnterSpectCombat(0,303,0,0,0,0,0,0,0,0,0,0,0,0)");
                step = kBattle;
                return;
            case kBattle:
                if (g_pCombatUI && Screen()->GetEndDialog()->GetState() == UIDS_OPEN) {
                    // The same rectangle as the victory heading, but counted in another colour, so
                    // a won battle would not pass for a lost one.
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
                // The scene state, objects and timers are read before the next Enter, which leaves
                // the end screen.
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
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    // Reaching kEnd is enough here; a run that gets stuck on the way to the title is caught by
    // titleBack.
    ASSERT_GE(step, kEnd) << "the battle did not come to its end";
    EXPECT_GT(defeatColour, 20) << "no defeat heading in the end dialog";
    EXPECT_EQ(sceneState, CSceneState::ENDING);
    EXPECT_GT(endingPixels, 0);
    EXPECT_FALSE(objectsLeft);
    EXPECT_FALSE(timersLeft);
    EXPECT_TRUE(titleBack) << "Enter on the end screen does not lead to the start menu";
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

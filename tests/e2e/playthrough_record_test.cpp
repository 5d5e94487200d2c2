// Writes the recordings that the whole-game replay plays (tests/e2e/data/*.rec). It is not
// a check of its own: run it when the road changes, with the folder to write into:
//   KEL_ROAD_DIR=$PWD/tests/e2e/data build/sanitize/tests/test_e2e
//       --gtest_also_run_disabled_tests --gtest_filter='PlaythroughRecord.*'
// A driver plays each road on the headless host, looking at the game at each frame and
// pressing keys as a player would, while the recorder writes those keys, the clock and the
// calendar; the driver's marks are then added at the frames where it took them. Keys are
// held as a person holds them: a key pressed comes up some frames later (never in the frame
// it went down), an arrow is held while the leader walks or the world map's cursor moves, and
// every key for at least kMinHold frames (a road with a shorter press is refused). The roads
// meet only the battles they play: a road whose walk met an encounter where it wants none,
// or whose battle ended otherwise than planned, is played again from the next seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatmenu.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/combatui.h"
#include "draw/ddapi.h"
#include "e2e/playthrough_road.h"
#include "platform/headless.h"
#include "platform/recording.h"
#include "app/gamemain.h"
#include "core/keyflags.h"
#include "core/random.h"
#include "support/demo_run.h"
#include "support/game_run.h"
#include "support/map_walk.h"
#include "support/replay.h"
#include "support/timeline.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scriptcmd.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::ArrowTowards;
using testsupport::NextCell;
using namespace road;

namespace {

// Steps run one after the other, each looked at once a frame until it says it is done.
class Driver {
public:
    using Step = std::function<bool()>;

    // The fewest frames any key is held.
    static constexpr uint64_t kMinHold = 3;
    // How long each key pressed (not an arrow held to walk or steer) is held: a person's
    // press lasts about four frames; the check of the road draws its lengths.
    void HoldTapsFor(std::function<int()> frames) { m_tapFrames = std::move(frames); }
    // The key goes down now and comes up when its hold has passed.
    void Tap(int vk) { Tap(vk, static_cast<uint64_t>(m_tapFrames())); }
    void Tap(int vk, uint64_t frames) {
        frames = std::max(kMinHold, frames);
        hl::InjectKeyDown(vk);
        m_releases.push_back({m_frame + frames, vk});
        m_keysFreeAt = std::max(m_keysFreeAt, m_frame + frames);
    }
    // Every key pressed has come up again.
    bool KeysFree() const { return m_frame > m_keysFreeAt; }

    void Then(Step s) { m_steps.push_back(std::move(s)); }
    void Until(std::function<bool()> c) { Then(std::move(c)); }
    void Wait(int frames) {
        Then([this, frames, left = -1]() mutable {
            if (left < 0) left = frames;
            return left-- == 0;
        });
    }
    // A key pressed and held a while, then a few frames for the menu to take it.
    void Press(int vk, int frames = 6) {
        Then([this, vk] {
            Tap(vk);
            return true;
        });
        Until([this] { return KeysFree(); });
        Wait(frames);
    }
    // From this step on, marks the first frame at whose end the condition holds (once).
    void Watch(const std::string& name, std::function<bool()> c) {
        Then([this, name, c] {
            m_watches.push_back({name, c});
            return true;
        });
    }
    // A mark of the frame now ending.
    void MarkNow(const std::string& name) { m_marks.push_back({m_frame + 1, name}); }
    void Mark(const std::string& name) {
        Then([this, name] {
            // The driver looks at the end of a frame: what it saw is what the next one
            // begins with, where the replay looks.
            m_marks.push_back({m_frame + 1, name});
            return true;
        });
    }
    // Walks the leader onto the cell along a shortest way with the fewest turns, around
    // whoever stands in it (his followers he passes). Each straight stretch is one arrow held
    // until the leader stands on its last cell. The leader moves half a cell a frame, so an
    // arrow held the fewest frames a person holds one (kMinHold) carries him a cell and a
    // half: a stretch of one cell (or the half cell left after a walk broken off) is walked
    // with the opposite arrow held too for its first kMinHold frames, which keeps him where he
    // stands (the two steps cancel), and then alone until he is on the cell.
    void Walk(POINT cell) {
        Walk([cell] { return cell; });
    }
    void Walk(std::function<POINT()> where) {
        Then([this, where, st = Stride{}]() mutable {
            const POINT cell = where();
            if (!road::Walking()) return false;
            const POINT p = g_pScene->GetRole(0)->GetPixelPos();
            if (st.key != 0 && !StrideDone(st, p)) return false;
            if (p.x == cell.x * 16 && p.y == cell.y * 16) return true;
            st = PlanStride(p, cell);
            if (st.key == 0) return false;  // no way now: someone stands in it
            m_keys.Hold(st.key);
            if (st.against != 0) Tap(st.against, kMinHold);
            return false;
        });
    }
    // Turns the leader with the arrow (a step into someone is refused), then lets it go.
    void Face(int vk) {
        Face([vk] { return vk; });
    }
    void Face(std::function<int()> arrow) {
        Then([this, arrow] {
            const int vk = arrow();
            const int dir = vk == VK_UP ? ROLE_DIR_UP : vk == VK_DOWN ? ROLE_DIR_DOWN : vk == VK_LEFT ? ROLE_DIR_LEFT : ROLE_DIR_RIGHT;
            if (g_pScene->GetRole(0)->GetDirection() != dir || m_keys.HeldFor() < kMinHold) {
                m_keys.Hold(vk);
                return false;
            }
            m_keys.Hold(0);
            return true;
        });
        Wait(3);
    }
    // Holds the arrow until the condition holds, then lets it go.
    void HoldUntil(int vk, std::function<bool()> c) {
        Then([this, vk, c] {
            if (c() && (m_keys.Held() == 0 || m_keys.HeldFor() >= kMinHold)) {
                m_keys.Hold(0);
                return true;
            }
            m_keys.Hold(vk);
            return false;
        });
    }
    // Space on every finished page of a dialogue, and now and then while a script waits
    // with no menu open, until the condition holds.
    void Talk(std::function<bool()> c, bool onlyPages = false) {
        Then([this, c, onlyPages, last = uint64_t(0)]() mutable {
            if (c() && KeysFree()) return true;
            if (!road::InScene() || !KeysFree() || m_frame < last + 8) return false;
            CDialog& box = g_pScene->GetDialog();
            const bool page = box.IsVisible() && box.GetState() == CDialog::SHOWING && box.GetSubState() == CDialog::PAGE_COMPLETE;
            const bool waiting =
                !onlyPages && !box.IsVisible() && g_pScene->GetScript().IsRunning() && road::Menu() == MENU_STATE_NONE;
            if (page || waiting) {
                Tap(VK_SPACE);
                last = m_frame;
            }
            return false;
        });
    }
    // Holds the arrow toward the place until the world map's cursor rests on it and its name
    // shows, then lets go.
    void Steer(int place) {
        Then([this, place] {
            CWorldMap* wm = g_pScene->GetWorldMap();
            if (wm == nullptr || !road::OnWorldMap()) return false;
            const bool young = m_keys.Held() != 0 && m_keys.HeldFor() < kMinHold;
            if (wm->GetSelected() == place && wm->IsNameShown()) {
                if (young) return false;
                m_keys.Hold(0);
                return true;
            }
            if (young) return false;
            const POINT c = wm->GetCursor();
            const POINT goal{wm->GetPoint(place).x, wm->GetPoint(place).y};
            const int dx = goal.x - c.x, dy = goal.y - c.y;
            m_keys.Hold(std::abs(dx) >= std::abs(dy) ? (dx > 0 ? VK_RIGHT : VK_LEFT) : (dy > 0 ? VK_DOWN : VK_UP));
            return false;
        });
    }

    // Presses Up or Down, a few frames apart, until `offset` says the cursor is on its row
    // (0), then Enter. `offset` gives -1 or 1 for the way to go, or kNotYet while the list is
    // not there.
    static constexpr int kNotYet = 99;
    void Seek(std::function<int()> offset) { Seek(VK_UP, VK_DOWN, std::move(offset)); }
    // The same with other keys for the two ways.
    void Seek(int less, int more, std::function<int()> offset) {
        Then([this, less, more, offset, last = uint64_t(0)]() mutable {
            if (!KeysFree() || m_frame < last + 4) return false;
            const int o = offset();
            if (o == kNotYet) return false;
            last = m_frame;
            Tap(o == 0 ? VK_RETURN : o < 0 ? less : more);
            return o == 0;
        });
        Until([this] { return KeysFree(); });
        Wait(6);
    }
    void Quit() {
        Then([] {
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            return true;
        });
    }

    // Where the game stood when the driver gave up.
    std::string Stuck() const { return m_stuck; }

    bool Encounter() const { return m_encounter; }
    // From here on a battle belongs to the road (or, off, it is an encounter to avoid).
    void Fight(bool on) {
        Then([this, on] {
            m_fight = on;
            return true;
        });
    }
    // Walks the leader to and fro over four cells of its row until a battle begins.
    void Roam() {
        Then([this, from = -1]() mutable {
            if (road::Menu() == MENU_STATE_COMBAT) {
                // The arrow that met the battle comes up once it has been down a person's
                // shortest press.
                if (m_keys.Held() != 0 && m_keys.HeldFor() < kMinHold) return false;
                m_keys.Hold(0);
                return true;
            }
            if (!road::Walking()) return false;
            const POINT p = g_pScene->GetRole(0)->GetPixelPos();
            if (from < 0) from = p.x;
            if (p.x % 16 == 0) {
                if (p.x >= from + 4 * 16)
                    m_keys.Hold(VK_LEFT);
                else if (p.x <= from || m_keys.Held() == 0)
                    m_keys.Hold(VK_RIGHT);
                else
                    m_keys.Hold(m_keys.Held());
            } else if (m_keys.Held() == 0) {
                m_keys.Hold(VK_RIGHT);  // the step the arrow held through the map change began
            }
            return false;
        });
    }
    uint64_t Frame() const { return m_frame; }
    // Gives the road up as if an encounter had crossed it: it is played again from the
    // next seed.
    void GiveUp() {
        m_encounter = true;
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    }

    void OnFrame(uint64_t frame) {
        m_frame = frame;
        for (auto r = m_releases.begin(); r != m_releases.end();) {
            if (r->first > frame) {
                ++r;
                continue;
            }
            hl::InjectKeyUp(r->second);
            r = m_releases.erase(r);
        }
        // A random battle: these roads stay clear of them, this one is played again.
        if (road::InScene() && road::Menu() == MENU_STATE_COMBAT && !m_encounter && !m_fight) {
            m_encounter = true;
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        }
        if (m_encounter) return;
        if (frame > kMaxFrames) {
            if (m_stuck.empty()) {
                m_stuck = "map " + road::Map() + " walking " + std::to_string(road::Walking()) + " menu " + std::to_string(road::Menu());
                if (road::InScene())
                    m_stuck += " switch " + std::to_string(g_pScene->GetSwitch().IsRunning()) + " state " +
                               std::to_string(g_pScene->GetState().GetState()) + " flip " + std::to_string(g_bFlipEnable);
                if (g_GameMenu != nullptr && g_GameMenu->GetSystemMenu() != nullptr)
                    m_stuck += " page " + std::to_string(g_GameMenu->GetSystemMenu()->GetLastID());
                if (road::InScene()) {
                    const POINT c = g_pScene->GetRoleCell(0), p = g_pScene->GetRole(0)->GetPixelPos();
                    m_stuck += " cell " + std::to_string(c.x) + "," + std::to_string(c.y) + " pixel " + std::to_string(p.x) + "," +
                               std::to_string(p.y) + " script " + std::to_string(g_pScene->GetScript().IsRunning()) + " dialog " +
                               std::to_string(g_pScene->GetDialog().IsVisible());
                    const int elder = g_pScene->FindRoleIndex(201);
                    if (elder >= 0)
                        m_stuck += " elder " + std::to_string(g_pScene->GetRoleCell(elder).x) + "," +
                                   std::to_string(g_pScene->GetRoleCell(elder).y);
                }
            }
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            return;
        }
        for (auto w = m_watches.begin(); w != m_watches.end();) {
            if (!w->second()) {
                ++w;
                continue;
            }
            MarkNow(w->first);
            w = m_watches.erase(w);
        }
        if (m_next < m_steps.size() && m_steps[m_next]()) ++m_next;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    // The watches that never saw their moment, by name.
    std::string Unfired() const {
        std::string names;
        for (const auto& w : m_watches) names += " " + w.first;
        return names;
    }
    size_t Reached() const { return m_next; }
    const std::vector<std::pair<uint64_t, std::string>>& Marks() const { return m_marks; }

private:
    // An arrow held toward the pixel point `goal`, the opposite arrow (`against`, 0 for none)
    // with it for its first frames.
    struct Stride {
        int key = 0, against = 0;
        POINT goal{0, 0}, last{-1, -1};
        int still = 0;  // frames the leader has not moved since the opposite arrow came up
    };
    static int ArrowOf(POINT step) {
        return step.x > 0 ? VK_RIGHT : step.x < 0 ? VK_LEFT : step.y > 0 ? VK_DOWN : VK_UP;
    }
    static int Opposite(int vk) {
        return vk == VK_LEFT ? VK_RIGHT : vk == VK_RIGHT ? VK_LEFT : vk == VK_UP ? VK_DOWN : VK_UP;
    }
    // The next stride from the pixel point toward the cell's corner: back onto a whole cell
    // when a walk broken off left the leader between two, else the first straight stretch of
    // the way. No key when there is no way.
    static Stride PlanStride(POINT p, POINT cell) {
        Stride st;
        if (p.x % 16 != 0 || p.y % 16 != 0) {
            // Half a cell on: on to the cell on the target's side when the leader may stand
            // there, else back.
            const bool alongX = p.x % 16 != 0;
            const int at = alongX ? p.x : p.y, target = (alongX ? cell.x : cell.y) * 16;
            const int ahead = at + 8, behind = at - 8;
            int to = target > at ? ahead : behind;
            const POINT here = g_pScene->GetRoleCell(0);
            const POINT onto = alongX ? POINT{to / 16, p.y / 16} : POINT{p.x / 16, to / 16};
            if ((onto.x != here.x || onto.y != here.y) && !testsupport::Passable(here, onto, true)) to = to == ahead ? behind : ahead;
            const POINT step = alongX ? POINT{to > at ? 1 : -1, 0} : POINT{0, to > at ? 1 : -1};
            st.key = ArrowOf(step);
            st.goal = alongX ? POINT{to, p.y} : POINT{p.x, to};
        } else {
            const POINT at{p.x / 16, p.y / 16};
            testsupport::Stretch run = testsupport::FirstStretch(at, cell, false);
            if (run.cells == 0) run = testsupport::FirstStretch(at, cell, true);
            if (run.cells == 0) return st;
            st.key = ArrowOf(run.step);
            st.goal = POINT{p.x + run.step.x * 16 * run.cells, p.y + run.step.y * 16 * run.cells};
        }
        // Two frames' walk or less: the opposite arrow holds him back for its first frames.
        if (std::abs(st.goal.x - p.x) + std::abs(st.goal.y - p.y) < 8 * static_cast<int>(kMinHold)) st.against = Opposite(st.key);
        return st;
    }
    // Whether the stride is over: the leader on its goal (the arrow let go), or held back
    // for a while by someone who stepped into his way (let go to plan anew).
    bool StrideDone(Stride& st, POINT p) {
        if (p.x == st.goal.x && p.y == st.goal.y) {
            m_keys.Hold(0);
            st.key = 0;
            return true;
        }
        if (!KeysFree()) return false;  // the opposite arrow is still down
        st.still = p.x == st.last.x && p.y == st.last.y ? st.still + 1 : 0;
        st.last = p;
        if (st.still < 12) {
            m_keys.Hold(st.key);
            return false;
        }
        m_keys.Hold(0);
        st.key = 0;
        return true;
    }

    static constexpr uint64_t kMaxFrames = 30000;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    uint64_t m_frame = 0;
    std::string m_stuck;
    bool m_encounter = false, m_fight = false;
    testsupport::Keys m_keys;
    std::function<int()> m_tapFrames = [] { return 4; };
    std::vector<std::pair<uint64_t, int>> m_releases;  // when each key pressed comes up
    uint64_t m_keysFreeAt = 0;
    std::vector<std::pair<uint64_t, std::string>> m_marks;
    std::vector<std::pair<std::string, std::function<bool()>>> m_watches;
};

// The village and the field, cell by cell (see the maps' descriptions).
constexpr POINT kElderFront{31, 17}, kWellFront{16, 26}, kBoardFront{18, 21}, kSmithFront{26, 34}, kGrocerFront{35, 34},
    kJadeFront{27, 37},
    kInnFront{35, 38}, kEastGate{58, 22}, kFieldEntry{4, 44};
// The harbour: the captain, the cook and the fisherman, each talked to from the cell below;
// the end of the west pier, where the fisherman's net lies in the water below.
constexpr POINT kCaptainFront{31, 24}, kCookFront{8, 20}, kFisherFront{14, 23}, kPierEnd{10, 30};
// The ruins: the chest, talked to from the cell below; the corridor's last cell below the
// hall's threshold.
constexpr POINT kChestFront{9, 16}, kThresholdFront{19, 10};

// Roles by id: the hero, the elder, the captain's grandson, the cave lord on the map and in
// his battle.
constexpr int kHero = 1, kElder = 201, kGrandson = 212, kBoss = 220, kHeroInBattle = 10, kCompanionInBattle = 20,
              kBeastInBattle = 10490, kBossInBattle = 4010, kHerb = 80108, kFireball = 50101;

// A dialogue box shows a whole page.
bool PageShown() {
    if (!road::InScene()) return false;
    CDialog& box = g_pScene->GetDialog();
    return box.IsVisible() && box.GetState() == CDialog::SHOWING && box.GetSubState() == CDialog::PAGE_COMPLETE;
}

// The way from the list's cursor to the row: -1 up, 1 down, 0 there.
int Towards(const CBasicList* list, int row) {
    const int at = list->GetTop() + list->GetCursor();
    return at == row ? 0 : at < row ? 1 : -1;
}

// How the party fights: every turn attacks; the cave lord beaten (the hero takes his beast
// form at his first turn, the companion casts her fireball, a herb goes to a member who has
// lost 50 HP or more, once; every other turn attacks the first standing enemy); every turn
// defends.
enum class Plan { kAttack, kWin, kDefend };

// The battle played with the keys, a few frames between them, until its end dialog has
// been closed.
void Battle(Driver& d, Plan plan) {
    const bool boss = plan != Plan::kAttack, win = plan == Plan::kWin;
    struct State {
        uint64_t last = 0, spoken = 0;
        // The item or magic chosen from the list; whether a target was chosen (the level
        // stays until the lists have closed).
        std::string item;
        bool beast = false, herb = false, ended = false, chosen = false;
        int herbTarget = 0, herbHP = 0;
    };
    auto st = std::make_shared<State>();
    // Marks taken along: the hero's beast form, the herb's HP.
    if (!boss) d.Watch("field-battle", [] {
        for (int i = 0; BattleScreen() != nullptr && i < COMBAT_ENEMY_PICTURES; ++i)
            if (CCombatRole* e = BattleScreen()->GetEnemyPic(i); e != nullptr && e->GetId() > 0) return true;
        return false;
    });
    if (boss) d.Watch("boss-speaks", [] {
        if (BattleScreen() == nullptr || BattleScreen()->GetSpeaker() != kBossInBattle) return false;
        CTalkDialog* speech = BattleScreen()->GetSpeech();
        return speech->GetChosenBubble()->GetState() == UIDS_OPEN && speech->GetLength() > 0 && speech->GetIndex() >= speech->GetLength();
    });
    if (win) {
        d.Watch("beast", [] { return BattleScreen() != nullptr && PartyFighter(kBeastInBattle) != nullptr; });
        d.Watch("herb-healed", [st] {
            CCombatRole* r = st->herb && BattleScreen() != nullptr ? PartyFighter(st->herbTarget) : nullptr;
            return r != nullptr && r->GetHP() > st->herbHP;
        });
    }
    d.Watch(boss ? "battle-end" : "field-battle-end",
            [] { return BattleScreen() != nullptr && BattleScreen()->GetEndDialog()->GetState() == UIDS_OPEN; });
    d.Then([&d, st, plan, win] {
        CCombatUI* ui = BattleScreen();
        if (ui == nullptr || road::Menu() != MENU_STATE_COMBAT) return st->ended;
        if (!d.KeysFree() || d.Frame() < st->last + 5) return false;
        auto press = [&](int vk) {
            d.Tap(vk);
            st->last = d.Frame();
            return false;
        };
        if (ui->GetEndDialog()->GetState() == UIDS_OPEN) {
            // Not the end the road wants (a random battle whose enemies came too many, the cave
            // lord beaten or not as planned): another seed plays it otherwise.
            if ((g_pCombat->GetResult() == COMBAT_RESULT_WON) != (plan != Plan::kDefend)) {
                d.GiveUp();
                return false;
            }
            st->ended = true;
            return d.Frame() < st->last + 30 ? false : press(VK_RETURN);
        }
        // A speech bubble waits for a key once its words are out.
        CTalkDialog* speech = ui->GetSpeech();
        if (ui->GetSpeaker() > 0 && speech->GetChosenBubble()->GetState() == UIDS_OPEN && speech->GetIndex() >= speech->GetLength()) {
            if (st->spoken == 0) st->spoken = d.Frame();
            return d.Frame() < st->spoken + 40 ? false : press(VK_RETURN);
        }
        st->spoken = 0;
        CCombatMenu* m = ui->GetMenu();
        CCombatRole* actor = g_pCombat != nullptr ? g_pCombat->GetCurrent() : nullptr;
        if (actor == nullptr) return false;
        switch (m->GetLevel()) {
            case COMBAT_COMMAND_LIST_ID: {
                st->chosen = false;
                if (m->GetCommandList()->GetDialog()->GetState() != UIDS_OPEN) return false;
                int entry = COMBAT_CMD_ATTACK;
                st->item.clear();
                if (plan == Plan::kDefend) {
                    entry = COMBAT_CMD_DEFEND;
                } else if (plan == Plan::kAttack) {
                    entry = COMBAT_CMD_ATTACK;
                } else if (!st->beast && actor->GetId() == kHeroInBattle && actor->GetRage() == actor->GetMaxRage()) {
                    entry = COMBAT_CMD_BEAST;
                } else if (!st->herb && g_pScene->GetParty().CountItem(kHerb) > 0) {
                    for (int i = 0; i < COMBAT_PARTY_PANELS; ++i)
                        if (CCombatRole* r = ui->GetRolePic(i); r != nullptr && r->GetId() > 0 && r->GetHP() > 0 &&
                                                                r->GetMaxHP() - r->GetHP() >= 50) {
                            entry = COMBAT_CMD_ITEM;
                            st->item = "止血草";
                            st->herbTarget = r->GetId();
                            break;
                        }
                }
                if (win && entry == COMBAT_CMD_ATTACK && actor->GetId() == kCompanionInBattle &&
                    g_pScene->GetParty().CountItem(kFireball) > 0) {
                    entry = COMBAT_CMD_MAGIC;
                    st->item = "火球术";
                }
                const int o = Towards(m->GetCommandList(), entry);
                if (o == 0 && entry == COMBAT_CMD_BEAST) st->beast = true;
                return press(o == 0 ? VK_RETURN : o < 0 ? VK_UP : VK_DOWN);
            }
            case COMBAT_ITEM_LIST_ID: {
                CColumnList* list = m->GetItemList();
                for (int i = 0; i < list->GetCount(); ++i)
                    if (const char* cell = list->GetCell(i - list->GetTop(), 0); cell != nullptr && st->item == cell) {
                        const int o = Towards(list, i);
                        return press(o == 0 ? VK_RETURN : o < 0 ? VK_UP : VK_DOWN);
                    }
                return press(VK_ESCAPE);
            }
            case COMBAT_LEVEL_ITEM_TARGET: {
                if (st->chosen) return false;
                if (m->GetTarget() != st->herbTarget) return press(VK_RIGHT);
                st->herbHP = PartyFighter(st->herbTarget)->GetHP();
                st->herb = st->chosen = true;
                d.MarkNow("herb-aimed");
                return press(VK_RETURN);
            }
            case COMBAT_LEVEL_ATTACK_TARGET:
                if (st->chosen) return false;
                st->chosen = true;
                return press(VK_RETURN);
            default: st->chosen = false; return false;
        }
    });
}

// Talks to the role wherever it stands: from the first free cell beside it (below, left,
// right, above), reading each page, until the condition holds.
void TalkTo(Driver& d, int id, std::function<bool()> until) {
    struct Side {
        POINT front;
        int arrow;
    };
    auto side = std::make_shared<Side>();
    d.Then([side, id] {
        CScene& s = *g_pScene;
        const POINT r = s.GetRoleCell(s.FindRoleIndex(id));
        const Side sides[] = {{{r.x, r.y + 1}, VK_UP}, {{r.x - 1, r.y}, VK_RIGHT}, {{r.x + 1, r.y}, VK_LEFT}, {{r.x, r.y - 1}, VK_DOWN}};
        for (const Side& c : sides) {
            const MAP_Cell* cell = s.GetCell(c.front.x, c.front.y);
            if (cell->nObject == -1 && (cell->nOccupant == -1 || cell->nOccupant == 0) && cell->nLevel < 10) {
                *side = c;
                return true;
            }
        }
        return false;
    });
    d.Walk([side] { return side->front; });
    d.Face([side] { return side->arrow; });
    d.Press(VK_SPACE);
    d.Talk(std::move(until), true);
}

// Talks to whoever stands above the cell, reading each page, until the condition holds.
void TalkUp(Driver& d, POINT front, std::function<bool()> until) {
    d.Walk(front);
    d.Face(VK_UP);
    d.Press(VK_SPACE);
    d.Talk(std::move(until), true);
}

CSystemMenu* SysMenu() { return g_GameMenu->GetSystemMenu(); }


// The system menu's main list: the row chosen.
void MenuRow(Driver& d, int row) {
    d.Seek([row] { return road::SystemMenuOn(SYS_MAIN_LIST_ID) ? Towards(SysMenu()->GetMainList(), row) : Driver::kNotYet; });
}

// The system menu's item page: the row that names the item chosen.
void PickItem(Driver& d, std::string name) {
    d.Seek([name] {
        if (!road::SystemMenuOn(SYS_ITEM_PAGE_ID)) return Driver::kNotYet;
        CColumnList* page = SysMenu()->GetItemPage();
        for (int i = 0; i < page->GetCount(); ++i) {
            const char* cell = page->GetCell(i - page->GetTop(), 0);
            if (cell != nullptr && name == cell) return Towards(page, i);
        }
        return Driver::kNotYet;
    });
}

// The try-mixing page: the button chosen (Down moves the focus round).
void MixButton(Driver& d, int button) {
    d.Seek([button] {
        if (!road::SystemMenuOn(SYS_MIX_PAGE_ID)) return Driver::kNotYet;
        return SysMenu()->GetMixFocus() == button ? 0 : 1;
    });
}

// From the main list, the status (or equipment) page of the hero.
void HeroPage(Driver& d, int row, int page) {
    MenuRow(d, row);
    d.Until([] { return road::SystemMenuOn(SYS_PANELS_ID); });
    d.Wait(5);
    d.Press(VK_RETURN);  // the first panel: the hero
    d.Until([page] { return road::SystemMenuOn(page); });
    d.Wait(15);
}

// Holds the arrow until the world map opens, and lets its opening play.
void OntoTheWorldMap(Driver& d, int arrow) {
    d.HoldUntil(arrow, road::OnWorldMap);
    d.Wait(40);
}

// The world map's cursor onto the place, Space, and the walk over the roads to its map.
void Travel(Driver& d, int place, std::string map) {
    d.Steer(place);
    d.Press(VK_SPACE);
    d.Until([map] { return road::Map() == map && road::Walking(); });
    d.Wait(5);
}

void NewGame(Driver& d) {
    d.Wait(45);
    d.Press(VK_ESCAPE);  // the intro
    d.Until(road::StartMenu);
    d.Wait(20);
    d.Mark("title");
    d.Press(VK_RETURN);  // New Game
    d.Until(road::Walking);
    d.Wait(5);
    d.Mark("village");
}

void ToTheField(Driver& d) {
    d.Walk(kEastGate);
    d.HoldUntil(VK_RIGHT, [] { return road::Map() == "Map\\Field.map"; });
    d.Until(road::Walking);
    d.Wait(5);
    d.Mark("field");
}

void InnSave(Driver& d, int slotDowns) {
    d.Walk(kInnFront);
    d.Face(VK_LEFT);
    d.Press(VK_SPACE);
    d.Talk([] { return road::Menu() == MENU_STATE_HOTEL && road::HotelList() == HOTEL_LIST_ID; });
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // save
    d.Until([] { return road::HotelList() == SAVE_LIST_ID; });
    d.Wait(20);
    d.Mark("slots");
    for (int i = 0; i < slotDowns; ++i) d.Press(VK_DOWN);
    d.Press(VK_RETURN);
    d.Until([] { return road::HotelList() == HOTEL_LIST_ID; });
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // leave
    d.Talk(road::Walking);
    d.Wait(5);
}

// The first chapter: the elder's question answered at the board (after resting at the well
// first, when `well`), the elder again and the film between the chapters.
void ChapterOne(Driver& d, bool well) {
    NewGame(d);
    d.Watch("elder-bubble", [] { return PageShown() && Emotion(kElder) > 0; });
    TalkUp(d, kElderFront, [] { return road::Flag("ElderMet") == 1 && road::Walking(); });
    d.Mark("elder");
    if (well) {
        TalkUp(d, kWellFront, [] { return road::Flag("Answer") == 2 && road::Walking(); });
        d.Mark("well");
    }
    TalkUp(d, kBoardFront, [] { return road::Flag("BoardRead") == 1 && road::Flag("Answer") == 1 && road::Walking(); });
    d.Mark("board");
    // A second into the film.
    d.Watch("film", [frames = 0]() mutable {
        frames = g_ScriptCmdTable.GetVideo() != 0 ? frames + 1 : 0;
        return frames >= 30;
    });
    // The elder again: the board's branch, the moonstone, the film between the chapters.
    TalkTo(d, kElder, [] { return road::Flag("Chapter") == 2 && road::Walking(); });
    d.Wait(5);
    d.Mark("chapter2");
}

// Out of a map by its exit onto the world map, and over its roads to the place's map.
void Journey(Driver& d, POINT exit, int arrow, int place, const std::string& map, const std::string& mark) {
    d.Walk(exit);
    OntoTheWorldMap(d, arrow);
    Travel(d, place, map);
    d.Mark(mark);
}

// Out of the village's south exit, over the world map to the harbour, and the captain whose
// grandson walks up the pier by script and joins.
void ToTheHarbour(Driver& d) {
    Journey(d, {30, 43}, VK_DOWN, 5, "Map\\Harbour.map", "harbour");
    d.Watch("pier", [] {
        const int hai = road::InScene() ? g_pScene->FindRoleIndex(kGrandson) : -1;
        return hai >= 0 && g_pScene->GetRole(hai)->GetPixelPos().y % 16 != 0 && g_pScene->GetFocus() == 0;
    });
    TalkUp(d, kCaptainFront, [] { return g_pScene->GetParty().GetMemberCount() == 3 && road::Walking(); });
    d.Wait(5);
    d.Mark("joined");
}

// Out of the harbour's north exit and over the world map to the ruins.
void ToTheRuins(Driver& d) { Journey(d, {23, 2}, VK_UP, 4, "Map\\Ruins.map", "ruins"); }

// Up the corridor onto the hall's threshold, the cave lord's words, and his battle played
// (won or lost) to its end dialog's close.
void TheBoss(Driver& d, bool win) {
    d.Walk(kThresholdFront);
    d.Wait(5);
    d.Mark("threshold");
    d.Fight(true);
    d.Watch("boss-shouts", [] {
        return PageShown() && Emotion(kBoss) > 0 && Emotion(kHero) > 0;
    });
    d.HoldUntil(VK_UP, [] { return road::InScene() && g_pScene->GetScript().IsRunning(); });
    d.Talk([] { return road::Menu() == MENU_STATE_COMBAT; }, true);
    Battle(d, win ? Plan::kWin : Plan::kDefend);
}

// The end screen, which stays until a key is pressed on it, and Enter back to the start menu.
void TheEnd(Driver& d) {
    d.Then([shown = 0]() mutable {
        shown = road::InScene() && g_pScene->GetState().GetState() == CSceneState::ENDING ? shown + 1 : 0;
        return shown > 30;
    });
    d.Mark("the-end");
    d.Press(VK_RETURN);
    d.Until(road::StartMenu);
    d.Wait(20);
    d.Mark("title-end");
}

// The road from the title over every chapter to the ending, with the save in slot 2 and its
// load on the way.
void Road(Driver& d) {
    ChapterOne(d, true);

    d.Walk(kSmithFront);
    d.Face(VK_DOWN);
    d.Press(VK_SPACE);
    d.Until([] { return road::Menu() == MENU_STATE_WEAPON_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Press(VK_RETURN);  // buy
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // the bronze sword
    d.Press(VK_ESCAPE);
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // sell: the wooden sword is the first row
    d.Press(VK_RETURN);
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);
    d.Mark("smith");

    d.Walk(kGrocerFront);
    d.Face(VK_DOWN);
    d.Press(VK_SPACE);
    d.Until([] { return road::Menu() == MENU_STATE_FOOD_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Press(VK_RETURN);  // buy: rice is the first row
    d.Press(VK_RETURN);
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);
    d.Mark("grocer");

    // The jade cutter's stock, too dear for now.
    d.Walk(kJadeFront);
    d.Face(VK_DOWN);
    d.Press(VK_SPACE);
    d.Until([] { return road::Menu() == MENU_STATE_JADE_SHOP && g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID; });
    d.Press(VK_RETURN);  // buy
    d.Until([] { return g_GameMenu->GetSaleMenu()->GetLastID() == SALE_ITEM_LIST_ID; });
    d.Wait(10);
    d.Mark("jade");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);

    ToTheField(d);
    // A random battle, won by attacking; then back to the entry and down the field's path.
    d.Fight(true);
    d.Roam();
    Battle(d, Plan::kAttack);
    d.Until(road::Walking);
    d.Wait(5);
    d.Mark("field-won");
    d.Fight(false);
    d.Walk(kFieldEntry);
    OntoTheWorldMap(d, VK_DOWN);  // the field's path
    d.Mark("worldmap");
    Travel(d, 1, "Map\\Village.map");
    d.Mark("back");

    // The inn's rest after the battle.
    d.Walk(kInnFront);
    d.Face(VK_LEFT);
    d.Press(VK_SPACE);
    d.Talk([] { return road::Menu() == MENU_STATE_HOTEL && road::HotelList() == HOTEL_LIST_ID; });
    d.Press(VK_RETURN);  // rest
    d.Until([] { return road::HotelList() == HOTEL_PROMPT_ID; });
    d.Press(VK_RETURN);  // agreed
    d.Talk(road::Walking);
    d.Wait(5);
    d.Mark("inn");

    InnSave(d, 1);
    d.Mark("saved");

    // Back to the title through the system menu's last row and its question, and slot 2
    // from the Load list.
    d.Press(VK_ESCAPE);
    d.Until([] { return road::SystemMenuOn(SYS_MAIN_LIST_ID); });
    for (int i = 0; i < 7; ++i) d.Press(VK_DOWN);
    d.Press(VK_RETURN);
    // A key pressed while the question still opens answers nothing.
    d.Until([] { return road::SystemMenuOn(SYS_QUESTION_ID) && g_GameMenu->GetSystemMenu()->GetQuestion()->GetState() == UIDS_OPEN; });
    d.Press(VK_RETURN);
    d.Until(road::TitleMenu);
    d.Wait(30);
    d.Mark("title-again");
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // Load
    d.Wait(45);
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // slot 2
    d.Until(road::Walking);
    d.Wait(5);
    d.Mark("loaded");

    ToTheHarbour(d);
    TalkUp(d, kCookFront, [] { return g_pScene->GetParty().CountItem(80104) >= 3 && road::Walking(); });
    TalkUp(d, kFisherFront, [] { return road::Flag("NetAsked") == 1 && road::Walking(); });
    d.Wait(5);
    d.Mark("errands");
    // His net, from the end of the west pier looking down, and back to him.
    d.Walk(kPierEnd);
    d.Face(VK_DOWN);
    d.Press(VK_SPACE);
    d.Talk([] { return road::Flag("NetFound") == 1 && road::Walking(); }, true);
    d.Wait(5);
    d.Mark("net");
    TalkUp(d, kFisherFront, [] { return road::Flag("NetBack") == 1 && road::Walking(); });
    d.Wait(5);
    d.Mark("net-back");

    // The system menu's quest log.
    d.Press(VK_ESCAPE);
    d.Until([] { return road::SystemMenuOn(SYS_MAIN_LIST_ID); });
    d.Wait(20);
    for (int i = 0; i < 6; ++i) d.Press(VK_DOWN);
    d.Press(VK_RETURN);  // missions
    d.Until([] { return road::SystemMenuOn(SYS_MISSION_PAGE_ID); });
    d.Wait(20);
    d.Mark("questlog");
    d.Press(VK_ESCAPE);

    // Cooking: the known recipe, then the mushrooms on the grill.
    MenuRow(d, SYS_ROW_COOKING);
    d.Until([] { return road::SystemMenuOn(SYS_RECIPE_PAGE_ID); });
    d.Wait(15);
    d.Mark("recipes");
    d.Press(VK_RETURN);  // the first row: try mixing
    d.Until([] { return road::SystemMenuOn(SYS_MIX_PAGE_ID); });
    d.Wait(15);
    MixButton(d, 0);
    PickItem(d, "野菇");
    MixButton(d, 2);
    PickItem(d, "烤架");
    MixButton(d, 3);
    d.Until([] { return SysMenu()->IsResultShown() != FALSE; });
    d.Wait(15);
    d.Mark("mixed");
    d.Press(VK_ESCAPE);  // the result box
    d.Press(VK_ESCAPE);  // back to the recipes
    d.Until([] { return road::SystemMenuOn(SYS_RECIPE_PAGE_ID); });
    d.Wait(15);
    d.Mark("recipe-found");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);

    ToTheRuins(d);
    TalkUp(d, kChestFront, [] { return road::Flag("ChestOpened") == 1 && road::Walking(); });
    d.Wait(5);
    d.Mark("chest");

    // The hero's figures, the armour put on, the figures again.
    d.Press(VK_ESCAPE);
    HeroPage(d, SYS_ROW_STATUS, SYS_STATUS_PAGE_ID);
    d.Mark("status");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    HeroPage(d, SYS_ROW_EQUIP, SYS_EQUIP_PAGE_ID);
    d.Seek([] { return road::SystemMenuOn(SYS_EQUIP_PAGE_ID) ? Towards(SysMenu()->GetEquipPage(), 1) : Driver::kNotYet; });
    PickItem(d, "玄铁甲");
    d.Wait(10);
    d.Mark("equipped");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    HeroPage(d, SYS_ROW_STATUS, SYS_STATUS_PAGE_ID);
    d.Mark("status-armour");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);

    TheBoss(d, true);
    d.Watch("seal", SealShown);
    d.Talk([] { return road::Flag("BossBeaten") == 1 && road::Walking(); });
    d.Wait(5);
    d.Mark("moonstone");

    // A herb for the most hurt member, out of battle.
    d.Press(VK_ESCAPE);
    MenuRow(d, SYS_ROW_FOOD);
    PickItem(d, "止血草");
    d.Seek(VK_LEFT, VK_RIGHT, [] {
        return road::SystemMenuOn(SYS_PANELS_ID) ? MostHurt() - SysMenu()->GetCurrentPanel() : Driver::kNotYet;
    });
    d.Wait(10);
    d.Mark("herb-eaten");
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Press(VK_ESCAPE);
    d.Until(road::Walking);
    d.Mark("herb-out");

    // Out of the ruins' south exit, over the world map home, and the elder.
    Journey(d, {19, 27}, VK_DOWN, 1, "Map\\Village.map", "home");
    TalkTo(d, kElder, [] { return road::Menu() == MENU_STATE_CREDITS; });
    d.Wait(60);
    d.Mark("credits-end");
    d.Press(VK_ESCAPE);
    TheEnd(d);

    // The start menu's credits.
    d.Press(VK_DOWN);
    d.Press(VK_DOWN);
    d.Press(VK_RETURN);
    d.Until(road::TitleCredits);
    d.Wait(60);
    d.Mark("credits-title");
    d.Press(VK_ESCAPE);
    d.Until([] { return !road::TitleCredits(); });
    d.Wait(10);
    d.Quit();
}

// The shortest road to the cave lord, who wins: the party only defends; the end screen.
void LostRoad(Driver& d) {
    ChapterOne(d, false);
    ToTheHarbour(d);
    ToTheRuins(d);
    TheBoss(d, false);
    TheEnd(d);
    d.Quit();
}

// The well's branch of the story, then a quick save on the field, a walk, and the quick load
// that brings the party back.
void QuickRoad(Driver& d) {
    NewGame(d);
    // The other branch of the elder's question: the well, then the elder again.
    TalkUp(d, kElderFront, [] { return road::Flag("ElderMet") == 1 && road::Walking(); });
    TalkUp(d, kWellFront, [] { return road::Flag("Answer") == 2 && road::Walking(); });
    TalkTo(d, kElder, [] { return road::Flag("Chapter") == 2 && road::Walking(); });
    d.Wait(5);
    d.Mark("well-branch");
    ToTheField(d);
    d.Walk({8, 44});
    d.Wait(5);
    d.Press(VK_F4, 60);
    d.Until(road::Walking);
    d.Mark("quicksaved");
    d.Walk({14, 44});
    d.Wait(5);
    d.Mark("walked");
    d.Press(VK_F5, 60);
    d.Until(road::Walking);
    d.Wait(5);
    d.Mark("quickloaded");
    d.Quit();
}

using PlaythroughRecord = testsupport::DemoCopyRun;

// Plays the road from the seed while recording; false when the walk met an encounter or the
// driver got stuck. Each key pressed is held for the frames `holds` gives.
bool RecordRoad(void (*road)(Driver&), uint64_t seed, const fs::path& out, std::string* why,
                std::function<int()> holds = [] { return 4; }) {
    testsupport::RestartGameRun();
    // Every road starts without saved games.
    fs::remove_all("Save");
    Driver d;
    d.HoldTapsFor(std::move(holds));
    road(d);
    hl::SetTime(seed);
    RandomSetSeed(static_cast<uint32_t>(seed));
    std::string error;
    if (!plat::rec::StartRecording(out.string(), &error)) {
        *why = error;
        return false;
    }
    // Once a frame, after its update and draw (the frame cap's sleep runs the timer): keys
    // pressed there are taken before the next frame, as a player's are.
    testsupport::Timeline t;
    uint64_t seen = 0;
    t.Every(5, [&] {
        const uint64_t frame = hl::LoopFrames();
        if (frame == seen) return;
        seen = frame;
        d.OnFrame(frame);
    });
    t.Start();
    testsupport::RunGame();
    t.Stop();
    plat::rec::StopRecording();
    if (d.Encounter() || hl::DebugOutput().find("battle not built") != std::string::npos) {
        *why = "an encounter";
        return false;
    }
    if (!d.Done()) {
        *why = "stopped at step " + std::to_string(d.Reached()) + " (" + d.Stuck() + ")";
        return false;
    }
    if (!d.Unfired().empty()) {
        *why = "never seen:" + d.Unfired();
        return false;
    }
    plat::rec::Recording r;
    if (!plat::rec::ReadFile(out.string(), &r, why)) return false;
    if (const std::string brief = testsupport::ShortPresses(r, Driver::kMinHold); !brief.empty()) {
        *why = "keys let go too soon: " + brief;
        return false;
    }
    // The marks go in before the frame's other lines: they look at the frame as it begins.
    for (const auto& [frame, name] : d.Marks()) {
        auto at = r.events.begin();
        while (at != r.events.end() && at->frame < frame) ++at;
        r.events.insert(at, plat::rec::Event{frame, plat::rec::Event::Kind::Mark, 0, name});
    }
    std::ofstream(out) << "# Written by tests/e2e/playthrough_record_test.cpp; see tests/e2e/data/README.md.\n"
                       << plat::rec::Format(r);
    return true;
}

// Plays a road from the first of `tries` seeds, `first` on, whose walk meets no encounter it
// does not want and whose battles end as planned; "" or why it failed.
std::string PlayRoad(void (*road)(Driver&), const fs::path& out, const std::function<int()>& holds, uint64_t first = 7001,
                     int tries = 30) {
    std::string why;
    // The field's encounters draw from a generator seeded by the calendar's second, whose
    // first numbers move little from one second to the next: the seeds (the clock at start)
    // lie 100 seconds apart.
    for (uint64_t seed = first; seed < first + static_cast<uint64_t>(tries) * 100000; seed += 100000) {
        if (RecordRoad(road, seed, out, &why, holds)) return {};
        std::fprintf(stderr, "%s from seed %llu: %s\n", out.filename().string().c_str(), static_cast<unsigned long long>(seed),
                     why.c_str());
        if (why != "an encounter") return why;
    }
    return tries == 1 ? why : "every seed met an encounter";
}

}  // namespace

// The whole road played live with every key pressed held for 3 to 10 frames (lengths drawn
// from a fixed seed), as different people hold them: each chapter still goes through, and the
// end screen stays until a key pressed on it.
TEST_F(PlaythroughRecord, TheWholeRoadWithEveryKeyHeldThreeToTenFrames) {
    std::mt19937 draw(37);
    std::uniform_int_distribution<int> frames(3, 10);
    // A seed the road with these holds is known to pass (no encounter off the planned one,
    // the field's battle won), as the recordings have theirs: the road is played once. A
    // change of the road or of the holds may need another; the first seeds from 7001 on, 100000
    // apart, each with the holds drawn afresh from 37, find it.
    constexpr uint64_t kSeed = 307001;
    EXPECT_EQ(PlayRoad(Road, "held.rec", [&] { return frames(draw); }, kSeed, 1), "") << "the road from seed " << kSeed;
}

TEST_F(PlaythroughRecord, DISABLED_WriteTheRoads) {
    const char* dir = std::getenv("KEL_ROAD_DIR");
    ASSERT_NE(dir, nullptr) << "KEL_ROAD_DIR names the folder to write into";
    struct Job {
        const char* file;
        void (*road)(Driver&);
    };
    const Job jobs[] = {{"playthrough.rec", Road}, {"bosslost.rec", LostRoad}, {"quicksave.rec", QuickRoad}};
    for (const Job& job : jobs) EXPECT_EQ(PlayRoad(job.road, fs::path(dir) / job.file, [] { return 4; }), "") << job.file;
}

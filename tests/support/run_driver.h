// A scripted player for the whole-game runs: steps run one after another, each once the one
// before reports itself done (the leader walked cell by cell with held arrows, menu keys,
// waits on the game's state), looked at every few milliseconds of the clock.
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/menuprompt.h"
#include "core/menustate.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/game_run.h"
#include "support/pack_picture.h"
#include "support/timeline.h"
#include "platform/files.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace testsupport {

// Walks the leader through cells one held arrow at a time, then runs the steps that follow,
// each once the one before has reported itself done.
class Driver {
public:
    using Step = std::function<bool()>;  // true: done, go on

    void Walk(std::vector<POINT> cells) {
        for (POINT c : cells) m_steps.push_back([this, c] { return WalkTo(c); });
    }
    // A key pressed once, then a few frames: the menus take one key a frame, Enter first.
    void Key(int vk) {
        m_steps.push_back([vk] {
            plat::headless::PressKey(vk);
            return true;
        });
        Pause(150);
    }
    // A key held as a person holds it: down for `frames` frames of the main loop (a person's
    // press lasts three or more), then up, then a few frames as Key.
    void Hold(int vk, uint64_t frames = 4) {
        m_steps.push_back([vk, frames, downAt = uint64_t(0), down = false]() mutable {
            if (!down) {
                plat::headless::InjectKeyDown(vk);
                downAt = plat::headless::LoopFrames();
                down = true;
                return false;
            }
            if (plat::headless::LoopFrames() < downAt + frames) return false;
            plat::headless::InjectKeyUp(vk);
            return true;
        });
        Pause(150);
    }
    // Waits until the condition holds.
    void Until(std::function<bool()> condition) { m_steps.push_back(std::move(condition)); }
    // Waits ms of the clock.
    void Pause(uint64_t ms) {
        m_steps.push_back([this, ms, start = uint64_t(0)]() mutable {
            if (start == 0) start = plat::headless::Now();
            return plat::headless::Now() >= start + ms;
        });
    }
    // Presses Space while the story script waits with no menu open (a dialogue on the
    // screen), until the condition holds.
    void SpaceThrough(std::function<bool()> condition) {
        m_steps.push_back([condition, last = uint64_t(0)]() mutable {
            if (condition()) return true;
            const uint64_t now = plat::headless::Now();
            if (g_pScene->GetScript().IsRunning() && g_MenuStatus.GetState() == MENU_STATE_NONE && now >= last + 300) {
                plat::headless::PressKey(VK_SPACE);
                last = now;
            }
            return false;
        });
    }
    void Do(std::function<void()> action) {
        m_steps.push_back([action] {
            action();
            return true;
        });
    }

    // One look at the game; call it every few milliseconds of the clock.
    void Tick() {
        if (m_next >= m_steps.size()) return;
        if (m_steps[m_next]()) ++m_next;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    size_t Reached() const { return m_next; }
    size_t Steps() const { return m_steps.size(); }

private:
    bool WalkTo(POINT target) {
        const POINT at = g_pScene->GetRoleCell(0);
        int want = -1;
        if (at.x > target.x) want = VK_LEFT;
        else if (at.x < target.x) want = VK_RIGHT;
        else if (at.y > target.y) want = VK_UP;
        else if (at.y < target.y) want = VK_DOWN;
        if (want != m_held) {
            if (m_held >= 0) plat::headless::InjectKeyUp(m_held);
            if (want >= 0) plat::headless::InjectKeyDown(want);
            m_held = want;
        }
        return want < 0;
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_held = -1;
};

inline int MenuState() { return g_MenuStatus.GetState(); }
inline bool Walking() {
    return g_pScene != nullptr && g_GameState->GetState() == CGameState::SCENE &&
           g_pScene->GetState().GetState() == CSceneState::MAP && MenuState() == MENU_STATE_NONE &&
           !g_pScene->GetScript().IsRunning();
}
inline CHumanQueue& Party() { return g_pScene->GetParty(); }
// The text of the notice while it stands open on the screen, else null.
inline const char* OpenNotice() {
    if (g_GameMenu == nullptr || MenuState() != MENU_STATE_NOTICE) return nullptr;
    CMenuPrompt* notice = g_GameMenu->GetNotice();
    return notice->Box().GetState() == UIDS_OPEN ? notice->GetText() : nullptr;
}

// A running game in words: what a load replaces (the map, where the party stands, each
// member's id, HP, MP, rage and worn ids, the money, the inventory, the quest log and the
// story flags), so a saved and a loaded moment compare as text.
inline std::string GameInWords() {
    CScene& s = *g_pScene;
    CHumanQueue& p = s.GetParty();
    std::string w = s.GetMap().szMapFile;
    for (int i = 0; i < p.GetMemberCount(); ++i) {
        const CRoleRecord& r = p.GetMember(i)->GetRecord();
        w += " member " + std::to_string(r.m_nId) + " at " + std::to_string(s.GetRoleCell(i).x) + "," +
             std::to_string(s.GetRoleCell(i).y) + " hp " + std::to_string(r.m_nHP) + "/" + std::to_string(r.m_nMaxHP) +
             " mp " + std::to_string(r.m_nMP) + " rage " + std::to_string(r.m_nRage) + " worn";
        for (int32_t id : r.m_nEquip) w += " " + std::to_string(id);
    }
    w += " money " + std::to_string(p.GetMoney()) + " items";
    const CItemList& items = p.GetInventory();
    for (int i = 0; i < items.GetCount(ITEM_CATEGORY_ALL); ++i) w += " " + std::to_string(items.Get(i, ITEM_CATEGORY_ALL)->nID);
    w += " quests";
    for (int i = 0; i < g_GameMission.GetCount(); ++i)
        w += " " + std::to_string(g_GameMission.GetAt(i)->nID) + ":" + std::to_string(g_GameMission.GetAt(i)->nState);
    w += " flags";
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (f.szName[0] != 0) w += std::string(" ") + f.szName + "=" + std::to_string(f.nValue);
    return w;
}

// On a map where the party stands: F4 held as a person holds it, the quick slot the game
// wrote checked as the load list checks a slot, the game then changed (the money, and the
// bag's first item taken out when it holds one) so that only a load brings back what was
// saved, then F5 held; `saved` and `loaded` are the game in words before F4 and after F5,
// `changed` after the change.
class QuickSaveRound {
public:
    // One look at the game; true once the round is over.
    bool Tick() {
        const uint64_t frames = plat::headless::LoopFrames();
        switch (m_step) {
            case 0:
                if (!Walking()) return false;
                saved = GameInWords();
                // The slot F4 writes is told from one an earlier save left.
                if (SlotWritten()) DeleteFile("Save\\SaveFile0");
                plat::FlushPathCache();
                Press(VK_F4);
                break;
            case 1:
            case 4:
                if (frames < m_downAt + 4) return false;
                plat::headless::InjectKeyUp(m_key);
                m_upAt = frames;
                break;
            // The game saves and loads on the key's release, inside one look at its queue
            // (the clock moves, the frames do not): a whole frame after the release, it has.
            case 2:
                if (frames < m_upAt + 2 || !Walking() || !SlotWritten()) return false;
                checked = g_pScene->CheckSave(0);
                Change();
                changed = GameInWords();
                break;
            case 3: Press(VK_F5); break;
            case 5:
                if (frames < m_upAt + 2 || !Walking()) return false;
                loaded = GameInWords();
                break;
            default: return true;
        }
        ++m_step;
        return false;
    }
    bool checked = false;
    std::string saved = "nothing saved", changed = "nothing changed", loaded = "nothing loaded";

private:
    static void Change() {
        CHumanQueue& party = Party();
        party.AddMoney(party.GetMoney() < 1000 ? 1000 : -1000);
        CItemList& bag = party.GetInventory();
        if (bag.GetCount(ITEM_CATEGORY_ALL) > 0) {
            const int id = bag.Get(0, ITEM_CATEGORY_ALL)->nID;
            party.RemoveItem(id, party.CountItem(id));
        }
    }
    void Press(int vk) {
        plat::headless::InjectKeyDown(vk);
        m_key = vk;
        m_downAt = plat::headless::LoopFrames();
    }
    static bool SlotWritten() { return GetFileAttributes("Save\\SaveFile0") != INVALID_FILE_ATTRIBUTES; }
    int m_step = 0, m_key = 0;
    uint64_t m_downAt = 0, m_upAt = 0;
};

// What the open notice shows, read from the front buffer: the box's place on the screen, the
// lines its text was laid out in, and the bands of screen rows ([top, bottom)) that hold
// pixels of the text's colour between the box's rounded corners.
struct DrawnNotice {
    RECT box{};
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> bands;
};
inline DrawnNotice ReadDrawnNotice() {
    DrawnNotice d;
    if (g_GameMenu == nullptr) return d;
    CMenuPrompt* notice = g_GameMenu->GetNotice();
    int w = 0, h = 0;
    notice->Box().GetSize(&w, &h);
    const POINT at = notice->Box().GetPosition();
    d.box = RECT{at.x, at.y, at.x + w, at.y + h};
    d.lines = notice->GetLines();
    // The text's colour, 0x53AFD8 (R 216, G 175, B 83), in the screen's 565 pixels.
    const uint16_t text = To565(216, 175, 83);
    std::vector<int> rows(size_t(std::max(0, h)), 0);
    ForFrontRect(at.x + 8, at.y, at.x + w - 8, at.y + h, [&](int, int y, uint16_t v) { rows[size_t(y - at.y)] += v == text; });
    for (int y = 0; y < h; ++y) {
        if (rows[size_t(y)] == 0) continue;
        if (!d.bands.empty() && d.bands.back().second == at.y + y)
            d.bands.back().second = at.y + y + 1;
        else
            d.bands.push_back({at.y + y, at.y + y + 1});
    }
    return d;
}
// Every line of the notice stands whole inside its box: one band of text rows for each line,
// in order, none of them reaching into the box's bottom edge.
inline void ExpectWholeNotice(const DrawnNotice& d) {
    ASSERT_FALSE(d.lines.empty());
    EXPECT_EQ(d.bands.size(), d.lines.size()) << "text rows on the screen against lines laid out";
    for (const auto& band : d.bands) {
        EXPECT_GT(band.first, d.box.top + 4) << "text in the box's top edge";
        EXPECT_LT(band.second, d.box.bottom - 4) << "text in the box's bottom edge";
    }
}

// The whole game from its entry: the intro skipped, New Game, then the driver's steps (looked
// at from 3.5 s of the clock) until they end the run or the clock reaches the limit. True
// when every step was played.
inline bool PlayNewGame(Driver& d, uint64_t limitMs) {
    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(3000, [] { plat::headless::PressKey(VK_RETURN); });  // New Game
    t.Every(10, [&] {
        if (plat::headless::Now() > 3500) d.Tick();
    });
    t.At(limitMs, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(RunGame(), 0);
    t.Stop();
    return d.Done();
}

// The whole game from its entry: slot n (1 to 4) loaded from the title's Load list; at
// lookMs `look` runs when the game shows the scene, and the run ends.
inline void PlayLoadedSlot(int slot, uint64_t lookMs, std::function<void()> look) {
    Timeline t;
    t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
    t.At(3000, [] { plat::headless::PressKey(VK_DOWN); });    // to the load item
    t.At(3200, [] { plat::headless::PressKey(VK_RETURN); });  // the load list opens
    for (int i = 1; i < slot; ++i) t.At(4500 + 200 * static_cast<uint64_t>(i - 1), [] { plat::headless::PressKey(VK_DOWN); });
    t.At(4500 + 200 * static_cast<uint64_t>(slot), [] { plat::headless::PressKey(VK_RETURN); });
    t.At(lookMs, [&] {
        if (g_GameState->GetState() == CGameState::SCENE) look();
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.Start();
    EXPECT_EQ(RunGame(), 0);
    t.Stop();
}

}  // namespace testsupport

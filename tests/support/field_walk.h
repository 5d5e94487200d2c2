// The opening of the whole-game battle runs: New Game, the developer console takes the
// party to the field, the run's seed is set there and the party walks until a battle opens.
//
//   FieldWalk walk(5);
//   walk.NewGame(t);
//   t.Every(10, [&] {
//       ...the scene shows...
//       if (!walk.Tick(s, [&](CScene& s) { /* on the field */ })) return;  // Right held
//       ...a battle has opened, the arrow let go...
//   });
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/headless.h"
#include "core/random.h"
#include "support/dev_console.h"
#include "support/map_walk.h"
#include "support/timeline.h"
#include "core/menustate.h"
#include "world/scene.h"

namespace testsupport {

class FieldWalk {
public:
    explicit FieldWalk(uint32_t seed) : m_seed(seed) {}

    // Esc leaves the title for the start menu, Enter starts a new game.
    static void NewGame(Timeline& t) {
        t.At(1500, [] { plat::headless::PressKey(VK_ESCAPE); });
        t.At(3000, [] { plat::headless::PressKey(VK_RETURN); });
    }

    // One tick while the scene shows: once the opening script is over the console loads the
    // field; there `arrived` runs once, the seed is set, and from then on `steer` holds the
    // arrows each tick (Right by default) until the menu manager runs a battle. True from
    // the tick the battle has opened, with the arrows let go.
    bool Tick(CScene& s, const std::function<void(CScene&)>& arrived = {},
              const std::function<void(CScene&, Keys&)>& steer = {}) {
        switch (m_step) {
            case kStart:
                if (s.GetScript().IsRunning() || s.GetSwitch().IsRunning()) return false;
                Console("/Script LoadScene(Map\\Field.map,0)");
                m_step = kToField;
                return false;
            case kToField:
                if (std::string(s.GetMap().szMapFile) != "Map\\Field.map" || s.GetSwitch().IsRunning()) return false;
                if (arrived) arrived(s);
                // A fixed seed: the encounters and the battles replay.
                plat::srand(m_seed);
                RandomSetSeed(m_seed);
                m_step = kWalk;
                [[fallthrough]];
            case kWalk:
                if (g_MenuStatus.GetState() == MENU_STATE_COMBAT) {
                    m_keys.Hold(0);
                    m_step = kBattle;
                    return true;
                }
                if (steer)
                    steer(s, m_keys);
                else
                    m_keys.Hold(VK_RIGHT);
                return false;
            default: return true;
        }
    }

    bool Walking() const { return m_step == kWalk; }
    // After a battle that was not the one looked for: the walk goes on.
    void WalkOn() { m_step = kWalk; }

private:
    enum Step { kStart, kToField, kWalk, kBattle };
    Step m_step = kStart;
    uint32_t m_seed;
    Keys m_keys;
};

}  // namespace testsupport

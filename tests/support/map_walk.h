// Walking the leader on the scene's own grid for the whole-game runs: the arrow held frame
// by frame, and the next cell of a shortest way to a target cell.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

#include "platform/headless.h"
#include "core/keyflags.h"
#include "world/human.h"
#include "world/scene.h"

namespace testsupport {

// The arrow the driver holds, pressed again when a map change has cleared its flag.
class Keys {
public:
    void Hold(int vk) {
        if (vk != m_held) {
            if (m_held != 0) plat::headless::InjectKeyUp(m_held);
            if (vk != 0) plat::headless::InjectKeyDown(vk);
            m_held = vk;
            m_since = plat::headless::LoopFrames();
        } else if (vk != 0 && !FlagOf(vk)) {
            plat::headless::InjectKeyDown(vk);
        }
    }
    int Held() const { return m_held; }
    // Frames since the held arrow went down.
    uint64_t HeldFor() const { return plat::headless::LoopFrames() - m_since; }

private:
    static int FlagOf(int vk) {
        switch (vk) {
            case VK_LEFT: return g_KeyLeft;
            case VK_RIGHT: return g_KeyRight;
            case VK_UP: return g_KeyUp;
            default: return g_KeyDown;
        }
    }
    int m_held = 0;
    uint64_t m_since = 0;
};

// Whether the leader may step from cell c onto its neighbour n: no object, no role but (when
// `throughFollowers`) the party's followers, a step under 10 levels, never into the first
// column or row nor past the map's edge.
inline bool Passable(POINT c, POINT n, bool throughFollowers) {
    CScene& s = *g_pScene;
    if (n.x < 1 || n.y < 1 || n.x >= s.GetCellWidth() || n.y >= s.GetCellHeight()) return false;
    const MAP_Cell* cell = s.GetCell(n.x, n.y);
    const int o = cell->nOccupant;
    if (cell->nObject != -1 || std::abs(cell->nLevel - s.GetCell(c.x, c.y)->nLevel) >= 10) return false;
    return o == -1 || o == 0 || (throughFollowers && o >= 1 && o < 5);
}

// The first straight stretch of a shortest way from `from` to `to` that turns as seldom as
// any shortest way does: its step (one of the four unit steps) and its length in cells (0 when
// there is no way or `from` is `to`). Cells as Passable says.
struct Stretch {
    POINT step{0, 0};
    int cells = 0;
};
inline Stretch FirstStretch(POINT from, POINT to, bool throughFollowers) {
    CScene& s = *g_pScene;
    const int w = s.GetCellWidth(), h = s.GetCellHeight();
    if (from.x == to.x && from.y == to.y) return {};
    const POINT steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // States: a cell entered by one of the four steps. A step costs 1000, a turn 1 more.
    const size_t states = size_t(w) * h * 4;
    std::vector<int> cost(states, -1), prev(states, -1);
    using Entry = std::tuple<int, int, int>;  // cost, state, state it came from
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto index = [w](POINT c, int d) { return (c.y * w + c.x) * 4 + d; };
    for (int d = 0; d < 4; ++d) {
        const POINT n{from.x + steps[d].x, from.y + steps[d].y};
        if (Passable(from, n, throughFollowers)) open.push({1000, index(n, d), -1});
    }
    int end = -1;
    while (!open.empty()) {
        const auto [c, state, back] = open.top();
        open.pop();
        if (cost[size_t(state)] >= 0) continue;
        cost[size_t(state)] = c;
        prev[size_t(state)] = back;
        const int d = state % 4, at = state / 4;
        const POINT cell{at % w, at / w};
        if (cell.x == to.x && cell.y == to.y) {
            end = state;
            break;
        }
        for (int e = 0; e < 4; ++e) {
            const POINT n{cell.x + steps[e].x, cell.y + steps[e].y};
            if (!Passable(cell, n, throughFollowers) || (n.x == from.x && n.y == from.y)) continue;
            if (cost[size_t(index(n, e))] < 0) open.push({c + 1000 + (e != d), index(n, e), state});
        }
    }
    if (end < 0) return {};
    // Back to the first step, then along it while the way goes on straight.
    std::vector<int> way;
    for (int st = end; st >= 0; st = prev[size_t(st)]) way.push_back(st);
    const int d = way.back() % 4;
    Stretch out{steps[d], 0};
    for (auto st = way.rbegin(); st != way.rend() && *st % 4 == d; ++st) ++out.cells;
    return out;
}

// The next cell from the leader's towards `to` on the scene's grid: no objects, no roles but
// the party's followers when nothing else is left, steps under 10 levels, never into the
// first column or row. (-1, -1) when there is no way.
inline POINT NextCell(POINT from, POINT to, bool throughFollowers) {
    CScene& s = *g_pScene;
    const int w = s.GetCellWidth(), h = s.GetCellHeight();
    std::vector<int> prev(size_t(w) * h, -2);
    std::deque<POINT> open{from};
    prev[size_t(from.y) * w + from.x] = -1;
    const POINT steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!open.empty()) {
        const POINT c = open.front();
        open.pop_front();
        if (c.x == to.x && c.y == to.y) {
            POINT at = c;
            while (prev[size_t(at.y) * w + at.x] != -1) {
                const int p = prev[size_t(at.y) * w + at.x];
                const POINT back{p % w, p / w};
                if (back.x == from.x && back.y == from.y) return at;
                at = back;
            }
            return at;
        }
        for (const POINT& d : steps) {
            const POINT n{c.x + d.x, c.y + d.y};
            if (!Passable(c, n, throughFollowers) || prev[size_t(n.y) * w + n.x] != -2) continue;
            prev[size_t(n.y) * w + n.x] = c.y * w + c.x;
            open.push_back(n);
        }
    }
    return POINT{-1, -1};
}

// The arrow that takes the leader from its pixel point towards the cell's corner; 0 there.
inline int ArrowTowards(POINT p, POINT cell) {
    if (p.x < cell.x * 16) return VK_RIGHT;
    if (p.x > cell.x * 16) return VK_LEFT;
    if (p.y < cell.y * 16) return VK_DOWN;
    if (p.y > cell.y * 16) return VK_UP;
    return 0;
}

// Holds the arrow that takes the leader one step further toward the cell, finishing a step
// under way first; true (the arrow let go) once the leader stands on the cell.
inline bool WalkLeaderTo(Keys& keys, POINT cell) {
    CScene& s = *g_pScene;
    const POINT at = s.GetRoleCell(0), p = s.GetRole(0)->GetPixelPos();
    if (p.x == cell.x * 16 && p.y == cell.y * 16) {
        keys.Hold(0);
        return true;
    }
    POINT step = NextCell(at, cell, false);
    if (step.x < 0) step = NextCell(at, cell, true);
    if (step.x < 0) return false;
    const bool between = p.x % 16 != 0 || p.y % 16 != 0;
    keys.Hold(between ? (keys.Held() != 0 ? keys.Held() : ArrowTowards(p, at)) : ArrowTowards(p, step));
    return false;
}

}  // namespace testsupport

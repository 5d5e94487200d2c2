// The world map's cursor and keys, its frame step with the party figure's travel, and the
// route over the lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "draw/ddapi.h"
#include "media/dmapi.h"
#include "core/effect.h"
#include "world/worldmap.h"

namespace {
const int kScreenW = 640;
const int kScreenH = 480;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

double Distance(int x0, int y0, int x1, int y1) {
    const double dx = x0 - x1, dy = y0 - y1;
    return std::sqrt(dx * dx + dy * dy);
}
}  // namespace

// ---------------------------------------------------------------- messages and keys

LRESULT CWorldMap::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_KEYDOWN:
            if (!m_bBusy) OnKeyDown(static_cast<int>(wParam));
            return 0;
        case WM_KEYUP:
            if (!m_bBusy) OnKeyUp(static_cast<int>(wParam));
            return 0;
        case WM_WORLDMAP_MEDIA:
            // The map's music starts over at its end, as the scene's does on the maps.
            if (m_pMusic != nullptr && m_pMusic->End()) m_pMusic->Play();
            return 0;
        default: return DefWindowProcA(hWnd, msg, wParam, lParam);
    }
}

int CWorldMap::Speed(int count) {
    if (count < 20) return 4;
    if (count < 30) return 7;
    if (count < 60) return 9;
    if (count < 90) return 19;
    return 29;
}

void CWorldMap::MoveCursor(int dx, int dy) {
    m_nCursorX += dx * m_nCursorStep;
    m_nCursorY += dy * m_nCursorStep;
}

// Space acts on the enterable place whose name shows, when a route reaches it (the party's
// own place always does): the player sees the place chosen, so Space takes the party there
// wherever inside the place's square the cursor rests.
BOOL CWorldMap::CanStart() const {
    if (!m_nOnPoint || !m_bNameShown || m_nSelected < 1 || m_nSelected >= WMAP_POINTS) return FALSE;
    if (m_Points[m_nSelected].nCanEnter <= 0) return FALSE;
    return m_nSelected == m_nHotScene || GetWay() != nullptr;
}

void CWorldMap::OnKeyDown(int vk) {
    static const struct {
        int h, v, dx, dy;
    } kDiagonals[] = {{VK_LEFT, VK_UP, -1, -1}, {VK_LEFT, VK_DOWN, -1, 1}, {VK_RIGHT, VK_UP, 1, -1}, {VK_RIGHT, VK_DOWN, 1, 1}};
    for (const auto& d : kDiagonals) {
        if ((GetAsyncKeyState(d.h) & 0x8000) == 0 || (GetAsyncKeyState(d.v) & 0x8000) == 0) continue;
        m_nStepCount += 1;
        m_nCursorStep = Speed(m_nStepCount);
        MoveCursor(d.dx, d.dy);
        return;
    }
    switch (vk) {
        case VK_SPACE:
            if (CanStart()) {
                m_nTravel = 1;
                m_nEnter = 1;
            }
            return;
        case VK_LEFT: MoveCursor(-1, 0); break;
        case VK_UP: MoveCursor(0, -1); break;
        case VK_RIGHT: MoveCursor(1, 0); break;
        case VK_DOWN: MoveCursor(0, 1); break;
        default: return;
    }
    m_nStepCount += 1;
    m_nCursorStep = Speed(m_nStepCount);
}

void CWorldMap::OnKeyUp(int vk) {
    switch (vk) {
        case VK_SPACE:
            if (CanStart()) m_nEnter = 1;
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: m_nStepCount = 1; break;
        default: break;
    }
}

// ---------------------------------------------------------------- one frame

void CWorldMap::ShowName(int point) {
    const WMAP_Point& p = m_Points[point];
    int x = p.x + 40, y = p.y + 40;
    if (x + m_nNameWidth > kScreenW) x = kScreenW - m_nNameWidth;
    if (y + m_nNameHeight > kScreenH) y = kScreenH - m_nNameHeight;
    m_NameDialog.SetPosition(x, y);
    m_NameDialog.Open(-1, -1, -1);
    m_bNameShown = 1;
}

void CWorldMap::HideName() {
    m_NameDialog.Close(0);
    m_bNameShown = 0;
}

void CWorldMap::Update() {
    DEBUG_Assert(m_nSceneNum < 100);
    for (int i = 1; i < WMAP_POINTS; ++i) {
        const WMAP_Point& p = m_Points[i];
        if (p.nShown != 1 && p.nShown != 2) continue;
        const POINT cursor{m_nCursorX, m_nCursorY};
        if (!PtInRect(&m_HotRect[i], cursor)) {
            m_nOnPoint = 0;
            continue;
        }
        m_nCursorStep = 7;
        m_nPrevX = m_nLastX;
        m_nPrevY = m_nLastY;
        m_nLastX = m_nCursorX;
        m_nLastY = m_nCursorY;
        // The cursor rests on the place as it enters the square, from whichever side, and
        // whenever it moves back toward the place inside it; moving away inside the square
        // it is not pulled back.
        const bool entered = m_nInSquare != i;
        m_nInSquare = i;
        if (entered || Distance(m_nCursorX, m_nCursorY, p.x, p.y) < Distance(m_nPrevX, m_nPrevY, p.x, p.y)) {
            m_nCursorX = m_nSnapX = p.x;
            m_nCursorY = m_nSnapY = p.y;
        }
        // A cursor that steps from one place straight onto another needs the new route.
        const bool changed = m_nSelected != i;
        m_nSelected = i;
        if (!m_bWayFound || changed) FindWay(m_nHotScene, i);
        m_nOnPoint = 1;
        ShowName(i);
        break;
    }
    m_nSnapX = m_nCursorX;
    m_nSnapY = m_nCursorY;
    if (m_nOnPoint == 0) {
        m_nInSquare = 0;
        m_bWayFound = 0;
        m_nSelected = m_nHotScene;
        HideName();
        m_nWayStep = 0;
        m_nEnter = 0;
    }
    Travel();
    // The cursor's picture stays whole on the screen.
    const RECT& r = m_rcCursorReach;
    m_nCursorX = Clamp(m_nCursorX, r.left, kScreenW - r.right);
    m_nCursorY = Clamp(m_nCursorY, r.top, kScreenH - r.bottom);
    m_nSnapX = Clamp(m_nSnapX, r.left, kScreenW - r.right);
    m_nSnapY = Clamp(m_nSnapY, r.top, kScreenH - r.bottom);
    m_nRoleX = Clamp(m_nRoleX, 0, kScreenW);
    m_nRoleY = Clamp(m_nRoleY, 0, kScreenH);
    if (m_nSelected >= 1 && m_nSelected < WMAP_POINTS && m_Points[m_nSelected].nShown == 2) m_Points[m_nSelected].nShown = 1;
    if (m_nEnter && m_nSelected >= 1 && m_nSelected < WMAP_POINTS && m_nRoleX == m_Points[m_nSelected].x &&
        m_nRoleY == m_Points[m_nSelected].y) {
        m_nEnter = 0;
        if (m_pMusic != nullptr) {
            m_pMusic->Stop();
            m_pMusic->Close();
            delete m_pMusic;
            m_pMusic = nullptr;
        }
        // The scene deletes this map while it handles the message: nothing may follow.
        SendMessage(DD_GetMainWindow(), WM_WORLDMAP_ENTER, 0, 0);
        return;
    }
}

// One frame of the walk along the route: a segment takes 40 frames, the figure moving on
// every second one.
void CWorldMap::Travel() {
    if (!m_nTravel || m_nSelected == m_nHotScene) return;
    m_bBusy = 1;
    const int32_t* way = GetWay();
    if (way == nullptr || m_nWayStep < 0 || m_nWayStep + 1 > WMAP_WAY_POINTS) return;
    const int a = way[m_nWayStep], b = way[m_nWayStep + 1];
    if (a == 0 || b == 0) return;
    const WMAP_Point& pa = m_Points[a];
    const WMAP_Point& pb = m_Points[b];
    if (m_nRoleX == pb.x && m_nRoleY == pb.y) {
        m_nWayStep += 1;
        m_nFrame = 0;
        m_dT = 0;
    }
    m_nFrame += 1;
    if (m_nFrame % 2 == 0) {
        m_dT += 0.05;
        if (m_dT > 1.0) m_dT = 1.0;
        m_nRoleX = static_cast<int32_t>(pa.x + (pb.x - pa.x) * m_dT);
        m_nRoleY = static_cast<int32_t>(pa.y + (pb.y - pa.y) * m_dT);
        return;
    }
    const WMAP_Point& dest = m_Points[m_nSelected];
    if (m_nRoleX == dest.x && m_nRoleY == dest.y) {
        m_bBusy = 0;
        m_nTravel = 0;
        m_nFrame = 0;
        m_nWayStep = 0;
        m_dT = 0;
        m_nHotScene = m_nSelected;
    }
}

int CWorldMap::GetDestination(char* mapName, int* entry) const {
    const WMAP_Point& p = m_Points[m_nSelected >= 0 && m_nSelected < WMAP_POINTS ? m_nSelected : 0];
    if (mapName != nullptr) std::memcpy(mapName, p.szConnectedMap, sizeof p.szConnectedMap);
    if (entry != nullptr) *entry = p.nSceneEntry;
    return 1;
}

// ---------------------------------------------------------------- the route

const int32_t* CWorldMap::GetWay() const {
    if (!m_bWayFound || m_nWayRow < 0) return nullptr;
    return m_Way;
}

// A breadth-first search over the places: each place is reached first from the earliest
// place of the level before it, in neighbour-table (line) order. So the route has the
// fewest points and, among routes as short, is the one a level-by-level walk of every
// path would meet first: ties go by line order. The search needs no limit on the number
// of paths, so a dense map finds its shortest route as a sparse one does.
void CWorldMap::FindWay(int start, int dest) {
    if (dest < 1 || dest >= WMAP_POINTS || start < 1 || start >= WMAP_POINTS) return;
    if (m_Points[dest].nShown == 0) return;
    std::memset(m_Way, 0, sizeof m_Way);
    int from[WMAP_POINTS];
    std::fill(std::begin(from), std::end(from), -1);
    int queue[WMAP_POINTS];
    int head = 0, tail = 0;
    from[start] = start;
    queue[tail++] = start;
    while (head < tail && from[dest] < 0) {
        const int place = queue[head++];
        for (int k = 0; k < WMAP_NEIGHBOURS && m_Neighbours[place][k] != 0; ++k) {
            const int q = m_Neighbours[place][k];
            if (q < 1 || q >= WMAP_POINTS || from[q] >= 0) continue;
            from[q] = place;
            queue[tail++] = q;
        }
    }
    m_nWayRow = -1;
    if (from[dest] >= 0) {
        // Back from the destination, then turned round.
        int n = 0;
        for (int p = dest; n < WMAP_WAY_POINTS; p = from[p]) {
            m_Way[n++] = p;
            if (p == start) break;
        }
        std::reverse(m_Way, m_Way + n);
        m_nWayRow = 0;
    }
    m_bWayFound = 1;
}

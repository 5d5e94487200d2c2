// Drawing the scene, the debug grid, and map objects placed by scripts.
#include <algorithm>
#include <cstdio>

#include "draw/ddapi.h"
#include "world/menuhost.h"
#include "core/bmpani.h"
#include "core/ddex.h"
#include "world/human.h"
#include "core/menustate.h"
#include "world/scene.h"

namespace {

// One thing to draw in the current row of cells: a role or a map object at a screen point.
struct DrawEntry {
    CHuman* role;
    CBmpAni* ani;
    int x, y;
    int key;
};

// A row holds at most 60 entries (the widest range of cells drawn).
constexpr int kDrawListSize = 70;

// Characters show through whatever covers them at this strength (of 256).
constexpr WORD kShowThroughLevel = 77;

// The cells within 160 pixels around the screen, from `origin` over `screen` pixels.
void VisibleRange(int origin, int screen, int cells, int* from, int* to) {
    *from = (origin - 160) / MAP_CELL_PIXELS;
    if (*from < 1) *from = 0;
    *to = (origin + screen + 160) / MAP_CELL_PIXELS;
    if (*to > cells) *to = cells;
}

// Larger keys first; equal keys keep their column order.
void SortRow(DrawEntry* row, int n) {
    for (int i = 1; i < n; ++i) {
        const DrawEntry e = row[i];
        int j = i;
        for (; j > 0 && row[j - 1].key < e.key; --j) row[j] = row[j - 1];
        row[j] = e;
    }
}

// The offset of the first cell border at or after 0 on the screen.
int FirstBorder(int origin) { return (MAP_CELL_PIXELS - origin % MAP_CELL_PIXELS) % MAP_CELL_PIXELS; }

}  // namespace

void CScene::Draw() {
    switch (m_State.GetState()) {
        case CSceneState::MAP: DrawMap(); break;
        case CSceneState::MENU:
            // A notice stands over the map it tells about.
            if (g_MenuStatus.GetState() == MENU_STATE_NOTICE) DrawMap();
            if (g_pMenuHost != nullptr) g_pMenuHost->Update();
            break;
        case CSceneState::WORLDMAP: DrawWorldMap(); break;
        case CSceneState::ENDING: GetEndScreenAni().Play(0, 0, DD_GetBackScreen(), true); break;
        default: break;
    }
    m_Switch.DrawFrame();
}

void CScene::DrawMap() {
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (back == nullptr) return;
    const int ox = m_ptScroll.x, oy = m_ptScroll.y;
    // What the background does not cover is black.
    if (!m_Background.IsCreated() || m_nMapWidth - ox < 640 || m_nMapHeight - oy < 480) DD_EraseBackScreen(0, nullptr);
    if (m_Background.IsCreated()) {
        RECT src{ox, oy, std::min(ox + 640, m_nMapWidth), std::min(oy + 480, m_nMapHeight)};
        if (src.right > src.left && src.bottom > src.top) m_Background.BltToBack(0, 0, &src);
    }

    int col0, col1, row0, row1;
    VisibleRange(ox, 640, m_nCellWidth, &col0, &col1);
    VisibleRange(oy, 480, m_nCellHeight, &row0, &row1);
    DrawEntry row[kDrawListSize];
    for (int y = row0; y < row1; ++y) {
        int n = 0;
        for (int x = col0; x < col1 && n < kDrawListSize; ++x) {
            const MAP_Cell& cell = m_Map.Cells[y][x];
            if (cell.nOccupant == -1) {
                // A cell may name an object slot that holds no animation: nothing shows.
                if (cell.nObject < 0 || cell.nObject >= MAP_OBJECTS) continue;
                CBmpAni* ani = m_Map.pObjectAni[cell.nObject];
                if (ani == nullptr) continue;
                const MAP_ObjectInfo& info = m_Map.Objects[cell.nObject];
                row[n++] = DrawEntry{nullptr, ani, x * MAP_CELL_PIXELS + info.nOffsetX - ox,
                                     y * MAP_CELL_PIXELS + info.nOffsetY - oy, static_cast<int>(cell.fSubY)};
                continue;
            }
            CHuman* role = GetRole(cell.nOccupant);
            if (role != nullptr && role->GetId() > 0)
                row[n++] = DrawEntry{role, nullptr, static_cast<int>(x * MAP_CELL_PIXELS + cell.fSubX - ox),
                                     static_cast<int>(y * MAP_CELL_PIXELS + cell.fSubY - oy),
                                     static_cast<int>(cell.fSubY)};
            if (m_bDebugGrid && m_GridPicture.IsCreated())
                m_GridPicture.BltToBack(x * MAP_CELL_PIXELS - ox, y * MAP_CELL_PIXELS - oy);
        }
        SortRow(row, n);
        for (int i = 0; i < n; ++i) {
            if (row[i].ani != nullptr)
                row[i].ani->Play(row[i].x, row[i].y, back, true);
            else
                row[i].role->Draw(row[i].x, row[i].y);
            row[i] = DrawEntry{};
        }
    }

    if (m_bDebugGrid) {
        DrawDebugGridLines();
        DrawDebugCellValues();
    }
    // The show-through copies belong to the map: what a script shows (its black screen,
    // film and animations) covers them as it covers the rest.
    DrawTranslucentRoles();
    m_Script.Draw();
    // The box runs whenever it shows: a script that took the focus away still waits for it
    // to close. It keeps clear of the focus role: at the top when that role stands in the
    // lower half of the screen.
    if (m_Dialog.IsVisible()) {
        const POINT cell = GetRoleCell(m_nFocusRole);
        const bool lower = m_bFocus && cell.y >= 0 && cell.y * MAP_CELL_PIXELS - oy >= 240;
        m_Dialog.Run(lower ? 1 : 0);
    }
}

void CScene::DrawTranslucentRoles() {
    LPDIRECTDRAWSURFACE7 work = g_WorkSurface.GetSurface();
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (work == nullptr || back == nullptr) return;
    const DWORD key = g_WorkSurface.GetColorKey();
    const int layout = DD_If555(back) ? 15 : 16;
    const int members = m_Party.GetMemberCount();
    for (int slot = 0; slot < SCENE_ROLES; ++slot) {
        // Alternate forms never show, nor party slots past the members.
        if (slot >= PARTY_MAX && slot < SCENE_PARTY_SLOTS) continue;
        if (slot < PARTY_MAX && slot >= members) continue;
        CHuman* role = m_pRoles[slot];
        if (role == nullptr) continue;
        const RECT rc = role->GetLastDrawRect();
        if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
        DDEX_BlendBlt(work, back, rc.left, rc.top, rc, kShowThroughLevel, key, layout);
    }
    // Erased once all are blended: every role's frame shows through, not only the first.
    g_WorkSurface.Erase(key);
}

// ---------------------------------------------------------------- debug grid

void CScene::ShowDebugGrid(int mode) {
    m_nDebugGridMode = mode;
    m_bDebugGrid = mode != 0;
}

void CScene::DrawDebugGridLines() {
    if (DD_GetBackScreen() == nullptr) return;
    HDC hdc = DD_GetDCBackScreen();
    if (hdc == nullptr) return;
    HPEN pen = CreatePen(PS_SOLID, 1, 0xFF0000);
    HGDIOBJ previous = SelectObject(hdc, pen);
    for (int x = FirstBorder(m_ptScroll.x); x < 640; x += MAP_CELL_PIXELS) {
        MoveToEx(hdc, x, 0, nullptr);
        LineTo(hdc, x, 480);
    }
    for (int y = FirstBorder(m_ptScroll.y); y < 480; y += MAP_CELL_PIXELS) {
        MoveToEx(hdc, 0, y, nullptr);
        LineTo(hdc, 640, y);
    }
    SelectObject(hdc, previous);
    DeleteObject(pen);
    ReleaseDCBackScreen(hdc);
}

void CScene::DrawDebugCellValues() {
    if (DD_GetBackScreen() == nullptr) return;
    HDC hdc = DD_GetDCBackScreen();
    if (hdc == nullptr) return;
    SetTextColor(hdc, 0x0000FF);
    SetBkMode(hdc, TRANSPARENT);
    const int left = MAP_CELL_PIXELS - m_ptScroll.x % MAP_CELL_PIXELS;
    const int top = MAP_CELL_PIXELS - m_ptScroll.y % MAP_CELL_PIXELS;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c) {
            const int px = left + MAP_CELL_PIXELS * c, py = top + MAP_CELL_PIXELS * r;
            const POINT at = PointToCell(px, py);
            // At the right and bottom scroll limits the last points lie past the map.
            if (at.x < 0 || at.y < 0 || at.x >= m_nCellWidth || at.y >= m_nCellHeight) continue;
            const MAP_Cell& cell = m_Map.Cells[at.y][at.x];
            int value = 0;
            bool show = false;
            switch (m_nDebugGridMode) {
                case 1: value = cell.nLevel, show = value != 0; break;
                case 2: value = cell.nOccupant, show = value != -1; break;
                case 3: value = cell.nObject, show = value != -1; break;
                case 4: value = cell.nTrigger, show = value != -1; break;
                default: break;
            }
            if (!show) continue;
            char text[16];
            const int len = std::snprintf(text, sizeof text, "%d", value);
            TextOutA(hdc, px, py, text, len);
        }
    ReleaseDCBackScreen(hdc);
}

// ---------------------------------------------------------------- map objects

bool CScene::PlaceMapObject(int cellX, int cellY, const char* animation, const char* pack, int x, int y) {
    if (cellX < 0 || cellY < 0 || cellX >= m_nCellWidth || cellY >= m_nCellHeight) return false;
    if (animation == nullptr) animation = "";
    if (pack == nullptr) pack = "";
    MAP_Cell& cell = m_Map.Cells[cellY][cellX];
    const bool named = animation[0] != 0;
    if (cell.nObject >= 0 && cell.nObject < MAP_OBJECTS) {
        CBmpAni*& slot = m_Map.pObjectAni[cell.nObject];
        if (!named) {
            delete slot;
            slot = nullptr;
            cell.nObject = -1;
            return true;
        }
        // The new animation replaces the old one only once it has loaded.
        CBmpAni* ani = ZE_NEW CBmpAni;
        if (!ani->Load(pack, animation, 0)) {
            delete ani;
            return false;
        }
        delete slot;
        slot = ani;
        return true;
    }
    if (!named) return false;
    // The offsets become the cell's sub-cell position, which the role standing there shares.
    if (!MAP_IsSubCell(static_cast<float>(x)) || !MAP_IsSubCell(static_cast<float>(y))) return false;
    int free = 0;
    while (free < MAP_OBJECTS && m_Map.pObjectAni[free] != nullptr) ++free;
    if (free == MAP_OBJECTS) return false;
    CBmpAni* ani = ZE_NEW CBmpAni;
    if (!ani->Load(pack, animation, 0)) {
        delete ani;
        return false;
    }
    m_Map.pObjectAni[free] = ani;
    cell.fSubX = static_cast<float>(x);
    cell.fSubY = static_cast<float>(y);
    cell.nObject = free;
    return true;
}

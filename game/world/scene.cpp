#include "world/scene.h"

#include <algorithm>

#include "world/human.h"

CScene::CScene()
    : m_nMapWidth(0),
      m_nMapHeight(0),
      m_nCellWidth(0),
      m_nCellHeight(0),
      m_ptScroll{0, 0},
      m_pRoles{},
      m_bFocus(1),
      m_nFocusRole(0) {
    ClearRoleCells();
}

CScene::~CScene() {
    // Slots 0 to 9 belong to the party, which deletes its own characters.
    for (int slot = SCENE_PARTY_SLOTS; slot < SCENE_ROLES; ++slot) {
        delete m_pRoles[slot];
        m_pRoles[slot] = nullptr;
    }
}

void CScene::SetMapSize(int width, int height) {
    m_nMapWidth = width < 0 ? 0 : width;
    m_nMapHeight = height < 0 ? 0 : height;
    // A background larger than the grid must not let a role walk past the grid's end.
    m_nCellWidth = std::min(m_nMapWidth / MAP_CELL_PIXELS, MAP_COLS);
    m_nCellHeight = std::min(m_nMapHeight / MAP_CELL_PIXELS, MAP_ROWS);
}

MAP_Cell* CScene::GetCell(int x, int y) {
    if (x < 0 || y < 0 || x >= MAP_COLS || y >= MAP_ROWS) return nullptr;
    return &m_Map.Cells[y][x];
}

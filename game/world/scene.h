// The scene: the one playing field of the game, made once at start-up on the heap (it
// holds megabytes) and reached through g_pScene. It holds the current map's copy, the 64
// role slots with their cells, the party and the scroll origin. Every placing and moving
// of roles goes through the grid operations here (scene_grid.cpp), which enforce the
// walking rules: no entering a cell held by another role or a map object, no step between
// levels 10 or more apart, no leaving the map, and no move into the first column or row.
//
// Role slots: 0-4 the party members in marching order, 5-9 their alternate forms (never
// drawn), 10-29 the map's characters, 10-63 roles added by scripts. A role found by record
// id is the one in the lowest slot.
#pragma once

#include "platform/win.h"
#include "tools/debugapi.h"
#include "world/humanqueue.h"
#include "world/mapfile.h"

class CHuman;

#define SCENE_ROLES 64
#define SCENE_PARTY_SLOTS 10
#define SCENE_SCRIPT_SLOT_FIRST 10

class CScene : public CMemObject {
public:
    CScene();
    virtual ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // ---------------------------------------------------------------- the map
    MAP_SceneCopy& GetMap() { return m_Map; }
    // The map's size in pixels (its background's); the size in cells follows, kept inside
    // the grid.
    void SetMapSize(int width, int height);
    int GetMapWidth() const { return m_nMapWidth; }
    int GetMapHeight() const { return m_nMapHeight; }
    int GetCellWidth() const { return m_nCellWidth; }
    int GetCellHeight() const { return m_nCellHeight; }
    // The cell at cell coordinates, or null outside the 120 x 90 grid.
    MAP_Cell* GetCell(int x, int y);
    void SetScrollOrigin(int x, int y) { m_ptScroll = POINT{x, y}; }
    POINT GetScrollOrigin() const { return m_ptScroll; }

    // ---------------------------------------------------------------- roles (scene_grid.cpp)
    CHumanQueue& GetParty() { return m_Party; }
    // The role in a slot, or null (empty or outside 0..63).
    CHuman* GetRole(int slot) const;
    // Slots 10 to 63 belong to the scene: the slot takes the role and deletes the one it
    // held; the role stands on no cell. Slots 0 to 9 follow the party and refuse.
    bool SetRole(int slot, CHuman* role);
    // The slot that holds this role, or -1.
    int FindRoleSlot(const CHuman* role) const;
    // The role's cell; (-1, -1) when it stands on no cell.
    POINT GetRoleCell(int slot) const;
    // Every role cell becomes (-1, -1); for a new game and whenever a new grid is taken.
    void ClearRoleCells();

    // The lowest slot whose role has the record id; -1 with an error line when none.
    int FindRoleIndex(int id);
    // The cell of a screen point and the point's offset inside it.
    POINT PointToCell(int sx, int sy) const;
    POINT SubCellOffset(int sx, int sy) const;
    // Places a role on the cell of a map point; false off the map or on another role's cell.
    bool PutRoleInScene(int idOrSlot, int x, int y, BOOL byId);
    // Moves a role to a map point under the walking rules and records the point in its path
    // queue; false when refused.
    bool MoveRoleTo(int idOrSlot, int x, int y, BOOL byId);
    bool TakeRoleOffGrid(int idOrSlot, BOOL byId);
    // Takes a party member off the map and out of the party; the members behind it move up
    // one slot with their cells.
    bool RemovePartyMember(int id);
    // To the party (slots 0-9 follow it), or as a new character in the first free slot from
    // 10.
    bool AddRole(int id, BOOL toParty);
    void SetRoleAction(int id, int action);
    void SetRoleDirection(int id, int dir);
    void StopAllWanderers();
    void ResumeAllWanderers();
    // Id 0 turns the focus off.
    bool SetFocusRole(int id);
    BYTE GetFocus() const { return m_bFocus; }
    int GetFocusRole() const { return m_nFocusRole; }
    // 0 to 7 stand for themselves; anything else is reported and gives 7.
    int GetDirEnumByInt(int dir);

private:
    // The slot of a role named by id or by slot; -1 for an unknown id, a slot outside
    // 0..63 or an empty slot.
    int ResolveSlot(int idOrSlot, BOOL byId);
    // Frees the role's cell when it still names the slot; the role stands on no cell.
    void FreeRoleCell(int slot);
    // Slots 0 to 9 take the party's pointers; a slot whose role changes stands on no cell.
    void MirrorParty();

    MAP_SceneCopy m_Map;
    int m_nMapWidth;
    int m_nMapHeight;
    int m_nCellWidth;
    int m_nCellHeight;
    POINT m_ptScroll;
    CHumanQueue m_Party;
    CHuman* m_pRoles[SCENE_ROLES];
    POINT m_RoleCells[SCENE_ROLES];
    BYTE m_bFocus;
    int m_nFocusRole;
};

// Role slots and cells, placing and moving roles on the grid.
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/gameglobals.h"
#include "world/human.h"
#include "world/scene.h"

namespace {

// Roles stand on the grid through two records kept in step: m_RoleCells gives each slot its cell,
// and that cell's nOccupant names the slot back. Placing, stepping and removing a role change both
// sides together, while the party functions also copy the party's member pointers into the low
// slots. This value marks a role that holds a slot but stands on no cell.
constexpr POINT kNoCell{-1, -1};

bool HasCell(POINT c) { return c.x != -1 || c.y != -1; }

// An error between two lines of slashes on the debugger output.
void OutputFramed(const char* text, int slashes) {
    // 64 bytes hold at most 62 slashes with the newline and terminator; the callers ask for 48 and
    // 56.
    char line[64];
    std::snprintf(line, sizeof line, "%.*s\n", slashes, "////////////////////////////////////////////////////////////////");
    OutputDebugString(line);
    OutputDebugString(text);
    OutputDebugString(line);
}

// The cell of a map point, truncated towards zero as the grid has always done.
POINT CellOf(int x, int y) { return POINT{x / MAP_CELL_PIXELS, y / MAP_CELL_PIXELS}; }

// Integer division drops the remainder, so this keeps only the offset inside the cell: were a cell
// 16 pixels wide, x = 37 would give 37 - 2 * 16 = 5.
void SetSubCell(MAP_Cell* cell, int x, int y) {
    cell->fSubX = static_cast<float>(x - x / MAP_CELL_PIXELS * MAP_CELL_PIXELS);
    cell->fSubY = static_cast<float>(y - y / MAP_CELL_PIXELS * MAP_CELL_PIXELS);
}

}  // namespace

// An out-of-range slot gives null, so the -1 of a failed search can be passed straight in.
CHuman* CScene::GetRole(int slot) const { return slot >= 0 && slot < SCENE_ROLES ? m_pRoles[slot] : nullptr; }

// On success the scene owns the role and deletes the one it replaces; null just empties the slot.
// On false the caller still owns the role. Party slots are refused because their pointers mirror
// m_Party.
bool CScene::SetRole(int slot, CHuman* role) {
    if (slot < SCENE_PARTY_SLOTS || slot >= SCENE_ROLES) return false;
    // Setting the same pointer again must do nothing, or the role would be deleted while still in
    // its slot.
    if (m_pRoles[slot] != role) {
        FreeRoleCell(slot);
        delete m_pRoles[slot];
        m_pRoles[slot] = role;
    }
    return true;
}

int CScene::FindRoleSlot(const CHuman* role) const {
    // Without this, null would match the first empty slot.
    if (role == nullptr) return -1;
    for (int slot = 0; slot < SCENE_ROLES; ++slot)
        if (m_pRoles[slot] == role) return slot;
    return -1;
}

POINT CScene::GetRoleCell(int slot) const { return slot >= 0 && slot < SCENE_ROLES ? m_RoleCells[slot] : kNoCell; }

// Resets only the roles' side and leaves every nOccupant alone, so it belongs right after a new
// grid is taken, as in ChangeMap.
void CScene::ClearRoleCells() {
    for (POINT& c : m_RoleCells) c = kNoCell;
    m_ptSteppedCell = kNoCell;
}

// The lowest slot wins when ids repeat, so a party member hides a map character with the same id;
// such a character is reached by slot.
int CScene::FindRoleIndex(int id) {
    for (int slot = 0; slot < SCENE_ROLES; ++slot)
        if (m_pRoles[slot] != nullptr && m_pRoles[slot]->GetId() == id) return slot;
    OutputFramed("Error:CScene::MoveRole( ),场景中找不到指定人物ID\n", 48);
    if (g_Console != nullptr) g_Console->Print("Error:CScene::MoveRole( ),场景中找不到指定人物ID");
    return -1;
}

POINT CScene::PointToCell(int sx, int sy) const { return CellOf(sx + m_ptScroll.x, sy + m_ptScroll.y); }

POINT CScene::SubCellOffset(int sx, int sy) const {
    const POINT cell = PointToCell(sx, sy);
    return POINT{sx + m_ptScroll.x - cell.x * MAP_CELL_PIXELS, sy + m_ptScroll.y - cell.y * MAP_CELL_PIXELS};
}

// A result other than -1 is a slot that holds a role, so callers may use m_pRoles[slot] unchecked.
int CScene::ResolveSlot(int idOrSlot, BOOL byId) {
    if (byId) return FindRoleIndex(idOrSlot);
    return GetRole(idOrSlot) != nullptr ? idOrSlot : -1;
}

void CScene::FreeRoleCell(int slot) {
    const POINT c = m_RoleCells[slot];
    // The cell is cleared only while it still names this slot; if it already names slot 3, freeing
    // slot 12 must not erase that.
    if (MAP_Cell* cell = GetCell(c.x, c.y); cell != nullptr && cell->nOccupant == slot) cell->nOccupant = -1;
    m_RoleCells[slot] = kNoCell;
}

// Places without testing levels or objects and adds nothing to the path. Every refusal comes
// before the first change, so on false the role stays where it was.
bool CScene::PutRoleInScene(int idOrSlot, int x, int y, BOOL byId) {
    const int slot = ResolveSlot(idOrSlot, byId);
    if (slot < 0) return false;
    // A negative point would truncate into cell 0 with an offset outside the cell.
    if (x < 0 || y < 0) return false;
    const POINT target = CellOf(x, y);
    if (target.x >= m_nCellWidth || target.y >= m_nCellHeight) return false;
    MAP_Cell* cell = GetCell(target.x, target.y);
    if (cell->nOccupant != -1 && cell->nOccupant != slot) return false;
    // A role put elsewhere leaves its old cell free; otherwise it would block it as a ghost.
    const POINT old = m_RoleCells[slot];
    if (old.x != target.x || old.y != target.y) FreeRoleCell(slot);
    // Written after the freeing, which finds the old cell through this same entry.
    m_RoleCells[slot] = target;
    cell->nOccupant = slot;
    SetSubCell(cell, x, y);
    return true;
}

bool CScene::MoveRoleTo(int idOrSlot, int x, int y, BOOL byId) {
    const int slot = ResolveSlot(idOrSlot, byId);
    if (slot < 0) return false;
    const POINT target = CellOf(x, y);
    // Row and column 0 are refused here though PutRoleInScene accepts them; this also stops small
    // negative points, which truncate to 0.
    if (target.x <= 0 || target.y <= 0 || target.x >= m_nCellWidth || target.y >= m_nCellHeight) return false;
    MAP_Cell* to = GetCell(target.x, target.y);
    const POINT current = m_RoleCells[slot];
    // A role on no cell joins the grid here: there is no cell to compare or to free.
    MAP_Cell* from = HasCell(current) ? GetCell(current.x, current.y) : nullptr;
    // A step inside the role's own cell finds the same occupant on both sides, so only the offset
    // and the path change.
    if (from == nullptr || to->nOccupant != from->nOccupant) {
        if (to->nOccupant != -1 || to->nObject != -1) return false;
        if (from != nullptr) {
            // From level 3, level 12 can be reached (difference 9) but 13 cannot.
            if (std::abs(to->nLevel - from->nLevel) >= 10) return false;
            from->nOccupant = -1;
        }
        m_RoleCells[slot] = target;
        to->nOccupant = slot;
    }
    SetSubCell(to, x, y);
    CHumanSlotList& path = m_pRoles[slot]->GetSlotList();
    // Makes room before the push, so the path never fills to its capacity.
    if (path.GetCount() + 1 == CHumanSlotList::GetCapacity()) path.Pop(nullptr);
    path.Push(POINT{x, y});
    return true;
}

// Lets the leader trade places with a party member in the way: with the leader on (5,5) and slot 2
// on (6,5), they end up swapped.
bool CScene::StepLeader(int x, int y) {
    CHuman* leader = m_pRoles[0];
    if (leader == nullptr) return false;
    const POINT at = m_RoleCells[0], target = CellOf(x, y);
    MAP_Cell* from = HasCell(at) ? GetCell(at.x, at.y) : nullptr;
    MAP_Cell* to = target.x > 0 && target.y > 0 && target.x < m_nCellWidth && target.y < m_nCellHeight
                       ? GetCell(target.x, target.y)
                       : nullptr;
    const int follower = to != nullptr ? to->nOccupant : -1;
    // Anyone else in the way, an object or a step of 10 levels or more refuses the step as
    // MoveRoleTo does.
    if (from == nullptr || follower < 1 || follower >= PARTY_MAX || m_pRoles[follower] == nullptr ||
        to->nObject != -1 || std::abs(to->nLevel - from->nLevel) >= 10)
        return MoveRoleTo(0, x, y, FALSE);
    // Read before the leader moves, since this is where the follower must go.
    const POINT behind = leader->GetPixelPos();
    // MoveRoleTo refuses an occupied cell, so the follower leaves the grid first.
    FreeRoleCell(follower);
    MoveRoleTo(0, x, y, FALSE);
    // The follower takes the leader's place, recorded in its path as a step of its own.
    if (!MoveRoleTo(follower, behind.x, behind.y, FALSE)) PutRoleInScene(follower, behind.x, behind.y, FALSE);
    return true;
}

// The role keeps its slot, but DrawMap finds roles through cells and so no longer draws it.
bool CScene::TakeRoleOffGrid(int idOrSlot, BOOL byId) {
    const int slot = ResolveSlot(idOrSlot, byId);
    if (slot < 0) return false;
    FreeRoleCell(slot);
    return true;
}

bool CScene::RemovePartyMember(int id) {
    const int slot = FindRoleIndex(id);
    if (slot < 0 || slot >= PARTY_MAX) return false;
    FreeRoleCell(slot);
    // The members behind move up one slot, each keeping the cell it stands on; the cell
    // then names the member's new slot.
    for (int s = slot; s < PARTY_MAX - 1; ++s) {
        // Going upwards reads each entry before it is overwritten: if slot 1 leaves, slot 2's cell
        // moves to entry 1 and its occupant changes from 2 to 1.
        const POINT c = m_RoleCells[s + 1];
        m_RoleCells[s] = c;
        if (MAP_Cell* cell = GetCell(c.x, c.y); HasCell(c) && cell != nullptr && cell->nOccupant == s + 1)
            cell->nOccupant = s;
    }
    // The last entry has been copied down, and would otherwise claim the same cell twice.
    m_RoleCells[PARTY_MAX - 1] = kNoCell;
    m_Party.RemoveMember(id);
    CHuman* const* members = m_Party.GetMembers();
    for (int s = 0; s < PARTY_MAX; ++s) m_pRoles[s] = members[s];
    for (int s = PARTY_MAX; s < SCENE_PARTY_SLOTS; ++s) {
        if (m_pRoles[s] != members[s]) m_RoleCells[s] = kNoCell;
        m_pRoles[s] = members[s];
    }
    return true;
}

// A slot whose pointer changes loses its recorded cell, so a new member starts off the grid until
// placed; unchanged members keep theirs.
void CScene::MirrorParty() {
    CHuman* const* members = m_Party.GetMembers();
    for (int s = 0; s < SCENE_PARTY_SLOTS; ++s) {
        if (m_pRoles[s] != members[s]) m_RoleCells[s] = kNoCell;
        m_pRoles[s] = members[s];
    }
}

bool CScene::AddRole(int id, BOOL toParty) {
    if (toParty) {
        const bool added = m_Party.AddMember(id);
        MirrorParty();
        if (added) TellUndrawableRoles();
        return added;
    }
    // A script role takes the first empty slot and stands on no cell until it is put in the scene;
    // false means all slots are taken.
    for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot < SCENE_ROLES; ++slot) {
        if (m_pRoles[slot] != nullptr) continue;
        CHuman* role = ZE_NEW CHuman;
        // A role whose record is missing still takes the slot; the story goes on without it.
        role->Load(id);
        SetRole(slot, role);
        TellUndrawableRoles();
        return true;
    }
    return false;
}

void CScene::SetRoleAction(int id, int action) {
    // An unknown id is reported by the search and then changes nothing.
    if (CHuman* role = GetRole(FindRoleIndex(id))) role->SetAction(action);
}

void CScene::SetRoleDirection(int id, int dir) {
    if (CHuman* role = GetRole(FindRoleIndex(id))) role->SetDirection(dir);
}

void CScene::StopAllWanderers() {
    for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot < SCENE_ROLES; ++slot)
        if (auto* w = dynamic_cast<CWanderHuman*>(m_pRoles[slot])) w->Stop();
}

void CScene::ResumeAllWanderers() {
    for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot < SCENE_ROLES; ++slot)
        if (auto* w = dynamic_cast<CWanderHuman*>(m_pRoles[slot])) w->StartPause();
}

// Id 0 switches the focus off. The focus is stored as a slot, not an id, and an unknown id leaves
// the earlier focus in force.
bool CScene::SetFocusRole(int id) {
    if (id == 0) {
        m_bFocus = 0;
        return true;
    }
    const int slot = FindRoleIndex(id);
    if (slot < 0) {
        char text[128];
        std::snprintf(text, sizeof text, "指定的人物ID:%d 不存在于场景中", id);
        PrintErrorWithTime(text);
        return false;
    }
    m_bFocus = 1;
    m_nFocusRole = slot;
    return true;
}

// Values 0 to 7 pass unchanged; others, such as -1 or 8, are reported and become 7.
int CScene::GetDirEnumByInt(int dir) {
    if (dir >= 0 && dir <= 7) return dir;
    char text[128];
    std::snprintf(text, sizeof text, "Error:CScene::GetDirEnumByInt( int dir )输入参数%d错误\n", dir);
    OutputFramed(text, 56);
    return 7;
}

// The scene's grid: placing, moving and removing roles on a 20 x 15 cell map, with the
// occupants, offsets and role cells the operations leave behind.
#include <gtest/gtest.h>

#include "role_fixture.h"
#include "core/console.h"

namespace {

namespace hl = plat::headless;
using roletest::RoleTest;

// Positions are given in pixels and cells are 16 pixels wide, so points are written as cell * 16 +
// offset: 5 * 16 + 3 is pixel 83, cell 5, offset 3. A role on no cell reports (-1, -1).
class SceneGrid : public RoleTest {
protected:
    POINT CellOf(int slot) { return Scene().GetRoleCell(slot); }
    void ExpectCell(int slot, int x, int y) {
        const POINT c = CellOf(slot);
        EXPECT_EQ(c.x, x);
        EXPECT_EQ(c.y, y);
    }
};

TEST_F(SceneGrid, ConstructionLeavesEverySlotEmptyOnNoCell) {
    for (int slot = 0; slot < 64; ++slot) {
        EXPECT_EQ(Scene().GetRole(slot), nullptr);
        ExpectCell(slot, -1, -1);
    }
    EXPECT_EQ(Scene().GetRole(64), nullptr);
    EXPECT_EQ(Scene().GetRole(-1), nullptr);
    // GetCell is bounded by the 120 x 90 cells of storage, not by the 20 x 15 map: (119, 89)
    // exists although it lies far outside the map.
    EXPECT_EQ(Scene().GetCell(120, 0), nullptr);
    EXPECT_EQ(Scene().GetCell(0, 90), nullptr);
    EXPECT_EQ(Scene().GetCell(-1, 0), nullptr);
    EXPECT_NE(Scene().GetCell(119, 89), nullptr);
    EXPECT_EQ(Scene().GetCellWidth(), 20);
    EXPECT_EQ(Scene().GetCellHeight(), 15);
}

TEST_F(SceneGrid, MapSizeInCellsStaysInsideTheGrid) {
    // Even divided by 16, both sizes (250 and 187) exceed the grid, so the cell counts have to be
    // capped at 120 and 90.
    Scene().SetMapSize(4000, 3000);
    EXPECT_EQ(Scene().GetCellWidth(), 120);
    EXPECT_EQ(Scene().GetCellHeight(), 90);
    const int slot = AddScriptRole(5);
    EXPECT_FALSE(Scene().PutRoleInScene(slot, 120 * 16, 10, FALSE));
    // Pixel 1907 is column 119 and pixel 1428 is row 89, the last cell of the grid. One column
    // further is refused to a put and to a move alike.
    EXPECT_TRUE(Scene().PutRoleInScene(slot, 119 * 16 + 3, 89 * 16 + 4, FALSE));
    EXPECT_FALSE(Scene().MoveRoleTo(slot, 120 * 16 + 3, 89 * 16, FALSE));
}

TEST_F(SceneGrid, PutRoleInScene) {
    const int a = AddScriptRole(7), b = AddScriptRole(8);
    struct Case {
        const char* name;
        // Read as a role id when byId is TRUE, otherwise as a slot number.
        int idOrSlot, x, y;
        BOOL byId;
        bool ok;
    };
    // The rows run in order on one scene and build on each other: the second finds the role on its
    // own cell, which does not count as taken, and the third needs that role still there. In the
    // last row -3 / 16 truncates to 0, so the sign has to be checked before the division, or the
    // point would pass as column 0.
    const Case cases[] = {
        {"by slot", a, 5 * 16 + 3, 4 * 16 + 9, FALSE, true},
        {"the same cell again", a, 5 * 16 + 1, 4 * 16 + 2, FALSE, true},
        {"another role's cell", b, 5 * 16, 4 * 16, FALSE, false},
        {"column 0 and row 0 are open to a put", b, 2, 3, FALSE, true},
        {"by id", 8, 16 * 6, 16 * 6, TRUE, true},
        {"an unknown id", 99, 16, 16, TRUE, false},
        {"an empty slot", 40, 16, 16, FALSE, false},
        {"a slot outside the table", 64, 16, 16, FALSE, false},
        {"past the right edge", a, 20 * 16, 16, FALSE, false},
        {"past the bottom edge", a, 16, 15 * 16, FALSE, false},
        {"a negative point", a, -3, 16, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scene().PutRoleInScene(c.idOrSlot, c.x, c.y, c.byId), c.ok);
    }
    // The three refused puts at the table's end leave the role on (5, 4).
    ExpectCell(a, 5, 4);
    EXPECT_EQ(Cell(5, 4).nOccupant, a);
    // The offsets are those of the second put (5 * 16 + 1, 4 * 16 + 2): a put on the same cell
    // still rewrites them.
    EXPECT_EQ(Cell(5, 4).fSubX, 1.0f);
    EXPECT_EQ(Cell(5, 4).fSubY, 2.0f);
    // The put into column 0 was accepted; the later put by id moved b on.
    ExpectCell(b, 6, 6);
    EXPECT_EQ(Cell(6, 6).nOccupant, b);
}

TEST_F(SceneGrid, PutElsewhereFreesTheCellItLeaves) {
    const int a = AddScriptRole(7), b = AddScriptRole(8);
    ASSERT_TRUE(Scene().PutRoleInScene(a, 3 * 16, 3 * 16, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(a, 8 * 16, 2 * 16, FALSE));
    EXPECT_EQ(Cell(3, 3).nOccupant, -1);
    EXPECT_EQ(Cell(8, 2).nOccupant, a);
    // The cell left behind is open to others; a cell that names someone else is not freed.
    EXPECT_TRUE(Scene().PutRoleInScene(b, 3 * 16, 3 * 16, FALSE));
    // Written straight into the grid, while the role still holds (8, 2) as its own cell. The next
    // put therefore leaves a cell whose occupant is not the role itself.
    Cell(8, 2).nOccupant = 33;
    ASSERT_TRUE(Scene().PutRoleInScene(a, 9 * 16, 9 * 16, FALSE));
    EXPECT_EQ(Cell(8, 2).nOccupant, 33);
}

TEST_F(SceneGrid, MoveRoleToFollowsTheWalkingRules) {
    const int a = AddScriptRole(7), b = AddScriptRole(8);
    ASSERT_TRUE(Scene().PutRoleInScene(b, 10 * 16, 10 * 16, FALSE));
    // The neighbours of (5, 5) bracket the height limit in both directions: a difference of 9 can
    // be walked, one of 10 cannot.
    Cell(6, 5).nLevel = 9;
    Cell(5, 6).nLevel = 10;
    Cell(4, 5).nLevel = -10;
    Cell(5, 4).nLevel = -9;
    Cell(3, 3).nObject = 2;
    struct Case {
        const char* name;
        int fromX, fromY;  // the cell a stands on first
        int x, y;
        bool ok;
    };
    // Unlike a put, a move refuses column 0 and row 0: pixel 15 is still in cell 0. Pixel (319,
    // 239) is the last one of the map and is accepted.
    const Case cases[] = {
        {"9 levels up", 5, 5, 6 * 16 + 2, 5 * 16, true},
        {"10 levels up", 5, 5, 5 * 16, 6 * 16 + 1, false},
        {"10 levels down", 5, 5, 4 * 16 + 15, 5 * 16, false},
        {"9 levels down", 5, 5, 5 * 16, 4 * 16, true},
        {"column 0", 1, 1, 15, 16, false},
        {"row 0", 1, 1, 16, 15, false},
        {"a negative point", 1, 1, -16, 16, false},
        {"another role's cell", 9, 10, 10 * 16 + 4, 10 * 16, false},
        {"a map object's cell", 4, 3, 3 * 16, 3 * 16, false},
        {"past the right edge", 19, 5, 20 * 16, 5 * 16, false},
        {"past the bottom edge", 5, 14, 5 * 16, 15 * 16, false},
        {"the last cell", 18, 14, 19 * 16 + 15, 14 * 16 + 15, true},
        {"inside its own cell", 7, 7, 7 * 16 + 12, 7 * 16 + 13, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the role back on the row's starting cell, so no row depends on where the one before
        // ended.
        ASSERT_TRUE(Scene().PutRoleInScene(a, c.fromX * 16, c.fromY * 16, FALSE));
        EXPECT_EQ(Scene().MoveRoleTo(a, c.x, c.y, FALSE), c.ok);
        // An accepted move ends on the target's cell, for example 98 / 16 = 6; a refused one
        // leaves the role where it started.
        const POINT want = c.ok ? POINT{c.x / 16, c.y / 16} : POINT{c.fromX, c.fromY};
        ExpectCell(a, want.x, want.y);
        EXPECT_EQ(Cell(want.x, want.y).nOccupant, a);
        if (c.ok) {
            EXPECT_EQ(Cell(want.x, want.y).fSubX, float(c.x % 16));
            EXPECT_EQ(Cell(want.x, want.y).fSubY, float(c.y % 16));
            // A move within one cell frees nothing: its start is also its end and must go on
            // naming the role.
            if (want.x != c.fromX || want.y != c.fromY) {
                EXPECT_EQ(Cell(c.fromX, c.fromY).nOccupant, -1);
            }
        }
    }
    EXPECT_FALSE(Scene().MoveRoleTo(99, 5 * 16, 5 * 16, TRUE));
    EXPECT_FALSE(Scene().MoveRoleTo(41, 5 * 16, 5 * 16, FALSE));
    // Here 8 is an id, not a slot, and finds the second role.
    EXPECT_TRUE(Scene().MoveRoleTo(8, 11 * 16, 10 * 16, TRUE));
    ExpectCell(b, 11, 10);
}

TEST_F(SceneGrid, EveryAcceptedMoveEntersThePathQueue) {
    const int a = AddScriptRole(7);
    ASSERT_TRUE(Scene().PutRoleInScene(a, 32, 32, FALSE));
    CHumanSlotList& path = Scene().GetRole(a)->GetSlotList();
    EXPECT_EQ(path.GetCount(), 0);  // a put is no move
    EXPECT_TRUE(Scene().MoveRoleTo(a, 33, 34, FALSE));  // inside its own cell
    // Pixel 5 lies in column 0, which no move may enter.
    EXPECT_FALSE(Scene().MoveRoleTo(a, 5, 34, FALSE));  // refused: not recorded
    // Adds (48, 40), (64, 40), (80, 40) and (96, 40), which with the move inside the cell makes
    // five points.
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(Scene().MoveRoleTo(a, 32 + 16 * i, 40, FALSE));
    EXPECT_EQ(path.GetCount(), 5);
    // The queue holds five points, so a sixth pushes out the oldest and the count stays at 5.
    EXPECT_TRUE(Scene().MoveRoleTo(a, 120, 60, FALSE));
    EXPECT_EQ(path.GetCount(), 5);
    POINT p;
    ASSERT_TRUE(path.Pop(&p));
    EXPECT_EQ(p.x, 48);  // the first point (33, 34) was dropped
    EXPECT_EQ(p.y, 40);
}

TEST_F(SceneGrid, ARoleOnNoCellJoinsTheGridByAMove) {
    const int a = AddScriptRole(7);
    // A step up to level 50 would be refused from a neighbouring cell at level 0. It is accepted
    // below because the role has no starting cell to compare with.
    Cell(4, 4).nLevel = 50;
    Cell(6, 6).nOccupant = 30;
    // Object number 0 blocks a cell like any other, so 0 must not be used to mean "no object".
    Cell(7, 7).nObject = 0;
    // No cell to compare heights with, none to free: the grid at (-1, -1) is never touched.
    EXPECT_FALSE(Scene().MoveRoleTo(a, 6 * 16, 6 * 16, FALSE));
    EXPECT_FALSE(Scene().MoveRoleTo(a, 7 * 16, 7 * 16, FALSE));
    EXPECT_FALSE(Scene().MoveRoleTo(a, 0, 4 * 16, FALSE));
    ExpectCell(a, -1, -1);
    EXPECT_TRUE(Scene().MoveRoleTo(a, 4 * 16 + 5, 4 * 16 + 6, FALSE));
    ExpectCell(a, 4, 4);
    EXPECT_EQ(Cell(4, 4).nOccupant, a);
    EXPECT_EQ(Cell(4, 4).fSubX, 5.0f);
}

TEST_F(SceneGrid, TakeRoleOffGridTwiceTouchesNoOtherCell) {
    const int a = AddScriptRole(7), b = AddScriptRole(8);
    ASSERT_TRUE(Scene().PutRoleInScene(a, 48, 48, FALSE));
    ASSERT_TRUE(Scene().PutRoleInScene(b, 64, 48, FALSE));
    EXPECT_TRUE(Scene().TakeRoleOffGrid(7, TRUE));
    ExpectCell(a, -1, -1);
    EXPECT_EQ(Cell(3, 3).nOccupant, -1);
    // The second removal still returns TRUE: the result tells whether the role exists, not whether
    // it stood on a cell. An unknown id and an empty slot give FALSE.
    EXPECT_TRUE(Scene().TakeRoleOffGrid(a, FALSE));
    ExpectCell(a, -1, -1);
    EXPECT_EQ(Cell(4, 3).nOccupant, b);
    EXPECT_FALSE(Scene().TakeRoleOffGrid(55, TRUE));
    EXPECT_FALSE(Scene().TakeRoleOffGrid(50, FALSE));
}

TEST_F(SceneGrid, FindRoleIndexTakesTheLowestSlotAndReportsAMiss) {
    const int a = AddScriptRole(7), b = AddScriptRole(7);
    EXPECT_LT(a, b);
    EXPECT_EQ(Scene().FindRoleIndex(7), a);
    // The whole log is compared below, so whatever was written before has to go first.
    hl::ClearDebugOutput();
    EXPECT_EQ(Scene().FindRoleIndex(8), -1);
    const std::string slashes(48, '/');
    EXPECT_EQ(hl::DebugOutput(), slashes + "\nError:CScene::MoveRole( ),场景中找不到指定人物ID\n" + slashes + "\n");
}

TEST_F(SceneGrid, AddRoleTakesTheFirstFreeScriptSlotUntilNoneIsLeft) {
    // Script roles get slots 10 to 63, 54 in all; with these filled, the next add fails.
    for (int slot = 10; slot < 64; ++slot) EXPECT_EQ(AddScriptRole(100 + slot), slot);
    EXPECT_FALSE(Scene().AddRole(5, FALSE));
    // An emptied slot is taken again, and the role there stands on no cell.
    ASSERT_TRUE(Scene().PutRoleInScene(20, 48, 48, FALSE));
    // Emptying a slot also frees the cell its role stood on, or (3, 3) would stay blocked by a
    // role that is gone.
    EXPECT_TRUE(Scene().SetRole(20, nullptr));
    EXPECT_EQ(Cell(3, 3).nOccupant, -1);
    EXPECT_TRUE(Scene().AddRole(5, FALSE));
    ExpectCell(20, -1, -1);
    EXPECT_FALSE(Scene().SetRole(9, nullptr));  // the party's slots follow the party
}

TEST_F(SceneGrid, ClearRoleCellsPutsEveryRoleOnNoCell) {
    const int a = AddScriptRole(7);
    ASSERT_TRUE(Scene().PutRoleInScene(a, 48, 48, FALSE));
    // The role keeps its slot and loses only its cell, so the move below can still name it.
    Scene().ClearRoleCells();
    ExpectCell(a, -1, -1);
    ASSERT_TRUE(Scene().MoveRoleTo(a, 64, 64, FALSE));  // joins the new grid without reading the old cell
    ExpectCell(a, 4, 4);
}

TEST_F(SceneGrid, PointsOnTheScreenCountFromTheScrollOrigin) {
    Scene().SetScrollOrigin(100, 40);
    const POINT c = Scene().PointToCell(30, 25);
    EXPECT_EQ(c.x, 8);  // 130 / 16
    EXPECT_EQ(c.y, 4);  // 65 / 16
    // The remainders of the same sums: 130 % 16 = 2 and 65 % 16 = 1.
    const POINT o = Scene().SubCellOffset(30, 25);
    EXPECT_EQ(o.x, 2);
    EXPECT_EQ(o.y, 1);
}

TEST_F(SceneGrid, FocusWanderersActionsAndDirections) {
    const int a = AddScriptRole(7);
    // The focus is set by id but read back as a slot. An unknown id logs an error and keeps the
    // old focus, while id 0 switches the focus off and counts as success.
    EXPECT_TRUE(Scene().SetFocusRole(7));
    EXPECT_EQ(Scene().GetFocus(), 1);
    EXPECT_EQ(Scene().GetFocusRole(), a);
    hl::ClearDebugOutput();
    EXPECT_FALSE(Scene().SetFocusRole(12));
    EXPECT_NE(hl::DebugOutput().find("指定的人物ID:12 不存在于场景中"), std::string::npos);
    EXPECT_EQ(Scene().GetFocusRole(), a);
    EXPECT_TRUE(Scene().SetFocusRole(0));
    EXPECT_EQ(Scene().GetFocus(), 0);

    Scene().SetRoleDirection(7, 2);
    EXPECT_EQ(Scene().GetRole(a)->GetDirection(), 2);
    // Direction 4 is ignored, and so is a call for an id that is not in the scene; the role keeps
    // direction 2.
    Scene().SetRoleDirection(7, 4);
    Scene().SetRoleDirection(70, 0);
    EXPECT_EQ(Scene().GetRole(a)->GetDirection(), 2);

    for (int d = 0; d < 8; ++d) EXPECT_EQ(Scene().GetDirEnumByInt(d), d);
    hl::ClearDebugOutput();
    // A number outside 0 to 7 gives 7, on either side of the range.
    EXPECT_EQ(Scene().GetDirEnumByInt(8), 7);
    const std::string slashes(56, '/');
    EXPECT_EQ(hl::DebugOutput(),
              slashes + "\nError:CScene::GetDirEnumByInt( int dir )输入参数8错误\n" + slashes + "\n");
    EXPECT_EQ(Scene().GetDirEnumByInt(-1), 7);
}

}  // namespace

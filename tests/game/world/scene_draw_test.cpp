// Drawing the map read back from the back buffer: depth order in a row, characters showing
// through what covers them, the debug grid, and map objects placed, reloaded and removed by
// the story command.
#include <gtest/gtest.h>

#include "lib/script_writer.h"
#include "platform/ddraw_test.h"
#include "play_fixture.h"
#include "core/console.h"

namespace {

using namespace playtest;

class SceneDraw : public PlayTest {
protected:
    static WORD Back(int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); }
    // Pixels of the colour inside a rectangle of the back buffer.
    static int Count(int x0, int y0, int x1, int y1, WORD colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Back(x, y) == colour;
        return n;
    }
    // One 5- or 6-bit channel of a 565 pixel at `level` of 256 over another, where the source
    // is at least as bright: d + floor(level * (s - d) / 256).
    static WORD Blend565(kt::Rgb s, kt::Rgb d, int level) {
        auto ch = [&](int sv, int dv) { return dv + level * (sv - dv) / 256; };
        return WORD(ch(s.r >> 3, d.r >> 3) << 11 | ch(s.g >> 2, d.g >> 2) << 5 | ch(s.b >> 3, d.b >> 3));
    }
};

TEST_F(SceneDraw, InARowTheLargerSubCellYIsDrawnFirst) {
    Play(BaseMap(), 0);
    const int red = PutRole(1, 5, 5), blue = PutRole(6, 6, 5);
    struct Case {
        int redSubY, blueSubY;
        kt::Rgb over;
    };
    for (const Case& c : {Case{10, 2, kBlue}, Case{2, 10, kRed}}) {
        // 16-pixel figures at x 86 and 96 overlap on 88 to 93.
        ASSERT_TRUE(Scene().PutRoleInScene(red, 86, 80 + c.redSubY, FALSE));
        ASSERT_TRUE(Scene().PutRoleInScene(blue, 96, 80 + c.blueSubY, FALSE));
        Scene().Draw();
        EXPECT_EQ(Back(90, 78), To565(c.over));
        EXPECT_EQ(Back(80, 78), To565(kRed));
        EXPECT_EQ(Back(100, 78), To565(kBlue));
    }
}

TEST_F(SceneDraw, EveryCharacterBehindAnObjectShowsThroughAtLevel77) {
    kt::MapDesc m = BaseMap();
    // Trees two rows below the figures cover their feet.
    m.objects.push_back({8, 7, "Obj.GD", "Tree", 0, 0, 0, 8});
    m.objects.push_back({12, 7, "Obj.GD", "Tree", 0, 0, 0, 8});
    m.objects.push_back({16, 7, "Obj.GD", "Tree", 0, 0, 0, 8});
    m.entries[0].places = {{16, 5}};
    Play(m, 1);
    ASSERT_TRUE(Scene().RemovePartyMember(1));
    ASSERT_TRUE(Scene().AddRole(5, TRUE));  // its form, the white figure, stands in slot 5
    ASSERT_TRUE(Scene().PutRoleInScene(0, 16 * 16, 80, FALSE));
    PutRole(7, 8, 5);
    PutRole(7, 12, 5);
    // The form drawn somewhere under the first tree leaves its frame on the work surface.
    Scene().GetRole(5)->Draw(129, 100);
    Scene().Draw();
    // Figures at (128, 80) and (192, 80), frames 120..135 x 61..80; the trees reach up to 73.
    const WORD through = Blend565(kWhite, kTree, 77);
    EXPECT_EQ(Back(125, 76), through);
    EXPECT_EQ(Back(189, 76), through) << "not only the first character shows through";
    EXPECT_EQ(Back(125, 66), To565(kWhite));
    EXPECT_EQ(Back(253, 76), through) << "the leader too";
    // The form was not drawn by the scene: the tree stands untouched where its frame went.
    EXPECT_EQ(Back(129, 95), To565(kTree));
    EXPECT_EQ(Back(125, 100), To565(kTree));
}

// A script's black screen (and so its films and animations over it) covers the characters'
// show-through copies as well as the map.
TEST_F(SceneDraw, AScriptsBlackScreenCoversTheShowThroughCopies) {
    kt::MapDesc m = BaseMap();
    m.objects.push_back({8, 7, "Obj.GD", "Tree", 0, 0, 0, 8});
    Play(m, 1);
    PutRole(7, 8, 5);
    Scene().Draw();
    ASSERT_EQ(Back(125, 76), Blend565(kWhite, kTree, 77));
    kt::ScriptDesc film;
    film.lines = {"BlackScreen(1)", "Sleep(5000)"};
    ASSERT_TRUE(kt::WriteScript("Script/Film.scr", film));
    plat::FlushPathCache();
    ASSERT_TRUE(Scene().GetScript().RunScript("Script\\Film.scr"));
    Scene().GetScript().Run();
    ASSERT_TRUE(Scene().GetScript().IsWaiting());
    Scene().Draw();
    EXPECT_EQ(Count(0, 0, 640, 480, 0), 640 * 480);
    Scene().GetScript().StopRunning();
}

TEST_F(SceneDraw, WhatTheBackgroundDoesNotCoverIsBlackAndEmptyObjectSlotsDrawNothing) {
    kt::MapDesc m = BaseMap();
    m.objects.push_back({3, 3, "Obj.GD", "Well", 0, 0, 0, 0});
    Play(m, 1);
    DD_EraseBackScreen(0xFFFF, nullptr);
    // A cell naming a slot that holds no animation (a failed load, a removal).
    Cell(9, 9).nObject = 40;
    Scene().Draw();
    EXPECT_EQ(Back(10, 10), To565(kGround));
    EXPECT_EQ(Back(319, 239), To565(kGround));
    EXPECT_EQ(Back(320, 10), 0);
    EXPECT_EQ(Back(10, 240), 0);
    EXPECT_EQ(Back(639, 479), 0);
    EXPECT_EQ(Back(50, 45), To565(kWell));
}

TEST_F(SceneDraw, TheDebugGridShowsLinesAndTheChosenCellValues) {
    kt::MapDesc m = BaseMap();
    m.objects.push_back({4, 3, "Obj.GD", "Well", 0, 0, 0, 0});
    m.triggers.push_back({1, 0, "SetFlag(a,1)", {{6, 3}}});
    m.Cell(3, 3).level = 5;
    Play(m, 1);  // the leader stands on (5, 5), slot 0
    m_scene->SetScrollOrigin(0, 0);
    CConsole console;
    console.SetVisible(TRUE);
    auto command = [&](const char* line) {
        console.GetInput().Clear();
        for (const char* p = line; *p != 0; ++p) console.OnMessage(DD_GetMainWindow(), WM_CHAR, WPARAM(BYTE(*p)), 0);
        console.OnMessage(DD_GetMainWindow(), WM_KEYDOWN, VK_RETURN, 0);
    };
    const WORD red = 0xF800, blue = 0x001F;
    // The value of cell (x, y) is written at (16 x, 16 y) while the origin is (0, 0).
    auto textAt = [&](int x, int y) { return Count(16 * x, 16 * y, 16 * x + 16, 16 * y + 16, red) > 0; };
    struct Case {
        int mode;
        POINT shown, hidden;
    };
    for (const Case& c : {Case{1, {3, 3}, {4, 4}}, Case{2, {5, 5}, {6, 6}}, Case{3, {4, 3}, {7, 7}}, Case{4, {6, 3}, {8, 8}}}) {
        SCOPED_TRACE(c.mode);
        command(("/ShowGridInfo " + std::to_string(c.mode)).c_str());
        ASSERT_EQ(Scene().GetDebugGridMode(), c.mode);
        Scene().Draw();
        EXPECT_TRUE(textAt(c.shown.x, c.shown.y));
        EXPECT_FALSE(textAt(c.hidden.x, c.hidden.y));
        // Blue lines on every cell border.
        EXPECT_EQ(Back(160, 203), blue);
        EXPECT_EQ(Back(163, 208), blue);
        EXPECT_NE(Back(163, 203), blue);
    }
    command("/ShowGridInfo 0");
    Scene().Draw();
    EXPECT_NE(Back(160, 203), blue);
    EXPECT_FALSE(textAt(3, 3));
    // Lines follow the cell borders under a scroll origin that is not on one.
    m_scene->SetScrollOrigin(5, 0);
    Scene().ShowDebugGrid(1);
    Scene().Draw();
    EXPECT_EQ(Back(11, 203), blue);
    EXPECT_NE(Back(16, 203), blue);
}

TEST_F(SceneDraw, ChangeBlockObjectPlacesReloadsAndRemovesMapObjects) {
    kt::MapDesc m = BaseMap();
    m.objects.push_back({3, 3, "Obj.GD", "Well", 4, 0, 0, 0});
    Play(m, 1);
    auto run = [](const std::string& line) { return g_ScriptCmdTable.Execute(line.c_str()); };

    // Placed in the first free slot, with that slot's record offsets (none past the map's).
    run("ChangeBlockObject(8,8,Tree,Obj.GD,3,9)");
    ASSERT_EQ(Cell(8, 8).nObject, 1);
    ASSERT_NE(Scene().GetObjectAni(1), nullptr);
    EXPECT_EQ(Cell(8, 8).fSubX, 3.0f);
    EXPECT_EQ(Cell(8, 8).fSubY, 9.0f);
    Scene().Draw();
    EXPECT_EQ(Back(128, 127), To565(kTree));
    EXPECT_FALSE(Scene().MoveRoleTo(0, 128, 128, FALSE)) << "an object's cell cannot be entered";

    // Reloaded in place with another animation; a load that fails keeps what was there.
    CBmpAni* tree = Scene().GetObjectAni(1);
    run("ChangeBlockObject(8,8,Well,Obj.GD,0,0)");
    EXPECT_NE(Scene().GetObjectAni(1), tree);
    EXPECT_EQ(Cell(8, 8).nObject, 1);
    Scene().Draw();
    EXPECT_EQ(Back(128, 127), To565(kWell));
    CBmpAni* well = Scene().GetObjectAni(1);
    EXPECT_FALSE(Scene().PlaceMapObject(8, 8, "Missing", "Obj.GD", 0, 0));
    EXPECT_EQ(Scene().GetObjectAni(1), well);
    EXPECT_FALSE(Scene().PlaceMapObject(9, 9, "Missing", "Obj.GD", 0, 0));
    EXPECT_EQ(Cell(9, 9).nObject, -1);
    EXPECT_EQ(Scene().GetObjectAni(2), nullptr);

    // Removed: the slot empties and the cell can be entered again.
    run("ChangeBlockObject(8,8)");
    EXPECT_EQ(Cell(8, 8).nObject, -1);
    EXPECT_EQ(Scene().GetObjectAni(1), nullptr);
    Scene().Draw();
    EXPECT_EQ(Back(128, 127), To565(kGround));

    // Offsets outside the cell are refused as a map file's are: the sub-cell position is also
    // the standing leader's, on (5, 5).
    const POINT leader = Pixel(0);
    for (const char* offsets : {"200,0", "0,200", "16,0", "0,16", "-1,0", "0,-1", "2147483647,0"}) {
        SCOPED_TRACE(offsets);
        run(std::string("ChangeBlockObject(5,5,Tree,Obj.GD,") + offsets + ")");
        EXPECT_EQ(Cell(5, 5).nObject, -1);
        EXPECT_EQ(Pixel(0).x, leader.x);
        EXPECT_EQ(Pixel(0).y, leader.y);
    }
    run("ChangeBlockObject(9,9,Tree,Obj.GD,15,15)");
    EXPECT_EQ(Cell(9, 9).nObject, 1);
    EXPECT_EQ(Cell(9, 9).fSubX, 15.0f);
    ASSERT_TRUE(Scene().PlaceMapObject(9, 9, "", "", 0, 0));

    // Refused: off the map, an empty name where no object is, a 65th object.
    EXPECT_FALSE(Scene().PlaceMapObject(20, 3, "Tree", "Obj.GD", 0, 0));
    EXPECT_FALSE(Scene().PlaceMapObject(-1, 3, "Tree", "Obj.GD", 0, 0));
    EXPECT_FALSE(Scene().PlaceMapObject(8, 8, "", "", 0, 0));
    for (int i = 1; i < 64; ++i) ASSERT_TRUE(Scene().PlaceMapObject(i % 19 + 1, 10 + i / 19, "Well", "Obj.GD", 0, 0)) << i;
    EXPECT_FALSE(Scene().PlaceMapObject(1, 1, "Well", "Obj.GD", 0, 0));
    EXPECT_EQ(Cell(1, 1).nObject, -1);

    // Restored surfaces bring every object back from its pack, also past a gap (the packs
    // now hold other colours, so a reload shows).
    Scene().PlaceMapObject(3, 3, "", "", 0, 0);
    ASSERT_EQ(Scene().GetObjectAni(0), nullptr);
    roletest::WriteAnimations("Obj.GD", "ObjPics.GD", {roletest::SolidAnimation("Well", "ObjPics.GD", 16, 16, kWhite)});
    kt::BmpPackDesc pics;
    pics.entries.push_back({"Small", kt::Picture(320, 240, kBlue)});
    ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
    plat::FlushPathCache();
    plat::ddtest::LoseSurfaces();
    ASSERT_TRUE(DD_RestoreLostSurfaces());
    Pump();
    Scene().Draw();
    EXPECT_EQ(Back(112, 200), To565(kWhite)) << "the object in slot 63";
    EXPECT_EQ(Back(300, 20), To565(kBlue)) << "the background";
}

}  // namespace

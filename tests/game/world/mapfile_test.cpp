// Map files through the game's reader and the scene's copy: builder-made files, and corrupt
// variants of them patched at the documented offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "lib/map_writer.h"
#include "platform/headless.h"
#include "world/mapfile.h"

namespace hl = plat::headless;

namespace {

using namespace worldtest;
// File offsets: the body starts at 68.
constexpr size_t kBody = 68;

// Cells lie row by row, 120 to a row and 44 bytes each. The last one, (119,89), has index 89 * 120
// + 119 = 10799 and ends at body offset 44160 + 10800 * 44 = 519360, where the entries begin.
size_t CellAt(int x, int y) { return kBody + 44160 + (size_t(y) * 120 + x) * 44; }

// A map file of the builder with empty lists: its cells hold the cleared values.
Bytes EmptyMap() { return kt::MakeMapFile(kt::MapDesc{}); }

// Every field the builder has set, texts longer than the scene's fields.
kt::MapDesc FullMapDesc() {
    kt::MapDesc m;
    m.name = std::string(40, 'N');
    m.picPack = "Map\\MapPic.GD";
    m.background = "Village";
    m.encounters = {301, 302};
    m.music = "Music\\Village.mp3";
    m.ambientPack = "SoundEffect\\Ambient.GD";
    m.ambient = std::string(500, 'a');
    m.battleBackground = "menu\\combatbk\\field.bmp";
    // A character's position in this list is the number its cell holds as occupant: 201 is number
    // 3 and stands on the grid's last cell.
    m.roles = {{202, 0, 0, 0}, {203, 1, 0, 0}, {204, 2, 0, 0}, {201, 119, 89, 1}};
    m.objects = {{3, 3, "MapObjAni.GD", "Tree"}, {4, 3, "MapObjAni.GD", "Tree"}, {118, 89, "MapObjAni.GD", "Well", -8, 12, 4.5f, 15.75f}};
    m.triggers.resize(32);
    // Index 31 is the last trigger the file has room for. Its cell list is what puts 31 into cell
    // (117,89).
    m.triggers[31] = {1, 1, "LoadScene(Map\\Field.map,0)", {{117, 89}}};
    m.SetSize(120, 90);
    m.Cell(119, 89).level = 10;
    // Set on the cell itself, with no cell listed by trigger 0. It shows that 0 is a real trigger
    // number and stays apart from -1, which means none.
    m.Cell(5, 5).trigger = 0;
    m.entries.resize(20);
    // Only one place is given, so the next one must read back as -1, the mark that ends the list.
    m.entries[19].places = {{7, 8}};
    return m;
}

// The builder's full map with the words it leaves to the game set, too.
Bytes FullMap() {
    Bytes b = kt::MakeMapFile(FullMapDesc());
    Put32(b, kBody + 64, 11);
    Put32(b, kBody + 68, 22);
    // Character records are 24 bytes from body offset 672, so this word is at 672 + 72 + 20 = 764;
    // the scene shows it as reserved1.
    Put32(b, kBody + 672 + 24 * 3 + 20, 88);  // character 3's last word
    Put32(b, CellAt(119, 89) + 4, 1);         // a cell's first reserved word
    return b;
}

using MapFileTest = worldtest::FileTest;

}  // namespace

// Checks the same file twice: first as the reader's struct, with the file's own numbers and long
// texts, then as the scene's copy, where texts are cut to shorter fields and occupants move up by
// 10. The grid is indexed row first, Cells[y][x].
TEST_F(MapFileTest, ReadsEveryFieldAndTheSceneShiftsOccupantsToRoleSlots) {
    WriteFile("Village.map", FullMap());
    const std::unique_ptr<MAP_Struct> map = MAP_ReadFile("VILLAGE.MAP");
    ASSERT_TRUE(map);
    EXPECT_EQ(std::string(map->szMapName), std::string(40, 'N'));
    EXPECT_EQ(map->nWord64, 11);
    EXPECT_EQ(map->nWord68, 22);
    EXPECT_STREQ(map->szPicPack, "Map\\MapPic.GD");
    EXPECT_EQ(map->nEncounter[1], 302);
    EXPECT_EQ(map->Roles[3].nRoleId, 201);
    EXPECT_EQ(map->Roles[3].nCellY, 89);
    EXPECT_EQ(map->Roles[3].nWander, 1);
    EXPECT_STREQ(map->Objects[2].szAni, "Well");
    EXPECT_EQ(map->Objects[2].nOffsetX, -8);
    EXPECT_EQ(map->Triggers[31].nActivation, 1);
    EXPECT_STREQ(map->Triggers[31].szText, "LoadScene(Map\\Field.map,0)");
    EXPECT_EQ(map->Cells[89][119].nOccupant, 3);
    EXPECT_EQ(map->Cells[89][119].reserved0[0], 1);
    EXPECT_EQ(map->Entries[19].Places[0].nCellX, 7);
    EXPECT_EQ(map->Entries[19].Places[1].nCellX, -1);
    EXPECT_EQ(std::string(map->szAmbient), std::string(500, 'a'));

    std::unique_ptr<MAP_SceneCopy> scene(ZE_NEW MAP_SceneCopy);
    // Set before the load and different from the name passed to it, so a load that overwrote the
    // field would be noticed.
    std::strcpy(scene->szMapFile, "Map\\Village.map");
    ASSERT_TRUE(scene->LoadFile("Village.map"));
    EXPECT_STREQ(scene->szMapFile, "Map\\Village.map");  // the scene's own
    // The 40 letters fit the file's 64-byte field, but the scene keeps 31 and the ending zero.
    EXPECT_EQ(std::string(scene->szMapName), std::string(31, 'N'));
    EXPECT_EQ(scene->nWord64, 11);
    EXPECT_EQ(scene->nWord68, 22);
    EXPECT_STREQ(scene->szBackground, "Village");
    EXPECT_EQ(scene->nEncounter[0], 301);
    EXPECT_EQ(scene->Roles[3].reserved1, 88);
    EXPECT_EQ(scene->Objects[2].nOffsetY, 12);
    EXPECT_EQ(scene->pObjectAni[2], nullptr);
    EXPECT_EQ(scene->Triggers[31].nKind, 1);
    const MAP_Cell& cell = scene->Cells[89][119];
    EXPECT_EQ(cell.nLevel, 10);
    // File number 3 plus 10. An empty cell's -1 is not shifted, or it would turn into slot 9; the
    // well's cell below checks that.
    EXPECT_EQ(cell.nOccupant, 13);
    EXPECT_EQ(cell.nTrigger, -1);
    EXPECT_EQ(cell.nObject, -1);
    const MAP_Cell& well = scene->Cells[89][118];
    EXPECT_EQ(well.nOccupant, -1);
    EXPECT_EQ(well.nObject, 2);
    EXPECT_EQ(well.fSubX, 4.5f);
    EXPECT_EQ(well.fSubY, 15.75f);
    EXPECT_EQ(scene->Cells[89][117].nTrigger, 31);
    EXPECT_EQ(scene->Cells[5][5].nTrigger, 0);
    EXPECT_EQ(scene->Cells[3][4].nObject, 1);
    EXPECT_EQ(scene->Cells[3][4].nLevel, 0);
    EXPECT_EQ(scene->Cells[0][0].nOccupant, 10);
    // Character 1 stands at x 1, y 0. With the -1 expected in Cells[1][0], this would expose
    // swapped coordinates.
    EXPECT_EQ(scene->Cells[0][1].nOccupant, 11);
    EXPECT_EQ(scene->Cells[1][0].nOccupant, -1);
    EXPECT_EQ(scene->Entries[19].Places[0].nCellY, 8);
    EXPECT_STREQ(scene->szMusic, "Music\\Village.mp3");
    EXPECT_STREQ(scene->szAmbientPack, "SoundEffect\\Ambient.GD");
    EXPECT_EQ(std::string(scene->szAmbient), std::string(383, 'a'));
    EXPECT_STREQ(scene->szBattleBack, "menu\\combatbk\\field.bmp");
    EXPECT_EQ(hl::DebugOutput(), "");
}

TEST_F(MapFileTest, ClearedValuesAtTheirOffsets) {
    std::unique_ptr<MAP_Struct> map(ZE_NEW MAP_Struct);
    // A non-zero filling, so that a field Clear forgets reads 0x5A5A5A5A and can't pass for a
    // cleared 0.
    std::memset(static_cast<void*>(map.get()), 0x5A, sizeof *map);
    map->Clear();
    const auto* raw = reinterpret_cast<const uint8_t*>(map.get());
    auto at = [&](size_t off) {
        int32_t v;
        std::memcpy(&v, raw + off, 4);
        return v;
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(64), -1);
    EXPECT_EQ(at(68), 0);
    EXPECT_EQ(at(592), 0);
    EXPECT_EQ(at(523580 + 2044), 0);
    // The first and the last cell, to catch a loop over the grid that stops early.
    for (size_t cell : {size_t(44160), size_t(44160 + 44 * (90 * 120 - 1))}) {
        // Words 4 to 6 are trigger, occupant and object, where 0 would be a valid number, so none
        // has to be -1. Words 9 and 10 are the sub-cell floats; 0.0f has all bits zero and
        // compares as integer 0.
        const int32_t expected[11] = {0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(at(cell + 4 * i), expected[i]) << cell << " word " << i;
    }
}

// Each case damages one field of a good file. Both the reader and the scene must refuse it, the
// log must name file and field, and the scene must still hold the map loaded before.
TEST_F(MapFileTest, BadFilesAreRefusedWholeNamingTheField) {
    struct Case {
        const char* what;
        size_t at;      // file offset to patch, or 0 for none
        uint32_t value;
        float fvalue;   // written instead when value is kFloat
        const char* named;
    };
    // A marker compared with value in the loop; it must differ from every integer the cases patch
    // in.
    constexpr uint32_t kFloat = 0xF10A7;
    // Column and row differ, so a message that swapped them would not match "cell (17,9)".
    const size_t cell = CellAt(17, 9);
    // Numbers sit just past their limits: the body has room for 32 triggers, 20 characters and 64
    // objects, and -1 is allowed as none, which makes -2 the first bad negative. Positions must be
    // at least 0 and below 16, 120 or 90.
    const Case cases[] = {
        {"trigger 32", cell + 16, 32, 0, "cell (17,9) trigger"},
        {"trigger -2", cell + 16, uint32_t(-2), 0, "cell (17,9) trigger"},
        {"occupant 20", cell + 20, 20, 0, "cell (17,9) occupant"},
        {"object 64", cell + 24, 64, 0, "cell (17,9) object"},
        {"object -2", cell + 24, uint32_t(-2), 0, "cell (17,9) object"},
        {"sub-cell x 16", cell + 36, kFloat, 16.0f, "cell (17,9) sub-cell x"},
        {"sub-cell x negative", cell + 36, kFloat, -0.5f, "cell (17,9) sub-cell x"},
        {"sub-cell y NaN", cell + 40, kFloat, std::nanf(""), "cell (17,9) sub-cell y"},
        {"sub-cell y infinite", cell + 40, kFloat, INFINITY, "cell (17,9) sub-cell y"},
        {"character cell x 120", kBody + 672 + 4, 120, 0, "character 0 cell"},
        {"character cell y 90", kBody + 672 + 8, 90, 0, "character 0 cell"},
        {"character cell y -2", kBody + 672 + 8, uint32_t(-2), 0, "character 0 cell"},
        {"entry place x 120", kBody + 519360 + 120 * 4 + 8, 120, 0, "entry 4 place 1 cell"},
        {"entry place y -7", kBody + 519360 + 120 * 4 + 12, uint32_t(-7), 0, "entry 4 place 1 cell"},
    };
    std::unique_ptr<MAP_SceneCopy> scene(ZE_NEW MAP_SceneCopy);
    kt::MapDesc desc;
    desc.name = "Good";
    // Character 0 needs an id above 0, since the list ends at the first id below 1 and its cell
    // would then go unchecked.
    desc.roles = {{5, 0, 0, 0}};
    desc.entries.resize(5);
    // Place 1 must be in use for the same reason: entry 4 starts at 120 * 4 and places take 8
    // bytes, so + 8 and + 12 are its x and y.
    desc.entries[4].places = {{3, 4}, {3, 4}};  // then the end
    const Bytes good = kt::MakeMapFile(desc);
    WriteFile("Good.map", good);
    ASSERT_TRUE(scene->LoadFile("Good.map"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        // NaN compares false with both limits, so a test like v < 0 || v >= 16 would accept it;
        // the check has to ask whether the value is inside the range.
        if (c.value == kFloat) PutFloat(bad, c.at, c.fvalue);
        else Put32(bad, c.at, c.value);
        WriteFile("Bad.map", bad);
        hl::ClearDebugOutput();
        EXPECT_FALSE(MAP_ReadFile("Bad.map"));
        EXPECT_FALSE(scene->LoadFile("Bad.map"));
        EXPECT_STREQ(scene->szMapName, "Good");
        const std::string out = hl::DebugOutput();
        EXPECT_NE(out.find("Bad.map"), std::string::npos) << out;
        EXPECT_NE(out.find(c.named), std::string::npos) << out;
    }

    // Bytes past the body are ignored; a byte short is refused.
    Bytes longer = good;
    longer.push_back(1);
    WriteFile("Long.map", longer);
    EXPECT_TRUE(MAP_ReadFile("Long.map"));
    hl::ClearDebugOutput();
    WriteFile("Short.map", Bytes(good.begin(), good.end() - 1));
    EXPECT_FALSE(scene->LoadFile("Short.map"));
    EXPECT_NE(hl::DebugOutput().find("Short.map"), std::string::npos);

    // Past the end of a list nothing is checked: a character after an id below 1 and an
    // entry place after a -1.
    Bytes unused = good;
    Put32(unused, kBody + 672 + 24 + 4, 5000);   // character 1 has id 0
    // Place 2's x, at + 16, is the -1 that ends the list, so the 5000 in its y must not be looked
    // at.
    Put32(unused, kBody + 519360 + 120 * 4 + 20, 5000);  // place 2 ended at its x
    WriteFile("Unused.map", unused);
    EXPECT_TRUE(MAP_ReadFile("Unused.map"));

    // The magic is compared as text within its 64 bytes.
    struct Magic {
        const char* what;
        size_t at;
        uint8_t byte;
    };
    // The magic text is 16 characters long, so byte 16 is its ending zero. Overwriting it makes a
    // longer text that merely begins with the right one.
    for (const Magic& m : {Magic{"first byte", 0, 'k'}, Magic{"text goes on", 16, 'X'}}) {
        SCOPED_TRACE(m.what);
        Bytes foreign = good;
        foreign[m.at] = m.byte;
        WriteFile("Foreign.map", foreign);
        hl::ClearDebugOutput();
        EXPECT_FALSE(scene->LoadFile("Foreign.map"));
        EXPECT_NE(hl::DebugOutput().find("Error!!!指定的文件：Foreign.map不是地图文件"), std::string::npos);
    }
    Bytes noZero = good;
    // Bytes 16 to 63 leave no zero in the field, so the comparison must stop at 64 bytes by
    // itself.
    std::memset(&noZero[16], 'X', 48);
    WriteFile("NoZero.map", noZero);
    EXPECT_FALSE(MAP_ReadFile("NoZero.map"));

    hl::ClearDebugOutput();
    EXPECT_FALSE(scene->LoadFile("Missing.map"));
    EXPECT_NE(hl::DebugOutput().find("Error!!! 不能打开地图文件：Missing.map,"), std::string::npos);
    EXPECT_STREQ(scene->szMapName, "Good");
}

// Fills four texts to the last byte with no ending zero. The reader has to end each inside its
// field, losing one character, or strlen would run on into the next field.
TEST_F(MapFileTest, TextsEndInsideTheirFields) {
    Bytes b = EmptyMap();
    std::memset(&b[kBody], 'n', 64);
    std::memset(&b[kBody + 1152 + 260], 'o', 260);
    // Trigger 0's text follows two 4-byte words, and 8 + 280 fills its whole 288-byte record.
    std::memset(&b[kBody + 34944 + 8], 't', 280);
    std::memset(&b[kBody + 523320], 'b', 260);
    WriteFile("Full.map", b);
    const std::unique_ptr<MAP_Struct> map = MAP_ReadFile("Full.map");
    ASSERT_TRUE(map);
    EXPECT_EQ(std::strlen(map->szMapName), 63u);
    EXPECT_EQ(std::strlen(map->Objects[0].szAni), 259u);
    EXPECT_EQ(std::strlen(map->Triggers[0].szText), 279u);
    EXPECT_EQ(std::strlen(map->szBattleBack), 259u);
    std::unique_ptr<MAP_SceneCopy> scene(ZE_NEW MAP_SceneCopy);
    // TakeMap is called directly on the struct already read, so this checks the copy alone: 259
    // characters are cut to 127 and an ending zero.
    scene->TakeMap(*map);
    EXPECT_EQ(std::strlen(scene->szBattleBack), 127u);
}

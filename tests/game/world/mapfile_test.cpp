// Map files through the game's reader and the scene's copy, on byte images written at the
// documented offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "platform/headless.h"
#include "world/mapfile.h"

namespace hl = plat::headless;

namespace {

using namespace worldtest;
// File offsets: the body starts at 68.
constexpr size_t kBody = 68;
constexpr size_t kFileSize = 525696;


size_t CellAt(int x, int y) { return kBody + 44160 + (size_t(y) * 120 + x) * 44; }

// A map file whose cells hold the cleared values and whose lists are empty.
Bytes EmptyMap() {
    Bytes b(kFileSize, 0);
    PutText(b, 0, "Kelvarin地图文件");
    Put32(b, kBody + 64, uint32_t(-1));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            for (size_t off : {16, 20, 24, 28, 32}) Put32(b, CellAt(x, y) + off, uint32_t(-1));
    for (int e = 0; e < 20; ++e) Put32(b, kBody + 519360 + e * 120, uint32_t(-1));
    return b;
}

// Every field set, texts longer than the scene's fields.
Bytes FullMap() {
    Bytes b = EmptyMap();
    PutText(b, kBody + 0, std::string(40, 'N'));
    Put32(b, kBody + 64, 11);
    Put32(b, kBody + 68, 22);
    PutText(b, kBody + 72, "Map\\MapPic.GD");
    PutText(b, kBody + 332, "Village");
    Put32(b, kBody + 592, 301);
    Put32(b, kBody + 596, 302);
    const uint32_t role[6] = {201, 5, 6, 77, 1, 88};
    for (int i = 0; i < 6; ++i) Put32(b, kBody + 672 + 24 * 3 + 4 * i, role[i]);
    Put32(b, kBody + 672, 202);  // character 0, so character 3 is in the list
    Put32(b, kBody + 672 + 24, 203);
    Put32(b, kBody + 672 + 48, 204);
    PutText(b, kBody + 1152 + 528 * 2, "MapObjAni.GD");
    PutText(b, kBody + 1152 + 528 * 2 + 260, "Well");
    Put32(b, kBody + 1152 + 528 * 2 + 520, uint32_t(-8));
    Put32(b, kBody + 1152 + 528 * 2 + 524, 12);
    Put32(b, kBody + 34944 + 288 * 31, 1);
    Put32(b, kBody + 34944 + 288 * 31 + 4, 1);
    PutText(b, kBody + 34944 + 288 * 31 + 8, "LoadScene(Map\\Field.map,0)");
    const size_t c = CellAt(119, 89);
    Put32(b, c + 0, 10);
    Put32(b, c + 4, 1);
    Put32(b, c + 16, 31);
    Put32(b, c + 20, 3);
    Put32(b, c + 24, 2);
    PutFloat(b, c + 36, 4.5f);
    PutFloat(b, c + 40, 15.75f);
    Put32(b, CellAt(0, 0) + 20, 0);
    Put32(b, kBody + 519360 + 120 * 19, 7);
    Put32(b, kBody + 519360 + 120 * 19 + 4, 8);
    Put32(b, kBody + 519360 + 120 * 19 + 8, uint32_t(-1));
    PutText(b, kBody + 521760, "Music\\Village.mp3");
    PutText(b, kBody + 522020, "SoundEffect\\Ambient.GD");
    PutText(b, kBody + 522280, std::string(500, 'a'));
    PutText(b, kBody + 523320, "menu\\combatbk\\field.bmp");
    return b;
}

using MapFileTest = worldtest::FileTest;

}  // namespace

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
    EXPECT_EQ(map->Roles[3].nCellY, 6);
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
    std::strcpy(scene->szMapFile, "Map\\Village.map");
    ASSERT_TRUE(scene->LoadFile("Village.map"));
    EXPECT_STREQ(scene->szMapFile, "Map\\Village.map");  // the scene's own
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
    EXPECT_EQ(cell.nTrigger, 31);
    EXPECT_EQ(cell.nOccupant, 13);
    EXPECT_EQ(cell.nObject, 2);
    EXPECT_EQ(cell.fSubX, 4.5f);
    EXPECT_EQ(cell.fSubY, 15.75f);
    EXPECT_EQ(scene->Cells[0][0].nOccupant, 10);
    EXPECT_EQ(scene->Cells[0][1].nOccupant, -1);
    EXPECT_EQ(scene->Entries[19].Places[0].nCellY, 8);
    EXPECT_STREQ(scene->szMusic, "Music\\Village.mp3");
    EXPECT_STREQ(scene->szAmbientPack, "SoundEffect\\Ambient.GD");
    EXPECT_EQ(std::string(scene->szAmbient), std::string(383, 'a'));
    EXPECT_STREQ(scene->szBattleBack, "menu\\combatbk\\field.bmp");
    EXPECT_EQ(hl::DebugOutput(), "");
}

TEST_F(MapFileTest, ClearedValuesAtTheirOffsets) {
    std::unique_ptr<MAP_Struct> map(ZE_NEW MAP_Struct);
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
    for (size_t cell : {size_t(44160), size_t(44160 + 44 * (90 * 120 - 1))}) {
        const int32_t expected[11] = {0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(at(cell + 4 * i), expected[i]) << cell << " word " << i;
    }
}

TEST_F(MapFileTest, BadFilesAreRefusedWholeNamingTheField) {
    struct Case {
        const char* what;
        size_t at;      // file offset to patch, or 0 for none
        uint32_t value;
        float fvalue;   // written instead when value is kFloat
        const char* named;
    };
    constexpr uint32_t kFloat = 0xF10A7;
    const size_t cell = CellAt(17, 9);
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
    Bytes good = EmptyMap();
    PutText(good, kBody, "Good");
    Put32(good, kBody + 672, 5);  // character 0 listed, at (0, 0)
    Put32(good, kBody + 519360 + 120 * 4, 3);  // entry 4: (3, 4), (3, 4), then the end
    Put32(good, kBody + 519360 + 120 * 4 + 4, 4);
    Put32(good, kBody + 519360 + 120 * 4 + 8, 3);
    Put32(good, kBody + 519360 + 120 * 4 + 12, 4);
    Put32(good, kBody + 519360 + 120 * 4 + 16, uint32_t(-1));
    WriteFile("Good.map", good);
    ASSERT_TRUE(scene->LoadFile("Good.map"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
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
    Put32(unused, kBody + 519360 + 120 * 4 + 20, 5000);  // place 2 ended at its x
    WriteFile("Unused.map", unused);
    EXPECT_TRUE(MAP_ReadFile("Unused.map"));

    // The magic is compared as text within its 64 bytes.
    struct Magic {
        const char* what;
        size_t at;
        uint8_t byte;
    };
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
    std::memset(&noZero[16], 'X', 48);
    WriteFile("NoZero.map", noZero);
    EXPECT_FALSE(MAP_ReadFile("NoZero.map"));

    hl::ClearDebugOutput();
    EXPECT_FALSE(scene->LoadFile("Missing.map"));
    EXPECT_NE(hl::DebugOutput().find("Error!!! 不能打开地图文件：Missing.map,"), std::string::npos);
    EXPECT_STREQ(scene->szMapName, "Good");
}

TEST_F(MapFileTest, TextsEndInsideTheirFields) {
    Bytes b = EmptyMap();
    std::memset(&b[kBody], 'n', 64);
    std::memset(&b[kBody + 1152 + 260], 'o', 260);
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
    scene->TakeMap(*map);
    EXPECT_EQ(std::strlen(scene->szBattleBack), 127u);
}

// Changing the map on small maps made by the map builder: the map's characters take slots 10
// and up, script roles stay or move up out of their way, the party stands on the entry, and
// a refused entry or a map that does not read changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/bmppack_writer.h"
#include "lib/map_writer.h"
#include "lib/media_writer.h"
#include "media/dmapi.h"
#include "role_fixture.h"
#include "support/media_files.h"

namespace {

namespace hl = plat::headless;
using roletest::Role;

class SceneChange : public roletest::RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        std::vector<kt::RoleDesc> records;
        for (int id : {1, 2, 3, 201, 202, 203, 204, 205, 206, 207}) records.push_back(Role(id));
        roletest::WriteCharacterFile(records);
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Small", kt::Picture(320, 240, {10, 20, 30})});
        pics.entries.push_back({"Huge", kt::Picture(2000, 1500, {10, 20, 30})});
        ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
        plat::FlushPathCache();
    }

    // A 20 x 15 map on the small background, entry 0 at (5, 5) and (6, 5) and (7, 5).
    static kt::MapDesc Map(std::vector<int> roles) {
        kt::MapDesc m;
        m.name = "Test";
        m.picPack = "Map\\Pic.GD";
        m.background = "Small";
        m.SetSize(20, 15);
        for (size_t i = 0; i < roles.size(); ++i) m.roles.push_back({roles[i], 2 + static_cast<int>(i), 10, i == 0 ? 1 : 0});
        m.entries.push_back({{{5, 5}, {6, 5}, {7, 5}}});
        return m;
    }
    static void Write(const char* hostPath, const kt::MapDesc& m) {
        ASSERT_TRUE(kt::WriteMapFile(hostPath, m));
        plat::FlushPathCache();
    }

    // Each role on a cell is named by that cell alone.
    void ExpectCellsNameTheirRoles() {
        for (int slot = 0; slot < SCENE_ROLES; ++slot) {
            const POINT c = Scene().GetRoleCell(slot);
            if (c.x < 0) continue;
            EXPECT_EQ(Cell(c.x, c.y).nOccupant, slot) << "slot " << slot;
        }
        for (int y = 0; y < MAP_ROWS; ++y)
            for (int x = 0; x < MAP_COLS; ++x) {
                const int o = Cell(x, y).nOccupant;
                if (o < 0) continue;
                EXPECT_EQ(Scene().GetRoleCell(o).x, x);
                EXPECT_EQ(Scene().GetRoleCell(o).y, y);
            }
    }
};

TEST_F(SceneChange, MapCharactersTakeTheirSlotsAndScriptRolesMakeWay) {
    ASSERT_TRUE(Scene().AddRole(1, TRUE));
    ASSERT_TRUE(Scene().AddRole(2, TRUE));
    Write("Map/Three.map", Map({201, 202, 203}));
    ASSERT_TRUE(Scene().LoadScene("Map\\Three.map", 0));
    for (int i = 0; i < 3; ++i) {
        auto* w = dynamic_cast<CWanderHuman*>(Scene().GetRole(10 + i));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetId(), 201 + i);
        EXPECT_EQ(w->GetWander(), i == 0 ? 1 : 0);
        EXPECT_EQ(Scene().GetRoleCell(10 + i).x, 2 + i);
    }
    EXPECT_EQ(Scene().GetRoleCell(0).x, 5);
    EXPECT_EQ(Scene().GetRoleCell(1).x, 6);
    ExpectCellsNameTheirRoles();

    // A script role after the map's characters keeps its slot on a map of three.
    EXPECT_TRUE(Scene().AddRole(204, FALSE));
    ASSERT_NE(Scene().GetRole(13), nullptr);
    CHuman* scripted = Scene().GetRole(13);
    ASSERT_TRUE(Scene().LoadScene("Map\\Three.map", 0));
    EXPECT_EQ(Scene().GetRole(13), scripted);

    // On a map of one character the last map's other characters are gone.
    Write("Map/One.map", Map({205}));
    ASSERT_TRUE(Scene().LoadScene("Map\\One.map", 0));
    EXPECT_EQ(Scene().GetRole(10)->GetId(), 205);
    EXPECT_EQ(Scene().GetRole(11), nullptr);
    EXPECT_EQ(Scene().GetRole(12), nullptr);
    EXPECT_EQ(Scene().GetRole(13), scripted);

    // A map of five needs slot 13: the script role moves to the first free slot from 15,
    // keeping its id.
    Write("Map/Five.map", Map({201, 202, 203, 205, 206}));
    ASSERT_TRUE(Scene().LoadScene("Map\\Five.map", 0));
    EXPECT_EQ(Scene().GetRole(13)->GetId(), 205);
    EXPECT_EQ(Scene().GetRole(15), scripted);
    EXPECT_EQ(Scene().GetRole(15)->GetId(), 204);
    ExpectCellsNameTheirRoles();

    // With every slot from 10 + n to 63 taken, a role in the way is deleted and reported.
    for (int slot = 16; slot < SCENE_ROLES; ++slot) ASSERT_TRUE(Scene().AddRole(207, FALSE));
    Write("Map/Seven.map", Map({201, 202, 203, 205, 206, 3, 2}));
    hl::ClearDebugOutput();
    ASSERT_TRUE(Scene().LoadScene("Map\\Seven.map", 0));
    EXPECT_EQ(Scene().GetRole(15)->GetId(), 3);
    EXPECT_EQ(Scene().GetRole(16)->GetId(), 2);
    for (int slot = 17; slot < SCENE_ROLES; ++slot) EXPECT_EQ(Scene().GetRole(slot)->GetId(), 207);
    EXPECT_NE(hl::DebugOutput().find("脚本人物ID:204 已删除"), std::string::npos);
    EXPECT_NE(hl::DebugOutput().find("脚本人物ID:207 已删除"), std::string::npos);
    ExpectCellsNameTheirRoles();
}

TEST_F(SceneChange, ThePartyStandsOnTheEntryItCameBy) {
    for (int id : {1, 2, 3}) ASSERT_TRUE(Scene().AddRole(id, TRUE));
    // Four entries on cells whose x and y differ; the last of the table is entry 19.
    kt::MapDesc m = Map({});
    m.entries.push_back({{{11, 3}, {12, 3}, {13, 4}}});
    m.entries.push_back({{{2, 9}, {2, 8}}});  // places for two: the third member stays off
    while (m.entries.size() < 19) m.entries.push_back({{{1, 1}, {1, 2}, {1, 3}}});
    m.entries.push_back({{{17, 12}, {16, 12}, {15, 12}}});
    Write("Map/Gates.map", m);
    struct Case {
        int entry;
        std::vector<POINT> cells;
    };
    const Case cases[] = {
        {1, {{11, 3}, {12, 3}, {13, 4}}},
        {2, {{2, 9}, {2, 8}, {-1, -1}}},
        {19, {{17, 12}, {16, 12}, {15, 12}}},
        {0, {{5, 5}, {6, 5}, {7, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(Scene().LoadScene("Map\\Gates.map", c.entry));
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(Scene().GetRoleCell(slot).x, c.cells[slot].x) << "slot " << slot;
            EXPECT_EQ(Scene().GetRoleCell(slot).y, c.cells[slot].y) << "slot " << slot;
            if (c.cells[slot].x >= 0) {
                EXPECT_EQ(Scene().GetRole(slot)->GetPixelPos().x, c.cells[slot].x * 16);
                EXPECT_EQ(Scene().GetRole(slot)->GetPixelPos().y, c.cells[slot].y * 16);
            }
        }
        ExpectCellsNameTheirRoles();
        // What the map change leaves of the last map is taken off the grid before the next.
        for (int slot = 0; slot < 3; ++slot) Scene().TakeRoleOffGrid(slot, FALSE);
    }
}

TEST_F(SceneChange, RefusedEntriesAndUnreadableMapsChangeNothing) {
    ASSERT_TRUE(Scene().AddRole(1, TRUE));
    Write("Map/Three.map", Map({201, 202, 203}));
    Write("Map/Other.map", Map({204}));
    testsupport::WriteBytes("Map/Bad.map", std::string(1000, 'x'));
    ASSERT_TRUE(Scene().LoadScene("Map\\Three.map", 0));
    const std::string file = Scene().GetMap().szMapFile;
    const POINT leader = Scene().GetRoleCell(0);
    struct Case {
        const char* name;
        int entry;
    };
    for (const Case& c : {Case{"Map\\Other.map", 20}, Case{"Map\\Other.map", -1}, Case{"Map\\Missing.map", 0}, Case{"Map\\Bad.map", 0}, Case{"Map\\WorldMap.ini", 1}}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.entry));
        hl::ClearDebugOutput();
        EXPECT_FALSE(Scene().LoadScene(c.name, c.entry));
        EXPECT_FALSE(hl::DebugOutput().empty()) << "a refusal is reported";
        EXPECT_EQ(Scene().GetMap().szMapFile, file);
        EXPECT_EQ(Scene().GetRole(10)->GetId(), 201);
        EXPECT_EQ(Scene().GetRoleCell(0).x, leader.x);
        EXPECT_EQ(Scene().GetRoleCell(10).x, 2);
        EXPECT_EQ(Cell(2, 10).nOccupant, 10);
    }
}

TEST_F(SceneChange, BackgroundsMissingAnimationsAndShortEntries) {
    // A background beyond 1920 x 1440 gives no more cells than the grid has.
    kt::MapDesc huge = Map({});
    huge.background = "Huge";
    Write("Map/Huge.map", huge);
    hl::ClearDebugOutput();
    ASSERT_TRUE(Scene().LoadScene("Map\\Huge.map", 0));
    EXPECT_EQ(Scene().GetMapWidth(), 2000);
    EXPECT_EQ(Scene().GetCellWidth(), 120);
    EXPECT_EQ(Scene().GetCellHeight(), 90);
    EXPECT_NE(hl::DebugOutput().find("Huge"), std::string::npos);

    // An object whose animation is missing stays bare; the map and its characters come.
    roletest::WriteAnimations("Obj.GD", "ObjPic.GD", {roletest::SolidAnimation("Tree", "ObjPic.GD", 8, 8, {0, 90, 0})});
    ASSERT_TRUE(Scene().AddRole(1, TRUE));
    ASSERT_TRUE(Scene().AddRole(2, TRUE));
    ASSERT_TRUE(Scene().AddRole(3, TRUE));
    kt::MapDesc objects = Map({201});
    objects.objects.push_back({12, 3, "Nowhere.GD", "Lost", 0, 0, 0, 0});
    objects.objects.push_back({13, 3, "Obj.GD", "Tree", 0, 0, 0, 0});
    // The entry has places for two: the third member stands on no cell.
    objects.entries[0].places.resize(2);
    Write("Map/Objects.map", objects);
    ASSERT_TRUE(Scene().LoadScene("Map\\Objects.map", 0));
    EXPECT_EQ(Scene().GetObjectAni(0), nullptr);
    EXPECT_NE(Scene().GetObjectAni(1), nullptr);
    EXPECT_EQ(Scene().GetRole(10)->GetId(), 201);
    EXPECT_EQ(Scene().GetRoleCell(1).x, 6);
    EXPECT_EQ(Scene().GetRoleCell(2).x, -1);

    // A map character missing from the character file is reported, not made, and frees
    // its cell.
    Write("Map/Stranger.map", Map({201, 999}));
    hl::ClearDebugOutput();
    ASSERT_TRUE(Scene().LoadScene("Map\\Stranger.map", 0));
    EXPECT_EQ(Scene().GetRole(11), nullptr);
    EXPECT_EQ(Cell(3, 10).nOccupant, -1);
    EXPECT_NE(hl::DebugOutput().find("999"), std::string::npos);
}

TEST_F(SceneChange, MusicCarriesOverAsTheMapsSay) {
    const kt::PcmAudio tune = kt::SynthTune({{440, 2.0}});
    ASSERT_TRUE(kt::WriteMp3("Music/A.mp3", tune));
    ASSERT_TRUE(kt::WriteMp3("Music/B.mp3", tune));
    ASSERT_TRUE(kt::WriteMp3("Music/WorldMap.mp3", tune));
    plat::FlushPathCache();
    auto withMusic = [](const char* music) {
        kt::MapDesc m = Map({});
        m.music = music;
        return m;
    };
    Write("Map/A.map", withMusic("Music\\A.mp3"));
    Write("Map/ALower.map", withMusic("music\\a.MP3"));
    Write("Map/B.map", withMusic("Music\\B.mp3"));
    Write("Map/Default.map", withMusic("music\\\\default.mp3"));
    Write("Map/Silent.map", withMusic(""));
    CDMDevice* player = Scene().GetMusicPlayer();
    // What the player hears: how far into its piece the music has played.
    auto playedMs = [player] { return testsupport::PlayedMs(player->GetGraph()); };

    ASSERT_TRUE(Scene().LoadScene("Map\\A.map", 0));
    ASSERT_NE(player->GetGraph(), nullptr) << "the map's music is open";
    hl::AdvanceTime(400);
    ASSERT_EQ(playedMs(), 400);
    // The same music in another letter case goes on from where it was, through the door and
    // after it.
    ASSERT_TRUE(Scene().LoadScene("Map\\ALower.map", 0));
    EXPECT_EQ(playedMs(), 400) << "the music started again";
    hl::AdvanceTime(300);
    EXPECT_EQ(playedMs(), 700);
    // "default" keeps what plays and takes its name.
    ASSERT_TRUE(Scene().LoadScene("Map\\Default.map", 0));
    EXPECT_EQ(playedMs(), 700) << "the music started again";
    hl::AdvanceTime(200);
    EXPECT_EQ(playedMs(), 900);
    EXPECT_STREQ(Scene().GetMusicName(), "music\\a.MP3");
    // Another name changes the music: the new piece from its start; a map without music
    // stops it.
    ASSERT_TRUE(Scene().LoadScene("Map\\B.map", 0));
    EXPECT_EQ(playedMs(), 0);
    hl::AdvanceTime(300);
    EXPECT_EQ(playedMs(), 300);
    ASSERT_TRUE(Scene().LoadScene("Map\\Silent.map", 0));
    EXPECT_EQ(player->GetGraph(), nullptr);
    // Coming from the world map the map's music always opens from its start, even under the
    // same name.
    ASSERT_TRUE(Scene().LoadScene("Map\\A.map", 0));
    hl::AdvanceTime(500);
    std::snprintf(Scene().GetMap().szMusic, sizeof Scene().GetMap().szMusic, "%s", "MUSIC\\WORLDMAP.MP3");
    Write("Map/W.map", withMusic("music\\worldmap.mp3"));
    ASSERT_TRUE(Scene().LoadScene("Map\\W.map", 0));
    EXPECT_EQ(playedMs(), 0);
}

}  // namespace

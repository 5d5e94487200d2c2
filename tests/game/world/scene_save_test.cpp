// Saved games and game starts: a slot made by the save builder loads and saves back to the
// same bytes; every damaged slot is refused with the game unchanged; a save that fails
// anywhere leaves the slot's old files byte for byte; a new game forgets the last one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "event/element.h"
#include "lib/event_writer.h"
#include "lib/map_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/save_writer.h"
#include "lib/script_writer.h"
#include "item_fixture.h"
#include "role_fixture.h"
#include "core/gamestate.h"
#include "world/scriptcmd.h"
#include "world/gamemission.h"
#include "world/saveformat.h"

namespace {

namespace hl = plat::headless;
namespace fs = std::filesystem;
using roletest::Role;

void PutI32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

std::string Str(const kt::Bytes& b) { return std::string(b.begin(), b.end()); }

// Where the documented layout puts the inventory count and the quest log of n members.
size_t InventoryCountAt(int n) { return 9357 + 27228 * static_cast<size_t>(n) + 1809808; }
size_t QuestAt(int n) { return 9357 + 27228 * static_cast<size_t>(n) + 1809812; }

class SceneSave : public roletest::RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        roletest::WriteCharacterFile({Role(1), Role(2), Role(3), Role(201)});
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Small", kt::Picture(320, 240, {10, 20, 30})});
        ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
        WriteMap("Map/Home.map", "Home");
        WriteMap("Map/Away.map", "Away");
        WriteMap("Map/Bare.map", "Bare", "Gone");
        // The items the saves below hold: rice, and a jade.
        worldtest::AddToDatabase(80101, "米");
        worldtest::AddToDatabase(50001, "翡翠");
        m_hmn = testsupport::ReadBytes("QEL.hmn");
        EVE_CMDDestory();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        g_GameMission.Clear();
    }
    void TearDown() override {
        plat::test::ClearFileFaults();
        EVE_CMDDestory();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        g_GameMission.Clear();
        RoleTest::TearDown();
    }

    // 20 x 15 cells; character 201 at (2, 10); cells around (2, 10) but below it at level 10.
    static void WriteMap(const char* hostPath, const char* name, const char* background = "Small") {
        kt::MapDesc m;
        m.name = name;
        m.picPack = "Map\\Pic.GD";
        m.background = background;
        m.SetSize(20, 15);
        m.roles.push_back({201, 2, 10, 0});
        m.entries.push_back({{{8, 8}, {9, 8}}});
        for (auto [x, y] : {std::pair{2, 9}, {1, 10}, {3, 10}, {1, 9}, {3, 9}}) m.Cell(x, y).level = 10;
        ASSERT_TRUE(kt::WriteMapFile(hostPath, m));
        plat::FlushPathCache();
    }

    kt::SaveDesc Save(const char* map, int money) const {
        kt::SaveDesc s;
        s.mapFile = map;
        s.flags = {{"Started", 1}, {"Door", 7}};
        s.worldPoints[3] = 1;
        s.roleCells[0] = {5, 6};
        s.roleCells[1] = {6, 6};
        s.values = {11, 22, 33};
        s.money = money;
        const kt::Bytes hmn(m_hmn.begin(), m_hmn.end());
        s.members.push_back(kt::SaveMemberFromHmn(hmn, 1));
        s.members.push_back(kt::SaveMemberFromHmn(hmn, 2));
        // Rice (80101).
        kt::Bytes item(1808, 0);
        item[0] = 0xE5;
        item[1] = 0x38;
        item[2] = 0x01;
        s.items.push_back(item);
        s.quests = {{3, 0}, {4, 1}};
        return s;
    }

    // The three files of a slot.
    static void WriteSlot(int slot, const kt::SaveDesc& s, std::vector<kt::AliasDesc> aliases, uint8_t food) {
        fs::create_directories("Save");
        const std::string n = std::to_string(slot);
        testsupport::WriteBytes("Save/SaveFile" + n, Str(kt::MakeSaveFile(s)));
        testsupport::WriteBytes("Save/File" + n + ".dat", Str(kt::MakeAliasTable(aliases)));
        testsupport::WriteBytes("Save/FoodFile" + n, Recipes(food));
        plat::FlushPathCache();
    }
    // A recipe table as a party keeps it: `dish` for the first ingredient with the second
    // and tool 0, stored both ways (cells [0][1] at 16 and [1][0] at 1,584).
    static std::string Recipes(uint8_t dish) {
        std::string table(158400, '\0');
        table[16] = static_cast<char>(dish);
        table[1584] = static_cast<char>(dish);
        return table;
    }

    struct Slot {
        std::string main, events, food;
        bool operator==(const Slot&) const = default;
    };
    static Slot ReadSlot(int slot) {
        const std::string n = std::to_string(slot);
        auto read = [](const std::string& p) { return fs::exists(p) ? testsupport::ReadBytes(p) : std::string("<none>"); };
        return {read("Save/SaveFile" + n), read("Save/File" + n + ".dat"), read("Save/FoodFile" + n)};
    }
    static std::vector<std::string> Leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator("Save")) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".tmp") || name.ends_with(".old")) out.push_back(name);
        }
        return out;
    }

    // What a load or a refused load may change.
    struct GameState {
        std::string mapFile;
        int members, money, started, aliases, quests, point3;
        POINT leader;
        bool operator==(const GameState& o) const {
            return mapFile == o.mapFile && members == o.members && money == o.money && started == o.started &&
                   aliases == o.aliases && quests == o.quests && point3 == o.point3 && leader.x == o.leader.x &&
                   leader.y == o.leader.y;
        }
    };
    GameState State() {
        int started = -1;
        for (const SCRIPT_FLAG& f : g_ScriptFlags)
            if (std::string(f.szName) == "Started") started = f.nValue;
        return {Scene().GetMap().szMapFile, Scene().GetParty().GetMemberCount(), Scene().GetParty().GetMoney(), started,
                static_cast<int>(g_CurrentCmd.GetCount()), g_GameMission.GetCount(), Scene().GetWorldMapPoint(3),
                Scene().GetRoleCell(0)};
    }

    std::string m_hmn;
};

TEST_F(SceneSave, ABuiltSlotLoadsAndSavesBackToTheSameBytes) {
    WriteSlot(1, Save("Map\\Home.map", 500), {{"door", "OpenDoor"}}, 9);
    const Slot before = ReadSlot(1);
    hl::ClearDebugOutput();
    ASSERT_TRUE(Scene().LoadGame(1));
    // Everything the load allocates is tracked with its place.
    EXPECT_EQ(hl::DebugOutput().find("without CHK"), std::string::npos) << hl::DebugOutput();
    const GameState s = State();
    EXPECT_EQ(s.mapFile, "Map\\Home.map");
    EXPECT_EQ(s.members, 2);
    EXPECT_EQ(s.money, 500);
    EXPECT_EQ(s.started, 1);
    EXPECT_EQ(s.aliases, 1);
    EXPECT_EQ(s.quests, 2);
    EXPECT_EQ(s.point3, 1);
    // The party stands where it was saved, not on entry 0; slots 2 to 4 stay empty.
    EXPECT_EQ(s.leader.x, 5);
    EXPECT_EQ(Scene().GetRoleCell(1).x, 6);
    EXPECT_EQ(Scene().GetRole(2), nullptr);
    EXPECT_EQ(Scene().GetRole(10)->GetId(), 201);
    EXPECT_EQ(Scene().GetParty().GetFoodTable().GetCell(0, 1, 0), 9);

    ASSERT_TRUE(Scene().SaveGame(1));
    const Slot after = ReadSlot(1);
    ASSERT_EQ(after.main.size(), before.main.size());
    // Only the time (196) and the random byte (212) differ.
    EXPECT_EQ(after.main.substr(0, 196), before.main.substr(0, 196));
    EXPECT_EQ(after.main.substr(213), before.main.substr(213));
    const int random = static_cast<unsigned char>(after.main[212]);
    EXPECT_GE(random, 5);
    EXPECT_LE(random, 24);
    EXPECT_EQ(after.events, before.events);
    EXPECT_EQ(after.food, before.food);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SceneSave, DamagedSlotsAreRefusedAndTheGameGoesOnUnchanged) {
    WriteSlot(2, Save("Map\\Away.map", 70), {{"x", "y"}, {"z", "w"}}, 7);
    ASSERT_TRUE(Scene().LoadGame(2));
    const GameState running = State();

    const std::string good = Str(kt::MakeSaveFile(Save("Map\\Home.map", 500)));
    auto with = [&](size_t at, int32_t v) {
        std::string b = good;
        PutI32(b, at, v);
        return b;
    };
    // The running folder's own map, reached from outside the data folder.
    const std::string here = fs::current_path().filename().string();
    kt::SaveDesc climbs = Save(("..\\" + here + "\\Map\\Home.map").c_str(), 500);
    kt::SaveDesc absolute = Save((fs::current_path() / "Map" / "Home.map").string().c_str(), 500);
    struct Case {
        const char* what;
        std::string main;
        std::string events;
        std::optional<std::string> recipes = std::nullopt;  // none: the slot has no recipe file
    };
    const std::string events = Str(kt::MakeAliasTable({{"a", "b"}}));
    // Recipe tables as no game writes them: cut or grown by a byte, a dish id below 0, a
    // pair recipe stored one way only (cell [0][1] at 16, its twin [1][0] at 1,584).
    std::string recipeBelowZero = Recipes(0), recipeOneWay = Recipes(0);
    PutI32(recipeBelowZero, 16, -5);
    PutI32(recipeBelowZero, 1584, -5);
    PutI32(recipeOneWay, 16, 80103);
    // The second member's alternate form takes its pictures from outside the data folder.
    std::string packClimbs = good;
    const std::string outside = "..\\" + here + "\\Roles.GD";
    packClimbs.replace(9357 + 27228 + 4 + 9980 + 1916, outside.size() + 1, outside + '\0');
    std::string banner = good;
    banner[3] ^= 1;
    // Bytes of the documented layout: member 1 at 9357, its record at 9361, its other form's
    // at 19341, its worn item records at 29321; the inventory's first record at 65621.
    auto fill = [&](size_t at, size_t n) {
        std::string b = good;
        b.replace(at, n, std::string(n, 'A'));
        return b;
    };
    std::string joinNegative = with(9361 + 336, 80101), joinMany = joinNegative;
    PutI32(joinNegative, 9361 + 336 + 4, -3);
    PutI32(joinMany, 9361 + 336 + 4, 1001);
    std::string jadeNoEnd = fill(29321 + 4, 128);
    PutI32(jadeNoEnd, 29321, 50001);
    std::string questState = with(QuestAt(2) + 4, 99999);
    PutI32(questState, QuestAt(2) + 8, -7);
    // Member 1 (id at 9357, its record's id at 9361 + 12) as character 7, whom the character
    // file lacks, in a slot damaged where the check reads after the members.
    auto stranger = [](std::string b) {
        PutI32(b, 9357, 7);
        PutI32(b, 9361 + 12, 7);
        return b;
    };
    const Case cases[] = {
        {"foreign banner", banner, events},
        {"version 2000", with(192, 2000), events},
        {"a byte too many", good + std::string(1, '\0'), events},
        {"a byte too few", good.substr(0, good.size() - 1), events},
        {"six members", with(9337, 6), events},
        {"negative member count", with(9337, -1), events},
        {"one member of two", with(9337, 1), events},
        {"1001 items", with(InventoryCountAt(2), 1001), events},
        {"negative item count", with(InventoryCountAt(2), -1), events},
        {"256 quests", with(QuestAt(2), 256), events},
        {"first member id 0", with(9357, 0), events},
        {"second member id -5", with(9357 + 27228, -5), events},
        {"cell x 120", with(9297, 120), events},
        {"cell y 90", with(9301, 90), events},
        {"cell x -2", with(9297, -2), events},
        {"event file one byte long", good, events + "x"},
        {"event file shorter than its count", good, events.substr(0, 700)},
        {"saved map name climbing out of the data folder", Str(kt::MakeSaveFile(climbs)), events},
        {"absolute saved map name", Str(kt::MakeSaveFile(absolute)), events},
        {"a member's pictures climbing out of the data folder", packClimbs, events},
        {"empty main file", "", events},
        {"HP -500", with(9361 + 280, -500), events},
        {"HP 2147483647", with(9361 + 280, 2147483647), events},
        {"MP above its maximum", with(9361 + 288, 1), events},
        {"rage -1", with(9361 + 9772, -1), events},
        {"the other form's HP above its maximum", with(19341 + 280, 5), events},
        {"money -1000", with(9353, -1000), events},
        {"a name without its end", fill(9361 + 16, 128), events},
        {"a talk command without its end", fill(9361 + 148, 128), events},
        {"an animation name without its end", fill(9361 + 2044 + 256 + 64, 64), events},
        {"the other form's enemy picture without its end", fill(19341 + 9852, 128), events},
        {"a negative worn id", with(9361 + 320 + 4, -1), events},
        {"a joining item with a negative count", joinNegative, events},
        {"a joining item of 1,001 pieces", joinMany, events},
        {"a joining item of id 5", with(9361 + 336 + 4, 1), events},
        {"worn id 2147483647", with(9361 + 320 + 12, 2147483647), events},
        {"quest 99999 in state -7", questState, events},
        {"quest state 2", with(QuestAt(2) + 16, 2), events},
        {"quest id -1", with(QuestAt(2) + 4, -1), events},
        {"an inventory record of id 0", with(65621, 0), events},
        {"an inventory record whose name has no end", fill(65621 + 4, 128), events},
        {"an inventory record whose long text has no end", fill(65621 + 784, 1024), events},
        {"two items counted, one written", with(InventoryCountAt(2), 2), events},
        {"a worn jade whose name has no end", jadeNoEnd, events},
        {"a story flag's name without its end", fill(473 + 68, 64), events},
        {"a recipe file a byte short", good, events, Recipes(0).substr(1)},
        {"a recipe file a byte long", good, events, Recipes(0) + '\0'},
        {"an empty recipe file", good, events, ""},
        {"a recipe of dish -5", good, events, recipeBelowZero},
        {"a pair recipe stored one way only", good, events, recipeOneWay},
        {"a stranger and an inventory record of id 0", stranger(with(65621, 0)), events},
        {"a stranger and an event file one byte long", stranger(good), events + "x"},
        {"a stranger and a recipe file a byte short", stranger(good), events, Recipes(0).substr(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("Save/SaveFile1", c.main);
        testsupport::WriteBytes("Save/File1.dat", c.events);
        fs::remove("Save/FoodFile1");
        if (c.recipes) testsupport::WriteBytes("Save/FoodFile1", *c.recipes);
        plat::FlushPathCache();
        hl::ClearDebugOutput();
        char unfit[SAVE_UNFIT_SIZE] = "x";
        EXPECT_FALSE(Scene().CheckSave(1, unfit, sizeof unfit));
        EXPECT_STREQ(unfit, "") << "a damaged slot is told as damaged";
        EXPECT_FALSE(Scene().LoadGame(1));
        EXPECT_TRUE(State() == running);
        EXPECT_EQ(Scene().GetParty().GetFoodTable().GetCell(0, 1, 0), 7) << "the running game's recipes";
        EXPECT_NE(hl::DebugOutput().find("Open Load File Error!!! name:'Save\\SaveFile1'"), std::string::npos);
    }
    fs::remove("Save/SaveFile1");
    EXPECT_FALSE(Scene().LoadGame(1));
    EXPECT_FALSE(Scene().LoadRunningGame(1));
    EXPECT_FALSE(Scene().LoadGame(5));
    EXPECT_TRUE(State() == running);
    // The good slot loads.
    fs::remove("Save/FoodFile1");
    testsupport::WriteBytes("Save/SaveFile1", good);
    testsupport::WriteBytes("Save/File1.dat", events);
    EXPECT_TRUE(Scene().LoadGame(1));
    EXPECT_EQ(State().money, 500);
}

// A whole slot that needs what this data set lacks is refused with words that name it, not
// as damaged, in the check, the load and the load during play, and the game goes on unchanged.
TEST_F(SceneSave, SlotsForAnotherDataSetNameWhatTheyLack) {
    WriteSlot(2, Save("Map\\Away.map", 70), {{"x", "y"}, {"z", "w"}}, 7);
    ASSERT_TRUE(Scene().LoadGame(2));
    const GameState running = State();
    // Member 1 (id at 9357, its record's id at 9361 + 12) as character 7, whom the file lacks.
    std::string stranger = Str(kt::MakeSaveFile(Save("Map\\Home.map", 500)));
    PutI32(stranger, 9357, 7);
    PutI32(stranger, 9361 + 12, 7);
    const struct {
        const char* what;
        std::string main;
        const char* words;
    } cases[] = {
        {"a member the character file lacks", stranger, "缺少人物 7"},
        {"a map the data set lacks", Str(kt::MakeSaveFile(Save("Map\\Gone.map", 500))), "缺少地图 Map\\Gone.map"},
        {"a map file that is no map", Str(kt::MakeSaveFile(Save("QEL.hmn", 500))), "无法读取地图 QEL.hmn"},
        {"a map whose background its pack lacks", Str(kt::MakeSaveFile(Save("Map\\Bare.map", 500))),
         "缺少地图背景 Map\\Bare.map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("Save/SaveFile1", c.main);
        testsupport::WriteBytes("Save/File1.dat", Str(kt::MakeAliasTable({{"a", "b"}})));
        plat::FlushPathCache();
        hl::ClearDebugOutput();
        char unfit[SAVE_UNFIT_SIZE] = {};
        EXPECT_FALSE(Scene().CheckSave(1, unfit, sizeof unfit));
        EXPECT_STREQ(unfit, c.words);
        EXPECT_FALSE(Scene().LoadGame(1));
        EXPECT_FALSE(Scene().LoadRunningGame(1));
        EXPECT_TRUE(State() == running);
        EXPECT_EQ(Scene().GetParty().GetFoodTable().GetCell(0, 1, 0), 7);
        const std::string log = hl::DebugOutput();
        EXPECT_NE(log.find(std::string("与游戏数据不符，") + c.words), std::string::npos) << log;
        EXPECT_EQ(log.find("已损坏"), std::string::npos) << log;
    }
}

// A character file that cannot be read lacks every member: the slot is not called one for
// another data set (the game cannot start, and says it of the character file).
TEST_F(SceneSave, AnUnreadableCharacterFileMakesNoSlotUnfit) {
    WriteSlot(1, Save("Map\\Home.map", 500), {{"x", "y"}}, 7);
    for (const auto& [what, bytes] : {std::pair<const char*, std::string>{"a changed magic (at 4)", [&] {
                                                                                 std::string b = m_hmn;
                                                                                 b[4] ^= 0x55;
                                                                                 return b;
                                                                             }()},
                                      {"cut inside its header", m_hmn.substr(0, 40)},
                                      {"no records", m_hmn.substr(0, 72)}}) {
        SCOPED_TRACE(what);
        testsupport::WriteBytes("QEL.hmn", bytes);
        plat::FlushPathCache();
        char unfit[SAVE_UNFIT_SIZE] = "x";
        EXPECT_TRUE(Scene().CheckSave(1, unfit, sizeof unfit));
        EXPECT_STREQ(unfit, "");
    }
}

// A character file cut short (records 1, 2, 3 and 201 of 9,980 bytes after the 72-byte
// header, the count at 68) lacks what it lost with its end: a slot whose member it lost is
// whole, and is refused naming the damaged file, not as one for another data set; a slot
// whose members it still holds loads. A smaller file that is whole lacks a member as
// another data set does.
TEST_F(SceneSave, ACharacterFileCutShortIsNamedForTheMembersItLost) {
    WriteSlot(1, Save("Map\\Home.map", 500), {{"x", "y"}}, 7);
    const std::string heroAlone = [&] {
        std::string b = m_hmn.substr(0, 72 + 9980);
        PutI32(b, 68, 1);
        return b;
    }();
    const struct {
        const char* what;
        std::string hmn;
        bool loads;
        const char* words;
        bool dataDamaged;
    } cases[] = {
        {"cut inside the second record", m_hmn.substr(0, 72 + 9980 + 4990), false, "人物文件 QEL.hmn 已损坏", true},
        {"cut after the first record", m_hmn.substr(0, 72 + 9980), false, "人物文件 QEL.hmn 已损坏", true},
        {"cut inside the last record", m_hmn.substr(0, 72 + 3 * 9980 + 100), true, "", false},
        {"a whole file of the hero alone", heroAlone, false, "缺少人物 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("QEL.hmn", c.hmn);
        plat::FlushPathCache();
        hl::ClearDebugOutput();
        char unfit[SAVE_UNFIT_SIZE] = "x";
        bool dataDamaged = !c.dataDamaged;
        EXPECT_EQ(Scene().CheckSave(1, unfit, sizeof unfit, &dataDamaged), c.loads);
        EXPECT_STREQ(unfit, c.words);
        EXPECT_EQ(dataDamaged, c.dataDamaged);
        EXPECT_EQ(Scene().LoadRunningGame(1), c.loads);
        const std::string log = hl::DebugOutput();
        if (c.loads) {
            // The load tells the player of the damaged file.
            EXPECT_NE(log.find("人物文件 QEL.hmn 缺失或已损坏，人物无法显示。"), std::string::npos) << log;
        } else if (c.dataDamaged) {
            EXPECT_NE(log.find("存档 Save\\SaveFile1 无法读取，人物文件 QEL.hmn 已损坏。"), std::string::npos) << log;
            EXPECT_EQ(log.find("不符"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("与游戏数据不符，缺少人物 2"), std::string::npos) << log;
        }
    }
}

TEST_F(SceneSave, WhatTheGameOrTheDataMayHoldPassesTheCheckAndLoads) {
    const std::string good = Str(kt::MakeSaveFile(Save("Map\\Home.map", 500)));
    auto with = [&](std::initializer_list<std::pair<size_t, int32_t>> fields) {
        std::string b = good;
        for (auto [at, v] : fields) PutI32(b, at, v);
        return b;
    };
    const std::string events = Str(kt::MakeAliasTable({{"a", "b"}}));
    // Member 1's record at 9361, its worn item records at 29321 (the third is the treasure's).
    struct Case {
        const char* what;
        std::string main;
        int32_t money, worn0, treasure, slot2Item, hp;
        int32_t firstItem = 80101, slot1Item = 0;
    };
    const Case cases[] = {
        {"as saved", good, 500, 0, 0, 0, 0},
        {"no money", with({{9353, 0}}), 0, 0, 0, 0, 0},
        {"a jade as the treasure", with({{9361 + 320 + 12, 50001}, {29321 + 2 * 1816, 50001}}), 500, 0, 50001, 50001, 0},
        {"a worn id the item database lacks", with({{9361 + 320, 12345}}), 500, 12345, 0, 0, 0},
        {"joining entries past the first empty one", with({{9361 + 336 + 12, -9}, {9361 + 336 + 16, -5}}), 500, 0, 0, 0, 0},
        {"HP, MP and rage at their maxima",
         with({{9361 + 284, 50}, {9361 + 280, 50}, {9361 + 292, 9}, {9361 + 288, 9}, {9361 + 9776, 100}, {9361 + 9772, 100}}), 500, 0,
         0, 0, 50},
        {"quest 99999 given", with({{QuestAt(2) + 4, 99999}}), 500, 0, 0, 0, 0},
        // Items are whole records in the slot: one the item database lacks (a newer data set
        // dropped it) stays the party's.
        {"an inventory record of an id the database lacks", with({{65621, 12345}}), 500, 0, 0, 0, 0, 12345},
        {"a worn item record of an id the database lacks", with({{9361 + 320 + 4, 12345}, {29321 + 1816, 12345}}), 500, 0, 0, 0,
         0, 80101, 12345},
    };
    fs::create_directories("Save");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteBytes("Save/SaveFile1", c.main);
        testsupport::WriteBytes("Save/File1.dat", events);
        plat::FlushPathCache();
        hl::ClearDebugOutput();
        EXPECT_TRUE(Scene().CheckSave(1)) << hl::DebugOutput();
        ASSERT_TRUE(Scene().LoadGame(1));
        CHuman* hero = Scene().GetParty().GetMember(0);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(Scene().GetParty().GetMemberCount(), 2);
        EXPECT_EQ(Scene().GetParty().GetMoney(), c.money);
        EXPECT_EQ(hero->GetRecord().m_nEquip[0], c.worn0);
        EXPECT_EQ(hero->GetRecord().m_nEquip[3], c.treasure);
        EXPECT_EQ(hero->GetEquip(2).Item.nID, c.slot2Item);
        EXPECT_EQ(hero->GetRecord().m_nHP, c.hp);
        EXPECT_EQ(hero->GetEquip(1).Item.nID, c.slot1Item);
        ASSERT_EQ(Scene().GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL), 1);
        EXPECT_EQ(Scene().GetParty().GetInventory().Get(0, ITEM_CATEGORY_ALL)->nID, c.firstItem);
    }
}

// Whatever record the character file gives, the member joins as the game holds every record,
// and the game saved with it passes the load list's check and loads back the same.
TEST_F(SceneSave, AGameSavedWithAnyRecordTheCharacterFileGivesLoadsBack) {
    struct Case {
        const char* what;
        std::function<void(kt::RoleDesc&)> odd;
        std::function<void(std::string&)> patch;  // the file's bytes; character 3 at 72 + 2 x 9,980
        std::function<void(const CRoleRecord&)> joined;
    };
    const Case cases[] = {
        {"HP 120 of 100", [](kt::RoleDesc& r) { r.hp = 120, r.maxHp = 100; }, nullptr,
         [](const CRoleRecord& r) { EXPECT_EQ(r.m_nHP, 100); }},
        {"MP 9 of -4", [](kt::RoleDesc& r) { r.mp = 9, r.maxMp = -4; }, nullptr,
         [](const CRoleRecord& r) {
             EXPECT_EQ(r.m_nMP, 0);
             EXPECT_EQ(r.m_nMaxMP, 0);
         }},
        {"rage -7 of 50", [](kt::RoleDesc& r) { r.rage = -7, r.maxRage = 50; }, nullptr,
         [](const CRoleRecord& r) { EXPECT_EQ(r.m_nRage, 0); }},
        {"worn id 5", [](kt::RoleDesc& r) { r.equip = {5, 0, 0, 50001}; }, nullptr,
         [](const CRoleRecord& r) {
             EXPECT_EQ(r.m_nEquip[0], 0);
             EXPECT_EQ(r.m_nEquip[3], 50001);
         }},
        {"joining items that add nothing or more than an inventory holds",
         [](kt::RoleDesc& r) { r.items = {{5, 3, 0}, {80101, 1001, 0}, {80101, -2, 0}, {50001, 1, 0}}; }, nullptr,
         [](const CRoleRecord& r) {
             EXPECT_EQ(r.m_Items[0].nId, 80101);
             EXPECT_EQ(r.m_Items[0].nCount, 1000);
             EXPECT_EQ(r.m_Items[1].nId, 50001);
             EXPECT_EQ(r.m_Items[1].nCount, 1);
             EXPECT_EQ(r.m_Items[2].nCount, 0);
         }},
        {"pictures outside the data folder", [](kt::RoleDesc& r) { r.aniPack = "..\\Roles.GD"; }, nullptr,
         [](const CRoleRecord& r) { EXPECT_STREQ(r.m_szAniPack, ""); }},
        {"a name without its end", nullptr,
         [](std::string& b) { b.replace(72 + 2 * 9980 + 16, 128, std::string(128, 'A')); },
         [](const CRoleRecord& r) { EXPECT_EQ(std::string(r.m_szName), std::string(127, 'A')); }},
    };
    WriteSlot(2, Save("Map\\Away.map", 70), {{"x", "y"}}, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::RoleDesc odd = Role(3);
        if (c.odd) c.odd(odd);
        roletest::WriteCharacterFile({Role(1), Role(2), odd, Role(201)});
        if (c.patch) {
            std::string bytes = testsupport::ReadBytes("QEL.hmn");
            c.patch(bytes);
            testsupport::WriteBytes("QEL.hmn", bytes);
            plat::FlushPathCache();
        }
        ASSERT_TRUE(Scene().LoadGame(2));
        ASSERT_TRUE(Scene().GetParty().AddMember(3));
        const CRoleRecord joined = Scene().GetParty().GetMember(2)->GetRecord();
        c.joined(joined);
        ASSERT_TRUE(Scene().SaveGame(1));
        hl::ClearDebugOutput();
        EXPECT_TRUE(Scene().CheckSave(1)) << hl::DebugOutput();
        ASSERT_TRUE(Scene().LoadGame(1)) << hl::DebugOutput();
        ASSERT_EQ(Scene().GetParty().GetMemberCount(), 3);
        EXPECT_EQ(std::memcmp(&Scene().GetParty().GetMember(2)->GetRecord(), &joined, sizeof joined), 0);
    }
}

TEST_F(SceneSave, AFailedSaveLeavesTheOldSlotByteForByte) {
    WriteSlot(1, Save("Map\\Home.map", 500), {{"door", "OpenDoor"}}, 9);
    WriteSlot(2, Save("Map\\Away.map", 70), {{"x", "y"}, {"z", "w"}}, 0);
    ASSERT_TRUE(Scene().LoadGame(2));
    const Slot old = ReadSlot(1);
    // What the running game writes: two members, two quests, two aliases.
    const long mainSize = 9357 + 2 * 27228 + 1809812 + 4 + 2 * 8;
    const long eventSize = 4 + 2 * 768;
    const long foodSize = 158400;
    struct Fault {
        const char* name;
        long byte;  // -2: a rename
    };
    std::vector<Fault> faults;
    for (long b : {0L, 4L, 772L, eventSize - 1, -1L}) faults.push_back({"File1.dat.tmp", b});
    for (long b : {0L, 156816L, foodSize - 1, -1L}) faults.push_back({"FoodFile1.tmp", b});
    for (long b : {0L, 64L, 192L, 196L, 212L, 213L, 473L, 9177L, 9297L, 9337L, 9357L, 9357L + 27228L, 9357L + 2 * 27228L,
                   static_cast<long>(QuestAt(2)), mainSize - 1, -1L})
        faults.push_back({"SaveFile1.tmp", b});
    // The old companions copied aside, the old main file set aside, the new files renamed in.
    for (long b : {0L, 4L, -1L}) faults.push_back({"File1.dat.old", b});
    for (long b : {0L, 156816L, -1L}) faults.push_back({"FoodFile1.old", b});
    for (const char* name : {"SaveFile1.old", "File1.dat.tmp", "FoodFile1.tmp", "SaveFile1.tmp"}) faults.push_back({name, -2});
    for (const Fault& f : faults) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(f.byte));
        if (f.byte == -2)
            plat::test::FailRename(f.name);
        else
            plat::test::FailWrite(f.name, f.byte);
        hl::ClearDebugOutput();
        EXPECT_FALSE(Scene().SaveGame(1));
        EXPECT_FALSE(plat::test::FileFaultPending()) << "the fault was never reached";
        EXPECT_TRUE(ReadSlot(1) == old);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_NE(hl::DebugOutput().find("SaveFile Error!!! name:'Save\\SaveFile1'"), std::string::npos);
    }
    // A slot that had no files has none after a failed save.
    plat::test::FailRename("SaveFile3.tmp");
    EXPECT_FALSE(Scene().SaveGame(3));
    EXPECT_TRUE(ReadSlot(3) == (Slot{"<none>", "<none>", "<none>"}));

    // Leftovers of a crashed save are ignored by a load and gone after the next save.
    testsupport::WriteBytes("Save/SaveFile1.tmp", "junk");
    testsupport::WriteBytes("Save/File1.dat.old", "junk");
    testsupport::WriteBytes("Save/FoodFile1.old", "junk");
    plat::FlushPathCache();
    ASSERT_TRUE(Scene().LoadGame(1));
    EXPECT_EQ(State().money, 500);
    ASSERT_TRUE(Scene().LoadGame(2));
    ASSERT_TRUE(Scene().SaveGame(1));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(ReadSlot(1).events, ReadSlot(2).events);
    ASSERT_TRUE(Scene().LoadGame(1));
    EXPECT_EQ(State().money, 70);
}

TEST_F(SceneSave, ASaveStoppedAtAnyStepLeavesTheOldSlotOrTheNewOneWhole) {
    // Three games: what slot 1 holds, what the running game saves over it, and a third that a
    // second save, stopped too, writes over whatever the first left.
    struct Game {
        int slot;
        const char* map;
        int money;
        std::vector<kt::AliasDesc> aliases;
        uint8_t food;
    };
    const Game games[3] = {{1, "Map\\Home.map", 500, {{"door", "OpenDoor"}}, 9},
                           {2, "Map\\Away.map", 70, {{"x", "y"}, {"z", "w"}}, 0},
                           {3, "Map\\Home.map", 33, {{"a", "b"}, {"c", "d"}, {"e", "f"}}, 5}};
    for (const Game& g : games) WriteSlot(g.slot, Save(g.map, g.money), g.aliases, g.food);
    const Slot first = ReadSlot(1);
    // Which of the games a load of slot 1 gives, whole: -1 when none or a mix.
    auto loaded = [&]() -> int {
        if (!Scene().LoadGame(1)) return -1;
        const GameState s = State();
        for (int i = 0; i < 3; ++i)
            if (s.mapFile == games[i].map && s.money == games[i].money && s.aliases == static_cast<int>(games[i].aliases.size()) &&
                Scene().GetParty().GetFoodTable().GetCell(0, 1, 0) == games[i].food) {
                // The load list reads the same main file.
                const std::string listed = testsupport::ReadBytes(plat::ResolvePath(SAVE_FilesToRead(1).main));
                if (listed.size() > 9357 && static_cast<unsigned char>(listed[9353]) == games[i].money % 256) return i;
            }
        return -1;
    };
    auto restoreSlot1 = [&] {
        for (const std::string& n : Leftovers()) fs::remove("Save/" + n);
        testsupport::WriteBytes("Save/SaveFile1", first.main);
        testsupport::WriteBytes("Save/File1.dat", first.events);
        testsupport::WriteBytes("Save/FoodFile1", first.food);
        plat::FlushPathCache();
    };
    // A save of game `g` into slot 1, stopped after `changes` file changes (-1: never) or at a
    // write fault; whether the stop was reached.
    auto stoppedSave = [&](int g, long changes, const char* writeFault = nullptr, long byte = 0) {
        EXPECT_TRUE(Scene().LoadGame(games[g].slot));
        plat::test::StopFileChangesAfter(changes < 0 ? 1000000 : changes);
        if (writeFault) plat::test::FailWrite(writeFault, byte);
        const bool ok = Scene().SaveGame(1);
        const bool stopped = plat::test::FileChangesStopped();
        plat::test::ClearFileFaults();
        plat::FlushPathCache();
        EXPECT_TRUE(ok || stopped) << "only a stop fails the save";
        return stopped;
    };
    int steps = 0, asideSeen = 0, mixedSeen = 0;
    for (long n = 0;; ++n) {
        SCOPED_TRACE("first save stopped after " + std::to_string(n) + " changes");
        restoreSlot1();
        const bool stopped = stoppedSave(1, n);
        const bool aside = fs::exists("Save/SaveFile1.old");
        hl::ClearDebugOutput();
        const int after = loaded();
        EXPECT_TRUE(after == 0 || after == 1) << after;
        if (aside) {
            // The load took the set aside and said so.
            ++asideSeen;
            EXPECT_NE(hl::DebugOutput().find("did not finish"), std::string::npos);
        }
        if (!stopped) {
            EXPECT_EQ(after, 1);
            EXPECT_TRUE(Leftovers().empty());
            break;
        }
        ++steps;
        // A second save, stopped at every step too, leaves what the first left or the third:
        // after the first stop that set the old slot aside and after the first that mixed it.
        const bool mixed = aside && fs::exists("Save/SaveFile1") == false && ReadSlot(1).events != first.events;
        if (!(aside && asideSeen == 1) && !(mixed && ++mixedSeen == 1)) continue;
        for (long m = 0;; ++m) {
            SCOPED_TRACE("second save stopped after " + std::to_string(m) + " changes");
            const bool again = stoppedSave(2, m);
            const int now = loaded();
            EXPECT_TRUE(now == after || now == 2) << now;
            if (!again) {
                EXPECT_EQ(now, 2);
                EXPECT_TRUE(Leftovers().empty());
                break;
            }
            // Back to what the first save left.
            restoreSlot1();
            stoppedSave(1, n);
        }
    }
    EXPECT_GE(steps, 9) << "every file written, copied, set aside, renamed and removed is a step";
    EXPECT_GT(asideSeen, 0);
    EXPECT_GT(mixedSeen, 0);
    // Stops in the middle of a file's bytes.
    const struct {
        const char* name;
        long byte;
    } partial[] = {{"File1.dat.tmp", 772}, {"FoodFile1.tmp", 156816}, {"SaveFile1.tmp", 9357},
                   {"File1.dat.old", 4},   {"FoodFile1.old", 100}};
    for (const auto& p : partial) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.byte));
        restoreSlot1();
        EXPECT_TRUE(stoppedSave(1, -1, p.name, p.byte));
        EXPECT_EQ(loaded(), 0);
    }
}

TEST_F(SceneSave, LoadsDuringPlayKeepOnlyTheSavedAliases) {
    WriteSlot(1, Save("Map\\Home.map", 500), {{"door", "OpenDoor"}}, 9);
    EVE_SetAlias("door", "Elsewhere");
    EVE_SetAlias("other", "x");
    ASSERT_TRUE(Scene().LoadRunningGame(1));
    ASSERT_TRUE(Scene().LoadRunningGame(1));
    ASSERT_EQ(g_CurrentCmd.GetCount(), 1u);
    EXPECT_STREQ(g_CurrentCmd.GetPtr(0)->szValue, "OpenDoor");
    // The load itself replaces the aliases, whoever calls it.
    EVE_SetAlias("door", "Elsewhere");
    ASSERT_TRUE(Scene().LoadGame(1));
    ASSERT_TRUE(Scene().LoadGame(1));
    ASSERT_EQ(g_CurrentCmd.GetCount(), 1u);
    EXPECT_STREQ(g_CurrentCmd.GetPtr(0)->szValue, "OpenDoor");
}

TEST_F(SceneSave, AMemberWhoseSavedCellIsTakenStandsOnTheNearestReachableCell) {
    kt::SaveDesc s = Save("Map\\Home.map", 500);
    // Character 201 starts on (2, 10); the cells beside it lie 10 levels up.
    s.roleCells[0] = {2, 10};
    WriteSlot(1, s, {}, 0);
    ASSERT_TRUE(Scene().LoadGame(1));
    EXPECT_EQ(Scene().GetRoleCell(0).x, 2);
    EXPECT_EQ(Scene().GetRoleCell(0).y, 11);
    EXPECT_EQ(Cell(2, 11).nOccupant, 0);
    EXPECT_EQ(Cell(2, 10).nOccupant, 10);
}

TEST_F(SceneSave, StoryCommandsReachTheScene) {
    g_ScriptCmdTable.Execute("RoleLoad(1,1)");
    g_ScriptCmdTable.Execute("RoleLoad(201,0)");
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 1);
    EXPECT_EQ(Scene().GetRole(10)->GetId(), 201);
    g_ScriptCmdTable.Execute("LoadScene(Map\\Home.map,0)");
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\Home.map");
    EXPECT_EQ(Scene().GetRoleCell(0).x, 8);
    // The entry is a field of three characters: 1000 is read as 100, which is refused.
    g_ScriptCmdTable.Execute("LoadScene(Map\\Away.map,1000)");
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\Home.map");
    g_ScriptCmdTable.Execute("GameSave(2)");
    ASSERT_TRUE(fs::exists("Save/SaveFile2"));
    g_ScriptCmdTable.Execute("LoadScene(Map\\Away.map,0)");
    g_ScriptCmdTable.Execute("GameLoad(2)");
    EXPECT_STREQ(Scene().GetMap().szMapFile, "Map\\Home.map");
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 1);
}

// A damaged file is told once a game, by its whole name: a file whose name ends one told
// before is another file; a slot loaded into the running game (F5, the story's load) is the
// same game; a new game tells again.
TEST_F(SceneSave, EachDamagedFileIsToldOnceAGameByItsWholeName) {
    CGameState state;
    CGameState* previous = g_GameState;
    g_GameState = &state;
    WriteSlot(1, Save("Map\\Home.map", 500), {{"door", "OpenDoor"}}, 9);
    ASSERT_TRUE(Scene().LoadGame(1));
    auto told = [](const std::string& file) {
        const std::string log = hl::DebugOutput();
        size_t n = 0;
        for (size_t at = log.find(" " + file + " "); at != std::string::npos; at = log.find(" " + file + " ", at + 1)) ++n;
        return n;
    };
    hl::ClearDebugOutput();
    Scene().TellDamagedFile("菜单图片包", "Pictures\\bitmap.gd", "部分菜单无法打开");
    Scene().TellDamagedFile("图片包", "bitmap.gd", "图片无法显示");
    EXPECT_EQ(told("bitmap.gd"), 1u) << hl::DebugOutput();
    EXPECT_TRUE(Scene().LoadRunningGame(1));
    Scene().TellDamagedFile("菜单图片包", "Pictures\\bitmap.gd", "部分菜单无法打开");
    Scene().TellDamagedFile("图片包", "bitmap.gd", "图片无法显示");
    EXPECT_EQ(told("Pictures\\bitmap.gd"), 1u) << hl::DebugOutput();
    EXPECT_EQ(told("bitmap.gd"), 1u) << hl::DebugOutput();
    Scene().StartGame(1);
    Scene().TellDamagedFile("菜单图片包", "Pictures\\bitmap.gd", "部分菜单无法打开");
    EXPECT_EQ(told("Pictures\\bitmap.gd"), 2u) << hl::DebugOutput();
    g_GameState = previous;
}

TEST_F(SceneSave, ANewGameForgetsTheLastOne) {
    CGameState state;
    CGameState* previous = g_GameState;
    g_GameState = &state;
    kt::ScriptDesc opening;
    opening.lines = {"RoleLoad(3,1)", "SetFlag(Fresh,1)"};
    ASSERT_TRUE(kt::WriteScript("Script/GameStart.scr", opening));
    plat::FlushPathCache();
    WriteSlot(1, Save("Map\\Home.map", 500), {{"door", "OpenDoor"}}, 9);
    ASSERT_TRUE(Scene().LoadGame(1));
    ASSERT_TRUE(Scene().AddRole(201, FALSE));
    ASSERT_GT(Scene().GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL), 0);

    state.SetState(CGameState::SCENE);
    Scene().StartGame(0);
    EXPECT_EQ(state.GetState(), CGameState::SCENE);
    for (const SCRIPT_FLAG& f : g_ScriptFlags) EXPECT_EQ(f.szName[0], 0);
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 0);
    EXPECT_EQ(Scene().GetParty().GetMoney(), 0);
    EXPECT_EQ(Scene().GetParty().GetInventory().GetCount(ITEM_CATEGORY_ALL), 0);
    EXPECT_EQ(Scene().GetParty().GetFoodTable().GetCell(0, 1, 0), 0);
    EXPECT_EQ(g_GameMission.GetCount(), 0);
    EXPECT_EQ(g_CurrentCmd.GetCount(), 0u);
    EXPECT_EQ(Scene().GetWorldMapPoint(3), 0);
    for (int slot = 0; slot < SCENE_ROLES; ++slot) {
        EXPECT_EQ(Scene().GetRole(slot), nullptr);
        EXPECT_EQ(Scene().GetRoleCell(slot).x, -1);
    }
    // The opening script runs in the scene's frames.
    for (int i = 0; i < 5; ++i) Scene().Update();
    EXPECT_EQ(Scene().GetParty().GetMemberCount(), 1);
    EXPECT_EQ(SCRIPT_GetFlag("Fresh"), 1);

    // A slot or an opening that does not load sends the player back to the title.
    Scene().StartGame(3);
    EXPECT_EQ(state.GetState(), CGameState::TITLE);
    state.SetState(CGameState::SCENE);
    fs::remove("Script/GameStart.scr");
    plat::FlushPathCache();
    Scene().StartGame(0);
    EXPECT_EQ(state.GetState(), CGameState::TITLE);
    state.SetState(CGameState::SCENE);
    Scene().StartGame(1);
    EXPECT_EQ(state.GetState(), CGameState::SCENE);
    EXPECT_EQ(State().money, 500);
    g_GameState = previous;
}

}  // namespace

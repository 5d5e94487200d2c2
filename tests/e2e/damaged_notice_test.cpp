// Files whose damage takes away what the player needs, in the whole game on a copy of the
// demo set: the item database, the recipes, the missions' texts, the labels, the character
// file, the shops' stock, the menus' picture pack, the battles' script.
// The player reads the file's name where the loss shows (a notice over the map, or the box
// at the start), once a game, and the game goes on (the story that held the map's characters
// for a battle that cannot start lets them go). Keys are held as a person holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "lib/desc_text.h"
#include "lib/map_text.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/run_driver.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::OpenNotice;
using testsupport::Walking;

namespace {

// How the file is damaged: cut to its first `keep` bytes (the pack: 5 MB of it), cut to
// half, 64 bytes in its middle or its first 16 overwritten with noise, taken away, or (the
// character file) the village elder's record with its animation pack outside the data
// folder.
enum class Damage { Cut, Half, Middle, Header, Missing, ElderPackOutside };

// What the player does once the village shows: nothing, Esc (the system menu), Space on
// the smith (his shop), or the story's command for the boss's battle from the console.
enum class Act { Nothing, SystemMenu, Smith, Boss };

struct Case {
    const char* name;
    std::vector<const char*> files;  // each damaged alike, each to be named
    Damage damage;
    size_t keep;
    Act act;
    bool menuAfter;             // the menu asked for opens once the notice is closed
    const char* loss = nullptr;  // words of what the player reads, where they matter
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Spoil(const std::string& file, const Case& c) {
    std::string bytes = testsupport::ReadBytes(file);
    ASSERT_GT(bytes.size(), c.keep + 128) << file;
    // The noise of the play test that found these faults.
    uint32_t noise = 12345;
    const auto garble = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i) {
            noise = noise * 214013 + 2531011;
            bytes[i] = static_cast<char>(noise >> 16);
        }
    };
    switch (c.damage) {
        case Damage::Cut: bytes.resize(c.keep); break;
        case Damage::Half: bytes.resize(bytes.size() / 2); break;
        case Damage::Middle: garble(bytes.size() / 2, 64); break;
        case Damage::Header: garble(0, 16); break;
        case Damage::Missing: break;
        // The elder (201) is the seventh record, at 72 + 6 x 9,980; its pack's name at + 1,916.
        case Damage::ElderPackOutside: bytes.replace(61868, 15, std::string("..\\HumanAni.GD\0", 15)); break;
    }
    fs::remove(file);
    if (c.damage != Damage::Missing) testsupport::WriteBytes(file, bytes);
    plat::FlushPathCache();
}

// Where each is read: the item database, the recipes, the missions' texts and the labels
// as the game starts, the character file's pictures as the map shows its characters, the
// stock when a shop opens, the pack's menu pictures when the menu is built. The smith
// stands below (26, 35). The middle of QEL.hmn is record 11's animation names; its first
// half holds the party's records, and the village's 206 and 207 are lost with the rest.
const Case kCases[] = {
    {"ItemDatabaseCut", {"Object.QEL"}, Damage::Cut, 1, Act::Nothing, false},
    {"ItemDatabaseHeaderKept", {"Object.QEL"}, Damage::Cut, 72, Act::Nothing, false},
    // The recipes the party knows still cook: what is lost is a new dish from mixing.
    {"RecipesCut", {"Food.fod"}, Damage::Cut, 1, Act::Nothing, false, "尝试调和得不到新的菜肴"},
    {"ItemDatabaseAndRecipesCut", {"Object.QEL", "Food.fod"}, Damage::Cut, 1, Act::Nothing, false},
    {"MissionTextsMissing", {"Pictures/GameMission.ini"}, Damage::Missing, 0, Act::Nothing, false},
    {"MissionTextsEmpty", {"Pictures/GameMission.ini"}, Damage::Cut, 0, Act::Nothing, false},
    {"MissionTextsHalf", {"Pictures/GameMission.ini"}, Damage::Half, 0, Act::Nothing, false},
    {"MissionTextsHeader", {"Pictures/GameMission.ini"}, Damage::Header, 0, Act::Nothing, false},
    {"LabelValuesGarbled", {"Pictures/StringSheet.ini"}, Damage::Middle, 0, Act::Nothing, false},
    {"CharacterFileMiddle", {"QEL.hmn"}, Damage::Middle, 0, Act::Nothing, false},
    {"CharacterFileHalf", {"QEL.hmn"}, Damage::Half, 0, Act::Nothing, false, "人物无法显示"},
    {"CharacterPackOutside", {"QEL.hmn"}, Damage::ElderPackOutside, 0, Act::Nothing, false, "人物无法显示"},
    {"ShopStockCut", {"Pictures/ItemSale.InI"}, Damage::Cut, 1, Act::Smith, true},
    {"MenuPackCutShortEsc", {"Pictures/bitmap.gd"}, Damage::Cut, 5000000, Act::SystemMenu, false},
    {"MenuPackCutShortSmith", {"Pictures/bitmap.gd"}, Damage::Cut, 5000000, Act::Smith, false},
    {"BattleScriptCut", {"Pictures/CombatScript.ini"}, Damage::Cut, 1, Act::Boss, false},
    // Half of it: the boss's battle, the last section, is gone.
    {"BattleScriptHalf", {"Pictures/CombatScript.ini"}, Damage::Half, 0, Act::Boss, false},
};

class DamagedNotice : public testsupport::DemoCopyRun, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        DemoCopyRun::SetUp();
        for (const char* file : GetParam().files) Spoil(file, GetParam());
    }
};

// A notice's text or a box's, whichever told the player.
std::string Told() {
    if (const char* text = OpenNotice()) return text;
    const auto boxes = hl::MessageBoxes();
    // The first box is the full-screen question.
    return boxes.size() > 1 ? boxes.back().text : std::string();
}

// Every notice that opens is read into `into` and closed with Enter held as a person holds
// it, one after another, until none has opened for `quietMs` of the clock.
void ReadNotices(Driver& d, uint64_t quietMs, std::vector<std::string>& into) {
    d.Until([&into, quietMs, state = 0, at = uint64_t(0), since = uint64_t(0)]() mutable {
        const uint64_t now = hl::Now(), frames = hl::LoopFrames();
        if (since == 0) since = now;
        switch (state) {
            case 0:
                if (const char* text = OpenNotice()) {
                    into.emplace_back(text);
                    at = now;
                    state = 1;
                    return false;
                }
                return now >= since + quietMs;
            case 1:
                if (now < at + 300) return false;
                hl::InjectKeyDown(VK_RETURN);
                at = frames;
                state = 2;
                return false;
            case 2:
                if (frames < at + 4) return false;
                hl::InjectKeyUp(VK_RETURN);
                state = 3;
                return false;
            default:
                // Closing: the next notice, if any, opens after this one is gone.
                if (OpenNotice() != nullptr) return false;
                since = now;
                state = 0;
                return false;
        }
    });
}

void Play(Driver& d, Act act) {
    switch (act) {
        case Act::Nothing: break;
        case Act::SystemMenu:
            // Esc opens the menu only on a map that no screen change is drawing over.
            d.Until([] { return Walking() && !g_pScene->GetSwitch().IsRunning(); });
            d.Hold(VK_ESCAPE);
            break;
        case Act::Smith:
            d.Walk({{30, 30}, {26, 30}, {26, 34}});
            d.Hold(VK_SPACE);
            break;
        case Act::Boss:
            d.Until([] { return Walking() && !g_pScene->GetScript().IsRunning(); });
            d.Do([] { testsupport::Console("/Script EnterCombat(Boss)"); });
            break;
    }
}

// The boxes' texts from the `from`th on (the first of a run is the full-screen question).
void ReadBoxes(std::vector<std::string>& into, size_t from) {
    const auto boxes = hl::MessageBoxes();
    for (size_t i = from; i < boxes.size(); ++i) into.push_back(boxes[i].text);
}

}  // namespace

// The file is named to the player where its loss shows, each damaged file in a notice of
// its own and no other file; Enter closes the notices, and the game goes on (into the shop,
// where it still opens). A quick save and load (F4, F5) and the same again tell nothing more.
TEST_P(DamagedNotice, TheLossIsToldNamingTheFileOnce) {
    const Case& c = GetParam();
    std::vector<std::string> told, again;
    int shopAfter = 0;
    bool walkingAfter = false, scriptWaits = true;
    Driver d;
    if (c.act != Act::Nothing) {
        d.Until(Walking);
        d.Do([] { g_pScene->StopAllWanderers(); });
        Play(d, c.act);
    }
    d.Until([] { return !Told().empty(); });
    ReadNotices(d, 1000, told);
    d.Do([&] {
        shopAfter = MenuState();
        ReadBoxes(told, 1);
    });
    if (c.menuAfter) {
        d.Hold(VK_ESCAPE);
        d.Pause(800);
    }
    d.Until(Walking);
    d.Do([&] {
        walkingAfter = true;
        // A battle that never came leaves nothing waiting for its end.
        scriptWaits = g_pScene->GetScript().IsWaiting();
        hl::ClearMessageBoxes();
    });
    // The game loaded over itself is the same game; then the same again.
    d.Hold(VK_F4);
    d.Until([] { return Walking() && GetFileAttributes("Save\\SaveFile0") != INVALID_FILE_ATTRIBUTES; });
    d.Hold(VK_F5);
    ReadNotices(d, 1500, again);
    d.Until(Walking);
    if (c.act == Act::Smith) d.Walk({{26, 30}});
    Play(d, c.act);
    ReadNotices(d, 1500, again);
    d.Do([&] { ReadBoxes(again, 0); });
    EXPECT_TRUE(testsupport::PlayNewGame(d, 90000)) << "stopped at step " << d.Reached();

    std::vector<std::string> named;
    for (std::string file : c.files) {
        std::replace(file.begin(), file.end(), '/', '\\');
        named.push_back(file);
    }
    auto namesOne = [&](const std::string& text) {
        return std::any_of(named.begin(), named.end(), [&](const std::string& f) { return text.find(f) != std::string::npos; });
    };
    ASSERT_FALSE(told.empty()) << "nothing told";
    for (const std::string& file : named) {
        EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](const std::string& t) { return t.find(file) != std::string::npos; }))
            << "nothing named " << file << ": " << testing::PrintToString(told);
    }
    for (const std::string& text : told) {
        EXPECT_TRUE(namesOne(text)) << "a file that is whole is named: " << text;
        EXPECT_NE(text.find("缺失或已损坏"), std::string::npos) << text;
        if (c.loss != nullptr) {
            EXPECT_NE(text.find(c.loss), std::string::npos) << text;
        }
    }
    if (c.menuAfter) {
        EXPECT_EQ(shopAfter, MENU_STATE_WEAPON_SHOP) << "the shop did not open after the notice";
    }
    EXPECT_TRUE(walkingAfter) << "the game did not go on";
    EXPECT_FALSE(scriptWaits) << "the story waits for a battle that never comes";
    for (const std::string& text : again) EXPECT_FALSE(namesOne(text)) << "told twice: " << text;
    for (const auto& box : hl::MessageBoxes()) EXPECT_EQ(box.text.find("Assert("), std::string::npos) << box.text;
    if (HasFailure()) {
        const std::string log = hl::DebugOutput();
        std::printf("the log's end:\n%s\n", log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedNotice, testing::ValuesIn(kCases), CaseName);

namespace {

class DamagedLabels : public testsupport::DemoCopyRun, public testing::WithParamInterface<size_t> {};

}  // namespace

// The labels' sheet cut short: the start-up's box names it and the key it lost, before the
// start menu shows its (blank) rows; the title still comes.
TEST_P(DamagedLabels, TheStartUpBoxNamesTheSheet) {
    const std::string file = "Pictures/StringSheet.ini";
    std::string bytes = testsupport::ReadBytes(file);
    const size_t keep = GetParam() == 0 ? 1 : bytes.size() / 2;
    fs::remove(file);
    testsupport::WriteBytes(file, bytes.substr(0, keep));
    plat::FlushPathCache();

    Driver d;
    d.Until(Walking);
    testsupport::PlayNewGame(d, 20000);

    std::string said;
    for (const auto& box : hl::MessageBoxes()) said += box.text + "\n";
    EXPECT_NE(said.find("Pictures\\StringSheet.ini：文件已损坏：没有 "), std::string::npos) << said;
    EXPECT_EQ(said.find("Assert("), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cut, DamagedLabels, testing::Values(size_t(0), size_t(1)),
                         [](const testing::TestParamInfo<size_t>& i) { return i.param == 0 ? "ToOneByte" : "ToHalf"; });

namespace {

class DamagedDialogPack : public testsupport::DemoCopyRun, public testing::WithParamInterface<const char*> {};

}  // namespace

// The dialogue box's go-on marker lies in ProgrammAni.GD, its pictures in Programm.GD: either
// cut to its first byte, the box that says the marker is gone names that file, and the game
// still comes to the village.
TEST_P(DamagedDialogPack, TheBoxNamesThePack) {
    const std::string file = GetParam();
    const std::string bytes = testsupport::ReadBytes(file);
    fs::remove(file);
    testsupport::WriteBytes(file, bytes.substr(0, 1));
    plat::FlushPathCache();

    Driver d;
    d.Until(Walking);
    EXPECT_TRUE(testsupport::PlayNewGame(d, 20000)) << "stopped at step " << d.Reached();

    std::string said;
    for (const auto& box : hl::MessageBoxes()) said += box.text + "\n";
    EXPECT_NE(said.find("Cann't open dialog background: " + file + "\n"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cut, DamagedDialogPack, testing::Values("Programm.GD", "ProgrammAni.GD"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param).find("Ani") != std::string::npos ? "Animations" : "Pictures";
                         });

namespace {

// The hall of the ruins as the demo builds it, with a villager strolling there besides the
// cave lord (who stands), so that the story's hold on the map's characters shows.
constexpr int kStroller = 202;
constexpr POINT kStrollerCell{12, 4};

class DamagedRuinsBattle : public testsupport::DemoCopyRun, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        DemoCopyRun::SetUp();
        kt::MapDesc map = kt::MapFromDesc(kt::LoadDescFile(std::string(KEL_DEMO_TEXT_DIR) + "/Ruins.map.desc"));
        map.roles.push_back({kStroller, kStrollerCell.x, kStrollerCell.y, 1});
        ASSERT_TRUE(kt::WriteMapFile("Map/Ruins.map", map));
        for (const char* file : GetParam().files) Spoil(file, GetParam());
    }
};

const Case kRuinsCases[] = {
    {"BattleScriptCut", {"Pictures/CombatScript.ini"}, Damage::Cut, 1, Act::Nothing, false},
    {"BattleScriptHalf", {"Pictures/CombatScript.ini"}, Damage::Half, 0, Act::Nothing, false},
};

}  // namespace

// The party steps onto the hall's threshold: the story holds the map's characters, the cave
// lord shouts, and his battle cannot start for the damaged battle script. Once the notice
// naming it is closed, the story lets them go: the villager walks again.
TEST_P(DamagedRuinsBattle, TheHallsStrollerWalksAgainAfterTheNotice) {
    std::string told;
    bool heldByTheStory = false, letGo = false;
    POINT before{-1, -1}, after{-1, -1};
    auto stroller = [] {
        const int slot = g_pScene->FindRoleIndex(kStroller);
        return slot >= 0 ? dynamic_cast<CWanderHuman*>(g_pScene->GetRole(slot)) : nullptr;
    };
    Driver d;
    d.Until(Walking);
    d.Do([] { testsupport::Console("/Script LoadScene(Map\\Ruins.map,0)"); });
    d.Until([] {
        return Walking() && !g_pScene->GetSwitch().IsRunning() &&
               std::string(g_pScene->GetMap().szMapFile) == "Map\\Ruins.map";
    });
    d.Until([&] { return stroller() != nullptr; });
    // Up the corridor onto the threshold.
    d.Walk({{19, 9}});
    d.SpaceThrough([&] {
        if (stroller() != nullptr && stroller()->GetWanderState() == WANDER_STOPPED) heldByTheStory = true;
        if (const char* text = OpenNotice()) told = text;
        return !told.empty();
    });
    d.Pause(300);
    d.Hold(VK_RETURN);
    d.Until(Walking);
    d.Do([&] { before = stroller()->GetPixelPos(); });
    // A stroller rests for up to 8 s between its walks.
    d.Until([&, since = uint64_t(0)]() mutable {
        if (since == 0) since = hl::Now();
        after = stroller()->GetPixelPos();
        letGo = after.x != before.x || after.y != before.y;
        return letGo || hl::Now() > since + 12000;
    });
    EXPECT_TRUE(testsupport::PlayNewGame(d, 120000)) << "stopped at step " << d.Reached();

    EXPECT_NE(told.find("Pictures\\CombatScript.ini"), std::string::npos) << told;
    EXPECT_TRUE(heldByTheStory) << "the story did not hold the stroller while the lord spoke";
    EXPECT_TRUE(letGo) << "the stroller stands held at (" << after.x << ", " << after.y << ") after the battle that could not start";
    for (const auto& box : hl::MessageBoxes()) EXPECT_EQ(box.text.find("Assert("), std::string::npos) << box.text;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRuinsBattle, testing::ValuesIn(kRuinsCases), CaseName);

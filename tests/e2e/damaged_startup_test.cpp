// The whole game started on the demo data set with one of its files damaged: every file of
// the built set missing, empty, cut to half its size or with its header changed (the table at
// the end, made from the set's own listing), and runs of particular faults (the intro's pack,
// what New Game reads, faults inside a script or a pack, damaged slots). The game names the
// file in words or carries on; it never shows an assertion box, crashes or hangs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "core/menustate.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptengine.h"
#include "world/worldmap.h"
#include "menu/savemenu.h"
#include "menu/sysmenu.h"
#include "core/input.h"
#include "menu/startmenu.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/files_test.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "support/dev_console.h"
#include "support/game_run.h"
#include "support/map_walk.h"
#include "support/pack_picture.h"
#include "support/run_driver.h"
#include "support/save_slot.h"
#include "support/scratch_dir.h"
#include "support/timeline.h"

namespace fs = std::filesystem;
using testsupport::Timeline;

namespace {

enum class Damage { Missing, Empty, Half, Garbage, Header, Middle };

// The data set again, every file a link to the built one, so a case damages its own copy.
void Mirror(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) {
        const fs::path target = to / e.path().filename();
        if (e.is_directory())
            Mirror(e.path(), target);
        else
            fs::create_symlink(e.path(), target);
    }
}

// Bytes from `from` up to `to` replaced by a fixed noise.
void Garble(std::string& bytes, size_t from, size_t to) {
    uint32_t x = 12345;
    for (size_t i = from; i < to && i < bytes.size(); ++i) {
        x = x * 214013 + 2531011;
        bytes[i] = char(x >> 16);
    }
}

void Spoil(const fs::path& file, Damage damage) {
    std::string bytes = testsupport::ReadBytes(file.string());
    fs::remove(file);
    switch (damage) {
        case Damage::Missing: return;
        case Damage::Empty: bytes.clear(); break;
        case Damage::Half: bytes.resize(bytes.size() / 2); break;
        case Damage::Garbage: Garble(bytes, 0, bytes.size()); break;
        case Damage::Header: Garble(bytes, 0, 16); break;
        case Damage::Middle: Garble(bytes, bytes.size() / 2, bytes.size() / 2 + 64); break;
    }
    testsupport::WriteBytes(file.string(), bytes);
}

using Case = std::tuple<std::string, Damage>;

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    static const char* const kDamages[] = {"Missing", "Empty", "Half", "Garbage", "Header", "Middle"};
    std::string name = std::get<0>(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + kDamages[int(std::get<1>(info.param))];
}

// A run in a mirror of the data set, damaged as the case asks once the mirror is entered.
class Mirrored : public testing::Test {
protected:
    void Enter(const std::string& name, const std::function<void()>& damage) {
        m_previous = fs::current_path();
        static const fs::path data = demotest::BuildShared("e2e-data");
        m_copy = fs::temp_directory_path() / ("kel-damaged-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(m_copy);
        Mirror(data, m_copy);
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        demotest::EnterDir(m_copy);
        damage();
        plat::FlushPathCache();
        if (g_GameState == nullptr) g_GameState = new CGameState;
    }
    void TearDown() override { Leave(); }
    // Ends the run and drops the mirror; Enter may make a new one.
    void Leave() {
        if (m_copy.empty()) return;
        testsupport::EndGameRun();
        demotest::EnterDir(m_previous);
        plat::ddtest::Reset();
        plat::headless::Reset();
        std::error_code ec;
        fs::remove_all(m_copy, ec);
        m_copy.clear();
    }

    fs::path m_previous, m_copy;
};

template <class Param>
class MirroredRun : public Mirrored, public testing::WithParamInterface<Param> {};

class DamagedStartup : public MirroredRun<Case> {
protected:
    void SetUp() override {
        Enter(CaseName({GetParam(), 0}), [this] { Spoil(m_copy / std::get<0>(GetParam()), std::get<1>(GetParam())); });
    }
};

}  // namespace

// (the table of every file of the data set is below, with the runs that play New Game)

namespace {

// The intro's pictures pack missing or damaged: the intro, which would show nothing but
// black, is left out; the start menu comes at once and the log says why.
class DamagedIntroPack : public DamagedStartup {};

}  // namespace

TEST_P(DamagedIntroPack, SkipsTheIntroAndSaysWhy) {
    uint64_t menuAt = 0;
    Timeline t;
    t.Every(20, [&] {
        if (menuAt == 0 && g_pTitle != nullptr && g_pTitle->GetState() == CTitle::START_MENU)
            menuAt = plat::headless::Now();
    });
    t.At(2000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    testsupport::RunGame();
    t.Stop();
    EXPECT_NE(menuAt, 0u) << "no key was pressed, and the intro would have run for seconds";
    const std::string why = std::get<1>(GetParam()) == Damage::Missing ? "missing" : "damaged";
    EXPECT_NE(plat::headless::DebugOutput().find("Programm.GD is " + why + ": the title intro is left out"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ProgrammPack, DamagedIntroPack,
                         testing::Combine(testing::Values(std::string("Programm.GD")),
                                          testing::Values(Damage::Missing, Damage::Empty, Damage::Half,
                                                          Damage::Garbage)),
                         CaseName);

namespace {

// Keys as a player presses them: down for four frames of the main loop, then up; one at a
// time.
class HeldKeys {
public:
    void Press(int vk) {
        plat::headless::InjectKeyDown(vk);
        m_vk = vk;
        m_upAt = plat::headless::LoopFrames() + 4;
    }
    // Lets the key go once its frames are up; true while one is down.
    bool Busy() {
        if (m_vk != 0 && plat::headless::LoopFrames() >= m_upAt) {
            plat::headless::InjectKeyUp(m_vk);
            m_vk = 0;
        }
        return m_vk != 0;
    }

private:
    int m_vk = 0;
    uint64_t m_upAt = 0;
};

bool StartMenuTakesKeys(int id) {
    CStartMenu* menu = g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr;
    return g_GameState->GetState() == CGameState::TITLE && g_pTitle != nullptr &&
           g_pTitle->GetState() == CTitle::START_MENU && menu != nullptr && menu->GetLastID() == id;
}

// A whole run from the title: Esc through the rest of the intro, Enter on New Game once the
// start menu takes keys (step 0 to 2), then `next(now)` at every look while no key is down.
// Ends by itself at 40 s if the steps never end it.
void PlayNewGame(HeldKeys& keys, int& step, uint64_t& newGameAt, const std::function<void(uint64_t)>& next) {
    Timeline t;
    t.Every(20, [&] {
        if (keys.Busy()) return;
        const uint64_t now = plat::headless::Now();
        if (step == 0 && now >= 1500) {
            keys.Press(VK_ESCAPE);
            ++step;
        } else if (step == 1 && StartMenuTakesKeys(START_LIST_ID)) {
            keys.Press(VK_RETURN);
            newGameAt = now;
            ++step;
        } else if (step >= 2) {
            next(now);
        }
    });
    t.At(40000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    testsupport::RunGame();
    t.Stop();
}

// The notice is open on the screen: its text, and how much of the window's middle is lit.
bool NoticeOpen(std::string* text, int* lit) {
    const char* open = testsupport::OpenNotice();
    if (open == nullptr) return false;
    *text = open;
    *lit = 0;
    testsupport::ForFrontRect(240, 200, 400, 280, [&](int, int, uint16_t v) { *lit += v != 0; });
    return true;
}

// No box but the full-screen question: no assertion, no error box.
void ExpectOnlyTheFirstQuestion() {
    const auto boxes = plat::headless::MessageBoxes();
    for (size_t i = 1; i < boxes.size(); ++i) ADD_FAILURE() << boxes[i].caption << ": " << boxes[i].text;
}

// What New Game reads first, damaged: the village's map, its picture pack, the character
// file, the opening script.
class DamagedNewGame : public DamagedStartup {};

}  // namespace

// Within a few seconds of New Game the player reads a notice that names the file, and Enter
// brings the start menu back: never a black screen that stays.
TEST_P(DamagedNewGame, TellsWhichFileAndGoesBackToTheTitle) {
    HeldKeys keys;
    int step = 0, lit = 0;
    uint64_t newGameAt = 0, noticeAt = 0;
    std::string text;
    testsupport::DrawnNotice drawn;
    bool titleAgain = false;
    PlayNewGame(keys, step, newGameAt, [&](uint64_t now) {
        if (step == 2 && NoticeOpen(&text, &lit)) {
            drawn = testsupport::ReadDrawnNotice();
            noticeAt = now;
            keys.Press(VK_RETURN);
            ++step;
        } else if (step == 3 && StartMenuTakesKeys(START_LIST_ID)) {
            titleAgain = true;
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            ++step;
        }
    });

    ASSERT_NE(newGameAt, 0u) << "the start menu never showed";
    ASSERT_NE(noticeAt, 0u) << "no notice after New Game";
    EXPECT_LT(noticeAt - newGameAt, 5000u);
    EXPECT_NE(text.find(fs::path(std::get<0>(GetParam())).filename().string()), std::string::npos) << text;
    EXPECT_GT(lit, 500) << "the notice is not on the screen";
    testsupport::ExpectWholeNotice(drawn);
    EXPECT_TRUE(titleAgain) << "the start menu did not come back";
    ExpectOnlyTheFirstQuestion();
}

INSTANTIATE_TEST_SUITE_P(
    VillageMapPicturesCharactersOpening, DamagedNewGame,
    testing::Values(Case{"Map/Village.map", Damage::Missing}, Case{"Map/Village.map", Damage::Half},
                    Case{"Map/Village.map", Damage::Header}, Case{"Map/Village.map", Damage::Middle},
                    Case{"Map/MapPic.GD", Damage::Missing}, Case{"QEL.hmn", Damage::Missing},
                    Case{"Script/GameStart.scr", Damage::Missing}),
    CaseName);

namespace {

// A file New Game reads, with a fault in its contents that the game reports in the debug log
// and plays on without: the part the fault spoils is left out.
struct ContentCase {
    const char* name;
    const char* file;
    std::function<void(std::string&)> damage;
};

const ContentCase kContentCases[] = {
    // A flag name longer than the 63 bytes a saved game holds, in the middle of the script.
    {"GameStartLongFlagName", "Script/GameStart.scr",
     [](std::string& b) {
         const size_t at = b.find("SetFlag(Chapter,1)");
         ASSERT_NE(at, std::string::npos);
         b.replace(at, 18, "SetFlag(" + std::string(80, 'C') + ",1)");
     }},
    // The index's first name (at byte 70 of the pack) no longer "birds", the sound the
    // village's map asks for.
    {"AmbientUnknownSound", "SoundEffect/Ambient.GD",
     [](std::string& b) {
         ASSERT_EQ(b.compare(70, 6, std::string("birds\0", 6)), 0);
         b[70] = 'x';
     }},
};

std::string ContentCaseName(const testing::TestParamInfo<ContentCase>& info) { return info.param.name; }
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class DamagedContent : public MirroredRun<ContentCase> {
protected:
    void SetUp() override {
        Enter(GetParam().name, [this] {
            const fs::path file = m_copy / GetParam().file;
            std::string bytes = testsupport::ReadBytes(file.string());
            GetParam().damage(bytes);
            fs::remove(file);
            testsupport::WriteBytes(file.string(), bytes);
        });
    }
};

}  // namespace

// New Game reaches the village with no assertion box, and the debug log names the file.
TEST_P(DamagedContent, IsReportedAsTheFileFaultAndNewGamePlaysOn) {
    HeldKeys keys;
    int step = 0;
    uint64_t newGameAt = 0, villageAt = 0;
    PlayNewGame(keys, step, newGameAt, [&](uint64_t now) {
        if (step == 2 && g_pScene != nullptr && g_GameState->GetState() == CGameState::SCENE) {
            villageAt = now;
            ++step;
        } else if (step == 3 && now >= villageAt + 3000) {
            PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            ++step;
        }
    });

    ASSERT_NE(newGameAt, 0u) << "the start menu never showed";
    EXPECT_NE(villageAt, 0u) << "New Game never reached the village";
    EXPECT_EQ(step, 4);
    ExpectOnlyTheFirstQuestion();
    const std::string log = plat::headless::DebugOutput();
    EXPECT_NE(log.find(fs::path(GetParam().file).filename().string()), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(OpeningScriptAndAmbientPack, DamagedContent, testing::ValuesIn(kContentCases),
                         ContentCaseName);

namespace {

// A slot of the load list, and the quick slot, damaged one way each; "Whole" is the slot as
// a save writes it. Offsets are the documented ones of the saved game.
struct SlotCase {
    const char* name;
    std::function<void(std::string&)> damage;
    // Whole, but needing what the data set lacks: the words that name it on the row and in
    // F5's notice.
    const char* unfit = nullptr;
    bool loads = false;  // whole and fitting: the row lists its place and the slot loads
    // What the slot needs was lost with the damage of the data set's file that `unfit`
    // names, which New Game tells too: the slot is not called one for another data set.
    bool dataDamaged = false;
};

// The slots' recipe files (99 x 99 pair cells of 16 bytes, then 99 single ones: 158,400
// bytes), in place of what the mirror links to.
void WriteRecipes(const std::string& table) {
    fs::create_directories("Save");
    for (const char* name : {"Save/FoodFile0", "Save/FoodFile1"}) {
        fs::remove(name);
        testsupport::WriteBytes(name, table);
    }
}

const SlotCase kSlotCases[] = {
    {"Whole", [](std::string&) {}, nullptr, true},
    // The first inventory record (after the two members and the scratch record) of an item
    // the item database lacks: the record is whole in the slot.
    {"ItemTheDatabaseLacks",
     [](std::string& b) {
         testsupport::PutLE32(b, 9357 + 2 * 27228 + 1808, 12345);
         testsupport::PutLE32(b, 9357 + 2 * 27228 + 1809808, 1);
     },
     nullptr, true},
    {"RecipesCut", [](std::string&) { WriteRecipes(std::string(158400 / 2, '\0')); }},
    // Cell [0][1] (at 16) holds a dish that [1][0] (at 1,584) lacks: no game stores so.
    {"RecipesOneWay",
     [](std::string&) {
         std::string table(158400, '\0');
         testsupport::PutLE32(table, 16, 80103);
         WriteRecipes(table);
     }},
    {"Cut", [](std::string& b) { b.resize(b.size() / 2); }},
    {"OtherVersion", [](std::string& b) { testsupport::PutLE32(b, 192, 2000); }},
    {"OtherBanner", [](std::string& b) { b[3] = char(b[3] ^ 0x20); }},
    {"MapOutsideTheData", [](std::string& b) { std::memcpy(&b[213], "..\\Map\\Village.map", 19); }},
    {"MapMissing", [](std::string& b) { std::memcpy(&b[213], "Map\\Nowhere.map\0", 16); }, "缺少地图 Map\\Nowhere.map"},
    // The hero's record (member 0 at 9357, its record at + 4): id at 12, worn ids at 320,
    // the joining items {id, count, percent} at 336; its first equipment record at + 19964.
    {"RecordIdMinusOne", [](std::string& b) { testsupport::PutLE32(b, 9357 + 4 + 12, 0xFFFFFFFFu); }},
    {"WornIdIntMax", [](std::string& b) { testsupport::PutLE32(b, 9357 + 4 + 320, 0x7FFFFFFFu); }},
    {"JoinCountIntMax", [](std::string& b) { testsupport::PutLE32(b, 9357 + 4 + 336 + 4, 0x7FFFFFFFu); }},
    {"EquipIdMinusOne", [](std::string& b) { testsupport::PutLE32(b, 9357 + 19964, 0xFFFFFFFFu); }},
    // The hero's HP (record + 280); the money (9353); a member id (9357) that the character
    // file lacks, its record's id (+ 12) with it.
    {"HPMinus500", [](std::string& b) { testsupport::PutLE32(b, 9357 + 4 + 280, uint32_t(-500)); }},
    {"MoneyMinus1000", [](std::string& b) { testsupport::PutLE32(b, 9353, uint32_t(-1000)); }},
    {"HeroNotInTheCharacterFile",
     [](std::string& b) {
         testsupport::PutLE32(b, 9357, 77);
         testsupport::PutLE32(b, 9357 + 4 + 12, 77);
     },
     "缺少人物 77"},
    // A map whose background its pack lacks: the village's map file with the background's
    // name (file offset 68 + 332, 260 bytes) changed.
    {"MapBackgroundMissing",
     [](std::string& b) {
         std::string map = testsupport::ReadBytes("Map/Village.map");
         map.replace(400, 260, std::string("Gone.bmp").append(252, '\0'));
         testsupport::WriteBytes("Map/Bare.map", map);
         std::memcpy(&b[213], "Map\\Bare.map\0", 13);
     },
     "缺少地图背景 Map\\Bare.map"},
    // The character file cut inside its second record (72 + 9,980 + 4,990 bytes): the hero's
    // is whole, the second member's is lost with the cut.
    {"CharacterFileCutInsideTheSecondMember",
     [](std::string&) {
         const std::string hmn = testsupport::ReadBytes("QEL.hmn");
         fs::remove("QEL.hmn");
         testsupport::WriteBytes("QEL.hmn", hmn.substr(0, 15042));
     },
     "人物文件 QEL.hmn 已损坏", false, true},
};

class DamagedSlot : public MirroredRun<SlotCase> {
protected:
    void SetUp() override {
        Enter(std::string("slot-") + GetParam().name, [this] {
            std::string bytes = testsupport::SlotBytes("Map\\Village.map", {1, 2}, 250);
            GetParam().damage(bytes);
            // The mirror's files are links into the shared data set: never written through.
            fs::remove("Save/SaveFile0");
            fs::remove("Save/SaveFile1");
            testsupport::WriteSlot(0, bytes);
            testsupport::WriteSlot(1, bytes);
        });
    }
};

std::string SlotCaseName(const testing::TestParamInfo<SlotCase>& info) { return info.param.name; }
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// The load list marks a damaged slot and choosing it starts nothing; F5 on a damaged quick
// slot says so in a notice and the party stays where it was. A whole slot lists its place and
// loads.
TEST_P(DamagedSlot, IsMarkedInTheLoadListAndF5SaysSo) {
    const bool whole = GetParam().loads;
    const char* unfit = GetParam().unfit;
    const bool dataDamaged = GetParam().dataDamaged;
    std::string toldAtStart;
    HeldKeys keys;
    int step = 0, lit = 0, state = -1;
    uint64_t chosenAt = 0, f5At = 0, noticeAt = 0;
    std::string row, row2, text;
    bool started = false, backOnMap = false;
    POINT before{-1, -1}, after{-2, -2};
    // What a load would replace: the map, the party, the money, the quest log and the flags.
    auto game = [] {
        CHumanQueue& party = g_pScene->GetParty();
        std::string s = std::string(g_pScene->GetMap().szMapFile) + " members " + std::to_string(party.GetMemberCount());
        for (int i = 0; i < party.GetMemberCount(); ++i)
            s += " " + std::to_string(party.GetMember(i)->GetId()) + " hp " + std::to_string(party.GetMember(i)->GetRecord().m_nHP);
        s += " money " + std::to_string(party.GetMoney()) + " items " + std::to_string(party.GetInventory().GetCount(-1));
        s += " quests " + std::to_string(g_GameMission.GetCount()) + " Started " + std::to_string(SCRIPT_GetFlag("Started"));
        return s;
    };
    std::string gameBefore = "before", gameAfter = "after";
    Timeline t;
    t.Every(20, [&] {
        if (keys.Busy()) return;
        const uint64_t now = plat::headless::Now();
        CStartMenu* menu = g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr;
        switch (step) {
            case 0:
                if (now < 1500) return;
                keys.Press(VK_ESCAPE);  // the rest of the intro
                break;
            case 1:
                if (!StartMenuTakesKeys(START_LIST_ID)) return;
                keys.Press(VK_DOWN);
                break;
            case 2: keys.Press(VK_RETURN); break;  // the load list
            case 3:
                if (!StartMenuTakesKeys(SAVE_LIST_ID)) return;
                row = menu->GetLoadList()->GetSlotText(0, 0);
                row2 = menu->GetLoadList()->GetSlotText(0, 1);
                state = menu->GetLoadList()->GetSlotState(0);
                keys.Press(VK_RETURN);  // slot 1
                chosenAt = now;
                break;
            case 4:
                if (now < chosenAt + 3000) return;
                started = g_GameState->GetState() == CGameState::SCENE;
                if (whole) {
                    PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                    step = 100;
                    return;
                }
                keys.Press(VK_ESCAPE);  // the load list closes
                break;
            case 5:
                if (!StartMenuTakesKeys(START_LIST_ID)) return;
                keys.Press(VK_UP);
                break;
            case 6: keys.Press(VK_RETURN); break;  // New Game
            case 7:
                // A damaged file of the data set is told as the game starts.
                if (toldAtStart.empty() && NoticeOpen(&toldAtStart, &lit)) {
                    keys.Press(VK_RETURN);
                    return;
                }
                if (!testsupport::Walking() || g_pScene->GetSwitch().IsRunning()) return;
                before = g_pScene->GetRoleCell(0);
                gameBefore = game();
                keys.Press(VK_F5);
                f5At = now;
                break;
            case 8:
                if (!NoticeOpen(&text, &lit)) return;
                noticeAt = now;
                keys.Press(VK_RETURN);
                break;
            case 9:
                if (!testsupport::Walking()) return;
                backOnMap = true;
                after = g_pScene->GetRoleCell(0);
                gameAfter = game();
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                break;
            default: return;
        }
        ++step;
    });
    t.At(60000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    testsupport::RunGame();
    t.Stop();

    ExpectOnlyTheFirstQuestion();
    if (whole) {
        EXPECT_EQ(state, SAVE_SLOT_GOOD);
        EXPECT_EQ(row, "存盘地点：青石村");
        EXPECT_TRUE(started) << "the whole slot did not load";
        return;
    }
    if (dataDamaged) {
        // Whole, but what it needs was lost with the damaged file: that file named, and the
        // slot called neither damaged nor one for another data set.
        EXPECT_EQ(state, SAVE_SLOT_UNFIT);
        EXPECT_EQ(row, "游戏数据已损坏，无法读取");
        EXPECT_EQ(row2, unfit);
        EXPECT_NE(text.find(unfit), std::string::npos) << text;
        EXPECT_EQ(text.find("不符"), std::string::npos) << text;
        EXPECT_NE(toldAtStart.find("人物文件 QEL.hmn 缺失或已损坏"), std::string::npos) << toldAtStart;
    } else if (unfit != nullptr) {
        // Whole, for another data set: said so, and what it lacks named, never "damaged".
        EXPECT_EQ(state, SAVE_SLOT_UNFIT);
        EXPECT_EQ(row, "存档与游戏数据不符");
        EXPECT_EQ(row2, unfit);
        EXPECT_NE(text.find(unfit), std::string::npos) << text;
        EXPECT_EQ(text.find("损坏"), std::string::npos) << text;
    } else {
        EXPECT_EQ(state, SAVE_SLOT_DAMAGED);
        EXPECT_EQ(row, "存档已损坏，无法读取");
    }
    EXPECT_FALSE(started) << "a slot that does not load was loaded";
    ASSERT_NE(f5At, 0u) << "New Game did not reach the map (step " << step << ")";
    ASSERT_NE(noticeAt, 0u) << "F5 on the damaged quick slot told nothing";
    // The dots of the quick load take 1.6 s.
    EXPECT_LT(noticeAt - f5At, 4000u);
    EXPECT_NE(text.find("SaveFile0"), std::string::npos) << text;
    EXPECT_GT(lit, 500);
    EXPECT_TRUE(backOnMap);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(gameAfter, gameBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryDamage, DamagedSlot, testing::ValuesIn(kSlotCases), SlotCaseName);

namespace {

// ---- Every file of the data set, in every state ----------------------------------------

// What the game writes into its data folder as it plays (the saved games, the start menu's
// marker): left out of the table, so that the table is the build's listing whatever earlier
// runs left there. The folder 3D is the 3D viewer's set, which the game never opens (the
// viewer's own test damages it).
bool LeftOut(const fs::path& relative) {
    const std::string first = relative.begin()->string();
    return strcasecmp(first.c_str(), "Save") == 0 || strcasecmp(first.c_str(), "3D") == 0 ||
           strcasecmp(relative.string().c_str(), "QEL.BIN") == 0;
}

// Every file of the built data set, recursively, as paths relative to its folder (the
// builder's own stamps, in folders whose names begin with a dot, left out). A file added to
// the demo is in the table from its next build on.
std::vector<std::string> DataSetFiles() {
    const fs::path data = demotest::BuildShared("e2e-data");
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(data); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), data);
        if (it->path().filename().string().starts_with(".") || LeftOut(relative)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(relative.generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool IsStoryScript(const std::string& file) {
    return strncasecmp(file.c_str(), "Script/", 7) == 0 && file.size() > 4 &&
           strcasecmp(file.c_str() + file.size() - 4, ".scr") == 0;
}

// Lit pixels among every 16th of the front buffer: a black screen has none.
int LitPixels() {
    int lit = 0;
    testsupport::ForFrontPixels([&](int, int, uint16_t v) { lit += v != 0; });
    return lit;
}

// A path as the file layer notes it: lower case, forward slashes.
std::string Noted(std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

// Whether the text names the file in words: its name, any case, with either slash.
bool Names(std::string text, std::string file) {
    text = Noted(text);
    file = Noted(file);
    return text.find(file) != std::string::npos || text.find(fs::path(file).filename().string()) != std::string::npos;
}

using testsupport::Console;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Walking;

// ---- The road ---------------------------------------------------------------------------
//
// A fixed road through the game, stop after stop. One undamaged run plays all of it and
// notes at which stop the game first reaches for each file; a damaged file's run then goes
// straight to that stop (through what the stop needs) and must see the game reach for the
// file there. A story script that no stop reads is run on its own ("its script").

enum Stop : int {
    kProgramStart,  // the input object reads the key map as the program starts
    kStartMenu,     // start-up, the title's intro and its rest skipped with Esc
    kVillage,       // New Game into the village
    kMissions,      // the system menu's missions page
    kShop,          // the smith's weapon shop in the village
    kField,
    kHarbour,
    kRuins,
    kChest,         // the chest in the ruins: a story picture and a speaker's portrait
    kFilm,
    kBattle,        // a battle that plays its attacks
    kSecondBattle,  // the same battle again, which draws the other music
    kWorldMap,
    kItsScript,     // the damaged story script run from the console
    kNowhere,
};

const char* const kStopNames[] = {"the program's start", "the start menu", "New Game's village", "the missions page",
                                  "a shop", "the field", "the harbour", "the ruins", "the chest in the ruins",
                                  "the film", "a battle with an attack", "a battle with the other music", "the world map",
                                  "its script", "nowhere on the road"};

// Seeds of the game's random numbers before the battle, chosen so that the battle draws
// one of its two pieces of music with the first and the other with the second.
constexpr unsigned kBattleSeeds[2] = {1, 5};

// Keys held as a person holds them, in the road's steps: down for four frames, then up.
void Hold(Driver& d, int vk) { d.Hold(vk, 4); }

// The key that `key` names held again every `every` ms until `done` holds (never while a
// notice stands open; not at a look where `key` names none).
void HoldEvery(Driver& d, std::function<int()> key, uint64_t every, std::function<bool()> done) {
    d.Until([key, every, done, vk = 0, downAt = uint64_t(0), lastAt = uint64_t(0)]() mutable {
        const uint64_t frames = plat::headless::LoopFrames(), now = plat::headless::Now();
        if (vk != 0) {
            if (frames < downAt + 4) return false;
            plat::headless::InjectKeyUp(vk);
            vk = 0;
            return false;
        }
        if (done()) return true;
        if (now < lastAt + every || testsupport::OpenNotice() != nullptr) return false;
        vk = key();
        if (vk == 0) return false;
        plat::headless::InjectKeyDown(vk);
        downAt = frames;
        lastAt = now;
        return false;
    });
}

void HoldEvery(Driver& d, int vk, uint64_t every, std::function<bool()> done) {
    HoldEvery(d, [vk] { return vk; }, every, std::move(done));
}

// Esc until the party walks on its map again (a menu or a shop closed page by page).
void EscUntilWalking(Driver& d) { HoldEvery(d, VK_ESCAPE, 400, Walking); }

bool SystemMenuHas(int id) {
    return MenuState() == MENU_STATE_SYSTEM && g_GameMenu->GetSystemMenu()->GetLastID() == id;
}

// The party on its map, no screen change drawing over it.
bool Settled() { return Walking() && !g_pScene->GetSwitch().IsRunning(); }

// The story's end screen stands (a battle lost, or the story's last page).
bool OnEndScreen() {
    return g_pScene != nullptr && g_GameState->GetState() == CGameState::SCENE &&
           g_pScene->GetState().GetState() == CSceneState::ENDING;
}

// The party healed, then a battle with two wolves, Enter held every 300 ms (the first
// command, attack, on each turn) until it is won, then back on the map.
void Battle(Driver& d, unsigned seed) {
    d.Until(Settled);
    d.Do([] { Console("/Script RoleHealedAll()"); });
    d.Until(Settled);
    d.Do([seed] {
        plat::srand(seed);
        Console("/Script EnterCombat(AutoFight)");
    });
    // The battle opens at once, or it cannot start and the party stands on its map again.
    d.Pause(300);
    d.Until([] { return MenuState() == MENU_STATE_COMBAT || Settled(); });
    HoldEvery(d, VK_RETURN, 300, [] { return MenuState() != MENU_STATE_COMBAT; });
    d.Until(Settled);
}

void Place(Driver& d, const char* statement) {
    d.Until(Settled);
    d.Do([statement] { Console(statement); });
    d.Pause(1500);
    d.Until(Settled);
}

// A story script run from the console and played through as a player plays it: its
// dialogues passed with Space, a battle it starts fought with Enter (the first command,
// attack, on each turn), the inn's menu left with Enter (a rest: its first row, then yes),
// another menu it opens left with Esc; until the party walks again, or the story has ended
// (a battle lost: the end screen passed with Space, back to the title).
void Script(Driver& d, std::string file) {
    std::replace(file.begin(), file.end(), '/', '\\');
    d.Until(Settled);
    d.Do([file] { Console(("/RunScriptFile " + file).c_str()); });
    d.Pause(300);
    HoldEvery(
        d,
        [] {
            if (g_GameState->GetState() != CGameState::SCENE) return 0;
            switch (MenuState()) {
                case MENU_STATE_NONE: return g_pScene->GetScript().IsRunning() || OnEndScreen() ? VK_SPACE : 0;
                case MENU_STATE_COMBAT:
                case MENU_STATE_HOTEL: return VK_RETURN;
                default: return VK_ESCAPE;
            }
        },
        300, [] { return Settled() || g_GameState->GetState() == CGameState::TITLE; });
}

// The steps of one stop; `file` is the damaged story script for "its script".
void AddStop(Driver& d, Stop stop, const std::string& file) {
    switch (stop) {
        case kProgramStart: return;
        case kStartMenu:
            // The rest of the intro skipped with Esc, unless the start menu is there already.
            d.Until([] { return plat::headless::Now() >= 500 || StartMenuTakesKeys(START_LIST_ID); });
            d.Until([down = false, downAt = uint64_t(0)]() mutable {
                if (down) {
                    if (plat::headless::LoopFrames() < downAt + 4) return false;
                    plat::headless::InjectKeyUp(VK_ESCAPE);
                    return true;
                }
                if (StartMenuTakesKeys(START_LIST_ID)) return true;
                plat::headless::InjectKeyDown(VK_ESCAPE);
                downAt = plat::headless::LoopFrames();
                down = true;
                return false;
            });
            d.Until([] { return StartMenuTakesKeys(START_LIST_ID); });
            return;
        case kVillage:
            Hold(d, VK_RETURN);
            d.Until(Settled);
            return;
        case kMissions:
            d.Until(Settled);
            d.Do([] { g_pScene->StopAllWanderers(); });
            Hold(d, VK_ESCAPE);
            d.Until([] { return SystemMenuHas(SYS_MAIN_LIST_ID); });
            for (int row = 0; row < SYS_ROW_MISSIONS; ++row) Hold(d, VK_DOWN);
            Hold(d, VK_RETURN);
            d.Until([] { return SystemMenuHas(SYS_MISSION_PAGE_ID); });
            EscUntilWalking(d);
            return;
        case kShop:
            // From the plaza to the smith: up, left, down; he stands below.
            d.Until(Settled);
            d.Do([] { g_pScene->StopAllWanderers(); });
            d.Walk({{30, 30}, {26, 30}, {26, 34}});
            Hold(d, VK_SPACE);
            d.Until([] { return MenuState() == MENU_STATE_WEAPON_SHOP; });
            d.Pause(500);
            EscUntilWalking(d);
            return;
        case kField: return Place(d, "/Script LoadScene(Map\\Field.map,0)");
        case kHarbour: return Place(d, "/Script LoadScene(Map\\Harbour.map,0)");
        case kRuins: return Place(d, "/Script LoadScene(Map\\Ruins.map,0)");
        case kChest: return Script(d, "Script/Chest.scr");
        case kFilm: return Place(d, "/Script VideoPlay(Video\\Chapter2.mpg)");
        case kBattle: return Battle(d, kBattleSeeds[0]);
        case kSecondBattle: return Battle(d, kBattleSeeds[1]);
        case kWorldMap:
            d.Until(Settled);
            d.Do([] { Console("/Script LoadScene(Map\\WorldMap.ini,1)"); });
            d.Pause(1500);
            return;
        case kItsScript: return Script(d, file);
        case kNowhere: return;
    }
}

// The stops a run to `stop` plays: the way to the village, what the stop needs, the stop.
std::vector<Stop> RoadTo(Stop stop) {
    std::vector<Stop> road{kProgramStart, kStartMenu, kVillage};
    if (stop == kChest) road.push_back(kRuins);
    if (stop > kVillage) road.push_back(stop);
    return road;
}

// How long a stop may take in the game's clock before the run counts as stuck there.
uint64_t StopLimit(Stop stop) {
    switch (stop) {
        case kStartMenu: return 20000;
        case kBattle:
        case kSecondBattle: return 60000;
        // A story script may hold a boss battle, which the village's party loses in about a
        // minute.
        case kItsScript: return 120000;
        default: return 15000;
    }
}

// One run of the game along a road.
struct Road {
    std::vector<Stop> stops;
    std::string file;               // the damaged file, watched; empty for the noting run
    std::map<std::string, Stop> firstAt;  // the noting run: where each path was first read
    size_t at = 0;                  // the stop the run is on (an index into `stops`)
    bool stuck = false;             // a stop took longer than its limit
    bool done = false;              // every step of the road was played
    std::string notices;            // the text of every notice, one a line
    std::string blackAt;            // where the screen was black
    bool reached = false;           // the game reached for the file after the damage
    Stop reachedAt = kNowhere;      // the stop it first did so at, counted as the noting run counts
    bool endScreen = false;         // the story's end screen showed (a battle lost)
    bool wentOn = false;            // after the road, the player played (PlayerTry)
    bool ended = false;             // ended by the run itself, not by the time limit

    std::string Where() const { return kStopNames[stops[std::min(at, stops.size() - 1)]]; }
};

// Where the player plays: the party walks on its map, or the world map stands open with no
// journey under way, no screen change running; after the story's end screen, the title's
// start menu taking keys.
bool InPlay(bool afterEndScreen) {
    if (afterEndScreen && StartMenuTakesKeys(START_LIST_ID)) return true;
    if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE || g_pScene->GetSwitch().IsRunning())
        return false;
    const CWorldMap* world = g_pScene->GetWorldMap();
    if (g_pScene->GetState().GetState() == CSceneState::WORLDMAP)
        return world != nullptr && !world->IsBusy() && MenuState() == MENU_STATE_NONE;
    return Walking();
}

// The player's try once the road is behind it: with the game in play for a few frames, an
// arrow held as a person holds it moves the leader (on the world map its cursor, on the
// title the start menu's). An arrow that moves nothing (a wall, the screen's edge) is
// followed by the next; arrows toward a cell the leader may step on come first. The story's
// end screen is left with Enter, as the player leaves it.
class PlayerTry {
public:
    // One look while no key is down; true once an arrow moved what the player steers.
    bool Tick(HeldKeys& keys, bool afterEndScreen) {
        const uint64_t frames = plat::headless::LoopFrames();
        if (m_pressed) {
            // The key is up: what it steered has moved, or the game left play (a step onto
            // an exit or into a battle), or it did not move.
            m_pressed = false;
            if (Steered() != m_before) return true;
            ++m_tries;
        }
        if (!InPlay(afterEndScreen)) {
            m_since = 0;
            if (OnEndScreen() && frames >= m_endKeyAt + 8) {
                keys.Press(VK_RETURN);
                m_endKeyAt = frames;
            }
            return false;
        }
        if (m_since == 0) m_since = frames;
        if (frames < m_since + 8) return false;
        m_before = Steered();
        keys.Press(Arrow());
        m_pressed = true;
        return false;
    }

private:
    static bool OnTitle() { return g_GameState->GetState() == CGameState::TITLE; }
    static bool OnWorldMap() {
        return g_pScene != nullptr && g_pScene->GetState().GetState() == CSceneState::WORLDMAP;
    }
    // The leader's place in pixels, the world map's cursor, or the start menu's row.
    static std::pair<long, long> Steered() {
        if (OnTitle()) {
            CStartMenu* menu = g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr;
            return {menu != nullptr ? menu->GetMainList()->GetCursor() : -1, -1};
        }
        if (g_pScene == nullptr) return {-1, -1};
        if (OnWorldMap() && g_pScene->GetWorldMap() != nullptr) {
            const POINT c = g_pScene->GetWorldMap()->GetCursor();
            return {c.x, c.y};
        }
        CHuman* leader = g_pScene->GetRole(0);
        if (leader == nullptr) return {-1, -1};
        const POINT p = leader->GetPixelPos();
        return {p.x, p.y};
    }
    int Arrow() const {
        static const struct {
            int vk, dx, dy;
        } kArrows[] = {{VK_DOWN, 0, 1}, {VK_UP, 0, -1}, {VK_RIGHT, 1, 0}, {VK_LEFT, -1, 0}};
        std::vector<int> order, blocked;
        const bool free = OnTitle() || OnWorldMap();
        const POINT at = free ? POINT{0, 0} : g_pScene->GetRoleCell(0);
        for (const auto& a : kArrows)
            (free || testsupport::Passable(at, POINT{at.x + a.dx, at.y + a.dy}, false) ? order : blocked).push_back(a.vk);
        order.insert(order.end(), blocked.begin(), blocked.end());
        return order[size_t(m_tries) % order.size()];
    }

    bool m_pressed = false;
    int m_tries = 0;
    uint64_t m_since = 0, m_endKeyAt = 0;
    std::pair<long, long> m_before{-1, -1};
};

// How long the player's try may take in the game's clock once the road is behind.
constexpr uint64_t kTryLimit = 5000;

// Plays the road's stops. A notice that opens is read and closed with Enter, and the road
// goes on. The noting run ends a moment after the road's end, or at a stop that does not end
// within its limit. A damaged file's run, once its road has ended either way, tries whether
// the player plays (PlayerTry) and ends when an arrow has moved the leader, or when the try
// has taken its limit.
void Play(Road& r) {
    const bool noting = r.file.empty();
    if (noting) plat::test::NotePaths(true);
    else plat::test::WatchPath(r.file);
    const auto note = [&](Stop stop) {
        for (const std::string& path : plat::test::TakeNotedPaths()) r.firstAt.emplace(path, stop);
    };
    // What was read up to now is counted at `stop`, as the noting run counts it.
    const auto reach = [&](Stop stop) {
        if (!noting && r.reachedAt == kNowhere && plat::test::WatchedPathResolves() > 0) r.reachedAt = stop;
    };
    // The program's start: the input object is made anew in the (damaged) data folder.
    g_Input.~CInputMgr();
    new (&g_Input) CInputMgr();
    if (noting) note(kProgramStart);
    reach(kProgramStart);

    Driver d;
    std::vector<size_t> stepsOf;  // where each stop's steps begin among the driver's
    for (Stop stop : r.stops) {
        stepsOf.push_back(d.Steps());
        AddStop(d, stop, r.file);
    }
    r.at = 1;  // the program's start is behind
    HeldKeys keys;
    PlayerTry player;
    uint64_t stopAt = 0, endAt = 0, lastNotice = 0, tryAt = 0;
    const auto end = [&] {
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        r.ended = true;
    };
    Timeline t;
    t.Every(20, [&] {
        if (r.ended || keys.Busy()) return;
        const uint64_t now = plat::headless::Now();
        if (const char* text = testsupport::OpenNotice(); text != nullptr && now >= lastNotice + 500) {
            r.notices += std::string(text) + "\n";
            keys.Press(VK_RETURN);
            lastNotice = now;
            return;
        }
        // The stop the driver has come to; what was read before belongs to the stop left.
        size_t at = r.at;
        while (at + 1 < r.stops.size() && d.Reached() >= stepsOf[at + 1]) ++at;
        reach(r.stops[r.at]);
        if (OnEndScreen()) r.endScreen = true;
        if (stopAt == 0) stopAt = now;
        if (at != r.at) {
            if (noting) note(r.stops[r.at]);
            r.at = at;
            stopAt = now;
        }
        if (tryAt != 0) {
            if (player.Tick(keys, r.endScreen)) {
                r.wentOn = true;
                endAt = now;
            } else if (now > tryAt + kTryLimit) {
                endAt = now;
            }
        } else if (endAt == 0) {
            r.done = d.Done();
            r.stuck = !r.done && now > stopAt + StopLimit(r.stops[r.at]);
            if (r.done || r.stuck) {
                if (!noting) tryAt = now;
                else endAt = r.done ? now + 500 : now;
            }
        }
        if (endAt != 0 && now >= endAt) {
            if (r.blackAt.empty() && testsupport::OpenNotice() == nullptr && LitPixels() == 0) r.blackAt = r.Where();
            if (noting) note(r.stops[r.at]);
            reach(r.stops[r.at]);
            return end();
        }
        if (tryAt == 0) d.Tick();
    });
    // Past every stop's limit and the try's, the run has hung in a way the looks do not see.
    uint64_t limit = kTryLimit + 10000;
    for (Stop stop : r.stops) limit += StopLimit(stop);
    t.At(limit, [&] {
        if (!r.ended) PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.Start();
    testsupport::RunGame();
    t.Stop();
    r.reached = plat::test::WatchedPathResolves() > 0;
    if (!r.ended) reach(r.stops[r.at]);
    plat::test::WatchPath("");
    plat::test::NotePaths(false);
}

}  // namespace

namespace {

// Where the undamaged road first reaches for each path, and the stop it got stuck at if it
// did not go the whole way.
struct NotedRoad {
    std::map<std::string, Stop> firstAt;
    std::string stuckAt;
};

// The road is noted once per build of the test program, in a file beside the data set: the
// table's processes take turns under a lock, and every one after the first reads the notes
// (the first line is the test program's identity, as the data set's stamps are).
const NotedRoad& TheRoad(const std::function<NotedRoad()>& note) {
    static const NotedRoad road = [&] {
        const fs::path data = demotest::BuildShared("e2e-data");
        const std::string path = data.string() + ".road";
        const std::string identity = demotest::SharedBuild(data).identity;
        const int lock = open((path + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        flock(lock, LOCK_EX);
        NotedRoad r;
        std::ifstream in(path);
        std::string line;
        if (std::getline(in, line) && line == identity && std::getline(in, r.stuckAt)) {
            int stop;
            while (in >> stop && std::getline(in >> std::ws, line)) r.firstAt.emplace(line, Stop(stop));
        } else {
            r = note();
            std::ofstream out(path + ".new");
            out << identity << "\n" << r.stuckAt << "\n";
            for (const auto& [file, stop] : r.firstAt) out << int(stop) << " " << file << "\n";
            out.close();
            fs::rename(path + ".new", path);
        }
        flock(lock, LOCK_UN);
        close(lock);
        return r;
    }();
    return road;
}

// The table's runs: each in a mirror of the data set of its own.
class RoadRuns : public Mirrored {
protected:
    const NotedRoad& Road() {
        return TheRoad([this] {
            Enter("road", [] {});
            ::Road r;
            for (int stop = kProgramStart; stop <= kWorldMap; ++stop) r.stops.push_back(Stop(stop));
            Play(r);
            Leave();
            NotedRoad noted;
            noted.firstAt = std::move(r.firstAt);
            if (!r.done) noted.stuckAt = r.Where();
            return noted;
        });
    }
    // The stop where the game first reaches for the file.
    Stop StopOf(const std::string& file) {
        const auto it = Road().firstAt.find(Noted(file));
        if (it != Road().firstAt.end()) return it->second;
        return IsStoryScript(file) ? kItsScript : kNowhere;
    }
};

class DamagedDataSetRoad : public RoadRuns {};
class DamagedDataSet : public RoadRuns, public testing::WithParamInterface<std::string> {};

}  // namespace

namespace {

// Files of the set that the game itself never opens, so no road reaches them, and the tests
// that take them damaged instead. A file here that the road comes to reach belongs in the
// table again.
struct LeftToAnotherTest {
    const char* file;
    const char* why;
};
const LeftToAnotherTest kLeftToOtherTests[] = {
    {"Misc/QEL.EVE",
     "the game names its event file and registers its actions, but no part of the game runs an event section: "
     "EventTest.BadEventFilesFailWithTheirTextAndLeaveNothingOpen and the fuzz target event_run take it damaged"},
};

const LeftToAnotherTest* LeftToOthers(const std::string& file) {
    for (const LeftToAnotherTest& left : kLeftToOtherTests)
        if (Noted(left.file) == Noted(file)) return &left;
    return nullptr;
}

}  // namespace

// The undamaged game goes the whole road, and some stop of it reaches for every file of the
// set (a story script no stop reads is run on its own).
TEST_F(DamagedDataSetRoad, ReachesForEveryFileOfTheSet) {
    ASSERT_EQ(Road().stuckAt, "") << "the road did not go the whole way: it stopped there";
    std::map<Stop, std::string> files;
    for (const std::string& file : DataSetFiles()) {
        const Stop stop = StopOf(file);
        if (const LeftToAnotherTest* left = LeftToOthers(file)) {
            EXPECT_EQ(stop, kNowhere) << file << " is read at " << kStopNames[stop] << ": it belongs in the table again";
            std::printf("left to another test: %s (%s)\n", file.c_str(), left->why);
            continue;
        }
        EXPECT_NE(stop, kNowhere) << "no stop of the road reaches for " << file;
        files[stop] += " " + file;
    }
    for (const auto& [stop, list] : files) std::printf("%s:%s\n", kStopNames[stop], list.c_str());
}

// The game started in a data set with one file missing, empty, cut to half or with its
// first 16 bytes changed, each a fresh run, played through the start-up, the title's intro,
// the start menu and New Game into the village, and on through the stop where the game first
// reaches for the file. The game reaches for it there, and either names the file in words
// (a box or a notice) or goes on: once the stop is over (its steps played, or its time up),
// the player plays, an arrow moving the leader on its map or the world map's cursor (after
// a battle a story script starts and the party loses, the start menu's row once the end
// screen is passed). Never a box or a debug line naming a source line ("Assert("), never a
// black screen where the run ended.
TEST_P(DamagedDataSet, NamesTheFileOrGoesOn) {
    const std::string file = GetParam();
    ASSERT_EQ(Road().stuckAt, "") << "the undamaged road did not go the whole way";
    const Stop stop = StopOf(file);
    ASSERT_NE(stop, kNowhere) << "no stop of the road reaches for " << file;
    const std::pair<Damage, const char*> kDamages[] = {{Damage::Missing, "missing"},
                                                       {Damage::Empty, "empty"},
                                                       {Damage::Half, "cut to half"},
                                                       {Damage::Header, "with its first 16 bytes changed"}};
    for (const auto& [damage, words] : kDamages) {
        const std::string what = file + " " + words;
        Enter(CaseName({Case{file, damage}, 0}), [&] { Spoil(m_copy / file, damage); });
        ::Road r;
        r.file = file;
        r.stops = RoadTo(stop);
        Play(r);

        EXPECT_TRUE(r.reached) << what << ": the game never reached for it (the run was at " << r.Where()
                               << (r.stuck ? ", stuck there)" : ")");
        if (r.reached) {
            EXPECT_STREQ(kStopNames[r.reachedAt], kStopNames[stop]) << what << ": reached for at another stop";
        }
        std::string said = r.notices;
        const auto boxes = plat::headless::MessageBoxes();
        // The first box is the full-screen question.
        for (size_t i = 1; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].caption.find("Assert("), std::string::npos)
                << what << ": a box names a source line: " << boxes[i].text;
            EXPECT_EQ(boxes[i].text.find("Assert("), std::string::npos)
                << what << ": a box names a source line: " << boxes[i].text;
            said += boxes[i].caption + ": " + boxes[i].text + "\n";
        }
        const std::string log = plat::headless::DebugOutput();
        const size_t assertAt = log.find("Assert(");
        EXPECT_EQ(assertAt, std::string::npos)
            << what << ": the debug log names a source line: "
            << log.substr(assertAt == std::string::npos ? 0 : assertAt, 300);
        EXPECT_TRUE(r.blackAt.empty()) << what << ": a black screen at " << r.blackAt;
        const bool told = Names(said, file);
        EXPECT_TRUE(told || r.wentOn) << what << ": not named, and after " << kStopNames[stop]
                                      << " the player could not play (the run was at " << r.Where()
                                      << (r.stuck ? ", stuck there" : "") << "); the player read:\n"
                                      << said;
        std::printf("%s: %s at %s, the run ended at %s%s%s%s%s\n", what.c_str(), r.reached ? "reached" : "NOT reached",
                    kStopNames[r.reachedAt], r.Where().c_str(), r.stuck ? " (stuck)" : "", told ? ", named" : "",
                    r.endScreen ? ", the end screen passed" : "", r.wentOn ? ", played on" : "");
        Leave();
    }
}

namespace {

std::string FileCaseName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every file of the set but those left to other tests.
std::vector<std::string> TableFiles() {
    std::vector<std::string> files = DataSetFiles();
    std::erase_if(files, [](const std::string& file) { return LeftToOthers(file) != nullptr; });
    return files;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedDataSet, testing::ValuesIn(TableFiles()), FileCaseName);

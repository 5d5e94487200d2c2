// The whole game started on the demo data set with one of its files damaged: every file of
// the built set missing, empty, cut to half its size or with its header changed (the table at
// the end, made from the set's own listing), and runs of particular faults (the intro's pack,
// what New Game reads, faults inside a script or a pack, damaged slots). The game names the
// file in words or carries on; it never shows an assertion box, crashes or hangs.
#include <gtest/gtest.h>

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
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
#include "menu/savemenu.h"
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
template <class Param>
class MirroredRun : public testing::TestWithParam<Param> {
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
    void TearDown() override {
        testsupport::EndGameRun();
        demotest::EnterDir(m_previous);
        plat::ddtest::Reset();
        plat::headless::Reset();
        std::error_code ec;
        fs::remove_all(m_copy, ec);
    }

    fs::path m_previous, m_copy;
};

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
    if (unfit != nullptr) {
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
// runs left there. The folder 3D is the 3D viewer's set, which the game never opens.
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

// Places the run goes to after New Game reached the village, one after another while the
// damaged file has not been reached, each by a statement in the developer console (as the
// story's scripts go there), then `settle` ms of the clock. A story script is run where the
// file is one.
struct Place {
    const char* name;
    std::string statement;  // empty: the damaged file's own script
    uint64_t settle;
};

const Place kPlaces[] = {
    {"its script", "", 1500},
    {"the field", "/Script LoadScene(Map\\Field.map,0)", 1500},
    {"the harbour", "/Script LoadScene(Map\\Harbour.map,0)", 1500},
    {"the ruins", "/Script LoadScene(Map\\Ruins.map,0)", 1500},
    {"the film", "/Script VideoPlay(Video\\Chapter2.mpg)", 1500},
    {"the world map", "/Script LoadScene(Map\\WorldMap.ini,1)", 1500},
};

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

// Whether the text names the file in words: its name, any case, with either slash.
bool Names(std::string text, std::string file) {
    for (std::string* s : {&text, &file})
        for (char& c : *s) c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return text.find(file) != std::string::npos || text.find(fs::path(file).filename().string()) != std::string::npos;
}

class DamagedDataSet : public DamagedStartup {};

}  // namespace

namespace {

using testsupport::Console;

// One run of the game: start-up, the title's intro, the start menu, New Game into the
// village, then the places (or the battle alone) while the file has not been reached.
struct Road {
    bool battleOnly = false;
    uint64_t villageAt = 0;
    std::string where = "start-up";  // the last thing the run reached
    std::string notice;              // the text of a notice that opened
    std::string blackAt;             // where the screen was black
    bool reached = false;            // the game reached for the file
    bool stopped = false;            // a notice or a box ended the run, or the game did
};

Road Play(const std::string& file, bool battleOnly) {
    Road r;
    r.battleOnly = battleOnly;
    plat::test::WatchPath(file);
    HeldKeys keys;
    int step = 0;
    size_t place = battleOnly ? std::size(kPlaces) : 0;
    uint64_t until = 0, menuAt = 0;
    bool ended = false, battle = false;
    const auto reached = [] { return plat::test::WatchedPathResolves() > 0; };
    const auto end = [&] {
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
        ended = true;
        step = 100;
    };
    // Where the run settled: a black screen is a fault unless a notice tells why.
    const auto look = [&] {
        if (r.blackAt.empty() && testsupport::OpenNotice() == nullptr && LitPixels() == 0) r.blackAt = r.where;
    };
    Timeline t;
    t.Every(20, [&] {
        if (keys.Busy() || step == 100) return;
        const uint64_t now = plat::headless::Now();
        int lit = 0;
        if (r.notice.empty() && NoticeOpen(&r.notice, &lit)) {
            // The notice is read, Enter closes it, and the run ends a moment later.
            keys.Press(VK_RETURN);
            r.stopped = true;
            step = 50;
            until = now + 1500;
            return;
        }
        switch (step) {
            case 0:  // the rest of the intro
                if (now < 500) return;
                keys.Press(VK_ESCAPE);
                ++step;
                return;
            case 1:  // New Game from the start menu
                if (!StartMenuTakesKeys(START_LIST_ID)) {
                    if (now > 20000) {
                        look();
                        end();
                    }
                    return;
                }
                menuAt = now;
                r.where = "the start menu";
                keys.Press(VK_RETURN);
                ++step;
                return;
            case 2:  // the village
                if (!testsupport::Walking() || g_pScene->GetSwitch().IsRunning()) {
                    if (now > menuAt + 15000) {
                        r.where = "New Game";
                        look();
                        end();
                    }
                    return;
                }
                r.villageAt = now;
                r.where = "the village";
                until = now + 500;
                ++step;
                return;
            case 3:  // settled somewhere: done once the file was reached, else the next place
                if (now < until) return;
                look();
                if (reached() || battle) return end();
                while (place < std::size(kPlaces) && kPlaces[place].statement.empty() && !IsStoryScript(file)) ++place;
                if (!testsupport::Walking()) {
                    // Still on the way (a switch of maps, a script), or on the world map.
                    if (now > until + 8000 || place == std::size(kPlaces)) return end();
                    return;
                }
                if (place == std::size(kPlaces)) {
                    if (!battleOnly) return end();
                    r.where = "a battle";
                    battle = true;
                    Console("/Script EnterCombat(Boss)");
                    until = now + 2000;
                    return;
                }
                r.where = kPlaces[place].name;
                if (kPlaces[place].statement.empty()) {
                    std::string script = file;
                    std::replace(script.begin(), script.end(), '/', '\\');
                    Console(("/RunScriptFile " + script).c_str());
                } else {
                    Console(kPlaces[place].statement.c_str());
                }
                until = now + kPlaces[place].settle;
                ++place;
                return;
            case 50:  // after a notice
                if (now < until) return;
                end();
                return;
            default: return;
        }
    });
    t.At(60000, [&] {
        if (!ended) PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.Start();
    testsupport::RunGame();
    t.Stop();
    r.reached = reached();
    r.stopped = r.stopped || !ended;
    plat::test::WatchPath("");
    return r;
}

}  // namespace

// The game started in a data set with one file missing, empty, cut to half or with its
// first 16 bytes changed, played through the start-up, the title's intro, the start menu and
// New Game into the village, then on to the places above until it has reached for the file;
// a file not reached by then is looked for in a battle, in a second run (the console does
// not reach past the world map). The game
// either names the file in words (a box or a notice) or goes on; never a box or a debug line
// naming a source line ("Assert("), never a black screen where it stopped.
TEST_P(DamagedDataSet, NamesTheFileOrGoesOn) {
    const std::string file = std::get<0>(GetParam());
    std::vector<Road> roads{Play(file, false)};
    if (!roads.back().reached && !roads.back().stopped && roads.back().villageAt != 0) {
        testsupport::RestartGameRun();
        roads.push_back(Play(file, true));
    }

    std::string said;
    for (const Road& r : roads) said += r.notice.empty() ? "" : "\n" + r.notice;
    const auto boxes = plat::headless::MessageBoxes();
    // The first box is the full-screen question.
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].caption.find("Assert("), std::string::npos) << "a box names a source line: " << boxes[i].text;
        EXPECT_EQ(boxes[i].text.find("Assert("), std::string::npos) << "a box names a source line: " << boxes[i].text;
        said += "\n" + boxes[i].caption + ": " + boxes[i].text;
    }
    const std::string log = plat::headless::DebugOutput();
    const size_t assertAt = log.find("Assert(");
    EXPECT_EQ(assertAt, std::string::npos) << "the debug log names a source line: "
                                           << log.substr(assertAt == std::string::npos ? 0 : assertAt, 300);
    // Told in words, or played on: a box or a notice naming the file, or the game went on to
    // the village (and to where the file is read).
    const bool told = Names(said, file);
    for (const Road& r : roads) {
        EXPECT_TRUE(r.blackAt.empty()) << "a black screen at " << r.blackAt;
        EXPECT_TRUE(told || r.villageAt != 0) << "the game stopped at " << r.where << " without naming " << file << ":"
                                              << said;
        std::printf("%s%s at %s%s\n", r.battleOnly ? "second run: " : "",
                    r.reached ? "the game reached for the file" : "the game never reached for the file", r.where.c_str(),
                    r.stopped ? " (stopped there)" : "");
    }
    if (told) std::printf("named:%s\n", said.c_str());
    if (!told && Names(log, file)) std::printf("the debug log names the file\n");
}

namespace {

std::string DataSetCaseName(const testing::TestParamInfo<Case>& info) { return CaseName(info); }

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedDataSet,
                         testing::Combine(testing::ValuesIn(DataSetFiles()),
                                          testing::Values(Damage::Missing, Damage::Empty, Damage::Half, Damage::Header)),
                         DataSetCaseName);

// The whole game started on the demo data set with one of the files it reads at start-up
// missing, empty, cut to half its size or filled with garbage. The game either shows an
// error box (recorded by the headless host) or carries on to the start menu; it never
// crashes or hangs. The run plays the start of the intro, opens the load list and quits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/savemenu.h"
#include "menu/startmenu.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "app/title.h"
#include "support/game_run.h"
#include "support/scratch_dir.h"
#include "support/timeline.h"

namespace fs = std::filesystem;
using testsupport::Timeline;

namespace {

enum class Damage { Missing, Empty, Half, Garbage };

// Every file the game opens from start to the load list, as the data set names them.
const std::string kStartupFiles[] = {
    "Misc/font2.TTF",         "Misc/GGTR00U.TTF",   "Misc/FZZQJW.TTF",         "Misc/FZCQJW.TTF",
    "KeyConfig.cfg",          "Pictures/QEL_Menu.INI", "Pictures/StringSheet.ini", "Pictures/bitmap.gd",
    "Programm.GD",            "ProgrammAni.GD",     "SoundEffect/QEL.GD",      "Script/Title.scr",
    "Object.QEL",             "Food.fod",           "Music/Title.mp3",
};

// Files whose faults the game reports as faults of the file: never an assertion box (that is
// for faults of the program), and a missing or empty one is named in the box the player sees.
const std::string kReportedFiles[] = {"Pictures/QEL_Menu.INI", "Pictures/StringSheet.ini"};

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

void Spoil(const fs::path& file, Damage damage) {
    std::string bytes = testsupport::ReadBytes(file.string());
    fs::remove(file);
    switch (damage) {
        case Damage::Missing: return;
        case Damage::Empty: bytes.clear(); break;
        case Damage::Half: bytes.resize(bytes.size() / 2); break;
        case Damage::Garbage: {
            uint32_t x = 12345;
            for (char& c : bytes) {
                x = x * 214013 + 2531011;
                c = char(x >> 16);
            }
            break;
        }
    }
    testsupport::WriteBytes(file.string(), bytes);
}

using Case = std::tuple<std::string, Damage>;

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    static const char* const kDamages[] = {"Missing", "Empty", "Half", "Garbage"};
    std::string name = std::get<0>(info.param);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + kDamages[int(std::get<1>(info.param))];
}

class DamagedStartup : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        static const fs::path data = demotest::BuildShared("e2e-data");
        m_copy = fs::temp_directory_path() /
                 ("kel-damaged-" + std::to_string(getpid()) + "-" + CaseName({GetParam(), 0}));
        fs::remove_all(m_copy);
        Mirror(data, m_copy);
        Spoil(m_copy / std::get<0>(GetParam()), std::get<1>(GetParam()));
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        plat::ddtest::Reset();
        demotest::EnterDir(m_copy);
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

}  // namespace

TEST_P(DamagedStartup, ShowsAnErrorBoxOrCarriesOn) {
    uint64_t menuAt = 0;
    int step = 0;
    bool loadList = false;
    Timeline t;
    t.At(3000, [] { plat::headless::PressKey(VK_ESCAPE); });  // the rest of the intro
    // Once the start menu has shown: the load list, back, and the end of the run.
    t.Every(50, [&] {
        const uint64_t now = plat::headless::Now();
        if (menuAt == 0) {
            if (g_pTitle != nullptr && g_pTitle->GetState() == CTitle::START_MENU) menuAt = now;
            return;
        }
        CStartMenu* menu = g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr;
        loadList = loadList || (menu != nullptr && menu->GetLastID() == SAVE_LIST_ID);
        static const struct {
            uint64_t after;
            int vk;
        } kKeys[] = {{1500, VK_DOWN}, {1800, VK_RETURN}, {3300, VK_ESCAPE}, {4000, 0}};
        if (step < int(std::size(kKeys)) && now >= menuAt + kKeys[step].after) {
            if (kKeys[step].vk != 0)
                plat::headless::PressKey(kKeys[step].vk);
            else
                PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
            ++step;
        }
    });
    // Only if the start menu never showed.
    t.At(20000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    testsupport::RunGame();
    t.Stop();
    const bool menu = menuAt != 0;

    const auto boxes = plat::headless::MessageBoxes();
    // The first box is the full-screen question.
    ASSERT_FALSE(boxes.empty());
    std::string reported;
    for (size_t i = 1; i < boxes.size(); ++i) reported += boxes[i].caption + ": " + boxes[i].text + "\n";
    EXPECT_TRUE(menu || !reported.empty()) << "neither an error box nor the start menu";
    const std::string& file = std::get<0>(GetParam());
    if (std::find(std::begin(kReportedFiles), std::end(kReportedFiles), file) != std::end(kReportedFiles)) {
        for (size_t i = 1; i < boxes.size(); ++i)
            EXPECT_NE(boxes[i].caption.rfind("Assert(", 0), 0u) << "a data file's fault in an assertion box: "
                                                                << boxes[i].text;
        std::string named = file;
        std::replace(named.begin(), named.end(), '/', '\\');
        const Damage damage = std::get<1>(GetParam());
        if (damage == Damage::Missing || damage == Damage::Empty)
            EXPECT_NE(reported.find(named), std::string::npos) << "no box names the file:\n" << reported;
    }
    std::printf("%s%s%s", menu ? "start menu reached\n" : "", loadList ? "load list opened\n" : "", reported.c_str());
}

INSTANTIATE_TEST_SUITE_P(EveryFileEveryDamage, DamagedStartup,
                         testing::Combine(testing::ValuesIn(kStartupFiles),
                                          testing::Values(Damage::Missing, Damage::Empty, Damage::Half,
                                                          Damage::Garbage)),
                         CaseName);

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

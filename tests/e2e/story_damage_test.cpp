// The whole game on a copy of the demo set with one piece the story needs cut off or missing:
// the opening script cut inside a command, the party's picture packs, a script that a talk
// names. The player reads a notice that names the file, instead of a black screen that
// stays, a party of shadows or a talk that does nothing. Keys are held as a person holds
// them: down for several frames, then up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/gamemain.h"
#include "app/title.h"
#include "core/gamestate.h"
#include "core/menustate.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/startmenu.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "support/demo_run.h"
#include "support/map_walk.h"
#include "support/pack_picture.h"
#include "support/run_driver.h"
#include "support/scratch_dir.h"
#include "support/timeline.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::Driver;

namespace {

int Flag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (std::string(f.szName) == name) return f.nValue;
    return SCRIPT_FLAG_ABSENT;
}

bool StartMenuTakesKeys() {
    CStartMenu* menu = g_GameMenu != nullptr ? g_GameMenu->GetStartMenu() : nullptr;
    return g_GameState->GetState() == CGameState::TITLE && g_pTitle != nullptr &&
           g_pTitle->GetState() == CTitle::START_MENU && menu != nullptr && menu->GetLastID() == START_LIST_ID;
}

// What a notice showed: its text, when it opened, how much of the window's middle was lit.
struct NoticeSeen {
    std::string text;
    uint64_t at = 0;
    int lit = 0;
};

// Esc held through the rest of the intro, then Enter held on New Game.
void NewGame(Driver& d, uint64_t& newGameAt) {
    d.Pause(1500);
    d.Hold(VK_ESCAPE);
    d.Until(StartMenuTakesKeys);
    d.Do([&newGameAt] { newGameAt = hl::Now(); });
    d.Hold(VK_RETURN);
}

// Waits for the notice, keeps what it shows, and closes it with Enter held.
void ReadAndCloseNotice(Driver& d, NoticeSeen& seen) {
    d.Until([&seen] {
        const char* text = testsupport::OpenNotice();
        if (text == nullptr) return false;
        seen.text = text;
        seen.at = hl::Now();
        seen.lit = 0;
        testsupport::ForFrontRect(240, 200, 400, 280, [&](int, int, uint16_t v) { seen.lit += v != 0; });
        return true;
    });
    d.Hold(VK_RETURN);
}

// Plays the driver's steps from the game's entry; the run ends once they are done, or at the
// limit. True when every step was played.
bool Play(Driver& d, uint64_t limitMs) {
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    testsupport::Timeline t;
    t.Every(10, [&] { d.Tick(); });
    t.At(limitMs, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    return d.Done();
}

class StoryDamage : public testsupport::DemoCopyRun {
protected:
    // The copy's file replaced by its first `size` bytes; nothing left when size is 0.
    static void CutFile(const std::string& name, size_t size) {
        const std::string bytes = testsupport::ReadBytes(name);
        fs::remove(name);
        if (size > 0) testsupport::WriteBytes(name, bytes.substr(0, size));
        plat::FlushPathCache();
    }
};

// A file of the copy, missing or cut to half; where the leader talks from, for a talk.
struct FileCase {
    const char* name;
    const char* file;
    bool half;
    POINT cell;
};

std::string CaseName(const testing::TestParamInfo<FileCase>& info) { return info.param.name; }
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public StoryDamage, public testing::WithParamInterface<FileCase> {
protected:
    void SetUp() override {
        StoryDamage::SetUp();
        const char* file = GetParam().file;
        CutFile(file, GetParam().half ? testsupport::ReadBytes(file).size() / 2 : 0);
    }
};

}  // namespace

// The opening cut inside "SetFlag(Hai...", before the map loads (the cut falls where the
// script's own text puts that line, which moves as the opening grows): the cut line is
// reported with the script and its line, and since the opening loaded no map the player is
// told and Enter brings the start menu back.
TEST_F(StoryDamage, OpeningCutInsideACommandIsToldAndTheTitleComesBack) {
    const std::string whole = testsupport::ReadBytes("Script/GameStart.scr");
    const size_t at = whole.find("SetFlag(Hai");
    ASSERT_NE(at, std::string::npos) << whole;
    ASSERT_LT(at, whole.find("LoadScene")) << "the cut must fall before the opening loads its map";
    const std::string cut = whole.substr(0, at + 11);
    const int line = int(std::count(cut.begin(), cut.end(), '\n')) + 1;
    CutFile("Script/GameStart.scr", cut.size());

    Driver d;
    uint64_t newGameAt = 0;
    NoticeSeen notice;
    bool titleAgain = false;
    NewGame(d, newGameAt);
    ReadAndCloseNotice(d, notice);
    d.Until([&titleAgain] { return titleAgain = StartMenuTakesKeys(); });
    Play(d, 30000);

    ASSERT_NE(notice.at, 0u) << "New Game stayed on a black screen";
    EXPECT_LT(notice.at - newGameAt, 5000u);
    EXPECT_NE(notice.text.find("Script\\GameStart.scr 第 " + std::to_string(line) + " 行已损坏"), std::string::npos)
        << notice.text;
    EXPECT_GT(notice.lit, 500) << "the notice is not on the screen";
    EXPECT_TRUE(titleAgain) << "the start menu did not come back";
    const std::string log = hl::DebugOutput();
    EXPECT_NE(log.find("Script\\GameStart.scr 第 " + std::to_string(line) + " 行在命令中间断开：SetFlag(Hai"),
              std::string::npos)
        << log;
}

namespace {

// A picture pack the characters are drawn from, missing or cut to half (the party's
// animations stand in the first half, the villagers' in the second).
const FileCase kPictureCases[] = {
    {"AnimationPackMissing", "HumanAni.GD", false, {}},
    {"AnimationPackHalf", "HumanAni.GD", true, {}},
    {"PicturePackMissing", "HumanPic.GD", false, {}},
};

class MissingPictures : public DamagedFile {};

}  // namespace

// New Game tells the player which pack the characters cannot be drawn without, once; after
// Enter the game goes on on the village map.
TEST_P(MissingPictures, NewGameNamesThePackOnce) {
    const FileCase& c = GetParam();

    Driver d;
    uint64_t newGameAt = 0;
    NoticeSeen notice;
    bool again = false;
    NewGame(d, newGameAt);
    ReadAndCloseNotice(d, notice);
    d.Until(testsupport::Walking);
    // Long enough for the village's characters to have loaded and for a second notice.
    d.Pause(1500);
    d.Do([&again] { again = testsupport::OpenNotice() != nullptr; });
    const bool played = Play(d, 30000);

    ASSERT_NE(notice.at, 0u) << "nothing told the player";
    EXPECT_LT(notice.at - newGameAt, 5000u);
    EXPECT_NE(notice.text.find(c.file), std::string::npos) << notice.text;
    EXPECT_GT(notice.lit, 500) << "the notice is not on the screen";
    EXPECT_TRUE(played) << "the game did not go on to the village";
    EXPECT_FALSE(again) << "the same pack was told twice";
}

INSTANTIATE_TEST_SUITE_P(PartyPacks, MissingPictures, testing::ValuesIn(kPictureCases), CaseName);

namespace {

// A script that the village's story runs on a talk, missing: the elder's (a character's talk
// command) and the notice board's (a talking trigger). Stand on the cell, face up, Space.
const FileCase kScriptCases[] = {
    {"ElderTalk", "Script/Elder.scr", false, {31, 17}},
    {"BoardTrigger", "Script/Board.scr", false, {18, 21}},
};

class MissingStoryScript : public DamagedFile {};

}  // namespace

// The talk tells the player which script is missing, and the game goes on.
TEST_P(MissingStoryScript, TalkNamesTheScript) {
    const FileCase& c = GetParam();

    Driver d;
    uint64_t newGameAt = 0, spaceAt = 0;
    NoticeSeen notice;
    testsupport::Keys keys;
    NewGame(d, newGameAt);
    d.Until(testsupport::Walking);
    d.Until([&] { return testsupport::WalkLeaderTo(keys, c.cell); });
    // The cell above is taken or too high: the leader only turns.
    d.Until([&keys] {
        if (g_pScene->GetRole(0)->GetDirection() == ROLE_DIR_UP) {
            keys.Hold(0);
            return true;
        }
        keys.Hold(VK_UP);
        return false;
    });
    d.Do([&spaceAt] { spaceAt = hl::Now(); });
    d.Hold(VK_SPACE);
    ReadAndCloseNotice(d, notice);
    d.Until(testsupport::Walking);
    const bool played = Play(d, 60000);

    ASSERT_NE(notice.at, 0u) << "the talk did nothing and nothing said why";
    EXPECT_LT(notice.at - spaceAt, 2000u);
    std::string named = c.file;
    std::replace(named.begin(), named.end(), '/', '\\');
    EXPECT_NE(notice.text.find(named), std::string::npos) << notice.text;
    EXPECT_GT(notice.lit, 500) << "the notice is not on the screen";
    EXPECT_TRUE(played) << "the game did not go on after the notice";
    EXPECT_EQ(Flag("ElderMet"), 0);
}

INSTANTIATE_TEST_SUITE_P(VillageTalks, MissingStoryScript, testing::ValuesIn(kScriptCases), CaseName);

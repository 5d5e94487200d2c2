// The whole game played from recordings (tests/e2e/data/*.rec, written by
// playthrough_record_test.cpp): the real main loop on the headless host, fed each frame's
// clock and keys, and looked at on the recordings' marks. The table below says which feature
// each chapter shows and how it is checked; a broken road is reported by the chapter and the
// first check that failed there.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/playthrough_road.h"
#include "media/dmapi.h"
#include "platform/headless.h"
#include "platform/recording.h"
#include "shell/gamemain.h"
#include "support/demo_run.h"
#include "support/game_run.h"
#include "support/pack_picture.h"
#include "support/replay.h"
#include "world/gamemission.h"
#include "world/human.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;

namespace {

constexpr int kWoodenSword = 10001, kBronzeSword = 10002, kRice = 80101, kGrill = 70003, kHerb = 80108, kMushroom = 80104,
              kRoastMushroom = 80105, kArmour = 20003, kCloth = 20001, kBoss = 220;

// What a saved game keeps, in words, so two moments compare as text.
std::string Snapshot() {
    if (!road::InScene()) return "not in a scene";
    CScene& s = *g_pScene;
    CHumanQueue& p = s.GetParty();
    std::ostringstream o;
    o << road::Map() << " members";
    for (int i = 0; i < p.GetMemberCount(); ++i) {
        CHuman* m = p.GetMember(i);
        o << " " << (m ? m->GetId() : -1) << "@" << s.GetRoleCell(i).x << "," << s.GetRoleCell(i).y;
        if (m) o << " hp" << m->GetRecord().m_nHP << "/" << m->GetRecord().m_nMaxHP;
    }
    o << " money " << p.GetMoney() << " items";
    for (int id : {kWoodenSword, kBronzeSword, kRice}) o << " " << id << "x" << p.CountItem(id);
    o << " flags";
    for (const char* f : {"Started", "ElderMet", "Asked", "Answer", "BoardRead"}) o << " " << f << "=" << road::Flag(f);
    o << " missions";
    for (int i = 0; i < g_GameMission.GetCount(); ++i) o << " " << g_GameMission.GetAt(i)->nID << ":" << g_GameMission.GetAt(i)->nState;
    return o.str();
}

// "" when equal, else what was seen.
template <class T>
std::string Is(const T& got, const T& want) {
    if (got == want) return {};
    std::ostringstream o;
    o << "got " << got << ", want " << want;
    return o.str();
}
std::string Holds(bool ok, const std::string& what) { return ok ? std::string() : what; }

// Share of the front buffer's sample points that show the picture at the offset.
double ShareOf(const testsupport::Picture565& pic, POINT origin) {
    int same = 0, all = 0;
    testsupport::ForFrontPixels([&](int x, int y, uint16_t v) {
        ++all;
        const int px = x + origin.x, py = y + origin.y;
        same += px < pic.width && py < pic.height && pic.At(px, py) == v;
    });
    return all ? double(same) / all : 0;
}
std::string ShowsMap(const char* background, const char* pack = "Map\\MapPic.GD") {
    const testsupport::Picture565 pic = testsupport::LoadPackPicture(pack, background);
    const double share = ShareOf(pic, g_pScene->GetScrollOrigin());
    return Holds(share > 0.5, "the map's picture covers " + std::to_string(int(share * 100)) + "% of the screen");
}
std::string NotBlack() {
    int black = 0, all = 0;
    testsupport::ForFrontPixels([&](int, int, uint16_t v) {
        ++all;
        black += v == 0;
    });
    return Holds(black * 2 < all, "the screen is black");
}
std::string Cells(POINT a, POINT b) {
    std::ostringstream o;
    o << a.x << "," << a.y << " " << b.x << "," << b.y;
    return o.str();
}
std::string PartyCells() { return Cells(g_pScene->GetRoleCell(0), g_pScene->GetRoleCell(1)); }
int Mission(int id) {
    const MISSION_Struct* m = g_GameMission.Find(id);
    return m ? m->nState : -1;
}
int Member(int i) {
    const CHuman* m = g_pScene->GetParty().GetMember(i);
    return m ? m->GetId() : -1;
}
bool MusicOpen(const char* name) {
    return g_pScene->GetMusicName() == std::string(name) && g_pScene->GetMusicPlayer()->GetGraph() != nullptr;
}

CSystemMenu* Sys() { return g_GameMenu->GetSystemMenu(); }
// The dishes of the cooking page's rows, "|" before each.
std::string RecipeDishes() {
    std::string out;
    CColumnList* page = Sys()->GetRecipePage();
    for (int r = 0; r < page->GetCount(); ++r) out += std::string("|") + page->GetCell(r, 3);
    return out;
}
// Pixels near the bonus colour (a bright blue; the text is smoothed) where the status page
// draws the defence bonus.
int BonusPixels() {
    static_assert(GetBValue(SYS_BONUS_COLOUR) == 0xFF && GetRValue(SYS_BONUS_COLOUR) == 0);
    int n = 0;
    testsupport::ForFrontRect(400, 115, 470, 140, [&](int, int, uint16_t v) {
        const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        n += b >= 20 && r <= 12 && b * 2 > g + 10;
    });
    return n;
}
POINT BossCell() {
    const int boss = g_pScene->FindRoleIndex(kBoss);
    return boss >= 0 ? g_pScene->GetRoleCell(boss) : POINT{-1, -1};
}

// One row of the table: in a chapter, a feature and how to see it ("" when it holds).
struct Check {
    const char* chapter;
    const char* feature;
    std::function<std::string()> look;
};

// Plays recordings and keeps, per chapter, the first check that failed.
class Chapters {
public:
    explicit Chapters(std::vector<Check> table) : m_table(std::move(table)) {}

    void Play(const char* file) {
        plat::rec::Recording r;
        std::string error;
        ASSERT_TRUE(plat::rec::ReadFile(std::string(KEL_E2E_DATA_DIR) + "/" + file, &r, &error)) << error;
        testsupport::RestartGameRun();
        testsupport::Replay replay(std::move(r));
        replay.Start([this](const std::string& mark, uint64_t) { Look(mark); });
        EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL), 0) << file;
        replay.Stop();
        EXPECT_TRUE(replay.Ended()) << file << " ended at frame " << replay.LastFrame() << ", before its last line";
        for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << file << ": " << box.text;
    }
    // Every chapter of the table was reached and passed; the first failure is named.
    void Verify() const {
        for (const Check& c : m_table) {
            if (!m_seen.contains(c.chapter)) {
                ADD_FAILURE() << "chapter \"" << c.chapter << "\" was never reached";
                return;
            }
        }
        for (const Check& c : m_table) {
            auto f = m_failed.find(c.chapter);
            if (f != m_failed.end()) {
                ADD_FAILURE() << "chapter \"" << c.chapter << "\": " << f->second << " (" << m_failed.size()
                              << " chapter(s) failed)";
                return;
            }
        }
    }
    std::map<std::string, std::string> saved;  // values kept from one chapter for a later one

private:
    void Look(const std::string& mark) {
        m_seen[mark] = true;
        for (const Check& c : m_table) {
            if (mark != c.chapter || m_failed.contains(mark)) continue;
            const std::string why = c.look();
            if (!why.empty()) m_failed[mark] = std::string(c.feature) + ": " + why;
        }
    }
    std::vector<Check> m_table;
    std::map<std::string, bool> m_seen;
    std::map<std::string, std::string> m_failed;
};

using Playthrough = testsupport::DemoCopyRun;

}  // namespace

TEST_F(Playthrough, FromTheTitleOverTheVillageAndTheWorldMapToTheHarbour) {
    Chapters* self = nullptr;
    const std::vector<Check> table = {
        {"title", "the intro ends on the start menu", [] { return Holds(road::StartMenu(), "no start menu"); }},
        {"title", "the start menu is drawn", NotBlack},
        {"village", "New Game opens the village", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"village", "the opening script put two members in the party", [] { return Is(g_pScene->GetParty().GetMemberCount(), 2); }},
        {"village", "the hero leads, the companion follows", [] { return Is(Member(0) * 100 + Member(1), 102); }},
        {"village", "the starting money", [] { return Is(g_pScene->GetParty().GetMoney(), 600); }},
        {"village", "the opening script's flag", [] { return Is(road::Flag("Started"), 1); }},
        {"village", "the party stands on entry 0", [] { return Is(PartyCells(), std::string("30,31 29,31")); }},
        {"village", "the village's music plays", [] { return Holds(MusicOpen("Music\\Village.mp3"), "no village music"); }},
        {"village", "the village is on the screen", [] { return ShowsMap("Village.bmp"); }},
        {"village", "the harbour and the ruins are locked on the world map", [] {
             return Is(g_pScene->GetWorldMapPoint(5) * 10 + g_pScene->GetWorldMapPoint(4), 0);
         }},
        {"elder", "the elder's talk sets its flags", [] { return Is(road::Flag("ElderMet") * 10 + road::Flag("Asked"), 11); }},
        {"elder", "the elder gives mission 1", [] { return Is(Mission(1), 0); }},
        {"well", "resting at the well answers no", [] { return Is(road::Flag("Answer"), 2); }},
        {"board", "the board takes the yes", [] { return Is(road::Flag("BoardRead") * 10 + road::Flag("Answer"), 11); }},
        {"board", "the elder's money", [] { return Is(g_pScene->GetParty().GetMoney(), 800); }},
        {"board", "the elder's wooden sword", [] { return Is(g_pScene->GetParty().CountItem(kWoodenSword), 2); }},
        {"chapter2", "the branches meet: the first chapter ends", [] { return Is(road::Flag("Chapter"), 2); }},
        {"chapter2", "mission 1 is completed, mission 3 given", [] { return Is(Mission(1) * 10 + Mission(3), 10); }},
        {"chapter2", "the harbour opens on the world map", [] { return Is(g_pScene->GetWorldMapPoint(5), 1); }},
        {"smith", "the smith sold the bronze sword", [] { return Is(g_pScene->GetParty().CountItem(kBronzeSword), 1); }},
        {"smith", "the smith bought a wooden sword", [] { return Is(g_pScene->GetParty().CountItem(kWoodenSword), 1); }},
        {"smith", "the smith's prices", [] { return Is(g_pScene->GetParty().GetMoney(), 380); }},
        {"grocer", "the grocer sold rice", [] { return Is(g_pScene->GetParty().CountItem(kRice), 3); }},
        {"grocer", "the grocer's price", [] { return Is(g_pScene->GetParty().GetMoney(), 370); }},
        {"inn", "the inn's rest costs 50", [] { return Is(g_pScene->GetParty().GetMoney(), 320); }},
        {"inn", "the rest heals every member",
         [] {
             for (int i = 0; i < 2; ++i) {
                 const auto& r = g_pScene->GetParty().GetMember(i)->GetRecord();
                 if (r.m_nHP != r.m_nMaxHP) return "member " + std::to_string(i) + " has " + std::to_string(r.m_nHP) + " HP";
             }
             return std::string();
         }},
        {"field", "the east gate opens the field", [] { return Is(road::Map(), std::string("Map\\Field.map")); }},
        {"field", "the party stands on the field's entry 0", [] { return Is(g_pScene->GetRoleCell(0).x * 100 + g_pScene->GetRoleCell(0).y, 444); }},
        {"field", "the field's music plays", [] { return Holds(MusicOpen("Music\\Field.mp3"), "no field music"); }},
        {"field", "the field is on the screen", [] { return ShowsMap("Field.bmp"); }},
        {"worldmap", "the field's path opens the world map", [] { return Holds(road::OnWorldMap(), "no world map"); }},
        {"worldmap", "the party stands at the field (place 3)", [] { return Is(g_pScene->GetWorldMap()->GetHotScene(), 3); }},
        {"worldmap", "the world map is on the screen",
         [] {
             const double share = ShareOf(testsupport::LoadPackPicture("Map\\WorldMapPic.GD", "WorldMap"), POINT{0, 0});
             return Holds(share > 0.6, "the world map covers " + std::to_string(int(share * 100)) + "%");
         }},
        {"back", "travel to place 1 enters the village", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"back", "the village's entry 2", [] { return Is(g_pScene->GetRoleCell(0).x * 100 + g_pScene->GetRoleCell(0).y, 3042); }},
        {"slots", "the inn's save list has four slots",
         [] {
             CSaveMenu* m = g_GameMenu->GetHotelMenu() ? g_GameMenu->GetHotelMenu()->GetSaveMenu() : nullptr;
             return m ? Is(m->GetList()->GetCount(), 4) : std::string("no save list");
         }},
        {"slots", "no slot is used yet", [] { return Holds(!fs::exists("Save/SaveFile2"), "slot 2 is already written"); }},
        {"saved", "slot 2 is written", [] { return Holds(fs::exists("Save/SaveFile2"), "no Save/SaveFile2"); }},
        {"saved", "the state to load again",
         [&self] {
             self->saved["slot2"] = Snapshot();
             return std::string();
         }},
        {"title-again", "the system menu's last row goes back to the title", [] { return Holds(road::TitleMenu(), "no start menu"); }},
        {"title-again", "the start menu is drawn", NotBlack},
        {"loaded", "slot 2 loads from the start menu", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"loaded", "the loaded game is the saved one", [&self] { return Is(Snapshot(), self->saved["slot2"]); }},
        {"harbour", "the world map's roads lead to the harbour", [] { return Is(road::Map(), std::string("Map\\Harbour.map")); }},
        {"harbour", "the party stands on the harbour's entry 0", [] { return Is(PartyCells(), std::string("23,3 24,3")); }},
        {"harbour", "the ruins stay locked until the third member joins", [] { return Is(g_pScene->GetWorldMapPoint(4), 0); }},
        {"harbour", "the harbour is on the screen", [] { return ShowsMap("Harbour.bmp", "Map\\StoryPic.GD"); }},
        {"joined", "the captain's grandson joins as the third member", [] { return Is(g_pScene->GetParty().GetMemberCount(), 3); }},
        {"joined", "mission 3 is completed, mission 4 given", [] { return Is(Mission(3) * 10 + Mission(4), 10); }},
        {"joined", "the ruins open on the world map", [] { return Is(g_pScene->GetWorldMapPoint(4), 1); }},
        {"errands", "the cook gives a grill to the one from home", [] { return Is(g_pScene->GetParty().CountItem(kGrill), 2); }},
        {"errands", "the cook gives mushrooms to try", [] { return Holds(g_pScene->GetParty().CountItem(kMushroom) >= 3, "no mushrooms"); }},
        {"errands", "the fisherman's mission stays open", [] { return Is(Mission(5), 0); }},
        {"questlog", "the system menu opens the quest log",
         [] { return Holds(road::SystemMenuOn(SYS_MISSION_PAGE_ID), "no mission page"); }},
        {"questlog", "the quest log lists the five missions given",
         [] { return Is(g_GameMenu->GetSystemMenu()->GetMissionPage()->GetCount(), 5); }},
        {"recipes", "the cooking page lists the recipe known from the start",
         [] { return Is(RecipeDishes(), std::string("||鱼粥")); }},
        {"mixed", "trying the mushrooms on the grill cooks a roast mushroom",
         [] { return Holds(Sys()->GetResultText().find("烤蘑菇") != std::string::npos, "result \"" + Sys()->GetResultText() + "\""); }},
        {"mixed", "the dish is in the bag", [] { return Is(g_pScene->GetParty().CountItem(kRoastMushroom), 1); }},
        {"recipe-found", "the new recipe joins the list", [] { return Is(RecipeDishes(), std::string("||鱼粥|烤蘑菇")); }},
        {"ruins", "the world map's roads lead to the ruins", [] { return Is(road::Map(), std::string("Map\\Ruins.map")); }},
        {"ruins", "the party stands at the ruins' south entrance", [] { return Is(PartyCells(), std::string("19,26 20,26")); }},
        {"ruins", "the ruins are on the screen", [] { return ShowsMap("Ruins.bmp", "Map\\StoryPic.GD"); }},
        {"ruins", "the herbs before the chest",
         [&self] {
             self->saved["herbs"] = std::to_string(g_pScene->GetParty().CountItem(kHerb));
             return std::string();
         }},
        {"chest", "the chest gives the black iron armour", [] { return Is(g_pScene->GetParty().CountItem(kArmour), 1); }},
        {"chest", "the chest gives two herbs",
         [&self] { return Is(g_pScene->GetParty().CountItem(kHerb), std::stoi(self->saved["herbs"]) + 2); }},
        {"chest", "the open chest stands on its cell", [] { return Holds(g_pScene->GetCell(9, 15)->nObject >= 0, "no object"); }},
        {"status", "the status page shows the hero", [] { return Is(Sys()->GetStatusName(), std::string("林风")); }},
        {"status", "the cloth from home adds its defence", [] { return Is(Sys()->GetStatusBonus(1), std::string("＋5")); }},
        {"status", "the bonus is drawn",
         [&self] {
             self->saved["bonus"] = std::to_string(BonusPixels());
             return Holds(BonusPixels() > 10, std::to_string(BonusPixels()) + " pixels of the bonus colour");
         }},
        {"equipped", "the equipment page puts the armour on",
         [] { return Is(g_pScene->GetParty().GetMember(0)->GetEquip(1).Item.nID, kArmour); }},
        {"equipped", "the armour left the bag, the cloth came back",
         [] { return Is(g_pScene->GetParty().CountItem(kArmour) * 10 + g_pScene->GetParty().CountItem(kCloth), 1); }},
        {"equipped", "the equipment page names it", [] { return Is(std::string(Sys()->GetEquipPage()->GetString(1)), std::string("玄铁甲")); }},
        {"status-armour", "the status page adds the armour's defence", [] { return Is(Sys()->GetStatusBonus(1), std::string("＋18")); }},
        {"status-armour", "the status page lists the armour", [] { return Is(Sys()->GetStatusSlot(1), std::string("玄铁甲")); }},
        {"status-armour", "the wider bonus is drawn",
         [&self] {
             return Holds(BonusPixels() > std::stoi(self->saved["bonus"]), std::to_string(BonusPixels()) + " pixels of the bonus colour");
         }},
        {"threshold", "the corridor leads to the hall's threshold", [] { return Is(Cells(g_pScene->GetRoleCell(0), BossCell()), std::string("19,10 19,4")); }},
    };
    Chapters chapters(table);
    self = &chapters;
    chapters.Play("playthrough.rec");
    testsupport::ExpectNoSaveLeftovers();
    chapters.Verify();
}

TEST_F(Playthrough, TheWellsBranchThenQuickSaveAndQuickLoadOnTheField) {
    Chapters* self = nullptr;
    const std::vector<Check> table = {
        {"well-branch", "resting at the well answers no", [] { return Is(road::Flag("Answer"), 2); }},
        {"well-branch", "the companion talks the hero round: the branches meet", [] { return Is(road::Flag("Chapter"), 2); }},
        {"well-branch", "the elder's herbs on the well's branch", [] { return Is(g_pScene->GetParty().CountItem(kHerb), 3); }},
        {"field", "the east gate opens the field", [] { return Is(road::Map(), std::string("Map\\Field.map")); }},
        {"quicksaved", "F4 writes slot 0",
         [&self] {
             self->saved["cells"] = PartyCells();
             return Holds(fs::exists("Save/SaveFile0"), "no Save/SaveFile0");
         }},
        {"walked", "the party walked on", [&self] { return Holds(PartyCells() != self->saved["cells"], "the party did not move"); }},
        {"quickloaded", "F5 brings the party back", [&self] { return Is(PartyCells(), self->saved["cells"]); }},
        {"quickloaded", "the field is on the screen after the load", [] { return ShowsMap("Field.bmp"); }},
    };
    Chapters chapters(table);
    self = &chapters;
    chapters.Play("quicksave.rec");
    chapters.Verify();
}

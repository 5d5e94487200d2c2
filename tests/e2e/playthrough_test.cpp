// The whole game played from recordings (tests/e2e/data/*.rec, written by
// playthrough_record_test.cpp): the real main loop on the headless host, fed each frame's
// clock and keys, and looked at on the recordings' marks. The table below says which feature
// each chapter shows and how it is checked; a broken road is reported by the chapter and the
// first check that failed there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatmenu.h"
#include "battle/combatrole.h"
#include "battle/combatui.h"
#include "draw/ddapi.h"
#include "e2e/playthrough_road.h"
#include "menu/workgroupmenu.h"
#include "media/dmapi.h"
#include "platform/headless.h"
#include "platform/recording.h"
#include "app/gamemain.h"
#include "support/demo_run.h"
#include "support/game_run.h"
#include "support/pack_picture.h"
#include "support/replay.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/humanqueue.h"
#include "world/scriptcmd.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;

namespace {

// Drives the game's main loop from recorded input and judges it with tables of checks, where an
// empty string means success and other text is the reason for a failure. The three playthrough
// tests each fill a table, hand it to Chapters, then call Play and Verify. While Play runs, the
// replay passes each mark to Look, which runs the rows whose chapter has that name, in table
// order. Rows hand values on through the saved map, so the row that keeps a value has to run
// before the row that reads it. The helpers read the game's globals at that very moment.
constexpr int kWoodenSword = 10001, kBronzeSword = 10002, kRice = 80101, kGrill = 70003, kHerb = 80108, kMushroom = 80104,
              kRoastMushroom = 80105, kArmour = 20003, kCloth = 20001, kMoonstone = 90002, kNet = 90003;
// Roles by id: on the maps, and in battle.
constexpr int kHero = 1, kElder = 201, kGrandson = 212, kBoss = 220, kBeastInBattle = 10490,
              kBossInBattle = 4010;

// What a saved game keeps, in words, so two moments compare as text.
std::string Snapshot() {
    // Look adds a snapshot to a failed check's message, and that can happen on the title or the
    // start menu, where there is no scene to read. Without this return the next lines would go
    // through a null scene.
    if (!road::InScene()) return "not in a scene";
    CScene& s = *g_pScene;
    CHumanQueue& p = s.GetParty();
    std::ostringstream o;
    o << road::Map() << " members";
    // One index serves for both the party member and the scene's role, so this counts on the
    // members being the scene's first roles, in party order.
    for (int i = 0; i < p.GetMemberCount(); ++i) {
        CHuman* m = p.GetMember(i);
        // The hero (id 1) on cell 30,31 is written as "1@30,31", followed by a word for his hit
        // points. A missing member is written as -1 and has no hit points word.
        o << " " << (m ? m->GetId() : -1) << "@" << s.GetRoleCell(i).x << "," << s.GetRoleCell(i).y;
        if (m) o << " hp" << m->GetRecord().m_nHP << "/" << m->GetRecord().m_nMaxHP;
    }
    o << " money " << p.GetMoney() << " items";
    // Only these three items enter the text. An item that the comparison after a load should cover
    // has to be added to this list.
    for (int id : {kWoodenSword, kBronzeSword, kRice}) o << " " << id << "x" << p.CountItem(id);
    o << " flags";
    // A flag that is not in the script's table is written with the value SCRIPT_FLAG_ABSENT, so
    // this part has five words whichever flags exist and the words after it keep their places for
    // SameState.
    for (const char* f : {"Started", "ElderMet", "Asked", "Answer", "BoardRead"}) o << " " << f << "=" << road::Flag(f);
    o << " missions";
    // The number of missions varies, so they come last: one mission more adds a word at the end
    // and shifts none of the words before it.
    for (int i = 0; i < g_GameMission.GetCount(); ++i) o << " " << g_GameMission.GetAt(i)->nID << ":" << g_GameMission.GetAt(i)->nState;
    return o.str();
}

// "" when equal, else what was seen.
template <class T>
std::string Is(const T& got, const T& want) {
    // Both arguments must have the same type T, which is why callers wrap literals in std::string
    // and enum values in int. Some rows pack two facts into one number to ask them at once: x *
    // 100 + y turns cell 4,44 into 444 and cell 30,42 into 3042.
    if (got == want) return {};
    std::ostringstream o;
    o << "got " << got << ", want " << want;
    return o.str();
}
// The message is an ordinary argument and is built even when the check holds, so whatever it reads
// must be valid in both cases. Where that is not so, the caller has to return earlier.
std::string Holds(bool ok, const std::string& what) { return ok ? std::string() : what; }

// "" when two snapshots are equal, else the words that differ, each with the word before it
// when it is a bare number (the money, a count), so the cause shows in the message.
std::string SameState(const std::string& got, const std::string& want) {
    if (got == want) return {};
    // Splits at white space, so a fact must not contain a space if it is to be compared as one
    // word.
    auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string w; in >> w;) out.push_back(w);
        return out;
    };
    const std::vector<std::string> g = words(got), w = words(want);
    std::ostringstream o;
    // Words are compared by position up to the end of the longer text, and a side that has run out
    // shows as "(nothing)". For "money 600" against "money 550" the result is "money got 600, want
    // 550".
    for (size_t i = 0; i < std::max(g.size(), w.size()); ++i) {
        const std::string a = i < g.size() ? g[i] : "(nothing)", b = i < w.size() ? w[i] : "(nothing)";
        if (a == b) continue;
        // Only the first character decides, so "1@30,31" counts as bare too and gets the word
        // before it as a label. The cast is needed because std::isdigit is undefined for negative
        // values, which a plain char of non-ASCII text can have.
        const bool bare = !a.empty() && std::isdigit(static_cast<unsigned char>(a[0]));
        // The label comes from the wanted text; when that one is too short, it comes from the seen
        // text, which is the longer one then and has the word at i - 1.
        const std::string label = !bare || i == 0 ? "" : (i - 1 < w.size() ? w[i - 1] : g[i - 1]) + " ";
        // The stream's position is still 0 before the first difference, so the separator stands
        // only between two differences.
        o << (o.tellp() > 0 ? "; " : "") << label << "got " << a << ", want " << b;
    }
    return o.str();
}

// Share of the front buffer's sample points that show the picture at the offset.
double ShareOf(const testsupport::Picture565& pic, POINT origin) {
    int same = 0, all = 0;
    testsupport::ForFrontPixels([&](int x, int y, uint16_t v) {
        ++all;
        // The offset is the picture's point at the screen's top left corner: with an offset of
        // 160,80 the screen's point 10,20 shows the picture's point 170,100. Only the right and
        // bottom edges are tested below, so the offset must not be negative.
        const int px = x + origin.x, py = y + origin.y;
        // The bounds come first, so At is not asked beyond the picture. A sample out there still
        // counts in the total and lowers the share.
        same += px < pic.width && py < pic.height && pic.At(px, py) == v;
    });
    // Without samples the share is 0 and nothing is divided by zero; ShowsMap then fails.
    return all ? double(same) / all : 0;
}
std::string ShowsMap(const char* background, const char* pack = "Map\\MapPic.GD") {
    const testsupport::Picture565 pic = testsupport::LoadPackPicture(pack, background);
    // A sample counts only when its colour is exactly the picture's, so roles and other things
    // drawn over the map take away from the share. More than half must remain, which leaves them
    // room and still tells one map from another.
    const double share = ShareOf(pic, g_pScene->GetScrollOrigin());
    return Holds(share > 0.5, "the map's picture covers " + std::to_string(int(share * 100)) + "% of the screen");
}
std::string NotBlack() {
    // Only the value 0 counts as black; a very dark colour does not. Of 1000 samples 499 black
    // ones pass and 500 fail, and with no samples at all the check fails too, since 0 is not less
    // than 0.
    int black = 0, all = 0;
    testsupport::ForFrontPixels([&](int, int, uint16_t v) {
        ++all;
        black += v == 0;
    });
    return Holds(black * 2 < all, "the screen is black");
}
// POINT has neither a comparison nor a stream output that Is could use, so cells are compared as
// text, in the form "30,31 29,31".
std::string Cells(POINT a, POINT b) {
    std::ostringstream o;
    o << a.x << "," << a.y << " " << b.x << "," << b.y;
    return o.str();
}
// Takes roles 0 and 1 of the scene, the leader and the one behind him, so the scene needs at least
// two roles when this is called. A third member does not show here.
std::string PartyCells() { return Cells(g_pScene->GetRoleCell(0), g_pScene->GetRoleCell(1)); }
// A mission not yet given returns -1, one still open 0 and a completed one 1. In a packed check
// such as Mission(1) * 10 + Mission(3), the wanted 10 means that 1 is done and 3 is open; if 3
// were not given at all, the sum would be 9 and the check would fail.
int Mission(int id) {
    const MISSION_Struct* m = g_GameMission.Find(id);
    return m ? m->nState : -1;
}
// An empty place gives -1, so a packed check such as Member(0) * 100 + Member(1) == 102 fails with
// a number to read instead of going through a null member.
int Member(int i) {
    const CHuman* m = g_pScene->GetParty().GetMember(i);
    return m ? m->GetId() : -1;
}
// Asks for the name and for a graph in the player, so a scene that merely has the right name set
// does not pass. The player is reached only once the name matches.
bool MusicOpen(const char* name) {
    return g_pScene->GetMusicName() == std::string(name) && g_pScene->GetMusicPlayer()->GetGraph() != nullptr;
}

// May return null. The callers use the result directly, so their rows belong to chapters that are
// marked while the system menu is open.
CSystemMenu* Sys() { return g_GameMenu->GetSystemMenu(); }
// The dishes of the cooking page's rows, "|" before each.
std::string RecipeDishes() {
    // The separator goes before each row, so a row with an empty dish cell still shows. The text
    // "||鱼粥" therefore means two rows: the first without a dish, the second with the porridge.
    std::string out;
    CColumnList* page = Sys()->GetRecipePage();
    for (int r = 0; r < page->GetCount(); ++r) out += std::string("|") + page->GetCell(r, 3);
    return out;
}
// Pixels near the bonus colour (a bright blue; the text is smoothed) where the status page
// draws the defence bonus.
int BonusPixels() {
    // The pixel test below looks for strong blue with little red. If the colour constant changes,
    // the build stops here and the limits below have to be chosen anew.
    static_assert(GetBValue(SYS_BONUS_COLOUR) == 0xFF && GetRValue(SYS_BONUS_COLOUR) == 0);
    int n = 0;
    testsupport::ForFrontRect(400, 115, 470, 140, [&](int, int, uint16_t v) {
        // Splits a 565 pixel: red and blue have 5 bits (0 to 31), green has 6 (0 to 63), so blue
        // is doubled before it is compared with green. With blue 31 and red 0, green 40 counts (62
        // > 50) and green 52 does not (62 is not > 62). White falls out by its red of 31.
        const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        n += b >= 20 && r <= 12 && b * 2 > g + 10;
    });
    return n;
}
// When the boss is not on the map the cell is -1,-1, which no expected cell equals, so the check
// fails with a readable text and GetRoleCell is not asked for a negative index.
POINT BossCell() {
    const int boss = g_pScene->FindRoleIndex(kBoss);
    return boss >= 0 ? g_pScene->GetRoleCell(boss) : POINT{-1, -1};
}

POINT RoleCell(int id) {
    const int i = g_pScene->FindRoleIndex(id);
    return i >= 0 ? g_pScene->GetRoleCell(i) : POINT{-1, -1};
}
// The film covers the map: few sample points show the village's picture, and it is not black.
std::string FilmShown() {
    // Some of the film's pixels can have the village's colour by chance, so up to a fifth of the
    // samples may match. A black screen would also hide the village, and for that reason NotBlack
    // has the last word.
    const testsupport::Picture565 village = testsupport::LoadPackPicture("Map\\MapPic.GD", "Village.bmp");
    const double share = ShareOf(village, g_pScene->GetScrollOrigin());
    if (share > 0.2) return "the village shows on " + std::to_string(int(share * 100)) + "% of the screen";
    return NotBlack();
}

// An emotion bubble (its light inside) stands just above the role's head, wholly on the
// screen: the role's point is its cell's corner, the bubble's box 35 to 71 pixels above it.
std::string BubbleOver(int roleId) {
    const POINT cell = RoleCell(roleId), origin = g_pScene->GetScrollOrigin();
    // Cells are 16 pixels wide and high. Cell 30,31 with the scroll origin at 160,200 gives the
    // point 320,296, and the box searched below then runs from 315,225 to 347,261.
    const int x = cell.x * 16 - origin.x, y = cell.y * 16 - origin.y;
    // A role at y = 72 is the highest that passes. A role missing from the map has the cell -1,-1
    // and so a negative y, and it ends here as well, with that cell in the message.
    if (y - 72 < 0) return "the bubble's top is cut at the screen's top: the role stands at " + Cells(cell, cell);
    // The searched box is about 32 by 36 pixels, and more than 200 of them must have the light
    // colour exactly. The colour goes through To565 first because the front buffer holds 16-bit
    // pixels.
    const int light = testsupport::CountFront(x - 5, y - 71, x + 27, y - 35, testsupport::To565(255, 252, 240));
    return Holds(light > 200, std::to_string(light) + " light pixels above the role at " + Cells(cell, cell));
}

CCombatUI* Battle() { return road::BattleScreen(); }
// A fighter who is on no panel gives -1. That can never pass as healed, since the healed check
// wants a value above the one kept before.
int FighterHP(int battleId) {
    CCombatRole* r = road::PartyFighter(battleId);
    return r != nullptr ? r->GetHP() : -1;
}
// Asks for the speaker, then the bubble, then the words, and stops at the first that is wrong, so
// the message names the earliest cause.
std::string BossSpeaks() {
    CTalkDialog* speech = Battle()->GetSpeech();
    if (Battle()->GetSpeaker() != kBossInBattle) return "the speaker is " + std::to_string(Battle()->GetSpeaker());
    if (speech->GetChosenBubble()->GetState() != UIDS_OPEN) return "no bubble";
    // A part of his line is enough. The search goes byte by byte, so this source and the game's
    // text must be in the same encoding.
    return Holds(std::string(speech->GetText()).find("小毛贼") != std::string::npos, "the words are not his");
}
// The bubble's picture stands on the screen where it is (its text aside: a quarter of the
// sample points at most may differ).
std::string BubbleShown() {
    CUIMDialog* bubble = Battle()->GetSpeech()->GetChosenBubble();
    int x = 0, y = 0, w = 0, h = 0;
    bubble->GetPosition(&x, &y);
    bubble->GetSize(&w, &h);
    int same = 0, all = 0;
    DDSURFACEDESC2 pic{};
    // DirectDraw wants the structure's size filled in before Lock and refuses the call otherwise.
    pic.dwSize = sizeof pic;
    LPDIRECTDRAWSURFACE7 surface = bubble->GetSurface()->GetSurface();
    // A failed Lock holds nothing, so this return needs no Unlock. After a successful one, the
    // function must reach the Unlock below before it leaves.
    if (surface->Lock(nullptr, &pic, DDLOCK_WAIT, nullptr) != DD_OK) return "the bubble cannot be read";
    // Pure green marks the parts of the bubble's picture that are not drawn. The scene shows
    // through there, so these pixels are left out of both counts.
    const uint16_t key = testsupport::To565(0, 255, 0);
    testsupport::ForFrontRect(x, y, x + w, y + h, [&](int fx, int fy, uint16_t v) {
        // Keeps one pixel in five, along diagonals, so that the samples spread over all rows and
        // columns.
        if ((fx + fy) % 5 != 0) return;
        // The pitch is the length of a row in bytes and may be more than the row's pixels need, so
        // the row is found on a byte pointer and only then read as 16-bit pixels. The screen's
        // point x + 3, y + 2 is read at two pitches plus 6 bytes.
        const uint16_t p = reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(pic.lpSurface) + (fy - y) * pic.lPitch)[fx - x];
        if (p == key) return;
        ++all;
        same += p == v;
    });
    surface->Unlock(nullptr);
    // Three quarters in whole numbers: 300 of 400 pass, 299 do not. The lower limit of 50 keeps a
    // bubble with hardly any samples from passing by luck.
    return Holds(all > 50 && same * 4 >= all * 3, std::to_string(same) + " of " + std::to_string(all) + " bubble pixels on the screen");
}
// The end dialog's money is in the party's purse on top of what it held before.
std::string MoneyWon(int before) {
    // The sum must be exact: with 370 before and 80 won only 450 passes. When the money was never
    // kept, Number hands in a value far below zero and the comparison fails.
    const int money = g_pScene->GetParty().GetMoney(), won = Battle()->GetBattleMoney();
    return Holds(won > 0 && money == before + won,
                 "money " + std::to_string(before) + " -> " + std::to_string(money) + ", won " + std::to_string(won));
}
// The end dialog's rows of loot (55 pixels down, 22 apart, 22 high) end inside its picture.
std::string LootInsideTheBox() {
    // Five rows end at 55 + 110 = 165, so the box must be at least 169 high; the 4 pixels are left
    // for its lower edge. No loot at all is a failure too, because there would be nothing to
    // judge.
    int w = 0, h = 0;
    Battle()->GetEndDialog()->GetSize(&w, &h);
    const int rows = g_pCombat->GetLoot().GetCount(ITEM_CATEGORY_ALL);
    return Holds(rows > 0 && 55 + 22 * rows <= h - 4, std::to_string(rows) + " rows of loot in a box " + std::to_string(h) + " high");
}
// Every enemy on the screen is one of the field's: wolves (301) or bandits (302).
std::string FieldEnemies() {
    int enemies = 0;
    for (int i = 0; i < COMBAT_ENEMY_PICTURES; ++i) {
        CCombatRole* e = Battle()->GetEnemyPic(i);
        // A picture without a fighter, or with an id below 1, is an unused place and is passed
        // over. If all places are like that, the check fails at the end with "no enemies".
        if (e == nullptr || e->GetId() < 1) continue;
        ++enemies;
        // The division drops the id's last digit: 3014 becomes 301, so the variants of one kind
        // are accepted together.
        if (e->GetId() / 10 != 301 && e->GetId() / 10 != 302) return "enemy " + std::to_string(e->GetId());
    }
    return Holds(enemies > 0, "no enemies");
}
// Pixels of the colour in the end dialog's heading.
int HeadingPixels(uint16_t colour) { return testsupport::CountFront(251, 111, 440, 133, colour); }
// Adds up the whole party, so the check on the herb eaten outside battle sees the total grow by
// the right amount, whoever the herb went to.
int PartyHP() {
    int sum = 0;
    for (int i = 0; i < g_pScene->GetParty().GetMemberCount(); ++i) sum += g_pScene->GetParty().GetMember(i)->GetRecord().m_nHP;
    return sum;
}
// The lines of the credits that show (the story's or the start menu's).
std::string CreditsText() {
    // The story's credits are asked first and the start menu's only when those are absent, so one
    // function serves both chapters and their texts can be compared.
    CWorkgroupMenu* credits = g_GameMenu->GetCreditMenu();
    if (credits == nullptr && g_GameMenu->GetStartMenu() != nullptr) credits = g_GameMenu->GetStartMenu()->GetCredits();
    if (credits == nullptr) return "no credits";
    std::string text;
    // The mark after each line keeps the borders between lines in the text, so words that moved
    // from one line to the next make a difference.
    for (int i = 0; i < WORKGROUP_LINES; ++i) text += std::string(credits->GetText(i)) + "|";
    return text;
}

// One row of the table: in a chapter, a feature and how to see it ("" when it holds).
struct Check {
    // Compared as text with the recording's marks, so the spelling must be the same in both.
    // Several rows may share a chapter.
    const char* chapter;
    const char* feature;
    // Called while the game stands at the mark, so it may read the live globals but must not rely
    // on what a later chapter sets up.
    std::function<std::string()> look;
};

// Plays recordings and keeps, per chapter, the first check that failed.
class Chapters {
public:
    // Keeps a table of its own. The rows' functions may still refer to variables of the test,
    // which must live until Play is over.
    explicit Chapters(std::vector<Check> table) : m_table(std::move(table)) {}

    void Play(const char* file) {
        plat::rec::Recording r;
        std::string error;
        // The assertion leaves only this function: the test goes on to Verify, which then also
        // reports the first chapter as never reached. The file is read before the run is
        // restarted, so a broken one does not start the game.
        ASSERT_TRUE(plat::rec::ReadFile(std::string(KEL_E2E_DATA_DIR) + "/" + file, &r, &error)) << error;
        testsupport::RestartGameRun();
        testsupport::Replay replay(std::move(r));
        // The replay must be started before RunGame, which comes back only when the game has
        // ended. The marks arrive in between, through this callback.
        replay.Start([this](const std::string& mark, uint64_t) { Look(mark); });
        // An expectation and not an assertion, so that the replay is stopped and the checks below
        // still run after a bad exit code.
        EXPECT_EQ(testsupport::RunGame(), 0) << file;
        replay.Stop();
        // A game that quits early would leave the rest of the recording unplayed; the frame number
        // tells how far it came.
        EXPECT_TRUE(replay.Ended()) << file << " ended at frame " << replay.LastFrame() << ", before its last line";
        // rfind with position 0 can match only at the start, so a result of 0 means that the text
        // begins with "Assert(". Other message boxes are allowed.
        for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << file << ": " << box.text;
    }
    // Every chapter of the table was reached and passed; the first failure is named.
    void Verify() const {
        // Unreached chapters are looked for first: when the road breaks off, that is the news.
        // Only when every chapter was reached does the second loop name a failed one.
        for (const Check& c : m_table) {
            if (!m_seen.contains(c.chapter)) {
                ADD_FAILURE() << "chapter \"" << c.chapter << "\" was never reached";
                return;
            }
        }
        // Walks the table and not m_failed, because the map is sorted by name and the table gives
        // the order of the chapters. The failure named is thus the first along the road.
        for (const Check& c : m_table) {
            auto f = m_failed.find(c.chapter);
            if (f != m_failed.end()) {
                ADD_FAILURE() << "chapter \"" << c.chapter << "\": " << f->second << " (" << m_failed.size()
                              << " chapter(s) failed)";
                return;
            }
        }
    }
    // Keys are used again: "money" is kept in the field, back in the village and at the boss's
    // threshold, and a reader gets the latest value. A new row that keeps an old key must not come
    // between a pair that uses it.
    std::map<std::string, std::string> saved;  // values kept from one chapter for a later one
    // A kept number; one no number could be when it was never kept.
    int Number(const std::string& key) const {
        // The odd value stays wrong after small sums: with "herbs" never kept, Number + 2 is
        // -999997, which is no item count.
        auto v = saved.find(key);
        return v == saved.end() || v->second.empty() ? -999999 : std::atoi(v->second.c_str());
    }

private:
    void Look(const std::string& mark) {
        // Noted before anything can fail, so that a chapter with a failed check is reported as
        // failed and not as never reached.
        m_seen[mark] = true;
        // The chapters in a battle look at its screen: a road that lost its way there fails
        // them at once.
        static const std::set<std::string> kInBattle = {"field-battle", "field-battle-end", "boss-speaks", "beast",
                                                        "herb-aimed",   "herb-healed",      "battle-end"};
        // The battle helpers go through these pointers without a test. A new chapter whose rows
        // use Battle() or g_pCombat therefore belongs in the set above.
        if (kInBattle.contains(mark) && (g_pCombatUI == nullptr || g_pCombat == nullptr)) {
            m_failed.emplace(mark, "no battle on the screen");
            return;
        }
        for (const Check& c : m_table) {
            // After its first failure a chapter's remaining rows are skipped, so an early row
            // guards the later ones: when "New Game opens the village" fails for want of a scene,
            // the rows that read g_pScene do not run. Keep such guarding rows first.
            if (mark != c.chapter || m_failed.contains(mark)) continue;
            const std::string why = c.look();
            // The state beside the failed check: a road that went astray earlier shows
            // there (the money, a member's hit points or cell, the map).
            if (!why.empty()) m_failed[mark] = std::string(c.feature) + ": " + why + " [state: " + Snapshot() + "]";
        }
    }
    std::vector<Check> m_table;
    std::map<std::string, bool> m_seen;
    std::map<std::string, std::string> m_failed;
};

using Playthrough = testsupport::DemoCopyRun;

}  // namespace

// Every key of every recording shipped stays down three frames or more, as a person's press
// does (about 90 ms at the recorded frame steps): a road that presses and lets go faster
// plays what no player can.
TEST(PlaythroughRecordings, EveryKeyIsHeldThreeFramesOrMore) {
    std::vector<std::string> files;
    for (const fs::directory_entry& f : fs::directory_iterator(KEL_E2E_DATA_DIR)) {
        if (f.path().extension() != ".rec") continue;
        files.push_back(f.path().filename().string());
        plat::rec::Recording r;
        std::string error;
        // An unreadable recording ends the whole test here, and the files after it are not looked
        // at.
        ASSERT_TRUE(plat::rec::ReadFile(f.path().string(), &r, &error)) << error;
        EXPECT_EQ(testsupport::ShortPresses(r, 3), "") << files.back();
    }
    // Without this the test would pass on a directory that holds no recordings, having checked
    // nothing.
    EXPECT_FALSE(files.empty()) << "no recording in " << KEL_E2E_DATA_DIR;
}

TEST_F(Playthrough, FromTheTitleOverEveryChapterToTheEndingAndTheCredits) {
    // The table is built before the Chapters object that takes it, yet some rows need its kept
    // values. They capture this pointer by reference and see the address that is filled in later.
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
             // Both places in one number: 0 needs both locked. The harbour (5) open alone would
             // give 10, the ruins (4) open alone 1.
             return Is(g_pScene->GetWorldMapPoint(5) * 10 + g_pScene->GetWorldMapPoint(4), 0);
         }},
        {"elder-bubble", "the elder speaks in a box with his portrait",
         [] { return Is(std::string(g_pScene->GetDialog().GetPortraitName()) + " " + std::to_string(g_pScene->GetDialog().GetMode()), std::string("Elder 1")); }},
        {"elder-bubble", "a \"?\" over the elder", [] { return Is(road::Emotion(kElder), 13); }},
        {"elder-bubble", "the bubble shows above his head", [] { return BubbleOver(kElder); }},
        {"elder", "the elder's talk sets its flags", [] { return Is(road::Flag("ElderMet") * 10 + road::Flag("Asked"), 11); }},
        {"elder", "the elder gives mission 1", [] { return Is(Mission(1), 0); }},
        {"well", "resting at the well answers no", [] { return Is(road::Flag("Answer"), 2); }},
        {"board", "the board takes the yes", [] { return Is(road::Flag("BoardRead") * 10 + road::Flag("Answer"), 11); }},
        {"board", "the elder's money", [] { return Is(g_pScene->GetParty().GetMoney(), 800); }},
        {"board", "the elder's wooden sword", [] { return Is(g_pScene->GetParty().CountItem(kWoodenSword), 2); }},
        {"film", "the film between the chapters plays", [] { return Holds(g_ScriptCmdTable.GetVideo() != 0, "no film"); }},
        {"film", "the film is on the screen", FilmShown},
        {"chapter2", "the branches meet: the first chapter ends", [] { return Is(road::Flag("Chapter"), 2); }},
        {"chapter2", "mission 1 is completed, mission 3 given", [] { return Is(Mission(1) * 10 + Mission(3), 10); }},
        {"chapter2", "the harbour opens on the world map", [] { return Is(g_pScene->GetWorldMapPoint(5), 1); }},
        {"smith", "the smith sold the bronze sword", [] { return Is(g_pScene->GetParty().CountItem(kBronzeSword), 1); }},
        {"smith", "the smith bought a wooden sword", [] { return Is(g_pScene->GetParty().CountItem(kWoodenSword), 1); }},
        {"smith", "the smith's prices", [] { return Is(g_pScene->GetParty().GetMoney(), 380); }},
        {"grocer", "the grocer sold rice", [] { return Is(g_pScene->GetParty().CountItem(kRice), 3); }},
        {"grocer", "the grocer's price", [] { return Is(g_pScene->GetParty().GetMoney(), 370); }},
        {"jade", "the jade cutter's shop lists his jade",
         [] {
             if (g_GameMenu->GetSaleMenu() == nullptr) return Holds(false, "no shop is open");
             CColumnList* list = g_GameMenu->GetSaleMenu()->GetItemList();
             // An empty list gives an empty text, which fails the comparison, and so cell 0,0 is
             // read only when there is a row.
             return Is(std::string(list->GetCount() > 0 ? list->GetCell(0, 0) : ""), std::string("翡翠玉"));
         }},
        {"jade", "the shop is on the screen", NotBlack},
        {"field", "the east gate opens the field", [] { return Is(road::Map(), std::string("Map\\Field.map")); }},
        {"field", "reaching the field completes mission 2", [] { return Is(Mission(2), 1); }},
        {"field", "the party stands on the field's entry 0", [] { return Is(g_pScene->GetRoleCell(0).x * 100 + g_pScene->GetRoleCell(0).y, 444); }},
        {"field", "the field's music plays", [] { return Holds(MusicOpen("Music\\Field.mp3"), "no field music"); }},
        {"field", "the field is on the screen", [] { return ShowsMap("Field.bmp"); }},
        {"field", "the money before the field's battle",
         [&self] {
             // This row only keeps a value, and its empty result can't fail. It stands in the
             // field's chapter because the battle's money is measured against it.
             self->saved["money"] = std::to_string(g_pScene->GetParty().GetMoney());
             return std::string();
         }},
        {"field-battle", "walking the field meets its wolves or bandits", FieldEnemies},
        {"field-battle-end", "the victory heading is drawn", [] { return Holds(HeadingPixels(testsupport::To565(255, 0, 0)) > 20, "no red heading"); }},
        {"field-battle-end", "the battle's money is given", [&self] { return MoneyWon(self->Number("money")); }},
        {"field-won", "back on the field after the battle", [] { return Holds(road::Walking() && road::Map() == "Map\\Field.map", "not walking the field"); }},
        {"field-won", "the field's music plays again", [] { return Holds(MusicOpen("Music\\Field.mp3"), "no field music"); }},
        {"worldmap", "the field's path opens the world map", [] { return Holds(road::OnWorldMap(), "no world map"); }},
        {"worldmap", "the party stands at the field (place 3)", [] { return Is(g_pScene->GetWorldMap()->GetHotScene(), 3); }},
        {"worldmap", "the world map is on the screen",
         [] {
             // The world map is compared at offset 0,0, since the scene's scroll origin belongs to
             // the map the party walks on.
             const double share = ShareOf(testsupport::LoadPackPicture("Map\\WorldMapPic.GD", "WorldMap"), POINT{0, 0});
             return Holds(share > 0.6, "the world map covers " + std::to_string(int(share * 100)) + "%");
         }},
        {"back", "travel to place 1 enters the village", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"back", "the village's entry 2", [] { return Is(g_pScene->GetRoleCell(0).x * 100 + g_pScene->GetRoleCell(0).y, 3042); }},
        {"back", "the money before the inn's rest",
         [&self] {
             // Replaces the amount kept before the field's battle, which has been used by now. The
             // inn's price of 50 is counted from this one.
             self->saved["money"] = std::to_string(g_pScene->GetParty().GetMoney());
             return std::string();
         }},
        {"inn", "the inn's rest costs 50", [&self] { return Is(g_pScene->GetParty().GetMoney(), self->Number("money") - 50); }},
        {"inn", "the rest heals every member",
         [] {
             // The party has two members at this point of the road; the third joins later, at the
             // harbour.
             for (int i = 0; i < 2; ++i) {
                 const auto& r = g_pScene->GetParty().GetMember(i)->GetRecord();
                 if (r.m_nHP != r.m_nMaxHP) return "member " + std::to_string(i) + " has " + std::to_string(r.m_nHP) + " HP";
             }
             // The function's return type is deduced, so both returns must be std::string; a plain
             // "" here would not compile beside the text above.
             return std::string();
         }},
        {"slots", "the inn's save list has four slots",
         [] {
             // Both menus may be absent when the road went astray, and then the row fails with
             // words and reads no list.
             CSaveMenu* m = g_GameMenu->GetHotelMenu() ? g_GameMenu->GetHotelMenu()->GetSaveMenu() : nullptr;
             return m ? Is(m->GetList()->GetCount(), 4) : std::string("no save list");
         }},
        {"slots", "no slot is used yet", [] { return Holds(!fs::exists("Save/SaveFile2"), "slot 2 is already written"); }},
        {"saved", "slot 2 is written", [] { return Holds(fs::exists("Save/SaveFile2"), "no Save/SaveFile2"); }},
        {"saved", "slot 2 passes the load list's check", [] { return Holds(g_pScene->CheckSave(2), "slot 2 is called damaged"); }},
        {"saved", "the state to load again",
         [&self] {
             // Kept on the mark after slot 2 was written. The party must not move or spend
             // anything between the save and this mark, or the loaded game would differ from the
             // text.
             self->saved["slot2"] = Snapshot();
             return std::string();
         }},
        {"title-again", "the system menu's last row goes back to the title", [] { return Holds(road::TitleMenu(), "no start menu"); }},
        {"title-again", "the start menu is drawn", NotBlack},
        {"loaded", "slot 2 loads from the start menu", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"loaded", "the loaded game is the saved one", [&self] { return SameState(Snapshot(), self->saved["slot2"]); }},
        {"harbour", "the world map's roads lead to the harbour", [] { return Is(road::Map(), std::string("Map\\Harbour.map")); }},
        {"harbour", "the party stands on the harbour's entry 0", [] { return Is(PartyCells(), std::string("23,3 24,3")); }},
        {"harbour", "the ruins stay locked until the third member joins", [] { return Is(g_pScene->GetWorldMapPoint(4), 0); }},
        {"harbour", "the harbour is on the screen", [] { return ShowsMap("Harbour.bmp", "Map\\StoryPic.GD"); }},
        {"pier", "the captain's grandson walks up the pier by script",
         [] {
             // Any of five cells on the pier's column will do, so the check sees him under way
             // without depending on the exact frame. A missing role has the cell -1,-1 and fails.
             const POINT c = RoleCell(kGrandson);
             return Holds(c.x == 31 && c.y >= 26 && c.y <= 30, "he stands at " + Cells(c, c));
         }},
        {"pier", "the camera stays put while he walks", [] { return Is(int(g_pScene->GetFocus()), 0); }},
        {"joined", "the captain's grandson joins as the third member", [] { return Is(g_pScene->GetParty().GetMemberCount(), 3); }},
        {"joined", "mission 3 is completed, mission 4 given", [] { return Is(Mission(3) * 10 + Mission(4), 10); }},
        {"joined", "the ruins open on the world map", [] { return Is(g_pScene->GetWorldMapPoint(4), 1); }},
        {"errands", "the cook gives a grill to the one from home", [] { return Is(g_pScene->GetParty().CountItem(kGrill), 2); }},
        {"errands", "the cook gives mushrooms to try", [] { return Holds(g_pScene->GetParty().CountItem(kMushroom) >= 3, "no mushrooms"); }},
        {"errands", "the fisherman's mission is given", [] { return Is(Mission(5), 0); }},
        {"errands", "the herbs before the net",
         [&self] {
             // The count before the fisherman's errand, from which his two herbs are measured in
             // "net-back". The ruins keep the same key anew before the chest.
             self->saved["herbs"] = std::to_string(g_pScene->GetParty().CountItem(kHerb));
             return std::string();
         }},
        {"net", "the net under the west pier is found", [] { return Is(g_pScene->GetParty().CountItem(kNet), 1); }},
        {"net", "the mission stays open until the net is his again", [] { return Is(Mission(5), 0); }},
        {"net-back", "the net brought back completes mission 5", [] { return Is(Mission(5), 1); }},
        {"net-back", "the net is his again", [] { return Is(g_pScene->GetParty().CountItem(kNet), 0); }},
        {"net-back", "his thanks: two herbs", [&self] { return Is(g_pScene->GetParty().CountItem(kHerb), self->Number("herbs") + 2); }},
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
         [&self] { return Is(g_pScene->GetParty().CountItem(kHerb), self->Number("herbs") + 2); }},
        {"chest", "the open chest stands on its cell", [] { return Holds(g_pScene->GetCell(9, 15)->nObject >= 0, "no object"); }},
        {"status", "the status page shows the hero", [] { return Is(Sys()->GetStatusName(), std::string("林风")); }},
        {"status", "the cloth from home adds its defence", [] { return Is(Sys()->GetStatusBonus(1), std::string("＋5")); }},
        {"status", "the bonus is drawn",
         [&self] {
             // Kept for "status-armour", where ＋18 must cover more pixels than ＋5 does here, as it
             // has one digit more.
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
             return Holds(BonusPixels() > self->Number("bonus"), std::to_string(BonusPixels()) + " pixels of the bonus colour");
         }},
        {"threshold", "the money before the battle",
         [&self] {
             self->saved["money"] = std::to_string(g_pScene->GetParty().GetMoney());
             return std::string();
         }},
        {"threshold", "the corridor leads to the hall's threshold", [] { return Is(Cells(g_pScene->GetRoleCell(0), BossCell()), std::string("19,10 19,5")); }},
        {"boss-shouts", "the cave lord shouts: an anger mark over him, a \"!\" over the hero",
         [] { return Is(road::Emotion(kBoss) * 100 + road::Emotion(kHero), 617); }},
        {"boss-shouts", "his bubble shows above his head", [] { return BubbleOver(kBoss); }},
        {"boss-shouts", "the hero's bubble shows above his head", [] { return BubbleOver(kHero); }},
        {"boss-speaks", "the battle opens with the cave lord's words in a bubble", BossSpeaks},
        {"boss-speaks", "escape is refused in his battle", [] { return Is(Battle()->GetDisableKey(COMBAT_KEY_ESCAPE), 1); }},
        {"boss-speaks", "the bubble is on the screen", BubbleShown},
        {"beast", "the hero takes his beast form", [] { return Holds(road::PartyFighter(kBeastInBattle) != nullptr, "no beast on the panels"); }},
        {"herb-aimed", "the herb's target and the herbs held",
         [&self] {
             // Target, hit points and herbs are all kept while the herb is still being aimed. Once
             // it is used, the values from before are gone.
             const int target = Battle()->GetMenu()->GetTarget();
             self->saved["herb-target"] = std::to_string(target);
             self->saved["herb-hp"] = std::to_string(FighterHP(target));
             self->saved["herbs"] = std::to_string(g_pScene->GetParty().CountItem(kHerb));
             return Holds(target > 0 && road::PartyFighter(target) != nullptr, "the pointer is on no member");
         }},
        {"herb-healed", "a herb heals in battle",
         [&self] {
             // The herb gives 60 at most and less near the maximum, so a range is asked: from 40
             // hit points, 41 to 100 pass.
             const int target = self->Number("herb-target"), before = self->Number("herb-hp");
             return Holds(FighterHP(target) > before && FighterHP(target) <= before + 60,
                          "HP " + std::to_string(before) + " -> " + std::to_string(FighterHP(target)));
         }},
        {"herb-healed", "the herb is spent",
         [&self] { return Is(g_pScene->GetParty().CountItem(kHerb), self->Number("herbs") - 1); }},
        {"battle-end", "the cave lord is beaten", [] { return Is(g_pCombat->GetResult(), int(COMBAT_RESULT_WON)); }},
        {"battle-end", "the victory heading is drawn", [] { return Holds(HeadingPixels(testsupport::To565(255, 0, 0)) > 20, "no red heading"); }},
        {"battle-end", "the battle's money is given", [&self] { return MoneyWon(self->Number("money")); }},
        {"battle-end", "every row of the loot stands inside the end dialog", LootInsideTheBox},
        {"seal", "the seal on the altar bursts", [] { return Holds(road::SealShown(), "no seal animation"); }},
        {"seal", "the cave lord is gone from the hall",
         [] {
             const int boss = g_pScene->FindRoleIndex(kBoss);
             // Either the role is no longer in the scene, or it is hidden and also off cell 19,5,
             // where "threshold" found him. The second part matters because a hidden role could
             // still hold the cell. Testing the index first keeps GetRole from a negative one.
             return Holds(boss < 0 || (!g_pScene->GetRole(boss)->IsVisible() && g_pScene->GetCell(19, 5)->nOccupant != boss),
                          "he stands at the altar");
         }},
        {"moonstone", "the HP the herb will add",
         [&self] {
             const CRoleRecord& r = g_pScene->GetParty().GetMember(road::MostHurt())->GetRecord();
             // The total expected after the herb, worked out before it is eaten. It adds 60 but
             // not beyond the maximum: a member at 100 of 130 gains 30, one at 20 of 130 gains 60.
             self->saved["hp-sum"] = std::to_string(PartyHP() + std::min(60, r.m_nMaxHP - r.m_nHP));
             self->saved["herbs"] = std::to_string(g_pScene->GetParty().CountItem(kHerb));
             // With everyone at full health the herb would add nothing, and "herb-out" would prove
             // nothing.
             return Holds(r.m_nHP < r.m_nMaxHP, "nobody is hurt");
         }},
        {"moonstone", "the moonstone is taken", [] { return Is(g_pScene->GetParty().CountItem(kMoonstone), 1); }},
        {"moonstone", "mission 4 is completed", [] { return Is(Mission(4), 1); }},
        {"moonstone", "the party walked into the hall", [] { return Is(Cells(g_pScene->GetRoleCell(0), g_pScene->GetRoleCell(0)), std::string("19,7 19,7")); }},
        {"herb-eaten", "the food page's herb goes to the most hurt member's panel",
         [] { return Is(Sys()->GetCurrentPanel(), road::MostHurt()); }},
        {"herb-out", "a herb heals out of battle", [&self] { return Is(std::to_string(PartyHP()), self->saved["hp-sum"]); }},
        {"herb-out", "the herb is spent", [&self] { return Is(g_pScene->GetParty().CountItem(kHerb), self->Number("herbs") - 1); }},
        {"home", "the world map's roads lead home", [] { return Is(road::Map(), std::string("Map\\Village.map")); }},
        {"credits-end", "the elder takes the moonstone", [] { return Is(road::Flag("StoneBack") * 10 + g_pScene->GetParty().CountItem(kMoonstone), 10); }},
        {"credits-end", "the credits follow the story's end", [] { return Is(road::Menu(), MENU_STATE_CREDITS); }},
        {"credits-end", "the credits are on the screen",
         [&self] {
             // The text is kept here and compared on the start menu in "credits-title". The row
             // before has made sure that the credits are open, so this is not the "no credits"
             // text.
             self->saved["credits"] = CreditsText();
             return NotBlack();
         }},
        {"credits-end", "the quest log at the end: every mission the story gave is completed",
         [] { return Is(Mission(1) * 10000 + Mission(2) * 1000 + Mission(3) * 100 + Mission(4) * 10 + Mission(5), 11111); }},
        {"the-end", "the end screen", [] { return Is(g_pScene->GetState().GetState(), int(CSceneState::ENDING)); }},
        {"the-end", "the end screen is drawn", NotBlack},
        {"title-end", "Enter on the end screen goes back to the start menu", [] { return Holds(road::StartMenu(), "no start menu"); }},
        {"credits-title", "the start menu shows the credits", [] { return Holds(road::TitleCredits(), "no credits"); }},
        {"credits-title", "the same credits as at the story's end", [&self] { return Is(CreditsText(), self->saved["credits"]); }},
        {"credits-title", "the credits are on the screen", NotBlack},
    };
    Chapters chapters(table);
    // Has to be set before Play, because rows such as the field's money go through the pointer as
    // soon as their mark comes.
    self = &chapters;
    chapters.Play("playthrough.rec");
    chapters.Verify();
    if (std::filesystem::exists("Save")) testsupport::ExpectNoSaveLeftovers();
    // Every flag the story asks about has a value from the new game on.
    EXPECT_EQ(plat::headless::DebugOutput().find("指定的标志"), std::string::npos) << "a script read a flag never set";
}

TEST_F(Playthrough, TheCaveLordWinsAndTheEndScreenLeadsBackToTheStartMenu) {
    // No row here keeps a value for a later one, so the table needs no pointer to its Chapters.
    // The check on the battle's result accepts whatever is not a victory.
    const std::vector<Check> table = {
        {"chapter2", "the board's branch alone ends the first chapter", [] { return Is(road::Flag("Chapter"), 2); }},
        {"joined", "the captain's grandson joins as the third member", [] { return Is(g_pScene->GetParty().GetMemberCount(), 3); }},
        {"ruins", "the world map's roads lead to the ruins", [] { return Is(road::Map(), std::string("Map\\Ruins.map")); }},
        {"boss-speaks", "the battle opens with the cave lord's words in a bubble", BossSpeaks},
        {"battle-end", "the party is beaten", [] { return Is(g_pCombat->GetResult() == COMBAT_RESULT_WON, false); }},
        {"battle-end", "the defeat heading is drawn",
         [] { return Holds(HeadingPixels(testsupport::To565(0xD8, 0xAF, 0x53)) > 20, "no defeat heading"); }},
        {"the-end", "a lost battle ends on the end screen", [] { return Is(g_pScene->GetState().GetState(), int(CSceneState::ENDING)); }},
        {"the-end", "the end screen is drawn", NotBlack},
        {"the-end", "the moonstone stays with the cave lord", [] { return Is(g_pScene->GetParty().CountItem(kMoonstone), 0); }},
        {"title-end", "Enter on the end screen goes back to the start menu", [] { return Holds(road::StartMenu(), "no start menu"); }},
        {"title-end", "the start menu is drawn", NotBlack},
    };
    Chapters chapters(table);
    chapters.Play("bosslost.rec");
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
             // The three chapters work together: the cells are kept at the save, "walked" wants
             // them changed, and "quickloaded" wants them back. Without the middle one, a load
             // that did nothing would pass.
             self->saved["cells"] = PartyCells();
             return Holds(fs::exists("Save/SaveFile0"), "no Save/SaveFile0");
         }},
        {"quicksaved", "the quick slot passes the load list's check", [] { return Holds(g_pScene->CheckSave(0), "slot 0 is called damaged"); }},
        {"walked", "the party walked on", [&self] { return Holds(PartyCells() != self->saved["cells"], "the party did not move"); }},
        {"quickloaded", "F5 brings the party back", [&self] { return Is(PartyCells(), self->saved["cells"]); }},
        {"quickloaded", "the field is on the screen after the load", [] { return ShowsMap("Field.bmp"); }},
    };
    Chapters chapters(table);
    // As in the long playthrough, the rows reach the kept cells through this pointer, so it is set
    // before the recording plays.
    self = &chapters;
    chapters.Play("quicksave.rec");
    chapters.Verify();
}

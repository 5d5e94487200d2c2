// Keys reach only what the player is using, in the whole game with keys held as a person
// holds them (key-down, its repeats, key-up): what is typed into the open developer console
// reaches neither the map, nor a menu behind it, nor the title's intro; a key held into a
// battle neither closes the speech bubble nor chooses a command; and a key held on a menu's
// entry acts on no list, page or question that the entry opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gamemain.h"
#include "app/title.h"
#include "battle/battle.h"
#include "battle/combat.h"
#include "battle/combatrole.h"
#include "battle/combatscript.h"
#include "battle/scriptconsole.h"
#include "battle/combatui.h"
#include "core/console.h"
#include "core/gameglobals.h"
#include "core/keyflags.h"
#include "menu/hotelmenu.h"
#include "menu/salemenu.h"
#include "menu/savemenu.h"
#include "menu/startmenu.h"
#include "menu/sysmenu.h"
#include "playthrough_road.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/run_driver.h"
#include "support/timeline.h"
#include "world/dialog.h"
#include "world/human.h"
#include "world/worldmap.h"

namespace hl = plat::headless;
namespace fs = std::filesystem;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Timeline;
using testsupport::Walking;

namespace {

using HeldKeysRun = testsupport::DemoCopyRun;

// What a person's fingers do over a stretch of frames, counted from the stretch's first frame.
struct KeyEvent {
    enum What { kDown, kRepeat, kUp };
    uint64_t frame;
    int vk;
    What what;
    const char* text;  // the character the key types, on its down and repeats
};
using Fingers = std::vector<KeyEvent>;

// A key held for `frames` frames: down, from the eighth frame its repeats every second
// frame (a keyboard's delay and rate at this frame rate), then up.
void Held(Fingers& f, int vk, uint64_t from, uint64_t frames, const char* text = nullptr) {
    f.push_back({from, vk, KeyEvent::kDown, text});
    for (uint64_t at = from + 8; at < from + frames; at += 2) f.push_back({at, vk, KeyEvent::kRepeat, text});
    f.push_back({from + frames, vk, KeyEvent::kUp, nullptr});
}
// A quick press: down for three frames, no repeat.
void Tap(Fingers& f, int vk, uint64_t at) { Held(f, vk, at, 3); }

// The fingers played frame by frame; `look` runs at every look of the driver meanwhile. The
// step ends `after` frames past the last event.
void Play(Driver& d, Fingers f, std::function<void()> look, uint64_t after = 20) {
    std::stable_sort(f.begin(), f.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.frame < b.frame; });
    d.Until([f = std::move(f), look = std::move(look), after, start = uint64_t(0), next = size_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        if (start == 0) start = frame;
        for (; next < f.size() && f[next].frame <= frame - start; ++next) {
            const KeyEvent& e = f[next];
            if (e.what == KeyEvent::kUp) {
                hl::InjectKeyUp(e.vk);
                continue;
            }
            hl::InjectKeyDown(e.vk, e.what == KeyEvent::kRepeat);
            if (e.text != nullptr) hl::InjectText(e.text);
        }
        if (look) look();
        return next == f.size() && frame - start >= f.back().frame + after;
    });
}

// A key held down for as long as a driver's step looks at the game: Step presses it the
// first time (false), then repeats it every second frame from the eighth on (true).
struct HeldDown {
    int vk;
    bool down = false;
    uint64_t lastRepeat = 0;
    int repeats = 0;
    bool Step() {
        const uint64_t frame = hl::LoopFrames();
        if (!down) {
            hl::InjectKeyDown(vk);
            down = true;
            lastRepeat = frame + 6;
            return false;
        }
        if (frame >= lastRepeat + 2) {
            hl::InjectKeyDown(vk, true);
            lastRepeat = frame;
            ++repeats;
        }
        return true;
    }
};

// The day's phrase typed on the map: letters are no key of the game.
void TypePhrase() {
    SYSTEMTIME today;
    GetLocalTime(&today);
    char phrase[32];
    GAME_UnlockPhrase(today, phrase, sizeof phrase);
    hl::TypeText(phrase);
}

bool ConsoleOpen() { return g_Console != nullptr && g_Console->IsVisible(); }
bool SaveMenuOpen() { return MenuState() == MENU_STATE_START_OR_SAVE && g_GameMenu->GetSaveMenu() != nullptr; }
bool AnyKeyFlag() {
    return g_KeyEnter || g_KeyEsc || g_KeySpace || g_KeyLeft || g_KeyUp || g_KeyRight || g_KeyDown;
}
bool SlotWritten(int slot) { return fs::exists("Save/SaveFile" + std::to_string(slot)); }

// The save stone below the plaza's road, faced from two cells above it.
const std::vector<POINT> kToTheStone = {{30, 30}, {30, 38}, {33, 38}, {33, 39}};

}  // namespace

// The leader faces the save stone; the console opens on F1 and takes "/ShowFPS 1" with its
// space, the Enter that sends it, arrows, Esc, the quick-save key and a Space held on while
// F1 closes the console: the frame rate shows, and the map has seen none of it (no save
// menu, no quick save, no step or turn). With the save menu open behind the console, arrows,
// Enter and Esc move, choose and close nothing. A key let go while the console stood open is
// let go for the game too. Outside the console the same keys work as ever.
TEST_F(HeldKeysRun, NothingTypedIntoTheOpenConsoleReachesTheGame) {
    int menuUnderConsole = 0, moved = 0, turned = 0, saveMenuLeft = 0, cursorMoved = 0, walkedAfter = 0;
    bool consoleOpened = false, consoleClosed = false, fpsShown = false, stoneOpens = false, flagsClear = false;
    bool consoleOverMenu = false, walkingAgain = false;
    POINT at{-1, -1};
    int facing = -1, cursor = -1;

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Walk(kToTheStone);
    d.Pause(300);
    d.Do([&] {
        at = g_pScene->GetRoleCell(0);
        facing = g_pScene->GetRole(0)->GetDirection();
        TypePhrase();
    });
    // The console opens; the command is typed and sent; arrows, Esc and F4 follow; then Space
    // is held down and F1 closes the console under it, the Space still repeating after.
    {
        Fingers f;
        Tap(f, VK_F1, 0);
        Play(d, f, [&] { consoleOpened |= ConsoleOpen(); }, 5);
    }
    d.Do([] { hl::TypeText("/ShowFPS 1"); });
    {
        Fingers f;
        Held(f, VK_RETURN, 5, 20);
        Held(f, VK_DOWN, 30, 16);
        Held(f, VK_UP, 50, 16);
        Held(f, VK_LEFT, 70, 16);
        Held(f, VK_ESCAPE, 90, 16);
        Tap(f, VK_F4, 110);
        Held(f, VK_SPACE, 120, 40, " ");
        Tap(f, VK_F1, 140);
        Play(
            d, f,
            [&] {
                CScene& s = *g_pScene;
                menuUnderConsole += MenuState() != MENU_STATE_NONE;
                moved += s.GetRoleCell(0).x != at.x || s.GetRoleCell(0).y != at.y;
                turned += s.GetRole(0)->GetDirection() != facing;
            },
            40);
    }
    d.Do([&] {
        consoleClosed = !ConsoleOpen();
        fpsShown = g_bShowFPS != 0;
    });
    // Outside the console Space opens the save menu from here.
    d.Hold(VK_SPACE);
    d.Until([&] {
        if (!SaveMenuOpen() || g_GameMenu->GetSaveMenu()->GetList()->GetDialog()->GetState() != UIDS_OPEN) return false;
        stoneOpens = true;
        cursor = g_GameMenu->GetSaveMenu()->GetList()->GetCursor();
        return true;
    });
    d.Pause(300);
    // The console over the open save menu: arrows, Enter and Esc typed into it.
    {
        Fingers f;
        Tap(f, VK_F1, 0);
        Held(f, VK_DOWN, 10, 20);
        Held(f, VK_RETURN, 35, 20);
        Held(f, VK_ESCAPE, 60, 20);
        Held(f, VK_UP, 85, 20);
        Tap(f, VK_F1, 110);
        Play(
            d, f,
            [&] {
                consoleOverMenu |= ConsoleOpen();
                saveMenuLeft += !SaveMenuOpen();
                if (SaveMenuOpen()) cursorMoved += g_GameMenu->GetSaveMenu()->GetList()->GetCursor() != cursor;
            },
            30);
    }
    d.Hold(VK_ESCAPE);
    d.Until(Walking);
    d.Do([&] { walkingAgain = true; });
    // On the road down from the plaza, Down held as the console opens and let go while it
    // stands open: the leader stops with the step he was taking, the console open or closed.
    d.Walk({{33, 38}, {30, 38}, {30, 31}});
    d.Pause(300);
    {
        Fingers f;
        Held(f, VK_DOWN, 0, 6);
        Tap(f, VK_F1, 0);
        Tap(f, VK_F1, 40);
        Play(
            d, f,
            [&, start = uint64_t(0), settled = POINT{-1, -1}]() mutable {
                const uint64_t frame = hl::LoopFrames();
                if (start == 0) start = frame;
                const POINT c = g_pScene->GetRoleCell(0);
                if (frame < start + 11) return;
                if (settled.x < 0) settled = c;
                walkedAfter += c.x != settled.x || c.y != settled.y;
                if (frame > start + 44) flagsClear = !AnyKeyFlag() && !ConsoleOpen();
            },
            30);
    }
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 120000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    EXPECT_TRUE(consoleOpened);
    EXPECT_TRUE(consoleClosed) << "F1 did not close the console";
    EXPECT_TRUE(fpsShown) << "the console did not run the command";
    EXPECT_EQ(menuUnderConsole, 0) << "keys typed into the console opened a menu on the map";
    EXPECT_EQ(moved, 0) << "arrows typed into the console walked the leader";
    EXPECT_EQ(turned, 0) << "arrows typed into the console turned the leader";
    EXPECT_FALSE(SlotWritten(0)) << "F4 typed into the console quick-saved";
    EXPECT_TRUE(stoneOpens) << "Space outside the console opens no save menu";
    EXPECT_TRUE(consoleOverMenu);
    EXPECT_EQ(saveMenuLeft, 0) << "Enter or Esc typed into the console closed the save menu";
    EXPECT_EQ(cursorMoved, 0) << "arrows typed into the console moved the save menu's cursor";
    for (int slot = 1; slot <= 4; ++slot) EXPECT_FALSE(SlotWritten(slot)) << "the console's Enter saved into slot " << slot;
    EXPECT_TRUE(walkingAgain) << "Esc outside the console does not close the save menu";
    EXPECT_TRUE(flagsClear) << "a key let go under the console stays held for the game";
    EXPECT_EQ(walkedAfter, 0) << "the leader walks on after Down was let go under the console";
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The title's intro ends on Esc, whether it comes as a message or is found held when the
// title looks at the keyboard. Esc typed into the console over the intro, held with its
// repeats, clears the console's line and leaves the intro playing; outside the console
// Esc ends it.
TEST_F(HeldKeysRun, EscTypedIntoTheConsoleLeavesTheIntroPlaying) {
    int stateWhileTyped = -1, stateAfter = -1;
    bool consoleOpened = false;
    const uint64_t kEscDown = 1500, kEscUp = 3000;
    Timeline t;
    t.At(500, [] { TypePhrase(); });
    t.At(700, [] { hl::InjectKeyDown(VK_F1); });
    t.At(800, [] { hl::InjectKeyUp(VK_F1); });
    t.At(kEscDown, [] { hl::InjectKeyDown(VK_ESCAPE); });
    t.Every(60, [&] {
        const uint64_t now = hl::Now();
        consoleOpened |= ConsoleOpen();
        if (now > kEscDown + 400 && now < kEscUp) hl::InjectKeyDown(VK_ESCAPE, true);
    });
    t.At(kEscUp, [] { hl::InjectKeyUp(VK_ESCAPE); });
    t.At(3300, [] { hl::InjectKeyDown(VK_F1); });
    t.At(3400, [] { hl::InjectKeyUp(VK_F1); });
    t.At(4000, [&] { stateWhileTyped = g_pTitle != nullptr ? g_pTitle->GetState() : -2; });
    t.At(4200, [] { hl::InjectKeyDown(VK_ESCAPE); });
    t.At(4300, [] { hl::InjectKeyUp(VK_ESCAPE); });
    t.At(5500, [&] {
        stateAfter = g_pTitle != nullptr ? g_pTitle->GetState() : -2;
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });
    t.At(30000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    EXPECT_TRUE(consoleOpened);
    EXPECT_EQ(stateWhileTyped, CTitle::INTRO) << "Esc typed into the console ended the intro";
    EXPECT_EQ(stateAfter, CTitle::START_MENU) << "Esc outside the console does not end the intro";
}

// The boss battle begins with a key held down from before, its repeats running on: the
// lord's bubble stands, read, until the key is let go. Then Enter, pressed afresh, closes
// the bubble and is held on as the command menu opens for the first member: it chooses
// nothing, and the menu takes the next fresh Enter (攻击).
class HeldIntoBattleRun : public HeldKeysRun, public testing::WithParamInterface<int> {};

TEST_P(HeldIntoBattleRun, AKeyHeldIntoTheBattleNeitherClosesTheBubbleNorChooses) {
    const int vk = GetParam();
    constexpr int kLord = 4010, kLinFeng = 10, kSuYue = 20;
    int bubbleRead = 0, closedWhileHeld = 0, chosenWhileHeld = 0, menuFrames = 0, firstActor = -1, repeats = 0;
    bool bubbleStands = false, attackChosen = false, bubbleClosed = false;

    auto screen = [] { return static_cast<CCombatUI*>(g_pCombatUI); };
    auto bubbleUp = [&] {
        if (screen() == nullptr || screen()->GetSpeaker() != kLord) return false;
        return screen()->GetSpeech()->GetChosenBubble()->GetState() == UIDS_OPEN;
    };
    auto bubbleTyped = [&] {
        CTalkDialog* speech = screen()->GetSpeech();
        return bubbleUp() && speech->GetLength() > 0 && speech->GetIndex() >= speech->GetLength();
    };
    // A command taken: past the command list, or a line made for the turn.
    auto chosen = [&] {
        CCombatMenu* menu = screen() != nullptr ? screen()->GetMenu() : nullptr;
        if (menu == nullptr) return false;
        const int level = menu->GetLevel();
        return (level != COMBAT_LEVEL_NONE && level != COMBAT_COMMAND_LIST_ID) || menu->GetLine()[0] != 0;
    };
    auto menuStands = [&] {
        return g_pCombatScript != nullptr && g_pCombatScript->GetState() == COMBAT_STATE_WAITCMD &&
               screen()->GetMenu()->GetLevel() == COMBAT_COMMAND_LIST_ID && !screen()->GetMenu()->GetReply().IsActive();
    };

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Do([] { testsupport::Console("/Script EnterCombat(Boss)"); });
    // The key goes down as the battle begins and is held with its repeats until the lord's
    // words have stood written in the bubble for 60 frames.
    d.Until([&, key = HeldDown{vk}, readSince = uint64_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        if (!key.Step()) return false;
        repeats = key.repeats;
        if (bubbleRead > 0 && !bubbleUp()) ++closedWhileHeld;
        chosenWhileHeld += chosen();
        if (bubbleTyped()) {
            if (readSince == 0) readSince = frame;
            bubbleRead = static_cast<int>(frame - readSince) + 1;
        }
        if (readSince == 0 || frame < readSince + 60) return false;
        bubbleStands = bubbleUp();
        hl::InjectKeyUp(vk);
        return true;
    });
    d.Pause(200);
    // Enter afresh: it closes the bubble, and stays down, repeating, as the menu opens.
    d.Until([&, key = HeldDown{VK_RETURN}, openSince = uint64_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        if (!key.Step()) return false;
        if (g_pCombatUI == nullptr) return false;
        bubbleClosed |= !bubbleUp();
        chosenWhileHeld += chosen();
        if (!menuStands()) return false;
        if (openSince == 0) {
            openSince = frame;
            firstActor = g_pCombat->GetCurrent() != nullptr ? g_pCombat->GetCurrent()->GetId() : 0;
        }
        menuFrames = static_cast<int>(frame - openSince);
        if (menuFrames < 60) return false;
        hl::InjectKeyUp(VK_RETURN);
        return true;
    });
    d.Pause(200);
    d.Hold(VK_RETURN);
    d.Until([&] {
        attackChosen = screen() != nullptr && screen()->GetMenu()->GetLevel() == COMBAT_LEVEL_ATTACK_TARGET;
        return attackChosen;
    });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 90000);
    EXPECT_GT(repeats, 30) << "the key was not held on";
    EXPECT_GE(bubbleRead, 60) << "the lord's words never stood written in the bubble while the key was held";
    EXPECT_EQ(closedWhileHeld, 0) << "the held key closed the bubble";
    EXPECT_TRUE(bubbleStands);
    EXPECT_TRUE(bubbleClosed) << "a fresh Enter did not close the bubble";
    EXPECT_TRUE(firstActor == kLinFeng || firstActor == kSuYue) << firstActor;
    EXPECT_GE(menuFrames, 60);
    EXPECT_EQ(chosenWhileHeld, 0) << "a held key chose a command";
    EXPECT_TRUE(attackChosen) << "a fresh Enter does not choose 攻击";
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldIntoBattleRun, testing::Values(VK_RETURN, VK_ESCAPE, VK_SPACE),
                         [](const testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                                 case VK_RETURN: return std::string("Enter");
                                 case VK_ESCAPE: return std::string("Esc");
                                 default: return std::string("Space");
                             }
                         });

// ---------------------------------------------------------------- the battle's menus and console
// Keys in a battle act only on what stood open when they went down: a held Enter chooses
// once, and what its choice opened (the target pointer, the item or magic list) waits for a
// key pressed after it; quick taps all count. What is typed into the battle's own console
// (F2) stays with it.

namespace {

CCombatMenu* BattleMenu() {
    auto* screen = static_cast<CCombatUI*>(g_pCombatUI);
    return screen != nullptr ? screen->GetMenu() : nullptr;
}
int BattleLevel() { return BattleMenu() != nullptr ? BattleMenu()->GetLevel() : -1; }
std::string BattleLine() { return BattleMenu() != nullptr ? BattleMenu()->GetLine() : "no battle"; }
int StandingEnemies() {
    int n = 0;
    for (int i = 0; g_pCombatUI != nullptr && i < COMBAT_ENEMY_PICTURES; ++i)
        if (CCombatRole* e = g_pCombatUI->GetEnemyPic(i)) n += e->GetHP() > 0;
    return n;
}
// The command list stands open for a member and takes keys.
bool CommandListStands() {
    CCombatMenu* menu = BattleMenu();
    return menu != nullptr && g_pCombatScript != nullptr && g_pCombatScript->GetState() == COMBAT_STATE_WAITCMD &&
           menu->GetLevel() == COMBAT_COMMAND_LIST_ID && !menu->GetReply().IsActive() &&
           menu->GetCommandList()->GetDialog()->GetState() == UIDS_OPEN;
}

// The boss battle from the map; Enter pressed on the lord's words while they stand, until the
// command list stands open for the first member.
void ToTheBossCommandList(Driver& d) {
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Do([] { testsupport::Console("/Script EnterCombat(Boss)"); });
    d.Until([last = uint64_t(0)]() mutable {
        if (CommandListStands()) return true;
        auto* screen = static_cast<CCombatUI*>(g_pCombatUI);
        const bool bubble = screen != nullptr && screen->GetSpeaker() != 0 &&
                            screen->GetSpeech()->GetChosenBubble()->GetState() == UIDS_OPEN;
        if (bubble && hl::Now() >= last + 300) {
            hl::PressKey(VK_RETURN);
            last = hl::Now();
        }
        return false;
    });
    d.Pause(200);
}

constexpr int kAnyLevel = -2;
// A stretch of a person's fingers in the battle, and where the command menu stands after it.
struct BattleStretch {
    const char* what;
    std::function<void(Fingers&)> fingers;
    int level;         // the menu's level when the stretch is over (kAnyLevel: not looked at)
    const char* line;  // the command line made by then: its start, or "" for none
};

}  // namespace

// Enter held for a little over a second (past the repeat delay) on 攻击, 物品 and 法术 opens
// the pointer or the list and nothing more; held on an item or a magic in the list it opens
// the pointer and neither uses nor casts. Enter tapped afresh on the pointer casts, and
// quick taps all count: two taps a few frames apart attack, and two taps before one frame
// as well.
TEST_F(HeldKeysRun, AHeldEnterActsOnlyOnTheListItWentDownOn) {
    const std::vector<BattleStretch> stretches = {
        {"Enter held on 攻击", [](Fingers& f) { Held(f, VK_RETURN, 0, 70); }, COMBAT_LEVEL_ATTACK_TARGET, ""},
        {"Esc back to the commands", [](Fingers& f) { Tap(f, VK_ESCAPE, 0); }, COMBAT_COMMAND_LIST_ID, ""},
        {"Down, Enter held on 物品",
         [](Fingers& f) {
             Tap(f, VK_DOWN, 0);
             Held(f, VK_RETURN, 10, 70);
         },
         COMBAT_ITEM_LIST_ID, ""},
        {"Enter held on the item", [](Fingers& f) { Held(f, VK_RETURN, 0, 70); },
         COMBAT_LEVEL_ITEM_TARGET, ""},
        {"Esc to the items, Esc to the commands",
         [](Fingers& f) {
             Tap(f, VK_ESCAPE, 0);
             Tap(f, VK_ESCAPE, 10);
         },
         COMBAT_COMMAND_LIST_ID, ""},
        {"Down, Enter held on 法术",
         [](Fingers& f) {
             Tap(f, VK_DOWN, 0);
             Held(f, VK_RETURN, 10, 70);
         },
         COMBAT_ITEM_LIST_ID, ""},
        {"Enter held on the magic", [](Fingers& f) { Held(f, VK_RETURN, 0, 70); },
         COMBAT_LEVEL_ATTACK_TARGET, ""},
        {"Enter tapped on the pointer", [](Fingers& f) { Tap(f, VK_RETURN, 0); }, kAnyLevel, "Magic("},
    };
    // Where the menu stands after each stretch: its level and the line made.
    std::vector<std::pair<int, std::string>> after(stretches.size(), {-1, "not played"});
    std::string afterTaps = "not played", afterOneFrameTaps = "not played";

    Driver d;
    d.Until(Walking);
    ToTheBossCommandList(d);
    for (size_t i = 0; i < stretches.size(); ++i) {
        Fingers f;
        stretches[i].fingers(f);
        Play(d, f, nullptr, 40);
        d.Do([&, i] { after[i] = {BattleLevel(), BattleLine()}; });
    }
    // The next member's command list: two taps a few frames apart attack.
    d.Until(CommandListStands);
    d.Pause(200);
    {
        Fingers f;
        Tap(f, VK_RETURN, 0);
        Tap(f, VK_RETURN, 6);
        Play(d, f, nullptr, 10);
    }
    d.Do([&] { afterTaps = BattleLine(); });
    // And the next: two taps before one frame comes.
    d.Until(CommandListStands);
    d.Pause(200);
    {
        Fingers f;
        Held(f, VK_RETURN, 0, 0);
        Held(f, VK_RETURN, 0, 0);
        Play(d, f, nullptr, 10);
    }
    d.Do([&] { afterOneFrameTaps = BattleLine(); });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 150000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    for (size_t i = 0; i < stretches.size(); ++i) {
        const BattleStretch& s = stretches[i];
        if (s.level != kAnyLevel) {
            EXPECT_EQ(after[i].first, s.level) << s.what;
        }
        if (s.line[0] == 0) {
            EXPECT_EQ(after[i].second, "") << s.what;
        } else {
            EXPECT_EQ(after[i].second.rfind(s.line, 0), 0u) << s.what << ": " << after[i].second;
        }
    }
    EXPECT_EQ(afterTaps.rfind("Attack(", 0), 0u) << "two quick taps: " << afterTaps;
    EXPECT_EQ(afterOneFrameTaps.rfind("Attack(", 0), 0u) << "two taps before one frame: " << afterOneFrameTaps;
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The battle's console (F2) over the command list: a line typed there (the lord's bandits
// called in) and run with a held Enter, Down and Up held, and an Enter held on as F2 closes the console under it choose
// nothing and move no cursor; the console ran the line. Over the attack pointer Right, Left,
// Esc and Enter held there move, leave and choose nothing. Outside the console quick taps all
// count: Esc leaves the pointer, Down, Down, Up and Enter open the item list.
TEST_F(HeldKeysRun, WhatIsTypedIntoTheBattleConsoleStaysWithIt) {
    int listLeft = 0, cursorMoved = 0, pointerLeft = 0, pointerMoved = 0;
    bool consoleOverList = false, consoleOverPointer = false, consoleClosed = false, consoleRan = false;
    bool onPointer = false, lineRun = false;
    int target = -1, levelAfterTaps = -1, cursorAfterTaps = -1;
    std::string lineOverList = "not played", lineOverPointer = "not played";

    Driver d;
    d.Until(Walking);
    d.Do([] { TypePhrase(); });
    ToTheBossCommandList(d);
    {
        Fingers f;
        Tap(f, VK_F2, 0);
        Play(d, f, [&] { consoleOverList |= SCRIPTCONSOLE_IsVisible(); }, 5);
    }
    // The lord's two bandits called in from the console, so that the pointer has places to go.
    d.Do([] { hl::TypeText("AddEnemy(302,302)"); });
    {
        Fingers f;
        Held(f, VK_RETURN, 5, 70);
        Held(f, VK_DOWN, 80, 30);
        Held(f, VK_UP, 115, 30);
        Held(f, VK_RETURN, 150, 60);
        Tap(f, VK_F2, 170);
        Play(
            d, f,
            [&] {
                lineRun |= std::string(g_ScriptConsole.GetLastLine()) == "D:\\>AddEnemy(302,302)";
                listLeft += BattleLevel() != COMBAT_COMMAND_LIST_ID;
                if (BattleMenu() != nullptr) cursorMoved += BattleMenu()->GetCommandList()->GetCursor() != 0;
            },
            40);
    }
    d.Do([&] {
        consoleClosed = !SCRIPTCONSOLE_IsVisible();
        consoleRan = lineRun && StandingEnemies() == 3;
        lineOverList = BattleLine();
    });
    // Enter outside the console: 攻击.
    {
        Fingers f;
        Tap(f, VK_RETURN, 0);
        Play(d, f, nullptr, 20);
    }
    d.Do([&] {
        onPointer = BattleLevel() == COMBAT_LEVEL_ATTACK_TARGET;
        target = BattleMenu() != nullptr ? BattleMenu()->GetTarget() : -1;
    });
    {
        Fingers f;
        Tap(f, VK_F2, 0);
        Held(f, VK_RIGHT, 10, 30);
        Held(f, VK_LEFT, 45, 30);
        Held(f, VK_ESCAPE, 80, 30);
        Held(f, VK_RETURN, 115, 30);
        Tap(f, VK_F2, 150);
        Play(
            d, f,
            [&] {
                consoleOverPointer |= SCRIPTCONSOLE_IsVisible();
                pointerLeft += BattleLevel() != COMBAT_LEVEL_ATTACK_TARGET;
                if (BattleMenu() != nullptr) pointerMoved += BattleMenu()->GetTarget() != target;
            },
            40);
    }
    d.Do([&] { lineOverPointer = BattleLine(); });
    {
        Fingers f;
        Tap(f, VK_ESCAPE, 0);
        Tap(f, VK_DOWN, 6);
        Tap(f, VK_DOWN, 12);
        Tap(f, VK_UP, 18);
        Tap(f, VK_RETURN, 24);
        Play(d, f, nullptr, 60);
    }
    d.Do([&] {
        levelAfterTaps = BattleLevel();
        if (BattleMenu() != nullptr) cursorAfterTaps = BattleMenu()->GetCommandList()->GetCursor();
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });

    const bool played = testsupport::PlayNewGame(d, 120000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    EXPECT_TRUE(consoleOverList) << "F2 did not show the battle's console";
    EXPECT_TRUE(consoleRan) << "the console did not run the line";
    EXPECT_TRUE(consoleClosed) << "F2 did not hide the battle's console";
    EXPECT_EQ(listLeft, 0) << "Enter typed into the console chose a command";
    EXPECT_EQ(cursorMoved, 0) << "arrows typed into the console moved the command list's cursor";
    EXPECT_EQ(lineOverList, "");
    EXPECT_TRUE(onPointer) << "Enter outside the console does not choose 攻击";
    EXPECT_TRUE(consoleOverPointer);
    EXPECT_EQ(pointerLeft, 0) << "Esc or Enter typed into the console left the pointer";
    EXPECT_EQ(pointerMoved, 0) << "arrows typed into the console moved the pointer";
    EXPECT_EQ(lineOverPointer, "") << "Enter typed into the console attacked";
    EXPECT_EQ(levelAfterTaps, COMBAT_ITEM_LIST_ID) << "quick taps outside the console were lost";
    EXPECT_EQ(cursorAfterTaps, 1);
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// ---------------------------------------------------------------- a talk, the world map

namespace {

// The scene's dialogue box begins to open: true once on the frame it starts.
struct BoxOpening {
    bool was = false;
    bool Look() {
        const CDialog& box = g_pScene->GetDialog();
        const bool opening = box.IsVisible() && box.GetState() == CDialog::OPENING;
        const bool begun = opening && !was;
        was = opening;
        return begun;
    }
};
bool BoxGone() { return !g_pScene->GetDialog().IsVisible(); }
bool Free() { return Walking() && BoxGone(); }

}  // namespace

// Space held about 3 s at the elder: its repeats read his talk on to its end, and the talk
// does not start again while the key stays down, nor does any box open. Let go and pressed
// again between two frames, Space is pressed afresh: the talk starts again, and again its
// repeats start none after its end. Quick taps each count: one starts the talk on the map's
// first free frame, the next closes the page it finds read.
TEST_F(HeldKeysRun, ATalkThatEndedUnderAHeldSpaceStartsAgainOnlyOnAFreshPress) {
    int boxesAfterTheTalk = 0, boxesForTwoPresses = 0, tapsStarting = 0, tapsClosing = 0;
    bool talkRead = false, freeAfterHold = false;

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Walk({{30, 30}, {30, 17}, {31, 17}});
    d.Hold(VK_UP);  // the elder stands above: the leader turns to him
    d.Pause(300);
    {
        Fingers f;
        Held(f, VK_SPACE, 0, 100, " ");
        Play(
            d, f,
            [&, box = BoxOpening{}]() mutable {
                const bool opened = box.Look();
                if (road::Flag("ElderMet") == 1) boxesAfterTheTalk += opened;
            },
            30);
    }
    d.Do([&] {
        talkRead = road::Flag("ElderMet") == 1;
        freeAfterHold = Free();
    });
    {
        Fingers f;
        Held(f, VK_SPACE, 0, 60, " ");
        Held(f, VK_SPACE, 60, 60, " ");  // its key-up and this key-down come between two frames
        Play(d, f, [&, box = BoxOpening{}]() mutable { boxesForTwoPresses += box.Look(); }, 30);
    }
    // Three rounds of two taps: one as soon as the map is free, one once the page is read.
    d.Until([&, box = BoxOpening{}, round = 0, tapped = false, starting = false, upAt = uint64_t(0),
             waited = uint64_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        const bool opened = box.Look();
        const CDialog& dialog = g_pScene->GetDialog();
        if (upAt != 0 && frame >= upAt) {
            hl::InjectKeyUp(VK_SPACE);
            upAt = 0;
        }
        if (tapped) {
            // A tap takes effect within a few frames or not at all.
            if (starting && opened) ++tapsStarting, tapped = false;
            if (!starting && dialog.GetState() == CDialog::CLOSING) ++tapsClosing, tapped = false;
            if (frame > waited + 10) tapped = false;
            return false;
        }
        if (upAt != 0) return false;
        const bool read = dialog.IsVisible() && dialog.GetState() == CDialog::SHOWING &&
                          dialog.GetSubState() == CDialog::PAGE_COMPLETE;
        if (Free() && round == 3) return true;
        if (!(Free() || read)) return false;
        starting = !read;
        round += starting;
        hl::InjectKeyDown(VK_SPACE);
        hl::InjectText(" ");
        upAt = frame + 3;
        waited = frame;
        tapped = true;
        return false;
    });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 120000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    EXPECT_TRUE(talkRead) << "the held Space did not read the elder's talk to its end";
    EXPECT_TRUE(freeAfterHold) << "the talk was still on when Space was let go";
    EXPECT_EQ(boxesAfterTheTalk, 0) << "the held Space started the ended talk again";
    EXPECT_EQ(boxesForTwoPresses, 2) << "two presses, each held past the talk's end";
    EXPECT_EQ(tapsStarting, 3) << "a quick tap on the free map did not start the talk";
    EXPECT_EQ(tapsClosing, 3) << "quick taps on read pages, each closing one";
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// On the world map Up held past the repeat delay speeds the cursor up; F1 opens the console
// while it is held, and it is let go under the open console, or after F1 closed the console
// again (the key still the console's): either way the map hears it let go and ends the
// speed-up, so the quick taps of Down that follow step at the slow pace, each tap a move.
TEST_F(HeldKeysRun, AnArrowLetGoUnderTheConsoleEndsTheWorldMapsSpeedUp) {
    const struct {
        const char* name;
        uint64_t upAt, closeAt;  // frames after Up went down
    } kRounds[] = {{"let go under the open console", 30, 45}, {"let go after the console closed", 45, 30}};
    constexpr size_t kTaps = 3;
    struct Seen {
        int stepWhenHeld = 0, countAfter = -1;
        bool consoleOpened = false, consoleClosed = false;
        std::vector<int> tapMoves, tapSteps;
    };
    Seen seen[std::size(kRounds)];
    auto map = [] { return g_pScene->GetWorldMap(); };

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    // South from the square until the world map opens.
    d.Until([key = HeldDown{VK_DOWN}]() mutable {
        key.Step();
        if (!road::OnWorldMap()) return false;
        hl::InjectKeyUp(VK_DOWN);
        return true;
    });
    d.Pause(1000);
    for (size_t r = 0; r < std::size(kRounds); ++r) {
        Seen& s = seen[r];
        // Off the places, low on the map: Up has room to speed up.
        d.Do([&map] { map()->SetCursor(40, 460); });
        d.Pause(200);
        d.Do(TypePhrase);
        {
            Fingers f;
            Held(f, VK_UP, 0, kRounds[r].upAt);
            Tap(f, VK_F1, 20);
            Tap(f, VK_F1, kRounds[r].closeAt);
            Play(
                d, f,
                [&, start = uint64_t(0)]() mutable {
                    const uint64_t frame = hl::LoopFrames();
                    if (start == 0) start = frame;
                    if (frame == start + 19) s.stepWhenHeld = map()->GetStep();
                    s.consoleOpened |= ConsoleOpen();
                },
                15);
        }
        d.Do([&] {
            s.consoleClosed = !ConsoleOpen();
            s.countAfter = map()->GetStepCount();
        });
        for (size_t t = 0; t < kTaps; ++t) {
            d.Do([&] {
                s.tapMoves.push_back(map()->GetCursor().y);
                s.tapSteps.push_back(0);
            });
            Fingers f;
            Tap(f, VK_DOWN, 0);
            // The step while the tap is down: what its next move takes.
            Play(
                d, f,
                [&, start = uint64_t(0)]() mutable {
                    const uint64_t frame = hl::LoopFrames();
                    if (start == 0) start = frame;
                    if (frame == start + 2) s.tapSteps.back() = map()->GetStep();
                },
                10);
            d.Do([&] { s.tapMoves.back() = map()->GetCursor().y - s.tapMoves.back(); });
        }
    }
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 120000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    for (size_t r = 0; r < std::size(kRounds); ++r) {
        SCOPED_TRACE(kRounds[r].name);
        const Seen& s = seen[r];
        EXPECT_TRUE(s.consoleOpened);
        EXPECT_TRUE(s.consoleClosed);
        EXPECT_GE(s.stepWhenHeld, 7) << "the held arrow did not speed the cursor up";
        EXPECT_EQ(s.countAfter, 1) << "the world map did not hear the arrow let go";
        ASSERT_EQ(s.tapMoves.size(), kTaps);
        for (size_t t = 0; t < kTaps; ++t) {
            EXPECT_GT(s.tapMoves[t], 0) << "tap " << t << " was lost";
            EXPECT_EQ(s.tapSteps[t], 4) << "tap " << t << " moves at the held arrow's pace";
        }
    }
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// ---------------------------------------------------------------- the menus' lists
// A key held on an entry that opens something (a list, a page, the panels to choose a member
// on, the question) acts there once: the repeats wait for a key pressed after it, in the
// system menu, the shops, the inn and the start menu. A held Esc goes back through what stood
// open before it went down, and the map it reaches opens no menu again; a held Enter in a
// shop's list buys again. Quick taps all count.

namespace {

constexpr int kMenuRice = 80101;

CSystemMenu* SysMenu() { return g_GameMenu->GetSystemMenu(); }
// Where the keys are: the map, or the menu and the id of its list that has them ("…" while a
// list opens or closes).
std::string KeysAt() {
    auto at = [](const char* menu, CMenuBase* m) {
        return std::string(menu) + " " + std::to_string(m->GetLastID()) + (m->GetReply().IsActive() ? "…" : "");
    };
    switch (MenuState()) {
        case MENU_STATE_NONE: return Walking() ? "map" : "no menu";
        case MENU_STATE_SYSTEM: return at("system", SysMenu());
        case MENU_STATE_FOOD_SHOP:
        case MENU_STATE_WEAPON_SHOP: return at("shop", g_GameMenu->GetSaleMenu());
        case MENU_STATE_HOTEL: return at("inn", g_GameMenu->GetHotelMenu());
        case MENU_STATE_START_OR_SAVE:
            if (g_GameMenu->GetStartMenu() != nullptr) return at("start", g_GameMenu->GetStartMenu());
            return "save stone row " + std::to_string(g_GameMenu->GetSaveMenu()->GetList()->GetCursor());
        default: return "menu state " + std::to_string(MenuState());
    }
}
std::string Id(int id) { return std::to_string(id); }
std::string Rice() { return "rice " + std::to_string(testsupport::Party().CountItem(kMenuRice)); }
// Esc opens the menu only on a map that no screen change is drawing over.
bool EscOpens() { return Walking() && !g_pScene->GetSwitch().IsRunning(); }
bool StartMenuTakesKeys() {
    CStartMenu* menu = g_GameMenu->GetStartMenu();
    return menu != nullptr && menu->GetLastID() == START_LIST_ID && !menu->GetReply().IsActive();
}

struct MenuStretch {
    const char* what;
    std::function<void(Driver&)> before;  // the way to where the fingers begin (may be null)
    std::function<void(Fingers&)> fingers;
    std::function<std::string()> look;  // where the keys are after the stretch, and what it changed
    std::string want;
};

}  // namespace

TEST_F(HeldKeysRun, AKeyHeldOnAMenuEntryActsOnlyOnTheListItWentDownOn) {
    const auto held = [](int vk) { return [vk](Fingers& f) { Held(f, vk, 0, 70); }; };
    const auto taps = [](std::vector<int> keys, int heldLast = 0) {
        return [keys, heldLast](Fingers& f) {
            uint64_t at = 0;
            for (size_t i = 0; i < keys.size(); ++i, at += 10) {
                if (heldLast != 0 && i + 1 == keys.size())
                    Held(f, keys[i], at, 70);
                else
                    Tap(f, keys[i], at);
            }
        };
    };
    const auto look = [](std::function<std::string()> more = nullptr) {
        return [more] { return KeysAt() + (more ? " " + more() : ""); };
    };
    const auto want = [](const char* menu, int id, std::string more = "") {
        return std::string(menu) + " " + Id(id) + (more.empty() ? "" : " " + more);
    };
    const auto choice = [] { return "choice " + std::to_string(SysMenu()->GetChoice(0)); };
    const auto weapon = [] { return "weapon " + std::to_string(testsupport::Party().GetMember(0)->GetEquip(0).Item.nID); };
    const auto slot1 = [] { return std::string(SlotWritten(1) ? "slot 1 written" : "slot 1 empty"); };
    const auto game = [] { return std::string(g_GameState->GetState() == CGameState::TITLE ? "title" : "game"); };
    const int kEnter = VK_RETURN, kEsc = VK_ESCAPE, kDown = VK_DOWN;

    const std::vector<MenuStretch> stretches = {
        // The save stone, which Space opens while an arrow is still held from walking up to it.
        {"Down held as Space opens the save stone", [](Driver& d) { d.Walk(kToTheStone); },
         [](Fingers& f) {
             Held(f, VK_DOWN, 0, 70);
             Tap(f, VK_SPACE, 4);
         },
         look(), "save stone row 0"},
        {"Down tapped, Esc", nullptr, taps({kDown, kEsc}), look(), "map"},
        // The system menu.
        {"Esc held on the map",
         [](Driver& d) {
             d.Walk({{33, 38}, {30, 38}, {30, 30}});
             d.Until(EscOpens);
         },
         held(kEsc), look(), want("system", SYS_MAIN_LIST_ID)},
        {"Enter held on 状态", nullptr, held(kEnter), look(), want("system", SYS_PANELS_ID)},
        {"Esc back to the list", nullptr, taps({kEsc}), look(), want("system", SYS_MAIN_LIST_ID)},
        {"Enter held on 食物", nullptr, taps({kDown, kDown, kDown, kDown, kEnter}, 1), look(Rice),
         want("system", SYS_ITEM_PAGE_ID, "rice 2")},
        {"Enter held on 大米", nullptr, held(kEnter), look(Rice), want("system", SYS_PANELS_ID, "rice 2")},
        {"Esc to the food, Esc to the list", nullptr, taps({kEsc, kEsc}), look(Rice),
         want("system", SYS_MAIN_LIST_ID, "rice 2")},
        {"Enter held on 烹饪", nullptr, taps({kDown, kDown, kDown, kDown, kEnter}, 1), look(),
         want("system", SYS_RECIPE_PAGE_ID)},
        {"Enter held on the mixing row", nullptr, held(kEnter), look(), want("system", SYS_MIX_PAGE_ID)},
        {"Enter held on the first ingredient", nullptr, held(kEnter), look(choice),
         want("system", SYS_ITEM_PAGE_ID, "choice " + std::to_string(FOOD_NO_CHOICE))},
        {"Esc held back through the pages, out of the menu", nullptr, held(kEsc), look(), "map"},
        {"Esc tapped on the map", [](Driver& d) { d.Until(EscOpens); }, taps({kEsc}), look(),
         want("system", SYS_MAIN_LIST_ID)},
        {"Enter held on 装备", nullptr, taps({kDown, kEnter}, 1), look(), want("system", SYS_PANELS_ID)},
        {"Enter tapped on the hero", nullptr, taps({kEnter}), look(weapon),
         want("system", SYS_EQUIP_PAGE_ID, "weapon 0")},
        {"Enter held on the weapon slot", nullptr, held(kEnter), look(weapon),
         want("system", SYS_ITEM_PAGE_ID, "weapon 0")},
        {"Esc to the slots, the panels, the list", nullptr, taps({kEsc, kEsc, kEsc}), look(),
         want("system", SYS_MAIN_LIST_ID)},
        {"Up, two quick taps on 状态", nullptr,
         [](Fingers& f) {
             Tap(f, VK_UP, 0);
             Tap(f, VK_RETURN, 10);
             Tap(f, VK_RETURN, 16);
         },
         look(), want("system", SYS_STATUS_PAGE_ID)},
        {"Esc to the panels, Esc to the list", nullptr, taps({kEsc, kEsc}), look(), want("system", SYS_MAIN_LIST_ID)},
        {"two taps on 状态 before one frame", nullptr,
         [](Fingers& f) {
             Held(f, VK_RETURN, 0, 0);
             Held(f, VK_RETURN, 0, 0);
         },
         look(), want("system", SYS_STATUS_PAGE_ID)},
        {"Esc held back to the map", nullptr, held(kEsc), look(), "map"},
        // The grocer: buying, and the held Enter that buys again in the list it went down on.
        {"Enter held on 买",
         [](Driver& d) {
             d.Walk({{30, 30}, {26, 30}, {26, 34}, {34, 34}, {34, 33}, {35, 33}, {35, 34}});
             d.Key(VK_SPACE);
             d.Until([] { return KeysAt() == "shop " + Id(SALE_FUNC_LIST_ID); });
         },
         held(kEnter), look(Rice), want("shop", SALE_ITEM_LIST_ID, "rice 2")},
        {"Enter held on 大米 buys again", nullptr, held(kEnter), look([] {
             return std::string(testsupport::Party().CountItem(kMenuRice) > 3 ? "rice bought again" : Rice());
         }),
         want("shop", SALE_ITEM_LIST_ID, "rice bought again")},
        {"Esc to the functions, Esc out", nullptr, taps({kEsc, kEsc}), look(), "map"},
        // The inn: the save page.
        {"Enter held on 存档",
         [](Driver& d) {
             d.Walk({{36, 34}, {36, 38}, {35, 38}});
             d.Key(VK_SPACE);
             d.SpaceThrough([] { return KeysAt() == "inn " + Id(HOTEL_LIST_ID); });
         },
         taps({kDown, kEnter}, 1), look(slot1), want("inn", SAVE_LIST_ID, "slot 1 empty")},
        {"Enter tapped on slot 1", nullptr, taps({kEnter}), look(slot1), want("inn", HOTEL_LIST_ID, "slot 1 written")},
        // The start menu: the load list.
        {"Enter held on 读取",
         [](Driver& d) {
             d.Key(VK_DOWN);
             d.Key(VK_RETURN);
             d.SpaceThrough(Walking);
             d.Until(EscOpens);
             d.Key(VK_ESCAPE);
             d.Until([] { return KeysAt() == "system " + Id(SYS_MAIN_LIST_ID); });
             for (int i = 0; i < 7; ++i) d.Key(VK_DOWN);
             d.Key(VK_RETURN);
             d.Until([] { return KeysAt() == "system " + Id(SYS_QUESTION_ID); });
             d.Pause(300);
             d.Key(VK_RETURN);
             d.Until(StartMenuTakesKeys);
             d.Pause(300);
         },
         taps({kDown, kEnter}, 1), look(game), want("start", SAVE_LIST_ID, "title")},
        {"Esc back to the start list", nullptr, taps({kEsc}), look(game), want("start", START_LIST_ID, "title")},
    };
    std::vector<std::string> after(stretches.size(), "not played");

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    for (size_t i = 0; i < stretches.size(); ++i) {
        if (stretches[i].before) stretches[i].before(d);
        Fingers f;
        stretches[i].fingers(f);
        Play(d, f, nullptr, 40);
        d.Do([&, i] { after[i] = stretches[i].look(); });
    }
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 240000);
    EXPECT_TRUE(played) << "stopped at step " << d.Reached();
    for (size_t i = 0; i < stretches.size(); ++i) EXPECT_EQ(after[i], stretches[i].want) << stretches[i].what;
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The menu manager: menu keys from the held-key flags, the menu state and its messages,
// menus finishing (and being deleted during their own WM_MENU_FINISHED), the stand-alone
// save menu and credits.
#include <gtest/gtest.h>

#include "menu/startmenu.h"
#include "menu/workgroupmenu.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

// Drives the menu manager with key presses and frames, and checks the messages that come out and
// the menus that remain. Held-key flags turn into WM_GAME_KEY messages during a frame, while Esc
// is sent as soon as it is pressed. A menu that ends reports WM_MENU_FINISHED with its state and
// result; by then the manager no longer holds it and the state is back to none. State changes are
// posted, so a test has to pump messages before it can see their command.
class GameMenuTest : public MenuTest {};

// Returns the menu keys recorded since the last call. It empties the whole record, other messages
// included, so each check sees only what came after the one before.
std::vector<WPARAM> KeysSeen() {
    std::vector<WPARAM> keys;
    for (const Sent& s : Seen())
        if (s.msg == WM_GAME_KEY) keys.push_back(s.wParam);
    Seen().clear();
    return keys;
}

}  // namespace

TEST_F(GameMenuTest, ConstructionSetsThePackAndTheCombatResult) {
    EXPECT_EQ(g_GameMenu->GetCombatResult(), 1);
    EXPECT_STREQ(CUISurface::GetPackFile(), MENU_PICTURE_PACK);
    EXPECT_TRUE(g_MenuBackground.IsCreated());
    EXPECT_NE(g_MenuMedia, nullptr);
    EXPECT_NE(g_MenuSound, nullptr);
    delete g_GameMenu;
    // The deleted manager must not be reached through the global again. The checks below show that
    // its destructor clears the pack file, the background and both media pointers.
    g_GameMenu = nullptr;
    EXPECT_STREQ(CUISurface::GetPackFile(), "");
    EXPECT_FALSE(g_MenuBackground.IsCreated());
    EXPECT_EQ(g_MenuMedia, nullptr);
    EXPECT_EQ(g_MenuSound, nullptr);
}

TEST_F(GameMenuTest, HeldKeysBecomeMenuKeysInOrderAndAreCleared) {
    // All flags are set at once, so the order of the messages comes from the manager: Enter, Left,
    // Right, Up, Down.
    g_KeyEnter = g_KeyEsc = g_KeySpace = g_KeyLeft = g_KeyUp = g_KeyRight = g_KeyDown = 1;
    Frame();
    // Esc was sent by the window procedure when it was pressed: the flag is only cleared.
    EXPECT_EQ(KeysSeen(), (std::vector<WPARAM>{GAMEKEY_ENTER, GAMEKEY_LEFT, GAMEKEY_RIGHT, GAMEKEY_UP, GAMEKEY_DOWN}));
    EXPECT_EQ(g_KeyEnter + g_KeyEsc + g_KeyLeft + g_KeyUp + g_KeyRight + g_KeyDown, 0);
    EXPECT_EQ(g_KeySpace, 1) << "Space is no menu key";

    Frame();
    EXPECT_TRUE(KeysSeen().empty()) << "no key held, no menu key";
}

TEST_F(GameMenuTest, OneEscPressReachesTheMenuOnce) {
    Press(GAMEKEY_ESC);
    EXPECT_EQ(KeysSeen(), (std::vector<WPARAM>{GAMEKEY_ESC}));
    EXPECT_EQ(g_KeyEsc, 0);
    // Enter and Esc in one frame: Esc at once from the window procedure, Enter with the frame.
    g_KeyEnter = 1;
    Press(GAMEKEY_ESC);
    EXPECT_EQ(KeysSeen(), (std::vector<WPARAM>{GAMEKEY_ESC, GAMEKEY_ENTER}));
}

TEST_F(GameMenuTest, StateChangesPostTheirCommand) {
    // Drops commands recorded during setup, so that the comparison below sees this change alone.
    commands().clear();
    g_MenuStatus.SetState(MENU_STATE_HOTEL, nullptr);
    Pump();
    EXPECT_EQ(g_MenuStatus.GetPrevState(), MENU_STATE_NONE);
    EXPECT_EQ(commands(), (std::vector<Sent>{{WM_COMMAND, MENU_STATE_CHANGED, MENU_STATE_HOTEL}}));

    // Other change kinds are refused with an assertion.
    g_MenuStatus.SetChangeKind(1234);
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    plat::headless::ClearMessageBoxes();
    // The refused value was not stored; the earlier change kind is still in force.
    EXPECT_EQ(g_MenuStatus.GetChangeKind(), MENU_STATE_CHANGED);
    // Goes back to no menu and pumps, so the command posted by this change is delivered before the
    // test ends.
    g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
    Pump();
}

TEST_F(GameMenuTest, StartMenuFinishingIsDeletedDuringItsOwnSend) {
    g_GameMenu->OpenStartMenu();
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_START_OR_SAVE);
    Frame(3);
    // After three frames the start list has the keys; Enter then picks its first entry, the new
    // game.
    ASSERT_EQ(g_GameMenu->GetStartMenu()->GetLastID(), START_LIST_ID);
    Press(GAMEKEY_ENTER);
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_NEW_GAME}}));
    EXPECT_EQ(g_GameMenu->GetStartMenu(), nullptr);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    // Keys after the end reach no menu; the background is drawn.
    Press(GAMEKEY_DOWN);
    Press(GAMEKEY_ENTER);
    EXPECT_TRUE(TakeFinished().empty());
}

TEST_F(GameMenuTest, StandAloneSaveMenuFinishesWithTheSlotOrNothing) {
    struct Case {
        std::vector<int> keys;
        LPARAM result;
    };
    // The cursor stops at both ends instead of wrapping: four Downs stay on the fourth slot,
    // SAVE_1 + 3, and a second Up from slot 2 stays on the first. Esc gives no slot, wherever the
    // cursor is.
    const Case cases[] = {
        {{GAMEKEY_ENTER}, MENU_RESULT_SAVE_1},
        {{GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER}, MENU_RESULT_SAVE_1 + 2},
        {{GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_DOWN, GAMEKEY_ENTER}, MENU_RESULT_SAVE_1 + 3},
        {{GAMEKEY_DOWN, GAMEKEY_UP, GAMEKEY_UP, GAMEKEY_ENTER}, MENU_RESULT_SAVE_1},
        {{GAMEKEY_DOWN, GAMEKEY_ESC}, MENU_RESULT_NONE},
    };
    for (const Case& c : cases) {
        // Each case opens a new menu, because the one before was removed when it finished.
        g_GameMenu->OpenSaveMenu();
        ASSERT_NE(g_GameMenu->GetSaveMenu(), nullptr);
        Frame(2);
        for (int key : c.keys) Press(key);
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, c.result}}));
        EXPECT_EQ(g_GameMenu->GetSaveMenu(), nullptr);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    }
}

TEST_F(GameMenuTest, StandAloneCreditsLeaveOnEsc) {
    g_GameMenu->OpenCreditMenu();
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_CREDITS);
    Frame(2);
    EXPECT_EQ(g_GameMenu->GetCreditMenu()->GetDialog()->GetState(), UIDS_OPEN);
    Press(GAMEKEY_ENTER);
    Press(GAMEKEY_DOWN);
    // Enter and Down do not end the credits; Esc does.
    EXPECT_TRUE(TakeFinished().empty());
    Press(GAMEKEY_ESC);
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_CREDITS, MENU_RESULT_NONE}}));
    EXPECT_EQ(g_GameMenu->GetCreditMenu(), nullptr);
    EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
}

TEST_F(GameMenuTest, ReleaseWithMenusOpenLeavesNothingBehind) {
    g_GameMenu->OpenStartMenu();
    Frame(3);
    Press(GAMEKEY_DOWN);
    Press(GAMEKEY_DOWN);
    Press(GAMEKEY_ENTER);  // the credits inside the start menu
    g_GameMenu->Release();
    EXPECT_EQ(g_GameMenu->GetStartMenu(), nullptr);
    // A second Release, with no menu left, has to do no harm.
    g_GameMenu->Release();
    // Sets the state to none explicitly and pumps, so that no posted command is left waiting.
    g_MenuStatus.SetState(MENU_STATE_NONE, nullptr);
    Pump();
}

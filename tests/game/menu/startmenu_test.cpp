// The start menu: what each item finishes with, with and without the marker file, the
// load list and the credits as sub-screens, and keys ignored while a list opens or closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/dsapi.h"
#include "menu/startmenu.h"
#include "menu/workgroupmenu.h"
#include "menu_fixture.h"

using namespace menutest;

namespace {

// Opens the start menu through the manager, feeds it keys, and compares the finish messages and
// the focused list's id with what is expected. Lists open and close over several frames and
// announce the change by message, so tests run frames before they rely on the focus. Choosing an
// item that finishes the menu also removes it from the manager, so a pointer from Open is good
// only until then. Derived fixtures set their options in the constructor, before the data is
// written.
class StartMenuTest : public MenuTest {
protected:
    // The marker file must exist before a start menu is opened, since it decides between four and
    // five items.
    void WriteData() override {
        MenuTest::WriteData();
        if (marker) {
            std::filesystem::create_directories("Misc");
            testsupport::WriteBytes("Misc/QEL.BIN", "1");
        }
    }

    // Opens the start menu and waits for its main list to take the focus.
    CStartMenu* Open() {
        g_GameMenu->OpenStartMenu();
        CStartMenu* menu = g_GameMenu->GetStartMenu();
        EXPECT_NE(menu, nullptr);
        // The focus arrives only once the list has opened; keys pressed earlier would be ignored.
        Frame(3);
        EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
        return menu;
    }

    static void PressAll(const std::vector<int>& keys) {
        for (int key : keys) Press(key);
    }

    bool marker = false;
};

class StartMenuMarkerTest : public StartMenuTest {
protected:
    // Set in the constructor because gtest builds the fixture before SetUp runs, and so before
    // WriteData reads the flag.
    StartMenuMarkerTest() { marker = true; }
};

constexpr int D = GAMEKEY_DOWN, U = GAMEKEY_UP, E = GAMEKEY_ENTER;

}  // namespace

TEST_F(StartMenuTest, FourItemsFinishWithNewGameOrQuit) {
    struct Case {
        std::vector<int> keys;
        LPARAM result;
    };
    // The cursor stops at both ends. Were it to wrap, five downs over four items would land on
    // item 1, and the second up in the last case would reach the quit item.
    const Case cases[] = {
        {{E}, MENU_RESULT_NEW_GAME},
        {{D, D, D, E}, MENU_RESULT_QUIT},
        {{D, D, D, D, D, E}, MENU_RESULT_QUIT},  // the cursor stops at the last item
        {{D, U, U, E}, MENU_RESULT_NEW_GAME},
    };
    for (const Case& c : cases) {
        CStartMenu* menu = Open();
        EXPECT_EQ(menu->GetMainList()->GetCount(), 4);
        EXPECT_STREQ(menu->GetMainList()->GetLineText(1), "读取");
        PressAll(c.keys);
        // Comparing the whole list also proves that the menu finished exactly once.
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, c.result}}));
        EXPECT_EQ(g_GameMenu->GetStartMenu(), nullptr);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE);
    }
}

// The second start takes row 1 and pushes the later items down by one, so quitting needs four
// downs instead of three.
TEST_F(StartMenuMarkerTest, FiveItemsAddTheSecondStart) {
    struct Case {
        std::vector<int> keys;
        LPARAM result;
    };
    const Case cases[] = {
        {{E}, MENU_RESULT_NEW_GAME},
        {{D, E}, MENU_RESULT_SECOND_START},
        {{D, D, D, D, E}, MENU_RESULT_QUIT},
    };
    for (const Case& c : cases) {
        CStartMenu* menu = Open();
        EXPECT_EQ(menu->GetMainList()->GetCount(), 5);
        EXPECT_STREQ(menu->GetMainList()->GetLineText(1), "第二章");
        PressAll(c.keys);
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, c.result}}));
        EXPECT_EQ(g_GameMenu->GetStartMenu(), nullptr);
    }
    // With five items the load list is item 2.
    CStartMenu* menu = Open();
    PressAll({D, D, E});
    Frame(2);
    EXPECT_EQ(menu->GetLastID(), SAVE_LIST_ID);
    PressAll({GAMEKEY_ESC});
    Frame(2);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
}

TEST_F(StartMenuTest, LoadListLoadsSavedSlotsOnly) {
    for (int n = 1; n <= 4; ++n) WriteSlot(n, SlotContents{});
    // Each round opens a new menu with the cursor back on the first slot. Slot 2 takes two downs
    // and finishes with MENU_RESULT_LOAD_1 + 2, so the load results must stay consecutive.
    for (int slot = 0; slot < 4; ++slot) {
        CStartMenu* menu = Open();
        PressAll({D, E});
        EXPECT_EQ(menu->GetLastID(), START_LIST_ID) << "the focus moves once the list has opened";
        Frame(2);
        // Stops here if the focus has not moved, as the following keys would otherwise act on the
        // main list.
        ASSERT_EQ(menu->GetLastID(), SAVE_LIST_ID);
        for (int i = 0; i < slot; ++i) Press(D);
        Press(E);
        EXPECT_EQ(TakeFinished(),
                  (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_LOAD_1 + slot}}));
        EXPECT_EQ(g_GameMenu->GetStartMenu(), nullptr);
    }
    // An empty slot does nothing.
    std::filesystem::remove("Save/SaveFile3");
    // Has to happen before the menu is opened, because the slots are read then.
    plat::FlushPathCache();
    CStartMenu* menu = Open();
    PressAll({D, E});
    Frame(2);
    PressAll({D, D, E});
    EXPECT_TRUE(TakeFinished().empty());
    EXPECT_EQ(g_GameMenu->GetStartMenu(), menu);
    // Shows that Enter was really tried on the emptied slot, file 3, and not on another row.
    EXPECT_EQ(menu->GetLoadList()->GetList()->GetCursor(), 2);
}

TEST_F(StartMenuTest, EscInTheLoadListReturnsAfterItHasClosedAndKeysMeanwhileAreIgnored) {
    WriteSlot(1, SlotContents{});
    CStartMenu* menu = Open();
    PressAll({D, E});
    Frame(2);
    ASSERT_EQ(menu->GetLastID(), SAVE_LIST_ID);
    // The main list does not move while the load list has the focus.
    Press(D);
    EXPECT_EQ(menu->GetMainList()->GetCursor(), 1);
    EXPECT_EQ(menu->GetLoadList()->GetList()->GetCursor(), 1);
    // Back to slot 0, the only one with a file. Enter below could load it, so its being ignored is
    // due to the closing list and not to an empty slot.
    Press(U);

    // SendMessage calls the window procedure directly and leaves posted messages waiting, so the
    // list's closing is still unannounced afterwards.
    SendMessage(DD_GetMainWindow(), WM_GAME_KEY, GAMEKEY_ESC, GAMEKEY_NEW_PRESS);
    // An active reply means that the menu is waiting for the list to answer; keys are dropped
    // until it does.
    EXPECT_TRUE(menu->GetReply().IsActive());
    // Enter before the close has been announced: ignored, nothing is loaded.
    g_KeyEnter = 1;
    g_GameMenu->Update();
    EXPECT_TRUE(TakeFinished().empty());
    EXPECT_EQ(menu->GetLastID(), SAVE_LIST_ID);
    // Delivers the waiting messages, which lets the focus return to the main list.
    Pump();
    Frame(2);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    EXPECT_FALSE(menu->GetReply().IsActive());
    // Esc on the main list does nothing.
    Press(GAMEKEY_ESC);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    EXPECT_EQ(g_GameMenu->GetStartMenu(), menu);
    EXPECT_TRUE(TakeFinished().empty());
}

TEST_F(StartMenuTest, CreditsOpenAsASubScreenAndLeaveOnEsc) {
    CStartMenu* menu = Open();
    PressAll({D, D, E});
    // The credits take the focus at once, unlike the load list, although their dialog stands open
    // only some frames later.
    EXPECT_EQ(menu->GetLastID(), START_CREDITS_ID);
    ASSERT_NE(menu->GetCredits(), nullptr);
    EXPECT_STREQ(menu->GetCredits()->GetText(13), "第13行");
    Frame(2);
    EXPECT_EQ(menu->GetCredits()->GetDialog()->GetState(), UIDS_OPEN);
    // Keys other than Esc do nothing here.
    PressAll({D, E});
    EXPECT_TRUE(TakeFinished().empty());
    EXPECT_EQ(menu->GetMainList()->GetCursor(), 2);
    Press(GAMEKEY_ESC);
    // Esc destroys the credits object, so it must be fetched anew after each opening.
    EXPECT_EQ(menu->GetCredits(), nullptr);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    // The main list kept its cursor on item 2, so a single down reaches the quit item.
    PressAll({D, E});
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_QUIT}}));
}

TEST_F(StartMenuTest, KeysBeforeTheMainListHasOpenedAreIgnored) {
    // Open is not used here because it runs the frames that this test has to do without.
    g_GameMenu->OpenStartMenu();
    CStartMenu* menu = g_GameMenu->GetStartMenu();
    ASSERT_NE(menu, nullptr);
    // The list announces its opening only after its first frame.
    g_KeyDown = 1;
    g_GameMenu->Update();
    EXPECT_EQ(menu->GetMainList()->GetCursor(), 0);
    Pump();
    Frame(2);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    // The same key that was dropped above now moves the cursor.
    Press(D);
    EXPECT_EQ(menu->GetMainList()->GetCursor(), 1);
}

TEST_F(StartMenuTest, FewerCreditLinesLeaveTheRestEmpty) {
    kt::IniDoc menu;
    menu.Add("WORKGROUP").Add("TEXT", "一").Add("TEXT", "二");
    // A section right behind the credits: its entry must not be taken for a third line.
    menu.Add("OTHER").Add("NAME", "x");
    ASSERT_TRUE(kt::WriteIni("Pictures/QEL_Menu.INI", menu));
    plat::FlushPathCache();
    CWorkgroupMenu credits;
    EXPECT_STREQ(credits.GetText(0), "一");
    EXPECT_STREQ(credits.GetText(1), "二");
    // Lines beyond those in the file read as empty strings, not as null.
    for (int i = 2; i < WORKGROUP_LINES; ++i) EXPECT_STREQ(credits.GetText(i), "") << i;
    plat::headless::ClearDebugOutput();
}

namespace {

// A bag without the main list's background picture.
class StartMenuBrokenListTest : public StartMenuTest {
protected:
    StartMenuBrokenListTest() { leftOut = {"menu\\start\\ListBK.bmp", "menu\\start\\ListItem.bmp"}; }
};

}  // namespace

TEST_F(StartMenuBrokenListTest, AMainListWithoutItsPictureIsReportedAndTheMenuStillAnswersKeys) {
    {
        // Lives in its own block so that it is gone before the manager opens its own start menu.
        CStartMenu alone;
        EXPECT_EQ(alone.Init(), 0) << "the menu knows it is not whole";
        plat::headless::ClearMessageBoxes();
    }
    // Clears messages still queued from the first menu before the second one opens.
    Pump();
    g_GameMenu->OpenStartMenu();
    CStartMenu* menu = g_GameMenu->GetStartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->GetMainList()->IsCreated());
    EXPECT_NE(plat::headless::DebugOutput().find("holds no picture"), std::string::npos) << "the missing picture is reported";
    plat::headless::ClearMessageBoxes();
    Frame(3);
    // The focus is on the main list although it never opened, so the keys still have somewhere to
    // go.
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    EXPECT_FALSE(menu->GetReply().IsActive()) << "nothing waits for a list that never opens";
    Press(GAMEKEY_ENTER);
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_NEW_GAME}}));
    plat::headless::ClearMessageBoxes();
}

namespace {

// A bag without the load list's pictures.
class StartMenuBrokenLoadListTest : public StartMenuTest {
protected:
    StartMenuBrokenLoadListTest() { leftOut = {"menu\\save\\SaveBK.bmp", "menu\\save\\SaveItem.bmp"}; }
};

}  // namespace

TEST_F(StartMenuBrokenLoadListTest, ALoadListWithoutItsPicturesLeavesTheFocusOnTheMainList) {
    g_GameMenu->OpenStartMenu();
    // The text stops at the folder, so a report about either of the two pictures matches.
    EXPECT_NE(plat::headless::DebugOutput().find("holds no picture <menu\\save\\"), std::string::npos)
        << "the missing pictures are reported";
    plat::headless::ClearMessageBoxes();
    Frame(3);
    CStartMenu* menu = g_GameMenu->GetStartMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetLastID(), START_LIST_ID);
    PressAll({D, E});  // the load entry: no list to open
    Frame(3);
    EXPECT_EQ(menu->GetLastID(), START_LIST_ID);
    EXPECT_FALSE(menu->GetReply().IsActive());
    // The cursor is still on item 1 after the failed load entry, so two downs reach item 3, quit.
    PressAll({D, D, E});
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_QUIT}}));
    plat::headless::ClearMessageBoxes();
}

namespace {

// The key click needs a started sound layer, made before the manager's sound player.
class StartMenuSoundTest : public StartMenuTest {
protected:
    // Keeps the base fixture from making the manager, so that SetUp can start the sound layer
    // first.
    StartMenuSoundTest() { makeManager = false; }
    void SetUp() override {
        StartMenuTest::SetUp();
        ASSERT_TRUE(DS_InitSound(DD_GetMainWindow(), 0, TRUE));
        g_GameMenu = new CGameMenu;
        Pump();
    }
    // Undoes SetUp in reverse: the manager goes while the sound layer is still running, then the
    // layer, then the base fixture.
    void TearDown() override {
        delete g_GameMenu;
        g_GameMenu = nullptr;
        DS_QuitSound();
        StartMenuTest::TearDown();
    }
};

}  // namespace

TEST_F(StartMenuSoundTest, EveryKeyClicksUnlessAListIsMoving) {
    g_GameMenu->OpenStartMenu();
    g_KeyDown = 1;
    g_GameMenu->Update();
    // A key dropped during the opening makes no click either.
    EXPECT_FALSE(g_MenuSound->IsPlaying()) << "the main list is still opening";
    Pump();
    Frame(2);
    // Esc on the main list changes nothing but clicks.
    Press(GAMEKEY_ESC);
    EXPECT_TRUE(g_MenuSound->IsPlaying());
    EXPECT_EQ(g_GameMenu->GetStartMenu()->GetLastID(), START_LIST_ID);
}

// The inn: resting asks first and finishes with 1; the save page saves an empty slot at
// once and asks before overwriting; a failed save shows the notice and keeps the slots.
#include <gtest/gtest.h>

#include <string>

#include "menu/hotelmenu.h"
#include "menu/savemenu.h"
#include "world/scene.h"
#include "trade_fixture.h"

using namespace tradetest;

namespace {

constexpr int D = GAMEKEY_DOWN, U = GAMEKEY_UP, E = GAMEKEY_ENTER, X = GAMEKEY_ESC;

class HotelMenuTest : public TradeTest {
protected:
    void SetUp() override {
        TradeTest::SetUp();
        // The scene's part: a save request writes the slot, unless the write is to fail.
        SceneHook() = [this](UINT msg) {
            if (msg < HOTEL_SAVE_MESSAGE || msg > HOTEL_SAVE_MESSAGE + 3) return;
            const int slot = static_cast<int>(msg) - HOTEL_SAVE_MESSAGE + 1;
            saves.push_back(slot);
            if (failWrites) return;
            SlotContents contents;
            contents.money = 777;
            WriteSlot(slot, contents);
            plat::FlushPathCache();
            SCENE_SetLastSaveResult(true);
        };
    }

    CHotelMenu* Open() {
        MakeParty({1}, 500);
        g_GameMenu->OpenHotelMenu();
        CHotelMenu* hotel = g_GameMenu->GetHotelMenu();
        EXPECT_NE(hotel, nullptr);
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_HOTEL);
        Frame(3);
        EXPECT_EQ(hotel->GetLastID(), HOTEL_LIST_ID);
        return hotel;
    }

    // Keys, each followed by frames enough for a dialog to open or close.
    static void Keys(const std::vector<int>& keys) {
        for (int key : keys) {
            Press(key);
            Frame(12);
        }
    }

    std::vector<int> saves;
    bool failWrites = false;
};

}  // namespace

TEST_F(HotelMenuTest, RestAsksAndFinishesWithItsAnswer) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        LPARAM result;
    };
    const Case cases[] = {
        {"rest and confirm", {E, E}, 1},
        {"rest, decline, leave", {E, X, D, D, E}, 0},
        {"leave", {D, D, E}, 0},
        {"Esc on the list does nothing", {X, D, D, E}, 0},
    };
    for (const Case& c : cases) {
        CHotelMenu* hotel = Open();
        EXPECT_STREQ(hotel->GetFunctionList()->GetLineText(0), "住宿");
        Keys(c.keys);
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_HOTEL, c.result}})) << c.what;
        EXPECT_EQ(g_GameMenu->GetHotelMenu(), nullptr) << c.what;
        EXPECT_EQ(g_MenuStatus.GetState(), MENU_STATE_NONE) << c.what;
    }
}

TEST_F(HotelMenuTest, TheQuestionsSayWhatEnterAndEscDo) {
    SlotContents contents;
    WriteSlot(1, contents);
    plat::FlushPathCache();
    CHotelMenu* hotel = Open();
    // Rest, then save over slot 1: each question shows the keys' line at the bottom.
    for (const std::vector<int>& keys : {std::vector<int>{E}, std::vector<int>{X, D, E, E}}) {
        Keys(keys);
        ASSERT_EQ(hotel->GetPrompt()->GetState(), UIDS_OPEN);
        // The box fits the question and the keys' line 32 pixels above its bottom.
        int w = 0, h = 0;
        hotel->GetPrompt()->GetSize(&w, &h);
        EXPECT_LT(h, 150);
        EXPECT_GT(CountColour(hotel->GetPrompt(), RECT{10, 10, w, h - 36}, MENU_TEXT_NORMAL), 50);
        EXPECT_EQ(CountColour(hotel->GetPrompt(), RECT{0, h - 36, w, h}, MENU_TEXT_NORMAL), 0);
        EXPECT_GT(CountColour(hotel->GetPrompt(), RECT{10, h - 32, w, h - 10}, MENU_TEXT_HIGHLIGHT), 50);
    }
}

TEST_F(HotelMenuTest, DecliningKeepsTheListWithTheKeys) {
    CHotelMenu* hotel = Open();
    Keys({E});
    EXPECT_EQ(hotel->GetLastID(), HOTEL_PROMPT_ID);
    EXPECT_EQ(hotel->GetPromptState(), HOTEL_ASK_REST);
    Keys({X});
    EXPECT_EQ(hotel->GetPromptState(), HOTEL_REST_DECLINED);
    EXPECT_EQ(hotel->GetLastID(), HOTEL_LIST_ID);
    Keys({D});
    EXPECT_EQ(hotel->GetFunctionList()->GetCursor(), 1);
    EXPECT_TRUE(TakeFinished().empty());
}

TEST_F(HotelMenuTest, AnEmptySlotSavesAtOnceATakenOneAsks) {
    CHotelMenu* hotel = Open();
    Keys({D, E});
    ASSERT_NE(hotel->GetSaveMenu(), nullptr);
    EXPECT_EQ(hotel->GetLastID(), SAVE_LIST_ID);
    // Slot 3 is empty: the request goes out with the key.
    Press(D);
    Press(D);
    Press(E);
    EXPECT_EQ(saves, (std::vector<int>{3}));
    Frame(12);
    EXPECT_EQ(hotel->GetSaveMenu(), nullptr);
    EXPECT_EQ(hotel->GetLastID(), HOTEL_LIST_ID);

    // Now taken: it asks; declining goes back to the slots, agreeing saves.
    Keys({E, D, D, E});
    EXPECT_EQ(hotel->GetLastID(), HOTEL_PROMPT_ID);
    EXPECT_EQ(hotel->GetPromptState(), HOTEL_ASK_OVERWRITE);
    Keys({X});
    EXPECT_EQ(hotel->GetPromptState(), HOTEL_OVERWRITE_DECLINED);
    EXPECT_EQ(hotel->GetLastID(), SAVE_LIST_ID);
    EXPECT_EQ(saves.size(), 1u);
    Keys({E, E});
    EXPECT_EQ(saves, (std::vector<int>{3, 3}));
    EXPECT_EQ(hotel->GetSaveMenu(), nullptr);
    EXPECT_EQ(hotel->GetLastID(), HOTEL_LIST_ID);
    Keys({D, E});
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_HOTEL, 0}}));
}

TEST_F(HotelMenuTest, AFailedSaveShowsTheNoticeAndKeepsTheSlots) {
    SlotContents old;
    old.money = 123;
    WriteSlot(2, old);
    plat::FlushPathCache();
    const std::string before = testsupport::ReadBytes("Save/SaveFile2");
    failWrites = true;
    for (const std::vector<int>& toSave : {std::vector<int>{D, E}, std::vector<int>{D, D, E}}) {
        CHotelMenu* hotel = Open();
        Keys({D, E});
        Keys(toSave);  // slot 2 (taken: agreed) or slot 3 (empty)
        if (hotel->GetPromptState() == HOTEL_ASK_OVERWRITE) Keys({E});
        EXPECT_EQ(hotel->GetPromptState(), HOTEL_SAVE_FAILED);
        EXPECT_EQ(hotel->GetLastID(), HOTEL_PROMPT_ID);
        EXPECT_TRUE(hotel->GetPrompt()->IsOpened() || hotel->GetPrompt()->GetState() == UIDS_OPEN);
        ASSERT_NE(hotel->GetSaveMenu(), nullptr);
        // The Enter that saved, held on, does not close the notice: its repeats are no new
        // press. Any key pressed now closes it; the slot list has the keys again.
        for (int i = 0; i < 3; ++i) {
            Press(E, true);
            Frame(4);
        }
        EXPECT_EQ(hotel->GetLastID(), HOTEL_PROMPT_ID);
        EXPECT_EQ(hotel->GetPrompt()->GetState(), UIDS_OPEN);
        Keys({U});
        EXPECT_EQ(hotel->GetLastID(), SAVE_LIST_ID);
        EXPECT_EQ(hotel->GetPrompt()->GetState(), UIDS_CLOSED);
        EXPECT_EQ(testsupport::ReadBytes("Save/SaveFile2"), before);
        Keys({X, D, E});
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_HOTEL, 0}}));
    }
    EXPECT_EQ(saves, (std::vector<int>{2, 3}));
}

TEST_F(HotelMenuTest, TheSavePageReadsItsSlotsOnceAndOpensAgain) {
    SlotContents contents;
    WriteSlot(1, contents);
    plat::FlushPathCache();
    CHotelMenu* hotel = Open();
    for (int i = 0; i < 2; ++i) {
        Keys({D, E});
        ASSERT_NE(hotel->GetSaveMenu(), nullptr);
        EXPECT_NE(hotel->GetSaveMenu()->GetFigure(0, 0, 0), nullptr);
        Keys({X});
        EXPECT_EQ(hotel->GetSaveMenu(), nullptr);
        EXPECT_EQ(hotel->GetLastID(), HOTEL_LIST_ID);
        Keys({U});
    }
    // A hotel left open goes with the manager (the sanitizers see every figure freed).
}

namespace {

class HotelWithoutPicturesTest : public HotelMenuTest {
protected:
    HotelWithoutPicturesTest() { shortSections = true; }
};

// The inn's section with its four names: the rest question takes the system menu's
// message box, is asked and answered.
class HotelWithFourNamesTest : public HotelMenuTest {
protected:
    void MoreMenuSections(kt::IniDoc& menu) override {
        HotelMenuTest::MoreMenuSections(menu);
        for (kt::IniSection& s : menu.sections)
            if (s.name == "HOTEL_BMP") s.keys.pop_back();
        auto& system = menu.Add("SYSTEM_BMP");
        for (int i = 0; i < 19; ++i) system.Add("NAME", i == 18 ? "menu\\hotel\\prompt.bmp" : "menu\\hotel\\list.bmp");
    }
};

}  // namespace

TEST_F(HotelWithFourNamesTest, TheRestQuestionIsAskedAndAnswered) {
    for (auto [keys, result] : {std::pair{std::vector<int>{E, E}, LPARAM{1}}, std::pair{std::vector<int>{E, X, D, D, E}, LPARAM{0}}}) {
        CHotelMenu* hotel = Open();
        Keys({keys[0]});
        EXPECT_EQ(hotel->GetPromptState(), HOTEL_ASK_REST);
        EXPECT_EQ(hotel->GetPrompt()->GetState(), UIDS_OPEN);
        Keys(std::vector<int>(keys.begin() + 1, keys.end()));
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_HOTEL, result}}));
    }
}

// Without the list's and the prompt's names the inn still opens, and Esc leaves it.
TEST_F(HotelWithoutPicturesTest, StillOpensAndLeaves) {
    for (const std::vector<int>& keys : {std::vector<int>{X}, std::vector<int>{E, X}}) {
        CHotelMenu* hotel = Open();
        EXPECT_FALSE(hotel->GetFunctionList()->IsCreated());
        Keys(keys);
        EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_HOTEL, 0}}));
        EXPECT_EQ(g_GameMenu->GetHotelMenu(), nullptr);
    }
}

// The pending reply and the menu base's dispatch of keys and dialog messages.
#include <gtest/gtest.h>

#include <string>

#include "menukit/menubase.h"
#include "core/menustate.h"

namespace {

TEST(PendingReply, TakesOnlyTheAwaitedDialog) {
    struct Case {
        int setID, setValue;
        int takeID;
        int focusAfter;  // from 1000
        bool activeAfter;
    };
    const Case cases[] = {
        {2000, 2000, 2000, 2000, false},
        {2000, 1000, 2000, 1000, false},
        {2000, 2000, 1000, 1000, true},   // another dialog: still waiting
        {2000, -1, 2000, 1000, false},    // no value: the focus stays
        {2000, 0, 2000, 1000, false},
        {0, 3000, 0, 1000, false},        // no dialog to wait for: never active
        {-1, 3000, -1, 1000, false},
        {2000, 3000, -1, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setID) + "/" + std::to_string(c.setValue) + " take " + std::to_string(c.takeID));
        CPendingReply reply;
        EXPECT_FALSE(reply.IsActive());
        EXPECT_EQ(reply.GetID(), -1);
        reply.Set(c.setID, c.setValue);
        int focus = 1000;
        reply.Take(c.takeID, &focus);
        EXPECT_EQ(focus, c.focusAfter);
        EXPECT_EQ(reply.IsActive(), c.activeAfter);
    }

    // A second Set while one is pending is ignored.
    CPendingReply reply;
    reply.Set(2000, 1000);
    reply.Set(3000, 3000);
    int focus = 0;
    reply.Take(3000, &focus);
    EXPECT_EQ(focus, 0);
    reply.Take(2000, &focus);
    EXPECT_EQ(focus, 1000);
    EXPECT_EQ(reply.GetValue(), -1);
}

class Recorder : public CMenuBase {
public:
    void OnLeft(HWND) override { calls += "L"; }
    void OnRight(HWND) override { calls += "R"; }
    void OnUp(HWND) override { calls += "U"; }
    void OnDown(HWND) override { calls += "D"; }
    void OnOk(HWND) override { calls += "O"; }
    void OnCancel(HWND) override { calls += "C"; }
    void OnOtherKey(HWND, int key) override { calls += "K" + std::to_string(key); }
    void OnDialogOpened(HWND, int id) override { calls += "o" + std::to_string(id); }
    void OnDialogClosed(HWND, int id) override { calls += "c" + std::to_string(id); }
    void OnDialogUpdated(HWND, int id) override { calls += "u" + std::to_string(id); }
    void OnOtherMessage(HWND, UINT msg, WPARAM, LPARAM) override { calls += "m" + std::to_string(msg); }
    // Enter opens a page that takes the keys.
    void OpenPage() { TakeKeys(3000); }
    std::string calls;
};

TEST(MenuBase, EventsReachTheirOperations) {
    Recorder menu;
    // A held key's repeats act once a key was pressed afresh: Left held into the menu
    // does nothing until Right goes down; the keys then held on act.
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_LEFT, 0);
    EXPECT_EQ(menu.calls, "");
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_LEFT, GAMEKEY_NEW_PRESS);
    for (int key : {1, 2, 3, 4, 5, 6, 9}) menu.OnEvent(nullptr, WM_GAME_KEY, static_cast<WPARAM>(key), 0);
    menu.OnEvent(nullptr, 2024, 1000, 0);
    menu.OnEvent(nullptr, 2025, 2000, 7);
    menu.OnEvent(nullptr, 2026, static_cast<WPARAM>(-1), 0);
    menu.OnEvent(nullptr, WM_TIMER, 999, 0);
    EXPECT_EQ(menu.calls, "LRUDOCOK9o1000c2000u-1m275");

    // While a reply is pending no key reaches the menu; dialog messages still do.
    menu.calls.clear();
    menu.GetReply().Set(2000, 1000);
    menu.OnEvent(nullptr, WM_GAME_KEY, 4, 0);
    menu.OnEvent(nullptr, 2025, 2000, 0);
    EXPECT_EQ(menu.calls, "c2000");
    // The reply taken, the keys held on act again.
    menu.GetReply().Reset();
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_DOWN, 0);
    EXPECT_EQ(menu.calls, "c2000D");

    // Once a page opened, the key held on does not act in it; a new press does, and its
    // repeats after it.
    menu.calls.clear();
    menu.OpenPage();
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_ENTER, 0);
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_ENTER, 0);
    EXPECT_EQ(menu.calls, "");
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_DOWN, GAMEKEY_NEW_PRESS);
    menu.OnEvent(nullptr, WM_GAME_KEY, GAMEKEY_DOWN, 0);
    EXPECT_EQ(menu.calls, "DD");
}

}  // namespace

// Saves that cannot be written, in the whole game: a quick save (F4) whose file write fails as
// on a full disk, and a save at the save stone whose last rename fails. Each shows the player
// the inn's failure notice until a key closes it, and the slot stays as it was: the quick
// slot byte for byte, the empty slot 3 empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menu/savemenu.h"
#include "platform/files.h"
#include "support/demo_run.h"
#include "support/run_driver.h"

namespace fs = std::filesystem;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Walking;

namespace {

class SaveFailureRun : public testsupport::DemoCopyRun {};

std::string Bytes(const char* file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits for the notice and keeps its text, the time it took from `since` and, a moment
// later, what the screen shows of it.
void AwaitNotice(Driver& d, std::string& text, uint64_t& since, uint64_t& took, testsupport::DrawnNotice& drawn) {
    d.Until([&] {
        const char* open = testsupport::OpenNotice();
        if (open == nullptr) return false;
        text = open;
        took = plat::headless::Now() - since;
        return true;
    });
    d.Pause(100);
    d.Do([&] { drawn = testsupport::ReadDrawnNotice(); });
}

// The failed save's one line whole on the screen, in a box of its size.
void ExpectSaveFailedBox(const testsupport::DrawnNotice& drawn) {
    EXPECT_EQ(drawn.lines, std::vector<std::string>{"存档失败！"});
    testsupport::ExpectWholeNotice(drawn);
    EXPECT_LE(drawn.box.right - drawn.box.left, 160) << "a box wider than its line";
    EXPECT_LE(drawn.box.bottom - drawn.box.top, 60) << "a box higher than its line";
}

}  // namespace

TEST_F(SaveFailureRun, AFailedQuickOrStoneSaveIsToldAndTheSlotStaysAsItWas) {
    std::string quickBefore, quickAfter, quickText, stoneText;
    testsupport::DrawnNotice quickDrawn, stoneDrawn;
    uint64_t since = 0, quickTook = 0, stoneTook = 0;
    bool walkingAfterQuick = false, slot3 = true;
    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Hold(VK_F4);  // a quick save that works
    d.Until([] { return Walking() && fs::exists("Save/SaveFile0"); });
    d.Do([&] {
        quickBefore = Bytes("Save/SaveFile0");
        // As a full disk: the new main file's write stops 5,000 bytes in.
        plat::test::FailWrite("SaveFile0", 5000);
        since = plat::headless::Now();
    });
    d.Hold(VK_F4);
    AwaitNotice(d, quickText, since, quickTook, quickDrawn);
    d.Hold(VK_RETURN);
    d.Until(Walking);
    d.Do([&] {
        walkingAfterQuick = true;
        quickAfter = Bytes("Save/SaveFile0");
    });

    // The save stone below the plaza's road, faced from two cells above it; slot 3 is empty.
    d.Walk({{30, 30}, {30, 38}, {33, 38}, {33, 39}});
    d.Hold(VK_SPACE);
    d.Until([] { return MenuState() == MENU_STATE_START_OR_SAVE && g_GameMenu->GetSaveMenu() != nullptr; });
    d.Hold(VK_DOWN);
    d.Hold(VK_DOWN);
    d.Do([&] {
        plat::test::FailRename("SaveFile3");
        since = plat::headless::Now();
    });
    d.Hold(VK_RETURN);
    AwaitNotice(d, stoneText, since, stoneTook, stoneDrawn);
    d.Hold(VK_ESCAPE);
    d.Until(Walking);
    d.Do([&] { slot3 = fs::exists("Save/SaveFile3") || fs::exists("Save/File3.dat") || fs::exists("Save/FoodFile3"); });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 120000);
    plat::test::ClearFileFaults();
    ASSERT_TRUE(played) << "stopped at step " << d.Reached();

    EXPECT_EQ(quickText, "存档失败！");
    ExpectSaveFailedBox(quickDrawn);
    // The six dots take 1.2 s, then the notice opens.
    EXPECT_LT(quickTook, 3000u);
    EXPECT_TRUE(walkingAfterQuick);
    EXPECT_FALSE(quickBefore.empty());
    EXPECT_TRUE(quickAfter == quickBefore) << "the failed quick save changed the old slot";
    EXPECT_EQ(stoneText, "存档失败！");
    ExpectSaveFailedBox(stoneDrawn);
    EXPECT_LT(stoneTook, 2000u);
    EXPECT_FALSE(slot3) << "the failed save left files of slot 3";
    testsupport::ExpectNoSaveLeftovers();
    for (const auto& box : plat::headless::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

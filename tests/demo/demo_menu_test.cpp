// The start menu of the game run on the demo's data: its picture, labels from the string
// sheet, the load list and the credits from the menu INI and the bitmap bag, and the key
// sound from the sound pack, with no error box on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "demo/demo_fixture.h"
#include "game/menu/menu_fixture.h"
#include "menu/startmenu.h"
#include "menu/workgroupmenu.h"
#include "zelib/draw/display_fixture.h"

using namespace menutest;

namespace {

namespace fs = std::filesystem;

class DemoStartMenu : public MenuTest {
protected:
    static void SetUpTestSuite() { s_dir = demotest::BuildShared("demo-data"); }
    // The demo's files, seen from the test's own folder.
    void WriteData() override {
        for (const auto& e : fs::directory_iterator(s_dir)) fs::create_symlink(e.path(), e.path().filename());
        plat::FlushPathCache();
    }
    static void PressAll(const std::vector<int>& keys) {
        for (int key : keys) Press(key);
    }
    static inline fs::path s_dir;
};

WORD Red(WORD p) { return p >> 11; }
WORD Blue(WORD p) { return p & 31; }

// Pixels of the rectangle in the labels' yellow (0xFFFF as a GDI colour) or normal gold.
int CountText(int x0, int y0, int x1, int y1, bool yellow) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const WORD p = drawtest::ReadPixel(DD_GetBackScreen(), x, y);
            n += yellow ? p == 0xFFE0 : (Red(p) >= 24 && Blue(p) <= 12 && p != 0xFFE0);
        }
    return n;
}

constexpr int D = GAMEKEY_DOWN, E = GAMEKEY_ENTER, X = GAMEKEY_ESC;

}  // namespace

TEST_F(DemoStartMenu, TitleMenuLoadListAndCreditsShowTheDemosPicturesAndLabels) {
    g_GameMenu->OpenStartMenu();
    CStartMenu* menu = g_GameMenu->GetStartMenu();
    ASSERT_NE(menu, nullptr);
    Frame(3);
    ASSERT_EQ(menu->GetMainList()->GetCount(), 4);
    EXPECT_STREQ(menu->GetMainList()->GetLineText(0), "开始新游戏");
    EXPECT_STREQ(menu->GetMainList()->GetLineText(3), "离开游戏");
    // The list stands at (190, 210) over the title picture: the cursor row in yellow, the
    // next in gold, the sky above it lit.
    EXPECT_GT(CountText(265, 210, 450, 244, true), 40);
    EXPECT_GT(CountText(265, 254, 450, 288, false), 40);
    EXPECT_NE(BackPixel(320, 20), 0);

    // The load list: four empty slot rows, the cursor's warm, the others cool.
    PressAll({D, E});
    Frame(40);
    EXPECT_EQ(menu->GetLastID(), 2000);
    for (int row = 0; row < 4; ++row) {
        const WORD p = BackPixel(450, 5 + 118 * row + 58);
        EXPECT_EQ(Red(p) > Blue(p), row == 0) << row;
    }
    Press(X);
    Frame(40);
    EXPECT_EQ(menu->GetLastID(), 1000);

    // The credits: fourteen lines from the menu INI, drawn in gold on the credits picture.
    PressAll({D, E});
    ASSERT_NE(menu->GetCredits(), nullptr);
    EXPECT_STREQ(menu->GetCredits()->GetText(0), "总监制：林远山");
    Frame(40);
    EXPECT_GT(CountText(60, 220, 300, 420, false), 200);
    EXPECT_GT(CountText(350, 220, 600, 420, false), 200);
    Press(X);
    PressAll({D, E});
    EXPECT_EQ(TakeFinished(), (std::vector<Sent>{{WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, MENU_RESULT_QUIT}}));
}

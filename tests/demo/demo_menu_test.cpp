// The demo's menu pictures as the start menu puts them together with the widget toolkit:
// its picture, the list and four labelled rows, the cursor row highlighted.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "tools/zeinifile.h"
#include "ui/uilist.h"
#include "ui/uimdialog.h"
#include "zelib/draw/display_fixture.h"

namespace fs = std::filesystem;

namespace {

class DemoMenu : public drawtest::DisplayTest {
protected:
    static void SetUpTestSuite() { s_dir = demotest::BuildShared("demo-data"); }
    void SetUp() override {
        DisplayTest::SetUp();
        demotest::EnterDir(s_dir);
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
    }
    void TearDown() override {
        CUISurface::SetPackFile("");
        demotest::EnterDir(m_dir.Path());
        DisplayTest::TearDown();
    }
    static inline fs::path s_dir;
};

std::vector<std::string> StartPictureNames() {
    CIniFile ini;
    EXPECT_TRUE(ini.OpenFileRead("Pictures\\QEL_Menu.INI"));
    char section[256] = "START_BMP";
    EXPECT_TRUE(ini.ReadSection(section));
    std::vector<std::string> out;
    for (int i = 0; i < 3; ++i) {
        char value[128] = {};
        EXPECT_TRUE(ini.ReadLine("NAME", value, sizeof value));
        out.push_back(value);
    }
    ini.CloseFile();
    return out;
}

bool IsYellow(WORD px) { return px == 0xFFE0; }

}  // namespace

TEST_F(DemoMenu, StartMenuPicturesMakeAFramedListWithReadableLabels) {
    const std::vector<std::string> names = StartPictureNames();
    CUIMDialog menu, list;
    ASSERT_TRUE(menu.Create(names[0].c_str(), 0, DDSURF_SYSTEMMEMORY));
    ASSERT_TRUE(list.Create(names[1].c_str(), 1, DDSURF_SYSTEMMEMORY));
    list.SetColorKey(0xFF00);
    list.SetPosition(190, 210);
    const char* labels[] = {"开始新游戏", "读取进度", "制作群", "离开游戏"};
    CUIList rows[4];
    for (int r = 0; r < 4; ++r) {
        rows[r].SetFrameCount(3);
        ASSERT_TRUE(rows[r].Create(names[2].c_str(), 1));
        rows[r].SetColorKey(0xFF00);
        rows[r].SetPosition(0, r * 44);
        ASSERT_TRUE(rows[r].CreateFont("Misc\\font2.TTF", 22, 0, 0, "创艺简中圆", 1, 134, 0, 0, 0, 0));
        rows[r].SetTextPos(75, 5);
        rows[r].SetNormalColor(0x53AFD8);
        rows[r].SetColor1(0xFFFF);
        rows[r].SetColor2(0xFFFF);
        rows[r].SetShadowColor(0);
        ASSERT_TRUE(list.AddControl(&rows[r]));
        rows[r].SetText(labels[r]);
    }
    rows[0].SetFrame(1, 1);
    menu.Open(-1, 1, 2);
    list.Open(-1, 1, 2);
    for (int i = 0; i < 2; ++i) {
        menu.Update(0);
        list.Update(0);
    }
    auto pixel = [](int x, int y) { return drawtest::ReadPixel(DD_GetBackScreen(), x, y); };
    auto red = [](WORD p) { return p >> 11; };
    auto blue = [](WORD p) { return p & 31; };
    // The picture behind the list is the dusk sky, not the erased screen.
    EXPECT_NE(pixel(600, 300), 0);
    // The cursor row is the warm highlight, the others the cool bar; between rows the
    // picture shows through the keyed list background.
    EXPECT_GT(red(pixel(190 + 200, 210 + 17)), blue(pixel(190 + 200, 210 + 17)));
    for (int r = 1; r < 4; ++r) EXPECT_GT(blue(pixel(190 + 200, 210 + 44 * r + 17)), red(pixel(190 + 200, 210 + 44 * r + 17))) << r;
    EXPECT_EQ(pixel(190 + 130, 210 + 39), drawtest::ReadPixelAt(*menu.GetSurface(), 190 + 130, 210 + 39));
    // Each label is drawn: the cursor row in yellow, the others in the normal gold.
    int yellow = 0, gold = 0;
    for (int y = 210; y < 210 + 34; ++y)
        for (int x = 190 + 75; x < 190 + 200; ++x) yellow += IsYellow(pixel(x, y));
    for (int y = 210 + 44; y < 210 + 44 + 34; ++y)
        for (int x = 190 + 75; x < 190 + 200; ++x) {
            const WORD p = pixel(x, y);
            gold += red(p) >= 24 && blue(p) <= 12 && !IsYellow(p);
        }
    EXPECT_GT(yellow, 40);
    EXPECT_GT(gold, 40);
    for (CUIList& r : rows) r.Destroy();
    list.Destroy();
    menu.Destroy();
}

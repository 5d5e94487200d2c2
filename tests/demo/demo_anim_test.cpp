// The demo's animation packs through the game's frame animations: every animation the
// game and the intro script name loads with all its frames, and plays on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/demo_display_fixture.h"
#include "core/bmpani.h"
#include "ui/uisurface.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace fs = std::filesystem;

using DemoAnimations = demotest::DemoDisplayTest;

// The first field of each AniLoad line of the intro script.
std::vector<std::string> IntroAnimations() {
    std::ifstream in("Script/Title.scr", std::ios::binary);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("AniLoad(", 0) == 0) names.push_back(line.substr(8, line.find(',') - 8));
    return names;
}

}  // namespace

TEST_F(DemoAnimations, EveryAnimationTheGameNamesLoadsWithAllItsFrames) {
    const struct {
        const char* pack;
        std::vector<std::string> names;
    } wanted[] = {
        {"ProgrammAni.GD", {"PressStart", "人物影子", "GAMEOVER", "对话框按纽", "正式版海报"}},
        {"ProgrammAni.GD", IntroAnimations()},
        {"RoleSpeani.GD", {"Aren", "Lina", "Elder"}},
    };
    ASSERT_GE(wanted[1].names.size(), 5u);
    for (const auto& w : wanted)
        for (const std::string& name : w.names) {
            CBmpAni ani;
            ExpectLoads(ani, w.pack, name);
        }
    for (int n = 0; n < 20; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QETT%03d", n);
        CBmpAni ani;
        ExpectLoads(ani, "Roleani.GD", name);
    }
}

TEST_F(DemoAnimations, IntroBackgroundAndPromptPlayOnTheScreen) {
    DD_EraseBackScreen(0, nullptr);
    CBmpAni sky, prompt;
    ExpectLoads(sky, "ProgrammAni.GD", "IntroSky");
    ExpectLoads(prompt, "ProgrammAni.GD", "PressStart");
    EXPECT_EQ(sky.Play(0, 0, DD_GetBackScreen(), true), 0);
    EXPECT_EQ(prompt.Play(318, 440, DD_GetBackScreen(), true), 0);
    // The whole screen is the picture: no erased pixel is left in the sky or at the bottom.
    for (int x = 0; x < 640; x += 40) {
        EXPECT_NE(drawtest::ReadPixel(DD_GetBackScreen(), x, 5), 0) << x;
        EXPECT_NE(drawtest::ReadPixel(DD_GetBackScreen(), x, 475), 0) << x;
    }
    // The prompt's text lies on its hot spot, the middle of the line at the bottom.
    const RECT* drawn = CBmpAni::GetLastDrawRect();
    EXPECT_LT(drawn->left, 318);
    EXPECT_GT(drawn->right, 318);
    EXPECT_LT(drawn->top, 440);
    EXPECT_GT(drawn->bottom, 440);
}

// The end dialog writes its loot rows in blue (0xFF0000) from y 55 down: the picture
// behind them must be light enough that blue reads on every pixel there (a contrast of at
// least 4.5 to 1).
TEST_F(DemoAnimations, TheEndDialogsLootRowsReadOnItsPicture) {
    CUISurface::SetPackFile("Pictures\\bitmap.gd");
    CUISurface end;
    end.SetFrameCount(1);
    ASSERT_TRUE(end.Create("menu\\combatmenu\\CombatEnddlg.bmp", 0, DDSURF_SYSTEMMEMORY));
    int w = 0, h = 0;
    end.GetSize(&w, &h);
    auto luminance = [](double r, double g, double b) {
        auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const double blue = luminance(0, 0, 1);
    int pitch = 0;
    const auto* p = static_cast<const uint16_t*>(end.GetSurface()->Lock(&pitch, nullptr));
    ASSERT_NE(p, nullptr);
    double worst = 100;
    for (int y = 55; y < std::min(h - 4, 55 + 22 * 8); ++y)
        for (int x = 13; x < w - 4; ++x) {
            const uint16_t v = p[y * pitch + x];
            const double l = luminance((v >> 11) / 31.0, (v >> 5 & 63) / 63.0, (v & 31) / 31.0);
            worst = std::min(worst, (std::max(l, blue) + 0.05) / (std::min(l, blue) + 0.05));
        }
    end.GetSurface()->Unlock();
    EXPECT_GE(worst, 4.5);
    CUISurface::SetPackFile("");
}

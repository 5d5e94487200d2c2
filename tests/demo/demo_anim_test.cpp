// The demo's animation packs through the game's frame animations: every animation the
// game and the intro script name loads with all its frames, and plays on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo/demo_display_fixture.h"
#include "core/bmpani.h"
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

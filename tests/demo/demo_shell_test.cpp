// The demo's bitmap packs and key map through the game shell's readers: every picture the
// game names, and every frame of every animation record, loads from its pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/demo_fixture.h"
#include "gen/art.h"
#include "core/cbmppak.h"
#include "core/input.h"

namespace fs = std::filesystem;

using DemoPacks = demotest::DemoSetTest;

// Sizes are compared exactly, so a picture redrawn at another size has to be changed in this table
// too.
TEST_F(DemoPacks, ProgramPackHoldsThePicturesTheGameNames) {
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"Pictures\\Title\\TitleBackground.bmp", 640, 480}, {"Pictures\\Programm\\Debug\\StepPrint.bmp", 16, 16},
        {"Pictures\\Programm\\Debug\\grid.bmp", 16, 16},    {"Pictures\\Programm\\DialogBGPic.bmp", 620, 130},
        {"Pictures\\Programm\\LeftL.bmp", 110, 26},         {"Pictures\\Programm\\Right.bmp", 110, 26},
    };
    CBmpPak pak;
    pak.SetPak("Programm.GD");
    for (const auto& p : pictures) {
        // The size and depth getters take no name, so they are read straight after each load; the
        // assert ends the test on a null result before they are used.
        ASSERT_NE(pak.LoadBmp(p.name), nullptr) << p.name;
        EXPECT_EQ(pak.GetWidth(), p.width) << p.name;
        EXPECT_EQ(pak.GetHeight(), p.height) << p.name;
        EXPECT_EQ(pak.GetBpp(), 24) << p.name;
    }
}

TEST_F(DemoPacks, EveryFrameOfEveryAnimationLoadsFromTheRecordsPack) {
    const demo::ArtFonts fonts;
    std::vector<kt::AnimationDesc> all = demo::ProgramAnimations(fonts, "Programm.GD");
    // The temporary vector lives until the loop ends, so its records can be moved out instead of
    // copied.
    for (auto& a : demo::EmotionAnimations("RolePic.GD")) all.push_back(std::move(a));
    for (auto& a : demo::PortraitAnimations("RolePic.GD")) all.push_back(std::move(a));
    int emotions = 0;
    for (const kt::AnimationDesc& a : all) {
        // Adds 1 for a name that begins with QETT and 0 otherwise; the total is checked after the
        // loop.
        emotions += a.name.rfind("QETT", 0) == 0;
        CBmpPak pak;
        pak.SetPak(a.bitmapPack.c_str());
        for (std::size_t i = 0; i < a.frames.size(); ++i) {
            // The pack is asked for the name derived from the record and the frame's index, so
            // generator and pack must agree on that naming.
            const std::string frame = kt::AniFrameName(a, static_cast<int>(i));
            ASSERT_NE(pak.LoadBmp(frame.c_str()), nullptr) << frame;
            EXPECT_EQ(pak.GetWidth(), a.frames[i].picture.width) << frame;
        }
    }
    EXPECT_EQ(emotions, 20);
}

// The intro plays only animations it loaded (from the pack the animation test loads them
// from) and music that exists: the script engine would log the failure and show nothing.
TEST_F(DemoPacks, IntroScriptPlaysWhatItLoadedAndMusicThatExists) {
    std::ifstream in("Script/Title.scr", std::ios::binary);
    std::string line;
    std::vector<std::string> loaded;
    int plays = 0, music = 0;
    while (std::getline(in, line)) {
        // A carriage return left by getline would make the closing parenthesis no longer the last
        // character, which the cuts below count on.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto open = line.find('('), comma = line.find(',');
        if (line.rfind("//", 0) == 0 || open == std::string::npos) continue;
        const std::string name = line.substr(0, open);
        // The first argument ends at the comma, or before the last character when there is none:
        // MusicPlay(a.mid) has 16 characters and its parenthesis at 9, so 16 - 1 - 9 - 1 = 5
        // characters, a.mid.
        const std::string first = line.substr(open + 1, (comma == std::string::npos ? line.size() - 1 : comma) - open - 1);
        if (name == "AniLoad") {
            // Without a comma, npos + 1 wraps to 0 and the whole line is compared, so the check
            // fails as it should.
            EXPECT_EQ(line.substr(comma + 1), "ProgrammAni.GD)") << line;
            loaded.push_back(first);
        } else if (name == "AniPlay") {
            // The list holds just the loads read so far, so a play placed before its load fails.
            EXPECT_NE(std::find(loaded.begin(), loaded.end(), first), loaded.end()) << line;
            ++plays;
        } else if (name == "MusicPlay") {
            FILE* f = plat::OpenFile(first.c_str(), "rb");
            EXPECT_NE(f, nullptr) << line;
            if (f) std::fclose(f);
            ++music;
        }
    }
    // This compares totals, since one animation may be played several times.
    EXPECT_GE(plays, static_cast<int>(loaded.size()));
    EXPECT_EQ(music, 1);
}

TEST_F(DemoPacks, KeyMapIsTheDefaultKeyboardMap) {
    CKeyConfig keys;
    keys.Reset();
    ASSERT_EQ(keys.Load("KeyConfig.cfg"), 1);
    EXPECT_EQ(keys.GetDevice(), CKeyConfig::DEVICE_KEYBOARD);
    // Indexed by slot: slot 0 must give 203 and slot 6 must give 57.
    const int scan[7] = {203, 205, 200, 208, 28, 1, 57};
    for (int slot = 0; slot < 7; ++slot) EXPECT_EQ(keys.Get(slot, INPUT_KEYBOARD), scan[slot]) << slot;
}

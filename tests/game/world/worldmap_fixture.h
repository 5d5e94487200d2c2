// A world map on the headless display: its pictures, animations and name-dialog picture
// written by the data builders into the scratch folder, a main window that counts the
// destination messages (and can run a hook inside that send), and a base description of
// four places: 1 (100,100) and 3 (250,300) can be entered, 2 (300,130) cannot, 4 (500,300)
// is never opened by the story; lines 1-2, 2-3, 3-4.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "draw/ddapi.h"
#include "lib/bmpbag_writer.h"
#include "lib/bmppack_writer.h"
#include "lib/worldmap_writer.h"
#include "platform/headless.h"
#include "role_fixture.h"
#include "support/test_window.h"
#include "ui/uisurface.h"
#include "world/worldmap.h"
#include "zelib/draw/display_fixture.h"

namespace wmtest {

inline int g_enterCount = 0;
inline std::function<void()> g_onEnter;

inline LRESULT WorldWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 3024) {
        ++g_enterCount;
        if (g_onEnter) g_onEnter();
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Colours of the fixture's pictures.
inline const kt::Rgb kGround{10, 20, 30};
inline const int kDialogW = 200, kDialogH = 50;

inline void WritePictures() {
    kt::BmpPackDesc pics;
    pics.entries.push_back({"World", kt::Picture(640, 480, kGround)});
    ASSERT_TRUE(kt::WriteBmpPack("Map/WorldPic.GD", pics));
    roletest::WriteAnimations("Map/WorldAni.GD", "Map/WorldAniPics.GD",
                              {roletest::SolidAnimation("Marker", "Map\\WorldAniPics.GD", 6, 6, {200, 0, 0}),
                               roletest::SolidAnimation("Ring", "Map\\WorldAniPics.GD", 8, 8, {200, 200, 0}),
                               roletest::SolidAnimation("Hero", "Map\\WorldAniPics.GD", 10, 16, {250, 250, 250}),
                               roletest::SolidAnimation("Cloud", "Map\\WorldAniPics.GD", 12, 12, {0, 0, 200})});
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"worldmap\\name.bmp", kt::Picture(kDialogW, kDialogH, {40, 40, 40})});
    ASSERT_TRUE(kt::WriteBmpBag("Pictures/bitmap.gd", bag));
    plat::FlushPathCache();
}

inline kt::WorldMapDesc BaseDesc() {
    kt::WorldMapDesc w;
    w.picPak = "Map\\WorldPic.GD";
    w.aniPak = "Map\\WorldAni.GD";
    w.defaultPointAni = "Marker";
    w.selectAni = "Ring";
    w.roleAnis = {"Hero"};
    w.defaultRoleAni = "Hero";
    w.background = "World";
    w.nameDialog = "worldmap\\name.bmp";
    w.points = {{"村", 100, 100, 1, "Marker", "Map\\A.map", 2, 1},
                {"路口", 300, 130, 1, "Marker", "", 0, 0},
                {"田野", 250, 300, 1, "Marker", "Map\\B.map", 0, 1},
                {"废墟", 500, 300, 1, "", "Map\\C.map", 1, 1}};
    w.lines = {{1, 2}, {2, 3}, {3, 4}};
    return w;
}

class WorldMapTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        plat::headless::SetTime(10000);
        m_previousMain = DD_GetMainWindow();
        m_window = std::make_unique<testsupport::TestWindow>("WorldMapTestWindow", WorldWndProc);
        DD_SetMainWindow(m_window->Handle());
        g_enterCount = 0;
        g_onEnter = nullptr;
        WritePictures();
        CUISurface::SetPackFile("Pictures\\bitmap.gd");
        for (int i = 1; i <= 3; ++i) flags[i] = 1;
    }
    void TearDown() override {
        map.reset();
        g_onEnter = nullptr;
        CUISurface::SetPackFile("");
        DD_SetMainWindow(m_previousMain);
        m_window.reset();
        DisplayTest::TearDown();
    }

    // The map from a description written to Map/World.ini; false when Load refuses it.
    bool Load(const kt::WorldMapDesc& w, int hot = 1, const char* name = "Map\\World.ini") {
        EXPECT_TRUE(kt::WriteIni("Map/World.ini", kt::WorldMapIniDoc(w)));
        plat::FlushPathCache();
        map.reset(ZE_NEW CWorldMap);
        return map->Load(flags, 1, hot, name) == 1;
    }
    void Key(int vk, UINT msg = WM_KEYDOWN) { map->OnMessage(DD_GetMainWindow(), msg, static_cast<WPARAM>(vk), 0); }
    // Presses an arrow until the cursor is on the place (x, y), a frame after each press.
    void Steer(int vk, int x, int y, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            const POINT c = map->GetCursor();
            if (c.x == x && c.y == y) return;
            Key(vk);
            map->Update();
        }
        ADD_FAILURE() << "cursor never reached (" << x << ", " << y << ")";
    }
    static bool DebugSaid(const std::string& text) { return plat::headless::DebugOutput().find(text) != std::string::npos; }

    int32_t flags[30] = {};
    std::unique_ptr<CWorldMap> map;
    std::unique_ptr<testsupport::TestWindow> m_window;
    HWND m_previousMain = nullptr;
};

}  // namespace wmtest

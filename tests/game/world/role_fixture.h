// Characters on a small map: graph mode on the headless host with the fake clock, a scene on
// the heap set as g_pScene with a map of 20 x 15 cells (320 x 240 pixels) and a cleared
// grid, a main window that records every arrival message, and helpers that write a
// character file and animation packs into the scratch folder with the data builders.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/ddapi.h"
#include "lib/anipack_writer.h"
#include "lib/hmn_writer.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/random.h"
#include "support/scratch_dir.h"
#include "support/test_window.h"
#include "world/human.h"
#include "world/itemlist.h"
#include "world/scene.h"
#include "zelib/draw/display_fixture.h"

namespace roletest {

struct Arrival {
    WPARAM id;
    LPARAM lParam;
};
inline std::vector<Arrival> g_arrivals;

inline LRESULT RoleWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == 1124) g_arrivals.push_back({wParam, lParam});
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// A character for the file: its id and a name; the rest as the test sets it.
inline kt::RoleDesc Role(int id) {
    kt::RoleDesc r;
    r.id = id;
    r.name = "角色" + std::to_string(id);
    return r;
}

inline void WriteCharacterFile(const std::vector<kt::RoleDesc>& roles) {
    ASSERT_TRUE(kt::WriteHmnFile("QEL.hmn", kt::HmnDesc{roles}));
    plat::FlushPathCache();
}

// One-frame animations of one colour (the builder's).
using kt::SolidAnimation;

inline void WriteAnimations(const std::string& aniPack, const std::string& picturePack,
                            const std::vector<kt::AnimationDesc>& anis) {
    kt::AniPackDesc pack{anis};
    ASSERT_TRUE(kt::WriteAniPack(aniPack, pack));
    kt::BmpPackDesc pictures;
    for (const auto& a : anis) kt::AddFramePictures(pictures, a);
    ASSERT_TRUE(kt::WriteBmpPack(picturePack, pictures));
    plat::FlushPathCache();
}

class RoleTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        plat::headless::SetTime(10000);
        m_previousMain = DD_GetMainWindow();
        m_window = std::make_unique<testsupport::TestWindow>("RoleTestWindow", RoleWndProc);
        DD_SetMainWindow(m_window->Handle());
        g_arrivals.clear();
        m_scene.reset(ZE_NEW CScene);
        g_pScene = m_scene.get();
        m_scene->SetMapSize(320, 240);
        plat::srand(1);
    }

    void TearDown() override {
        g_pScene = nullptr;
        m_scene.reset();
        g_ItemList.Clear();
        DD_SetMainWindow(m_previousMain);
        m_window.reset();
        g_arrivals.clear();
        DisplayTest::TearDown();
    }

    CScene& Scene() { return *m_scene; }
    MAP_Cell& Cell(int x, int y) { return *m_scene->GetCell(x, y); }

    // A role made by the scene in the first free script slot, with the given id (no file).
    int AddScriptRole(int id) {
        for (int slot = SCENE_SCRIPT_SLOT_FIRST; slot < SCENE_ROLES; ++slot)
            if (m_scene->GetRole(slot) == nullptr) {
                EXPECT_TRUE(m_scene->AddRole(id, FALSE));
                m_scene->GetRole(slot)->GetRecord().m_nId = id;
                plat::headless::ClearDebugOutput();
                return slot;
            }
        ADD_FAILURE() << "no free slot";
        return -1;
    }

    // Delivers what is queued for the window.
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }

    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<testsupport::TestWindow> m_window;
    HWND m_previousMain = nullptr;
};

}  // namespace roletest

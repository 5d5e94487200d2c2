// Play on small maps: the role fixture's scene, with a main window that hands every message
// to the scene as the game's window procedure does and records what it got, a menu manager,
// characters that stand and walk in solid colours, trees and wells as map objects, and a
// 20 x 15 map (320 x 240 pixels) whose entry 0 lines the party up on row 5 from column 5
// leftwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/bmppack_writer.h"
#include "lib/map_writer.h"
#include "menu/gamemenu.h"
#include "role_fixture.h"
#include "core/keyflags.h"
#include "support/menu_picture.h"
#include "support/watchdog.h"
#include "world/scriptengine.h"

namespace playtest {

inline std::vector<UINT> g_got;

inline LRESULT PlayWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_got.push_back(msg);
    if (g_pScene != nullptr) g_pScene->OnMessage(hWnd, msg, wParam, lParam);
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

constexpr kt::Rgb kRed{200, 0, 0}, kBlue{0, 0, 200}, kWhite{200, 200, 200}, kTree{0, 120, 0}, kWell{80, 80, 80},
    kGround{10, 20, 30};

inline uint16_t To565(kt::Rgb c) { return uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3)); }

class PlayTest : public roletest::RoleTest {
protected:
    void SetUp() override {
        RoleTest::SetUp();
        g_got.clear();
        m_play = std::make_unique<testsupport::TestWindow>("PlayTestWindow", PlayWndProc);
        DD_SetMainWindow(m_play->Handle());
        testsupport::WriteStartMenuPicture();  // the title's start menu can open
        g_GameMenu = new CGameMenu;
        plat::headless::ClearMessageBoxes();  // the menus' other pictures are not in the scratch folder
        KEYFLAG_ClearAll();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        // Characters are 16 x 20: in a row of cells side by side they overlap.
        roletest::WriteAnimations("Roles.GD", "RolePics.GD",
                                  {roletest::SolidAnimation("Stand", "RolePics.GD", 16, 20, kRed),
                                   roletest::SolidAnimation("Walk", "RolePics.GD", 16, 20, kRed),
                                   roletest::SolidAnimation("Blue", "RolePics.GD", 16, 20, kBlue),
                                   roletest::SolidAnimation("White", "RolePics.GD", 16, 20, kWhite)});
        roletest::WriteAnimations("Obj.GD", "ObjPics.GD",
                                  {roletest::SolidAnimation("Tree", "ObjPics.GD", 24, 40, kTree),
                                   roletest::SolidAnimation("Well", "ObjPics.GD", 16, 16, kWell)});
        std::vector<kt::RoleDesc> roles;
        auto add = [&](int id, const std::string& talk, const char* ani) {
            kt::RoleDesc r = roletest::Role(id);
            r.talk = talk;
            r.aniPack = "Roles.GD";
            for (int d = 0; d < 4; ++d) {
                r.aniNames[0][d] = ani;
                r.aniNames[1][d] = std::string(ani) == "Stand" ? "Walk" : ani;
            }
            roles.push_back(r);
        };
        for (int id : {1, 2, 3, 4}) add(id, "", "Stand");
        add(5, "", "White");
        roles.back().altForm = 7;  // its form is white too
        add(6, "", "Blue");
        add(7, "", "White");
        add(201, "SetFlag(Talked,201)", "Stand");
        add(202, "", "Stand");
        add(203, "runscriptfile Script\\Talk.scr", "Stand");
        add(204, "RunScriptFile", "Stand");
        add(205, "LoadScene(Map\\Play.map,0)", "Stand");
        for (int id : {301, 302, 303}) add(id, "", "Stand");
        roletest::WriteCharacterFile(roles);
        kt::BmpPackDesc pics;
        pics.entries.push_back({"Small", kt::Picture(320, 240, kGround)});
        pics.entries.push_back({"Wide", kt::Picture(1000, 800, kGround)});
        pics.entries.push_back({"Narrow", kt::Picture(500, 400, kGround)});
        ASSERT_TRUE(kt::WriteBmpPack("Map/Pic.GD", pics));
        plat::FlushPathCache();
    }

    void TearDown() override {
        g_pScene = nullptr;
        m_scene.reset();
        delete g_GameMenu;
        g_GameMenu = nullptr;
        KEYFLAG_ClearAll();
        for (SCRIPT_FLAG& f : g_ScriptFlags) f = SCRIPT_FLAG{};
        RoleTest::TearDown();
        m_play.reset();
        g_got.clear();
    }

    static kt::MapDesc BaseMap() {
        kt::MapDesc m;
        m.name = "Play";
        m.picPack = "Map\\Pic.GD";
        m.background = "Small";
        m.SetSize(20, 15);
        m.entries.push_back({{{5, 5}, {4, 5}, {3, 5}, {2, 5}, {1, 5}}});
        return m;
    }

    // The map as Map\Play.map, loaded with the first `members` characters in the party.
    void Play(const kt::MapDesc& m, int members) {
        for (int id = 1; id <= members; ++id) ASSERT_TRUE(Scene().AddRole(id, TRUE));
        ASSERT_TRUE(kt::WriteMapFile("Map/Play.map", m));
        plat::FlushPathCache();
        ASSERT_TRUE(Scene().LoadScene("Map\\Play.map", 0));
        // The map change's transition would hold the first frames.
        EndSwitch();
    }

    // Draws the running screen switch to its end.
    void EndSwitch() {
        testsupport::StepUntil("the screen switch's end", [this] { return !Scene().GetSwitch().IsRunning(); },
                               [this] { Scene().GetSwitch().DrawFrame(); });
    }

    int State() { return Scene().GetState().GetState(); }
    static int Flag(const char* name) {
        for (const SCRIPT_FLAG& f : g_ScriptFlags)
            if (name == std::string(f.szName)) return f.nValue;
        return SCRIPT_FLAG_ABSENT;
    }
    POINT Pixel(int slot) { return Scene().GetRole(slot)->GetPixelPos(); }

    // A character in a script slot on a cell.
    int PutRole(int id, int cellX, int cellY) {
        const int slot = AddScriptRole(id);
        EXPECT_TRUE(Scene().PutRoleInScene(slot, cellX * 16, cellY * 16, FALSE));
        return slot;
    }

    std::unique_ptr<testsupport::TestWindow> m_play;
};

}  // namespace playtest

// Game mode 1 on a started game, with a stand-in scene behind the shell's scene seam: the
// title's results that start a game, and the frames and messages the shell routes to the
// scene.
#include <gtest/gtest.h>

#include <vector>

#include "app/sceneseam.h"
#include "startup_fixture.h"

using namespace startuptest;

namespace {

struct Heard {
    UINT msg;
    WPARAM wParam;
    int escHeld;  // g_KeyEsc when the scene heard the message
};

class StandInScene : public CSceneSeam {
public:
    void Update() override { ++updates; }
    // Each frame's picture differs, so each present reaches the screen.
    void Draw() override { DD_EraseBackScreen(static_cast<DWORD>(0x0841 * ++draws), nullptr); }
    void OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM) override {
        if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_GAME_KEY || msg == WM_USER + 3)
            heard.push_back(Heard{msg, wParam, g_KeyEsc});
    }
    void StartGame(int n) override { started.push_back(n); }

    int updates = 0, draws = 0;
    std::vector<Heard> heard;
    std::vector<int> started;
};

class SceneRouteTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        SCENE_SetStandIn(&scene);
    }
    void TearDown() override {
        SCENE_SetStandIn(nullptr);
        GameTest::TearDown();
    }

    // Started, with the start menu open on the title.
    void InitAtStartMenu() {
        Init();
        Send(WM_KEYDOWN, VK_ESCAPE);
        Send(WM_KEYUP, VK_ESCAPE);
        ASSERT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    }

    StandInScene scene;
};

}  // namespace

TEST_F(SceneRouteTest, TitleResultsStartTheGameWithTheirArgument) {
    InitAtStartMenu();
    struct Case {
        LPARAM result;
        bool starts;
        int n;
    };
    // 5028 is no result of the start menu: it starts nothing, like the codes around it.
    const Case cases[] = {{5026, true, 0},  {5027, true, -1}, {5028, false, 0}, {5225, true, 1},
                          {5226, true, 2},  {5227, true, 3},  {5228, true, 4},  {5030, false, 0},
                          {5224, false, 0}, {5229, false, 0}, {5125, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        g_GameState->SetState(CGameState::TITLE);
        scene.started.clear();
        Send(WM_MENU_FINISHED, MENU_STATE_START_OR_SAVE, c.result);
        if (c.starts) {
            EXPECT_EQ(scene.started, std::vector<int>{c.n});
            EXPECT_EQ(g_GameState->GetState(), CGameState::SCENE);
        } else {
            EXPECT_TRUE(scene.started.empty());
            EXPECT_EQ(g_GameState->GetState(), CGameState::TITLE);
        }
        EXPECT_EQ(g_pTitle->GetState(), CTitle::START_MENU);
    }
}

TEST_F(SceneRouteTest, ModeOneStepsDrawsAndHearsTheSceneNotTheTitle) {
    Init();
    ASSERT_TRUE(g_pTitle->GetScript().IsRunning());
    // The title hears nothing in mode 1: Esc would skip its intro.
    g_GameState->SetState(CGameState::SCENE);
    const int shown = plat::ddtest::ShowCount();
    for (int i = 0; i < 3; ++i) {
        UpdateFrame();
        GameDrawFrame();
    }
    EXPECT_EQ(scene.updates, 3);
    EXPECT_EQ(scene.draws, 3);
    EXPECT_GT(plat::ddtest::ShowCount(), shown);

    Send(WM_USER + 3, 7);
    ASSERT_EQ(scene.heard.size(), 1u);
    EXPECT_EQ(scene.heard[0].msg, UINT(WM_USER + 3));
    EXPECT_EQ(scene.heard[0].wParam, 7u);

    // Esc: the scene hears the key-down, then, with the flag already set and before the
    // window procedure returns, the menu key 5. Other keys send no menu key.
    scene.heard.clear();
    Send(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_EQ(scene.heard.size(), 2u);
    EXPECT_EQ(scene.heard[0].msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(scene.heard[0].escHeld, 0);
    EXPECT_EQ(scene.heard[1].msg, UINT(WM_GAME_KEY));
    EXPECT_EQ(scene.heard[1].wParam, WPARAM(GAMEKEY_ESC));
    EXPECT_EQ(scene.heard[1].escHeld, 1);
    Send(WM_KEYUP, VK_ESCAPE);
    Send(WM_KEYDOWN, VK_RETURN);
    Send(WM_KEYUP, VK_RETURN);
    EXPECT_EQ(scene.heard.size(), 5u);
    int menuKeys = 0;
    for (const Heard& h : scene.heard) menuKeys += h.msg == WM_GAME_KEY;
    EXPECT_EQ(menuKeys, 1);
    EXPECT_EQ(g_pTitle->GetState(), CTitle::INTRO);
    EXPECT_TRUE(g_pTitle->GetScript().IsRunning());

    // Back in mode 0 the scene hears and draws nothing.
    g_GameState->SetState(CGameState::TITLE);
    scene.heard.clear();
    UpdateFrame();
    GameDrawFrame();
    Send(WM_USER + 3);
    EXPECT_EQ(scene.updates, 3);
    EXPECT_EQ(scene.draws, 3);
    EXPECT_TRUE(scene.heard.empty());
}

TEST_F(SceneRouteTest, TheLoopRunsSceneFramesOnceAGameStarted) {
    WriteTitleScript({"Sleep(60000)"});
    int updatesAtStart = -1;
    Timeline t;
    t.At(200, [&] {
        updatesAtStart = scene.updates;
        g_GameState->SetState(CGameState::SCENE);
    });
    t.At(1200, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();
    EXPECT_EQ(updatesAtStart, 0);
    // About a second at 33 frames a second.
    EXPECT_GT(scene.updates, 25);
    EXPECT_EQ(scene.draws, scene.updates);
}

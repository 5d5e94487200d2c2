// The whole game losing its display surfaces (a switch away from full screen, a display
// change) on every screen it shows: the map with a dialogue box and its portrait open, the
// system menu, a shop, a battle waiting for its command and the world map. On each, with the
// clock held still, the frame after the restore must show exactly what the frame before the
// loss showed; a first look without a loss checks that the screen stands still at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combatscript.h"
#include "draw/ddapi.h"
#include "menu/gamemenu.h"
#include "menu/salemenu.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "app/title.h"
#include "core/gamestate.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/run_driver.h"
#include "world/dialog.h"
#include "world/scene.h"

namespace hl = plat::headless;
using testsupport::Console;
using testsupport::Driver;
using testsupport::MenuState;
using testsupport::Walking;

namespace {

using LostSurfacesRun = testsupport::DemoCopyRun;

// Pixels where two shown frames differ, and the first of them.
struct Difference {
    int count = 0;
    int x = -1, y = -1;
};

Difference Compare(const hl::Frame& a, const hl::Frame& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return {-1, -1, -1};
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] == b.pixels[i]) continue;
        if (d.count++ == 0) {
            d.x = int(i % size_t(a.width));
            d.y = int(i / size_t(a.width));
        }
    }
    return d;
}

// One look at a screen, driven frame by frame from the frame handler with the clock held at
// the first frame's time: frame k is shown, (with a loss) the surfaces are lost as frame
// k + 1 begins, and frame k + 2, drawn after the restore's message, is compared with k.
class StillFrames {
public:
    void Start(const char* screen, bool lose) {
        m_screen = screen;
        m_lose = lose;
        m_phase = kHold;
    }
    bool Done() const { return m_phase == kIdle; }

    void OnFrame() {
        switch (m_phase) {
            case kIdle: return;
            case kHold:
                m_heldAt = hl::Now();
                m_phase = kLose;
                return;
            case kLose:
                hl::SetTime(m_heldAt);
                m_before = hl::LastFrame();
                hl::ClearDebugOutput();
                if (m_lose) plat::ddtest::LoseSurfaces();
                m_phase = kRestored;
                return;
            case kRestored:
                hl::SetTime(m_heldAt);
                m_restored = hl::DebugOutput().find("PostMessage( DD_hwndGame, WM_DD_SURFACELOST") != std::string::npos;
                m_phase = kCompare;
                return;
            case kCompare: {
                hl::SetTime(m_heldAt);
                const Difference d = Compare(m_before, hl::LastFrame());
                Result r{m_screen, m_lose, m_restored, d};
                results.push_back(r);
                m_phase = kIdle;
                return;
            }
        }
    }

    struct Result {
        std::string screen;
        bool lost;
        bool restored;
        Difference diff;
    };
    std::vector<Result> results;

private:
    enum Phase { kIdle, kHold, kLose, kRestored, kCompare };
    Phase m_phase = kIdle;
    std::string m_screen;
    bool m_lose = false, m_restored = false;
    uint64_t m_heldAt = 0;
    hl::Frame m_before;
};

// A key held for a few frames, as a person presses it, then released.
void Hold(Driver& d, int vk) {
    d.Do([vk] { hl::InjectKeyDown(vk); });
    d.Pause(120);
    d.Do([vk] { hl::InjectKeyUp(vk); });
    d.Pause(150);
}

// Once the screen has settled: a still look without a loss, then one with it.
void Look(Driver& d, StillFrames& still, const char* screen) {
    d.Pause(800);
    for (bool lose : {false, true}) {
        d.Do([&still, screen, lose] { still.Start(screen, lose); });
        d.Until([&still] { return still.Done(); });
        d.Pause(200);
    }
}

}  // namespace

TEST_F(LostSurfacesRun, EveryScreenShowsTheSameFrameAfterItsSurfacesAreRestored) {
    StillFrames still;
    hl::SetFrameHandler([&still](uint64_t) { still.OnFrame(); });
    bool inBattle = false;
    uint64_t lastEnter = 0;

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });

    // The map with a dialogue box, its portrait and name plate, the page complete.
    d.Do([] { Console("/Script DIALOG(Lin,/P<L;Aren>Hello there.)"); });
    d.Until([] {
        const CDialog& box = g_pScene->GetDialog();
        return box.IsVisible() && box.GetState() == CDialog::SHOWING && box.GetSubState() == CDialog::PAGE_COMPLETE;
    });
    Look(d, still, "dialogue");
    Hold(d, VK_SPACE);
    d.Until(Walking);

    // The system menu.
    Hold(d, VK_ESCAPE);
    d.Until([] { return MenuState() == MENU_STATE_SYSTEM && !g_pScene->GetSwitch().IsRunning(); });
    Look(d, still, "system menu");
    Hold(d, VK_ESCAPE);
    d.Until(Walking);

    // The smith's shop at its list of functions, once its opening transition is over.
    d.Do([] { Console("/Script EnterWeaponShopMenu(VillageWeapon)"); });
    d.Until([] {
        return MenuState() == MENU_STATE_WEAPON_SHOP && g_GameMenu->GetSaleMenu() != nullptr &&
               g_GameMenu->GetSaleMenu()->GetLastID() == SALE_FUNC_LIST_ID && !g_pScene->GetSwitch().IsRunning();
    });
    Look(d, still, "shop");
    Hold(d, VK_ESCAPE);
    d.Until(Walking);

    // A battle waiting for the player's first command (no one hurt yet, so nothing pulses):
    // the enemy too strong for the party, which then loses it.
    d.Do([] { Console("/Script EnterCombat(Doom)"); });
    d.Until([] {
        return MenuState() == MENU_STATE_COMBAT && g_pCombatScript != nullptr &&
               g_pCombatScript->GetState() == COMBAT_STATE_WAITCMD && !g_pScene->GetSwitch().IsRunning();
    });
    Look(d, still, "battle");
    d.Until([&] {
        if (g_pScene->GetState().GetState() == CSceneState::ENDING) return true;
        inBattle = true;
        if (hl::Now() >= lastEnter + 300) {
            hl::PressKey(VK_RETURN);
            lastEnter = hl::Now();
        }
        return false;
    });
    // The end screen back to the start menu, and a new game.
    d.Pause(1000);
    Hold(d, VK_RETURN);
    d.Until([] { return g_GameState->GetState() == CGameState::TITLE && g_pTitle->GetState() == CTitle::START_MENU; });
    d.Pause(1000);
    Hold(d, VK_RETURN);
    d.Until(Walking);

    // The world map: south down the lane from the village.
    d.Do([] { hl::InjectKeyDown(VK_DOWN); });
    d.Until([] { return g_pScene->GetState().GetState() == CSceneState::WORLDMAP && g_pScene->GetWorldMap() != nullptr; });
    d.Do([] { hl::InjectKeyUp(VK_DOWN); });
    d.Until([] { return !g_pScene->GetSwitch().IsRunning(); });
    Look(d, still, "world map");
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });

    const bool played = testsupport::PlayNewGame(d, 200000);
    hl::SetFrameHandler({});
    ASSERT_TRUE(played) << "stopped at step " << d.Reached();
    EXPECT_TRUE(inBattle);

    ASSERT_EQ(still.results.size(), 10u);
    for (const auto& r : still.results) {
        SCOPED_TRACE(r.screen + (r.lost ? ", surfaces lost" : ", nothing lost"));
        EXPECT_EQ(r.restored, r.lost) << "the loss was not met and restored";
        EXPECT_EQ(r.diff.count, 0) << "first differing pixel at (" << r.diff.x << ", " << r.diff.y << ")";
    }
    for (const auto& box : hl::MessageBoxes()) EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
}

// The notice in the whole game, reached as a player reaches it: the field's map file is
// damaged, and the leader walks into the village's east gate with Right held down, its key
// repeats and all. The notice stays up while the arrow is held and after it is let go, shows
// every line of its text inside its box, and closes on the next key pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/demo_run.h"
#include "support/map_walk.h"
#include "support/scratch_dir.h"
#include "support/run_driver.h"

namespace hl = plat::headless;
using testsupport::Driver;
using testsupport::OpenNotice;
using testsupport::Walking;

namespace {

class NoticeRun : public testsupport::DemoCopyRun {
protected:
    // The field's map cut to its first 100 bytes: it no longer reads.
    void DamageField() {
        const std::filesystem::path field = m_copy / "Map" / "Field.map";
        std::string bytes = testsupport::ReadBytes(field.string());
        ASSERT_GT(bytes.size(), 100u);
        std::filesystem::remove(field);
        testsupport::WriteBytes(field.string(), bytes.substr(0, 100));
    }
};

// The cell west of the east gate's middle row.
constexpr POINT kBeforeGate{58, 22};

}  // namespace

TEST_F(NoticeRun, ADamagedFieldReachedWithRightHeldIsToldUntilAFreshKeyClosesIt) {
    DamageField();
    testsupport::Keys keys;
    std::string text;
    uint64_t heldFrames = 0, openFrames = 0;
    int closedWhileHeld = 0, closedAfterRelease = 0, repeats = 0;
    testsupport::DrawnNotice drawn;
    bool walkingAgain = false;
    std::string mapAfter;

    Driver d;
    d.Until(Walking);
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Until([&] { return testsupport::WalkLeaderTo(keys, kBeforeGate); });
    // Right down and held as a person holds it: the first press, then the key's own repeats
    // every second frame, on through the gate and for 90 frames after the notice opened.
    d.Until([&, down = false, lastRepeat = uint64_t(0), openedAt = uint64_t(0)]() mutable {
        const uint64_t frame = hl::LoopFrames();
        if (!down) {
            hl::InjectKeyDown(VK_RIGHT);
            down = true;
            lastRepeat = frame;
            heldFrames = frame;
            return false;
        }
        if (frame >= lastRepeat + 2) {
            hl::InjectKeyDown(VK_RIGHT, true);
            lastRepeat = frame;
            ++repeats;
        }
        const char* open = OpenNotice();
        if (open != nullptr && openedAt == 0) {
            openedAt = frame;
            text = open;
        } else if (open == nullptr && openedAt != 0) {
            ++closedWhileHeld;
        }
        if (openedAt == 0 || frame < openedAt + 90) return false;
        hl::InjectKeyUp(VK_RIGHT);
        heldFrames = frame - heldFrames;
        openFrames = frame - openedAt;
        return true;
    });
    // Let go: the notice still stands, whole on the screen.
    d.Until([&, since = uint64_t(0)]() mutable {
        if (since == 0) since = hl::LoopFrames();
        if (OpenNotice() == nullptr) ++closedAfterRelease;
        return hl::LoopFrames() >= since + 20;
    });
    d.Do([&] { drawn = testsupport::ReadDrawnNotice(); });
    // A fresh press closes it, and the village walks on.
    d.Hold(VK_RETURN);
    d.Until(Walking);
    d.Do([&] {
        walkingAgain = true;
        mapAfter = g_pScene->GetMap().szMapFile;
        PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
    });

    const bool played = testsupport::PlayNewGame(d, 90000);
    ASSERT_TRUE(played) << "stopped at step " << d.Reached();
    EXPECT_EQ(text, "地图文件 Map\\Field.map 缺失或已损坏，无法装载。");
    EXPECT_GT(repeats, 40) << "the arrow was not held on";
    EXPECT_GE(openFrames, 90u);
    EXPECT_EQ(closedWhileHeld, 0) << "the held arrow closed the notice";
    EXPECT_EQ(closedAfterRelease, 0) << "the notice closed with no key pressed";
    // The file's name whole on a line of its own, the rest below it.
    EXPECT_EQ(drawn.lines, (std::vector<std::string>{"地图文件 Map\\Field.map", "缺失或已损坏，无法装载。"}));
    testsupport::ExpectWholeNotice(drawn);
    EXPECT_TRUE(walkingAgain);
    EXPECT_EQ(mapAfter, "Map\\Village.map");
}

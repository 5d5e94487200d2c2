// The quick save's words on the screen, in the whole game: F4 on the village square and again
// on the ruins' dark stone (the developer console takes the party there). While the dots
// come, what the words and dots drew on the front buffer stands out from the ground under
// it: each character and each dot holds pixels of a contrast of 4.5 to 1 or more against the
// frame the screen showed before at that point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/flipenable.h"
#include "support/demo_run.h"
#include "support/dev_console.h"
#include "support/pack_picture.h"
#include "support/run_driver.h"

namespace hl = plat::headless;
using testsupport::Driver;
using testsupport::Walking;

namespace {

class QuickTextRun : public testsupport::DemoCopyRun {};

// Relative luminance of a 565 pixel, and the contrast ratio of two (1 to 21).
double Luminance(uint16_t p) {
    auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin((p >> 11) / 31.0) + 0.7152 * lin(((p >> 5) & 63) / 63.0) + 0.0722 * lin((p & 31) / 31.0);
}
double Contrast(uint16_t a, uint16_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The words stand from (30, 30), 18 pixels high, four characters of 18; the six dots from x
// 100, 20 apart.
constexpr int kTop = 28, kBottom = 52;
struct Piece {
    const char* what;
    int x0, x1;
};
const Piece kPieces[] = {{"正", 30, 48},  {"在", 48, 66},  {"存", 66, 84},  {"盘", 84, 100},
                         {"dot 1", 100, 120}, {"dot 2", 120, 140}, {"dot 3", 140, 160},
                         {"dot 4", 160, 180}, {"dot 5", 180, 200}, {"dot 6", 200, 222}};

struct Look {
    std::vector<uint16_t> before;  // the words' rectangle as the last frame showed it
    bool taken = false;
    double ground = 0;             // the ground's mean luminance under the words
    std::vector<int> readable;     // per piece: drawn pixels that stand out from the ground
};

constexpr int kLeft = 30, kRight = 222;

std::vector<uint16_t> FrontWords() {
    std::vector<uint16_t> out;
    testsupport::ForFrontRect(kLeft, kTop, kRight, kBottom, [&](int, int, uint16_t v) { out.push_back(v); });
    return out;
}

// F4 held as a person holds it; as it goes up (the quick save begins on its release, before
// the next frame is drawn) the words' rectangle of the frame on the screen is kept.
void QuickSave(Driver& d, Look& look) {
    d.Until([&look, downAt = uint64_t(0), down = false]() mutable {
        if (!down) {
            hl::InjectKeyDown(VK_F4);
            downAt = hl::LoopFrames();
            down = true;
            return false;
        }
        if (hl::LoopFrames() < downAt + 4) return false;
        look.before = FrontWords();
        hl::InjectKeyUp(VK_F4);
        return true;
    });
}

// Waits for the quick save's sleeps (presenting off) and, a second after they began, with
// every dot on the front buffer, compares the words' rectangle with the frame before.
Driver::Step LookAtTheWords(Look& look) {
    return [&look, seen = uint64_t(0)]() mutable {
        if (g_bFlipEnable) return false;
        if (seen == 0) seen = hl::Now();
        if (hl::Now() < seen + 1000) return false;
        const std::vector<uint16_t> now = FrontWords();
        if (now.size() != look.before.size()) return false;
        look.readable.assign(std::size(kPieces), 0);
        const int width = kRight - kLeft;
        for (size_t k = 0; k < now.size(); ++k) {
            const uint16_t v = now[k], under = look.before[k];
            const int x = kLeft + static_cast<int>(k) % width;
            look.ground += Luminance(under) / static_cast<double>(now.size());
            if (v == under || Contrast(v, under) < 4.5) continue;
            for (size_t i = 0; i < std::size(kPieces); ++i) look.readable[i] += x >= kPieces[i].x0 && x < kPieces[i].x1;
        }
        look.taken = true;
        return true;
    };
}

}  // namespace

TEST_F(QuickTextRun, TheQuickSavesWordsStandOutOnTheLightestAndTheDarkestGround) {
    Look onSand, onStone;
    std::string ruinsMap;
    Driver d;
    d.Until([] { return Walking() && !g_pScene->GetSwitch().IsRunning(); });
    d.Do([] { g_pScene->StopAllWanderers(); });
    d.Pause(500);
    QuickSave(d, onSand);
    d.Until(LookAtTheWords(onSand));
    d.Until([] { return Walking() && g_bFlipEnable; });
    d.Do([] { testsupport::Console("/Script LoadScene(Map\\Ruins.map,0)"); });
    d.Until([] {
        return Walking() && !g_pScene->GetSwitch().IsRunning() && std::string(g_pScene->GetMap().szMapFile) == "Map\\Ruins.map";
    });
    d.Do([&] { ruinsMap = g_pScene->GetMap().szMapFile; });
    d.Pause(500);
    QuickSave(d, onStone);
    d.Until(LookAtTheWords(onStone));
    d.Until([] { return Walking() && g_bFlipEnable; });
    d.Do([] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    ASSERT_TRUE(testsupport::PlayNewGame(d, 60000)) << "stopped at step " << d.Reached();

    EXPECT_EQ(ruinsMap, "Map\\Ruins.map");
    ASSERT_TRUE(onSand.taken);
    ASSERT_TRUE(onStone.taken);
    // Under the words: the village's sand and grass, the ruins' wall, the darkest ground of
    // the demo's maps.
    EXPECT_GT(onSand.ground, 0.2) << "the village's ground under the words";
    EXPECT_LT(onStone.ground, 0.1) << "the ruins' ground under the words";
    for (const auto& [where, look] : {std::pair{"village", &onSand}, std::pair{"ruins", &onStone}})
        for (size_t i = 0; i < std::size(kPieces); ++i) {
            const bool dot = i >= 4;
            EXPECT_GE(look->readable[i], dot ? 2 : 20) << where << ": " << kPieces[i].what << " hardly stands out";
        }
}

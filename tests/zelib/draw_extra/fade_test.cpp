// Gamma, palette and software fades. The gamma and palette fades sleep between their
// steps; a multimedia timer of the step's period fires once in each sleep of the test
// clock and records what the screen shows then.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "draw/ddfade.h"
#include "support/watchdog.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
namespace ddt = plat::ddtest;
using drawtest::ReadPixel;

// Calls the probe once every `period` milliseconds of the test clock while alive.
class StepRecorder {
public:
    StepRecorder(UINT period, std::function<int()> probe) : m_probe(std::move(probe)) {
        m_id = timeSetEvent(period, 0, &Tick, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    }
    ~StepRecorder() { timeKillEvent(m_id); }
    std::vector<int> values;

private:
    static void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
        auto* self = reinterpret_cast<StepRecorder*>(user);
        self->values.push_back(self->m_probe());
    }
    std::function<int()> m_probe;
    UINT m_id;
};

DDGAMMARAMP CurrentRamp() {
    DDGAMMARAMP ramp{};
    LPDIRECTDRAWGAMMACONTROL g = nullptr;
    EXPECT_EQ(DD_GetFrontScreen()->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&g)), DD_OK);
    g->GetGammaRamp(0, &ramp);
    g->Release();
    return ramp;
}

void SetRamp(DDGAMMARAMP ramp) {
    LPDIRECTDRAWGAMMACONTROL g = nullptr;
    ASSERT_EQ(DD_GetFrontScreen()->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&g)), DD_OK);
    g->SetGammaRamp(0, &ramp);
    g->Release();
}

DDGAMMARAMP Identity(int scale = 256) {
    DDGAMMARAMP ramp;
    for (int j = 0; j < 256; ++j) ramp.red[j] = ramp.green[j] = ramp.blue[j] = static_cast<WORD>(j * scale);
    return ramp;
}

bool Same(const DDGAMMARAMP& a, const DDGAMMARAMP& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FadeTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        drawtest::DisplayTest::SetUp();
        DD_FadeSaveGama();
    }

    // What the window shows at its top-left corner: the red byte of XRGB.
    static int ShownRed() {
        const hl::Frame f = hl::LastFrame();
        return f.pixels.empty() ? -1 : static_cast<int>(f.pixels[0] >> 16 & 0xFF);
    }
};

TEST_F(FadeTest, GammaFadeOutStepsDownThenLeavesBlackUnderTheSavedRamp) {
    // A saved ramp that is not the identity, to tell it apart from the fade's own ramps.
    const DDGAMMARAMP saved = Identity(200);
    SetRamp(saved);
    DD_FadeSaveGama();
    SetRamp(Identity());
    DD_EraseBackScreen(0xFFFF, nullptr);
    DD_EraseFrontScreen(0xFFFF, nullptr);

    StepRecorder rec(20, [] { return CurrentRamp().red[255]; });
    const int shownBefore = ddt::ShowCount();
    DD_FadeOutScreenGamma(4, 20);
    EXPECT_EQ(rec.values, (std::vector<int>{48960, 32640, 16320, 0}));
    EXPECT_GE(ddt::ShowCount() - shownBefore, 4);
    EXPECT_TRUE(Same(CurrentRamp(), saved));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 5, 5), 0);
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 5, 5), 0);
    EXPECT_EQ(ShownRed(), 0);
}

TEST_F(FadeTest, GammaFadeInPresentsBlackThenRampsUpToTheIdentity) {
    DD_EraseBackScreen(0xFFFF, nullptr);
    std::vector<int> shown;
    StepRecorder rec(10, [&] {
        shown.push_back(ShownRed());
        return CurrentRamp().red[255];
    });
    DD_FadeInScreenGamma(4, 10);
    EXPECT_EQ(rec.values, (std::vector<int>{0, 16320, 32640, 48960, 65280}));
    // The back buffer's white shows through each ramp.
    EXPECT_EQ(shown, (std::vector<int>{0, 63, 127, 191, 255}));
    EXPECT_TRUE(Same(CurrentRamp(), Identity()));

    // No steps: up at once, with no division by the step count.
    SetRamp(Identity(0));
    DD_FadeInScreenGamma(0, 10);
    EXPECT_TRUE(Same(CurrentRamp(), Identity()));
}

TEST_F(FadeTest, GammaVariants) {
    SetRamp(Identity());
    DD_FadeOutScreenGamma2(0x100);
    DDGAMMARAMP r = CurrentRamp();
    EXPECT_EQ(r.red[0], 0x100);
    EXPECT_EQ(r.green[100], 101 * 256);
    EXPECT_EQ(r.blue[255], 0);  // 65280 + 256 wraps

    SetRamp(Identity());
    DD_FadeOutScreenGamma3(2.0f);
    r = CurrentRamp();
    EXPECT_EQ(r.red[0], 0);
    EXPECT_EQ(r.red[99], 19998);     // (100 * 100 - 1) * 2
    EXPECT_EQ(r.red[200], 65535);    // capped
    EXPECT_EQ(r.green[200], 200 * 256);
    DD_FadeOutScreenGamma3(-1.0f);
    EXPECT_EQ(CurrentRamp().red[50], 0);

    DD_FadeOutScreenGamma4();
    EXPECT_TRUE(Same(CurrentRamp(), Identity()));

    // Reset puts back what was saved at the start.
    SetRamp(Identity(100));
    DD_FadeResetGama();
    EXPECT_TRUE(Same(CurrentRamp(), Identity()));
}

TEST_F(FadeTest, WithoutGammaControlNothingChanges) {
    SetRamp(Identity(150));
    DD_EraseBackScreen(0x1234, nullptr);
    ddt::FailCall(ddt::Call::QueryGammaControl, DDERR_UNSUPPORTED);
    hl::ClearDebugOutput();
    DD_FadeOutScreenGamma(4, 20);
    EXPECT_NE(hl::DebugOutput().find("Fade Out Screen Gamma (1) - "), std::string::npos);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 0, 0), 0x1234);
    ddt::FailCall(ddt::Call::GetCaps, DDERR_GENERIC);
    hl::ClearDebugOutput();
    DD_FadeInScreenGamma(4, 20);
    EXPECT_NE(hl::DebugOutput().find("Fade In Screen Gamma (0) - This display card is not support primary gamma control!"),
              std::string::npos);
    EXPECT_TRUE(Same(CurrentRamp(), Identity(150)));
}

TEST_F(FadeTest, PaletteFades) {
    auto red255 = [] {
        PALETTEENTRY e[256];
        DD_GetPalette()->GetEntries(0, 0, 256, e);
        return static_cast<int>(e[255].peRed);
    };
    {
        StepRecorder rec(10, red255);
        FadeOutScreen(4, 10);
        EXPECT_EQ(rec.values, (std::vector<int>{191, 127, 63, 0}));
    }
    PALETTEENTRY target[256];
    for (auto& e : target) e = {200, 100, 50, 0};
    LPDIRECTDRAWPALETTE lpNew = nullptr;
    ASSERT_EQ(DD_GetDirectDraw()->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, target, &lpNew, nullptr), DD_OK);
    {
        StepRecorder rec(10, red255);
        FadeInScreen(4, 10, lpNew);
        EXPECT_EQ(rec.values, (std::vector<int>{0, 50, 100, 150}));
        EXPECT_EQ(red255(), 200);
    }
    hl::ClearDebugOutput();
    FadeOutScreen(0, 10);
    FadeInScreen(4, 10, nullptr);
    const std::string out = hl::DebugOutput();
    EXPECT_NE(out.find("FadeOutScreen(2): Step is less than 0!"), std::string::npos);
    EXPECT_NE(out.find("FadeInScreen(1): new palette is NULL!"), std::string::npos);
    lpNew->Release();
}

// Pixels of a 565 channel triple.
WORD P565(int r, int g, int b) { return static_cast<WORD>(r << 11 | g << 5 | b); }
WORD P555(int r, int g, int b) { return static_cast<WORD>(r << 10 | g << 5 | b); }

TEST_F(FadeTest, SoftwareFadeSequences) {
    struct Step {
        BOOL result;
        WORD pixel;
    };
    struct Case {
        const char* what;
        bool fadeIn;
        int value;
        std::vector<Step> steps;
    } cases[] = {
        {"out by 4: eight calls, the first an unchanged copy", false, 4,
         {{0, P565(31, 63, 31)}, {0, P565(27, 55, 27)}, {0, P565(23, 47, 23)}, {0, P565(19, 39, 19)},
          {0, P565(15, 31, 15)}, {0, P565(11, 23, 11)}, {0, P565(7, 15, 7)}, {1, P565(3, 7, 3)},
          // the ninth call starts a new fade
          {0, P565(31, 63, 31)}}},
        {"out by 10", false, 10, {{0, P565(31, 63, 31)}, {0, P565(21, 43, 21)}, {1, P565(11, 23, 11)}}},
        {"out by 40 counts as 32", false, 40, {{1, P565(31, 63, 31)}, {1, P565(31, 63, 31)}}},
        {"in by 8", true, 8, {{0, P565(0, 1, 0)}, {0, P565(8, 17, 8)}, {0, P565(16, 33, 16)}, {1, P565(24, 49, 24)}}},
        {"a step of 0 counts as 1", false, 0, {{0, P565(31, 63, 31)}, {0, P565(30, 61, 30)}}},
    };
    for (const Case& c : cases) {
        CDDSurface src, dest;
        ASSERT_TRUE(src.Create(4, 3, 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(dest.Create(4, 3, 0, DDSURF_SYSTEMMEMORY));
        src.Erase(0xFFFF);
        auto step = [&] {
            return c.fadeIn ? BMP_FadeInScreen(c.value, src.GetSurface(), dest.GetSurface(), nullptr, nullptr)
                            : BMP_FadeOutScreen(c.value, src.GetSurface(), dest.GetSurface(), nullptr, nullptr);
        };
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(step(), c.steps[i].result) << c.what << " call " << i + 1;
            EXPECT_EQ(drawtest::ReadPixelAt(dest, 3, 2), c.steps[i].pixel) << c.what << " call " << i + 1;
        }
        // Run the fade to its end, so that the next case starts a fade of its own.
        if (!c.steps.back().result) testsupport::StepUntil(c.what + std::string(": the fade's end"), step, [] {});
    }
}

TEST_F(FadeTest, SoftwareFadeIn555AndClippedToBothSurfaces) {
    RestartGraph(ddt::Layout::Rgb555);
    // The back buffer is the default source and destination.
    DD_EraseBackScreen(0x7FFF, nullptr);
    EXPECT_EQ(BMP_FadeOutScreen(16, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(BMP_FadeOutScreen(16, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 639, 479), P555(15, 15, 15));

    // A source wider than the destination, an area reaching past both: only the part
    // inside both is written, each surface at its own pitch.
    CDDSurface src, dest;
    ASSERT_TRUE(src.Create(8, 2, 0, DDSURF_SYSTEMMEMORY));
    ASSERT_TRUE(dest.Create(3, 4, 0, DDSURF_SYSTEMMEMORY));
    drawtest::FillPattern(src.GetSurface());
    dest.Erase(0x5555);
    const POINT at{1, 0};
    const SIZE size{10, 10};
    EXPECT_EQ(BMP_FadeOutScreen(32, src.GetSurface(), dest.GetSurface(), &at, &size), 1);
    EXPECT_EQ(drawtest::ReadPixelAt(dest, 0, 0), 0x5555);
    EXPECT_EQ(drawtest::ReadPixelAt(dest, 1, 0), 1 + 1);
    EXPECT_EQ(drawtest::ReadPixelAt(dest, 2, 1), 1 + 2 + 64);
    EXPECT_EQ(drawtest::ReadPixelAt(dest, 2, 2), 0x5555);

    // A failed lock writes to the log and ends the step.
    ddt::FailCall(ddt::Call::Lock, DDERR_GENERIC);
    EXPECT_EQ(BMP_FadeOutScreen(4, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_NE(testsupport::ReadBytes("DDApi.log").find("FadeOutScreen() Lock Src Error!\n"), std::string::npos);
}

}  // namespace

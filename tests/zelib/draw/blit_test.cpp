// Blits: clipping, colour keys and fills in both pixel layouts, the retry rule around
// lost and busy surfaces, the present and the software blend.
#include <functional>

#include "display_fixture.h"

using drawtest::DisplayTest;
using drawtest::FillPattern;
using drawtest::ReadPixel;
using drawtest::ReadPixelAt;
using drawtest::TakeMessages;
using plat::ddtest::Call;
using plat::ddtest::Layout;

namespace {

using BlitTest = DisplayTest;

// ---------------------------------------------------------------- clipping

enum class Op { BltToBack, BltSurface, BltFast };

// One placement with its answer worked out by hand. A null src copies the whole 100 x 50 source,
// and clip is read in the BltFast cases alone.
struct ClipCase {
    const char* name;
    Op op;
    int x, y;
    const RECT* src;
    const RECT* clip;
    RECT dest;   // where pixels land (empty: nowhere)
    POINT from;  // the source pixel drawn at dest's top-left corner
};

// Named constants, because the table below holds pointers to them. Right and bottom are exclusive,
// so kInner is 20 x 10 pixels and kWide 50 x 30.
const RECT kInner = {10, 10, 30, 20};
const RECT kWide = {10, 10, 60, 40};
const RECT kClip = {100, 40, 180, 90};

// With kInner drawn at x = -5, five columns fall off the left, so 15 of its 20 columns land at 0
// to 14 and the first comes from source x 10 + 5 = 15. With kClip, the source placed at (50, 20)
// would cover 50 to 150 by 20 to 70; what remains is 100 to 150 by 40 to 70, starting 50 columns
// and 20 rows into the picture.
const ClipCase kClipCases[] = {
    {"back, above left", Op::BltToBack, -10, -5, nullptr, nullptr, {0, 0, 90, 45}, {10, 5}},
    {"back, below right", Op::BltToBack, 600, 470, nullptr, nullptr, {600, 470, 640, 480}, {0, 0}},
    {"back, inside with a rectangle", Op::BltToBack, 20, 30, &kInner, nullptr, {20, 30, 40, 40}, {10, 10}},
    {"back, rectangle cut on the left", Op::BltToBack, -5, 0, &kInner, nullptr, {0, 0, 15, 10}, {15, 10}},
    {"back, wholly outside", Op::BltToBack, 700, 10, nullptr, nullptr, {0, 0, 0, 0}, {0, 0}},
    {"surface, below right", Op::BltSurface, 150, 80, nullptr, nullptr, {150, 80, 200, 100}, {0, 0}},
    {"surface, rectangle above left", Op::BltSurface, -20, -20, &kWide, nullptr, {0, 0, 30, 10}, {30, 30}},
    {"fast, clip rectangle", Op::BltFast, 50, 20, nullptr, &kClip, {100, 40, 150, 70}, {50, 20}},
    {"fast, no clip rectangle", Op::BltFast, -10, 90, nullptr, nullptr, {0, 90, 90, 100}, {10, 0}},
};

TEST_F(BlitTest, ClippedCopiesNeverLeaveTheirTargetInBothModes) {
    for (BOOL windowed : {1, 0}) {
        // The surfaces below are made after the restart and go out of scope before the next one,
        // so none is carried from one graph mode into the other.
        RestartGraph(Layout::Rgb565, windowed);
        CDDSurface source, target;
        ASSERT_TRUE(source.Create(100, 50, 0, DDSURF_ANYMEMORY));
        ASSERT_TRUE(target.Create(200, 100, 0, DDSURF_ANYMEMORY));
        FillPattern(source.GetSurface());
        for (const ClipCase& c : kClipCases) {
            SCOPED_TRACE(std::string(c.name) + (windowed ? " (window)" : " (full screen)"));
            LPDIRECTDRAWSURFACE7 lpTarget = c.op == Op::BltToBack ? DD_GetBackScreen() : target.GetSurface();
            // Zero marks an untouched pixel. The pattern starts at 1, so a copied pixel cannot
            // pass for background.
            ASSERT_TRUE(DD_EraseSurface(lpTarget, 0));
            // The blits get local copies, so the constants stay the same for later cases and for
            // the second mode.
            RECT src = c.src ? *c.src : RECT{};
            RECT clip = c.clip ? *c.clip : RECT{};
            BOOL done = 0;
            switch (c.op) {
                case Op::BltToBack: done = source.BltToBack(c.x, c.y, c.src ? &src : nullptr); break;
                case Op::BltSurface:
                    done = target.BltSurface(c.x, c.y, source.GetSurface(), c.src ? &src : nullptr, 0);
                    break;
                case Op::BltFast: done = source.BltFast(c.x, c.y, &target, c.src ? &src : nullptr, c.clip ? &clip : nullptr); break;
            }
            // Being clipped away entirely still counts as success: the case at x = 700 returns 1
            // and draws nothing.
            EXPECT_EQ(done, 1);

            DDSURFACEDESC2 ddsd{};
            ddsd.dwSize = sizeof ddsd;
            ASSERT_EQ(lpTarget->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr), DD_OK);
            int wrong = 0;
            // The whole target is scanned, not just the destination, to find stray pixels. Rows
            // are stepped by lPitch, which is in bytes and may exceed the width times two.
            for (int y = 0; y < static_cast<int>(ddsd.dwHeight); ++y) {
                const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch);
                for (int x = 0; x < static_cast<int>(ddsd.dwWidth); ++x) {
                    bool inside = x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom;
                    // The pattern gives source pixel (x, y) the value 1 + x + 64 * y. In the first
                    // case target pixel (0, 0) shows source (10, 5), so 1 + 10 + 320 = 331 is
                    // expected.
                    WORD expected =
                        inside ? static_cast<WORD>(1 + (x - c.dest.left + c.from.x) + 64 * (y - c.dest.top + c.from.y)) : 0;
                    // The counter moves on mismatches alone and stops the messages after three,
                    // since one misplaced copy can spoil thousands of pixels.
                    if (row[x] != expected && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " is " << row[x];
                }
            }
            lpTarget->Unlock(nullptr);
        }
    }
}

// ---------------------------------------------------------------- keys and fills

TEST_F(BlitTest, ColourKeysAndFillsInBothLayouts) {
    struct Case {
        Layout layout;
        // Pure green in 16 bits: six bits from bit 5 up make 0x07E0, five bits make 0x03E0.
        WORD green;
    } cases[] = {{Layout::Rgb565, 0x07E0}, {Layout::Rgb555, 0x03E0}};
    for (const Case& c : cases) {
        RestartGraph(c.layout, 1);
        EXPECT_EQ(DD_If555(DD_GetBackScreen()), c.layout == Layout::Rgb555 ? 1 : 0);
        CDDSurface picture, canvas;
        ASSERT_TRUE(picture.Create(4, 2, 0, DDSURF_ANYMEMORY));
        ASSERT_TRUE(canvas.Create(4, 2, 0, DDSURF_ANYMEMORY));
        ASSERT_EQ(DDColorMatch(picture.GetSurface(), RGB(0, 255, 0)), c.green);
        ASSERT_TRUE(picture.Erase(c.green));
        // Each rectangle covers a single pixel, (1, 0) and (2, 1). The other six stay green, the
        // key colour.
        RECT one = {1, 0, 2, 1};
        RECT two = {2, 1, 3, 2};
        ASSERT_TRUE(picture.Erase(0x1111, &one));
        ASSERT_TRUE(picture.Erase(0x2222, &two));
        ASSERT_TRUE(picture.SetColorKeyRGB(RGB(0, 255, 0)));

        ASSERT_TRUE(canvas.Erase(0x5555));
        ASSERT_TRUE(canvas.BltSurface(0, 0, picture.GetSurface(), nullptr, DDBLTFAST_SRCCOLORKEY));
        const WORD keyed[2][4] = {{0x5555, 0x1111, 0x5555, 0x5555}, {0x5555, 0x5555, 0x2222, 0x5555}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadPixelAt(canvas, x, y), keyed[y][x]) << x << "," << y;

        // Without the flag the key pixels are copied too.
        ASSERT_TRUE(canvas.BltSurface(0, 0, picture.GetSurface(), nullptr, 0));
        EXPECT_EQ(ReadPixelAt(canvas, 0, 0), c.green);

        // The draw flag decides for the screen blits, whatever key the surface holds.
        ASSERT_TRUE(DD_EraseBackScreen(0x5555, nullptr));
        ASSERT_TRUE(picture.BltToBack(10, 10));
        EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 10, 10), 0x5555);
        EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 11, 10), 0x1111);
        // The key stays set on the surface, so green arriving now shows that clearing the flag is
        // enough to copy the key pixels.
        picture.m_dwDrawFlag = 0;
        ASSERT_TRUE(picture.BltToBack(10, 10));
        EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 10, 10), c.green);

        // A rectangle fill stays inside its rectangle.
        RECT rc = {1, 0, 3, 1};
        ASSERT_TRUE(canvas.Erase(0x7BEF, &rc));
        EXPECT_EQ(ReadPixelAt(canvas, 0, 0), c.green);
        EXPECT_EQ(ReadPixelAt(canvas, 1, 0), 0x7BEF);
        EXPECT_EQ(ReadPixelAt(canvas, 2, 0), 0x7BEF);
        EXPECT_EQ(ReadPixelAt(canvas, 3, 0), c.green);
        EXPECT_EQ(ReadPixelAt(canvas, 1, 1), c.green);
    }
}

// ---------------------------------------------------------------- retry rule

struct Injection {
    const char* name;
    HRESULT hr;
    // Number of successive calls that fail; -1 goes on failing until ClearFailures.
    int times;
};

const Injection kStill = {"still drawing three times", DDERR_WASSTILLDRAWING, 3};
const Injection kLost = {"lost once", DDERR_SURFACELOST, 1};
const Injection kBusyForEver = {"still drawing for ever", DDERR_WASSTILLDRAWING, -1};
const Injection kGeneric = {"generic failure", DDERR_GENERIC, 1};

// What an operation does under an injection: its result, whether its work was done, and
// whether the lost surfaces were restored.
struct Expectation {
    BOOL result;
    bool workDone;
    // Counted as WM_DD_SURFACELOST messages.
    int restores;
};

// run performs the operation and returns its result; worked looks at the pixels afterwards. They
// are kept apart because a blit on a lost surface reports success without having drawn.
struct RetryCase {
    const char* name;
    Call call;
    std::function<BOOL(CDDSurface&)> run;
    std::function<bool(CDDSurface&)> worked;
    Expectation still, lost, busyForEver, generic;
};

TEST_F(BlitTest, RetryRuleRepeatsBusyCallsAndRestoresLostSurfaces) {
    // The four brace groups of a case stand for still, lost, busyForEver and generic, in that
    // order. {1, false, 1} for a lost blit reads: returns 1, draws nothing, one restore.
    const RetryCase cases[] = {
        {"Erase", Call::Blt, [](CDDSurface& s) { return s.Erase(0x1234); },
         [](CDDSurface& s) { return ReadPixelAt(s, 1, 1) == 0x1234; },
         // A lost surface drops that one drawing: the next frame draws again.
         {1, true, 0}, {1, false, 1}, {0, false, 0}, {0, false, 0}},
        {"BltToBack", Call::Blt, [](CDDSurface& s) { return s.BltToBack(0, 0); },
         [](CDDSurface&) { return ReadPixel(DD_GetBackScreen(), 1, 1) == 0x0F0F; },
         {1, true, 0}, {1, false, 1}, {0, false, 0}, {0, false, 0}},
        {"DD_EraseBackScreen", Call::Blt, [](CDDSurface&) { return DD_EraseBackScreen(0x1234, nullptr); },
         [](CDDSurface&) { return ReadPixel(DD_GetBackScreen(), 1, 1) == 0x1234; },
         {1, true, 0}, {1, false, 1}, {0, false, 0}, {0, false, 0}},
        // A lock must never report success without locked memory: after the restore it
        // locks again.
        {"Lock", Call::Lock,
         [](CDDSurface& s) {
             DDSURFACEDESC2 desc;
             BOOL ok = s.Lock(&desc);
             if (ok) {
                 static_cast<WORD*>(desc.lpSurface)[0] = 0x4321;
                 s.Unlock();
             }
             return ok;
         },
         [](CDDSurface& s) { return ReadPixelAt(s, 0, 0) == 0x4321; },
         {1, true, 0}, {1, true, 1}, {0, false, 0}, {0, false, 0}},
        {"DD_LockBackScreen", Call::Lock,
         [](CDDSurface&) {
             DDSURFACEDESC2 desc;
             BOOL ok = DD_LockBackScreen(&desc);
             if (ok) {
                 static_cast<WORD*>(desc.lpSurface)[0] = 0x4321;
                 DD_UnlockBackScreen();
             }
             return ok;
         },
         [](CDDSurface&) { return ReadPixel(DD_GetBackScreen(), 0, 0) == 0x4321; },
         {1, true, 0}, {1, true, 1}, {0, false, 0}, {0, false, 0}},
        // Loading pixels: a restore must not leave the picture empty.
        {"LoadBuffer", Call::Lock,
         [](CDDSurface& s) {
             // The surface made by the loop goes first, so the pixel checked later can only come
             // from LoadBuffer.
             s.Release();
             // Two rows of one 24-bit white pixel, each padded from three bytes to four.
             static const BYTE white[8] = {255, 255, 255, 0, 255, 255, 255, 0};
             return s.LoadBuffer(1, 2, white, 0, DDSURF_ANYMEMORY);
         },
         [](CDDSurface& s) { return s.IsCreated() && ReadPixelAt(s, 0, 1) == 0xFFFF; },
         {1, true, 0}, {1, true, 1}, {0, false, 0}, {0, false, 0}},
    };
    for (const RetryCase& c : cases) {
        for (const auto& [injection, expect] :
             {std::pair{kStill, c.still}, {kLost, c.lost}, {kBusyForEver, c.busyForEver}, {kGeneric, c.generic}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + injection.name);
            CDDSurface surface;
            ASSERT_TRUE(surface.Create(4, 4, 0, DDSURF_ANYMEMORY));
            // Known starting colours, 0x0F0F here and 0 on the back buffer, so that worked returns
            // false if the operation did nothing.
            surface.Erase(0x0F0F);
            DD_EraseBackScreen(0, nullptr);
            TakeMessages(WM_DD_SURFACELOST);

            // Injected after the preparation, which makes such calls itself. With three busy
            // answers the operation has to try a fourth time to succeed.
            plat::ddtest::FailCall(c.call, injection.hr, injection.times);
            BOOL result = c.run(surface);
            // Cleared before worked reads pixels, since the endless injection could hit that
            // reading and the next run.
            plat::ddtest::ClearFailures();
            EXPECT_EQ(result, expect.result);
            EXPECT_EQ(c.worked(surface), expect.workDone);
            EXPECT_EQ(TakeMessages(WM_DD_SURFACELOST), expect.restores);
            EXPECT_TRUE(DD_IfGraphInitialized());
        }
    }
}

TEST_F(BlitTest, ColourKeyIsSetAgainAfterALossAndFatalOtherwise) {
    CDDSurface surface;
    ASSERT_TRUE(surface.Create(2, 2, 0, DDSURF_ANYMEMORY));
    plat::ddtest::FailCall(Call::SetColorKey, DDERR_SURFACELOST);
    // The first SetColorKey call fails, so success with the key in place needs a second call after
    // the restore.
    EXPECT_EQ(surface.SetColorKeyRGB(RGB(0, 255, 0)), 1);
    EXPECT_EQ(surface.GetColorKey(), 0x07E0u);
    EXPECT_EQ(TakeMessages(WM_DD_SURFACELOST), 1);

    // A failure other than a loss is fatal here: it shows a box and ends graph mode, whereas the
    // operations above survive a generic failure.
    plat::ddtest::FailCall(Call::SetColorKey, DDERR_GENERIC);
    EXPECT_EQ(surface.SetColorKeyPAL(3), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "DirectX ERROR|DirectDraw init FAILED (154): CDDSurface SetColorKeyPAL - <GENERIC> Generic failure.");
    EXPECT_FALSE(DD_IfGraphInitialized());
}

// ---------------------------------------------------------------- present

TEST_F(BlitTest, PresentShowsTheBackBufferAndDoesNotRetry) {
    ASSERT_TRUE(DD_EraseBackScreen(0xF800, nullptr));
    int shown = plat::ddtest::ShowCount();
    ASSERT_TRUE(DD_FlipScreen());
    EXPECT_EQ(ReadPixel(DD_GetFrontScreen(), 639, 479), 0xF800);
    EXPECT_GT(plat::ddtest::ShowCount(), shown);

    int blits = plat::ddtest::CallCount(Call::Blt);
    // A busy present is dropped: exactly one Blt call is made, and the result is still 1.
    plat::ddtest::FailCall(Call::Blt, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(DD_FlipScreen(), 1);
    EXPECT_EQ(plat::ddtest::CallCount(Call::Blt), blits + 1);
    // A loss makes the present return 0 without a restore message, unlike the drawing calls.
    plat::ddtest::FailCall(Call::Blt, DDERR_SURFACELOST);
    EXPECT_EQ(DD_FlipScreen(), 0);
    EXPECT_EQ(TakeMessages(WM_DD_SURFACELOST), 0);
}

TEST_F(BlitTest, BlendWeighsBySourceBrightnessAndSkipsTheKey) {
    CDDSurface source;
    ASSERT_TRUE(source.Create(3, 1, 0, DDSURF_ANYMEMORY));
    RECT px[3] = {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}};
    source.Erase(0xFFFF, &px[0]);
    source.Erase(0x0000, &px[1]);
    source.Erase(0x07E0, &px[2]);
    ASSERT_TRUE(DD_EraseBackScreen(0x1234, nullptr));
    // Placed partly off the right edge: nothing outside the back buffer is touched.
    ASSERT_TRUE(DD_BltSurfaceBlend(DD_GetBackScreen(), 637, 5, source.GetSurface(), nullptr, 0x07E0));
    // White has full weight and replaces the target, black has none and leaves 0x1234, and the
    // third pixel is skipped as the key.
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 637, 5), 0xFFFF);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 638, 5), 0x1234);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 639, 5), 0x1234);
    // One column further right, the third source pixel would fall on column 640, just past the
    // edge, and is cut off.
    ASSERT_TRUE(DD_BltSurfaceBlend(DD_GetBackScreen(), 638, 6, source.GetSurface(), nullptr, 0x07E0));
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 638, 6), 0xFFFF);
    EXPECT_EQ(ReadPixel(DD_GetBackScreen(), 639, 6), 0x1234);
}

}  // namespace

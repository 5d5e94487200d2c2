/*
 * Checks copies, fills, colour keys, stretching and locks on DirectDraw surfaces by writing known
 * pixels, running one operation and comparing the whole result. The tests open the display first,
 * because surfaces take their pixel format from it, then create, fill and read back surfaces
 * through the fixture's helpers. Two suites are parameterised: clipping runs through both Blt and
 * BltFast against one table of cases, and keys run in both 16-bit layouts.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "support/ddraw_fixture.h"

namespace {

// Lies outside the values 1 to 12 that the numbered source holds, so an untouched pixel cannot
// pass for a copied one.
constexpr uint16_t kBack = 0xEEEE;

// A 4 x 3 source numbered from 1 copied onto a 6 x 4 destination filled with kBack.
struct ClipCase {
    const char* name;
    int x, y;
    // When false, a null rectangle is passed, which means the whole source.
    bool useSrcRect;
    RECT srcRect;
    RECT expectDest;  // empty: nothing drawn
    POINT expectSrc;  // source pixel landing on expectDest's top-left corner
};

// In "left top cut" the source starts at (-2, -1), so its first two columns and first row fall
// off: pixel (2, 1), numbered 1 + 2 + 1 * 4 = 7, lands at (0, 0). In the last case the rectangle
// starts one pixel outside the source, so the picture starts at (1, 1).
const ClipCase kClipCases[] = {
    {"inside", 1, 1, false, {}, {1, 1, 5, 4}, {0, 0}},
    {"left top cut", -2, -1, false, {}, {0, 0, 2, 2}, {2, 1}},
    {"right bottom cut", 4, 2, false, {}, {4, 2, 6, 4}, {0, 0}},
    {"beyond right", 6, 0, false, {}, {0, 0, 0, 0}, {0, 0}},
    {"beyond left", -4, 0, false, {}, {0, 0, 0, 0}, {0, 0}},
    {"beyond bottom", 0, 9, false, {}, {0, 0, 0, 0}, {0, 0}},
    {"source rectangle cut by corner", 5, 3, true, {1, 1, 3, 3}, {5, 3, 6, 4}, {1, 1}},
    {"source rectangle leaving the source", 0, 0, true, {-1, -1, 2, 2}, {1, 1, 3, 3}, {0, 0}},
};

// The parameter selects BltFast when true and Blt when false.
class ClipTest : public DDrawTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ClipTest, CopiesOnlyThePartInsideBothSurfaces) {
    const bool fast = GetParam();
    Open();
    IDirectDrawSurface7* src = Make(4, 3);
    Number(src, 4, 3, 1);
    for (const ClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        // A new destination for each case, so nothing drawn by the one before is left over.
        IDirectDrawSurface7* dst = Make(6, 4);
        Fill(dst, kBack);
        RECT sr = c.useSrcRect ? c.srcRect : RECT{0, 0, 4, 3};
        if (fast) {
            // BltFast takes unsigned coordinates, so -2 arrives as 0xFFFFFFFE and has to be read
            // as signed again for the cut on the left to come out right.
            ASSERT_EQ(dst->BltFast(DWORD(c.x), DWORD(c.y), src, c.useSrcRect ? &sr : nullptr, DDBLTFAST_WAIT), DD_OK);
        } else {
            // The same size as the source rectangle, so Blt does not stretch, and left hanging
            // over the edges so that the clipping is Blt's own work.
            RECT dr{c.x, c.y, c.x + sr.right - sr.left, c.y + sr.bottom - sr.top};
            ASSERT_EQ(dst->Blt(&dr, src, c.useSrcRect ? &sr : nullptr, DDBLT_WAIT, nullptr), DD_OK);
        }
        const std::vector<uint16_t> px = Pixels(dst);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const RECT& e = c.expectDest;
                // Right and bottom are exclusive, so the empty rectangle of the undrawn cases
                // contains no pixel and kBack is expected everywhere.
                const bool in = x >= e.left && x < e.right && y >= e.top && y < e.bottom;
                const uint16_t want =
                    in ? uint16_t(1 + (c.expectSrc.x + x - e.left) + (c.expectSrc.y + y - e.top) * 4) : kBack;
                EXPECT_EQ(px[size_t(y * 6 + x)], want) << "at " << x << "," << y;
            }
        // The bytes between a row's pixels and the next row stay untouched.
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // Six pixels of 2 bytes fill bytes 0 to 11 of a row, so the padding starts at 12 and runs
        // to the pitch.
        for (int y = 0; y < 4; ++y)
            for (long b = 12; b < d.lPitch; ++b)
                EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[y * d.lPitch + b], 0) << "padding of row " << y;
        dst->Unlock(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(BltAndBltFast, ClipTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BltFast" : "Blt"; });

TEST_F(DDrawTest, ColourFillWritesTheRawValueInsideTheSurfaceOnly) {
    Open();
    IDirectDrawSurface7* s = Make(4, 3);
    Fill(s, 0);
    DDBLTFX fx{};
    fx.dwSize = 100;
    fx.dwFillColor = 0xABCD1234;  // only the pixel's 16 bits count
    // Cut to the surface, this leaves columns 2 and 3 of rows 0 and 1.
    RECT r{2, -5, 9, 2};
    ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const std::vector<uint16_t> px = Pixels(s);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(px[size_t(y * 4 + x)], (x >= 2 && y < 2) ? 0x1234 : 0) << x << "," << y;
    // Left is greater than right. Such a rectangle is an error, unlike one that merely reaches
    // outside the surface.
    RECT bad{3, 0, 1, 1};
    EXPECT_EQ(s->Blt(&bad, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
}

// Keys are exact pixel values; the key colour here is pure green set through GDI, so the
// conversion of COLORREF in each layout is checked on the way.
class KeyTest : public DDrawTest, public ::testing::WithParamInterface<plat::ddtest::Layout> {};

TEST_P(KeyTest, SourceAndDestinationKeysMatchExactPixels) {
    const bool is555 = GetParam() == plat::ddtest::Layout::Rgb555;
    Open(GetParam());
    IDirectDrawSurface7* src = Make(4, 1);
    // The zeros hold the places that GDI paints green below.
    SetPixels(src, {0, 0x0011, 0, 0x0022});
    HDC dc = nullptr;
    ASSERT_EQ(src->GetDC(&dc), DD_OK);
    SetPixel(dc, 0, 0, RGB(0, 255, 0));
    SetPixel(dc, 2, 0, RGB(0, 255, 0));
    ASSERT_EQ(src->ReleaseDC(dc), DD_OK);
    // Green has six bits in 565 and five in 555, in both cases starting at bit 5.
    const uint16_t green = is555 ? 0x03E0 : 0x07E0;
    ASSERT_EQ(Pixels(src), (std::vector<uint16_t>{green, 0x0011, green, 0x0022}));
    // Low and high ends are equal, so the key range holds a single value.
    DDCOLORKEY key{green, green};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // One pixel off the key is not the key.
    const uint16_t nearGreen = uint16_t(green + 1);

    struct Case {
        const char* name;
        bool fast;
        DWORD flags;
        std::vector<uint16_t> dest;
        std::vector<uint16_t> expect;
    };
    const uint16_t d = 0x5555, k = 0x0F0F;
    // A source key skips matching source pixels; a destination key writes only over matching
    // destination pixels. With both, pixel 0 stays because its source is green, pixel 2 is stopped
    // by both keys, and pixels 1 and 3 are written.
    const Case cases[] = {
        {"Blt with the source key", false, DDBLT_KEYSRC, {d, d, d, d}, {d, 0x0011, d, 0x0022}},
        {"Blt without a key flag copies the key", false, 0, {d, d, d, d}, {green, 0x0011, green, 0x0022}},
        {"Blt with the destination key", false, DDBLT_KEYDEST, {k, d, k, nearGreen}, {green, d, green, nearGreen}},
        {"Blt with both keys", false, DDBLT_KEYSRC | DDBLT_KEYDEST, {k, k, d, k}, {k, 0x0011, d, 0x0022}},
        {"BltFast with the source key", true, DDBLTFAST_SRCCOLORKEY, {d, d, d, d}, {d, 0x0011, d, 0x0022}},
        {"BltFast with the destination key", true, DDBLTFAST_DESTCOLORKEY, {d, k, d, k}, {d, 0x0011, d, 0x0022}},
        {"BltFast without key", true, DDBLTFAST_NOCOLORKEY, {d, d, d, d}, {green, 0x0011, green, 0x0022}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectDrawSurface7* dst = Make(4, 1);
        // Set for every case, even those without a destination flag, to show that a key does
        // nothing until a flag asks for it.
        DDCOLORKEY destKey{k, k};
        ASSERT_EQ(dst->SetColorKey(DDCKEY_DESTBLT, &destKey), DD_OK);
        SetPixels(dst, c.dest);
        if (c.fast)
            ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, c.flags | DDBLTFAST_WAIT), DD_OK);
        else
            ASSERT_EQ(dst->Blt(nullptr, src, nullptr, c.flags | DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(Pixels(dst), c.expect);
    }

    // A colour fill writes the raw value; GDI reads it back in the layout's terms.
    IDirectDrawSurface7* filled = Make(2, 1);
    Fill(filled, green);
    HDC fdc = nullptr;
    ASSERT_EQ(filled->GetDC(&fdc), DD_OK);
    // The channel's bits are shifted up with zeros below: 31 * 8 = 248 and 63 * 4 = 252, not 255.
    EXPECT_EQ(GetPixel(fdc, 1, 0), RGB(0, is555 ? 248 : 252, 0));
    ASSERT_EQ(filled->ReleaseDC(fdc), DD_OK);

    // The override key of the effects record replaces the surface's own.
    IDirectDrawSurface7* dst = Make(4, 1);
    SetPixels(dst, {d, d, d, d});
    DDBLTFX fx{};
    fx.dwSize = 100;
    // The source still has green as its own key, yet green is copied here and only 0x0011 is left
    // out.
    fx.ddckSrcColorkey = {0x0011, 0x0011};
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
    EXPECT_EQ(Pixels(dst), (std::vector<uint16_t>{green, d, green, 0x0022}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyTest,
                         ::testing::Values(plat::ddtest::Layout::Rgb565, plat::ddtest::Layout::Rgb555),
                         [](const auto& info) { return info.param == plat::ddtest::Layout::Rgb565 ? "565" : "555"; });

TEST_F(DDrawTest, StretchingTakesTheNearestPixelAndClips) {
    Open();
    IDirectDrawSurface7* two = Make(2, 2);
    SetPixels(two, {1, 2, 3, 4});

    IDirectDrawSurface7* big = Make(4, 4);
    ASSERT_EQ(big->Blt(nullptr, two, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixels(big), (std::vector<uint16_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

    // Shrinking samples the middle of each destination pixel.
    IDirectDrawSurface7* row = Make(4, 1);
    SetPixels(row, {1, 2, 3, 4});
    IDirectDrawSurface7* half = Make(2, 1);
    // The scale is 2, so the middles 0.5 and 1.5 fall on source positions 1 and 3, which hold 2
    // and 4.
    ASSERT_EQ(half->Blt(nullptr, row, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(half), (std::vector<uint16_t>{2, 4}));

    // Half of the stretched picture lies left of the surface: only its right half lands.
    IDirectDrawSurface7* cut = Make(3, 2);
    Fill(cut, kBack);
    // The scale comes from the full rectangle, 4 wide, so columns 0 and 1 both show the source's
    // second column. Clipping before scaling would have squeezed the whole source into them.
    RECT dr{-2, 0, 2, 2};
    ASSERT_EQ(cut->Blt(&dr, two, nullptr, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(cut), (std::vector<uint16_t>{2, 2, kBack, 4, 4, kBack}));

    // Keys hold while stretching.
    DDCOLORKEY key{1, 1};
    ASSERT_EQ(two->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Fill(big, kBack);
    ASSERT_EQ(big->Blt(nullptr, two, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixels(big)[0], kBack);
    EXPECT_EQ(Pixels(big)[2], 2);
}

TEST_F(DDrawTest, CopyWithinOneSurfaceReadsTheOldPixels) {
    Open();
    IDirectDrawSurface7* s = Make(4, 1);
    SetPixels(s, {1, 2, 3, 4});
    // The areas overlap by two pixels. Copying in place from left to right would spread the first
    // pixel and give 1, 1, 1, 1.
    RECT from{0, 0, 3, 1}, to{1, 0, 4, 1};
    ASSERT_EQ(s->Blt(&to, s, &from, 0, nullptr), DD_OK);
    EXPECT_EQ(Pixels(s), (std::vector<uint16_t>{1, 1, 2, 3}));
}

TEST_F(DDrawTest, LockGivesTheAreaPointerAndAPitchWiderThanTheRow) {
    Open();
    IDirectDrawSurface7* s = Make(3, 4);
    Number(s, 3, 4, 100);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    RECT r{1, 2, 3, 4};
    ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // The size reported is that of the whole surface, though the pointer starts at the rectangle's
    // corner.
    EXPECT_EQ(d.dwWidth, 3u);
    EXPECT_EQ(d.dwHeight, 4u);
    EXPECT_GT(d.lPitch, 3 * 2);
    EXPECT_EQ(d.lPitch % 2, 0);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    const auto* p = static_cast<const uint16_t*>(d.lpSurface);
    // Pixel (1, 2) holds 100 + 2 * 3 + 1 = 107. The row below is reached by adding the pitch in
    // bytes, not the width.
    EXPECT_EQ(p[0], 100 + 2 * 3 + 1);
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(d.lpSurface) + d.lPitch), 100 + 3 * 3 + 1);

    // Locked: a second lock and blits wait for the unlock.
    DDSURFACEDESC2 again{};
    again.dwSize = 124;
    // DDLOCK_WAIT does not block on a lock the caller holds itself; the error comes back at once.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->BltFast(0, 0, s, nullptr, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

    // The right edge 4 is past the width 3. Lock refuses such a rectangle where a blit would clip
    // it.
    RECT outside{2, 2, 4, 3};
    EXPECT_EQ(s->Lock(&outside, &again, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
}

}  // namespace

/*
 * Checks how the back buffer reaches the front screen, how points become screen coordinates, how a
 * point's shadow is flattened, and how blocks of 16-bit pixels are tinted. Surfaces are filled
 * with known values and single pixels are read back, mostly on both sides of an edge. The
 * projection and shading tests set identity matrices first, so that expected positions follow from
 * the viewport alone. The projection test calls D3D_UpdateProjection after each change, since the
 * cached screen sizes come from there.
 */
#include <vector>

#include "3d/d3dpresent.h"
#include "graph3d_fixture.h"

namespace {

using graph3d::Graph3DTest;
using graph3d::PixelOf;
using graph3d::SetPixelOf;

// Every pixel of the back buffer tells its place: x + 7 * y.
void Number(LPDIRECTDRAWSURFACE7 surface) {
    DDSURFACEDESC2 d{};
    // DirectDraw requires the structure's size to be filled in before Lock.
    d.dwSize = sizeof d;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
        // The pitch counts bytes and may be wider than the visible row, so the row address is
        // worked out on bytes before the cast.
        WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch);
        // The largest value in 640 x 480 is 639 + 7 * 479 = 3992, so nothing is cut by the cast.
        for (DWORD x = 0; x < d.dwWidth; ++x) row[x] = WORD(x + 7 * y);
    }
    surface->Unlock(nullptr);
}

// View and projection identity: (x, y) in -1..1 spans the viewport.
void IdentityView() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    ASSERT_EQ(D3D_GetDevice()->SetTransform(D3DTRANSFORMSTATE_VIEW, &m), D3D_OK);
    ASSERT_EQ(D3D_GetDevice()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m), D3D_OK);
}

TEST_F(Graph3DTest, PresentCopiesTheBackBufferToTheFront) {
    Start();
    Number(DD_GetBackScreen());
    EXPECT_EQ(D3D_FlipBackScreen(), 1);
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 0, 0), PixelOf(DD_GetBackScreen(), 0, 0));
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 639, 479), PixelOf(DD_GetBackScreen(), 639, 479));
    // Compared with the number itself, 320 + 119 = 439, because two blank screens would also equal
    // each other.
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 320, 17), WORD(320 + 7 * 17));
}

TEST_F(Graph3DTest, PresentOfARectangleTakesOnlyItsSizeFromTheTopLeftCorner) {
    Start();
    // Clears the front to 0, so that pixels outside the copied rectangle can be recognised.
    DD_EraseFrontScreen(0, nullptr);
    Number(DD_GetBackScreen());
    RECT src = {100, 100, 300, 200};
    RECT dest = {0, 0, 200, 100};
    D3D_FlipScreen(&src, &dest);
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 0, 0), 0);  // back (0, 0), not (100, 100)
    // Back (199, 99) holds 199 + 693 = 892; had the copy begun at (100, 100), this would be 299 +
    // 7 * 199 = 1692. Column 200 and row 100 stay 0, as right and bottom are exclusive.
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 199, 99), WORD(199 + 7 * 99));
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 200, 99), 0);
    EXPECT_EQ(PixelOf(DD_GetFrontScreen(), 199, 100), 0);
}

TEST_F(Graph3DTest, PresentWithoutScreensDoesNothing) {
    // No start has been made here, so there are no screens to copy between.
    EXPECT_EQ(D3D_FlipBackScreen(), 0);
    D3D_FlipScreen(nullptr, nullptr);
}

TEST_F(Graph3DTest, ProjectionMapsTheViewOntoTheViewportEdgesIncluded) {
    Start();
    IdentityView();
    D3D_UpdateProjection();
    EXPECT_EQ(D3D_nScreenWidth, 640);
    EXPECT_EQ(D3D_nHalfHeight, 240);
    D3DVECTOR p = {{0.f}, {0.f}, {0.5f}};
    EXPECT_EQ(D3D_ProjectPoint(&p), 1);
    EXPECT_FLOAT_EQ(p.x, 320.f);
    EXPECT_FLOAT_EQ(p.y, 240.f);
    EXPECT_FLOAT_EQ(p.z, 0.5f);
    D3DVECTOR out{};
    // x = 1 gives (1 + 1) * 320 = 640 and y = -1 gives (1 + 1) * 240 = 480, since screen y grows
    // downwards.
    EXPECT_EQ(D3D_ProjectXYZ(&out, 1.f, -1.f, 0.2f), 1);  // right and bottom edges count
    EXPECT_FLOAT_EQ(out.x, 640.f);
    EXPECT_FLOAT_EQ(out.y, 480.f);
    // 1.01 lands at about 643, past the right edge, so the answer is 0.
    EXPECT_EQ(D3D_ProjectXYZ(&out, 1.01f, 0.f, 0.2f), 0);
    EXPECT_GT(out.x, 640.f);  // written all the same
    EXPECT_EQ(D3D_ProjectXYZ(&out, 0.f, 1.5f, 0.2f), 0);

    // A viewport that does not start at 0 still measures to its far edge.
    D3D_SetViewport(D3DVIEWPORT7{100, 0, 200, 480, 0.f, 1.f});
    D3D_UpdateProjection();
    // The far edge is 100 + 200 = 300 and the half width is half of that, not the middle of the
    // viewport.
    EXPECT_EQ(D3D_nScreenWidth, 300);
    EXPECT_EQ(D3D_nHalfWidth, 150);
}

TEST_F(Graph3DTest, ShadowPointFlattensOntoTheGroundWithoutDividing) {
    D3DXVECTOR4 p(1.f, 2.f, 5.f, 7.f);
    // The numbers fit x = 1 * 10, y = 2 * 10 and w = 10 - 5; the point's own w of 7 plays no part.
    // Dividing by w would give (2, 4), where the ray from (0, 0, 10) through (1, 2, 5) meets z =
    // 0.
    D3D_ShadowPoint(&p, D3DXVECTOR4(0.f, 0.f, 10.f, 1.f));
    EXPECT_FLOAT_EQ(p.x, 10.f);
    EXPECT_FLOAT_EQ(p.y, 20.f);
    EXPECT_FLOAT_EQ(p.z, 0.f);
    EXPECT_FLOAT_EQ(p.w, 5.f);
    D3DXVECTOR4 q(1.f, 2.f, 3.f, 0.f);
    // A light with w = 0 is a direction, here along z, so the shadow falls at the point's own x
    // and y. The quotients are compared because the caller does the dividing.
    D3D_ShadowPoint(&q, D3DXVECTOR4(0.f, 0.f, 1.f, 0.f));
    EXPECT_FLOAT_EQ(q.x / q.w, 1.f);
    EXPECT_FLOAT_EQ(q.y / q.w, 2.f);
    EXPECT_FLOAT_EQ(q.z, 0.f);
}

class ShadeTest : public Graph3DTest {
protected:
    // The back buffer filled with one pixel value in a 320 x 240 mode (rows 320 apart).
    void StartSmall(plat::ddtest::Layout layout, WORD fill) {
        // The layout has to be chosen before the start creates the surfaces.
        plat::ddtest::SetLayout(layout);
        ASSERT_EQ(D3D_InitGraph(320, 240, 16, 1, 1), 1) << Boxes();
        IdentityView();
        DD_EraseBackScreen(fill, nullptr);
    }
};

TEST_F(ShadeTest, ABlockAroundEachPointIsTintedRowsAPitchApart) {
    StartSmall(plat::ddtest::Layout::Rgb565, (3 << 11) | (5 << 5) | 7);
    D3DVECTOR centre = {{0.f}, {0.f}, {0.5f}};  // (160, 120)
    D3D_ShadePoints(&centre, 1);
    // Red and green gain 9 and blue gains 1: 3, 5, 7 become 12, 14, 8.
    const WORD lit = (12 << 11) | (14 << 5) | 8, plain = (3 << 11) | (5 << 5) | 7;
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    // The block is not centred on (160, 120): it runs from 100 left to 109 right and from 70 above
    // to 79 below.
    EXPECT_EQ(PixelOf(back, 60, 50), lit);     // top-left of the 210 x 150 block
    EXPECT_EQ(PixelOf(back, 269, 199), lit);   // bottom-right
    EXPECT_EQ(PixelOf(back, 160, 120), lit);
    EXPECT_EQ(PixelOf(back, 59, 50), plain);
    EXPECT_EQ(PixelOf(back, 270, 120), plain);
    EXPECT_EQ(PixelOf(back, 160, 49), plain);
    EXPECT_EQ(PixelOf(back, 160, 200), plain);
}

TEST_F(ShadeTest, ChannelsStopAtTheTopOfTheirField) {
    StartSmall(plat::ddtest::Layout::Rgb565, (30 << 11) | (60 << 5) | 31);
    D3DVECTOR centre = {{0.f}, {0.f}, {0.5f}};
    D3D_ShadePoints(&centre, 1);
    // 30 + 9, 60 + 9 and 31 + 1 stop at 31, 63 and 31. Without the stop, a sum would carry into
    // the neighbouring channel.
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 160, 120), 0xFFFF);
}

TEST_F(ShadeTest, FiveFiveFivePixelsAreDarkened) {
    StartSmall(plat::ddtest::Layout::Rgb555, (31 << 10) | (16 << 5) | 9);
    D3DVECTOR centre = {{0.f}, {0.f}, {0.5f}};
    D3D_ShadePoints(&centre, 1);
    // The results fit an eighth of each channel, rounded down: 31, 16, 9 become 3, 2, 1.
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 160, 120), (3 << 10) | (2 << 5) | 1);
}

TEST_F(ShadeTest, APointNearTheEdgeTintsOnlyWhatLiesOnTheScreen) {
    StartSmall(plat::ddtest::Layout::Rgb565, 0);
    // x = -0.9375 is screen x 10; points off the screen tint nothing.
    std::vector<D3DVECTOR> points = {{{-0.9375f}, {0.f}, {0.5f}}, {{3.f}, {0.f}, {0.5f}}};
    D3D_ShadePoints(points.data(), 2);
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 0, 120), (9 << 11) | (9 << 5) | 1);
    // The block would span columns -90 to 119; the part left of 0 is cut off and 119 is the last
    // tinted column.
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 119, 120), (9 << 11) | (9 << 5) | 1);
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 120, 120), 0);
    // A block that wrapped instead of being cut would tint the right end of the rows.
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 319, 120), 0);
}

}  // namespace

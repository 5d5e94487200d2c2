/*
 * Checks that a clear, then a triangle given in screen coordinates, leave the expected colours at
 * sampled pixels of the target.
 */
#include "d3d_fixture.h"

namespace {

D3DTLVERTEX Tl(float x, float y, float z, D3DCOLOR c, float u = 0, float v = 0) {
    D3DTLVERTEX t{};
    // With rhw 1 there is no perspective division; the specular alpha of 0xFF means no fog.
    t.sx = x, t.sy = y, t.sz = z, t.rhw = 1.f, t.color = c, t.specular = 0xFF000000u, t.tu = u, t.tv = v;
    return t;
}

TEST_F(D3DTest, ClearFillsTheTargetAndLockSeesIt) {
    OpenDevice();
    ClearTo(0xFFFF0000);
    EXPECT_TRUE(Near(0, 0, 0xFF0000));
    EXPECT_TRUE(Near(63, 63, 0xFF0000));
}

TEST_F(D3DTest, TransformedTriangleCoversItsPixels) {
    OpenDevice();
    ClearTo(0xFF000000);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    D3DTLVERTEX v[3] = {Tl(0, 0, 0.5f, 0xFF00FF00), Tl(64, 0, 0.5f, 0xFF00FF00), Tl(0, 64, 0.5f, 0xFF00FF00)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, D3DDP_WAIT), D3D_OK);
    // The slanted edge is x + y = 64: 5 + 5 lies inside, 60 + 60 outside.
    EXPECT_TRUE(Near(5, 5, 0x00FF00));
    EXPECT_TRUE(Near(60, 60, 0x000000));
}

}  // namespace

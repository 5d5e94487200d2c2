/*
 * Checks the layer that passes textures, render states, transforms and draw calls on to the device
 * while counting them and remembering the current texture. The tests compare three views: the
 * layer's own counters in D3D_Statistics, the number of calls that reached the device, and the
 * states read back from the device itself. The fixture starts graphics before each test, so a test
 * that needs another mode has to quit first. State blocks are recorded at start-up and applied
 * later through global handles.
 */
#include <string>

#include "3d/d3dstate.h"
#include "draw/ddsurface.h"
#include "graph3d_fixture.h"

namespace {

using graph3d::Graph3DTest;
namespace hl = plat::headless;
using D3DCall = plat::d3dtest::Call;

// Reads what the device holds rather than what the layer believes it has set.
DWORD State(D3DRENDERSTATETYPE s) { return plat::d3dtest::GetRenderState(D3D_GetDevice(), s); }
DWORD Stage0(D3DTEXTURESTAGESTATETYPE s) { return plat::d3dtest::GetTextureStageState(D3D_GetDevice(), 0, s); }

class StateTest : public Graph3DTest {
protected:
    void SetUp() override {
        Graph3DTest::SetUp();
        Start();
    }

    // A square texture surface of the 3D layer.
    static void MakeTexture(CMDSurface& surface, const char* name) {
        // The ASSERT leaves this helper alone; the calling test goes on with whatever surface it
        // has.
        ASSERT_EQ(surface.Create(name, 8, 8, 0, CLR_INVALID, 0), 1);
    }
};

TEST_F(StateTest, TextureReachesTheDeviceOnlyWhenItChanges) {
    CMDSurface a, b;
    MakeTexture(a, "A");
    MakeTexture(b, "B");
    // The call count keeps running after start-up, so the tests work with differences from a
    // starting value.
    const int before = plat::d3dtest::CallCount(D3DCall::SetTexture);
    D3D_Statistics = {};
    D3D_SetTexture(0, a.GetSurface());
    D3D_SetTexture(0, a.GetSurface());
    EXPECT_EQ(plat::d3dtest::CallCount(D3DCall::SetTexture) - before, 1);
    EXPECT_EQ(D3D_Statistics.dwTextureChangeNum, 1u);
    D3D_SetTexture(0, b.GetSurface());
    D3D_SetTexture(0, a.GetSurface());
    // Just the latest texture is remembered, so going to b and back to a costs two more calls, 1 +
    // 2 = 3.
    EXPECT_EQ(plat::d3dtest::CallCount(D3DCall::SetTexture) - before, 3);
    EXPECT_EQ(D3D_Statistics.dwTextureChangeNum, 3u);
    // Null is a value like any other.
    D3D_SetTexture(0, nullptr);
    D3D_SetTexture(0, nullptr);
    // Null is remembered too: the first one reaches the device, the second does not.
    EXPECT_EQ(plat::d3dtest::CallCount(D3DCall::SetTexture) - before, 4);
}

TEST_F(StateTest, TheTextureCacheForgetsAReleasedSurfaceAndARestart) {
    CMDSurface a;
    MakeTexture(a, "A");
    D3D_SetTexture(0, a.GetSurface());
    a.Release();
    // The remembered pointer must go with the surface. A new surface could be given the same
    // address, and its first use would then be skipped as no change.
    EXPECT_EQ(D3D_GetCurrentTexture(), nullptr);

    CMDSurface b;
    MakeTexture(b, "B");
    D3D_SetTexture(0, b.GetSurface());
    b.Release();
    D3D_QuitGraph();
    Start();
    // A new device starts without a texture: the first one set must reach it.
    CMDSurface c;
    MakeTexture(c, "C");
    // Taken after the restart, so that calls made by the start itself are left out.
    const int before = plat::d3dtest::CallCount(D3DCall::SetTexture);
    D3D_SetTexture(0, c.GetSurface());
    EXPECT_EQ(plat::d3dtest::CallCount(D3DCall::SetTexture) - before, 1);
    c.Release();
}

TEST_F(StateTest, CallsAreCountedBeforeTheyAreMadeAndFailuresAreLogged) {
    D3D_Statistics = {};
    plat::d3dtest::FailCall(D3DCall::SetRenderState, D3DERR_CONFLICTINGRENDERSTATE);
    hl::ClearDebugOutput();
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    // The call failed and is still counted, because the counter goes up before the device is
    // asked.
    EXPECT_EQ(D3D_Statistics.dwStateChangeNum, 1u);
    EXPECT_NE(hl::DebugOutput().find("<206>D3D SetRenderState Error - <3D CONFLICTINGRENDERSTATE>"), std::string::npos);

    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &m);
    // Transforms share the state counter, so this is the second change.
    EXPECT_EQ(D3D_Statistics.dwStateChangeNum, 2u);

    D3DLVERTEX v[3] = {};
    WORD idx[3] = {0, 1, 2};
    plat::d3dtest::FailCall(D3DCall::DrawPrimitive, D3DERR_INVALIDVERTEXFORMAT);
    // The device's error is handed back to the caller as well as logged; the call and its 3
    // vertices are counted all the same.
    EXPECT_EQ(D3D_DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, D3DDP_WAIT), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(D3D_Statistics.dwCallNum, 1u);
    EXPECT_EQ(D3D_Statistics.dwVertexNum, 3u);
    EXPECT_EQ(D3D_DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, idx, 3, D3DDP_WAIT), D3D_OK);
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 1u);
    EXPECT_EQ(D3D_Statistics.dwIndexNum, 3u);
    // Indexed draws have a call counter of their own, but both kinds add to the same vertex total:
    // 3 + 3 = 6.
    EXPECT_EQ(D3D_Statistics.dwVertexNum, 6u);
    EXPECT_NE(hl::DebugOutput().find("D3D DrawPrimitve Error - <3D INVALIDVERTEXFORMAT>"), std::string::npos);
}

TEST_F(StateTest, ClearResetsTheCountersOnlyWhenItWorked) {
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    plat::d3dtest::FailCall(D3DCall::Clear, D3DERR_ZBUFFER_NOTPRESENT);
    D3D_ClearScreen(0);
    // The failed clear must leave the counters standing. The failure is then used up, so the
    // second clear goes through and sets them to 0.
    EXPECT_GT(D3D_Statistics.dwStateChangeNum, 0u);
    D3D_ClearScreen(0);
    EXPECT_EQ(D3D_Statistics.dwStateChangeNum, 0u);
}

TEST_F(StateTest, ClearWithoutAZBufferFails) {
    // The fixture has already started graphics with a Z buffer, and a second start without this
    // quit would be refused.
    D3D_QuitGraph();
    ASSERT_EQ(D3D_InitGraph(640, 480, 16, 0, 1), 1);
    D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    D3D_ClearScreen(0);
    // The 1 is the SetRenderState call above; a clear that worked would have set it to 0. It also
    // shows that a start leaves this counter at 0.
    EXPECT_EQ(D3D_Statistics.dwStateChangeNum, 1u);
}

TEST_F(StateTest, FogSetsFourStatesAndKeepsItsColour) {
    EXPECT_EQ(D3D_GetFogColor(), 0xFFFFFFu);
    D3D_Statistics = {};
    D3D_SetFog(1, 0x808080);
    // The four changes are the states read back below: enable, colour, vertex mode and range fog.
    EXPECT_EQ(D3D_Statistics.dwStateChangeNum, 4u);
    EXPECT_EQ(D3D_GetFogColor(), 0x808080u);
    EXPECT_EQ(State(D3DRENDERSTATE_FOGENABLE), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_FOGCOLOR), 0x808080u);
    EXPECT_EQ(State(D3DRENDERSTATE_FOGVERTEXMODE), DWORD(D3DFOG_LINEAR));
    EXPECT_EQ(State(D3DRENDERSTATE_RANGEFOGENABLE), 1u);
    // The colour is stored even when fog is switched off, so this puts back the value the first
    // check expects.
    D3D_SetFog(0, 0xFFFFFF);
}

TEST_F(StateTest, StartSetsTheDefaultsAndTheHighQualityBlock) {
    EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(State(D3DRENDERSTATE_SHADEMODE), DWORD(D3DSHADE_GOURAUD));
    EXPECT_EQ(State(D3DRENDERSTATE_NORMALIZENORMALS), 1u);
    EXPECT_EQ(Stage0(D3DTSS_ALPHAOP), DWORD(D3DTOP_BLENDDIFFUSEALPHA));
    EXPECT_EQ(Stage0(D3DTSS_MINFILTER), DWORD(D3DTFN_LINEAR));
    EXPECT_EQ(Stage0(D3DTSS_MIPFILTER), DWORD(D3DTFP_LINEAR));
    // This value and the linear filters above match the HighQuality row of the table in the next
    // test.
    EXPECT_EQ(State(D3DRENDERSTATE_AMBIENTMATERIALSOURCE), DWORD(D3DMCS_COLOR1));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&D3D_matBillboard));
    EXPECT_TRUE(D3DXMatrixIsIdentity(&D3D_matBillboardBack));
}

TEST_F(StateTest, EachBlockSetsExactlyItsStates) {
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();
    // A marker in every state the blocks touch, so each block shows what it sets.
    auto mark = [&] {
        // Render states are marked with 2 and texture stage states with 3, so a plain 2 or 3 in
        // the table means that the block must leave that state alone.
        for (D3DRENDERSTATETYPE s : {D3DRENDERSTATE_ZWRITEENABLE, D3DRENDERSTATE_ALPHABLENDENABLE,
                                     D3DRENDERSTATE_SRCBLEND, D3DRENDERSTATE_DESTBLEND, D3DRENDERSTATE_DITHERENABLE,
                                     D3DRENDERSTATE_TEXTUREPERSPECTIVE, D3DRENDERSTATE_AMBIENTMATERIALSOURCE,
                                     D3DRENDERSTATE_DIFFUSEMATERIALSOURCE})
            ASSERT_EQ(device->SetRenderState(s, 2), D3D_OK);
        for (D3DTEXTURESTAGESTATETYPE s : {D3DTSS_MINFILTER, D3DTSS_MAGFILTER, D3DTSS_MIPFILTER})
            ASSERT_EQ(device->SetTextureStageState(0, s, 3), D3D_OK);
    };
    struct Case {
        const char* name;
        // The address of the global handle; the handle itself is read when the block is applied.
        DWORD* block;
        // Expected values after the block, in the order they are checked. BlackAlphaOn, for
        // example, turns depth writes off and blending on, and leaves the other nine at their
        // markers.
        DWORD zwrite, alpha, src, dest, dither, perspective, ambient, diffuse, minf, magf, mipf;
    } cases[] = {
        {"BlackAlphaOn", &g_M3D_dwBlackAlphaOnStateBlock, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3},
        {"NormalAlphaOn", &g_M3D_dwNormalAlphaOnStateBlock, 1, 1, D3DBLEND_ONE, D3DBLEND_ONE, 2, 2, 2, 2, 3, 3, 3},
        {"AlphaOff", &g_M3D_dwAlphaOffStateBlock, 1, 0, 2, 2, 2, 2, 2, 2, 3, 3, 3},
        {"HighQuality", &g_M3D_dwHighQualityStateBlock, 2, 2, 2, 2, 1, 1, D3DMCS_COLOR1, D3DMCS_MATERIAL,
         D3DTFN_LINEAR, D3DTFG_LINEAR, D3DTFP_LINEAR},
        {"LowQuality", &g_M3D_dwLowQualityStateBlock, 2, 2, 2, 2, 0, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL,
         D3DTFN_POINT, D3DTFG_POINT, D3DTFP_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marked again for each row, since the states set by the block before would otherwise
        // still be there.
        mark();
        ASSERT_EQ(device->ApplyStateBlock(*c.block), D3D_OK);
        EXPECT_EQ(State(D3DRENDERSTATE_ZWRITEENABLE), c.zwrite);
        EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), c.alpha);
        EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), c.src);
        EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), c.dest);
        EXPECT_EQ(State(D3DRENDERSTATE_DITHERENABLE), c.dither);
        EXPECT_EQ(State(D3DRENDERSTATE_TEXTUREPERSPECTIVE), c.perspective);
        EXPECT_EQ(State(D3DRENDERSTATE_AMBIENTMATERIALSOURCE), c.ambient);
        EXPECT_EQ(State(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE), c.diffuse);
        EXPECT_EQ(Stage0(D3DTSS_MINFILTER), c.minf);
        EXPECT_EQ(Stage0(D3DTSS_MAGFILTER), c.magf);
        EXPECT_EQ(Stage0(D3DTSS_MIPFILTER), c.mipf);
    }
}

}  // namespace

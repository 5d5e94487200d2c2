// Counting wrappers of the device's state, texture and draw calls, and the state blocks.
#include "3d/d3dstate.h"

#include <cstring>

#include "3d/d3dapi.h"
#include "draw/ddglobals.h"
#include "platform/d3dx.h"
#include "tools/debugapi.h"

// Passes state, texture and draw calls on to the device while counting them in D3D_Statistics, and
// names failed state, draw and clear calls in the log. A successful D3D_ClearScreen sets the
// counters back to zero, so they describe the work since the last clear. The second half records
// five state blocks, which let a group of states be switched with one call. D3D_InitStateBlocks
// needs a live device and must run before the block handles are applied.
D3DStatistics D3D_Statistics = {};

// Handles from EndStateBlock, 0 while nothing is recorded. They belong to the device that recorded
// them, so a new device needs D3D_InitStateBlocks again.
DWORD g_M3D_dwBlackAlphaOnStateBlock = 0;
DWORD g_M3D_dwNormalAlphaOnStateBlock = 0;
DWORD g_M3D_dwAlphaOffStateBlock = 0;
DWORD g_M3D_dwHighQualityStateBlock = 0;
DWORD g_M3D_dwLowQualityStateBlock = 0;

DWORD D3D_dwFogColor = 0xFFFFFF;
D3DXMATRIX D3D_matBillboard;
D3DXMATRIX D3D_matBillboardBack;

namespace {

// Names a failed call's result in the log behind its prefix.
void LogFailure(const char* prefix, HRESULT hr) {
    // D3D_LogError writes its answer back over the prefix, up to 256 bytes, so a literal has to be
    // copied into a buffer of that size first.
    char text[256];
    std::strcpy(text, prefix);
    D3D_LogError(hr, text);
}

HRESULT CheckDraw(HRESULT hr, const char* prefix) {
    if (hr != D3D_OK) LogFailure(prefix, hr);
    return hr;
}

}  // namespace

// Counts the request before its outcome is known, so repeats and failures count too. A missing
// device is logged as DDERR_INVALIDOBJECT, the same way as a refused call.
void D3D_SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    ++D3D_Statistics.dwStateChangeNum;
    HRESULT hr = D3D_GetDevice() ? D3D_GetDevice()->SetRenderState(state, value) : DDERR_INVALIDOBJECT;
    if (hr != D3D_OK) LogFailure("D3D SetRenderState Error - ", hr);
}

void D3D_SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix) {
    ++D3D_Statistics.dwStateChangeNum;
    HRESULT hr = D3D_GetDevice() ? D3D_GetDevice()->SetTransform(type, matrix) : DDERR_INVALIDOBJECT;
    if (hr != D3D_OK) LogFailure("D3D SetTransform Error - ", hr);
}

// A quad of 4 vertices and 6 indices adds 4, 6 and one indexed call, whether or not the device
// draws it.
HRESULT D3D_DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                                   DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) {
    D3D_Statistics.dwVertexNum += vertexCount;
    D3D_Statistics.dwIndexNum += indexCount;
    ++D3D_Statistics.dwIndexedCallNum;
    HRESULT hr = D3D_GetDevice() ? D3D_GetDevice()->DrawIndexedPrimitiveVB(type, buffer, startVertex, vertexCount,
                                                                           indices, indexCount, flags)
                                 : DDERR_INVALIDOBJECT;
    return CheckDraw(hr, "D3D DrawIndexedPrimitve Error - ");
}

HRESULT D3D_DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                 LPWORD indices, DWORD indexCount, DWORD flags) {
    D3D_Statistics.dwVertexNum += vertexCount;
    D3D_Statistics.dwIndexNum += indexCount;
    ++D3D_Statistics.dwIndexedCallNum;
    HRESULT hr = D3D_GetDevice()
                     ? D3D_GetDevice()->DrawIndexedPrimitive(type, fvf, vertices, vertexCount, indices, indexCount, flags)
                     : DDERR_INVALIDOBJECT;
    return CheckDraw(hr, "D3D DrawIndexedPrimitve Error - ");
}

HRESULT D3D_DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD flags) {
    D3D_Statistics.dwVertexNum += vertexCount;
    // Unindexed calls have their own counter, so the number of draw calls is dwCallNum plus
    // dwIndexedCallNum.
    ++D3D_Statistics.dwCallNum;
    HRESULT hr =
        D3D_GetDevice() ? D3D_GetDevice()->DrawPrimitive(type, fvf, vertices, vertexCount, flags) : DDERR_INVALIDOBJECT;
    return CheckDraw(hr, "D3D DrawPrimitve Error - ");
}

void D3D_SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
    if (texture == D3D_lpCurrentTexture) return;
    D3D_lpCurrentTexture = texture;
    ++D3D_Statistics.dwTextureChangeNum;
    DEBUG_Assert(D3D_GetDevice());
    if (!D3D_GetDevice()) return;
    HRESULT res = D3D_GetDevice()->SetTexture(stage, texture);
    DEBUG_Assert(res == D3D_OK);
}

LPDIRECTDRAWSURFACE7 D3D_GetCurrentTexture() { return D3D_lpCurrentTexture; }

// Makes the next D3D_SetTexture with a non-null texture reach the device. This matters once the
// remembered surface is released, because a new one may get the same address and would be taken
// for it.
void D3D_ForgetCurrentTexture() { D3D_lpCurrentTexture = nullptr; }

void D3D_ClearScreen(D3DCOLOR color) {
    if (!D3D_GetDevice()) return;
    HRESULT hr = D3D_GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.f, 0);
    if (hr != D3D_OK) {
        LogFailure("D3D_ClearScreen - ", hr);
        return;
    }
    // Reached after a successful clear alone; after a failed one the counters run on.
    D3D_Statistics = {};
}

// Goes through the counting wrapper, so one call adds four state changes. The colour is remembered
// even when fog is switched off.
void D3D_SetFog(BOOL bEnable, DWORD dwColor) {
    D3D_SetRenderState(D3DRENDERSTATE_FOGENABLE, bEnable);
    D3D_SetRenderState(D3DRENDERSTATE_FOGCOLOR, dwColor);
    D3D_dwFogColor = dwColor;
    D3D_SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    D3D_SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, bEnable);
}

DWORD D3D_GetFogColor() { return D3D_dwFogColor; }

// ---------------------------------------------------------------- state blocks

void D3D_InitStateBlocks() {
    D3DXMatrixIdentity(&D3D_matBillboard);
    D3DXMatrixIdentity(&D3D_matBillboardBack);
    D3DDEVICEDESC7 caps{};
    D3D_TRY(D3D_GetDevice()->GetCaps ( &caps ));

    // Between BeginStateBlock and EndStateBlock the device records states without applying them,
    // and one recording must end before the next begins. These calls bypass the counters and need
    // the device to exist, since D3D_TRY does not test the pointer.
    D3D_TRY(D3D_GetDevice()->BeginStateBlock ( ));
    // This block leaves the blend factors alone, so it blends with whichever are in force; after
    // the additive block those are still ONE and ONE.
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ZWRITEENABLE, FALSE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ALPHABLENDENABLE, TRUE ));
    D3D_TRY(D3D_GetDevice()->EndStateBlock ( &g_M3D_dwBlackAlphaOnStateBlock ));

    // Additive: source and destination both count in full.
    D3D_TRY(D3D_GetDevice()->BeginStateBlock ( ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ZWRITEENABLE, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ALPHABLENDENABLE, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE ));
    D3D_TRY(D3D_GetDevice()->EndStateBlock ( &g_M3D_dwNormalAlphaOnStateBlock ));

    D3D_TRY(D3D_GetDevice()->BeginStateBlock ( ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ZWRITEENABLE, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_ALPHABLENDENABLE, FALSE ));
    D3D_TRY(D3D_GetDevice()->EndStateBlock ( &g_M3D_dwAlphaOffStateBlock ));

    // This block and the low-quality one set the same seven states, so applying either leaves
    // nothing of the other behind. A state added to one belongs in the other too.
    D3D_TRY(D3D_GetDevice()->BeginStateBlock ( ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_DITHERENABLE, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MINFILTER, D3DTFN_LINEAR ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MAGFILTER, D3DTFG_LINEAR ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MIPFILTER, D3DTFP_LINEAR ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1 ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL ));
    D3D_TRY(D3D_GetDevice()->EndStateBlock ( &g_M3D_dwHighQualityStateBlock ));

    D3D_TRY(D3D_GetDevice()->BeginStateBlock ( ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_DITHERENABLE, FALSE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MINFILTER, D3DTFN_POINT ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MAGFILTER, D3DTFG_POINT ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_MIPFILTER, D3DTFP_NONE ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL ));
    D3D_TRY(D3D_GetDevice()->EndStateBlock ( &g_M3D_dwLowQualityStateBlock ));

    // Outside a recording, so these take effect at once. They also survive a switch of blocks,
    // because none of the five sets them.
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_CULLMODE, D3DCULL_CW ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD ));
    D3D_TRY(D3D_GetDevice()->SetRenderState ( D3DRENDERSTATE_NORMALIZENORMALS, TRUE ));
    D3D_TRY(D3D_GetDevice()->SetTextureStageState ( 0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA ));

    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwHighQualityStateBlock ));
}

// Clears the handles without a call to the device, which suits a device that is already gone
// together with its blocks.
void D3D_ForgetStateBlocks() {
    g_M3D_dwBlackAlphaOnStateBlock = 0;
    g_M3D_dwNormalAlphaOnStateBlock = 0;
    g_M3D_dwAlphaOffStateBlock = 0;
    g_M3D_dwHighQualityStateBlock = 0;
    g_M3D_dwLowQualityStateBlock = 0;
}

// Render states, transforms, textures and draws of the 3D engine go through these thin
// wrappers, which count the work, name failures in the log and skip setting the texture
// already set. At start-up five state blocks are recorded that switch between opaque,
// alpha-blended and additive drawing and between high and low texture quality.
#pragma once

#include "platform/d3d.h"
#include "platform/d3dx.h"

// Work sent to the device since the last successful D3D_ClearScreen; a call is counted
// before it is made, so failed calls count too.
struct D3DStatistics {
    DWORD dwIndexNum;
    DWORD dwVertexNum;
    DWORD dwIndexedCallNum;
    DWORD dwCallNum;
    DWORD dwStateChangeNum;
    DWORD dwTextureChangeNum;
};
extern D3DStatistics D3D_Statistics;

// 0 until recorded; zeroed again when 3D mode ends, since the blocks end with the device.
extern DWORD g_M3D_dwBlackAlphaOnStateBlock;
extern DWORD g_M3D_dwNormalAlphaOnStateBlock;
extern DWORD g_M3D_dwAlphaOffStateBlock;
extern DWORD g_M3D_dwHighQualityStateBlock;
extern DWORD g_M3D_dwLowQualityStateBlock;

extern DWORD D3D_dwFogColor;  // 0xFFFFFF until a fog colour is set
// Applied by the particle drawing to particle centres and corners; identity from start-up.
extern D3DXMATRIX D3D_matBillboard;
extern D3DXMATRIX D3D_matBillboardBack;

void D3D_SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
void D3D_SetTransform(D3DTRANSFORMSTATETYPE type, LPD3DMATRIX matrix);
HRESULT D3D_DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER7 buffer, DWORD startVertex,
                                   DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags);
HRESULT D3D_DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount,
                                 LPWORD indices, DWORD indexCount, DWORD flags);
HRESULT D3D_DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, DWORD flags);
// Nothing happens when the texture is the one set last (null included).
void D3D_SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture);
// The texture the next D3D_SetTexture compares with; null after a start, a shutdown and
// the release of that texture.
LPDIRECTDRAWSURFACE7 D3D_GetCurrentTexture();
void D3D_ForgetCurrentTexture();
// Clears the target and the Z buffer; resets the statistics when that succeeded.
void D3D_ClearScreen(D3DCOLOR color);
void D3D_SetFog(BOOL bEnable, DWORD dwColor);
DWORD D3D_GetFogColor();

// Records the five blocks and sets the device defaults (start-up).
void D3D_InitStateBlocks();
// Forgets the block handles (shutdown).
void D3D_ForgetStateBlocks();

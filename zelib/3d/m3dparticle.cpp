/*
 * Builds, holds and draws particle objects. Create makes the arrays with one entry a system,
 * CreateParticle then gives a system its vertex and index buffers, and the frame lists in
 * lpFrameInfo are filled in by the caller. Draw skips a system until it has all three, then
 * rebuilds its squares on the CPU from the positions of m_nFrame and sends them as one indexed
 * triangle list. M3D_RenderParticles runs Draw for the registered objects and sets the blend and
 * lighting state that Draw itself leaves alone.
 */
#include "3d/m3dparticle.h"

#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "3d/d3dstate.h"
#include "3d/m3d.h"
#include "3d/m3dmodel.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

// Overwrites the pointers without freeing them, so it belongs in the constructor or after Release;
// run on a filled object it would lose the buffers.
void CM3DParticle::Init() {
    m_dwFrameNum = 0;
    m_nFrame = 0;
    m_dwRefCount = 0;
    m_szName[0] = 0;
    m_dwParticleNum = 0;
    m_lpParticleInfo = nullptr;
    m_lpPlacement = nullptr;
    m_bAlpha = 1;
    m_bTextured = 1;
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&m_matWorld));
    m_lpAuxiliary = nullptr;
    m_dwKind = 0;
    m_lpCapacity = nullptr;
    m_bOverReported = 0;
    m_bFrameReported = 0;
}

// Replaces whatever the object held. Release frees the old frame lists by m_dwFrameNum, so that
// count must still be the old one here and may change only afterwards. With n 0 the object stays
// empty and the call succeeds.
BOOL CM3DParticle::Create(DWORD n) {
    Release();
    if (n == 0) return 1;
    m_lpParticleInfo = static_cast<ParticleInfo*>(MEM_ALLOC(sizeof(ParticleInfo) * n));
    m_lpPlacement = static_cast<ParticlePlacement*>(MEM_ALLOC(sizeof(ParticlePlacement) * n));
    m_lpCapacity = static_cast<DWORD*>(MEM_ALLOC(sizeof(DWORD) * n));
    if (!m_lpParticleInfo || !m_lpPlacement || !m_lpCapacity) {
        // m_dwParticleNum is still 0 from the Release above, so this one frees the arrays without
        // walking their unfilled entries.
        Release();
        return 0;
    }
    for (DWORD i = 0; i < n; ++i) {
        ParticleInfo& info = m_lpParticleInfo[i];
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        // One cell of size 1 shows the whole texture in every frame: Draw gets U = V = 0 and a
        // span of 1.
        info.dwCellColumns = 1;
        info.dwCellNum = 1;
        info.fCellSize = 1.f;
        info.bFade = 1;
        ParticlePlacement& place = m_lpPlacement[i];
        place.bEnabled = 1;
        D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&place.matPlace));
        place.fHalfWidth = 1.f;
        place.fHalfHeight = 1.f;
        m_lpCapacity[i] = 0;
    }
    m_dwParticleNum = n;
    return 1;
}

// Drops the system's old squares before making room for dwCount new ones. The capacity is 0 until
// both buffers exist, and after a failure at least one pointer is null, which makes Draw skip the
// system.
BOOL CM3DParticle::CreateParticle(int nIndex, DWORD dwCount) {
    DEBUG_Assert(nIndex >= 0 && nIndex < int(m_dwParticleNum));
    if (nIndex < 0 || nIndex >= int(m_dwParticleNum)) return 0;
    ParticleInfo& info = m_lpParticleInfo[nIndex];
    if (info.lpParticle != nullptr) MEM_FREE(info.lpParticle);
    if (info.lpFace != nullptr) MEM_FREE(info.lpFace);
    info.lpFace = nullptr;
    m_lpCapacity[nIndex] = 0;
    // A square takes 4 vertices and 6 indices, so 100 particles need 400 and 600. A count of 0
    // still gets room for one, which keeps the size above zero while the capacity stays 0.
    info.lpParticle = static_cast<D3DLVERTEX*>(MEM_ALLOC(sizeof(D3DLVERTEX) * 4 * (dwCount > 0 ? dwCount : 1)));
    if (info.lpParticle == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DParticle::CreateParticle : 没有足够的内存来创建粒子物体", nullptr);
        return 0;
    }
    std::memset(static_cast<void*>(info.lpParticle), 0, sizeof(D3DLVERTEX) * 4 * (dwCount > 0 ? dwCount : 1));
    info.lpFace = static_cast<WORD*>(MEM_ALLOC(sizeof(WORD) * 6 * (dwCount > 0 ? dwCount : 1)));
    if (info.lpFace == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DParticle::CreateParticle : 没有足够的内存来创建粒子面表", nullptr);
        return 0;
    }
    m_lpCapacity[nIndex] = dwCount;
    return 1;
}

// m_dwFrameNum must match the length of every lpFrameInfo array, for it bounds the walk over the
// position and fade lists. Frame count, name and kind survive; the pointers are nulled, so a
// second call does nothing.
void CM3DParticle::Release() {
    for (DWORD i = 0; m_lpParticleInfo != nullptr && i < m_dwParticleNum; ++i) {
        ParticleInfo& info = m_lpParticleInfo[i];
        for (DWORD f = 0; info.lpFrameInfo != nullptr && f < m_dwFrameNum; ++f) {
            if (info.lpFrameInfo[f].lpPosition) MEM_FREE(info.lpFrameInfo[f].lpPosition);
            if (info.lpFrameInfo[f].lpFade) MEM_FREE(info.lpFrameInfo[f].lpFade);
        }
        if (info.lpFrameInfo) MEM_FREE(info.lpFrameInfo);
        if (info.lpParticle) MEM_FREE(info.lpParticle);
        if (info.lpFace) MEM_FREE(info.lpFace);
        M3D_ReleaseTexture(info.lpTexture);  // a system may have none
        std::memset(static_cast<void*>(&info), 0, sizeof info);
    }
    if (m_lpPlacement) MEM_FREE(m_lpPlacement);
    if (m_lpAuxiliary) MEM_FREE(m_lpAuxiliary);
    if (m_lpParticleInfo) MEM_FREE(m_lpParticleInfo);
    if (m_lpCapacity) MEM_FREE(m_lpCapacity);
    m_lpPlacement = nullptr;
    m_lpAuxiliary = nullptr;
    m_lpParticleInfo = nullptr;
    m_lpCapacity = nullptr;
    m_dwParticleNum = 0;
}

// The entry looked for has exactly the same name, letter case included, the same kind and a
// reference count above 0.
void CM3DParticle::Destroy(BOOL* bFreed) {
    M3D_DestroyShared(g_M3D_ParticleRegistry, this, bFreed, [this](CM3DParticle* entry) {
        return std::strcmp(entry->m_szName, m_szName) == 0 && entry->m_dwKind == m_dwKind && entry->m_dwRefCount > 0;
    });
}

int CM3DParticle::Find(const char* name) const {
    for (DWORD i = 0; name != nullptr && m_lpParticleInfo != nullptr && i < m_dwParticleNum; ++i)
        if (StrSameNoCase(m_lpParticleInfo[i].szName, name)) return int(i);
    return -1;
}

BOOL CM3DParticle::IsEnabled(int nIndex) const {
    if (nIndex < 0 || nIndex >= int(m_dwParticleNum) || m_lpPlacement == nullptr) return 0;
    return m_lpPlacement[nIndex].bEnabled;
}

DWORD CM3DParticle::GetCapacity(int nIndex) const {
    if (nIndex < 0 || nIndex >= int(m_dwParticleNum) || m_lpCapacity == nullptr) return 0;
    return m_lpCapacity[nIndex];
}

void CM3DParticle::Draw() {
    if (m_nFrame < 0 || DWORD(m_nFrame) >= m_dwFrameNum) {
        // Reported once an object, as Draw runs every frame; Init alone clears the flag.
        if (!m_bFrameReported) (DEBUG_Assert)("m_nFrame < m_dwFrameNum", __FILE__, __LINE__, m_szName);
        m_bFrameReported = 1;
        return;
    }
    for (DWORD i = 0; i < m_dwParticleNum; ++i) {
        if (!m_lpPlacement[i].bEnabled) continue;
        ParticleInfo* lpInfo = &m_lpParticleInfo[i];
        if (lpInfo->lpFrameInfo == nullptr || lpInfo->lpParticle == nullptr || lpInfo->lpFace == nullptr) continue;
        const ParticleFrameInfo& fi = lpInfo->lpFrameInfo[m_nFrame];
        DWORD n = fi.dwParticleNum;
        if (n > m_lpCapacity[i]) {
            if (!m_bOverReported) {
                char text[320];
                std::snprintf(text, sizeof text, "%s: %lu particles, room for %lu", lpInfo->szName,
                              static_cast<unsigned long>(n), static_cast<unsigned long>(m_lpCapacity[i]));
                (DEBUG_Assert)("dwParticleNum <= capacity", __FILE__, __LINE__, text);
                m_bOverReported = 1;
            }
            // The buffers end at the capacity, so surplus particles are left out instead of
            // written past the end.
            n = m_lpCapacity[i];
        }
        D3D_SetTexture(0, lpInfo->lpTexture != nullptr ? lpInfo->lpTexture->m_lpSurface : nullptr);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The vertices below are computed in world space already, so the device must not move them
        // again.
        D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
        D3DXMATRIX place(m_lpPlacement[i].matPlace), world(m_matWorld), W;
        // With row vectors the left matrix acts first: the system's own placement, then the
        // object's world matrix.
        D3DXMatrixMultiply(&W, &place, &world);
        const DWORD cells = lpInfo->dwCellNum >= 1 ? lpInfo->dwCellNum : 1;
        const DWORD columns = lpInfo->dwCellColumns >= 1 ? lpInfo->dwCellColumns : 1;
        // Cells run left to right, then down, and start over after the last. With 16 cells of size
        // 0.25 in 4 columns, frame 22 gives cell 6: column 2, row 1, so U = 0.5 and V = 0.25.
        const DWORD cell = DWORD(m_nFrame) % cells;
        const float size = lpInfo->fCellSize;
        const float U = float(cell % columns) * size, V = float(cell / columns) * size;
        const float hw = m_lpPlacement[i].fHalfWidth, hh = m_lpPlacement[i].fHalfHeight;
        const D3DXMATRIX& bb = D3D_matBillboard;
        const D3DXMATRIX& back = D3D_matBillboardBack;
        for (DWORD k = 0; k < n; ++k) {
            DWORD grey = 255;
            if (lpInfo->bFade && fi.lpFade != nullptr) {
                float f = fi.lpFade[k];
                // Clamped first, since a value outside 0 to 1 would wrap in the byte below. A fade
                // of 0.25 gives 0.75 * 255 = 191.
                f = f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
                grey = DWORD((1.f - f) * 255.f) & 0xFF;
            }
            D3DXVECTOR3 p(fi.lpPosition[k]);
            D3DXVec3TransformCoord(&p, &p, &W);
            // The centre goes into billboard space, where the corners are plain x and y offsets,
            // and each corner is then taken back to world space.
            D3DXVec3TransformCoord(&p, &p, &bb);
            const float cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
            // The upper corners (+hh) get the smaller v, so the cell stands upright.
            const float tu[4] = {U, U + size, U, U + size}, tv[4] = {V + size, V + size, V, V};
            for (int c = 0; c < 4; ++c) {
                D3DXVECTOR3 corner(p.x + cx[c], p.y + cy[c], p.z);
                D3DXVec3TransformCoord(&corner, &corner, &back);
                D3DLVERTEX& v = lpInfo->lpParticle[4 * k + c];
                v.x = corner.x;
                v.y = corner.y;
                v.z = corner.z;
                // Untextured objects keep the coordinates already in the buffer, zero since
                // CreateParticle.
                if (m_bTextured) {
                    v.tu = tu[c];
                    v.tv = tv[c];
                }
                // Fading darkens the colour; alpha stays full.
                v.color = 0xFF000000u | grey << 16 | grey << 8 | grey;
            }
            WORD* face = lpInfo->lpFace + 6 * k;
            // Both triangles share the edge b+1, b+2 and run the same way round. Indices are 16
            // bits wide: particle 16383 uses the last ones, 65532 to 65535.
            const WORD b = WORD(4 * k);
            face[0] = b, face[1] = WORD(b + 1), face[2] = WORD(b + 2);
            face[3] = WORD(b + 2), face[4] = WORD(b + 1), face[5] = WORD(b + 3);
        }
        if (n > 0) D3D_DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, lpInfo->lpParticle, n * 4, lpInfo->lpFace, n * 6, 0);
    }
}

void M3D_RenderParticles() {
    if (g_M3D_ParticleRegistry.GetCount() == 0 || D3D_GetDevice() == nullptr) return;
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwHighQualityStateBlock ));
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwBlackAlphaOnStateBlock ));
    DWORD seen = 0;
    // Registry slots can be empty, so the walk goes by slot number and stops once it has met as
    // many entries as the registry counts.
    for (DWORD i = 0; i < M3D_MAX_REGISTRY && seen < g_M3D_ParticleRegistry.GetCount(); ++i) {
        CM3DParticle** entry = g_M3D_ParticleRegistry.GetPtr(i);
        if (entry == nullptr) continue;
        ++seen;
        CM3DParticle* lpParticle = *entry;
        // Blending is on between objects; one without alpha turns it off for its own draw and puts
        // it back for the next.
        if (!lpParticle->IsAlpha()) D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwAlphaOffStateBlock ));
        lpParticle->Draw();
        if (!lpParticle->IsAlpha()) D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwBlackAlphaOnStateBlock ));
    }
    D3D_TRY(D3D_GetDevice()->ApplyStateBlock ( g_M3D_dwHighQualityStateBlock ));
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
}

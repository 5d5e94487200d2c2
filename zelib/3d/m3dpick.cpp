/*
 * Finds which sub-model of a model a segment hits, working on the CPU with vertices in system
 * memory. Create binds model and animation, Update writes the transformed vertices into
 * m_lpVertexCurrent, and Pick and DrawFaces only read them. Update therefore has to run after each
 * change of frame or target matrix and before the next Pick. The name filters are read by Pick
 * itself and take effect without an Update.
 */
#include "3d/m3dpick.h"

#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "3d/d3dstate.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

namespace {

// A null name becomes an empty text, which switches the filter off.
void SetFilter(char (&field)[256], const char* name) {
    std::snprintf(field, sizeof field, "%s", name != nullptr ? name : "");
}

// StrFind lower-cases both texts in place: work on copies.
bool Contains(const char* text, const char* pattern) {
    char a[256], b[256];
    std::snprintf(a, sizeof a, "%s", text);
    std::snprintf(b, sizeof b, "%s", pattern);
    return StrFind(a, b) >= 0;
}

// Faces a draw of the debug view holds at most.
constexpr DWORD kFaceBatch = 10000;

}  // namespace

// Filters and target are cleared even when binding fails, so set them after this call.
BOOL CM3DPickObject::Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation) {
    ClearFilters();
    return CM3DBaseObject::Create(lpModel, lpAnimation, FALSE);
}

void CM3DPickObject::Destroy() {
    CM3DBaseObject::Release();
    ClearFilters();
}

void CM3DPickObject::SetExcludeName(const char* name) { SetFilter(m_szExclude, name); }
void CM3DPickObject::SetExcludeName2(const char* name) { SetFilter(m_szExclude2, name); }
void CM3DPickObject::SetIncludeName(const char* name) { SetFilter(m_szInclude, name); }

// Also drops the target, after which Update places the model by its frame matrices alone.
void CM3DPickObject::ClearFilters() {
    m_szExclude[0] = m_szExclude2[0] = m_szInclude[0] = 0;
    m_lpTarget = nullptr;
}

void CM3DPickObject::Update() {
    // Leaving here keeps the vertices of the last good Update, and Pick goes on testing against
    // those.
    if (m_lpModel == nullptr || m_lpVertexCurrent == nullptr || !FrameInRange()) return;
    D3DXMATRIX W;
    D3DXMatrixIdentity(&W);
    if (m_lpTarget != nullptr) W = m_lpTarget->m_matWorld;
    for (int s = 0; s < m_lpModel->m_dwModelNum; ++s) {
        const ModelInfo& info = m_lpModel->m_lpModelInfo[s];
        const AnimationInfo& anim = m_lpAnimation->m_lpAnimationInfo[s];
        // A deformable sub-model picks against its first pose.
        const D3DVECTOR* source = anim.bDeformable && anim.lpDeformablePosition ? anim.lpDeformablePosition : info.lpPosition;
        if (source == nullptr || info.lpFace[0] == nullptr) continue;
        D3DXMATRIX F(anim.lpFrameMatrix[m_nFrame]), M;
        // The frame matrix acts first, then the target's world matrix.
        D3DXMatrixMultiply(&M, &F, &W);
        // Walks face corners, not vertices, so only vertices that slot 0 uses are written. A
        // shared vertex is computed again with the same result.
        for (DWORD k = 0; k < info.dwFaceNum[0] * 3; ++k) {
            const WORD i = info.lpFace[0][k];
            if (i >= info.dwPVertexNum) continue;
            const D3DXVECTOR3 p(source[i]);
            D3DXVec3Transform(&m_lpVertexCurrent[s][i], &p, &M);
        }
    }
}

// Use *hit only when the result is not -1: the triangle test also writes it for a face whose plane
// the segment crosses outside the triangle.
int CM3DPickObject::Pick(const D3DVECTOR* p0, const D3DVECTOR* p1, D3DVECTOR* hit) {
    if (m_lpModel == nullptr || m_lpVertexCurrent == nullptr) return -1;
    const bool include = !StrSameNoCase(m_szInclude, "");
    const bool exclude = !StrSameNoCase(m_szExclude, "");
    for (int s = 0; s < m_lpModel->m_dwModelNum; ++s) {
        const ModelInfo& info = m_lpModel->m_lpModelInfo[s];
        if (include && !Contains(info.szName, m_szInclude)) continue;
        // Either text found in the name leaves the sub-model out, and exclusion also beats a match
        // of the include filter. The second text is looked at only while the first is set.
        if (exclude && (Contains(info.szName, m_szExclude) || (m_szExclude2[0] && Contains(info.szName, m_szExclude2))))
            continue;
        if (info.lpFace[0] == nullptr) continue;
        const D3DXVECTOR4* v = m_lpVertexCurrent[s];
        for (DWORD f = 0; f < info.dwFaceNum[0]; ++f) {
            const WORD* idx = info.lpFace[0] + 3 * f;
            if (idx[0] >= info.dwPVertexNum || idx[1] >= info.dwPVertexNum || idx[2] >= info.dwPVertexNum) continue;
            // The coordinates of D3DVECTOR are unions, hence the inner braces.
            const D3DVECTOR a = {{v[idx[0]].x}, {v[idx[0]].y}, {v[idx[0]].z}};
            const D3DVECTOR b = {{v[idx[1]].x}, {v[idx[1]].y}, {v[idx[1]].z}};
            const D3DVECTOR c = {{v[idx[2]].x}, {v[idx[2]].y}, {v[idx[2]].z}};
            if (M3D_IntersectSegmentTriangle(p0, p1, &a, &b, &c, hit)) return s;
        }
    }
    return -1;
}

void CM3DPickObject::DrawFaces() {
    DEBUG_Assert(m_bRender == FALSE);
    if (m_bRender || m_lpModel == nullptr || m_lpVertexCurrent == nullptr || D3D_GetDevice() == nullptr) return;
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    // 30000 vertices of 32 bytes come to 960000 bytes, too much for a usual stack. Being static,
    // the buffer is shared by all objects, so calls must not overlap.
    static D3DLVERTEX vertices[kFaceBatch * 3];  // no allocation while drawing
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int s = 0; s < m_lpModel->m_dwModelNum; ++s) {
        const ModelInfo& info = m_lpModel->m_lpModelInfo[s];
        if (info.lpFace[0] == nullptr) continue;
        const D3DXVECTOR4* v = m_lpVertexCurrent[s];
        // More faces than one buffer holds are drawn in batches.
        for (DWORD first = 0; first < info.dwFaceNum[0]; first += kFaceBatch) {
            // 25000 faces go out as 10000, 10000 and 5000.
            const DWORD count = info.dwFaceNum[0] - first < kFaceBatch ? info.dwFaceNum[0] - first : kFaceBatch;
            for (DWORD k = 0; k < count * 3; ++k) {
                WORD i = info.lpFace[0][first * 3 + k];
                // Pick can skip a bad face, but here every index must yield a vertex to keep the
                // triangles in step, so vertex 0 stands in.
                if (i >= info.dwPVertexNum) i = 0;
                D3DLVERTEX& out = vertices[k];
                std::memset(static_cast<void*>(&out), 0, sizeof out);
                out.x = v[i].x;
                out.y = v[i].y;
                out.z = v[i].z;
                out.color = 0xFFFFFF00;
            }
            D3D_SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
            D3D_SetTexture(0, nullptr);
            // Without the depth test the faces show through whatever was drawn before.
            D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
            D3D_SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFF);
            const HRESULT hr = D3D_DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices, count * 3, D3DDP_WAIT);
            if (hr == D3DERR_INVALIDPRIMITIVETYPE || hr == D3DERR_INVALIDVERTEXTYPE || hr == D3DERR_INVALIDRAMPTEXTURE ||
                hr == DDERR_INVALIDPARAMS)
                OutputDebugStringA("Draw BoundingBox : D3DERR_INVALIDRAMPTEXTURE !\n");
            D3D_SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
        }
    }
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
}

BOOL M3D_IntersectSegmentTriangle(const D3DVECTOR* p0, const D3DVECTOR* p1, const D3DVECTOR* a, const D3DVECTOR* b,
                                  const D3DVECTOR* c, D3DVECTOR* out) {
    const D3DXVECTOR3 P0(*p0), P1(*p1), A(*a), B(*b), C(*c);
    D3DXVECTOR3 N, ba = B - A, ac = A - C;
    // Finds where the segment meets the triangle's plane, then checks that point against the three
    // sides. The direction of N does not matter here, as it enters both parts of the quotient for
    // t.
    D3DXVec3Cross(&N, &ba, &ac);
    const D3DXVECTOR3 p0a = P0 - A, p0p1 = P0 - P1;
    const float divisor = D3DXVec3Dot(&p0p1, &N);
    // Zero when the segment runs parallel to the plane or the triangle has no area.
    if (divisor == 0.f) return 0;
    const float t = D3DXVec3Dot(&p0a, &N) / divisor;
    // t is the share of the way from p0 to p1: from z = 1 to z = -3, the plane z = 0 is met at 1 /
    // 4 = 0.25. Written as a negation, the test turns away NaN too.
    if (!(t >= 0.f && t <= 1.f)) return 0;
    D3DXVECTOR3 hit;
    D3DXVec3Lerp(&hit, &P0, &P1, t);
    *out = hit;
    // Each side spans a plane with p0, and the point must lie on the inner side of all three. A
    // point exactly on a side gives 0 and counts as inside. Corners in reverse order flip all the
    // signs, so the triangle is hit from one side only.
    D3DXVECTOR3 va = P0 - A, vb = P0 - B, vc = P0 - C, h = hit - P0, cr;
    D3DXVec3Cross(&cr, &va, &vb);
    if (D3DXVec3Dot(&h, &cr) < 0.f) return 0;
    D3DXVec3Cross(&cr, &vb, &vc);
    if (D3DXVec3Dot(&h, &cr) < 0.f) return 0;
    D3DXVec3Cross(&cr, &vc, &va);
    if (D3DXVec3Dot(&h, &cr) < 0.f) return 0;
    return 1;
}

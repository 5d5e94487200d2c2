/*
 * Makes and frees the memory, vertex buffers and textures of models and animations, and holds a
 * few helpers for the whole library. Create makes a zeroed table of sub-model records, the other
 * Create calls fill single records, and Release frees what the records hold and then the table.
 * Release tells by null pointers what was made, so it also copes with a partly built object and
 * with a second call. Destroy is the shared way out, by name through the registry, while
 * M3D_ReleaseAll takes down whatever the lists still hold.
 */
#include "3d/m3dmodel.h"

#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "3d/m3d.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "tools/debugapi.h"

void M3D_ReleaseTexture(CDDSurface* surface) {
    if (surface == nullptr) return;
    surface->Release();
    // The surface may have other holders; the object itself goes only when its count has reached
    // zero.
    if (surface->m_nRefCount <= 0) delete surface;
}

// ---------------------------------------------------------------- models

BOOL CM3DModel::Create(int n) {
    DEBUG_Assert(n >= 0);
    // A negative count is treated as 0, which succeeds with a null table.
    if (n < 0) n = 0;
    m_lpModelInfo = n > 0 ? static_cast<ModelInfo*>(MEM_ALLOC(sizeof(ModelInfo) * DWORD(n))) : nullptr;
    if (n > 0 && m_lpModelInfo == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DModel::Create : 没有足够的内存来创建子模型", nullptr);
        m_dwModelNum = 0;
        return 0;
    }
    // Needed by Release and CreateFace, which free any pointer that is not null; unfilled records
    // must therefore read as null.
    if (m_lpModelInfo != nullptr) std::memset(static_cast<void*>(m_lpModelInfo), 0, sizeof(ModelInfo) * DWORD(n));
    m_dwModelNum = n;
    return 1;
}

BOOL CM3DModel::CreateVertexBuffer(int dwModelIndex, DWORD dwVertexNum, DWORD dwFVF) {
    DEBUG_Assert(dwModelIndex >= 0 && dwModelIndex < m_dwModelNum);
    if (dwModelIndex < 0 || dwModelIndex >= m_dwModelNum || D3D_GetD3D() == nullptr) return 0;
    // Faces index vertices with 16-bit numbers: a sub-model holds 1 to 65,536 of them.
    if (dwVertexNum == 0 || dwVertexNum > M3D_MAX_SUBMODEL_VERTICES) {
        char text[128];
        std::snprintf(text, sizeof text, "CM3DModel::CreateVertexBuffer : 子模型顶点数错误 - %lu",
                      static_cast<unsigned long>(dwVertexNum));
        DEBUG_Error(DD_GetMainWindow(), 0, text, nullptr);
        return 0;
    }
    D3DVERTEXBUFFERDESC D3DVertexBufferDescCurrent{};
    // The size of the description itself, four DWORD fields.
    D3DVertexBufferDescCurrent.dwSize = 16;
    D3DVertexBufferDescCurrent.dwCaps = D3DVBCAPS_SYSTEMMEMORY;
    D3DVertexBufferDescCurrent.dwFVF = dwFVF;
    D3DVertexBufferDescCurrent.dwNumVertices = dwVertexNum;
    D3D_TRY(D3D_GetD3D()->CreateVertexBuffer ( &D3DVertexBufferDescCurrent, &m_lpModelInfo[dwModelIndex].lpD3DPVertexBufferCurrent, 0 ));
    m_lpModelInfo[dwModelIndex].dwPVertexNum = dwVertexNum;
    // The pointer decides whether the call worked; the table was zeroed, so it is null if no
    // buffer was stored.
    if (m_lpModelInfo[dwModelIndex].lpD3DPVertexBufferCurrent == nullptr) return 0;
    // One flag for the whole model: Release leaves vertex buffers alone until it is set.
    m_bVertexBuffer = 1;
    return 1;
}

BOOL CM3DModel::CreateFace(int dwModelIndex, int dwIndex, DWORD dwFaceNum) {
    DEBUG_Assert(dwIndex < _M3D_MATERIAL_PER_MODEL_);
    if (dwIndex < 0 || dwIndex >= _M3D_MATERIAL_PER_MODEL_ || dwModelIndex < 0 || dwModelIndex >= m_dwModelNum)
        return 0;
    ModelInfo& info = m_lpModelInfo[dwModelIndex];
    // A slot may be made again: the old table is freed, and pointer and count are cleared first,
    // so a failed allocation leaves an empty slot and not a stale one.
    if (info.lpFace[dwIndex] != nullptr) MEM_FREE(info.lpFace[dwIndex]);
    info.lpFace[dwIndex] = nullptr;
    info.dwFaceNum[dwIndex] = 0;
    // Three 16-bit indices a face make 6 bytes, so 10 faces take 60. Zero faces still get one
    // byte, which keeps null for failure. The indices are not initialised; the caller fills them.
    auto* faces = static_cast<WORD*>(MEM_ALLOC(dwFaceNum * 6 > 0 ? dwFaceNum * 6 : 1));
    if (faces == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DModel::CreateFace : 没有足够的内存来创建面表", nullptr);
        return 0;
    }
    info.lpFace[dwIndex] = faces;
    info.dwFaceNum[dwIndex] = dwFaceNum;
    return 1;
}

void CM3DModel::Release() {
    // A model without a table, never created or already released, has nothing to free.
    if (m_lpModelInfo == nullptr) return;
    for (int i = 0; i < m_dwModelNum; ++i) {
        ModelInfo& info = m_lpModelInfo[i];
        info.szName[0] = 0;
        info.dwPVertexNum = 0;
        if (m_bVertexBuffer && info.lpD3DPVertexBufferCurrent != nullptr) {
            info.lpD3DPVertexBufferCurrent->Release();
            info.lpD3DPVertexBufferCurrent = nullptr;
        }
        if (info.lpPosition != nullptr) MEM_FREE(info.lpPosition);
        info.lpPosition = nullptr;
        // Every slot: a face table may stand past dwTextureNum, and a slot may lack a surface.
        for (int t = 0; t < _M3D_MATERIAL_PER_MODEL_; ++t) {
            info.dwFaceNum[t] = 0;
            M3D_ReleaseTexture(info.lpTexture[t]);
            info.lpTexture[t] = nullptr;
            if (info.lpFace[t] != nullptr) MEM_FREE(info.lpFace[t]);
            info.lpFace[t] = nullptr;
        }
        info.dwTextureNum = 0;
    }
    MEM_FREE(m_lpModelInfo);
    m_lpModelInfo = nullptr;
    m_dwModelNum = 0;
}

void CM3DModel::Destroy(BOOL* bFreed) {
    // The entry is matched by comparing names, not object addresses, so objects with the same name
    // count as the same entry.
    M3D_DestroyShared(g_M3D_ModelRegistry, this, bFreed,
                  [this](CM3DModel* entry) { return std::strcmp(entry->m_szName, m_szName) == 0; });
}

// Frees nothing: on a model that still holds a table the pointer would be lost, so Release comes
// first.
void CM3DModel::Init() {
    m_bVertexBuffer = 0;
    m_szName[0] = 0;
    m_dwModelNum = 0;
    m_lpModelInfo = nullptr;
}

// ---------------------------------------------------------------- animations

BOOL CM3DAnimation::Create(int n) {
    DEBUG_Assert(n >= 0);
    if (n < 0) n = 0;
    m_lpAnimationInfo = n > 0 ? static_cast<AnimationInfo*>(MEM_ALLOC(sizeof(AnimationInfo) * DWORD(n))) : nullptr;
    if (n > 0 && m_lpAnimationInfo == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DAnimation::Create : 没有足够的内存来创建动画", nullptr);
        m_dwAnimationNum = 0;
        return 0;
    }
    if (m_lpAnimationInfo != nullptr)
        std::memset(static_cast<void*>(m_lpAnimationInfo), 0, sizeof(AnimationInfo) * DWORD(n));
    m_dwAnimationNum = n;
    return 1;
}

void CM3DAnimation::CreateFrameVertexBuffer(int dwAnimationIndex, DWORD dwFrame, DWORD dwVertexNum) {
    DEBUG_Assert(dwAnimationIndex >= 0 && dwAnimationIndex < m_dwAnimationNum);
    if (dwAnimationIndex < 0 || dwAnimationIndex >= m_dwAnimationNum || D3D_GetD3D() == nullptr) return;
    DEBUG_Assert(m_lpAnimationInfo[dwAnimationIndex].lpDeformableVertex != NULL && dwFrame < m_dwFrameNum);
    // The pointer table must exist and m_dwFrameNum be set before this call; otherwise it returns
    // without making a buffer.
    if (m_lpAnimationInfo[dwAnimationIndex].lpDeformableVertex == nullptr || dwFrame >= m_dwFrameNum) return;
    D3DVERTEXBUFFERDESC D3DVertexBufferDescCurrent{};
    D3DVertexBufferDescCurrent.dwSize = 16;
    D3DVertexBufferDescCurrent.dwCaps = D3DVBCAPS_SYSTEMMEMORY;
    D3DVertexBufferDescCurrent.dwFVF = M3D_FVF_MODEL;
    D3DVertexBufferDescCurrent.dwNumVertices = dwVertexNum;
    D3D_TRY(D3D_GetD3D()->CreateVertexBuffer ( &D3DVertexBufferDescCurrent, &m_lpAnimationInfo[dwAnimationIndex].lpDeformableVertex[dwFrame], 0 ));
}

void CM3DAnimation::Release() {
    for (int i = 0; m_lpAnimationInfo != nullptr && i < m_dwAnimationNum; ++i) {
        AnimationInfo& info = m_lpAnimationInfo[i];
        if (info.lpFrameMatrix != nullptr) MEM_FREE(info.lpFrameMatrix);
        info.lpFrameMatrix = nullptr;
        if (info.lpDeformableVertex != nullptr) {
            // Relies on m_dwFrameNum still being the length the table was made with; changing it
            // in between would skip buffers or read past the end. Frames without a buffer are null
            // and passed over.
            for (DWORD f = 0; f < m_dwFrameNum; ++f)
                if (info.lpDeformableVertex[f] != nullptr) info.lpDeformableVertex[f]->Release();
            MEM_FREE(info.lpDeformableVertex);
        }
        info.lpDeformableVertex = nullptr;
        if (info.lpDeformablePosition != nullptr) MEM_FREE(info.lpDeformablePosition);
        info.lpDeformablePosition = nullptr;
        info.bDeformable = 0;
        if (info.lpBoundingBox != nullptr) MEM_FREE(info.lpBoundingBox);
        info.lpBoundingBox = nullptr;
    }
    if (m_lpAnimationInfo != nullptr) MEM_FREE(m_lpAnimationInfo);
    m_lpAnimationInfo = nullptr;
    // The box of the whole animation is separate from the table, so it is freed even when there
    // are no records.
    if (m_lpBoundingBox != nullptr) MEM_FREE(m_lpBoundingBox);
    m_lpBoundingBox = nullptr;
    m_dwAnimationNum = 0;
}

void CM3DAnimation::Destroy(BOOL* bFreed) {
    M3D_DestroyShared(g_M3D_AnimationRegistry, this, bFreed,
                  [this](CM3DAnimation* entry) { return std::strcmp(entry->m_szName, m_szName) == 0; });
}

void CM3DAnimation::Init() {
    m_szName[0] = 0;
    m_dwAnimationNum = 0;
    m_lpAnimationInfo = nullptr;
    m_dwFrameNum = 0;
    m_lpBoundingBox = nullptr;
}

// ---------------------------------------------------------------- whole-library helpers

namespace {

// Walks all N slots, since entries may stand anywhere with holes between them. The list must hold
// pointers made with new, as each object is deleted here.
template <typename T, DWORD N>
void DestroyAndDeleteAll(CContainer<T*, N>& list, CContainer<T*, N>& registry) {
    for (DWORD i = 0; i < N; ++i) {
        T** entry = list.GetPtr(i);
        if (entry == nullptr) continue;
        T* object = *entry;
        // Taken out of the list before the object goes, so the list never points at a deleted one.
        list.RemoveAt(i);
        BOOL freed = 0;
        object->Destroy(&freed);
        // Holders that never let go must not leave the registry pointing at a deleted
        // object, nor its data behind.
        registry.Remove(object);
        // Does nothing more if Destroy has already released the data, because Release leaves null
        // pointers behind.
        object->Release();
        delete object;
    }
}

}  // namespace

void M3D_ReleaseAll() {
    DestroyAndDeleteAll(g_M3D_AnimationList, g_M3D_AnimationRegistry);
    DestroyAndDeleteAll(g_M3D_ModelList, g_M3D_ModelRegistry);
}

D3DVECTOR* M3D_TransformPoint(D3DVECTOR* out, const D3DVECTOR* in, const D3DMATRIX* matrix) {
    float h[4];
    // Row vector times matrix, with an implied fourth coordinate of 1, so row 3 adds the
    // translation. All four sums are finished before out is written, so out and in may be the same
    // vector.
    for (int j = 0; j < 4; ++j)
        h[j] = in->x * matrix->m[0][j] + in->y * matrix->m[1][j] + in->z * matrix->m[2][j] + matrix->m[3][j];
    // Keeps the division below defined. The name in parentheses calls the function itself and not
    // the macro, and after the report a divisor of 0.01 is used: a sum of 2 then gives 200.
    if (h[3] == 0.f) {
        (DEBUG_Assert)("hvec[3] != 0", __FILE__, __LINE__, nullptr);
        h[3] = 0.01f;
    }
    out->x = h[0] / h[3];
    out->y = h[1] / h[3];
    out->z = h[2] / h[3];
    return out;
}

void M3D_ReportValidation(HRESULT result) {
    // Stays in place for any result not listed below.
    const char* text = "Using DX5 driver\n";
    switch (result) {
    case 0: text = "Device validated OK\n"; break;
    case D3DERR_CONFLICTINGRENDERSTATE: text = "Conflicting render state\n"; break;
    case D3DERR_WRONGTEXTUREFORMAT: text = "Incompatible texture formats\n"; break;
    case D3DERR_UNSUPPORTEDCOLOROPERATION: text = "Unsupported color op\n"; break;
    case D3DERR_UNSUPPORTEDCOLORARG: text = "Unsupported color arg\n"; break;
    case D3DERR_UNSUPPORTEDALPHAOPERATION: text = "Unsupported alpha op\n"; break;
    case D3DERR_UNSUPPORTEDALPHAARG: text = "Unsupported alpha arg\n"; break;
    case D3DERR_TOOMANYOPERATIONS: text = "Too many texture ops\n"; break;
    default: break;
    }
    OutputDebugStringA(text);
}

// Models and animations: the geometry scene objects are built from. A model is a set of
// named sub-models, each with one vertex buffer and up to 64 texture slots with a face
// table each; its animation holds, for the same sub-models in the same order, a matrix per
// frame and, for deformable sub-models, a vertex buffer per frame.
#pragma once

#include "platform/d3d.h"
#include "tools/zestruct.h"

class CDDSurface;

// Vertices of models and animation frames: position, normal, diffuse colour, one texture
// pair (36 bytes).
#define M3D_FVF_MODEL (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1)

// Vertices of one sub-model: faces index them with 16-bit numbers.
#define M3D_MAX_SUBMODEL_VERTICES 65536

// Texture slots of one sub-model.
#define _M3D_MATERIAL_PER_MODEL_ 64

struct ModelInfo {
    char szName[256];  // found without regard to letter case
    DWORD dwPVertexNum;
    LPDIRECT3DVERTEXBUFFER7 lpD3DPVertexBufferCurrent;
    D3DVECTOR* lpPosition;  // dwPVertexNum positions in system memory, for picking
    DWORD dwFaceNum[_M3D_MATERIAL_PER_MODEL_];
    WORD* lpFace[_M3D_MATERIAL_PER_MODEL_];  // three vertex indices a face: a triangle list
    DWORD dwTextureNum;
    CDDSurface* lpTexture[_M3D_MATERIAL_PER_MODEL_];  // a slot without a surface is never drawn
};

class CM3DModel : public CMemObject {
public:
    virtual ~CM3DModel() = default;

    // n cleared sub-models.
    BOOL Create(int n);
    // The sub-model's vertex buffer in system memory, of 1 to M3D_MAX_SUBMODEL_VERTICES
    // vertices (other counts are refused with a box). The count is kept even when the
    // device refuses the buffer (the failure is reported); the result is then 0.
    BOOL CreateVertexBuffer(int dwModelIndex, DWORD dwVertexNum, DWORD dwFVF);
    // A face table of dwFaceNum faces for one texture slot; 0 for a slot past the last.
    BOOL CreateFace(int dwModelIndex, int dwIndex, DWORD dwFaceNum);
    // Frees every sub-model's buffers, positions, face tables and texture holds.
    void Release();
    // Through the shared registry: with other holders left only the count drops and
    // *bFreed becomes 0; the last holder frees the data and *bFreed becomes 1. A model the
    // registry does not know is freed and *bFreed is left as it was.
    void Destroy(BOOL* bFreed);
    void Init();

    DWORD m_dwRefCount = 0;
    char m_szName[256] = {};
    int m_dwModelNum = 0;
    ModelInfo* m_lpModelInfo = nullptr;
    BOOL m_bVertexBuffer = 0;
};

struct AnimationInfo {
    D3DMATRIX* lpFrameMatrix;  // one a frame, applied before the object's world matrix
    BOOL bDeformable;
    LPDIRECT3DVERTEXBUFFER7* lpDeformableVertex;  // one buffer a frame when deformable
    D3DVECTOR* lpDeformablePosition;
    D3DVECTOR* lpBoundingBox;  // 8 corners
};

class CM3DAnimation : public CMemObject {
public:
    virtual ~CM3DAnimation() = default;

    // n entries, every field 0.
    BOOL Create(int n);
    // Frame dwFrame's vertex buffer of a deformable entry (format 0x152, system memory);
    // the entry's lpDeformableVertex array must exist.
    void CreateFrameVertexBuffer(int dwAnimationIndex, DWORD dwFrame, DWORD dwVertexNum);
    void Release();
    void Destroy(BOOL* bFreed);
    void Init();

    DWORD m_dwRefCount = 0;
    char m_szName[256] = {};
    int m_dwAnimationNum = 0;
    AnimationInfo* m_lpAnimationInfo = nullptr;
    DWORD m_dwFrameNum = 0;
    D3DVECTOR* m_lpBoundingBox = nullptr;  // 8 corners of the whole animation
};

// Destroys and deletes every animation of g_M3D_AnimationList, then every model of
// g_M3D_ModelList.
void M3D_ReleaseAll();
// Row-vector transform with the divide by w; a w of 0 is reported and taken as 0.01.
D3DVECTOR* M3D_TransformPoint(D3DVECTOR* out, const D3DVECTOR* in, const D3DMATRIX* matrix);
// One line of debug text naming the result of a device validation.
void M3D_ReportValidation(HRESULT result);

// Lets go of one hold on a texture surface; the surface object goes with its last holder.
void M3D_ReleaseTexture(CDDSurface* surface);

// Destroy through a shared registry (models, animations, particle objects): the used slots
// are walked in order for the first entry that matches; its count drops, and only the last
// holder Releases and Inits the object (*bFreed 1) while other holders keep it (*bFreed
// 0). Without a match the object is released at once and *bFreed is left as it was.
template <typename T, DWORD N, typename Match>
void M3D_DestroyShared(CContainer<T*, N>& registry, T* self, BOOL* bFreed, Match match) {
    DWORD seen = 0;
    for (DWORD i = 0; i < N && seen < registry.GetCount(); ++i) {
        T** entry = registry.GetPtr(i);
        if (entry == nullptr) continue;
        ++seen;
        if (!match(*entry)) continue;
        if (--(*entry)->m_dwRefCount > 0) {
            if (bFreed != nullptr) *bFreed = 0;
            return;
        }
        self->Release();
        registry.RemoveAt(i);
        self->Init();
        if (bFreed != nullptr) *bFreed = 1;
        return;
    }
    self->Release();
    self->Init();
}

// Models and animations: the geometry scene objects are built from. A model is a set of
// named sub-models, each with one vertex buffer and up to 64 texture slots with a face
// table each; its animation holds, for the same sub-models in the same order, a matrix per
// frame and, for deformable sub-models, a vertex buffer per frame.
#pragma once

#include "platform/d3d.h"
#include "tools/zestruct.h"

class CDDSurface;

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

    DWORD m_dwRefCount = 0;
    char m_szName[256] = {};
    int m_dwAnimationNum = 0;
    AnimationInfo* m_lpAnimationInfo = nullptr;
    DWORD m_dwFrameNum = 0;
    D3DVECTOR* m_lpBoundingBox = nullptr;  // 8 corners of the whole animation
};

// Scene objects: placed and animated instances of a model and its animation, with
// per-sub-model render state and tracks of keys (timed changes of that state) read from INI
// key files through the keyword table. Camera and light sets attach to an object with tracks
// of their own.
#pragma once

#include "3d/m3dcamera.h"
#include "3d/m3dmodel.h"
#include "platform/d3d.h"
#include "platform/d3dx.h"
#include "tools/zestruct.h"

struct KeyInfo;
using KeyList = CLinkList<KeyInfo*>;

// Render state of one sub-model of an object.
struct ObjectInfo {
    BOOL bAlpha;  // drawn in the alpha pass
    BOOL bDimmed;
    D3DMATERIAL7 Material;
    BOOL bDraw;
    BOOL bProcessed;
    DWORD dwDrawnNum;
    CLinkList<void*>* hDrawRecord[_M3D_MATERIAL_PER_MODEL_];  // link in the texture's list
    DWORD dwAmbient;  // 0x00RRGGBB
};

// Keys of one sub-model, each list in the order its lines were run.
struct ObjectTrack {
    KeyList AlphaKey;
    KeyList MaterialKey;
    KeyList FadeMaterialKey;
    KeyList DrawKey;
};

struct CameraTrack {
    KeyList SwitchKey;
};

struct LightTrack {
    KeyList TurnOnKey;
};

class CM3DBaseObject : public CMemObject {
public:
    virtual ~CM3DBaseObject() = default;

    // Index of the first sub-model of that name (letter case ignored); -1 when none or
    // without a model.
    int FindModel(const char* name) const;

    BOOL m_bRender = 0;  // device vertex buffers (1) or system arrays for picking (0)
    int m_nFrame = 0;
    CM3DModel* m_lpModel = nullptr;
    CM3DAnimation* m_lpAnimation = nullptr;
    LPDIRECT3DVERTEXBUFFER7* m_lpD3DVertexBufferCurrent = nullptr;  // one a sub-model
    D3DXVECTOR4** m_lpVertexCurrent = nullptr;                       // (x, y, z, w) a vertex
};

class CM3DObject : public CM3DBaseObject {
public:
    float m_fHeading = 0.f;
    BOOL m_bCreated = 0;
    ObjectInfo* m_lpObjectInfo = nullptr;
    ObjectTrack* m_lpObjectTrack = nullptr;  // none without a key file
    BOOL m_bFadeDone = 1;
    CM3DCamera* m_lpCamera = nullptr;
    CameraTrack* m_lpCameraTrack = nullptr;  // one a camera of the attached set
    CM3DLight* m_lpLight = nullptr;
    LightTrack* m_lpLightTrack = nullptr;  // one a light of the attached set
    D3DMATRIX m_matWorld = {};
    D3DMATRIX m_matTexture = {};
};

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
class CM3DObject;

// One drawable texture slot of an object, linked into its texture surface's opaque or
// alpha list; the scene render draws from these lists.
struct DrawRecord {
    CM3DObject* lpObject;
    DWORD dwObjectIndex;   // sub-model
    DWORD dwTextureIndex;  // texture slot
};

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
struct ObjectTrack : CMemObject {
    KeyList AlphaKey;
    KeyList MaterialKey;
    KeyList FadeMaterialKey;
    KeyList DrawKey;
};

struct CameraTrack : CMemObject {
    KeyList SwitchKey;
};

struct LightTrack : CMemObject {
    KeyList TurnOnKey;
};

class CM3DBaseObject : public CMemObject {
public:
    CM3DBaseObject() = default;
    virtual ~CM3DBaseObject() {
        if (m_lpD3DVertexBufferCurrent != nullptr || m_lpVertexCurrent != nullptr) Release();
    }
    CM3DBaseObject(const CM3DBaseObject&) = delete;
    CM3DBaseObject& operator=(const CM3DBaseObject&) = delete;

    // Binds the model and its animation and makes the per-sub-model vertex stores: device
    // buffers of transformed vertices (bRender 1) or system arrays for picking (0). A
    // missing model or animation, sub-model counts that differ, or an animation without
    // frames is reported and refused (0, nothing bound).
    BOOL Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation, BOOL bRender);
    void Release();
    int GetModelNum() const;
    ModelInfo* GetModelInfo(int nIndex) const;
    void Init();
    // Whether m_nFrame selects a frame of the animation; the first miss is reported.
    BOOL FrameInRange();

    // Index of the first sub-model of that name (letter case ignored); -1 when none or
    // without a model.
    int FindModel(const char* name) const;

    BOOL m_bRender = 0;  // device vertex buffers (1) or system arrays for picking (0)
    int m_nFrame = 0;
    CM3DModel* m_lpModel = nullptr;
    CM3DAnimation* m_lpAnimation = nullptr;
    LPDIRECT3DVERTEXBUFFER7* m_lpD3DVertexBufferCurrent = nullptr;  // one a sub-model
    D3DXVECTOR4** m_lpVertexCurrent = nullptr;                       // (x, y, z, w) a vertex

private:
    BOOL m_bFrameReported = 0;
};

class CM3DObject : public CM3DBaseObject {
public:
    CM3DObject() { Init(); }
    // What Create made goes with the object; fields a caller filled in by hand are left.
    ~CM3DObject() override {
        if (m_bOwned) Destroy();
    }

    void Init();
    // Binds model and animation, enters every slot with a surface in its texture's opaque
    // list and, with a key file, reads its key sections. 0 after the report.
    BOOL Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation, const char* lpKeyFile);
    void Destroy();
    // Replaces the camera set (none detaches) and its tracks; with a key file its
    // SWITCHKEY section is read.
    BOOL AttachCamera(CM3DCamera* lpCamera, const char* lpKeyFile);
    // Replaces the light set and its tracks; none switches the attached set's lights off
    // and detaches it. With a key file its LIGHTKEY section is read.
    BOOL AttachLight(CM3DLight* lpLight, const char* lpKeyFile);

    // Moves in world axes; forward is along (sin h, -cos h) on the ground.
    void Translate(float x, float y, float z);
    void MoveForward(float fDistance);
    void MoveBackward(float fDistance);
    // Turns about the object's own position; RotateZ also turns the heading.
    void RotateX(float fAngle);
    void RotateY(float fAngle);
    void RotateZ(float fAngle);

    // Applies the keys of frame m_nFrame.
    void UpdateKeys();
    // Per sub-model, or every sub-model for -1; other indices outside the model are
    // reported and change nothing (getters give 0).
    void SetAlpha(int nModelIndex, BOOL bAlpha);
    BOOL GetAlpha(int nModelIndex) const;
    void SetMaterialColor(int nModelIndex, float r, float g, float b, float a);
    void SetDraw(int nModelIndex, BOOL bDraw);
    BOOL GetDraw(int nModelIndex) const;

    // Red edges of the animation's whole box, and of each sub-model's box.
    void DrawBoundingBox();
    void DrawModelBoundingBoxes();

    float m_fHeading = 0.f;
    BOOL m_bCreated = 0;
    ObjectInfo* m_lpObjectInfo = nullptr;
    ObjectTrack* m_lpObjectTrack = nullptr;  // none without a key file
    BOOL m_bFadeDone = 1;
    CM3DCamera* m_lpCamera = nullptr;
    CameraTrack* m_lpCameraTrack = nullptr;  // one a camera of the attached set
    CM3DLight* m_lpLight = nullptr;
    LightTrack* m_lpLightTrack = nullptr;  // one a light of the attached set
    // Tracks made when the sets were attached; members a set gains later have none.
    DWORD m_dwCameraTrackNum = 0;
    DWORD m_dwLightTrackNum = 0;
    D3DMATRIX m_matWorld = {};
    D3DMATRIX m_matTexture = {};

private:
    BOOL ReadKeySection(const char* lpKeyFile, const char* section, const char* who, bool sectionRequired);
    void EmptyCameraTracks();
    void EmptyLightTracks();
    void MoveRecords(DWORD s, BOOL toAlpha);
    void Rotate(D3DXMATRIX* (*rotation)(D3DXMATRIX*, float), float fAngle);
    // Clamped to a model's sub-models; false after the report for an index outside.
    bool Range(int nModelIndex, int* first, int* last) const;

    BOOL m_bOwned = 0;  // Create made the object's records
};

// Camera sets and light sets. A camera set holds up to 128 cameras with per-frame eye and
// target points, field of view and near and far planes; a light set holds point lights
// with per-frame positions, each owning one device light index (its slot in
// g_M3D_LightRegistry) while it exists. Names are found without regard to letter case.
#pragma once

#include "platform/d3d.h"
#include "tools/zestruct.h"

#define _MAX_CAMERA_NUM 128

struct CameraInfo {
    char szName[256];
    D3DVECTOR* lpFrom;  // eye point a frame
    D3DVECTOR* lpTo;    // target point a frame
    D3DMATRIX matView;
    float* lpFov;
    float* lpNear;
    float* lpFar;
};

class CM3DCamera : public CMemObject {
public:
    CM3DCamera() { Init(); }
    virtual ~CM3DCamera() = default;

    // n more cameras after those in use (the table of 128 is made by the first call); 0 and
    // nothing added past 128.
    BOOL Create(DWORD dwCameraNum);
    // n single-frame cameras on an empty set, camera 0 current.
    void CreateManual(DWORD dwCameraNum);
    void Release();
    // Index of the first camera of that name, -1 when none.
    int Find(const char* name) const;
    CameraInfo* GetInfo(DWORD dwIndex);
    // Makes that camera of this set current; an index at or past the count is refused.
    void SetCurrent(DWORD dwCameraIndex);
    // The current camera at its set's current frame.
    void SetViewport(const D3DVECTOR* from, const D3DVECTOR* to, float fNear, float fFar, float fFov);
    BOOL GetViewport(D3DVECTOR* from, D3DVECTOR* to, float* fNear, float* fFar, float* fFov, D3DVECTOR* up);
    void Init();

    DWORD m_dwFrameNum = 0;
    int m_nFrame = 0;
    DWORD m_dwCameraNum = 0;
    CameraInfo* m_lpCameraInfo = nullptr;  // _MAX_CAMERA_NUM records once created
    CM3DCamera* m_lpCurrentCamera = nullptr;
    DWORD m_dwCurrentCamera = 0;
};

struct LightInfo {
    int nID;  // device light index; -1 when the registry was full
    char szName[256];
    D3DVECTOR* lpPosition;  // position a frame
    D3DLIGHT7 D3DLightCurrent;
    BOOL bTurnOn;
    BOOL bShadow;
};

class CM3DLight : public CMemObject {
public:
    CM3DLight() { Init(); }
    virtual ~CM3DLight() = default;

    // n point lights, each taking a slot of g_M3D_LightRegistry as its device index (-1,
    // reported, when the registry is full).
    BOOL Create(DWORD dwLightNum);
    // Frees the lights and gives their device indices back.
    void Release();
    void SetTurnOn(int nLightIndex, BOOL bTurnOn);
    BOOL IsTurnOn(int nLightIndex) const;
    void Init();
    // Index of the first light of that name, -1 when none.
    int Find(const char* name) const;
    // The range of one light, or of every light for -1. Other indices outside the set are
    // reported and change nothing.
    void SetRange(int nLightIndex, float fRange);

    DWORD m_dwFrameNum = 0;
    int m_nFrame = 0;
    DWORD m_dwLightNum = 0;
    LightInfo* m_lpLightInfo = nullptr;
};

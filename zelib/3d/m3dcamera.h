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
    // Index of the first camera of that name, -1 when none.
    int Find(const char* name) const;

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

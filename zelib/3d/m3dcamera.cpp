#include "3d/m3dcamera.h"

#include "tools/zestring.h"

int CM3DCamera::Find(const char* name) const {
    if (name == nullptr || m_lpCameraInfo == nullptr) return -1;
    const DWORD count = m_dwCameraNum < _MAX_CAMERA_NUM ? m_dwCameraNum : _MAX_CAMERA_NUM;
    for (DWORD i = 0; i < count; ++i)
        if (StrSameNoCase(m_lpCameraInfo[i].szName, name)) return static_cast<int>(i);
    return -1;
}

int CM3DLight::Find(const char* name) const {
    if (name == nullptr || m_lpLightInfo == nullptr) return -1;
    for (DWORD i = 0; i < m_dwLightNum; ++i)
        if (StrSameNoCase(m_lpLightInfo[i].szName, name)) return static_cast<int>(i);
    return -1;
}

void CM3DLight::SetRange(int nLightIndex, float fRange) {
    DEBUG_Assert(nLightIndex >= -1);
    DEBUG_Assert(nLightIndex < static_cast<int>(m_dwLightNum));
    if (nLightIndex < -1 || nLightIndex >= static_cast<int>(m_dwLightNum) || m_lpLightInfo == nullptr) return;
    for (DWORD i = 0; i < m_dwLightNum; ++i) {
        if (nLightIndex == -1 || static_cast<int>(i) == nLightIndex) m_lpLightInfo[i].D3DLightCurrent.dvRange = fRange;
    }
}

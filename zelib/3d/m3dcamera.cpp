/*
 * Builds, searches, adjusts and frees sets of cameras and sets of lights. Either kind gets its
 * records from Create and gives them back in Release, which ends in Init so that the set can be
 * built again. A camera holds its view values in arrays with one entry per frame; they are read
 * and written through the camera chosen with SetCurrent and the set's frame number. A light has a
 * single record and also takes a slot in g_M3D_LightRegistry, whose number it keeps.
 */
#include "3d/m3dcamera.h"

#include <cstring>

#include "3d/m3d.h"
#include "draw/ddapi.h"
#include "platform/d3dx.h"
#include "tools/debugapi.h"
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

// Index -1 means all lights of the set. The casts to int matter: compared as DWORD, -1 would
// become 0xFFFFFFFF and fail the upper check. Only the record changes; nothing is sent to the
// device here.
void CM3DLight::SetRange(int nLightIndex, float fRange) {
    DEBUG_Assert(nLightIndex >= -1);
    DEBUG_Assert(nLightIndex < static_cast<int>(m_dwLightNum));
    if (nLightIndex < -1 || nLightIndex >= static_cast<int>(m_dwLightNum) || m_lpLightInfo == nullptr) return;
    for (DWORD i = 0; i < m_dwLightNum; ++i) {
        if (nLightIndex == -1 || static_cast<int>(i) == nLightIndex) m_lpLightInfo[i].D3DLightCurrent.dvRange = fRange;
    }
}

// ---------------------------------------------------------------- camera sets

namespace {

void CameraMessage(int line, const char* text) {
    DEBUG_OutputFileLine(__FILE__, line);
    OutputDebugStringA(text);
}

template <typename T>
void FreeArray(T*& p) {
    if (p != nullptr) MEM_FREE(p);
    p = nullptr;
}

}  // namespace

// Forgets the arrays without freeing them, so a filled set must go through Release instead.
void CM3DCamera::Init() {
    m_dwFrameNum = 0;
    m_nFrame = 0;
    m_dwCameraNum = 0;
    m_lpCameraInfo = nullptr;
    m_lpCurrentCamera = nullptr;
    m_dwCurrentCamera = 0;
}

// Can be called again to append cameras. The array is allocated once at full size, so earlier
// records never move and pointers from GetInfo hold until Release.
BOOL CM3DCamera::Create(DWORD dwCameraNum) {
    if (m_lpCameraInfo == nullptr) {
        m_lpCameraInfo = static_cast<CameraInfo*>(MEM_ALLOC(sizeof(CameraInfo) * _MAX_CAMERA_NUM));
        if (m_lpCameraInfo == nullptr) return 0;
        std::memset(static_cast<void*>(m_lpCameraInfo), 0, sizeof(CameraInfo) * _MAX_CAMERA_NUM);
    }
    // The first test guards the sum against wrap-around: 0xFFFFFFFF new cameras on top of 1 would
    // add up to 0 and pass the second.
    if (dwCameraNum > _MAX_CAMERA_NUM || dwCameraNum + m_dwCameraNum > _MAX_CAMERA_NUM) {
        (DEBUG_Assert)("(dwCameraNum+m_dwCameraNum) <= _MAX_CAMERA_NUM", __FILE__, __LINE__, nullptr);
        CameraMessage(__LINE__, "Create Camera Error : Error of Max Camera Num !\n");
        return 0;
    }
    for (DWORD i = m_dwCameraNum; i < m_dwCameraNum + dwCameraNum; ++i) {
        std::memset(static_cast<void*>(&m_lpCameraInfo[i]), 0, sizeof(CameraInfo));
        D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&m_lpCameraInfo[i].matView));
    }
    m_dwCameraNum += dwCameraNum;
    return 1;
}

// Builds cameras with a single frame, to be filled from code. They all get the same name, so a
// search for it finds just the first; reach the others by index.
void CM3DCamera::CreateManual(DWORD dwCameraNum) {
    if (m_dwCameraNum != 0) {
        (DEBUG_Assert)("m_dwCameraNum==0", __FILE__, __LINE__, nullptr);
        OutputDebugStringA("Can't Create Camera Error:Camera number Must be zero !!\n");
        return;
    }
    if (Create(dwCameraNum) != 1) {
        (DEBUG_Assert)("bOk == TRUE", __FILE__, __LINE__, nullptr);
        OutputDebugStringA("Create My Camera Error:Create Camera Funcation Error !!\n");
        return;
    }
    for (DWORD i = 0; i < dwCameraNum; ++i) {
        CameraInfo& info = m_lpCameraInfo[i];
        std::strcpy(info.szName, "This is a ManPower Camera");
        m_dwFrameNum = 1;
        // Address, size and message of each array, so that one loop can allocate all five. The
        // values start at 0, near, far and field of view included, until SetViewport fills them.
        struct {
            void** array;
            DWORD size;
            const char* text;
        } arrays[] = {
            {reinterpret_cast<void**>(&info.lpFrom), sizeof(D3DVECTOR),
             "Create My Camera Error:malloc Error for create From matrix!!\n"},
            {reinterpret_cast<void**>(&info.lpTo), sizeof(D3DVECTOR),
             "Create My Camera Error:malloc Error for create To matrix!!\n"},
            {reinterpret_cast<void**>(&info.lpFov), sizeof(float),
             "Create My Camera Error:malloc Error for create Fov matrix!!\n"},
            {reinterpret_cast<void**>(&info.lpNear), sizeof(float),
             "Create My Camera Error:malloc Error for create Near matrix!!\n"},
            {reinterpret_cast<void**>(&info.lpFar), sizeof(float),
             "Create My Camera Error:malloc Error for create Far matrix!!\n"},
        };
        for (auto& a : arrays) {
            *a.array = MEM_ALLOC(a.size);
            if (*a.array == nullptr) {
                CameraMessage(__LINE__, a.text);
                // The count is already raised and arrays not yet allocated are still null, so
                // Release can free what there is. SetCurrent is not reached.
                return;
            }
            std::memset(*a.array, 0, a.size);
        }
    }
    SetCurrent(0);
}

void CM3DCamera::Release() {
    if (m_lpCameraInfo != nullptr) {
        for (DWORD i = 0; i < m_dwCameraNum && i < _MAX_CAMERA_NUM; ++i) {
            CameraInfo& info = m_lpCameraInfo[i];
            FreeArray(info.lpFrom);
            FreeArray(info.lpTo);
            FreeArray(info.lpFov);
            FreeArray(info.lpNear);
            FreeArray(info.lpFar);
        }
        MEM_FREE(m_lpCameraInfo);
    }
    Init();
}

CameraInfo* CM3DCamera::GetInfo(DWORD dwIndex) {
    // Checked against the capacity, not the count: an index past the last camera gives a zeroed
    // record without arrays, which CurrentRecord turns down.
    if (m_lpCameraInfo == nullptr || dwIndex >= _MAX_CAMERA_NUM) return nullptr;
    return &m_lpCameraInfo[dwIndex];
}

void CM3DCamera::SetCurrent(DWORD dwCameraIndex) {
    // No camera stands at the index equal to the count either.
    if (dwCameraIndex >= m_dwCameraNum) {
        (DEBUG_Assert)("dwCameraIndex <= m_dwCameraNum", __FILE__, __LINE__, nullptr);
        CameraMessage(__LINE__, "CM3DCamera SetCurrent Error: Error of dwCameraIndex ! \n ");
        return;
    }
    m_lpCurrentCamera = this;
    m_dwCurrentCamera = dwCameraIndex;
}

namespace {

// The current camera's record and its frame, or null after the report.
CameraInfo* CurrentRecord(CM3DCamera* set, const char* noSet, const char* noInfo, DWORD* frame) {
    CM3DCamera* lpCamera = set->m_lpCurrentCamera;
    if (lpCamera == nullptr) {
        DEBUG_Assert(lpCamera != NULL);
        OutputDebugStringA(noSet);
        return nullptr;
    }
    CameraInfo* lpCameraInfo = lpCamera->GetInfo(lpCamera->m_dwCurrentCamera);
    *frame = static_cast<DWORD>(lpCamera->m_nFrame);
    const bool arrays = lpCameraInfo != nullptr && lpCameraInfo->lpFrom && lpCameraInfo->lpTo &&
                        lpCameraInfo->lpFov && lpCameraInfo->lpNear && lpCameraInfo->lpFar;
    // A negative m_nFrame has become a very large DWORD, -1 for example 0xFFFFFFFF, so this one
    // comparison catches it as well as a frame past the end.
    if (!arrays || *frame >= lpCamera->m_dwFrameNum) {
        // Set to null so that the assert below also fires for missing arrays and a bad frame.
        lpCameraInfo = nullptr;
        DEBUG_Assert(lpCameraInfo != NULL);
        OutputDebugStringA(noInfo);
        return nullptr;
    }
    return lpCameraInfo;
}

}  // namespace

// Changes the entry of the current frame only; from and to must not be null. There is no up
// argument, since GetViewport hands out the fixed g_M3D_vUp.
void CM3DCamera::SetViewport(const D3DVECTOR* from, const D3DVECTOR* to, float fNear, float fFar, float fFov) {
    DWORD f = 0;
    CameraInfo* info = CurrentRecord(this, "SetViewport Error:Camera Can't be Find !!\n",
                                     "SetViewport Error:CameraInfo Can't be Find !!\n", &f);
    if (info == nullptr) return;
    info->lpFrom[f] = *from;
    info->lpTo[f] = *to;
    info->lpNear[f] = fNear;
    info->lpFar[f] = fFar;
    info->lpFov[f] = fFov;
}

BOOL CM3DCamera::GetViewport(D3DVECTOR* from, D3DVECTOR* to, float* fNear, float* fFar, float* fFov, D3DVECTOR* up) {
    DWORD f = 0;
    CameraInfo* info = CurrentRecord(this, "GetViewport Error:Camera Can't be Find !!\n",
                                     "GetViewport Error:CameraInfo Can't be Find !!\n", &f);
    // On failure the caller's variables are left as they were, so check the result before using
    // them.
    if (info == nullptr) return 0;
    *from = info->lpFrom[f];
    *to = info->lpTo[f];
    *fNear = info->lpNear[f];
    *fFar = info->lpFar[f];
    *fFov = info->lpFov[f];
    *up = g_M3D_vUp;
    return 1;
}

// ---------------------------------------------------------------- light sets

void CM3DLight::Init() {
    m_dwFrameNum = 0;
    m_nFrame = 0;
    m_dwLightNum = 0;
    m_lpLightInfo = nullptr;
}

BOOL CM3DLight::Create(DWORD dwLightNum) {
    DEBUG_Assert(m_lpLightInfo == NULL);
    // Unlike a camera set, a light set cannot grow: it has to be released first. A count of 0
    // succeeds without an array.
    if (m_lpLightInfo != nullptr) return 0;
    m_nFrame = 0;
    if (dwLightNum == 0) return 1;
    m_lpLightInfo = static_cast<LightInfo*>(MEM_ALLOC(sizeof(LightInfo) * dwLightNum));
    if (m_lpLightInfo == nullptr) {
        DEBUG_Error(DD_GetMainWindow(), 0, "CM3DLight::Create : 没有足够的内存来创建灯光", nullptr);
        return 0;
    }
    m_dwLightNum = dwLightNum;
    for (DWORD i = 0; i < dwLightNum; ++i) {
        LightInfo& info = m_lpLightInfo[i];
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        // The set is registered once per light, so 3 lights take 3 slots. If no slot is given, nID
        // is negative; the light stays in the set and Release skips the removal.
        info.nID = g_M3D_LightRegistry.Add(this);
        if (info.nID < 0) (DEBUG_Assert)("nID != -1", __FILE__, __LINE__, "g_M3D_LightRegistry");
        info.D3DLightCurrent.dltType = D3DLIGHT_POINT;
        info.D3DLightCurrent.dvRange = D3DLIGHT_RANGE_MAX;
        // The other attenuation factors stay 0 from the memset, so brightness follows 1 / (0.04 *
        // distance): 1 at 25, a half at 50, a quarter at 100. The colours are 0 as well until
        // someone sets them.
        info.D3DLightCurrent.dvAttenuation1 = 0.04f;
        info.bTurnOn = 1;
    }
    return 1;
}

void CM3DLight::Release() {
    DEBUG_Assert(m_dwLightNum != 0);
    for (DWORD i = 0; m_lpLightInfo != nullptr && i < m_dwLightNum; ++i) {
        LightInfo& info = m_lpLightInfo[i];
        FreeArray(info.lpPosition);
        // Slots are given up while the records still exist, since nID tells which ones belong to
        // this set. A slot left behind would go on pointing to it.
        if (info.nID >= 0) g_M3D_LightRegistry.RemoveAt(static_cast<DWORD>(info.nID));
    }
    FreeArray(m_lpLightInfo);
    Init();
}

// Takes the index as SetRange does, -1 switching the whole set.
void CM3DLight::SetTurnOn(int nLightIndex, BOOL bTurnOn) {
    DEBUG_Assert(nLightIndex >= -1);
    DEBUG_Assert(nLightIndex < static_cast<int>(m_dwLightNum));
    if (nLightIndex < -1 || nLightIndex >= static_cast<int>(m_dwLightNum) || m_lpLightInfo == nullptr) return;
    for (DWORD i = 0; i < m_dwLightNum; ++i)
        if (nLightIndex == -1 || static_cast<int>(i) == nLightIndex) m_lpLightInfo[i].bTurnOn = bTurnOn;
}

// Asks about one light, so -1 is refused here. The result 0 means switched off or a bad index.
BOOL CM3DLight::IsTurnOn(int nLightIndex) const {
    DEBUG_Assert(nLightIndex >= 0 && nLightIndex < static_cast<int>(m_dwLightNum));
    if (nLightIndex < 0 || nLightIndex >= static_cast<int>(m_dwLightNum) || m_lpLightInfo == nullptr) return 0;
    return m_lpLightInfo[nLightIndex].bTurnOn;
}

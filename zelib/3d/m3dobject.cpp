/*
 * Builds a drawable object from a borrowed model and animation, places it in the world and changes
 * its look as frames pass. The base part pairs the two and allocates work storage for each
 * sub-model; the scene part adds material and visibility state, draw records linked into the
 * texture surfaces' lists, and key tracks. Create and the Attach calls run the lines of an INI
 * file against the object, and UpdateKeys later applies the tracks for the frame in m_nFrame. The
 * model, camera and light sets are referenced but not freed here, and Destroy still reads the
 * model, so the model must outlive the object.
 */
#include "3d/m3dobject.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "3d/m3dscript.h"
#include "3d/mscript.h"
#include "draw/ddapi.h"
#include "draw/ddsurface.h"
#include "tools/debugapi.h"
#include "tools/zeinifile.h"
#include "tools/zestring.h"

namespace {

void Box(const char* text) { DEBUG_Error(DD_GetMainWindow(), 0, text, nullptr); }

// The key file's name comes from a scene file: a damaged one's bytes show escaped.
void BoxFormat(const char* format, const char* a, const char* b = "", const char* c = "") {
    char shown[3][260];
    StrPrintable(shown[0], sizeof shown[0], a);
    StrPrintable(shown[1], sizeof shown[1], b);
    StrPrintable(shown[2], sizeof shown[2], c);
    char text[1024];
    // The format may use up to three %s; unused arguments are empty strings, which snprintf
    // ignores. A message too long for the buffer is cut.
    std::snprintf(text, sizeof text, format, shown[0], shown[1], shown[2]);
    Box(text);
}

}  // namespace

// ---------------------------------------------------------------- base object

int CM3DBaseObject::FindModel(const char* name) const {
    // A null name and an object without a model give -1, the same as no match. With duplicate
    // names the lowest index wins.
    if (name == nullptr || m_lpModel == nullptr || m_lpModel->m_lpModelInfo == nullptr) return -1;
    for (int i = 0; i < m_lpModel->m_dwModelNum; ++i)
        if (StrSameNoCase(m_lpModel->m_lpModelInfo[i].szName, name)) return i;
    return -1;
}

// Only resets fields and frees nothing, so buffers still held must go through Release, which ends
// here.
void CM3DBaseObject::Init() {
    m_bRender = 0;
    m_nFrame = 0;
    m_lpModel = nullptr;
    m_lpAnimation = nullptr;
    m_lpD3DVertexBufferCurrent = nullptr;
    m_lpVertexCurrent = nullptr;
    m_bFrameReported = 0;
}

// Sub-model i is paired with animation entry i, so the counts must match and each entry needs its
// frame matrices. bRender selects the work storage: vertex buffers for drawing, or four-float
// vectors in plain memory.
BOOL CM3DBaseObject::Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation, BOOL bRender) {
    DEBUG_Assert(lpModel && lpAnimation);
    if (lpModel == nullptr || lpAnimation == nullptr) return 0;
    DEBUG_Assert(lpModel->m_dwModelNum == lpAnimation->m_dwAnimationNum);
    if (lpModel->m_dwModelNum != lpAnimation->m_dwAnimationNum) return 0;
    // Render and picking read a frame matrix of every sub-model.
    bool frames = lpAnimation->m_dwFrameNum > 0 && (lpModel->m_dwModelNum == 0 || lpAnimation->m_lpAnimationInfo);
    for (int i = 0; frames && i < lpAnimation->m_dwAnimationNum; ++i)
        frames = lpAnimation->m_lpAnimationInfo[i].lpFrameMatrix != nullptr;
    DEBUG_Assert(frames);
    if (!frames) return 0;
    // The checks above come first, so a refused pair leaves the object with what it held before; a
    // failure below this point leaves it empty.
    Release();

    // Set before the allocations, because Release takes the number of array entries to free from
    // m_lpModel.
    m_lpModel = lpModel;
    m_lpAnimation = lpAnimation;
    m_bRender = bRender;
    const int n = lpModel->m_dwModelNum;
    if (bRender) {
        m_lpD3DVertexBufferCurrent =
            static_cast<LPDIRECT3DVERTEXBUFFER7*>(MEM_ALLOC(sizeof(LPDIRECT3DVERTEXBUFFER7) * DWORD(n > 0 ? n : 1)));
        if (m_lpD3DVertexBufferCurrent == nullptr) {
            Release();
            return 0;
        }
        // All empty first: a refusal part way releases what was made so far.
        for (int nLoop = 0; nLoop < n; ++nLoop) m_lpD3DVertexBufferCurrent[nLoop] = nullptr;
        for (int nLoop = 0; nLoop < n; ++nLoop) {
            // Without Direct3D the entries stay null and Create still succeeds, so a created
            // object can have null buffers.
            if (D3D_GetD3D() == nullptr) continue;
            // Rendering transforms the sub-model's vertices into a buffer of this object: a
            // sub-model without vertices to transform, or a buffer the device refuses, makes
            // no object.
            const ModelInfo& model = lpModel->m_lpModelInfo[nLoop];
            if (model.lpD3DPVertexBufferCurrent == nullptr || model.dwPVertexNum == 0 ||
                model.dwPVertexNum > M3D_MAX_SUBMODEL_VERTICES) {
                char text[300];
                std::snprintf(text, sizeof text, "CM3DBaseObject::Create : 子模型没有可用的顶点 - %s", model.szName);
                Box(text);
                Release();
                return 0;
            }
            D3DVERTEXBUFFERDESC D3DVertexBufferDescCurrent{};
            // The descriptor is four DWORD fields of 4 bytes each, 16 in total.
            D3DVertexBufferDescCurrent.dwSize = 16;
            D3DVertexBufferDescCurrent.dwCaps = D3DVBCAPS_SYSTEMMEMORY;
            // The layout for transformed and lit vertices. The results go into this object's
            // buffer while the model keeps the source vertices, so several objects can share one
            // model in different poses.
            D3DVertexBufferDescCurrent.dwFVF = D3DFVF_TLVERTEX;
            D3DVertexBufferDescCurrent.dwNumVertices = lpModel->m_lpModelInfo[nLoop].dwPVertexNum;
            D3D_TRY(D3D_GetD3D()->CreateVertexBuffer ( &D3DVertexBufferDescCurrent, &m_lpD3DVertexBufferCurrent[nLoop], 0 ));
            if (m_lpD3DVertexBufferCurrent[nLoop] == nullptr) {
                Release();
                return 0;
            }
        }
    } else {
        m_lpVertexCurrent = static_cast<D3DXVECTOR4**>(MEM_ALLOC(sizeof(D3DXVECTOR4*) * DWORD(n > 0 ? n : 1)));
        // Zeroed so that Release can tell made entries from missing ones when the loop below stops
        // early.
        if (m_lpVertexCurrent != nullptr) std::memset(static_cast<void*>(m_lpVertexCurrent), 0, sizeof(D3DXVECTOR4*) * DWORD(n > 0 ? n : 1));
        for (int nLoop = 0; m_lpVertexCurrent != nullptr && nLoop < n; ++nLoop) {
            const DWORD count = lpModel->m_lpModelInfo[nLoop].dwPVertexNum;
            // An empty sub-model still gets one element, so a null entry can only mean a failed
            // allocation; the completeness check below relies on that.
            m_lpVertexCurrent[nLoop] = static_cast<D3DXVECTOR4*>(MEM_ALLOC(sizeof(D3DXVECTOR4) * (count > 0 ? count : 1)));
            if (m_lpVertexCurrent[nLoop] == nullptr) break;
            std::memset(static_cast<void*>(m_lpVertexCurrent[nLoop]), 0, sizeof(D3DXVECTOR4) * (count > 0 ? count : 1));
        }
        bool complete = m_lpVertexCurrent != nullptr;
        for (int nLoop = 0; complete && nLoop < n; ++nLoop) complete = m_lpVertexCurrent[nLoop] != nullptr;
        if (!complete) {
            Box("CM3DBaseObject::Create : 没有足够的内存来创建规整顶点池");
            Release();
            return 0;
        }
    }
    return 1;
}

// Walks both arrays by the model's count, so the model must still exist with the same number of
// sub-models as at Create. The closing Init nulls the pointers, which makes a second call
// harmless.
void CM3DBaseObject::Release() {
    if (m_lpModel != nullptr) {
        for (int i = 0; i < m_lpModel->m_dwModelNum; ++i) {
            if (m_lpVertexCurrent != nullptr && m_lpVertexCurrent[i] != nullptr) MEM_FREE(m_lpVertexCurrent[i]);
            if (m_lpD3DVertexBufferCurrent != nullptr && m_lpD3DVertexBufferCurrent[i] != nullptr)
                m_lpD3DVertexBufferCurrent[i]->Release();
        }
    }
    if (m_lpVertexCurrent != nullptr) MEM_FREE(m_lpVertexCurrent);
    if (m_lpD3DVertexBufferCurrent != nullptr) MEM_FREE(m_lpD3DVertexBufferCurrent);
    Init();
}

// -1 means no model, which differs from 0 for a model without sub-models.
int CM3DBaseObject::GetModelNum() const { return m_lpModel != nullptr ? m_lpModel->m_dwModelNum : -1; }

// The result points into the shared model and is not a copy: a change made through it reaches
// other objects built on the same model.
ModelInfo* CM3DBaseObject::GetModelInfo(int nIndex) const {
    if (m_lpModel == nullptr || nIndex < 0 || nIndex >= m_lpModel->m_dwModelNum) return nullptr;
    return &m_lpModel->m_lpModelInfo[nIndex];
}

// Valid frames run from 0 to m_dwFrameNum - 1: of 30 frames, 29 passes and 30 is refused. A bad
// frame is reported once and then refused silently until Init clears the flag, so a call on each
// frame does not repeat the message.
BOOL CM3DBaseObject::FrameInRange() {
    if (m_lpAnimation != nullptr && m_nFrame >= 0 && DWORD(m_nFrame) < m_lpAnimation->m_dwFrameNum) return 1;
    if (!m_bFrameReported) {
        char text[128];
        // The parentheses around the name in the call below keep a function-like macro from
        // expanding, so the call can pass this text itself.
        std::snprintf(text, sizeof text, "m_nFrame %d outside the animation's frames", m_nFrame);
        (DEBUG_Assert)("m_nFrame < m_lpAnimation->m_dwFrameNum", __FILE__, __LINE__, text);
        m_bFrameReported = 1;
    }
    return 0;
}

// ---------------------------------------------------------------- scene object

void CM3DObject::Init() {
    // 1 means no fade is in progress. The flag is one for the whole object, shared by the fade
    // keys of its sub-models.
    m_bFadeDone = 1;
    m_bCreated = 0;
    m_lpObjectInfo = nullptr;
    m_lpObjectTrack = nullptr;
    m_lpCamera = nullptr;
    m_lpCameraTrack = nullptr;
    m_lpLight = nullptr;
    m_lpLightTrack = nullptr;
    m_dwCameraTrackNum = 0;
    m_dwLightTrackNum = 0;
    m_bOwned = 0;
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&m_matWorld));
    D3DXMatrixIdentity(static_cast<D3DXMATRIX*>(&m_matTexture));
    m_fHeading = 0.f;
}

// Rebuilding an owned object destroys it first, which also drops its camera and light. On an
// object that owns nothing yet, sets attached beforehand stay attached.
BOOL CM3DObject::Create(CM3DModel* lpModel, CM3DAnimation* lpAnimation, const char* lpKeyFile) {
    if (m_bOwned) Destroy();
    if (!CM3DBaseObject::Create(lpModel, lpAnimation, TRUE)) return 0;
    // Set this early so that if a later step fails, the next Create still runs Destroy on what was
    // already made.
    m_bOwned = 1;

    const int n = lpModel->m_dwModelNum;
    m_lpObjectInfo = static_cast<ObjectInfo*>(MEM_ALLOC(sizeof(ObjectInfo) * DWORD(n > 0 ? n : 1)));
    if (m_lpObjectInfo == nullptr) {
        Box("CM3DObject::Create : 没有足够的内存来创建物体信息");
        CM3DBaseObject::Release();
        return 0;
    }
    for (int s = 0; s < n; ++s) {
        ObjectInfo& info = m_lpObjectInfo[s];
        // Zero gives null draw handles and bAlpha 0, which agrees with the records going into the
        // opaque lists below.
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        info.Material.diffuse = {{1.f}, {1.f}, {1.f}, {1.f}};
        info.Material.ambient = {{1.f}, {1.f}, {1.f}, {1.f}};
        info.bDraw = 1;
        info.dwAmbient = 0xFFFFFF;
        const ModelInfo& model = lpModel->m_lpModelInfo[s];
        for (DWORD t = 0; t < model.dwTextureNum && t < _M3D_MATERIAL_PER_MODEL_; ++t) {
            CDDSurface* surface = model.lpTexture[t];
            if (surface == nullptr) continue;
            // The record carries this object's address and is stored by pointer in the surface's
            // list, so the object must stay at the same address until Destroy unlinks and frees
            // it. If the allocation or the insert fails, the handle stays null and the slot is
            // skipped from then on.
            auto* record = static_cast<DrawRecord*>(MEM_ALLOC(sizeof(DrawRecord)));
            if (record == nullptr) continue;
            *record = DrawRecord{this, DWORD(s), t};
            info.hDrawRecord[t] = surface->m_OpaqueList.Insert(nullptr, record);
            if (info.hDrawRecord[t] == nullptr) MEM_FREE(record);
        }
    }

    if (lpKeyFile != nullptr && lpKeyFile[0] != 0) {
        m_lpObjectTrack = ZE_NEW ObjectTrack[n > 0 ? n : 1];
        if (m_lpObjectTrack == nullptr) {
            Box("CM3DObject::Create : 没有足够的内存来创建物体轨迹");
            return 0;
        }
        // LIGHTKEY names lights of an attached set; AttachLight reads the section itself,
        // so here it runs only for a set attached without its keys.
        const bool lightKeys = m_lpLight != nullptr && m_lpLightTrack != nullptr && [this] {
            for (DWORD i = 0; i < m_dwLightTrackNum; ++i)
                if (m_lpLightTrack[i].TurnOnKey.GetCount() > 0) return false;
            return true;
        }();
        const char* sections[] = {"MATERIALKEY", "ALPHAKEY", "DRAWKEY", "PAUSEKEY", "LIGHTKEY", "LIGHTAMBKEY"};
        for (const char* section : sections) {
            if (std::strcmp(section, "LIGHTKEY") == 0 && !lightKeys) continue;
            // A missing section is accepted, but a present one with a missing or empty key fails
            // Create. Keys already read then stay in the tracks until Destroy.
            if (!ReadKeySection(lpKeyFile, section, "CM3DObject::Create", false)) return 0;
        }
    }
    // Reached only when each step succeeded; a Create that failed late leaves m_bOwned at 1 and
    // m_bCreated at 0.
    m_bCreated = 1;
    return 1;
}

// One key section of the file, opened anew: COUNT, then KEY0.. in ascending order, each line
// run through the keyword table with this object.
BOOL CM3DObject::ReadKeySection(const char* lpKeyFile, const char* section, const char* who, bool sectionRequired) {
    CIniFile ini;
    if (!ini.OpenFileRead(lpKeyFile)) {
        char format[256];
        // The doubled %%s comes out of this pass as %s, so only the caller's name is filled in
        // here and BoxFormat inserts the file name after escaping it.
        std::snprintf(format, sizeof format, "%s : 无法找到文件 - %%s", who);
        BoxFormat(format, lpKeyFile);
        return 0;
    }
    char name[260];
    std::snprintf(name, sizeof name, "%s", section);
    if (!ini.ReadSection(name)) {
        ini.CloseFile();
        // Create treats its sections as optional; the Attach methods require theirs and get 0 when
        // it is absent.
        if (!sectionRequired) return 1;
        DEBUG_OutputFileLine(__FILE__, __LINE__);
        char text[300];
        std::snprintf(text, sizeof text, "%s : 无法键值- %s", who, section);
        OutputDebugStringA(text);
        return 0;
    }
    int count = 0;
    // No COUNT means no keys, which is not an error. With COUNT=3, KEY0 to KEY2 must all be
    // present and non-empty; a gap at KEY1 returns 0 after KEY0 has already been run.
    if (!ini.ReadInt("COUNT", &count)) count = 0;
    for (int i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "KEY%d", i);
        char line[256];
        line[0] = 0;
        if (!ini.ReadLine(key, line, sizeof line) || line[0] == 0) {
            char format[300];
            std::snprintf(format, sizeof format, "%s : INI 文件中 %%s 段中 %%s 关键字字符串不能为空或无法找到该关键字 - %%s", who);
            BoxFormat(format, section, key, lpKeyFile);
            ini.CloseFile();
            return 0;
        }
        MSC_Action(line, this);
    }
    ini.CloseFile();
    return 1;
}

void CM3DObject::EmptyCameraTracks() {
    if (m_lpCameraTrack == nullptr) return;
    for (DWORD nLoop = 0; nLoop < m_dwCameraTrackNum; ++nLoop) {
        // The list holds KeyInfo pointers, so the keys are emptied before the array that contains
        // the lists is deleted.
        SCRIPT_EmptyKeyList(m_lpCameraTrack[nLoop].SwitchKey);
        DEBUG_Assert(m_lpCameraTrack[nLoop].SwitchKey.GetCount() == 0);
    }
    delete[] m_lpCameraTrack;
    m_lpCameraTrack = nullptr;
    m_dwCameraTrackNum = 0;
}

void CM3DObject::EmptyLightTracks() {
    if (m_lpLightTrack == nullptr) return;
    for (DWORD nLoop = 0; nLoop < m_dwLightTrackNum; ++nLoop) {
        SCRIPT_EmptyKeyList(m_lpLightTrack[nLoop].TurnOnKey);
        DEBUG_Assert(m_lpLightTrack[nLoop].TurnOnKey.GetCount() == 0);
    }
    delete[] m_lpLightTrack;
    m_lpLightTrack = nullptr;
    // The count returns to 0 together with the pointer, so loops bounded by it do not reach into
    // the deleted array.
    m_dwLightTrackNum = 0;
}

// The draw records go first, because finding them needs both m_lpObjectInfo and the model's
// texture slots. The base Release comes near the end, since it clears m_lpModel.
void CM3DObject::Destroy() {
    const int n = m_lpModel != nullptr ? m_lpModel->m_dwModelNum : 0;
    for (int s = 0; m_lpObjectInfo != nullptr && s < n; ++s) {
        ObjectInfo& info = m_lpObjectInfo[s];
        const ModelInfo& model = m_lpModel->m_lpModelInfo[s];
        for (int t = 0; t < _M3D_MATERIAL_PER_MODEL_; ++t) {
            CDDSurface* surface = model.lpTexture[t];
            if (surface == nullptr || info.hDrawRecord[t] == nullptr) continue;
            // SetAlpha moves the records when it changes bAlpha, so the flag tells which of the
            // two lists to search.
            CLinkList<void*>& list = info.bAlpha ? surface->m_AlphaList : surface->m_OpaqueList;
            if (list.GetCount() > 0) {
                if (void** record = list.Find(info.hDrawRecord[t])) {
                    // The list stores only a pointer to the record, so the record is freed here
                    // before its link is deleted.
                    MEM_FREE(*record);
                    list.Delete(info.hDrawRecord[t]);
                }
            }
            info.hDrawRecord[t] = nullptr;
        }
    }
    if (m_lpObjectTrack != nullptr) {
        for (int nLoop = 0; nLoop < n; ++nLoop) {
            ObjectTrack& track = m_lpObjectTrack[nLoop];
            SCRIPT_EmptyKeyList(track.AlphaKey);
            DEBUG_Assert(m_lpObjectTrack[nLoop].AlphaKey.GetCount() == 0);
            SCRIPT_EmptyKeyList(track.MaterialKey);
            DEBUG_Assert(m_lpObjectTrack[nLoop].MaterialKey.GetCount() == 0);
            SCRIPT_EmptyKeyList(track.DrawKey);
            DEBUG_Assert(m_lpObjectTrack[nLoop].DrawKey.GetCount() == 0);
            SCRIPT_EmptyKeyList(track.FadeMaterialKey);
            DEBUG_Assert(m_lpObjectTrack[nLoop].FadeMaterialKey.GetCount() == 0);
        }
        delete[] m_lpObjectTrack;
        m_lpObjectTrack = nullptr;
    }
    EmptyLightTracks();
    // Cleared directly and not through AttachLight(nullptr), which would also switch the set's
    // lights off in the device.
    m_lpLight = nullptr;
    AttachCamera(nullptr, nullptr);
    if (m_lpObjectInfo != nullptr) MEM_FREE(m_lpObjectInfo);
    m_lpObjectInfo = nullptr;
    CM3DBaseObject::Release();
    // The base Release has reset the base fields; this resets the scene part, m_bOwned included,
    // so that a repeated Destroy finds nothing left to free.
    Init();
}

// Replaces the camera set and builds one track per camera; null only detaches. When reading the
// keys fails, the result is 0 but the set stays attached with the keys read so far.
BOOL CM3DObject::AttachCamera(CM3DCamera* lpCamera, const char* lpKeyFile) {
    EmptyCameraTracks();
    m_lpCamera = lpCamera;
    if (lpCamera == nullptr) return 1;
    const DWORD count = lpCamera->m_dwCameraNum;
    m_lpCameraTrack = ZE_NEW CameraTrack[count > 0 ? count : 1];
    if (m_lpCameraTrack == nullptr) {
        Box("CM3DObject::AttachCamera : 没有足够的内存来创建摄像机轨迹");
        return 0;
    }
    // Set only once the array exists, so after a failed allocation the count is still the 0 left
    // by EmptyCameraTracks.
    m_dwCameraTrackNum = count;
    if (lpKeyFile == nullptr || lpKeyFile[0] == 0) return 1;
    return ReadKeySection(lpKeyFile, "SWITCHKEY", "CM3DObject::AttachCamera", true);
}

// Works like AttachCamera, except that null also disables the old set's lights in the device,
// which must happen while m_lpLight still points to them.
BOOL CM3DObject::AttachLight(CM3DLight* lpLight, const char* lpKeyFile) {
    EmptyLightTracks();
    if (lpLight == nullptr) {
        if (m_lpLight != nullptr && D3D_GetDevice() != nullptr) {
            for (DWORD i = 0; i < m_lpLight->m_dwLightNum; ++i) {
                // A negative nID is not passed on to the device.
                if (m_lpLight->m_lpLightInfo[i].nID < 0) continue;
                D3D_TRY(D3D_GetDevice()->LightEnable ( m_lpLight->m_lpLightInfo[i].nID, FALSE ));
            }
        }
        m_lpLight = nullptr;
        return 1;
    }
    m_lpLight = lpLight;
    const DWORD count = lpLight->m_dwLightNum;
    m_lpLightTrack = ZE_NEW LightTrack[count > 0 ? count : 1];
    if (m_lpLightTrack == nullptr) {
        Box("CM3DObject::AttachLight : 没有足够的内存来创建灯光轨迹");
        return 0;
    }
    m_dwLightTrackNum = count;
    if (lpKeyFile == nullptr || lpKeyFile[0] == 0) return 1;
    return ReadKeySection(lpKeyFile, "LIGHTKEY", "CM3DObject::AttachLight", true);
}

// ---------------------------------------------------------------- moving and turning

void CM3DObject::Translate(float x, float y, float z) {
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, y, z);
    D3DXMATRIX world(m_matWorld);
    // Vectors are rows, so multiplying on the right applies the move after the existing transform:
    // it runs along the world axes however the object is turned.
    D3DXMatrixMultiply(&world, &world, &t);
    m_matWorld = world;
}

// Heading 0 faces -y: a distance of 2 moves by (0, -2, 0), and after a quarter turn with RotateZ
// by (2, 0, 0). The sine and cosine signs match that rotation's direction.
void CM3DObject::MoveForward(float d) { Translate(d * std::sin(m_fHeading), -d * std::cos(m_fHeading), 0.f); }

void CM3DObject::MoveBackward(float d) { Translate(-d * std::sin(m_fHeading), d * std::cos(m_fHeading), 0.f); }

void CM3DObject::Rotate(D3DXMATRIX* (*rotation)(D3DXMATRIX*, float), float fAngle) {
    // The position is taken out and put back unchanged, so turning never shifts the object.
    const float tx = m_matWorld._41, ty = m_matWorld._42, tz = m_matWorld._43;
    m_matWorld._41 = m_matWorld._42 = m_matWorld._43 = 0.f;
    D3DXMATRIX r;
    rotation(&r, fAngle);
    D3DXMATRIX world(m_matWorld);
    // Multiplying on the left applies the new rotation before the existing one, so the object
    // turns about its own axes.
    D3DXMatrixMultiply(&world, &r, &world);
    m_matWorld = world;
    m_matWorld._41 = tx;
    m_matWorld._42 = ty;
    m_matWorld._43 = tz;
}

void CM3DObject::RotateX(float fAngle) { Rotate(D3DXMatrixRotationX, fAngle); }
void CM3DObject::RotateY(float fAngle) { Rotate(D3DXMatrixRotationY, fAngle); }

void CM3DObject::RotateZ(float fAngle) {
    Rotate(D3DXMatrixRotationZ, fAngle);
    // Only this rotation updates the heading that MoveForward and MoveBackward use; turning about
    // X or Y, or writing m_matWorld directly, leaves it as it was.
    m_fHeading += fAngle;
}

// ---------------------------------------------------------------- per-sub-model state

bool CM3DObject::Range(int nModelIndex, int* first, int* last) const {
    // Turns an index into an inclusive range, with -1 for all sub-models. Before Create the count
    // is taken as 0: -1 then gives 0 to -1, an empty loop, and other indices are refused.
    DEBUG_Assert(nModelIndex >= -1);
    const int n = m_lpModel != nullptr && m_lpObjectInfo != nullptr ? m_lpModel->m_dwModelNum : 0;
    DEBUG_Assert(nModelIndex < n);
    if (nModelIndex < -1 || nModelIndex >= n) return false;
    *first = nModelIndex == -1 ? 0 : nModelIndex;
    *last = nModelIndex == -1 ? n - 1 : nModelIndex;
    return true;
}

void CM3DObject::MoveRecords(DWORD s, BOOL toAlpha) {
    ObjectInfo& info = m_lpObjectInfo[s];
    const ModelInfo& model = m_lpModel->m_lpModelInfo[s];
    for (DWORD t = 0; t < model.dwTextureNum && t < _M3D_MATERIAL_PER_MODEL_; ++t) {
        CDDSurface* surface = model.lpTexture[t];
        if (surface == nullptr || info.hDrawRecord[t] == nullptr) continue;
        CLinkList<void*>& from = toAlpha ? surface->m_OpaqueList : surface->m_AlphaList;
        CLinkList<void*>& to = toAlpha ? surface->m_AlphaList : surface->m_OpaqueList;
        if (from.GetCount() == 0) continue;
        void** record = from.Find(info.hDrawRecord[t]);
        if (record == nullptr) continue;
        // Linked into the new list before leaving the old one, so a failed insert keeps the record
        // linked and its handle valid.
        CLinkList<void*>* link = to.Insert(nullptr, *record);
        if (link == nullptr) continue;
        from.Delete(info.hDrawRecord[t]);
        info.hDrawRecord[t] = link;
    }
}

void CM3DObject::SetAlpha(int nModelIndex, BOOL bAlpha) {
    int first = 0, last = -1;
    if (!Range(nModelIndex, &first, &last)) return;
    for (int s = first; s <= last; ++s) {
        // Skipping an unchanged value makes it cheap for an alpha key at frame -1 to set the same
        // state on each update.
        if (m_lpObjectInfo[s].bAlpha == bAlpha) continue;
        m_lpObjectInfo[s].bAlpha = bAlpha;
        MoveRecords(DWORD(s), bAlpha != 0);
    }
}

BOOL CM3DObject::GetAlpha(int nModelIndex) const {
    int first = 0, last = -1;
    // -1 is refused because the sub-models may differ and there is no single answer.
    if (nModelIndex == -1 || !Range(nModelIndex, &first, &last)) return 0;
    return m_lpObjectInfo[nModelIndex].bAlpha;
}

void CM3DObject::SetMaterialColor(int nModelIndex, float r, float g, float b, float a) {
    int first = 0, last = -1;
    if (!Range(nModelIndex, &first, &last)) return;
    for (int s = first; s <= last; ++s) {
        ObjectInfo& info = m_lpObjectInfo[s];
        // Only r, g and b count: (1, 1, 1) with alpha 0.5 is not dimmed.
        info.bDimmed = (r < 1.f || g < 1.f || b < 1.f) ? 1 : 0;
        info.Material.diffuse = {{r}, {g}, {b}, {a}};
        info.Material.ambient = {{r}, {g}, {b}, {a}};
    }
}

void CM3DObject::SetDraw(int nModelIndex, BOOL bDraw) {
    int first = 0, last = -1;
    if (!Range(nModelIndex, &first, &last)) return;
    for (int s = first; s <= last; ++s) m_lpObjectInfo[s].bDraw = bDraw;
}

BOOL CM3DObject::GetDraw(int nModelIndex) const {
    int first = 0, last = -1;
    if (nModelIndex == -1 || !Range(nModelIndex, &first, &last)) return 0;
    return m_lpObjectInfo[nModelIndex].bDraw;
}

// ---------------------------------------------------------------- key evaluation

namespace {

template <typename F>
void ForEachKey(KeyList& list, F f) {
    for (DWORD i = 0; i < list.GetCount(); ++i) {
        KeyInfo* key = *list.GetAt(i);
        if (key != nullptr) f(key);
    }
}

}  // namespace

// Applies the tracks for the current m_nFrame. Alpha, draw, camera and light keys need an exact
// frame match, so a jump from frame 9 to 11 passes over a key at 10; material keys are
// interpolated and do not depend on hitting their frame.
void CM3DObject::UpdateKeys() {
    if (m_lpModel == nullptr || m_lpObjectInfo == nullptr) return;
    const int F = m_nFrame;
    for (int s = 0; m_lpObjectTrack != nullptr && s < m_lpModel->m_dwModelNum; ++s) {
        // None of a hidden sub-model's tracks are evaluated, its draw keys included.
        if (!m_lpObjectInfo[s].bDraw) continue;
        ObjectTrack& track = m_lpObjectTrack[s];

        ForEachKey(track.AlphaKey, [&](KeyInfo* key) {
            if (key->nFrame == F || key->nFrame == -1) SetAlpha(s, key->nValue);
        });

        for (DWORD i = 0; i < track.FadeMaterialKey.GetCount(); ++i) {
            KeyInfo* key = *track.FadeMaterialKey.GetAt(i);
            if (key == nullptr) continue;
            if (key->nFrame != F && key->nFrame != -1) break;
            if (key->nState == -1) continue;
            float* c = key->fColor;
            // The starting colour is taken once per key: a fade out (nValue 1) begins at the
            // sub-model's present ambient colour, the other kind at 0.1 in each channel.
            if (key->fStarted == 0.f) {
                if (key->nValue == 1) {
                    const D3DCOLORVALUE& amb = m_lpObjectInfo[s].Material.ambient;
                    c[0] = amb.r, c[1] = amb.g, c[2] = amb.b, c[3] = amb.a;
                } else {
                    c[0] = c[1] = c[2] = c[3] = 0.1f;
                }
                key->fStarted = 1.f;
            }
            key->fCounter += 1.f;
            // fCounter counts updates, so an interval of 3 makes one fade step on each third call.
            if (key->fCounter >= key->fInterval) {
                key->fCounter = 0.f;
                // Fading out subtracts a constant: from 1.0 it takes 67 steps to pass 0. Fading in
                // grows by 1.5 percent a step: from 0.1 it takes about 155 steps to reach 1.0.
                for (int k = 0; k < 4; ++k) c[k] = key->nValue == 1 ? c[k] - 0.015f : c[k] * 1.015f;
                // The colour goes to the whole object, not just sub-model s. While m_bFadeDone is
                // still 1 the step is computed but not shown, so a fade starting from rest first
                // becomes visible on its second step.
                if (m_bFadeDone != 1) SetMaterialColor(-1, c[0], c[1], c[2], c[3]);
                if (key->nValue == 0) {
                    if (c[0] < key->fTarget[0] || c[1] < key->fTarget[1] || c[2] < key->fTarget[2]) {
                        // A channel that arrives early is held at its target while the others
                        // catch up; the fade ends when red, green and blue have all reached
                        // theirs.
                        for (int k = 0; k < 3; ++k)
                            if (c[k] >= key->fTarget[k]) c[k] = key->fTarget[k];
                        m_bFadeDone = 0;
                    } else {
                        m_bFadeDone = 1;
                        // -1 retires the key, so later updates skip it.
                        key->nState = -1;
                        SetMaterialColor(-1, c[0], c[1], c[2], c[3]);
                    }
                } else if (c[0] > 0.f || c[1] > 0.f || c[2] > 0.f) {
                    m_bFadeDone = 0;
                } else {
                    m_bFadeDone = 1;
                    key->nState = -1;
                }
            }
        }

        if (track.MaterialKey.GetCount() > 0) {
            KeyInfo* prev = nullptr;
            KeyInfo* next = nullptr;
            for (DWORD i = 0; i < track.MaterialKey.GetCount(); ++i) {
                KeyInfo* key = *track.MaterialKey.GetAt(i);
                // Compared as unsigned, so a key at -1 counts as the last frame. The search stops
                // at the first later key and therefore needs the list in ascending frame order.
                if (DWORD(key->nFrame) <= DWORD(F)) {
                    prev = key;
                } else {
                    next = key;
                    break;
                }
            }
            // Before the first key or after the last, both ends become the same key. The colour
            // difference is then 0, so the key's own colour results whatever t is.
            if (next == nullptr) next = prev;
            if (prev == nullptr) prev = next;
            // In 64 bits: a key at 0 followed by one at -1 (the largest frame) spans 2^32 frames,
            // which the 32-bit sum would wrap to a zero denominator.
            const uint64_t span = uint64_t(DWORD(next->nFrame) - DWORD(prev->nFrame)) + 1u;
            // With keys at 10 and 20 the span is 11: frame 15 gives t = 5/11, about 0.45, and
            // frame 19 gives 9/11. At frame 20 the second key becomes prev and t starts again from
            // 0.
            const float t = float(double(DWORD(F) - DWORD(prev->nFrame)) / double(span));
            float c[4];
            for (int k = 0; k < 4; ++k) c[k] = prev->fColor[k] + (next->fColor[k] - prev->fColor[k]) * t;
            // Runs after the fade keys, so in this pass it replaces their colour for sub-model s;
            // a fade on a later sub-model can still overwrite it.
            SetMaterialColor(s, c[0], c[1], c[2], c[3]);
        }

        ForEachKey(track.DrawKey, [&](KeyInfo* key) {
            if (key->nFrame == F) SetDraw(s, key->nValue);
        });
    }
    // Camera and light keys are evaluated even when the object has no track of its own. If two
    // cameras have a key on the same frame, the one with the higher index is set last.
    for (DWORD c = 0; m_lpCamera != nullptr && m_lpCameraTrack != nullptr && c < m_dwCameraTrackNum; ++c) {
        ForEachKey(m_lpCameraTrack[c].SwitchKey, [&](KeyInfo* key) {
            if (key->nFrame == F) m_lpCamera->SetCurrent(c);
        });
    }
    for (DWORD l = 0; m_lpLight != nullptr && m_lpLightTrack != nullptr && l < m_dwLightTrackNum; ++l) {
        ForEachKey(m_lpLightTrack[l].TurnOnKey, [&](KeyInfo* key) {
            if (key->nFrame == F) m_lpLight->SetTurnOn(int(l), key->nValue);
        });
    }
}

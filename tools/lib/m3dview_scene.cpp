/*
 * Turns a scene INI into engine objects, cameras, lights, particles and a shadow, and plays them
 * frame by frame. Load builds everything in file order, and its failures go through Fail, which
 * shows a box and releases what was built so far. Draw first hands the frame number to everything
 * that is animated, then evaluates the keys, sets the camera and renders. Click works from the
 * matrices the last drawn frame left in the device and stores the hit, which later frames outline.
 * Release empties the scene, so it can be loaded again.
 */
#include "lib/m3dview_scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "3d/d3dapi.h"
#include "3d/d3dpresent.h"
#include "3d/d3dstate.h"
#include "3d/m3d.h"
#include "3d/m3dfile.h"
#include "draw/ddapi.h"
#include "platform/d3dx.h"
#include "platform/win.h"
#include "tools/debugapi.h"
#include "tools/zeinifile.h"
#include "tools/zestring.h"

namespace kt {

namespace {

constexpr DWORD kClearColour = 0xFF182028;

// A section's keys read forward in their listed order.
class SceneIni {
public:
    explicit SceneIni(CIniFile& ini) : m_ini(ini) {}

    // Remembers the name even if the section is missing, since Miss builds the field name from it.
    bool Section(const std::string& name) {
        char buffer[260];
        std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
        m_section = name;
        return m_ini.ReadSection(buffer) != 0;
    }
    bool Text(const char* key, std::string& out) {
        char value[256] = {};
        if (!m_ini.ReadLine(key, value, sizeof value)) return Miss(key);
        out = value;
        return true;
    }
    // Takes a whole decimal number from low to high, both included. Text after the digits is
    // refused, so "12x" fails, and a number too big for long is clamped by strtol and then fails
    // the range check. On failure out keeps its old value.
    bool Int(const char* key, int& out, int low, int high) {
        std::string t;
        if (!Text(key, t)) return false;
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end != 0 || v < low || v > high) return Miss(key);
        out = int(v);
        return true;
    }
    // Wants exactly n finite numbers of at most a million either way: for n = 3, "1 2" fails at
    // the third read and "1 2 3 4" on the rest. A failure can leave the first entries of out
    // already written.
    bool Floats(const char* key, float* out, int n) {
        std::string t;
        if (!Text(key, t)) return false;
        std::istringstream in(t);
        for (int i = 0; i < n; ++i) {
            double v;
            if (!(in >> v) || !std::isfinite(v) || std::fabs(v) > 1e6) return Miss(key);
            out[i] = float(v);
        }
        std::string rest;
        if (in >> rest) return Miss(key);
        return true;
    }
    const std::string& Field() const { return m_field; }

private:
    // Records the section and key, as in "Camera0 Fov", for the error box and returns false so
    // that a reader can return it directly.
    bool Miss(const char* key) {
        m_field = m_section + " " + key;
        return false;
    }

    CIniFile& m_ini;
    std::string m_section, m_field;
};

D3DVECTOR Vec(const float* f) { return {{f[0]}, {f[1]}, {f[2]}}; }

}  // namespace

bool M3DScene::Fail(const std::string& field, const std::string& file) {
    // A key file's name comes from the scene file: a damaged one's bytes show escaped.
    char shown[260];
    StrPrintable(shown, sizeof shown, file.empty() ? m_file.c_str() : file.c_str());
    char text[512];
    std::snprintf(text, sizeof text, "%s : %s", shown, field.c_str());
    DEBUG_Error(DD_GetMainWindow(), 0, "M3DView : 场景文件错误 - ", text);
    // Drops the half-built scene. m_file survives this, and the constant false lets Load return
    // the call itself.
    Release();
    return false;
}

bool M3DScene::Load(const char* file) {
    Release();
    m_file = file;
    CIniFile ini;
    if (!ini.OpenFileRead(file)) return Fail("the file cannot be opened");
    // Every way out, a faulty field's included, closes the file before it goes.
    struct CloseOnReturn {
        CIniFile& ini;
        ~CloseOnReturn() { ini.CloseFile(); }
    } closer{ini};
    SceneIni in(ini);
    int objects = 0, cameras = 0, lights = 0, particles = 0;
    std::string robotKeys;
    if (!in.Section("Scene")) return Fail("Scene");
    // The chain stops at the first bad key, so Field names that one. The lower bound of 1 for
    // Frames also keeps the modulo in SetFrames from dividing by zero.
    if (!in.Int("Frames", m_frames, 1, 100000) || !in.Int("FrameTime", m_frameTime, 1, 10000) ||
        !in.Int("Objects", objects, 1, 64) || !in.Int("Cameras", cameras, 1, _MAX_CAMERA_NUM) ||
        !in.Int("Lights", lights, 0, 8) || !in.Int("Particles", particles, 0, 16))
        return Fail(in.Field());

    for (int i = 0; i < objects; ++i) {
        const std::string name = "Object" + std::to_string(i);
        std::string model, keys;
        float x = 0, y = 0, heading = 0;
        int alpha = 0;
        if (!in.Section(name)) return Fail(name);
        if (!in.Text("Model", model) || !in.Text("Keys", keys) || !in.Floats("X", &x, 1) || !in.Floats("Y", &y, 1) ||
            !in.Floats("Heading", &heading, 1) || !in.Int("Alpha", alpha, 0, 1))
            return Fail(in.Field());
        if (i == 0) robotKeys = keys;
        Object o;
        if (!M3D_LoadModel(model.c_str(), &o.model, &o.animation)) return Fail(name + " Model");
        o.object = ZE_NEW CM3DObject;
        // Stored before Create is tried, so that the Release inside Fail also frees an object that
        // could not be created.
        m_objects.push_back(o);
        if (!o.object->Create(o.model, o.animation, keys.empty() ? nullptr : keys.c_str())) {
            // With its model bound, the object failed on its key file: missing, or a key
            // section of it damaged (its own box says which).
            if (o.object->GetModelNum() >= 0 && !keys.empty()) return Fail("keys of " + name, keys);
            return Fail(name + " Keys");
        }
        o.object->RotateZ(heading);
        o.object->Translate(x, y, 0);
        if (alpha) o.object->SetAlpha(-1, 1);
    }

    m_cameras.Create(DWORD(cameras));
    m_cameras.m_dwFrameNum = DWORD(m_frames);
    for (int i = 0; i < cameras; ++i) {
        const std::string name = "Camera" + std::to_string(i);
        std::string title;
        float from[3], fromEnd[3], to[3], toEnd[3], fov = 0, zNear = 0, zFar = 0;
        if (!in.Section(name)) return Fail(name);
        if (!in.Text("Name", title) || !in.Floats("From", from, 3) || !in.Floats("FromEnd", fromEnd, 3) ||
            !in.Floats("To", to, 3) || !in.Floats("ToEnd", toEnd, 3) || !in.Floats("Fov", &fov, 1) ||
            !in.Floats("Near", &zNear, 1) || !in.Floats("Far", &zFar, 1))
            return Fail(in.Field());
        // The angle must stay below pi, where the tangent of its half has no finite value, and the
        // projection divides by far minus near, so the two may not be equal.
        if (!(fov > 0.05f && fov < 3.f && zNear > 0 && zFar > zNear)) return Fail(name + " Fov, Near or Far");
        CameraInfo* info = m_cameras.GetInfo(DWORD(i));
        std::snprintf(info->szName, sizeof info->szName, "%s", title.c_str());
        // Each track holds one entry per scene frame, matching the m_dwFrameNum set above; a
        // shorter one would be written past its end in the loop below.
        info->lpFrom = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * DWORD(m_frames)));
        info->lpTo = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * DWORD(m_frames)));
        info->lpFov = static_cast<float*>(MEM_ALLOC(sizeof(float) * DWORD(m_frames)));
        info->lpNear = static_cast<float*>(MEM_ALLOC(sizeof(float) * DWORD(m_frames)));
        info->lpFar = static_cast<float*>(MEM_ALLOC(sizeof(float) * DWORD(m_frames)));
        if (!info->lpFrom || !info->lpTo || !info->lpFov || !info->lpNear || !info->lpFar) return Fail("memory");
        for (int f = 0; f < m_frames; ++f) {
            // t runs from 0 to exactly 1: over 5 frames it is 0, 0.25, 0.5, 0.75, 1, so a
            // coordinate going from 2 to 10 is 4 in frame 1. A scene of one frame stays at the
            // start instead of dividing by zero.
            const float t = m_frames > 1 ? float(f) / float(m_frames - 1) : 0.f;
            float a[3], b[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = from[k] + (fromEnd[k] - from[k]) * t;
                b[k] = to[k] + (toEnd[k] - to[k]) * t;
            }
            info->lpFrom[f] = Vec(a);
            info->lpTo[f] = Vec(b);
            info->lpFov[f] = fov;
            info->lpNear[f] = zNear;
            info->lpFar[f] = zFar;
        }
    }
    m_cameras.SetCurrent(0);

    if (lights > 0 && !m_lights.Create(DWORD(lights))) return Fail("Lights");
    // Lights stand still: one frame, one position each, and SetFrames keeps their frame at 0.
    m_lights.m_dwFrameNum = 1;
    for (int i = 0; i < lights; ++i) {
        const std::string name = "Light" + std::to_string(i);
        std::string title;
        float colour[3], position[3], range = 0;
        int shadow = 0;
        if (!in.Section(name)) return Fail(name);
        if (!in.Text("Name", title) || !in.Floats("Colour", colour, 3) || !in.Floats("Position", position, 3) ||
            !in.Floats("Range", &range, 1) || !in.Int("Shadow", shadow, 0, 1))
            return Fail(in.Field());
        LightInfo& l = m_lights.m_lpLightInfo[i];
        std::snprintf(l.szName, sizeof l.szName, "%s", title.c_str());
        l.lpPosition = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR)));
        if (!l.lpPosition) return Fail("memory");
        l.lpPosition[0] = Vec(position);
        // The position goes both into the one-entry track and into the current Direct3D light.
        l.D3DLightCurrent.dvPosition = Vec(position);
        l.D3DLightCurrent.dcvDiffuse = {{colour[0]}, {colour[1]}, {colour[2]}, {1.f}};
        l.D3DLightCurrent.dvRange = range;
        l.bShadow = shadow;
    }

    for (int i = 0; i < particles; ++i) {
        const std::string name = "Particle" + std::to_string(i);
        std::string file;
        float x = 0, y = 0, z = 0;
        if (!in.Section(name)) return Fail(name);
        if (!in.Text("File", file) || !in.Floats("X", &x, 1) || !in.Floats("Y", &y, 1) || !in.Floats("Z", &z, 1))
            return Fail(in.Field());
        CM3DParticle* p = M3D_LoadParticle(file.c_str());
        if (!p) return Fail(name + " File");
        m_particles.push_back(p);
        D3DXMatrixTranslation(static_cast<D3DXMATRIX*>(&p->m_matWorld), x, y, z);
    }

    // The robot takes the cameras and the light keys of its key file; the others the lights.
    // The key file opened when the robot was made: a section it lacks is its own fault.
    const char* keys = robotKeys.empty() ? nullptr : robotKeys.c_str();
    if (!m_objects[0].object->AttachCamera(&m_cameras, keys)) return Fail("SWITCHKEY", robotKeys);
    // Without lights nothing is attached. Only object 0 passes a key file, so only its failure is
    // blamed on that file's light keys.
    for (size_t i = 0; lights > 0 && i < m_objects.size(); ++i)
        if (!m_objects[i].object->AttachLight(&m_lights, i == 0 ? keys : nullptr))
            return i == 0 ? Fail("LIGHTKEY", robotKeys) : Fail("Object" + std::to_string(i) + " lights");

    m_shadow = ZE_NEW CM3DShadow;
    if (!m_shadow->Create(m_objects[0].model, m_objects[0].animation)) return Fail("Object0 shadow");
    m_shadow->m_lpObject = m_objects[0].object;
    // The ground is z = 0 with the sky towards -z, where the lamp is: the plane's normal must
    // face the lamp (flattened points on the far side of it are clipped away), and it lies a
    // little above the ground so that the shadow is not lost in it.
    m_shadow->m_Plane = D3DXPLANE(0.f, 0.f, -1.f, -0.02f);
    m_shadow->m_Material.diffuse = {{0.12f}, {0.12f}, {0.16f}, {1.f}};
    m_shadow->m_Material.ambient = {{0.12f}, {0.12f}, {0.16f}, {1.f}};
    return true;
}

// Gives things up from user to used: the pick and the shadow point at an object, and an object at
// its model and animation, so they go in that order. Pointers are nulled and lists cleared, which
// makes a repeated call harmless.
void M3DScene::Release() {
    delete m_pick;
    m_pick = nullptr;
    m_picked = -1;
    delete m_shadow;
    m_shadow = nullptr;
    for (Object& o : m_objects) {
        delete o.object;
        BOOL freed = 0;
        if (o.model) o.model->Destroy(&freed);
        if (o.animation) o.animation->Destroy(&freed);
    }
    m_objects.clear();
    for (CM3DParticle* p : m_particles) {
        BOOL freed = 0;
        p->Destroy(&freed);
        // A particle object is deleted only if Destroy reports through freed that it may go.
        if (freed) delete p;
    }
    m_particles.clear();
    if (m_lights.m_lpLightInfo) m_lights.Release();
    m_cameras.Release();
    M3D_ReleaseAll();
}

// Wraps the frame to the scene first and to each object's own length second: in a scene of 100
// frames, frame 250 becomes 50, and a model of 30 frames shows its frame 20. Animations and
// particles must have at least one frame.
void M3DScene::SetFrames(int frame) {
    m_frame = frame % m_frames;
    for (Object& o : m_objects) {
        const int n = int(o.animation->m_dwFrameNum);
        o.object->m_nFrame = m_frame % n;
    }
    m_cameras.m_nFrame = m_frame;
    m_lights.m_nFrame = 0;
    for (CM3DParticle* p : m_particles) p->m_nFrame = int(DWORD(m_frame) % p->m_dwFrameNum);
    // The shadow takes the robot's frame so that its outline matches the pose drawn.
    if (m_shadow) m_shadow->m_nFrame = m_objects[0].object->m_nFrame;
}

// Takes the view from the current camera of the set; if there is none or it gives no viewport, the
// previous matrices stay in force.
void M3DScene::SetCamera() {
    D3DVECTOR from, to, up;
    float zNear = 1, zFar = 100, fov = 1;
    if (!m_cameras.m_lpCurrentCamera ||
        !m_cameras.m_lpCurrentCamera->GetViewport(&from, &to, &zNear, &zFar, &fov, &up))
        return;
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(from), at(to), upv(up);
    D3DXMatrixLookAtLH(&view, &eye, &at, &upv);
    D3DXMatrixPerspectiveFovLH(&projection, fov, 640.f / 480.f, zNear, zFar);
    D3D_SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3D_SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    D3D_UpdateProjection();
    // Particles face the viewer: their corners are offset in view space.
    D3D_matBillboard = view;
    // The inverse view takes corners offset in view space back to the world.
    D3DXMatrixInverse(&D3D_matBillboardBack, nullptr, &view);
}

void M3DScene::Draw(int frame) {
    // Load makes the shadow last and Release clears it together with the objects, so a loaded
    // scene with objects also has the shadow used below.
    if (m_objects.empty()) return;
    SetFrames(frame);
    // Keys come before the camera because the robot's switch keys can change which camera is
    // current.
    for (Object& o : m_objects) o.object->UpdateKeys();
    SetCamera();
    D3D_SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3D_ClearScreen(kClearColour);
    if (D3D_GetDevice()->BeginScene() != D3D_OK) return;
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    M3D_Render();
    // Set again for the shadow, as the scene render may have left lighting in another state.
    D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    m_shadow->Draw();
    if (m_picked >= 0) {
        m_objects[size_t(m_picked)].object->DrawModelBoundingBoxes();
        if (m_faces && m_pick) m_pick->DrawFaces();
    }
    D3D_GetDevice()->EndScene();
    D3D_FlipBackScreen();
}

// Turns the pixel into a ray from the near to the far plane, tests it against each object and
// keeps the nearest hit. A miss clears the earlier selection.
void M3DScene::Click(int x, int y) {
    D3DXMATRIX view, projection, both, inverse;
    D3D_GetDevice()->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    D3D_GetDevice()->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    if (!D3DXMatrixInverse(&inverse, nullptr, &both)) return;
    // The pixel's centre on the near and the far plane.
    const float nx = (float(x) + 0.5f) / float(D3D_nHalfWidth) - 1.f, ny = 1.f - (float(y) + 0.5f) / float(D3D_nHalfHeight);
    // Clip space runs from -1 to 1 with y upwards and depth from 0 to 1. With a half width of 320,
    // pixel 0 gives 0.5 / 320 - 1, about -0.998.
    const D3DXVECTOR3 nearPoint(nx, ny, 0.f), farPoint(nx, ny, 1.f);
    D3DXVECTOR3 p0, p1;
    // The coordinate transform also divides by w, without which an undone perspective would not
    // give world points.
    D3DXVec3TransformCoord(&p0, &nearPoint, &inverse);
    D3DXVec3TransformCoord(&p1, &farPoint, &inverse);
    int bestObject = -1, bestPart = -1;
    float bestDistance = 0;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        CM3DPickObject pick;
        if (!pick.Create(m_objects[i].model, m_objects[i].animation)) continue;
        pick.m_lpTarget = m_objects[i].object;
        // Tested in the frame being shown, so that the ray meets the pose on the screen.
        pick.m_nFrame = m_objects[i].object->m_nFrame;
        pick.Update();
        D3DVECTOR hit;
        const int part = pick.Pick(&p0, &p1, &hit);
        if (part < 0) continue;
        const D3DXVECTOR3 d = D3DXVECTOR3(hit) - p0;
        const float distance = D3DXVec3Length(&d);
        // Distances count from the ray's start: a hit at 2.5 replaces one at 4, and on a tie the
        // earlier object stays.
        if (bestObject < 0 || distance < bestDistance) bestObject = int(i), bestPart = part, bestDistance = distance;
    }
    delete m_pick;
    m_pick = nullptr;
    m_picked = bestObject;
    char text[320];
    if (bestObject < 0) {
        OutputDebugStringA("M3DView : Pick nothing\n");
        return;
    }
    std::snprintf(text, sizeof text, "M3DView : Pick object %d sub-model %s\n", bestObject,
                  m_objects[size_t(bestObject)].model->m_lpModelInfo[bestPart].szName);
    OutputDebugStringA(text);
    // The pick objects of the loop are gone by now, so the winner gets one of its own that lasts
    // until the next click or Release.
    m_pick = ZE_NEW CM3DPickObject;
    m_pick->Create(m_objects[size_t(bestObject)].model, m_objects[size_t(bestObject)].animation);
    m_pick->m_lpTarget = m_objects[size_t(bestObject)].object;
    m_pick->m_nFrame = m_objects[size_t(bestObject)].object->m_nFrame;
    m_pick->Update();
}

// Does nothing before a scene is loaded. Windows repeats the key message while a key is held, so
// each step is small and a held arrow keeps the robot moving.
void M3DScene::Key(int vk) {
    CM3DObject* robot = Robot();
    if (robot == nullptr) return;
    switch (vk) {
    case VK_UP: robot->MoveForward(0.2f); break;
    case VK_DOWN: robot->MoveBackward(0.2f); break;
    case VK_LEFT: robot->RotateZ(-0.1f); break;
    case VK_RIGHT: robot->RotateZ(0.1f); break;
    case VK_F2: m_faces = !m_faces; break;
    default: break;
    }
}

}  // namespace kt

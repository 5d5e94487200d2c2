// One frame of a 3D scene through the engine (UpdateKeys, M3D_Render with its particle
// pass, read-back of the target into 16-bit memory) with N robots of about 2,000
// triangles, two lights and four fountains of 256 particles, against:
// - the same triangles drawn by GL with its own transform and lighting on the GL thread,
//   one draw a sub-model and a fountain as the engine makes them, read back and packed to
//   16 bits (N = 40 within 1.5 times);
// - the same frame with N = 10 (N = 40 within 4.4 times).
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "3d/d3dapi.h"
#include "3d/d3dpresent.h"
#include "3d/d3dstate.h"
#include "3d/d3dtexture.h"
#include "3d/m3d.h"
#include "3d/m3dfile.h"
#include "3d/m3dobject.h"
#include "3d/m3dparticle.h"
#include "3d/m3drender.h"
#include "draw/ddapi.h"
#include "draw/ddglobals.h"
#include "draw/ddsurface.h"
#include "gl/gl_render.h"
#include "gl/gl_thread.h"
#include "lib/m3d_writer.h"
#include "lib/pcx_writer.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace {

// Builds a small model and picture in a scratch folder, loads them through the engine and times
// two ways of drawing the resulting scene. TheWorld holds the one shared scene. BM_SceneFrame
// drives it through Frame, while BM_SameTrianglesGlLighting copies geometry, matrices and lights
// out of the same World and draws them with fixed-function GL. Both call SetRobots first, because
// the robots of the previous run stay in place. Both count the non-black pixels of their last
// frame, which tells a drawn scene from an empty one.
constexpr int kW = 640, kH = 480;
constexpr int kCells = 6;  // grid of each box face: 5 boxes x 6 faces x 36 cells x 2 = 2,160 triangles
constexpr int kFountains = 4, kParticles = 256;

LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hWnd, msg, wParam, lParam); }

using V3 = std::array<float, 3>;

// A box of half sizes h around c whose faces are grids, counter-clockwise from outside.
void GridBox(kt::M3DPart& part, V3 c, V3 h) {
    // Rows are normal axis, then the two axes of the grid. The loop uses the even rows, whose
    // normals are 0, 1 and 2, and the side loop makes the two opposite faces of each.
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    auto& faces = part.slots[0].faces;
    for (int f = 0; f < 6; ++f) {
        const int n = axes[f][0], u = axes[f][1], v = axes[f][2];
        for (int side = -1; side <= 1; side += 2) {
            if (f % 2 == 1) continue;  // each axis once, both sides below
            // Indices are relative to the whole part, so the face's first vertex is noted before
            // its grid is added. A face has 7 x 7 = 49 vertices and a box 294, well inside 16
            // bits.
            const auto base = std::uint16_t(part.vertices.size());
            for (int j = 0; j <= kCells; ++j)
                for (int i = 0; i <= kCells; ++i) {
                    float p[3];
                    p[n] = c[size_t(n)] + side * h[size_t(n)];
                    // Maps i = 0..kCells onto -1..1 across the face: i = 0 gives -1, i = 3 gives 0
                    // and i = 6 gives 1. The float 2.f keeps the division from truncating.
                    p[u] = c[size_t(u)] + h[size_t(u)] * (2.f * i / kCells - 1);
                    p[v] = c[size_t(v)] + h[size_t(v)] * (2.f * j / kCells - 1);
                    float nn[3] = {0, 0, 0};
                    nn[n] = float(side);
                    part.vertices.push_back({p[0], p[1], p[2], nn[0], nn[1], nn[2], 0xFFFFFFFF, float(i) / kCells, float(j) / kCells});
                }
            for (int j = 0; j < kCells; ++j)
                for (int i = 0; i < kCells; ++i) {
                    // The corners of one cell; a grid row is kCells + 1 = 7 vertices long. With
                    // base 0, j = 1 and i = 2, a is 9, b 10, d 16 and e 17, giving triangles
                    // 9-16-10 and 16-17-10.
                    const auto a = std::uint16_t(base + j * (kCells + 1) + i), b = std::uint16_t(a + 1),
                               d = std::uint16_t(a + kCells + 1), e = std::uint16_t(d + 1);
                    faces.push_back({a, d, b});
                    faces.push_back({d, e, b});
                }
        }
    }
}

// Five boxes standing on z = 0 and reaching up into negative z: the body spans 0 to -2.2 and the
// head -2.2 to -2.8. The vertices are already in their final places, so an identity matrix is
// enough for a part.
kt::M3DModelDesc Robot() {
    kt::M3DModelDesc m;
    const struct {
        const char* name;
        V3 c, h;
    } parts[] = {{"body", {0, 0, -1.1f}, {0.5f, 0.3f, 1.1f}}, {"head", {0, 0, -2.5f}, {0.3f, 0.3f, 0.3f}},
                 {"leftarm", {-0.75f, 0, -1.6f}, {0.15f, 0.15f, 0.6f}}, {"rightarm", {0.75f, 0, -1.6f}, {0.15f, 0.15f, 0.6f}},
                 {"base", {0, 0, -0.1f}, {0.6f, 0.4f, 0.1f}}};
    for (const auto& p : parts) {
        kt::M3DPart part;
        part.name = p.name;
        part.slots.resize(1);
        part.slots[0].picture = "bench.pcx";
        GridBox(part, p.c, p.h);
        part.matrices = {kt::Identity()};
        m.parts.push_back(std::move(part));
    }
    return m;
}

// The engine-side scene that both benchmarks share. The constructor returns early when a checked
// step fails and sets ok only at its end, so nothing else here may be used until ok has been
// tested.
struct World {
    bool ok = false;
    std::string dir;
    CM3DModel* model = nullptr;
    CM3DAnimation* animation = nullptr;
    std::vector<CM3DObject*> robots;
    std::vector<CM3DParticle*> fountains;
    CM3DLight lights;
    D3DXMATRIX view, projection;

    World() {
        plat::ddtest::Reset();
        plat::headless::SetDebugEcho(false);
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kel-m3d-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        // The picture and the model are written and loaded by bare file name, so the scratch
        // folder must be current before the first of them is written.
        if (chdir(tmpl) != 0) return;
        plat::FlushPathCache();
        kt::WritePcx("bench.pcx", kt::Picture(32, 32, {180, 150, 90}), true);
        kt::WriteFile("robot.m3d", kt::MakeM3DModel(Robot()));
        plat::FlushPathCache();
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_WNDPROC | DDWC_CLASSNAME;
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = "M3DSceneBench";
        if (!DD_InitMainWindow(nullptr, SW_SHOW, &wc, kW, kH) || !D3D_InitGraph(kW, kH, 16, 1, 1)) return;
        if (!M3D_LoadModel("robot.m3d", &model, &animation)) return;
        lights.Create(2);
        // The lights stand at x = -6 and x = 6, both at y = -8 and z = -6. A constant attenuation
        // term of 1 with a linear term of 0 matches GL's defaults, which the GL benchmark leaves
        // alone.
        for (DWORD i = 0; i < 2; ++i) {
            D3DLIGHT7& l = lights.m_lpLightInfo[i].D3DLightCurrent;
            l.dcvDiffuse = {{0.6f}, {0.6f}, {0.5f}, {1.f}};
            l.dvPosition = {{i ? 6.f : -6.f}, {-8.f}, {-6.f}};
            l.dvAttenuation0 = 1.f;
            l.dvAttenuation1 = 0.f;
        }
        for (int f = 0; f < kFountains; ++f) {
            auto* p = ZE_NEW CM3DParticle;
            p->Create(1);
            std::snprintf(p->m_szName, sizeof p->m_szName, "fountain%d", f);
            p->m_dwRefCount = 1;
            p->m_dwFrameNum = 1;
            p->CreateParticle(0, kParticles);
            ParticleInfo& info = p->m_lpParticleInfo[0];
            MD_CreateSurfaceFromPCX(&info.lpTexture, "bench.pcx", 1, 1, 0, 0);
            info.lpFrameInfo = static_cast<ParticleFrameInfo*>(MEM_ALLOC(sizeof(ParticleFrameInfo)));
            info.lpFrameInfo[0].dwParticleNum = kParticles;
            info.lpFrameInfo[0].lpPosition = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * kParticles));
            info.lpFrameInfo[0].lpFade = static_cast<float*>(MEM_ALLOC(sizeof(float) * kParticles));
            // The particles form a widening, rising spiral: k = 0 sits at the centre with fade 0,
            // and k = 255 at radius 5.1 and z = -2.55 with fade 255/256.
            for (int k = 0; k < kParticles; ++k) {
                const float a = 0.7f * k, r = 0.02f * k;
                info.lpFrameInfo[0].lpPosition[k] = {{r * std::cos(a)}, {r * std::sin(a)}, {-0.01f * k}};
                info.lpFrameInfo[0].lpFade[k] = float(k) / kParticles;
            }
            // Puts the fountains at x = -6, -2, 2 and 6 on the line y = 4. The z offset is zero,
            // and the GL benchmark relies on that when it builds its squares.
            D3DXMatrixTranslation(static_cast<D3DXMATRIX*>(&p->m_matWorld), -6.f + 4.f * f, 4.f, 0.f);
            g_M3D_ParticleRegistry.Add(p);
            fountains.push_back(p);
        }
        // Up is negative z, so the eye is 12 units above the ground and looks along positive y
        // towards the rows of robots.
        const D3DXVECTOR3 eye(0, -22, -12), at(0, 2, 0), up(0, 0, -1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.9f, float(kW) / kH, 1.f, 100.f);
        D3D_SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        D3D_SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        D3D_UpdateProjection();
        // These two matrices are a pair, the view and its inverse. A change of view has to update
        // both.
        D3D_matBillboard = view;
        D3DXMatrixInverse(&D3D_matBillboardBack, nullptr, &view);
        ok = true;
    }

    // n robots in rows of 10 on the ground.
    void SetRobots(int n) {
        // Robots are removed and added at the end, so the robot at index i keeps its place on the
        // grid whatever count came before.
        while (int(robots.size()) > n) {
            delete robots.back();
            robots.pop_back();
        }
        while (int(robots.size()) < n) {
            auto* o = ZE_NEW CM3DObject;
            o->Create(model, animation, nullptr);
            o->AttachLight(&lights, nullptr);
            const int i = int(robots.size());
            // The place follows from the index alone: robot 23 stands at x = -9 + 2 * 3 = -3 and y
            // = 2 * 2 = 4. The division i / 10 is an integer one on purpose, as it picks the row.
            o->Translate(-9.f + 2.f * float(i % 10), float(i / 10) * 2.f, 0.f);
            robots.push_back(o);
        }
    }

    void Frame() {
        for (CM3DObject* o : robots) o->UpdateKeys();
        // Black packs to 0 in 16 bits, which is what lets the benchmark count drawn pixels as
        // non-zero ones.
        D3D_ClearScreen(0xFF000000);
        D3D_GetDevice()->BeginScene();
        D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        D3D_SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);  // as GL draws below
        M3D_Render();
        D3D_GetDevice()->EndScene();
        int pitch = 0;
        // Locking is part of the measured work, since it yields the frame as 16-bit memory. The
        // unlock runs only when the lock gave a pointer.
        if (WORD* p = D3D_LockBackScreen(&pitch, nullptr)) {
            benchmark::DoNotOptimize(p[0]);
            D3D_UnlockBackScreen(nullptr);
        }
    }
};

// Built on the first call, which comes before the timed loop, and then kept for later runs, so
// set-up is not measured.
World& TheWorld() {
    static World w;
    return w;
}

void BM_SceneFrame(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) return state.SkipWithError("no 3D scene");
    w.SetRobots(int(state.range(0)));
    for (auto _ : state) w.Frame();
    int pitch = 0, drawn = 0;
    if (WORD* p = D3D_LockBackScreen(&pitch, nullptr)) {
        // Runs after timing and looks at the last frame only. The pitch is used as a count of
        // WORDs, not bytes.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) drawn += p[y * pitch + x] != 0;
        D3D_UnlockBackScreen(nullptr);
    }
    state.counters["drawn"] = drawn;
    // Items are robots, so the rates for 10 and 40 robots can be compared directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SceneFrame)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// The same robots' triangles in world space and the fountains' squares, drawn by GL's own
// transform and lighting (two point lights) into a framebuffer of the same size on the GL
// thread, then read back and packed to 16 bits.
void BM_SameTrianglesGlLighting(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) return state.SkipWithError("no 3D scene");
    const int n = int(state.range(0));
    w.SetRobots(n);
    // Each sub-model in its own space, drawn once a robot under that robot's world matrix,
    // as the engine draws them.
    struct GlVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    std::vector<std::vector<GlVertex>> parts;
    std::vector<std::vector<uint32_t>> partIndices;
    for (int s = 0; s < w.model->m_dwModelNum; ++s) {
        const ModelInfo& info = w.model->m_lpModelInfo[s];
        void* data = nullptr;
        info.lpD3DPVertexBufferCurrent->Lock(DDLOCK_READONLY, &data, nullptr);
        const auto* v = static_cast<const float*>(data);
        std::vector<GlVertex> vertices;
        for (DWORD i = 0; i < info.dwPVertexNum; ++i) {
            // A source vertex is 9 floats wide: position, normal, a 32-bit colour, then u and v.
            // Element 6 is the colour and is skipped, so the texture coordinates come from 7 and
            // 8.
            const float* src = v + 9 * i;
            vertices.push_back({src[0], src[1], src[2], src[3], src[4], src[5], src[7], src[8]});
        }
        info.lpD3DPVertexBufferCurrent->Unlock();
        parts.push_back(std::move(vertices));
        // Robot gives a part a single slot, so slot 0 holds all its triangles. The indices are
        // widened to 32 bits to suit GL_UNSIGNED_INT in the draw call.
        partIndices.emplace_back(info.lpFace[0], info.lpFace[0] + info.dwFaceNum[0] * 3);
    }
    std::vector<D3DXMATRIX> modelViews;
    for (CM3DObject* o : w.robots) {
        D3DXMATRIX world(o->m_matWorld), mv;
        // Vectors are rows in D3D, so the world matrix goes on the left and is applied first. The
        // products are made once, outside the timing, as the robots do not move during this
        // benchmark.
        D3DXMatrixMultiply(&mv, &world, &w.view);
        modelViews.push_back(mv);
    }
    std::vector<float> quads;  // the particles as squares of 4 corners
    for (CM3DParticle* p : w.fountains) {
        const ParticleFrameInfo& fi = p->m_lpParticleInfo[0].lpFrameInfo[0];
        for (DWORD k = 0; k < fi.dwParticleNum; ++k) {
            const D3DVECTOR& c = fi.lpPosition[k];
            const float x = c.x + p->m_matWorld._41, y = c.y + p->m_matWorld._42, z = c.z;
            // The squares are 2 units wide, lie in the x-z plane and are not turned to the camera.
            // A corner offset of -1 gives texture coordinate 0 and an offset of 1 gives 1.
            const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
            for (const auto& k2 : corners) quads.insert(quads.end(), {x + k2[0], y, z + k2[1], (k2[0] + 1) / 2, (k2[1] + 1) / 2});
        }
    }
    std::vector<uint32_t> quadIndices;
    // A square takes 20 floats, 4 corners of 5. Square 1 gets the indices 4, 5, 6 and 6, 5, 7, so
    // its two triangles share the edge 5-6.
    for (uint32_t q = 0; q < quads.size() / 20; ++q)
        quadIndices.insert(quadIndices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 2, 4 * q + 1, 4 * q + 3});
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    std::vector<uint16_t> packed(size_t(kW) * kH);
    plat::gl::Framebuffer* fb = nullptr;
    // The robots' texture: one colour, with its mip levels, modulated by the light.
    GLuint texture = 0;
    // GL objects are made on the GL thread, where the context is current. The lambdas capture
    // locals by reference, so this code depends on Run returning only after they have finished.
    plat::gl::Thread::Get()->Run([&] {
        fb = new plat::gl::Framebuffer(kW, kH, 16);
        // On a little-endian machine the bytes are 180, 150, 90 and 255, the same colour as
        // bench.pcx.
        std::vector<uint32_t> texels(32 * 32, 0xFF5A96B4u);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Has to follow the upload of level 0. The minifying filter reads mip levels, and the
        // texture would be incomplete without them.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    });
    const D3DXMATRIX view = w.view, projection = w.projection;
    for (auto _ : state) {
        plat::gl::Thread::Get()->Run([&] {
            fb->Clear({RECT{0, 0, kW, kH}}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f);
            // The clear leaves the framebuffer bound; the renderer's program and arrays are
            // put aside for the fixed-function path and given back afterwards.
            GLint program = 0, vao = 0, arrayBuffer = 0, elementBuffer = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
            glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
            glUseProgram(0);
            // The element buffer binding belongs to the vertex array object, so the renderer's
            // object is unbound first; otherwise clearing that binding would change the renderer's
            // own state.
            glBindVertexArray(0);
            // With no array buffer bound, the gl*Pointer calls below take real memory addresses;
            // with one bound they would be read as offsets into it.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            // Generic attribute 0 stands for the vertex array in this profile.
            for (GLuint a = 0; a < 4; ++a) glDisableVertexAttribArray(a);
            glViewport(0, 0, kW, kH);
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
            glDisable(GL_CULL_FACE);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_FOG);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_TRUE);
            glMatrixMode(GL_PROJECTION);
            // A D3D matrix stored by rows for row vectors has the same memory layout as a GL
            // matrix stored by columns for column vectors, so no transpose is needed.
            glLoadMatrixf(&projection._11);
            glMatrixMode(GL_MODELVIEW);
            // GL transforms a light position by the modelview matrix current at the glLightfv
            // call. The view alone must be loaded here, before a robot's matrix, for the lights to
            // stay fixed in world space.
            glLoadMatrixf(&view._11);
            glEnable(GL_LIGHTING);
            for (int i = 0; i < 2; ++i) {
                const D3DLIGHT7& l = w.lights.m_lpLightInfo[i].D3DLightCurrent;
                const GLfloat pos[4] = {l.dvPosition.x, l.dvPosition.y, l.dvPosition.z, 1.f};
                const GLfloat diffuse[4] = {l.dcvDiffuse.r, l.dcvDiffuse.g, l.dcvDiffuse.b, 1.f};
                glEnable(GLenum(GL_LIGHT0 + i));
                glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, pos);
                glLightfv(GLenum(GL_LIGHT0 + i), GL_DIFFUSE, diffuse);
            }
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            for (const D3DXMATRIX& mv : modelViews) {
                glLoadMatrixf(&mv._11);
                for (size_t p = 0; p < parts.size(); ++p) {
                    glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), &parts[p][0].x);
                    glNormalPointer(GL_FLOAT, sizeof(GlVertex), &parts[p][0].nx);
                    glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), &parts[p][0].u);
                    glDrawElements(GL_TRIANGLES, GLsizei(partIndices[p].size()), GL_UNSIGNED_INT, partIndices[p].data());
                }
            }
            // The squares are already in world space, so the last robot's matrix is replaced by
            // the view alone.
            glLoadMatrixf(&view._11);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisable(GL_LIGHTING);
            // The fountains added to what lies behind them, as the engine's particle pass.
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            // Depth testing stays on, so robots still hide the particles behind them, but without
            // depth writes the squares cannot hide one another.
            glDepthMask(GL_FALSE);
            glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), quads.data());
            glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), quads.data() + 3);
            // The squares were appended fountain by fountain in equal numbers, so equal slices
            // match the fountains: 6,144 indices / 4 = 1,536, or 256 squares of 6.
            const size_t perFountain = quadIndices.size() / kFountains;
            for (int f = 0; f < kFountains; ++f)
                glDrawElements(GL_TRIANGLES, GLsizei(perFountain), GL_UNSIGNED_INT, quadIndices.data() + perFountain * size_t(f));
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_BLEND);
            // glClear obeys the depth mask, so it must not be left off for the next clear of the
            // depth buffer.
            glDepthMask(GL_TRUE);
            glDisable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_LIGHT0);
            glDisable(GL_LIGHT1);
            // The attribute switches are part of the vertex array object too, so they are turned
            // back on while object 0 is still bound.
            for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
            glBindVertexArray(GLuint(vao));
            glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
            // Comes after the vertex array object is bound again, because this binding is stored
            // in that object.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
            glUseProgram(GLuint(program));
            fb->ReadBack(pixels.data());
        });
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            // Takes red from the lowest byte and keeps the top 5, 6 and 5 bits of red, green and
            // blue. The unlit texture colour 180, 150, 90 becomes 22, 37, 11, packed as 0xB4AB.
            packed[i] = uint16_t((p >> 3 & 31) << 11 | (p >> 10 & 63) << 5 | (p >> 19 & 31));
        }
        benchmark::DoNotOptimize(packed.data());
    }
    // The texture and the framebuffer are released on the thread that made them, after the timed
    // loop.
    plat::gl::Thread::Get()->Run([&] {
        glDeleteTextures(1, &texture);
        delete fb;
    });
    int drawn = 0;
    for (uint16_t p : packed) drawn += p != 0;
    state.counters["drawn"] = drawn;
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_SameTrianglesGlLighting)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

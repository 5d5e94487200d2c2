// The 3D device's costs against their yardsticks, in one run:
// - reading the 640 x 480 render target back into 16-bit memory, against showing the
//   front buffer (within 1.5 times);
// - drawing 20 processed meshes of 2,048 triangles through DrawIndexedPrimitiveVB, against
//   the same clip-space triangles handed straight to GL on its thread (within 1.3 times).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gl/gl_render.h"
#include "gl/gl_thread.h"
#include "platform/d3d.h"
#include "platform/d3dx.h"
#include "platform/ddraw_test.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kMeshes = 20, kGrid = 32;  // 32 x 32 cells, two triangles each: 2,048
// 33 x 33 = 1,089 vertices, since 32 cells need 33 grid lines each way. The count fits a WORD,
// which the 16-bit indices depend on.
constexpr int kVertices = (kGrid + 1) * (kGrid + 1);

// One set of surfaces, device and meshes shared by the benchmarks here. The constructor
// transforms, lights and clips every mesh once, so the drawing benchmarks time only the handing
// over of finished screen vertices. ok turns true only at the very end; when no device can be made
// the constructor returns early, with the primary and back surfaces created but processed and
// indices empty.
struct Scene {
    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* zbuffer = nullptr;
    IDirect3D7* d3d = nullptr;
    IDirect3DDevice7* device = nullptr;
    std::vector<IDirect3DVertexBuffer7*> processed;
    std::vector<WORD> indices;
    bool ok = false;

    Scene() {
        plat::ddtest::Reset();
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        dd->CreateSurface(&desc, &primary, nullptr);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = kW;
        desc.dwHeight = kH;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        dd->CreateSurface(&desc, &back, nullptr);
        // The descriptor still carries the width and height set for the back buffer, so the depth
        // buffer gets the same size as the target.
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
        desc.ddpfPixelFormat.dwSize = 32;
        desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        desc.ddpfPixelFormat.dwZBufferBitDepth = 16;
        dd->CreateSurface(&desc, &zbuffer, nullptr);
        // Direct3D 7 takes the depth buffer from the surfaces attached to the render target, so
        // this has to come before CreateDevice.
        back->AddAttachedSurface(zbuffer);
        dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d));
        if (!d3d || d3d->CreateDevice(IID_IDirect3DHALDevice, back, &device) != D3D_OK) return;
        D3DXMATRIX view, proj;
        const D3DXVECTOR3 eye(0, 0, -6), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&proj, 0.8f, 4.f / 3.f, 1.f, 100.f);
        device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
        D3DMATERIAL7 m{};
        m.diffuse = {{1.f}, {1.f}, {1.f}, {1.f}};
        device->SetMaterial(&m);
        D3DLIGHT7 l{};
        l.dltType = D3DLIGHT_DIRECTIONAL;
        l.dcvDiffuse = {{1.f}, {0.9f}, {0.8f}, {1.f}};
        l.dvDirection = {{0.3f}, {-0.5f}, {1.f}};
        device->SetLight(0, &l);
        device->LightEnable(0, TRUE);

        // A bumpy sheet, placed 20 times across the view.
        IDirect3DVertexBuffer7* source = nullptr;
        D3DVERTEXBUFFERDESC vb{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_SYSTEMMEMORY, 0x152, kVertices};
        d3d->CreateVertexBuffer(&vb, &source, 0);
        void* p = nullptr;
        source->Lock(0, &p, nullptr);
        auto* v = static_cast<float*>(p);
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x) {
                const float fx = float(x) / kGrid, fy = float(y) / kGrid;
                // Nine 4-byte slots, 36 bytes a vertex: position, normal, colour, texture
                // coordinates. The sheet is one unit square around the origin with y falling as
                // the row rises, so x = 0, y = 0 lands at (-0.5, 0.5). Slot 6 is only a
                // placeholder for the colour.
                const float vals[9] = {fx - 0.5f, 0.5f - fy, 0.1f * std::sin(fx * 12) * std::cos(fy * 9), 0, 0, -1, 0, fx, fy};
                std::memcpy(v, vals, 36);
                const D3DCOLOR white = 0xFFFFFFFF;
                // The colour goes in as raw bits; stored through the float array it would be
                // converted to a float value.
                std::memcpy(v + 6, &white, 4);
                std::memcpy(v + 7, vals + 7, 8);
                v += 9;
            }
        source->Unlock();
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                // The cell's corners: a and b on its upper edge, c and d one row of 33 further on.
                // Cell x = 1, y = 2 gives 67, 68, 100 and 101, so the triangles 67-68-100 and
                // 100-68-101. Both run clockwise as seen from the eye, the winding that Direct3D's
                // default culling keeps.
                const WORD a = WORD(y * (kGrid + 1) + x), b = WORD(a + 1), c = WORD(a + kGrid + 1), d = WORD(c + 1);
                indices.insert(indices.end(), {a, b, c, c, b, d});
            }
        // Only the vertex format changes; the outputs keep the source's memory flag and vertex
        // count.
        vb.dwFVF = D3DFVF_TLVERTEX;
        for (int i = 0; i < kMeshes; ++i) {
            D3DXMATRIX world;
            // Four rows of five, at three depths: mesh 7 goes to (0, 0.4, 1). Rows are 0.8 apart
            // but a sheet is 1 high, so neighbouring rows overlap and the depth test has work to
            // do.
            D3DXMatrixTranslation(&world, float(i % 5) - 2.f, 1.2f - float(i / 5) * 0.8f, float(i % 3));
            device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
            IDirect3DVertexBuffer7* out = nullptr;
            d3d->CreateVertexBuffer(&vb, &out, 0);
            // ProcessVertices uses the matrices, material and light the device holds at this
            // moment, so the world matrix must be set first. Later changes to them do not touch
            // the stored result.
            out->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_LIGHT | D3DVOP_CLIP, 0, kVertices, source, 0, device, 0);
            processed.push_back(out);
        }
        source->Release();
        ok = true;
    }

    ~Scene() {
        for (auto* vb : processed) vb->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        back->DeleteAttachedSurface(0, zbuffer);
        zbuffer->Release();
        back->Release();
        primary->Release();
        dd->Release();
    }
};

// Built on the first call, which each benchmark makes before its timed loop, and kept until the
// program exits. A scene that failed is not tried again.
Scene& TheScene() {
    static Scene s;
    return s;
}

// Waits for everything queued on the GL thread.
void Finish() {
    plat::gl::Thread::Get()->Run([] {});
}

// Yardstick of the read-back: the present of bench/ddraw_blit.cpp.
void BM_PresentFrontBuffer(benchmark::State& state) {
    // No check of ok is needed: this uses only the two surfaces, which are created before the
    // device.
    Scene& s = TheScene();
    for (auto _ : state) {
        s.primary->Blt(nullptr, s.back, nullptr, DDBLT_WAIT, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrontBuffer);

// A clear of one pixel makes the framebuffer newer and GL finishes it untimed; the
// read-only lock then reads the whole target back and converts it to 565.
void BM_ReadBackTarget(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no 3D device");
    D3DRECT one{0, 0, 1, 1};
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    for (auto _ : state) {
        state.PauseTiming();
        s.device->Clear(1, &one, D3DCLEAR_TARGET, 0xFF102030, 1.f, 0);
        // glFinish has to run on the thread that owns the GL context. Without it the lock below
        // would also be charged for the clear.
        plat::gl::Thread::Get()->Run([] { glFinish(); });
        state.ResumeTiming();
        s.back->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
        s.back->Unlock(nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReadBackTarget);

void BM_DrawProcessedMeshes(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no 3D device");
    for (auto _ : state) {
        s.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        for (auto* vb : s.processed)
            s.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, kVertices, s.indices.data(),
                                             DWORD(s.indices.size()), D3DDP_WAIT);
        // The draws are only queued, so without this wait an iteration could end with its work
        // still pending.
        Finish();
    }
    // 20 x 32 x 32 x 2 = 40,960 triangles an iteration, counted the same way in the GL yardstick
    // so the two rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kGrid * kGrid * 2);
}
BENCHMARK(BM_DrawProcessedMeshes)->Unit(benchmark::kMillisecond);

// The same triangles with the same states, handed to GL on its thread without the
// device: what the device adds is the copy into the queue and its checks.
void BM_SameTrianglesStraightToGl(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) return state.SkipWithError("no 3D device");
    std::vector<std::vector<plat::d3d::ScreenVertex>> meshes;
    for (auto* vb : s.processed) {
        void* p = nullptr;
        vb->Lock(DDLOCK_READONLY, &p, nullptr);
        std::vector<plat::d3d::ScreenVertex> v(kVertices);
        const auto* tl = static_cast<const D3DTLVERTEX*>(p);
        for (int i = 0; i < kVertices; ++i) {
            // Undoes the perspective divide: rhw is 1/w, so rhw = 0.125 gives w = 8 and sx = 320
            // becomes 2,560, which dividing by w turns back into 320.
            const float w = 1.f / tl[i].rhw;
            v[size_t(i)] = {tl[i].sx * w, tl[i].sy * w, tl[i].sz * w, w, tl[i].color, tl[i].specular, tl[i].tu, tl[i].tv};
        }
        vb->Unlock();
        meshes.push_back(std::move(v));
    }
    // Widened before the loop, so the conversion is not timed.
    std::vector<uint32_t> indices(s.indices.begin(), s.indices.end());
    plat::gl::Framebuffer* fb = nullptr;
    plat::gl::Thread::Get()->Run([&] { fb = new plat::gl::Framebuffer(kW, kH, 16); });
    plat::gl::DrawState st;
    st.targetWidth = st.viewWidth = kW;
    st.targetHeight = st.viewHeight = kH;
    st.depthTest = true;
    for (auto _ : state) {
        // Clear and draws travel as one job, so an iteration waits for the GL thread once. The
        // clear is timed here because the device's benchmark times its own as well.
        plat::gl::Thread::Get()->Run([&] {
            fb->Clear({RECT{0, 0, kW, kH}}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f);
            for (const auto& v : meshes)
                fb->Draw(st, D3DPT_TRIANGLELIST, v.data(), v.size(), indices.data(), indices.size());
        });
    }
    // The framebuffer holds GL objects, so it is deleted on the thread that created it.
    plat::gl::Thread::Get()->Run([&] { delete fb; });
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kGrid * kGrid * 2);
}
BENCHMARK(BM_SameTrianglesStraightToGl)->Unit(benchmark::kMillisecond);

}  // namespace

// The transform-and-lighting stage through ProcessVertices: each case sets the device up,
// processes one vertex and reads the transformed vertex back.
#include <cmath>
#include <cstring>
#include <functional>

#include "d3d_fixture.h"

namespace {

// One untransformed vertex, which Process packs into the layout that fvf names. The defaults put
// it at mid-depth with a unit normal along -z, straight against the direction Light gives, so a
// plain directional case gets the full cosine of 1.
struct Source {
    DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152
    float x = 0, y = 0, z = 0.5f;
    float nx = 0, ny = 0, nz = -1;
    D3DCOLOR diffuse = 0xFFFFFFFF;
    float u = 0.25f, v = 0.75f;
};

// Builds a light from zeroed fields, so its ambient, specular and distance attenuation terms add
// nothing unless a case sets them. The constant attenuation starts at 1, which keeps the divisor
// of the attenuation formula from being zero.
D3DLIGHT7 Light(D3DLIGHTTYPE type, D3DCOLORVALUE diffuse) {
    D3DLIGHT7 l{};
    l.dltType = type;
    l.dcvDiffuse = diffuse;
    l.dvDirection = {{0.f}, {0.f}, {1.f}};
    l.dvRange = D3DLIGHT_RANGE_MAX;
    l.dvAttenuation0 = 1.f;
    return l;
}

class TnlTest : public D3DTest {
public:
    // The cases' set-up functions reach these.
    using D3DTest::device;

    // Packs the vertex into a one-vertex source buffer, runs ProcessVertices into a TLVERTEX
    // buffer and returns a copy taken before both buffers are released. The checks are EXPECT
    // because ASSERT returns without a value and does not compile in a function that has to return
    // one.
    D3DTLVERTEX Process(const Source& s, DWORD ops = D3DVOP_TRANSFORM | D3DVOP_LIGHT | D3DVOP_CLIP) {
        IDirect3DVertexBuffer7 *src = nullptr, *dst = nullptr;
        D3DVERTEXBUFFERDESC d{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_SYSTEMMEMORY, s.fvf, 1};
        EXPECT_EQ(d3d->CreateVertexBuffer(&d, &src, 0), D3D_OK);
        d.dwFVF = D3DFVF_TLVERTEX;
        EXPECT_EQ(d3d->CreateVertexBuffer(&d, &dst, 0), D3D_OK);
        void* p = nullptr;
        EXPECT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
        auto* b = static_cast<uint8_t*>(p);
        const float pos[3] = {s.x, s.y, s.z}, nrm[3] = {s.nx, s.ny, s.nz}, uv[2] = {s.u, s.v};
        // The fields go in the fixed order of flexible vertex formats: position, normal, reserved,
        // diffuse, specular, texture coordinates. An optional field moves b only when its flag is
        // set; a step out of order would shift everything after it.
        std::memcpy(b, pos, 12), b += 12;
        if (s.fvf & D3DFVF_NORMAL) std::memcpy(b, nrm, 12), b += 12;
        // D3DFVF_LVERTEX has a reserved DWORD at this place, which is skipped rather than written.
        if (s.fvf & D3DFVF_RESERVED1) b += 4;
        if (s.fvf & D3DFVF_DIFFUSE) std::memcpy(b, &s.diffuse, 4), b += 4;
        if (s.fvf & D3DFVF_SPECULAR) {
            // The fog test reads this opaque alpha back once fog is off.
            const D3DCOLOR spec = 0xFF000000u;
            std::memcpy(b, &spec, 4), b += 4;
        }
        // Written without a flag check, so an fvf given to Process needs one set of two texture
        // coordinates.
        std::memcpy(b, uv, 8);
        src->Unlock();
        EXPECT_EQ(dst->ProcessVertices(ops, 0, 1, src, 0, device, 0), D3D_OK);
        D3DTLVERTEX out{};
        EXPECT_EQ(dst->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &p, nullptr), D3D_OK);
        std::memcpy(&out, p, sizeof out);
        dst->Unlock();
        src->Release();
        dst->Release();
        return out;
    }

    // Uses slot 0, so a second call replaces the first light. A failed ASSERT_EQ leaves only this
    // helper, and the set-up function that called it goes on.
    void SetLight(const D3DLIGHT7& l) {
        D3DLIGHT7 copy = l;
        ASSERT_EQ(device->SetLight(0, &copy), D3D_OK);
        ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    }

    void SetMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {}, D3DCOLORVALUE emissive = {}) {
        D3DMATERIAL7 m{};
        m.diffuse = diffuse;
        m.ambient = ambient;
        m.emissive = emissive;
        ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
    }
};

// No matrices are set, so positions act directly as clip coordinates with w 1. Clip y points up
// while screen y runs down: in the third case x -1 gives 16, y -1 gives 8 + 16 = 24, and z 1 gives
// the far depth 0.75.
TEST_F(TnlTest, PositionsMapOntoTheViewportWithDepthRange) {
    OpenDevice(64, 64);
    struct Case {
        D3DVIEWPORT7 vp;
        float x, y, z;
        float sx, sy, sz;
    } cases[] = {
        {{0, 0, 64, 64, 0.f, 1.f}, 0, 0, 0.5f, 32, 32, 0.5f},
        {{0, 0, 64, 64, 0.f, 1.f}, 1, 1, 0.f, 64, 0, 0.f},
        {{16, 8, 32, 16, 0.25f, 0.75f}, -1, -1, 1.f, 16, 24, 0.75f},
        {{16, 8, 32, 16, 0.25f, 0.75f}, 0.5f, 0, 0.5f, 40, 16, 0.5f},
    };
    // Lighting is on by default and would replace the vertex colour checked below.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    for (const Case& c : cases) {
        D3DVIEWPORT7 vp = c.vp;
        ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
        Source s;
        s.x = c.x, s.y = c.y, s.z = c.z;
        const D3DTLVERTEX t = Process(s);
        EXPECT_FLOAT_EQ(t.sx, c.sx);
        EXPECT_FLOAT_EQ(t.sy, c.sy);
        EXPECT_FLOAT_EQ(t.sz, c.sz);
        EXPECT_FLOAT_EQ(t.rhw, 1.f);
        EXPECT_FLOAT_EQ(t.tu, 0.25f);
        EXPECT_FLOAT_EQ(t.tv, 0.75f);
        EXPECT_EQ(t.color, 0xFFFFFFFFu) << "unlit vertices keep their colour";
    }
}

TEST_F(TnlTest, WorldViewProjectionApplyInOrderAndGiveReciprocalW) {
    OpenDevice(64, 64);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    D3DXMATRIX world, view, proj;
    D3DXMatrixTranslation(&world, 1, 0, 0);
    D3DXMatrixTranslation(&view, 0, 0, 3);
    // A right-angle field of view with a square aspect scales x and y by 1, so x/w is simply view
    // x over view depth.
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 2, 1.f, 1.f, 11.f);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj), D3D_OK);
    Source s;
    s.x = 0, s.y = 0, s.z = 1;  // world (1, 0, 1), view (1, 0, 4): x/w = 0.25
    const D3DTLVERTEX t = Process(s);
    EXPECT_FLOAT_EQ(t.sx, 32 + 0.25f * 32);
    EXPECT_FLOAT_EQ(t.sy, 32);
    EXPECT_FLOAT_EQ(t.rhw, 0.25f);
    // The projection scales depth by 11 / (11 - 1) = 1.1 and subtracts 1.1 times the near distance
    // 1, so the result is (4.4 - 1.1) / 4 = 0.825.
    EXPECT_NEAR(t.sz, (1.1f * 4 - 1.1f) / 4, 1e-6f);
}

TEST_F(TnlTest, LightingFollowsTheFormulas) {
    OpenDevice(64, 64);
    const D3DCOLORVALUE white{{1.f}, {1.f}, {1.f}, {1.f}};
    const D3DCOLORVALUE red{{1.f}, {0.f}, {0.f}, {1.f}};
    struct Case {
        const char* name;
        // Receives the fixture as an argument because the device is made anew before each case.
        // The lambdas hold the colours by reference, which works as they run within this test.
        std::function<void(TnlTest&)> setup;
        Source src;
        D3DCOLOR want;
    } cases[] = {
        {"directional, facing", [&](TnlTest& t) {
             t.SetMaterial(white);
             // The cosine is 1, so the light's own colour comes out: 0.5 * 255 = 127.5 and 0.25 *
             // 255 = 63.75 become 0x80 and 0x40, which means rounding and not truncation.
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, {{1.f}, {0.5f}, {0.25f}, {1.f}}));
         },
         Source{}, 0xFFFF8040},
        {"directional, 60 degrees off", [&](TnlTest& t) {
             t.SetMaterial(white);
             // The normal (0.866, 0, -0.5) still has length 1, and its cosine against the light is
             // 0.5, hence 0x80.
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, white));
         },
         [] { Source s; s.nx = std::sqrt(0.75f), s.nz = -0.5f; return s; }(), 0xFF808080},
        {"point, attenuation 1/(0 + 1 d)", [&](TnlTest& t) {
             t.SetMaterial(white);
             D3DLIGHT7 l = Light(D3DLIGHT_POINT, white);
             l.dvPosition = {{0.f}, {0.f}, {-1.5f}};  // 2 from the vertex at z 0.5
             // At distance 2 the factor is 1 / (0 + 1 * 2) = 0.5.
             l.dvAttenuation0 = 0, l.dvAttenuation1 = 1;
             t.SetLight(l);
         },
         Source{}, 0xFF808080},
        {"point, quadratic attenuation", [&](TnlTest& t) {
             t.SetMaterial(white);
             D3DLIGHT7 l = Light(D3DLIGHT_POINT, white);
             l.dvPosition = {{0.f}, {0.f}, {-1.5f}};
             // The factor is a quarter, and 63.75 rounds to 0x40.
             l.dvAttenuation0 = 1, l.dvAttenuation2 = 0.75f;  // 1 / (1 + 0.75 * 4)
             t.SetLight(l);
         },
         Source{}, 0xFF404040},
        {"point, out of range", [&](TnlTest& t) {
             t.SetMaterial(white);
             D3DLIGHT7 l = Light(D3DLIGHT_POINT, white);
             l.dvPosition = {{0.f}, {0.f}, {-1.5f}};
             // The vertex is 2 away, just past the range, so the light adds nothing. Alpha stays
             // 0xFF because it comes from the diffuse colour, not from the light.
             l.dvRange = 1.9f;
             t.SetLight(l);
         },
         Source{}, 0xFF000000},
        {"spot, inside the inner cone", [&](TnlTest& t) {
             t.SetMaterial(white);
             D3DLIGHT7 l = Light(D3DLIGHT_SPOT, white);
             l.dvPosition = {{0.f}, {0.f}, {-1.5f}};
             // The vertex lies on the light's axis, at angle 0, so neither cone nor falloff dims
             // it.
             l.dvTheta = 0.5f, l.dvPhi = 1.f, l.dvFalloff = 1.f;
             t.SetLight(l);
         },
         Source{}, 0xFFFFFFFF},
        {"spot, outside the outer cone", [&](TnlTest& t) {
             t.SetMaterial(white);
             D3DLIGHT7 l = Light(D3DLIGHT_SPOT, white);
             l.dvPosition = {{0.f}, {0.f}, {-1.5f}};
             // The axis now points along +x while the vertex lies along +z: 90 degrees off, far
             // beyond half of dvPhi.
             l.dvDirection = {{1.f}, {0.f}, {0.f}};
             l.dvTheta = 0.5f, l.dvPhi = 1.f;
             t.SetLight(l);
         },
         Source{}, 0xFF000000},
        {"diffuse from the vertex colour", [&](TnlTest& t) {
             // The red material must not show, since the diffuse colour and its alpha come from
             // the vertex by default.
             t.SetMaterial(red);
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, white));
         },
         [] { Source s; s.diffuse = 0x8000FF00; return s; }(), 0x8000FF00},
        {"diffuse from the material", [&](TnlTest& t) {
             t.SetMaterial(red);
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, white));
             ASSERT_EQ(t.device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL), D3D_OK);
         },
         [] { Source s; s.diffuse = 0xFF00FF00; return s; }(), 0xFFFF0000},
        {"global ambient times material ambient, plus emissive", [&](TnlTest& t) {
             // Global ambient 0x80 gives red 0x80 and green 0x40, and emissive 0.25 gives blue
             // 0x40. The alpha is the vertex's 0xFF, not the zero of the material's diffuse.
             t.SetMaterial({}, {{1.f}, {0.5f}, {0.f}, {0.f}}, {{0.f}, {0.f}, {0.25f}, {0.f}});
             ASSERT_EQ(t.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00808080), D3D_OK);
         },
         Source{}, 0xFF804040},
        {"no normal: ambient and emissive only", [&](TnlTest& t) {
             // The vertex format has no normal, so the enabled light adds nothing. What remains is
             // ambient 0x40 times the vertex's red, as the ambient source is COLOR1, plus the blue
             // emissive 0x40.
             t.SetMaterial(white, {}, {{0.f}, {0.f}, {0.25f}, {0.f}});
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, white));
             ASSERT_EQ(t.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00404040), D3D_OK);
             ASSERT_EQ(t.device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1), D3D_OK);
         },
         [] { Source s; s.fvf = D3DFVF_LVERTEX; s.diffuse = 0xFFFF0000; return s; }(), 0xFF400040},
        {"lighting off", [&](TnlTest& t) {
             t.SetLight(Light(D3DLIGHT_DIRECTIONAL, white));
             ASSERT_EQ(t.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
         },
         [] { Source s; s.diffuse = 0x12345678; return s; }(), 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so the teardown comes first. Starting over
        // keeps a light or material source set by one case out of the next.
        TearDown();
        SetUp();
        OpenDevice(64, 64);
        c.setup(*this);
        EXPECT_EQ(Process(c.src).color, c.want);
    }
}

// With the view left at identity, z is the depth, and linear fog gives (4 - z) / 4 of 255: depth 1
// gives 191.25, stored as 191, and depth 2 gives 127.5, stored as 128. Depth 6 would be negative
// and is held at 0.
TEST_F(TnlTest, VertexFogGoesIntoSpecularAlpha) {
    OpenDevice(64, 64);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    float start = 0.f, end = 4.f;
    DWORD bits;
    // Render states take a DWORD, so the float travels as its bit pattern; a plain conversion
    // would pass the number 4 instead.
    std::memcpy(&bits, &start, 4);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGSTART, bits), D3D_OK);
    std::memcpy(&bits, &end, 4);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGEND, bits), D3D_OK);
    struct Case {
        float z;
        DWORD alpha;
    } cases[] = {{1.f, 191}, {2.f, 128}, {0.f, 255}, {6.f, 0}};
    for (const Case& c : cases) {
        Source s;
        s.z = c.z;
        EXPECT_EQ(Process(s).specular >> 24, c.alpha) << "view depth " << c.z;
    }
    // Without fog the vertex keeps its own specular alpha.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE), D3D_OK);
    // At depth 2 fog would have given 128, so 0xFF can only be the vertex's own alpha.
    Source s;
    s.fvf = D3DFVF_LVERTEX;
    s.z = 2.f;
    EXPECT_EQ(Process(s).specular >> 24, 0xFFu);
}

TEST_F(TnlTest, TextureTransformWithTwoCoordinates) {
    OpenDevice(64, 64);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 2, 3, 1);
    m._31 = 0.5f;  // two coordinates enter as (u, v, 1, 0)
    m._32 = 0.25f;
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &m), D3D_OK);
    Source s;
    // The matrix is already set here, which shows that setting it alone changes nothing.
    EXPECT_FLOAT_EQ(Process(s).tu, 0.25f) << "no transform until the flags ask for one";
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2), D3D_OK);
    const D3DTLVERTEX t = Process(s);
    EXPECT_FLOAT_EQ(t.tu, 0.25f * 2 + 0.5f);
    EXPECT_FLOAT_EQ(t.tv, 0.75f * 3 + 0.25f);
}

TEST_F(TnlTest, ProcessVerticesIsCountedAndChecksItsBuffers) {
    OpenDevice(64, 64);
    // The counters are compared with a reading taken first, so earlier calls do not matter.
    const auto before = plat::d3dtest::Processed();
    Process(Source{});
    EXPECT_EQ(plat::d3dtest::Processed().calls, before.calls + 1);
    EXPECT_EQ(plat::d3dtest::Processed().vertices, before.vertices + 1);

    IDirect3DVertexBuffer7 *src = nullptr, *dst = nullptr;
    D3DVERTEXBUFFERDESC d{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_SYSTEMMEMORY, 0x152, 4};
    ASSERT_EQ(d3d->CreateVertexBuffer(&d, &src, 0), D3D_OK);
    d.dwFVF = D3DFVF_TLVERTEX;
    ASSERT_EQ(d3d->CreateVertexBuffer(&d, &dst, 0), D3D_OK);
    // Four vertices fit: writing 3 from index 2 would need 5. The next line asks the same of the
    // source.
    EXPECT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM, 2, 3, src, 0, device, 0), DDERR_INVALIDPARAMS) << "past the end";
    EXPECT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM, 0, 3, src, 2, device, 0), DDERR_INVALIDPARAMS);
    // The roles are swapped, so the target is the untransformed format and the call is refused.
    EXPECT_EQ(src->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, dst, 0, device, 0), D3DERR_INVALIDVERTEXTYPE);
    // The arguments that follow are valid, so the error comes from the injection, which is used up
    // after one call.
    plat::d3dtest::FailCall(plat::d3dtest::Call::ProcessVertices, D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, src, 0, device, 0), D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, src, 0, device, 0), D3D_OK);
    src->Release();
    dst->Release();
}

}  // namespace

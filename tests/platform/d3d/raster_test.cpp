// Pixels drawn by the device on the software renderer, compared inside shapes with one
// step of a 16-bit channel to spare.
#include <cstring>
#include <string>

#include "d3d_fixture.h"

namespace {

D3DTLVERTEX Tl(float x, float y, float z, D3DCOLOR c, float u = 0, float v = 0) {
    D3DTLVERTEX t{};
    t.sx = x, t.sy = y, t.sz = z, t.rhw = 1.f, t.color = c, t.specular = 0xFF000000u, t.tu = u, t.tv = v;
    return t;
}

class RasterTest : public D3DTest {
protected:
    // A clockwise (front-facing) rectangle as two triangles.
    HRESULT Rect(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
        D3DTLVERTEX v[6] = {Tl(x0, y0, z, c, 0, 0), Tl(x1, y0, z, c, 1, 0), Tl(x0, y1, z, c, 0, 1),
                            Tl(x0, y1, z, c, 0, 1), Tl(x1, y0, z, c, 1, 0), Tl(x1, y1, z, c, 1, 1)};
        return device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, D3DDP_WAIT);
    }

    // A w x h texture surface of the given 16-bit layout (masks), optionally with mip levels.
    IDirectDrawSurface7* Texture(int w, int h, DWORD r, DWORD g, DWORD b, DWORD a = 0, int mips = 0) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (mips ? DDSD_MIPMAPCOUNT : 0);
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.dwMipMapCount = DWORD(mips + 1);
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | (mips ? DDSCAPS_MIPMAP | DDSCAPS_COMPLEX : 0);
        d.ddpfPixelFormat.dwSize = 32;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        d.ddpfPixelFormat.dwRBitMask = r;
        d.ddpfPixelFormat.dwGBitMask = g;
        d.ddpfPixelFormat.dwBBitMask = b;
        d.ddpfPixelFormat.dwRGBAlphaBitMask = a;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
        return s ? Keep(s) : nullptr;
    }

    // Fills the quadrants of a surface: top-left, top-right, bottom-left, bottom-right.
    static void Quadrants(IDirectDrawSurface7* s, uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + long(y) * d.lPitch);
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                const bool right = x >= d.dwWidth / 2, bottom = y >= d.dwHeight / 2;
                row[x] = bottom ? (right ? br : bl) : (right ? tr : tl);
            }
        }
        s->Unlock(nullptr);
    }

    uint16_t Raw(int x, int y) { return Pixels(target)[size_t(y) * size_t(width) + size_t(x)]; }

    // A quad over the whole target in clip space (identity transforms), facing the viewer,
    // texture (0, 0) at the top left; drawn as triangles 0 1 2 and 2 1 3.
    static void ClipQuad(D3DVERTEX (&v)[4]) {
        const float xy[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            v[i] = D3DVERTEX{};
            v[i].x = xy[i][0], v[i].y = xy[i][1], v[i].z = 0.5f;
            v[i].nz = -1.f;
            v[i].tu = xy[i][2], v[i].tv = xy[i][3];
        }
    }
    static constexpr WORD kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

    // A vertex buffer of `fvf` holding the vertices, and one of transformed vertices as
    // large for ProcessVertices to fill; the test releases both.
    template <class Vertex, size_t N>
    void Buffers(DWORD fvf, const Vertex (&vertices)[N], IDirect3DVertexBuffer7** source,
                 IDirect3DVertexBuffer7** processed) {
        D3DVERTEXBUFFERDESC d{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_SYSTEMMEMORY, fvf, DWORD(N)};
        ASSERT_EQ(d3d->CreateVertexBuffer(&d, source, 0), D3D_OK);
        d.dwFVF = D3DFVF_TLVERTEX;
        ASSERT_EQ(d3d->CreateVertexBuffer(&d, processed, 0), D3D_OK);
        void* p = nullptr;
        ASSERT_EQ((*source)->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
        std::memcpy(p, vertices, sizeof vertices);
        (*source)->Unlock();
    }
};

TEST_F(RasterTest, PixelCentresLieOnWholeCoordinates) {
    OpenDevice();
    ClearTo(0xFF000000);
    // Edges at 10.4 and 20.4: pixel centres 11 to 20 lie inside.
    ASSERT_EQ(Rect(10.4f, 10.4f, 20.4f, 20.4f, 0.5f, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(Near(10, 15, 0x000000));
    EXPECT_TRUE(Near(11, 15, 0x00FF00));
    EXPECT_TRUE(Near(20, 15, 0x00FF00));
    EXPECT_TRUE(Near(21, 15, 0x000000));
    EXPECT_TRUE(Near(15, 10, 0x000000));
    EXPECT_TRUE(Near(15, 11, 0x00FF00));
    EXPECT_TRUE(Near(15, 20, 0x00FF00));
    EXPECT_TRUE(Near(15, 21, 0x000000));
}

TEST_F(RasterTest, LitTexturedQuadModulatesTheTextureByTheLight) {
    for (auto layout : {plat::ddtest::Layout::Rgb565, plat::ddtest::Layout::Rgb555}) {
        SCOPED_TRACE(layout == plat::ddtest::Layout::Rgb565 ? "565 target" : "555 target");
        TearDown();
        SetUp();
        OpenDevice(64, 64, 16, layout);
        if (layout == plat::ddtest::Layout::Rgb555) Use555();
        IDirectDrawSurface7* tex = Texture(8, 8, 0xF800, 0x07E0, 0x001F);
        Quadrants(tex, 0xF800, 0x07E0, 0x001F, 0xFFFF);
        ASSERT_EQ(device->SetTexture(0, tex), D3D_OK);
        D3DMATERIAL7 m{};
        m.diffuse = {{1.f}, {1.f}, {1.f}, {1.f}};
        ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
        D3DLIGHT7 l{};
        l.dltType = D3DLIGHT_DIRECTIONAL;
        l.dcvDiffuse = {{0.5f}, {0.5f}, {0.5f}, {1.f}};
        l.dvDirection = {{0.f}, {0.f}, {1.f}};
        ASSERT_EQ(device->SetLight(0, &l), D3D_OK);
        ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
        ClearTo(0xFF000000);
        D3DVERTEX v[4];
        ClipQuad(v);
        WORD idx[6];
        std::memcpy(idx, kQuadIndices, sizeof idx);
        ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 4, idx, 6, D3DDP_WAIT), D3D_OK);
        EXPECT_TRUE(Near(16, 16, 0x800000));
        EXPECT_TRUE(Near(48, 16, 0x008000));
        EXPECT_TRUE(Near(16, 48, 0x000080));
        EXPECT_TRUE(Near(48, 48, 0x808080));
    }
}

// The texture matrix moves and turns the texture on the drawn quad (two coordinates enter
// as (u, v, 1, 0), wrapping addressing), on both roads of untransformed vertices: drawn at
// once, and processed into a vertex buffer first as the 3D engine does.
TEST_F(RasterTest, TheTextureMatrixMovesAndTurnsTheDrawnTexture) {
    constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
    struct Case {
        const char* what;
        float m11, m12, m21, m22, m31, m32;  // the rest of the matrix as the identity's
        DWORD flags;
        uint32_t want[4];  // the quarters of the target: top left, top right, bottom left, bottom right
    } cases[] = {
        {"identity", 1, 0, 0, 1, 0, 0, D3DTTFF_COUNT2, {kRed, kGreen, kBlue, kWhite}},
        {"half across", 1, 0, 0, 1, 0.5f, 0, D3DTTFF_COUNT2, {kGreen, kRed, kWhite, kBlue}},
        {"half down", 1, 0, 0, 1, 0, 0.5f, D3DTTFF_COUNT2, {kBlue, kWhite, kRed, kGreen}},
        // u' = v, v' = 1 - u: a quarter turn.
        {"a quarter turn", 0, -1, 1, 0, 0, 1, D3DTTFF_COUNT2, {kBlue, kRed, kWhite, kGreen}},
        {"a quarter turn, flags off", 0, -1, 1, 0, 0, 1, D3DTTFF_DISABLE, {kRed, kGreen, kBlue, kWhite}},
    };
    OpenDevice();
    IDirectDrawSurface7* tex = Texture(8, 8, 0xF800, 0x07E0, 0x001F);
    Quadrants(tex, 0xF800, 0x07E0, 0x001F, 0xFFFF);
    ASSERT_EQ(device->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    D3DVERTEX v[4];
    ClipQuad(v);
    WORD idx[6];
    std::memcpy(idx, kQuadIndices, sizeof idx);
    IDirect3DVertexBuffer7 *source = nullptr, *processed = nullptr;
    Buffers(D3DFVF_VERTEX, v, &source, &processed);
    ASSERT_TRUE(source && processed);
    for (const Case& c : cases)
        for (bool viaBuffer : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (viaBuffer ? ", processed first" : ", drawn at once"));
            D3DXMATRIX m;
            D3DXMatrixIdentity(&m);
            m._11 = c.m11, m._12 = c.m12, m._21 = c.m21, m._22 = c.m22, m._31 = c.m31, m._32 = c.m32;
            ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &m), D3D_OK);
            ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags), D3D_OK);
            ClearTo(0xFF000000);
            if (viaBuffer) {
                ASSERT_EQ(processed->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP, 0, 4, source, 0, device, 0), D3D_OK);
                ASSERT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, processed, 0, 4, idx, 6, D3DDP_WAIT), D3D_OK);
            } else {
                ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 4, idx, 6, D3DDP_WAIT),
                          D3D_OK);
            }
            EXPECT_TRUE(Near(16, 16, c.want[0]));
            EXPECT_TRUE(Near(48, 16, c.want[1]));
            EXPECT_TRUE(Near(16, 48, c.want[2]));
            EXPECT_TRUE(Near(48, 48, c.want[3]));
        }
    processed->Release();
    source->Release();
}

TEST_F(RasterTest, BlendFactors) {
    OpenDevice();
    struct Case {
        DWORD src, dest;
        uint32_t want;
    } cases[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO, 0xFF0000},
        {D3DBLEND_ONE, D3DBLEND_ONE, 0xFF4040},
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xA02020},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x400000},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0xA02020},
    };
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "blend " << c.src << ", " << c.dest);
        ClearTo(0xFF404040);
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, c.src), D3D_OK);
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DESTBLEND, c.dest), D3D_OK);
        ASSERT_EQ(Rect(8, 8, 56, 56, 0.5f, 0x80FF0000), D3D_OK);
        EXPECT_TRUE(Near(32, 32, c.want));
        EXPECT_TRUE(Near(2, 2, 0x404040));
    }
}

TEST_F(RasterTest, DepthTestKeepsTheNearerSurface) {
    OpenDevice();
    ClearTo(0xFF000000);
    ASSERT_EQ(Rect(0, 0, 32, 64, 0.2f, 0xFFFF0000), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.6f, 0xFF00FF00), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0xFF0000)) << "the farther quad stays behind";
    EXPECT_TRUE(Near(48, 32, 0x00FF00));
    // Without Z writes a nearer quad draws but leaves the depth as it was.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.4f, 0xFF0000FF), D3D_OK);
    EXPECT_TRUE(Near(48, 32, 0x0000FF));
    EXPECT_TRUE(Near(16, 32, 0xFF0000));
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFF00), D3D_OK);
    EXPECT_TRUE(Near(48, 32, 0xFFFF00));
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.9f, 0xFF0000FF), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0x0000FF)) << "with Z off everything draws";
}

TEST_F(RasterTest, CullingRemovesTheNamedWinding) {
    OpenDevice();
    const D3DTLVERTEX cw[3] = {Tl(8, 8, 0.5f, 0xFFFFFFFF), Tl(56, 8, 0.5f, 0xFFFFFFFF), Tl(8, 56, 0.5f, 0xFFFFFFFF)};
    const D3DTLVERTEX ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case {
        DWORD mode;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode), D3D_OK);
        for (int winding = 0; winding < 2; ++winding) {
            ClearTo(0xFF000000);
            D3DTLVERTEX v[3];
            std::memcpy(v, winding == 0 ? cw : ccw, sizeof v);
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
            const bool drawn = winding == 0 ? c.cwDrawn : c.ccwDrawn;
            EXPECT_TRUE(Near(16, 16, drawn ? 0xFFFFFF : 0)) << "cull mode " << c.mode << ", winding " << winding;
        }
    }
}

TEST_F(RasterTest, ProcessedTrianglesClipAtTheNearPlane) {
    OpenDevice();
    ClearTo(0xFF000000);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 2, 1.f, 1.f, 10.f);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj), D3D_OK);
    // A floor triangle reaching behind the eye: only its part beyond z = 1 shows, in the
    // bottom quarter of the screen.
    const D3DLVERTEX corners[3] = {{{-1.f}, {-1.f}, {2.f}, 0, {0xFFFFFFFF}, {0}, {0}, {0}},
                                   {{1.f}, {-1.f}, {2.f}, 0, {0xFFFFFFFF}, {0}, {0}, {0}},
                                   {{0.f}, {-1.f}, {-2.f}, 0, {0xFFFFFFFF}, {0}, {0}, {0}}};
    IDirect3DVertexBuffer7 *src = nullptr, *dst = nullptr;
    Buffers(D3DFVF_LVERTEX, corners, &src, &dst);
    ASSERT_TRUE(src && dst);
    ASSERT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP, 0, 3, src, 0, device, 0), D3D_OK);
    WORD idx[3] = {0, 1, 2};
    ASSERT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, 0, 3, idx, 3, D3DDP_WAIT), D3D_OK);
    EXPECT_TRUE(Near(32, 56, 0xFFFFFF));
    EXPECT_TRUE(Near(32, 40, 0x000000)) << "the part behind the near plane is cut away";
    EXPECT_TRUE(Near(32, 8, 0x000000));
    // Indices past the vertices drawn are refused and draw nothing.
    ClearTo(0xFF000000);
    WORD bad[3] = {0, 1, 3};
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, 0, 3, bad, 3, D3DDP_WAIT), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, 1, 2, idx, 3, D3DDP_WAIT), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, 2, 3, idx, 3, D3DDP_WAIT), DDERR_INVALIDPARAMS);
    EXPECT_TRUE(Near(32, 56, 0x000000));
    src->Release();
    dst->Release();
}

TEST_F(RasterTest, TargetMemoryAndFramebufferStayCoherent) {
    OpenDevice();
    // A 2D picture first: every pixel a value that does not survive a careless round trip.
    IDirectDrawSurface7* blue = Make(16, 64);
    Fill(target, 0x1234);
    Fill(blue, 0x001F);
    // 3D over the right part.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE), D3D_OK);
    ASSERT_EQ(Rect(32, 0, 64, 64, 0.5f, 0xFFFF0000), D3D_OK);
    // A 2D blit over the left part after the draw.
    RECT left{0, 0, 16, 64};
    ASSERT_EQ(target->Blt(&left, blue, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Raw(8, 8), 0x001F);
    EXPECT_EQ(Raw(24, 8), 0x1234) << "a 2D pixel survives the trip through the framebuffer";
    EXPECT_EQ(Raw(40, 8), 0xF800);
    // The next draw starts from memory: the blit stays, and so does the earlier 3D.
    ASSERT_EQ(Rect(20, 20, 28, 28, 0.5f, 0xFF00FF00), D3D_OK);
    EXPECT_EQ(Raw(8, 8), 0x001F);
    EXPECT_EQ(Raw(40, 8), 0xF800);
    EXPECT_EQ(Raw(24, 24), 0x07E0);
    EXPECT_EQ(Raw(24, 8), 0x1234);
    // 2D white is full white to the blender: half of it is exactly half.
    Fill(target, 0xFFFF);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 8, 8, 0.5f, 0xFF808080), D3D_OK);
    EXPECT_EQ(Raw(4, 4), 0x8410);
    // Reading back happens only when the framebuffer is newer.
    const int reads = plat::d3dtest::TargetReadBacks();
    Pixels(target);
    Pixels(target);
    EXPECT_EQ(plat::d3dtest::TargetReadBacks(), reads);
}

TEST_F(RasterTest, ATextureChangedThroughALockIsDrawnAnew) {
    OpenDevice();
    ClearTo(0xFF000000);
    IDirectDrawSurface7* tex = Texture(4, 4, 0xF800, 0x07E0, 0x001F);
    Quadrants(tex, 0xF800, 0xF800, 0xF800, 0xF800);
    ASSERT_EQ(device->SetTexture(0, tex), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(32, 32, 0xFF0000));
    const int uploads = plat::d3dtest::TextureUploads();
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(plat::d3dtest::TextureUploads(), uploads) << "an unchanged texture is not sent again";
    Quadrants(tex, 0x07E0, 0x07E0, 0x07E0, 0x07E0);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(32, 32, 0x00FF00));
}

TEST_F(RasterTest, AlphaTexturesAndMipLevels) {
    OpenDevice();
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    // 1555: the left half transparent, the right half opaque red.
    IDirectDrawSurface7* keyed = Texture(4, 4, 0x7C00, 0x03E0, 0x001F, 0x8000);
    Quadrants(keyed, 0x7C00, 0xFC00, 0x7C00, 0xFC00);
    ClearTo(0xFF0000FF);
    ASSERT_EQ(device->SetTexture(0, keyed), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0x0000FF));
    EXPECT_TRUE(Near(48, 32, 0xFF0000));
    // 4444: half alpha white over blue.
    IDirectDrawSurface7* half = Texture(4, 4, 0x0F00, 0x00F0, 0x000F, 0xF000);
    Quadrants(half, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF);
    ClearTo(0xFF0000FF);
    ASSERT_EQ(device->SetTexture(0, half), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(32, 32, 0x8888FF));
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE), D3D_OK);

    // Level 0 red, level 1 green: a 16-texel texture on 4 pixels samples level 1.
    IDirectDrawSurface7* mipped = Texture(16, 16, 0xF800, 0x07E0, 0x001F, 0, 1);
    Quadrants(mipped, 0xF800, 0xF800, 0xF800, 0xF800);
    DDSCAPS2 caps{DDSCAPS_MIPMAP, 0, 0, {0}};
    IDirectDrawSurface7* level1 = nullptr;
    ASSERT_EQ(mipped->GetAttachedSurface(&caps, &level1), DD_OK);
    Quadrants(level1, 0x07E0, 0x07E0, 0x07E0, 0x07E0);
    level1->Release();
    ASSERT_EQ(device->SetTexture(0, mipped), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT), D3D_OK);
    ClearTo(0xFF000000);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(32, 32, 0xFF0000)) << "magnified: the top level";
    ASSERT_EQ(Rect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(1, 1, 0x00FF00)) << "minified by 4: a smaller level";
    // A texture without levels stays usable with a mip filter.
    ASSERT_EQ(device->SetTexture(0, keyed), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(3, 1, 0xFF0000));
}

// The alpha test drops the pixels whose alpha fails the comparison; with the test off, the
// same draw covers everything, and depth is still written only where pixels pass.
TEST_F(RasterTest, AlphaTestDropsFailingPixels) {
    OpenDevice();
    ClearTo(0xFF0000FF);
    // 1555: the left half alpha 0 green, the right half alpha 1 red.
    IDirectDrawSurface7* keyed = Texture(4, 4, 0x7C00, 0x03E0, 0x001F, 0x8000);
    Quadrants(keyed, 0x03E0, 0xFC00, 0x03E0, 0xFC00);
    ASSERT_EQ(device->SetTexture(0, keyed), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0x0000FF)) << "alpha 0 is not greater than 0x80";
    EXPECT_TRUE(Near(48, 32, 0xFF0000));
    // What was dropped wrote no depth: a farther white square shows there only.
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.7f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0xFFFFFF));
    EXPECT_TRUE(Near(48, 32, 0xFF0000));
    // Off again, the keyed texture covers both halves.
    ASSERT_EQ(device->SetTexture(0, keyed), D3D_OK);
    ASSERT_EQ(Rect(0, 0, 64, 64, 0.1f, 0xFFFFFFFF), D3D_OK);
    EXPECT_TRUE(Near(16, 32, 0x00FF00));
    EXPECT_TRUE(Near(48, 32, 0xFF0000));
}

TEST_F(RasterTest, ALostTargetFailsDrawsUntilRestored) {
    OpenDevice();
    plat::ddtest::LoseSurfaces();
    EXPECT_EQ(Rect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF), DDERR_SURFACELOST);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), DDERR_SURFACELOST);
    ASSERT_EQ(target->Restore(), DD_OK);
    ASSERT_EQ(zbuffer->Restore(), DD_OK);
    ClearTo(0xFF00FF00);
    EXPECT_TRUE(Near(4, 4, 0x00FF00));
}

TEST_F(RasterTest, WithoutOpenGLNoDeviceIsMade) {
    Open();
    target = Make(64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), S_OK);
    plat::d3dtest::SetGlAvailable(false);
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3DERR_INITFAILED);
    EXPECT_EQ(device, nullptr);
}

}  // namespace

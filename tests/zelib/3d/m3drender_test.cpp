#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "3d/d3dpresent.h"
#include "3d/d3dstate.h"
#include "3d/m3dparticle.h"
#include "3d/m3dpick.h"
#include "3d/m3drender.h"
#include "world_fixture.h"

namespace {

namespace hl = plat::headless;
namespace d3t = plat::d3dtest;
using world::Part;
using world::WorldTest;

// A viewer 5 units before the ground square (on -z), looking at its centre.
class RenderTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        D3DXMATRIX view, proj;
        const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&proj, float(M_PI / 2), 640.f / 480.f, 1.f, 100.f);
        D3D_SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        D3D_SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
        D3D_UpdateProjection();
        WritePicture("white.pcx", {255, 255, 255});
    }

    // The render leaves lighting off when no particle object is registered: the caller
    // turns it on for each frame.
    void Frame() {
        D3D_ClearScreen(0);
        D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        M3D_Render();
    }

    static WORD Pixel(int x, int y) { return graph3d::PixelOf(DD_lpDDSBack, x, y); }
};

TEST_F(RenderTest, APointLightOnTheFaceAxisGivesTheLightingFormula) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 1, &anim);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    o->m_lpObjectInfo[0].dwAmbient = 0x202020;
    CM3DLight lights;
    ASSERT_EQ(lights.Create(1), 1);
    LightInfo& lamp = lights.m_lpLightInfo[0];
    lamp.D3DLightCurrent.dcvDiffuse = {{0.5f}, {0.5f}, {0.5f}, {1.f}};
    lamp.D3DLightCurrent.dvAttenuation0 = 1.f;
    lamp.D3DLightCurrent.dvAttenuation1 = 0.f;
    lamp.D3DLightCurrent.dvPosition = {{0}, {0}, {-2}};
    ASSERT_EQ(o->AttachLight(&lights, nullptr), 1);
    Frame();
    // Every corner sees the lamp at (-1, -1, -2)/sqrt 6 from its normal (0, 0, -1).
    const float level = 32.f / 255.f + 0.5f * 2.f / std::sqrt(6.f);
    const WORD p = Pixel(320, 240);
    EXPECT_NEAR(p >> 11, level * 31, 1.0);
    EXPECT_NEAR((p >> 5) & 63, level * 63, 1.0);
    EXPECT_NEAR(p & 31, level * 31, 1.0);
    EXPECT_EQ(Pixel(5, 5), 0) << "outside the square";
    BOOL on = 1;
    D3D_GetDevice()->GetLightEnable(DWORD(lamp.nID), &on);
    EXPECT_EQ(on, 0) << "an object's lights light only that object";

    lights.SetTurnOn(0, 0);
    Frame();
    EXPECT_NEAR(Pixel(320, 240) >> 11, 32.f / 255.f * 31, 1.0) << "ambient alone";
    o->AttachLight(nullptr, nullptr);
    lights.Release();
}

// An object rendering cannot transform (the device refused its buffer, or its sub-model
// has no usable vertices) is refused at creation; the frame renders what was made.
TEST_F(RenderTest, AnObjectWithoutVertexBuffersIsRefusedAndTheFrameRendersTheRest) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 1, &anim);
    d3t::FailCall(d3t::Call::CreateVertexBuffer, D3DERR_VBUF_CREATE_FAILED);
    EXPECT_EQ(Object()->Create(model, anim, nullptr), 0);
    EXPECT_FALSE(TakeBoxes().empty()) << "the refused buffer is reported";

    // Sub-models made through the API hold 1 to 65,536 vertices.
    auto* bare = ZE_NEW CM3DModel;
    g_M3D_ModelList.Add(bare);
    ASSERT_EQ(bare->Create(1), 1);
    std::strcpy(bare->m_lpModelInfo[0].szName, "Bare");
    EXPECT_EQ(bare->CreateVertexBuffer(0, 0, M3D_FVF_MODEL), 0);
    EXPECT_EQ(bare->CreateVertexBuffer(0, 65537, M3D_FVF_MODEL), 0);
    EXPECT_EQ(TakeBoxes().size(), 2u);
    EXPECT_EQ(Object()->Create(bare, anim, nullptr), 0);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_EQ(bare->CreateVertexBuffer(0, 65536, M3D_FVF_MODEL), 1);
    EXPECT_EQ(bare->m_lpModelInfo[0].dwPVertexNum, 65536u);

    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    Frame();
    EXPECT_NE(Pixel(320, 240), 0);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(RenderTest, SlotsShareOneProcessingAndTexturesAreSetOncePerPass) {
    WritePicture("red.pcx", {255, 0, 0});
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Crate", 0, 0, 0, {"white.pcx", "red.pcx", "white.pcx"}}, {"Lid", 0, 0, -1, {"red.pcx"}}}, 1, &anim);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    D3D_ClearScreen(0);
    const int before = d3t::Processed().calls;
    M3D_Render();
    EXPECT_EQ(d3t::Processed().calls - before, 2) << "each sub-model once, however many slots";
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 4u);
    EXPECT_EQ(D3D_Statistics.dwTextureChangeNum, 2u) << "white, then red";
    EXPECT_EQ(o->m_lpObjectInfo[0].bProcessed, 0) << "cleared after the third slot";
    EXPECT_EQ(o->m_lpObjectInfo[0].dwDrawnNum, 0u);

    // A hidden sub-model is neither processed nor drawn.
    o->SetDraw(1, 0);
    D3D_ClearScreen(0);
    const int hidden = d3t::Processed().calls;
    M3D_Render();
    EXPECT_EQ(d3t::Processed().calls - hidden, 1);
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 3u);

    // A slot without a surface: the sub-model is processed anew in every render all the same.
    CM3DAnimation* anim2 = nullptr;
    CM3DModel* gap = Model({{"Gap", 0, 0, 0, {"white.pcx", ""}}}, 1, &anim2);
    CM3DObject* g = Object();
    ASSERT_EQ(g->Create(gap, anim2, nullptr), 1);
    o->SetDraw(-1, 0);
    const int first = d3t::Processed().calls;
    Frame();
    Frame();
    EXPECT_EQ(d3t::Processed().calls - first, 2);
}

TEST_F(RenderTest, AlphaSubModelsOnWhiteKeysDarkenAndOnOthersBrighten) {
    // Three grey pictures (textures are shared by name, so each key needs its own): an
    // opaque back, a white-keyed and a black-keyed square in front of it. Full ambient light
    // leaves each texture's colour as it is.
    for (const char* name : {"back.pcx", "dim.pcx", "glow.pcx"}) WritePicture(name, {128, 128, 128});
    Part dim{"Dim", 0, 0, 0, {"dim.pcx"}}, glow{"Glow", 0, 0, 0, {"glow.pcx"}};
    dim.key = 0xFFFFFF;
    glow.key = 0x000000;
    CM3DObject* objects[3];
    const Part parts[3] = {{"Back", 0, 0, 1, {"back.pcx"}}, dim, glow};
    for (int i = 0; i < 3; ++i) {
        CM3DAnimation* anim = nullptr;
        CM3DModel* model = Model({parts[i]}, 1, &anim);
        objects[i] = Object();
        ASSERT_EQ(objects[i]->Create(model, anim, nullptr), 1);
        if (i > 0) objects[i]->SetAlpha(-1, 1);
    }
    objects[1]->SetDraw(-1, 0);
    objects[2]->SetDraw(-1, 0);
    Frame();
    const int back = Pixel(320, 240) >> 11;
    EXPECT_NEAR(back, 16, 1);
    objects[1]->SetDraw(-1, 1);
    Frame();
    EXPECT_NEAR(Pixel(320, 240) >> 11, 8, 1) << "multiplied: 128 x 128 / 255";
    objects[1]->SetDraw(-1, 0);
    objects[2]->SetDraw(-1, 1);
    Frame();
    EXPECT_GE(Pixel(320, 240) >> 11, 30) << "added: 128 + 128";
}

TEST_F(RenderTest, BoxEdgesAreRedAndShadowsNeedLights) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 1, &anim);
    auto* box = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * 8));
    // Corners as the line strip 0 4 5 7 0 3 6 1 2 3 and the list 4-6, 5-1, 7-2 expect them.
    const float c[8][3] = {{-1, -1, -1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, -1, -1}};
    for (int i = 0; i < 8; ++i) box[i] = {{c[i][0]}, {c[i][1]}, {c[i][2]}};
    anim->m_lpBoundingBox = box;
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    D3D_ClearScreen(0);
    o->DrawBoundingBox();
    // The front edge from (-1, -1, -1) to (1, -1, -1) projects onto one row below the centre.
    D3DVECTOR s{};
    D3D_ProjectXYZ(&s, 0, -1, -1);
    const WORD p = Pixel(int(s.x), int(s.y));
    EXPECT_GE(p >> 11, 30) << std::hex << p;
    EXPECT_LE((p >> 5) & 63, 1);

    CM3DShadow shadow;
    ASSERT_EQ(shadow.Create(model, anim), 1);
    shadow.m_lpObject = o;
    shadow.m_Plane = D3DXPLANE(0, 0, 1, 0);
    const DWORD calls = D3D_Statistics.dwIndexedCallNum;
    shadow.Draw();
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, calls) << "no light set: no shadow";
    shadow.Release();
}

// The sub-model's frame matrix comes first and the object's world matrix after it, in the
// render and in picking alike: a frame that moves the square 2 to the right, under a world
// that turns a quarter about z, puts it where the turn carries (2, 0, 0), not at (2, 0, 0).
TEST_F(RenderTest, TheFrameMatrixComesBeforeTheWorldInRenderAndPickAlike) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 1, &anim);
    D3DXMatrixTranslation(static_cast<D3DXMATRIX*>(&anim->m_lpAnimationInfo[0].lpFrameMatrix[0]), 2, 0, 0);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    o->RotateZ(float(M_PI / 2));
    const D3DXMATRIX world(o->m_matWorld);
    const D3DXVECTOR3 shifted(2, 0, 0);
    D3DXVECTOR3 carried;
    D3DXVec3TransformCoord(&carried, &shifted, &world);
    ASSERT_GT(std::fabs(carried.x - 2) + std::fabs(carried.y), 3.f) << "the turn moves the point";

    Frame();
    D3DVECTOR right{}, turned{};
    D3D_ProjectXYZ(&right, 2, 0, 0);
    D3D_ProjectXYZ(&turned, carried.x, carried.y, 0);
    EXPECT_NE(Pixel(int(turned.x), int(turned.y)), 0) << "drawn where frame then world put it";
    EXPECT_EQ(Pixel(int(right.x), int(right.y)), 0) << "not where world then frame would";

    CM3DPickObject pick;
    ASSERT_EQ(pick.Create(model, anim), 1);
    pick.m_lpTarget = o;
    pick.Update();
    D3DVECTOR hit{};
    const D3DVECTOR t0 = {{carried.x}, {carried.y}, {-10}}, t1 = {{carried.x}, {carried.y}, {10}};
    const D3DVECTOR r0 = {{2}, {0}, {-10}}, r1 = {{2}, {0}, {10}};
    EXPECT_EQ(pick.Pick(&t0, &t1, &hit), 0) << "picked where it is drawn";
    EXPECT_EQ(pick.Pick(&r0, &r1, &hit), -1);
    pick.Destroy();
}

// The object's texture matrix moves and turns its texture on the drawn square, wherever the
// object stands: the square, moved and turned, shows the quarters of a picture of four
// colours where the matrix puts them. The picture's quarters: red top left, green top right,
// blue bottom left, white bottom right; the square's texture (0, 0) is at its corner
// (-1, -1) and (1, 1) at (1, 1).
TEST_F(RenderTest, TheObjectsTextureMatrixMovesAndTurnsItsTexture) {
    kt::Picture quarters(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            quarters.At(x, y) = y < 8 ? (x < 8 ? kt::Rgb{255, 0, 0} : kt::Rgb{0, 255, 0})
                                      : (x < 8 ? kt::Rgb{0, 0, 255} : kt::Rgb{255, 255, 255});
    ASSERT_TRUE(kt::WritePcx("quarters.pcx", quarters, true));
    plat::FlushPathCache();
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"quarters.pcx"}}}, 1, &anim);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    o->Translate(0.75f, -0.5f, 0);
    o->RotateZ(float(M_PI / 6));
    // The colour nearest to a drawn pixel.
    auto colourAt = [](const D3DXVECTOR3& p) -> std::string {
        D3DVECTOR screen{};
        D3D_ProjectXYZ(&screen, p.x, p.y, p.z);
        const WORD w = Pixel(int(screen.x), int(screen.y));
        const int r = (w >> 11) * 255 / 31, g = ((w >> 5) & 63) * 255 / 63, b = (w & 31) * 255 / 31;
        const struct {
            const char* name;
            int r, g, b;
        } colours[] = {{"red", 255, 0, 0}, {"green", 0, 255, 0}, {"blue", 0, 0, 255}, {"white", 255, 255, 255}, {"black", 0, 0, 0}};
        const char* nearest = "";
        int best = 1 << 30;
        for (const auto& c : colours) {
            const int d = (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
            if (d < best) best = d, nearest = c.name;
        }
        return nearest;
    };
    struct Case {
        const char* what;
        float m11, m12, m21, m22, m31, m32;  // the rest of the matrix as the identity's
        // At the middles of the square's quarters: (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5), (0.5, 0.5).
        const char* want[4];
    } cases[] = {
        {"identity", 1, 0, 0, 1, 0, 0, {"red", "green", "blue", "white"}},
        {"mirrored across: u' = 1 - u", -1, 0, 0, 1, 1, 0, {"green", "red", "white", "blue"}},
        {"a quarter turn: u' = v, v' = 1 - u", 0, -1, 1, 0, 0, 1, {"blue", "red", "white", "green"}},
    };
    const float middles[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        m._11 = c.m11, m._12 = c.m12, m._21 = c.m21, m._22 = c.m22, m._31 = c.m31, m._32 = c.m32;
        o->m_matTexture = m;
        Frame();
        const D3DXMATRIX world(o->m_matWorld);
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR3 local(middles[i][0], middles[i][1], 0);
            D3DXVECTOR3 placed;
            D3DXVec3TransformCoord(&placed, &local, &world);
            EXPECT_EQ(colourAt(placed), c.want[i]) << "the quarter round (" << local.x << ", " << local.y << ")";
        }
    }
}

// The planar shadow flattens the model onto its plane along each shadow light: a plane whose
// normal faces the light catches it; facing away, every flattened point falls behind the
// light and nothing is drawn.
TEST_F(RenderTest, AShadowLightFlattensTheModelOntoAPlaneFacingIt) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 1, &anim);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    CM3DLight lights;
    ASSERT_EQ(lights.Create(1), 1);
    lights.m_lpLightInfo[0].bShadow = 1;
    lights.m_lpLightInfo[0].D3DLightCurrent.dvPosition = {{0}, {0}, {-3}};
    ASSERT_EQ(o->AttachLight(&lights, nullptr), 1);
    CM3DShadow shadow;
    ASSERT_EQ(shadow.Create(model, anim), 1);
    shadow.m_lpObject = o;
    shadow.m_Material.diffuse = shadow.m_Material.ambient = {{0.5f}, {0.5f}, {0.5f}, {1.f}};
    // From the lamp 3 before the square, the plane 1 behind it takes a shadow 4/3 the
    // square's size: its edge at x = 4/3.
    D3DVECTOR inside{}, beyond{}, centre{};
    D3D_ProjectXYZ(&inside, 1.2f, 0, 1);
    D3D_ProjectXYZ(&beyond, 1.5f, 0, 1);
    D3D_ProjectXYZ(&centre, 0, 0, 1);
    struct Case {
        const char* what;
        D3DXPLANE plane;
        bool drawn;
    } cases[] = {
        {"facing the light", D3DXPLANE(0, 0, -1, 1), true},
        {"facing away", D3DXPLANE(0, 0, 1, -1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shadow.m_Plane = c.plane;
        D3D_ClearScreen(0);
        D3D_SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        shadow.Draw();
        EXPECT_EQ(Pixel(int(centre.x), int(centre.y)) != 0, c.drawn);
        EXPECT_EQ(Pixel(int(inside.x), int(inside.y)) != 0, c.drawn);
        EXPECT_EQ(Pixel(int(beyond.x), int(beyond.y)), 0);
    }
    o->AttachLight(nullptr, nullptr);
    shadow.Release();
    lights.Release();
}

TEST_F(RenderTest, AFramePastTheAnimationIsReportedOnceAndNotDrawn) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Face", 0, 0, 0, {"white.pcx"}}}, 2, &anim);
    CM3DObject* o = Object();
    ASSERT_EQ(o->Create(model, anim, nullptr), 1);
    o->m_nFrame = 2;
    Frame();
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 0u);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    Frame();
    EXPECT_TRUE(TakeBoxes().empty()) << "reported once";
    o->m_nFrame = 1;
    Frame();
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 1u);
}

TEST_F(RenderTest, TrianglesOnScreen) {
    // The projection of x at depth 5 (the ground) spans -5 * 4/3 .. 5 * 4/3.
    const struct {
        float x[3];
        BOOL on;
    } cases[] = {
        {{-20, -30, -40}, 0},  // all left of the screen
        {{20, 30, 40}, 0},     // all right
        {{-20, 0, 20}, 1},     // one inside
        {{-20, 40, -30}, 1},   // crosses the screen
    };
    for (const auto& c : cases) {
        const D3DVECTOR p = {{c.x[0]}, {0}, {0}}, q = {{c.x[1]}, {0.5f}, {0}}, r = {{c.x[2]}, {-0.5f}, {0}};
        EXPECT_EQ(M3D_IsTriangleOnScreen(&p, &q, &r), c.on) << c.x[0];
    }
    // The viewport, not 640 x 480: in a viewport 320 wide these land near x = 400.
    D3DVIEWPORT7 vp = D3D_GetViewport();
    vp.dwWidth = 320;
    D3D_SetViewport(vp);
    D3D_UpdateProjection();
    const D3DVECTOR p = {{10}, {0}, {0}}, q = {{11}, {0.5f}, {0}}, r = {{11}, {-0.5f}, {0}};
    EXPECT_EQ(M3D_IsTriangleOnScreen(&p, &q, &r), 0);
    const D3DVECTOR a = {{0}, {0}, {0}}, b = {{1}, {1}, {0}};
    EXPECT_EQ(M3D_IsLineOnScreen(&a, &b), 1);
    EXPECT_EQ(M3D_IsLineOnScreen(&a, &p), 0);
}

// ---------------------------------------------------------------- particles

// After the first frame has made what the pass keeps, drawing objects with lights and a
// fountain allocates nothing more.
TEST_F(RenderTest, FramesAfterTheFirstAllocateNothing) {
    CM3DAnimation* anim = nullptr;
    CM3DModel* model = Model({{"Crate", 0, 0, 0, {"white.pcx", "white.pcx"}}, {"Lid", 0, 0, -1, {"white.pcx"}}}, 2, &anim);
    CM3DLight lights;
    ASSERT_EQ(lights.Create(2), 1);
    for (CM3DObject* o : {Object(), Object()}) {
        ASSERT_EQ(o->Create(model, anim, nullptr), 1);
        ASSERT_EQ(o->AttachLight(&lights, nullptr), 1);
    }
    auto* fountain = ZE_NEW CM3DParticle;
    ASSERT_EQ(fountain->Create(1), 1);
    std::strcpy(fountain->m_szName, "Fountain");
    fountain->m_dwRefCount = 1;
    g_M3D_ParticleRegistry.Add(fountain);
    fountain->m_dwFrameNum = 1;
    ParticleInfo& info = fountain->m_lpParticleInfo[0];
    ASSERT_EQ(fountain->CreateParticle(0, 4), 1);
    info.lpFrameInfo = static_cast<ParticleFrameInfo*>(MEM_ALLOC(sizeof(ParticleFrameInfo)));
    info.lpFrameInfo[0].dwParticleNum = 4;
    info.lpFrameInfo[0].lpPosition = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * 4));
    info.lpFrameInfo[0].lpFade = static_cast<float*>(MEM_ALLOC(sizeof(float) * 4));
    for (int k = 0; k < 4; ++k) info.lpFrameInfo[0].lpPosition[k] = {{float(k)}, {0}, {0}}, info.lpFrameInfo[0].lpFade[k] = 0.5f;
    info.lpTexture = Texture("white.pcx");
    Frame();
    const DWORD made = MEM_GetAllocationCount();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(MEM_GetAllocationCount(), made);
    EXPECT_GT(D3D_Statistics.dwIndexedCallNum, 0u);

    BOOL freed = 0;
    fountain->Destroy(&freed);
    delete fountain;
    lights.Release();
}

TEST_F(RenderTest, ParticlesTakeTheirCellAndFadeAndStayWithinTheirRoom) {
    auto* fountain = ZE_NEW CM3DParticle;
    ASSERT_EQ(fountain->Create(2), 1);
    std::strcpy(fountain->m_szName, "Fountain");
    fountain->m_dwRefCount = 1;
    g_M3D_ParticleRegistry.Add(fountain);
    fountain->m_dwFrameNum = 14;
    for (int sys = 0; sys < 2; ++sys) {
        ParticleInfo& info = fountain->m_lpParticleInfo[sys];
        ASSERT_EQ(fountain->CreateParticle(sys, 2), 1);
        info.dwCellColumns = 4;
        info.dwCellNum = 8;
        info.fCellSize = 0.25f;
        info.lpFrameInfo = static_cast<ParticleFrameInfo*>(MEM_ALLOC(sizeof(ParticleFrameInfo) * 14));
        std::memset(static_cast<void*>(info.lpFrameInfo), 0, sizeof(ParticleFrameInfo) * 14);
        ParticleFrameInfo& fi = info.lpFrameInfo[13];
        fi.dwParticleNum = 3;  // one more than there is room for
        fi.lpPosition = static_cast<D3DVECTOR*>(MEM_ALLOC(sizeof(D3DVECTOR) * 3));
        fi.lpFade = static_cast<float*>(MEM_ALLOC(sizeof(float) * 3));
        for (int k = 0; k < 3; ++k) fi.lpPosition[k] = {{float(k)}, {0}, {0}};
        fi.lpFade[0] = 0.5f;
        fi.lpFade[1] = 7.f;  // clamped to black
        fi.lpFade[2] = 0.f;
    }
    fountain->m_lpParticleInfo[0].lpTexture = Texture("white.pcx");  // the render needs a texture
    fountain->m_lpPlacement[1].bEnabled = 0;
    fountain->m_nFrame = 13;
    D3D_ClearScreen(0);
    M3D_Render();
    const D3DLVERTEX* v = fountain->m_lpParticleInfo[0].lpParticle;
    // Frame 13 of 8 cells in rows of 4: cell 5, column 1, row 1.
    EXPECT_FLOAT_EQ(v[2].tu, 0.25f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.25f);
    EXPECT_FLOAT_EQ(v[1].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[1].tv, 0.5f);
    EXPECT_EQ(v[0].color, 0xFF7F7F7Fu);
    EXPECT_EQ(v[4].color, 0xFF000000u);
    EXPECT_FLOAT_EQ(v[0].x, -1.f);
    EXPECT_FLOAT_EQ(v[3].y, 1.f);
    const WORD* f = fountain->m_lpParticleInfo[0].lpFace;
    EXPECT_EQ(f[6 + 3], 6);
    EXPECT_EQ(f[6 + 5], 7);
    EXPECT_EQ(fountain->m_lpParticleInfo[1].lpParticle[0].color, 0u) << "a disabled system is skipped";
    EXPECT_EQ(D3D_Statistics.dwIndexedCallNum, 1u);
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "reported once";
    M3D_Render();
    EXPECT_TRUE(TakeBoxes().empty());

    // No cells and no columns count as one of each: cell 0, and no division by zero.
    fountain->m_lpParticleInfo[0].dwCellNum = 0;
    fountain->m_lpParticleInfo[0].dwCellColumns = 0;
    M3D_Render();
    EXPECT_FLOAT_EQ(v[2].tu, 0.f);
    EXPECT_FLOAT_EQ(v[2].tv, 0.f);

    BOOL freed = 0;
    fountain->Destroy(&freed);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(g_M3D_ParticleRegistry.GetCount(), 0u);
    delete fountain;
    EXPECT_EQ(graph3d::LiveBlocksOf("m3drender_test.cpp"), 0);
}

// ---------------------------------------------------------------- picking

TEST(Pick, SegmentAgainstTriangle) {
    const D3DVECTOR A = {{-1}, {-1}, {0}}, B = {{1}, {-1}, {0}}, C = {{0}, {1}, {0}};
    const struct {
        D3DVECTOR p0, p1;
        bool reversed;
        BOOL hit;
    } cases[] = {
        {{{0}, {0}, {-10}}, {{0}, {0}, {10}}, false, 1},
        {{{0}, {0}, {10}}, {{0}, {0}, {-10}}, false, 0},  // one-sided
        {{{0}, {0}, {10}}, {{0}, {0}, {-10}}, true, 1},
        {{{5}, {5}, {-10}}, {{5}, {5}, {10}}, false, 0},  // past the edges
        {{{0}, {0}, {-10}}, {{0}, {0}, {0}}, false, 1},   // ends on the plane
        {{{0}, {0}, {-10}}, {{0}, {0}, {-1}}, false, 0},  // stops short
        {{{0}, {0}, {-10}}, {{5}, {0}, {-10}}, false, 0}, // parallel
        {{{0}, {-1}, {-10}}, {{0}, {-1}, {10}}, false, 1}, // on an edge
    };
    for (const auto& c : cases) {
        D3DVECTOR out{};
        const BOOL hit = c.reversed ? M3D_IntersectSegmentTriangle(&c.p0, &c.p1, &A, &C, &B, &out)
                                    : M3D_IntersectSegmentTriangle(&c.p0, &c.p1, &A, &B, &C, &out);
        EXPECT_EQ(hit, c.hit) << c.p0.x << "," << c.p0.z << " -> " << c.p1.z;
        if (hit) {
            EXPECT_FLOAT_EQ(out.z, 0.f);
        }
    }
    D3DVECTOR out{};
    const D3DVECTOR p0 = {{5}, {5}, {-10}}, p1 = {{5}, {5}, {10}};
    M3D_IntersectSegmentTriangle(&p0, &p1, &A, &B, &C, &out);
    EXPECT_FLOAT_EQ(out.x, 5.f) << "the plane point is written before the edge tests";
    // A degenerate triangle is never hit.
    const D3DVECTOR q0 = {{0}, {0}, {-10}}, q1 = {{0}, {0}, {10}};
    EXPECT_EQ(M3D_IntersectSegmentTriangle(&q0, &q1, &A, &A, &A, &out), 0);
}

TEST_F(RenderTest, PickFiltersAndTheLowerIndexWins) {
    CM3DAnimation* anim = nullptr;
    // Two squares on one ray (the one farther along it first), and two arms elsewhere.
    CM3DModel* model = Model({{"rear", 0, 0, 2, {""}}, {"front", 0, 0, -2, {""}}, {"leftarm", 5, 0, 0, {""}}, {"rightarm", 10, 0, 0, {""}}},
                             1, &anim);
    CM3DObject target;
    CM3DPickObject pick;
    ASSERT_EQ(pick.Create(model, anim), 1);
    target.Translate(0, 0, 0);
    pick.m_lpTarget = &target;
    pick.Update();
    D3DVECTOR hit{};
    const D3DVECTOR p0 = {{0}, {0}, {-10}}, p1 = {{0}, {0}, {10}};
    EXPECT_EQ(pick.Pick(&p0, &p1, &hit), 0) << "index order, not distance";
    EXPECT_FLOAT_EQ(hit.z, 2.f);
    EXPECT_EQ(pick.Pick(&p1, &p0, &hit), -1) << "one-sided";
    const D3DVECTOR sky0 = {{0}, {50}, {-10}}, sky1 = {{0}, {50}, {10}};
    EXPECT_EQ(pick.Pick(&sky0, &sky1, &hit), -1);

    const D3DVECTOR l0 = {{5}, {0}, {-10}}, l1 = {{5}, {0}, {10}};
    const D3DVECTOR r0 = {{10}, {0}, {-10}}, r1 = {{10}, {0}, {10}};
    const struct {
        const char* include;
        const char* exclude;
        const char* exclude2;
        int left, right;
    } filters[] = {
        {"", "", "", 2, 3},
        {"arm", "left", "", -1, 3},
        {"", "", "left", 2, 3},  // the second filter alone excludes nothing
        {"", "front", "RIGHT", 2, -1},
        {"ARM", "", "", 2, 3},
    };
    for (const auto& f : filters) {
        pick.SetIncludeName(f.include);
        pick.SetExcludeName(f.exclude);
        pick.SetExcludeName2(f.exclude2);
        EXPECT_EQ(pick.Pick(&l0, &l1, &hit), f.left) << f.include << "/" << f.exclude << "/" << f.exclude2;
        EXPECT_EQ(pick.Pick(&r0, &r1, &hit), f.right) << f.include << "/" << f.exclude << "/" << f.exclude2;
    }
    // Moving the target moves the faces.
    target.Translate(0, 100, 0);
    pick.Update();
    EXPECT_EQ(pick.Pick(&l0, &l1, &hit), -1);
    pick.Destroy();
}

}  // namespace

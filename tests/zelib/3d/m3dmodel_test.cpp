/*
 * Tests how registered models are freed, how face tables are bounded, two stand-alone helpers, and
 * the camera and light sets. The model tests stand on WorldTest, which supplies pictures, models
 * and message boxes; the others reset the headless platform themselves and read its boxes and
 * debug text. Registries and lists are global, so a test that fills one empties it again before it
 * ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "3d/m3dcamera.h"
#include "world_fixture.h"

namespace {

namespace hl = plat::headless;
using world::Part;
using world::WorldTest;

// A comparison adds 0 or 1, so a box that repeats the text still counts once.
int Asserts(const std::vector<std::string>& boxes, const char* expr) {
    int n = 0;
    for (const std::string& b : boxes) n += b.find(expr) != std::string::npos;
    return n;
}

TEST_F(WorldTest, DestroyThroughTheRegistry) {
    WritePicture("a.pcx", {200, 0, 0});
    // Not registered: freed at once, the flag untouched.
    CM3DModel* loose = Model({{"Body", 0, 0, 0, {"a.pcx"}}});
    std::strcpy(loose->m_szName, "Loose");
    // 7 is neither FALSE nor TRUE: finding it unchanged proves that Destroy never wrote the flag,
    // which a start of 0 or 1 could hide.
    BOOL flag = 7;
    loose->Destroy(&flag);
    EXPECT_EQ(flag, 7);
    // Destroy empties the object without deleting it, so its fields may still be read.
    EXPECT_EQ(loose->m_lpModelInfo, nullptr);
    EXPECT_EQ(loose->m_dwModelNum, 0);

    // Two holders: the first Destroy keeps the data, the second frees it and the slot.
    CM3DModel* shared = Model({{"Body", 0, 0, 0, {"a.pcx"}}});
    std::strcpy(shared->m_szName, "Shared");
    shared->m_dwRefCount = 2;
    const int slot = g_M3D_ModelRegistry.Add(shared);
    shared->Destroy(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(shared->m_lpModelInfo, nullptr);
    EXPECT_NE(g_M3D_ModelRegistry.GetPtr(DWORD(slot)), nullptr);
    shared->Destroy(&flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(shared->m_lpModelInfo, nullptr);
    EXPECT_EQ(shared->m_szName[0], 0);
    EXPECT_EQ(g_M3D_ModelRegistry.GetCount(), 0u);
}

TEST_F(WorldTest, ReleaseAllDeletesEverythingAndEmptiesSlotsWithoutSurfaces) {
    WritePicture("a.pcx", {200, 0, 0});
    // Slot 1 has a face table but no surface; a face table past dwTextureNum is freed too.
    CM3DModel* model = Model({{"Body", 0, 0, 0, {"a.pcx", ""}}});
    // Slot 10 lies past the two texture slots. A release that looped only to dwTextureNum would
    // leave this table allocated, and the block count for m3dmodel.cpp would not be 0.
    model->CreateFace(0, 10, 3);
    std::strcpy(model->m_szName, "Held");
    model->m_dwRefCount = 2;  // a holder that never let go
    g_M3D_ModelRegistry.Add(model);
    // The empty name makes no surface, so two slots give one. Seen here first, it gives the 0
    // after the release its meaning.
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 1u);
    M3D_ReleaseAll();
    EXPECT_EQ(g_M3D_ModelList.GetCount(), 0u);
    EXPECT_EQ(g_M3D_AnimationList.GetCount(), 0u);
    EXPECT_EQ(g_M3D_ModelRegistry.GetCount(), 0u);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 0u) << "the texture went with its last holder";
    EXPECT_EQ(graph3d::LiveBlocksOf("m3dmodel.cpp"), 0);
    EXPECT_EQ(graph3d::LiveBlocksOf("world_fixture.h"), 0);
}

TEST_F(WorldTest, FaceTablesStopAtTheLastSlot) {
    CM3DModel* model = Model({{"Body", 0, 0, 0, {""}}});
    EXPECT_EQ(model->CreateFace(0, 64, 2), 0);
    // An index clamped to 63 instead of refused would show 2 here.
    EXPECT_EQ(model->m_lpModelInfo[0].dwFaceNum[63], 0u);
    EXPECT_EQ(Asserts(TakeBoxes(), "dwIndex < _M3D_MATERIAL_PER_MODEL_"), 1);
    EXPECT_EQ(model->CreateFace(0, 63, 2), 1);
    EXPECT_EQ(model->m_lpModelInfo[0].dwFaceNum[63], 2u);
}

TEST(M3DHelpers, TransformPointDividesAndTakesAZeroWAsAHundredth) {
    hl::Reset();
    hl::SetDebugEcho(false);
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    // With row vectors w = x*_14 + y*_24 + z*_34 + _44, and the first three factors are 0, so _44
    // alone is w. The point (1, 1, 1) moves to (2, 3, 4), and halved gives (1, 1.5, 2).
    m._44 = 2;
    D3DVECTOR in = {{1}, {1}, {1}}, out{};
    M3D_TransformPoint(&out, &in, &m);
    EXPECT_FLOAT_EQ(out.x, 1.f);
    EXPECT_FLOAT_EQ(out.y, 1.5f);
    EXPECT_FLOAT_EQ(out.z, 2.f);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    m._44 = 0;  // w = 0: the assertion, then a divide by 0.01
    M3D_TransformPoint(&out, &in, &m);
    // 2 / 0.01 = 200 and 4 / 0.01 = 400: the numerators are the same as before, only w has
    // changed.
    EXPECT_FLOAT_EQ(out.x, 200.f);
    EXPECT_FLOAT_EQ(out.z, 400.f);
    ASSERT_EQ(hl::MessageBoxes().size(), 1u);
    EXPECT_NE(hl::MessageBoxes()[0].text.find("hvec[3] != 0"), std::string::npos);
    hl::Reset();
}

TEST(M3DHelpers, ValidationTexts) {
    hl::Reset();
    hl::SetDebugEcho(false);
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {0, "Device validated OK\n"},
        {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state\n"},
        {D3DERR_WRONGTEXTUREFORMAT, "Incompatible texture formats\n"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color op\n"},
        {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color arg\n"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha op\n"},
        {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha arg\n"},
        {D3DERR_TOOMANYOPERATIONS, "Too many texture ops\n"},
        {DDERR_GENERIC, "Using DX5 driver\n"},
    };
    for (const auto& c : cases) {
        // The whole output is compared, so text left from the case before would fail this one.
        hl::ClearDebugOutput();
        M3D_ReportValidation(c.code);
        EXPECT_EQ(hl::DebugOutput(), c.text);
    }
    hl::Reset();
}

// ---------------------------------------------------------------- cameras and lights

class SetTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
    }
    void TearDown() override { hl::Reset(); }
    // Searches all the text gathered so far, so a message once printed stays found. A check that
    // it is absent must come before the call that prints it.
    static bool Said(const char* text) { return hl::DebugOutput().find(text) != std::string::npos; }
};

TEST_F(SetTest, CamerasUpTo128AndTheViewportOfTheCurrentOne) {
    CM3DCamera set;
    EXPECT_EQ(set.Create(100), 1);
    // Create adds to the cameras already there: 100 + 28 fills the set exactly, and the next
    // single camera is refused.
    EXPECT_EQ(set.Create(28), 1);
    EXPECT_EQ(set.m_dwCameraNum, 128u);
    EXPECT_FALSE(Said("Max Camera Num"));
    EXPECT_EQ(set.Create(1), 0);
    EXPECT_EQ(set.m_dwCameraNum, 128u);
    EXPECT_TRUE(Said("Create Camera Error : Error of Max Camera Num !\n"));
    EXPECT_TRUE(D3DXMatrixIsIdentity(static_cast<D3DXMATRIX*>(&set.GetInfo(127)->matView)));

    set.CreateManual(1);  // cameras exist: refused, nothing changed
    EXPECT_TRUE(Said("Can't Create Camera Error:Camera number Must be zero !!\n"));
    EXPECT_EQ(set.m_dwCameraNum, 128u);
    // CreateManual needs a count of zero; without this release the next call would be refused like
    // the last.
    set.Release();
    EXPECT_EQ(set.m_lpCameraInfo, nullptr);

    set.CreateManual(2);
    EXPECT_STREQ(set.GetInfo(1)->szName, "This is a ManPower Camera");
    EXPECT_EQ(set.m_lpCurrentCamera, &set);
    set.SetCurrent(1);
    const D3DVECTOR from = {{1}, {2}, {3}}, to = {{4}, {5}, {6}};
    set.SetViewport(&from, &to, 0.5f, 90.f, 0.8f);
    D3DVECTOR f{}, t{}, up{};
    float n = 0, fa = 0, fov = 0;
    ASSERT_EQ(set.GetViewport(&f, &t, &n, &fa, &fov, &up), 1);
    EXPECT_EQ(f.y, 2.f);
    EXPECT_EQ(t.z, 6.f);
    EXPECT_EQ(n, 0.5f);
    EXPECT_EQ(fa, 90.f);
    EXPECT_EQ(fov, 0.8f);
    // SetViewport was given no up vector, so this is the one the camera was made with.
    EXPECT_EQ(up.z, -1.f);
    EXPECT_EQ(set.GetInfo(0)->lpFrom[0].y, 0.f) << "camera 0 untouched";

    set.SetCurrent(2);  // no camera there
    EXPECT_EQ(set.m_dwCurrentCamera, 1u);
    EXPECT_TRUE(Said("CM3DCamera SetCurrent Error: Error of dwCameraIndex !"));
    set.Release();

    CM3DCamera none;
    EXPECT_EQ(none.GetViewport(&f, &t, &n, &fa, &fov, &up), 0);
    EXPECT_TRUE(Said("GetViewport Error:Camera Can't be Find !!\n"));
}

TEST_F(SetTest, LightsTakeDeviceIndicesUntilTheRegistryIsFull) {
    CM3DLight big, small;
    ASSERT_EQ(big.Create(127), 1);
    ASSERT_EQ(small.Create(2), 1);
    // 127 + 2 lights want 129 of the 128 device indices, 0 to 127. The first light here gets the
    // last one; the second gets -1, yet Create succeeds.
    EXPECT_EQ(small.m_lpLightInfo[0].nID, 127);
    EXPECT_EQ(small.m_lpLightInfo[1].nID, -1) << "the 129th light";
    const D3DLIGHT7& l = small.m_lpLightInfo[0].D3DLightCurrent;
    EXPECT_EQ(l.dltType, D3DLIGHT_POINT);
    EXPECT_EQ(l.dvRange, D3DLIGHT_RANGE_MAX);
    EXPECT_EQ(l.dvAttenuation0, 0.f);
    EXPECT_FLOAT_EQ(l.dvAttenuation1, 0.04f);
    EXPECT_EQ(small.IsTurnOn(1), 1);
    // -1 addresses the whole set, including the light that has no device index.
    small.SetTurnOn(-1, 0);
    EXPECT_EQ(small.IsTurnOn(0), 0);
    EXPECT_EQ(small.IsTurnOn(1), 0);
    small.SetTurnOn(1, 1);
    EXPECT_EQ(small.IsTurnOn(1), 1);
    small.SetTurnOn(-2, 0);  // reported, nothing changed
    EXPECT_EQ(small.IsTurnOn(1), 1);
    big.Release();
    // The light at -1 was never registered, so only the one holding index 127 is left.
    EXPECT_EQ(g_M3D_LightRegistry.GetCount(), 1u);
    small.Release();
    EXPECT_EQ(g_M3D_LightRegistry.GetCount(), 0u);
    CM3DLight again;
    ASSERT_EQ(again.Create(1), 1);
    EXPECT_EQ(again.m_lpLightInfo[0].nID, 0) << "indices given back";
    again.Release();
}

}  // namespace

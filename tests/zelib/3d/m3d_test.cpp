/*
 * Checks the starting state of the global model registries, the lookup of parts, cameras and
 * lights by name, and the setting of light ranges. The sets are filled by hand from local arrays,
 * so the tests need no file and no graph mode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "3d/m3d.h"
#include "3d/m3dcamera.h"
#include "3d/m3dobject.h"
#include "platform/headless.h"

namespace {

namespace hl = plat::headless;

// Reads process-wide lists, so it holds only if tests run earlier in the same process left them
// empty.
TEST(Registries, StartEmptyWithTheirCapacitiesAndTheSkyAbove) {
    EXPECT_EQ(g_M3D_ModelRegistry.GetCount(), 0u);
    EXPECT_EQ(g_M3D_ModelRegistry.GetMax(), 256u);
    EXPECT_EQ(g_M3D_AnimationRegistry.GetMax(), 256u);
    EXPECT_EQ(g_M3D_ModelList.GetMax(), 256u);
    EXPECT_EQ(g_M3D_AnimationList.GetMax(), 256u);
    EXPECT_EQ(g_M3D_ParticleRegistry.GetMax(), 256u);
    EXPECT_EQ(g_M3D_SpareModelList.GetCount(), 0u);
    EXPECT_EQ(g_M3D_SpareAnimationList.GetCount(), 0u);
    EXPECT_EQ(g_M3D_LightRegistry.GetMax(), 128u);
    EXPECT_EQ(g_M3D_vUp.x, 0.f);
    EXPECT_EQ(g_M3D_vUp.y, 0.f);
    // Up is the negative z axis: a higher point has a smaller z.
    EXPECT_EQ(g_M3D_vUp.z, -1.f);
}

TEST(NamedParts, FoundWithoutRegardToLetterCaseFirstMatchWinning) {
    ModelInfo parts[3] = {};
    std::strcpy(parts[0].szName, "Body");
    std::strcpy(parts[1].szName, "Arm");
    // Differs from the part before it in case only, so "arm" fits both and index 1 must win.
    std::strcpy(parts[2].szName, "ARM");
    CM3DModel model;
    model.m_dwModelNum = 3;
    model.m_lpModelInfo = parts;
    CM3DObject object;
    EXPECT_EQ(object.FindModel("Body"), -1) << "no model bound";
    object.m_lpModel = &model;
    EXPECT_EQ(object.FindModel("arm"), 1);
    EXPECT_EQ(object.FindModel("BODY"), 0);
    EXPECT_EQ(object.FindModel("Leg"), -1);

    CameraInfo cameras[2] = {};
    std::strcpy(cameras[1].szName, "Top");
    CM3DCamera set;
    EXPECT_EQ(set.Find("Top"), -1) << "no cameras yet";
    set.m_lpCameraInfo = cameras;
    set.m_dwCameraNum = 2;
    EXPECT_EQ(set.Find("top"), 1);
    EXPECT_EQ(set.Find("Side"), -1);
}

TEST(LightRange, OneLightAllLightsOrNoneForAnIndexOutsideTheSet) {
    // There is no fixture here, so boxes left by earlier tests are cleared by hand before any are
    // counted.
    hl::Reset();
    hl::SetDebugEcho(false);
    LightInfo lights[3] = {};
    std::strcpy(lights[2].szName, "Lamp");
    CM3DLight set;
    set.m_lpLightInfo = lights;
    set.m_dwLightNum = 3;
    EXPECT_EQ(set.Find("LAMP"), 2);
    set.SetRange(1, 5.f);
    EXPECT_EQ(lights[0].D3DLightCurrent.dvRange, 0.f);
    EXPECT_EQ(lights[1].D3DLightCurrent.dvRange, 5.f);
    // -1 stands for all the lights.
    set.SetRange(-1, 7.f);
    for (const LightInfo& l : lights) EXPECT_EQ(l.D3DLightCurrent.dvRange, 7.f);
    // One step outside at either end: each call raises one assertion and the ranges stay at 7.
    set.SetRange(-2, 9.f);
    set.SetRange(3, 9.f);
    for (const LightInfo& l : lights) EXPECT_EQ(l.D3DLightCurrent.dvRange, 7.f);
    std::vector<std::string> boxes;
    for (const auto& box : hl::MessageBoxes()) boxes.push_back(box.text);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("Assert(nLightIndex >= -1);", 0), 0u);
    EXPECT_EQ(boxes[1].rfind("Assert(nLightIndex < static_cast<int>(m_dwLightNum));", 0), 0u);
    hl::Reset();
}

}  // namespace

/*
 * Tests how an object binds a model and an animation, reads script keys from an INI file and
 * applies them frame by frame. Create reads the object's own sections, while camera and light keys
 * need a set attached first, since their tracks are made by AttachCamera and AttachLight. A test
 * then sets m_nFrame and calls UpdateKeys, and looks for the effect in materials, draw lists,
 * visibility, the current camera or the lights. Tracks own their key records: Destroy, or
 * attaching another set, frees them, and TearDown checks that none is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "3d/m3dscript.h"
#include "3d/mscript.h"
#include "world_fixture.h"

namespace {

namespace hl = plat::headless;
using world::Part;
using world::WorldTest;

// An object of three sub-models (Body and Arm on a texture each, Head on none) with a
// camera set "Front", "Top" and a light set "Lamp", "Sun".
class ObjectTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        WritePicture("red.pcx", {200, 0, 0});
        WritePicture("blue.pcx", {0, 0, 200});
        m_model = Model({{"Body", 0, 0, 0, {"red.pcx"}}, {"Head", 0, 0, 0, {""}}, {"Arm", 0, 0, 0, {"blue.pcx", "red.pcx"}}}, 20,
                        &m_anim);
        // Surfaces are shared by picture name, so m_red is Body's only slot and also Arm's second
        // one. Both pointers are borrowed from the model and are not released here.
        m_red = m_model->m_lpModelInfo[0].lpTexture[0];
        m_blue = m_model->m_lpModelInfo[2].lpTexture[0];
        m_cameras.Create(2);
        std::strcpy(m_cameras.GetInfo(0)->szName, "Front");
        std::strcpy(m_cameras.GetInfo(1)->szName, "Top");
        m_lights.Create(2);
        std::strcpy(m_lights.m_lpLightInfo[0].szName, "Lamp");
        std::strcpy(m_lights.m_lpLightInfo[1].szName, "Sun");
    }

    void TearDown() override {
        // Objects go first, while the sets they may still be attached to are alive. The block
        // counts are read after that, when no object has a reason to hold a record. A test that
        // attaches a set of its own must detach it before the set goes.
        for (CM3DObject* o : m_objects) o->Destroy();
        m_cameras.Release();
        m_lights.Release();
        EXPECT_EQ(graph3d::LiveBlocksOf("m3dscript.cpp"), 0) << "a key record was leaked";
        EXPECT_EQ(graph3d::LiveBlocksOf("m3dobject.cpp"), 0);
        WorldTest::TearDown();
    }

    static void WriteKeys(const kt::IniDoc& ini, const char* name = "keys.ini") {
        // A failed ASSERT leaves only this helper, so the calling test runs on and fails later at
        // the missing keys.
        ASSERT_TRUE(kt::WriteIni(name, ini));
        // Lets the look-up by name see the file just written.
        plat::FlushPathCache();
    }

    // Copies the pointers in list order. The records still belong to the list, so the result must
    // not be used after the object is destroyed or the set replaced.
    static std::vector<KeyInfo*> Keys(KeyList& list) {
        std::vector<KeyInfo*> keys;
        for (DWORD i = 0; i < list.GetCount(); ++i) keys.push_back(*list.GetAt(i));
        return keys;
    }

    CM3DObject* Created(const char* keyFile = nullptr) {
        CM3DObject* o = Object();
        // ASSERT cannot be used in a function that returns a value, so after a failure the object
        // is still returned, and the boxes in the message tell why.
        EXPECT_EQ(o->Create(m_model, m_anim, keyFile), 1) << Boxes();
        return o;
    }

    CM3DModel* m_model = nullptr;
    CM3DAnimation* m_anim = nullptr;
    CDDSurface* m_red = nullptr;
    CDDSurface* m_blue = nullptr;
    CM3DCamera m_cameras;
    CM3DLight m_lights;
};

TEST_F(ObjectTest, CreateEntersDrawRecordsAndReadsTheSectionsInOrder) {
    kt::IniDoc ini;
    // Sections stand out of reading order in the file; keys within a section ascend.
    ini.Add("DRAWKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEDRAWKEY Body 7 0");
    // -1 names every sub-model: Body ends with two keys, at frames 3 and 9, Head and Arm with the
    // one at 9.
    ini.Add("MATERIALKEY").Add("COUNT", 2).Add("KEY0", "SCRIPT_CREATEMATERIALKEY Body 3 1 1 1 1")
        .Add("KEY1", "SCRIPT_CREATEMATERIALKEY -1 9 0 0 0 1");
    ini.Add("ALPHAKEY").Add("COUNT", 0).Add("KEY0", "SCRIPT_CREATEALPHAKEY Body 1 1");
    // The command, not the section, decides the kind of key. Had this line been read, it would
    // show up in Body's AlphaKey list, which is expected to be empty.
    ini.Add("PAUSEKEY").Add("COUNT", -1).Add("KEY0", "SCRIPT_CREATEALPHAKEY Body 2 1");
    ini.Add("LIGHTKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATETURNONKEY Lamp 4 0");
    ini.Add("LIGHTAMBKEY").Add("KEY0", "SCRIPT_CREATELIGHTAMBKEY 0 16 32 300");  // no COUNT
    WriteKeys(ini);
    CM3DObject* o = Created("keys.ini");
    EXPECT_EQ(o->m_bCreated, 1);
    // Records: Body on red, Arm's two slots on blue and red; Head has no surface.
    EXPECT_EQ(m_red->m_OpaqueList.GetCount(), 2u);
    EXPECT_EQ(m_blue->m_OpaqueList.GetCount(), 1u);
    // Records enter in sub-model order, so red holds Body's at 0 and, at 1, the one for sub-model
    // 2, slot 1.
    auto* rec = static_cast<DrawRecord*>(*m_red->m_OpaqueList.GetAt(1));
    EXPECT_EQ(rec->lpObject, o);
    EXPECT_EQ(rec->dwObjectIndex, 2u);
    EXPECT_EQ(rec->dwTextureIndex, 1u);
    EXPECT_EQ(o->m_lpObjectInfo[1].hDrawRecord[0], nullptr);

    auto body = Keys(o->m_lpObjectTrack[0].MaterialKey);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->nFrame, 3);
    EXPECT_EQ(body[1]->nFrame, 9);
    EXPECT_EQ(Keys(o->m_lpObjectTrack[1].MaterialKey).size(), 1u);
    EXPECT_EQ(Keys(o->m_lpObjectTrack[0].DrawKey).size(), 1u);
    EXPECT_EQ(Keys(o->m_lpObjectTrack[0].AlphaKey).size(), 0u) << "COUNT 0 and -1 add nothing";
    EXPECT_EQ(o->m_lpObjectInfo[0].dwAmbient, 0xFFFFFFu) << "a section without COUNT adds nothing";
    EXPECT_EQ(o->m_lpLightTrack, nullptr);
    EXPECT_TRUE(TakeBoxes().empty()) << "no light set: the light keys wait for AttachLight";

    // Attached afterwards, the lights take their keys once.
    EXPECT_EQ(o->AttachLight(&m_lights, "keys.ini"), 1);
    EXPECT_EQ(Keys(o->m_lpLightTrack[0].TurnOnKey).size(), 1u);

    // Each record points back to its object, so one left in a surface's list would lead to an
    // object that has given up its model.
    o->Destroy();
    EXPECT_EQ(m_red->m_OpaqueList.GetCount(), 0u);
    EXPECT_EQ(m_blue->m_OpaqueList.GetCount(), 0u);
    EXPECT_EQ(o->m_lpModel, nullptr);
    EXPECT_EQ(graph3d::LiveBlocksOf("m3dscript.cpp"), 0);
}

TEST_F(ObjectTest, KeyFileErrorsStopCreate) {
    kt::IniDoc ini;
    ini.Add("MATERIALKEY").Add("COUNT", 2).Add("KEY0", "SCRIPT_CREATEMATERIALKEY Body 3 1 1 1 1");
    WriteKeys(ini);
    CM3DObject* o = Object();
    // KEY0 is read and becomes a key, then KEY1 is missing although COUNT promises two. Create
    // stops with the object half made, so Destroy is called before the object is used again.
    EXPECT_EQ(o->Create(m_model, m_anim, "keys.ini"), 0);
    EXPECT_EQ(o->m_bCreated, 0);
    auto boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("CM3DObject::Create : INI 文件中 MATERIALKEY 段中 KEY1 关键字字符串不能为空或无法找到该关键字 - keys.ini"),
              std::string::npos);
    o->Destroy();  // what was made goes

    EXPECT_EQ(o->Create(m_model, m_anim, "none.ini"), 0);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("CM3DObject::Create : 无法找到文件 - none.ini"), std::string::npos);
    o->Destroy();
    // The name, read from a damaged scene file, shows escaped.
    EXPECT_EQ(o->Create(m_model, m_anim, "n\x01\xC4.ini"), 0);
    boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("CM3DObject::Create : 无法找到文件 - n\\x01\\xC4.ini"), std::string::npos) << boxes[0];
    o->Destroy();

    // A missing model or animation, or an animation short of sub-models, binds nothing.
    CM3DAnimation shortAnim;
    // One animation entry against three sub-models: too few, so Create must fail before it sets
    // m_lpModel or enters a draw record.
    shortAnim.m_dwAnimationNum = 1;
    shortAnim.m_dwFrameNum = 1;
    EXPECT_EQ(o->Create(m_model, nullptr, nullptr), 0);
    EXPECT_EQ(o->Create(m_model, &shortAnim, nullptr), 0);
    EXPECT_EQ(o->m_lpModel, nullptr);
    EXPECT_EQ(m_red->m_OpaqueList.GetCount(), 0u);
    TakeBoxes();

    // A missing SWITCHKEY section is an error for AttachCamera.
    kt::IniDoc other;
    other.Add("OTHER").Add("COUNT", 1);
    WriteKeys(other);
    CM3DObject* c = Created();
    // This error goes to the debug output and not to a box. Clearing it first leaves only what
    // AttachCamera writes.
    hl::ClearDebugOutput();
    EXPECT_EQ(c->AttachCamera(&m_cameras, "keys.ini"), 0);
    EXPECT_NE(hl::DebugOutput().find("CM3DObject::AttachCamera : 无法键值- SWITCHKEY"), std::string::npos);
}

TEST_F(ObjectTest, CameraAndLightSetsAreReplacedWithTheirTracks) {
    kt::IniDoc ini;
    // Top is camera 1 and Front camera 0. If the key read last won, camera 0 would be current at
    // frame 5, so the result shows that camera order decides, not file order.
    ini.Add("SWITCHKEY").Add("COUNT", 2).Add("KEY0", "SCRIPT_CREATESWITCHKEY Top 5").Add("KEY1", "SCRIPT_CREATESWITCHKEY Front 5");
    WriteKeys(ini);
    CM3DObject* o = Created();
    ASSERT_EQ(o->AttachCamera(&m_cameras, "keys.ini"), 1);
    EXPECT_EQ(Keys(o->m_lpCameraTrack[1].SwitchKey).size(), 1u);
    // Both switch at frame 5: the higher camera wins.
    o->m_nFrame = 5;
    o->UpdateKeys();
    EXPECT_EQ(m_cameras.m_dwCurrentCamera, 1u);
    EXPECT_EQ(m_cameras.m_lpCurrentCamera, &m_cameras);

    CM3DCamera three;
    three.Create(3);
    // A null file name attaches the set without keys, so any key record still alive after this
    // would belong to the first set.
    ASSERT_EQ(o->AttachCamera(&three, nullptr), 1);
    EXPECT_EQ(graph3d::LiveBlocksOf("m3dscript.cpp"), 0) << "the first set's keys went";
    EXPECT_EQ(o->m_lpCamera, &three);
    // The set is a local and the object lives until TearDown, so the object must let go of it
    // before it is released.
    o->AttachCamera(nullptr, nullptr);
    three.Release();

    // Detaching the light set switches its lights off on the device.
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();
    ASSERT_EQ(o->AttachLight(&m_lights, nullptr), 1);
    // No frame is rendered here, so the lights are enabled by hand; otherwise the zeros below
    // could have been there from the start.
    for (const int id : {m_lights.m_lpLightInfo[0].nID, m_lights.m_lpLightInfo[1].nID})
        ASSERT_EQ(device->LightEnable(DWORD(id), TRUE), D3D_OK);
    ASSERT_EQ(o->AttachLight(nullptr, nullptr), 1);
    EXPECT_EQ(o->m_lpLight, nullptr);
    for (const int id : {m_lights.m_lpLightInfo[0].nID, m_lights.m_lpLightInfo[1].nID}) {
        // Starts at 1, so the 0 expected below has to come from the device.
        BOOL on = 1;
        EXPECT_EQ(device->GetLightEnable(DWORD(id), &on), D3D_OK);
        EXPECT_EQ(on, 0);
    }
}

TEST_F(ObjectTest, TurningAndMoving) {
    CM3DObject* o = Created();
    o->Translate(2, 3, 0);
    o->RotateZ(float(M_PI / 2));
    // The step follows the heading: after a quarter turn it runs along +x, from (2, 3) to (3, 3).
    // Row 4 of the matrix, _41 and _42, holds the position.
    o->MoveForward(1);
    EXPECT_NEAR(o->m_matWorld._41, 3.f, 1e-5);
    EXPECT_NEAR(o->m_matWorld._42, 3.f, 1e-5);
    EXPECT_NEAR(o->m_fHeading, M_PI / 2, 1e-6);
    // The turn is about the object's own position: a point at its origin stays there.
    D3DVECTOR p = {{0}, {0}, {0}}, out{};
    M3D_TransformPoint(&out, &p, &o->m_matWorld);
    EXPECT_NEAR(out.x, 3.f, 1e-5);
    EXPECT_NEAR(out.y, 3.f, 1e-5);
    o->MoveBackward(1);
    EXPECT_NEAR(o->m_matWorld._41, 2.f, 1e-5);
    o->RotateX(0.5f);
    EXPECT_NEAR(o->m_fHeading, M_PI / 2, 1e-6) << "only Z turns the heading";
    EXPECT_NEAR(o->m_matWorld._41, 2.f, 1e-5);
}

// ---------------------------------------------------------------- key evaluation

TEST_F(ObjectTest, MaterialKeysInterpolateWithThePlusOneDenominator) {
    kt::IniDoc ini;
    ini.Add("MATERIALKEY").Add("COUNT", 3)
        .Add("KEY0", "SCRIPT_CREATEMATERIALKEY Body 0 0 0 0 0")
        .Add("KEY1", "SCRIPT_CREATEMATERIALKEY Body 10 1 1 1 1")
        .Add("KEY2", "SCRIPT_CREATEMATERIALKEY Arm -1 1 1 1 1");
    ini.Add("ALPHAKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEALPHAKEY Arm -1 1");
    WriteKeys(ini);
    CM3DObject* o = Created("keys.ini");
    // Between the keys at 0 and 10 the share of the second is frame / (10 - 0 + 1): 5/11 at frame
    // 5 and 9/11 at frame 9. The blend never reaches 1 by itself; at frame 10 the second key is
    // taken whole, and it holds from there on.
    const struct {
        int frame;
        float body;
    } cases[] = {{0, 0.f}, {5, 5.f / 11}, {9, 9.f / 11}, {10, 1.f}, {15, 1.f}};
    for (const auto& c : cases) {
        o->m_nFrame = c.frame;
        o->UpdateKeys();
        EXPECT_FLOAT_EQ(o->m_lpObjectInfo[0].Material.diffuse.r, c.body) << c.frame;
        EXPECT_FLOAT_EQ(o->m_lpObjectInfo[0].Material.ambient.a, c.body) << c.frame;
        // bDimmed is 1 while the colour is below full, so it falls to 0 at frame 10 together with
        // the end of the blend.
        EXPECT_EQ(o->m_lpObjectInfo[0].bDimmed, c.body < 1.f ? 1 : 0) << c.frame;
        // A key at -1 counts as the largest frame: never passed, its colour is taken whole.
        EXPECT_FLOAT_EQ(o->m_lpObjectInfo[2].Material.diffuse.g, 1.f) << c.frame;
    }
    // The -1 alpha key moved Arm's records once into the alpha lists.
    EXPECT_EQ(o->GetAlpha(2), 1);
    EXPECT_EQ(m_blue->m_AlphaList.GetCount(), 1u);
    EXPECT_EQ(m_red->m_AlphaList.GetCount(), 1u);
    // Red began with two opaque records; Arm's has left and Body's remains.
    EXPECT_EQ(m_red->m_OpaqueList.GetCount(), 1u);

    // Before the first key: the first key's colour.
    CM3DObject* late = Object();
    kt::IniDoc later;
    later.Add("MATERIALKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEMATERIALKEY Body 4 0.5 0.5 0.5 1");
    WriteKeys(later, "later.ini");
    ASSERT_EQ(late->Create(m_model, m_anim, "later.ini"), 1);
    late->m_nFrame = 2;
    late->UpdateKeys();
    EXPECT_FLOAT_EQ(late->m_lpObjectInfo[0].Material.diffuse.r, 0.5f);
}

// A key at frame 0 followed by one at -1 spans every frame: the colour stays the first
// key's, a finite number.
TEST_F(ObjectTest, AKeyAtZeroThenOneAtMinusOneKeepsTheFirstColour) {
    kt::IniDoc ini;
    ini.Add("MATERIALKEY").Add("COUNT", 2)
        .Add("KEY0", "SCRIPT_CREATEMATERIALKEY Body 0 0.5 0.25 0 1")
        .Add("KEY1", "SCRIPT_CREATEMATERIALKEY Body -1 1 1 1 1");
    WriteKeys(ini);
    CM3DObject* o = Created("keys.ini");
    for (int frame : {0, 1, 19}) {
        o->m_nFrame = frame;
        o->UpdateKeys();
        const auto& m = o->m_lpObjectInfo[0].Material;
        // A trace of the second key may mix in, hence NEAR: with a 32-bit largest frame, frame 19
        // gives it a share of about 19 / 2^31, or 9e-9.
        EXPECT_NEAR(m.diffuse.r, 0.5f, 1e-6) << frame;
        EXPECT_NEAR(m.diffuse.g, 0.25f, 1e-6) << frame;
        EXPECT_NEAR(m.ambient.a, 1.f, 1e-6) << frame;
    }
}

// Cameras or lights a set gains after an object attached it have no tracks: their keys are
// refused with a box until the set is attached again.
TEST_F(ObjectTest, KeysForMembersAddedAfterTheAttachAreRefused) {
    CM3DObject* o = Created();
    ASSERT_EQ(o->AttachCamera(&m_cameras, nullptr), 1);
    ASSERT_EQ(o->AttachLight(&m_lights, nullptr), 1);
    // The set grows to three cameras while the object keeps the two tracks made at the attach, so
    // index 2 has no track.
    ASSERT_EQ(m_cameras.Create(1), 1);
    std::strcpy(m_cameras.GetInfo(2)->szName, "Late");
    // Release and Create give the set a new array of three lights, but the object still has tracks
    // for two.
    m_lights.Release();
    ASSERT_EQ(m_lights.Create(3), 1);
    std::strcpy(m_lights.m_lpLightInfo[2].szName, "Torch");
    // Runs one key line directly, with the object as its target, without a key file.
    MSC_Action("SCRIPT_CREATESWITCHKEY Late 3", o);
    MSC_Action("SCRIPT_CREATETURNONKEY Torch 3 0", o);
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("SCRIPT_CREATESWITCHKEY"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Late"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("Torch"), std::string::npos) << boxes[1];
    // Frame 3 is the refused key's own frame: had it been stored, camera 2 would now be current.
    o->m_nFrame = 3;
    o->UpdateKeys();
    EXPECT_EQ(m_cameras.m_dwCurrentCamera, 0u);

    // Attached again, the set's new members take keys.
    ASSERT_EQ(o->AttachCamera(&m_cameras, nullptr), 1);
    ASSERT_EQ(o->AttachLight(&m_lights, nullptr), 1);
    MSC_Action("SCRIPT_CREATESWITCHKEY Late 3", o);
    MSC_Action("SCRIPT_CREATETURNONKEY Torch 3 0", o);
    EXPECT_TRUE(TakeBoxes().empty());
    o->UpdateKeys();
    EXPECT_EQ(m_cameras.m_dwCurrentCamera, 2u);
    EXPECT_EQ(m_lights.IsTurnOn(2), 0);
    o->AttachLight(nullptr, nullptr);
}

TEST_F(ObjectTest, DrawKeysHideAndAHiddenSubModelsKeysRest) {
    kt::IniDoc ini;
    ini.Add("DRAWKEY").Add("COUNT", 2).Add("KEY0", "SCRIPT_CREATEDRAWKEY Body 3 0").Add("KEY1", "SCRIPT_CREATEDRAWKEY Body 4 1");
    WriteKeys(ini);
    CM3DObject* o = Created("keys.ini");
    for (int f = 0; f <= 5; ++f) {
        o->m_nFrame = f;
        o->UpdateKeys();
        // The key at frame 4 would show Body again, but a hidden sub-model's keys are not
        // evaluated. Body therefore stays hidden from frame 3 on, until SetDraw shows it from
        // outside.
        EXPECT_EQ(o->GetDraw(0), f < 3 ? 1 : 0) << f;
    }
    o->SetDraw(0, 1);
    EXPECT_EQ(o->GetDraw(0), 1);
    o->SetDraw(-2, 0);  // reported, nothing changed
    EXPECT_EQ(o->GetDraw(0), 1);
    // Index 3 is one past the last sub-model and reads as not drawn.
    EXPECT_EQ(o->GetDraw(3), 0);
    TakeBoxes();
}

TEST_F(ObjectTest, FadesBrightenToTheTargetAndDarkenToBlack) {
    kt::IniDoc ini;
    ini.Add("MATERIALKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEMODELMATERIALKEY -1 1 0 1 1 1");
    WriteKeys(ini);
    CM3DObject* o = Created("keys.ini");
    // The key was given for -1, so all three tracks hold this same record, and track 0 is enough
    // to watch it. nState becomes -1 when the fade is over.
    KeyInfo* key = Keys(o->m_lpObjectTrack[0].FadeMaterialKey)[0];
    // One record for all three sub-models: stepped three times an evaluation.
    int evaluations = 0;
    // The limit keeps a fade that never finishes from hanging the test; about 52 evaluations are
    // enough.
    while (key->nState != -1 && evaluations < 1000) {
        o->UpdateKeys();
        ++evaluations;
    }
    // 0.1 x 1.015^n reaches 1 after about 155 steps.
    EXPECT_NEAR(evaluations * 3, 155, 3);
    EXPECT_EQ(o->m_bFadeDone, 1);
    // The last step passes the target in every channel at once: nothing is left to clamp.
    EXPECT_GE(o->m_lpObjectInfo[1].Material.diffuse.r, 1.f);
    // The last step starts below 1 and multiplies by 1.015, so it cannot end above 1.015.
    EXPECT_LT(o->m_lpObjectInfo[1].Material.diffuse.r, 1.016f);
    EXPECT_EQ(o->m_lpObjectInfo[1].bDimmed, 0);

    kt::IniDoc dark;
    dark.Add("MATERIALKEY").Add("COUNT", 1).Add("KEY0", "SCRIPT_CREATEMODELMATERIALKEY -1 1 1 0 0 0");
    WriteKeys(dark, "dark.ini");
    CM3DObject* d = Object();
    ASSERT_EQ(d->Create(m_model, m_anim, "dark.ini"), 1);
    // Red is the highest of the three colour channels and so the last to reach black. It needs 0.3
    // / 0.015 = 20 steps, which fall in the seventh evaluation, counted as 21.
    d->SetMaterialColor(-1, 0.3f, 0.2f, 0.1f, 1.f);
    KeyInfo* k = Keys(d->m_lpObjectTrack[0].FadeMaterialKey)[0];
    evaluations = 0;
    while (k->nState != -1 && evaluations < 1000) {
        d->UpdateKeys();
        ++evaluations;
    }
    EXPECT_EQ(k->nState, -1);
    EXPECT_LE(d->m_lpObjectInfo[0].Material.diffuse.r, 0.f);
    EXPECT_GT(d->m_lpObjectInfo[0].Material.diffuse.a, 0.f) << "alpha is not tested";
    EXPECT_NEAR(evaluations * 3, 21, 3);  // 0.3 / 0.015 steps
}

TEST_F(ObjectTest, TurnOnKeysSwitchTheirLight) {
    kt::IniDoc ini;
    ini.Add("LIGHTKEY").Add("COUNT", 2).Add("KEY0", "SCRIPT_CREATETURNONKEY Lamp 20 0").Add("KEY1", "SCRIPT_CREATETURNONKEY Lamp 25 1");
    WriteKeys(ini);
    CM3DObject* o = Created();
    ASSERT_EQ(o->AttachLight(&m_lights, "keys.ini"), 1);
    // The frames lie on both sides of each key: on at 19, off exactly at 20, still off at 24, on
    // again exactly at 25. Sun has no keys and stays on throughout.
    for (int f : {19, 20, 24, 25}) {
        o->m_nFrame = f;
        o->UpdateKeys();
        EXPECT_EQ(m_lights.IsTurnOn(0), f == 20 || f == 24 ? 0 : 1) << f;
        EXPECT_EQ(m_lights.IsTurnOn(1), 1);
    }
}

}  // namespace

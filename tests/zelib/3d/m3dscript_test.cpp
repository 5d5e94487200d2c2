/*
 * Runs script lines through the keyword table and checks what each key-frame handler does to a
 * small object with three sub-models, two cameras and two lights. The fixture registers the
 * handlers in the global table, wires the object to its own arrays and notes how many key records
 * are alive. Each test then dispatches text, inspects the track lists, the light and ambient
 * values or the captured message boxes. One record may sit in several lists, so teardown empties
 * the lists first and then compares the live count with the noted one to find leaks.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "3d/m3dscript.h"
#include "3d/mscript.h"
#include "graph3d_fixture.h"
#include "platform/headless.h"

namespace {

namespace hl = plat::headless;

// Key records still allocated by the key handlers.
int LiveKeys() { return graph3d::LiveBlocksOf("m3dscript.cpp"); }

// Copies the stored pointers, not the records: GetAt yields the address of a list slot, which is
// dereferenced once. The lists still hold the records, so the pointers go stale once the last list
// holding them is emptied.
std::vector<KeyInfo*> Keys(KeyList& list) {
    std::vector<KeyInfo*> keys;
    for (DWORD i = 0; i < list.GetCount(); ++i) keys.push_back(*list.GetAt(i));
    return keys;
}

// An object of three sub-models with tracks, and a camera set and a light set of two each.
class KeyKeywordTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        // The table is global and refuses a keyword it already has, so it must be empty before the
        // handlers are added or the asserts on 1 would fail.
        g_MSC_ActionList.Clear();
        for (const SCRIPT_Keyword& k : SCRIPT_Keywords) ASSERT_EQ(MSC_AddAction(k.szName, k.lpHandler), 1);
        // Taken before any line runs, so later checks compare against this baseline and not
        // against zero.
        m_liveBefore = LiveKeys();

        const char* parts[] = {"Body", "Head", "Arm"};
        for (int i = 0; i < 3; ++i) std::strcpy(m_modelInfo[i].szName, parts[i]);
        m_model.m_dwModelNum = 3;
        m_model.m_lpModelInfo = m_modelInfo;
        // A known start value lets the refusal tests prove that a rejected ambient line left it
        // alone.
        for (ObjectInfo& info : m_objectInfo) info.dwAmbient = 0xFFFFFF;

        std::strcpy(m_cameraInfo[0].szName, "Front");
        std::strcpy(m_cameraInfo[1].szName, "Top");
        m_cameras.m_dwCameraNum = 2;
        m_cameras.m_lpCameraInfo = m_cameraInfo;

        std::strcpy(m_lightInfo[0].szName, "Lamp");
        std::strcpy(m_lightInfo[1].szName, "Sun");
        // Both lights start at the maximum range, so a change to either one shows up.
        for (LightInfo& l : m_lightInfo) l.D3DLightCurrent.dvRange = D3DLIGHT_RANGE_MAX;
        m_lights.m_dwLightNum = 2;
        m_lights.m_lpLightInfo = m_lightInfo;

        m_object.m_lpModel = &m_model;
        m_object.m_lpObjectInfo = m_objectInfo;
        m_object.m_lpObjectTrack = m_tracks;
        m_object.m_lpCamera = &m_cameras;
        m_object.m_lpCameraTrack = m_cameraTracks;
        m_object.m_dwCameraTrackNum = 2;
        m_object.m_lpLight = &m_lights;
        m_object.m_lpLightTrack = m_lightTracks;
        m_object.m_dwLightTrackNum = 2;
    }

    // The lists have to be emptied before the live count is read, since a record stays allocated
    // while a list holds it. A new key list in the fixture needs a line here too, or its records
    // count as leaked.
    void TearDown() override {
        for (ObjectTrack& t : m_tracks) {
            SCRIPT_EmptyKeyList(t.AlphaKey);
            SCRIPT_EmptyKeyList(t.MaterialKey);
            SCRIPT_EmptyKeyList(t.FadeMaterialKey);
            SCRIPT_EmptyKeyList(t.DrawKey);
        }
        for (CameraTrack& t : m_cameraTracks) SCRIPT_EmptyKeyList(t.SwitchKey);
        for (LightTrack& t : m_lightTracks) SCRIPT_EmptyKeyList(t.TurnOnKey);
        EXPECT_EQ(LiveKeys(), m_liveBefore) << "a key record was leaked";
        g_MSC_ActionList.Clear();
        hl::Reset();
    }

    // A result of 1 means that the keyword was found and its handler ran, not that a key was made.
    // Lines the handler refuses return 1 as well, so refusals have to be checked through the boxes
    // and lists.
    void Run(const std::string& line, void* param) { EXPECT_EQ(MSC_Action(line.c_str(), param), 1) << line; }
    void Run(const std::string& line) { Run(line, &m_object); }

    // Clears the captured boxes after copying them, so the next call returns only what was shown
    // since.
    static std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : hl::MessageBoxes()) texts.push_back(box.text);
        hl::ClearMessageBoxes();
        return texts;
    }

    // Counts list entries, not records: one record shared by three sub-models adds three here but
    // only one to LiveKeys.
    size_t KeyCount() {
        size_t n = 0;
        for (ObjectTrack& t : m_tracks)
            n += t.AlphaKey.GetCount() + t.MaterialKey.GetCount() + t.FadeMaterialKey.GetCount() + t.DrawKey.GetCount();
        for (CameraTrack& t : m_cameraTracks) n += t.SwitchKey.GetCount();
        for (LightTrack& t : m_lightTracks) n += t.TurnOnKey.GetCount();
        return n;
    }

    // The object refers to these arrays and sets by raw pointer. It is declared after them and is
    // therefore destroyed before them.
    ModelInfo m_modelInfo[3] = {};
    CM3DModel m_model;
    ObjectInfo m_objectInfo[3] = {};
    ObjectTrack m_tracks[3];
    CameraInfo m_cameraInfo[2] = {};
    CM3DCamera m_cameras;
    CameraTrack m_cameraTracks[2];
    LightInfo m_lightInfo[2] = {};
    CM3DLight m_lights;
    LightTrack m_lightTracks[2];
    CM3DObject m_object;
    int m_liveBefore = 0;
};

TEST(KeyInfoLayout, FieldsSitAtTheirDocumentedOffsets) {
    // The size and the last offset together fix the tail: 324 - 68 leaves 256 bytes for
    // byReserved. Likewise fColor spans 8 to 24, room for four floats, and fTarget spans 48 to 60,
    // room for three.
    EXPECT_EQ(sizeof(KeyInfo), 324u);
    EXPECT_EQ(offsetof(KeyInfo, nFrame), 0u);
    EXPECT_EQ(offsetof(KeyInfo, nValue), 4u);
    EXPECT_EQ(offsetof(KeyInfo, fColor), 8u);
    EXPECT_EQ(offsetof(KeyInfo, fInterval), 24u);
    EXPECT_EQ(offsetof(KeyInfo, fCounter), 28u);
    EXPECT_EQ(offsetof(KeyInfo, dwReserved), 32u);
    EXPECT_EQ(offsetof(KeyInfo, fTarget), 48u);
    EXPECT_EQ(offsetof(KeyInfo, fStarted), 60u);
    EXPECT_EQ(offsetof(KeyInfo, nState), 64u);
    EXPECT_EQ(offsetof(KeyInfo, byReserved), 68u);
}

TEST_F(KeyKeywordTest, MaterialKeyForEverySubModelIsOneRecordAtTheEndOfEachList) {
    // Gives Head a key beforehand, so the lists differ in length (1, 2, 1) and the shared record
    // must be appended to each, not put at a fixed index.
    Run("SCRIPT_CREATEMATERIALKEY Head 0 0 0 0 0");
    // In the name position, -1 selects all sub-models.
    Run("SCRIPT_CREATEMATERIALKEY -1 10 1 0.5 0.5 1");
    KeyInfo* key = Keys(m_tracks[0].MaterialKey).back();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(m_tracks[0].MaterialKey.GetCount(), 1u);
    EXPECT_EQ(m_tracks[1].MaterialKey.GetCount(), 2u);
    for (ObjectTrack& t : m_tracks) EXPECT_EQ(Keys(t.MaterialKey).back(), key);
    EXPECT_EQ(key->nFrame, 10);
    EXPECT_FLOAT_EQ(key->fColor[0], 1.f);
    EXPECT_FLOAT_EQ(key->fColor[1], 0.5f);
    EXPECT_FLOAT_EQ(key->fColor[2], 0.5f);
    EXPECT_FLOAT_EQ(key->fColor[3], 1.f);
    EXPECT_EQ(key->dwReserved[0], 3u) << "holder count";
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(KeyKeywordTest, KeysKeepFileOrderAndNamesIgnoreLetterCase) {
    // Frame 20 is added before frame 5 on purpose: a list sorted by frame would return them the
    // other way round.
    Run("SCRIPT_CREATEALPHAKEY Head 20 1");
    Run("SCRIPT_CREATEALPHAKEY hEAD 5 0");
    std::vector<KeyInfo*> keys = Keys(m_tracks[1].AlphaKey);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->nFrame, 20);
    EXPECT_EQ(keys[0]->nValue, 1);
    EXPECT_EQ(keys[1]->nFrame, 5);
    EXPECT_EQ(keys[1]->nValue, 0);
    EXPECT_EQ(KeyCount(), 2u);
}

TEST_F(KeyKeywordTest, EachKeywordFillsItsFieldsAndItsList) {
    Run("SCRIPT_CREATEDRAWKEY arm 12 0");
    // Asserts the count first, because the next lines dereference entry 0.
    ASSERT_EQ(m_tracks[2].DrawKey.GetCount(), 1u);
    EXPECT_EQ((*m_tracks[2].DrawKey.GetAt(0))->nFrame, 12);
    EXPECT_EQ((*m_tracks[2].DrawKey.GetAt(0))->nValue, 0);

    Run("SCRIPT_CREATESWITCHKEY top 30");
    ASSERT_EQ(m_cameraTracks[1].SwitchKey.GetCount(), 1u);
    EXPECT_EQ(m_cameraTracks[0].SwitchKey.GetCount(), 0u);
    EXPECT_EQ((*m_cameraTracks[1].SwitchKey.GetAt(0))->nFrame, 30);

    Run("SCRIPT_CREATETURNONKEY Sun 20 0");
    ASSERT_EQ(m_lightTracks[1].TurnOnKey.GetCount(), 1u);
    EXPECT_EQ((*m_lightTracks[1].TurnOnKey.GetAt(0))->nFrame, 20);
    EXPECT_EQ((*m_lightTracks[1].TurnOnKey.GetAt(0))->nValue, 0);

    Run("SCRIPT_CREATEMODELMATERIALKEY 3 2.5 1 0.2 0.4 0.6");
    KeyInfo* fade = *m_tracks[0].FadeMaterialKey.GetAt(0);
    // Comparing with a one-element vector checks both that the list holds a single key and that it
    // is the same pointer in each track.
    for (ObjectTrack& t : m_tracks) ASSERT_EQ(Keys(t.FadeMaterialKey), std::vector<KeyInfo*>{fade});
    EXPECT_EQ(fade->nFrame, 3);
    EXPECT_FLOAT_EQ(fade->fInterval, 2.5f);
    EXPECT_EQ(fade->nValue, 1);
    EXPECT_FLOAT_EQ(fade->fTarget[0], 0.2f);
    EXPECT_FLOAT_EQ(fade->fTarget[1], 0.4f);
    EXPECT_FLOAT_EQ(fade->fTarget[2], 0.6f);
    // Fields the line gives no value for start at zero.
    EXPECT_FLOAT_EQ(fade->fColor[0], 0.f);
    EXPECT_EQ(fade->nState, 0);

    // This keyword takes no name, so -1 is the frame number here and is stored as it stands.
    Run("SCRIPT_CREATEMODELALPHAKEY -1 1");
    KeyInfo* alpha = *m_tracks[0].AlphaKey.GetAt(0);
    for (ObjectTrack& t : m_tracks) ASSERT_EQ(Keys(t.AlphaKey), std::vector<KeyInfo*>{alpha});
    EXPECT_EQ(alpha->nFrame, -1);
    EXPECT_EQ(alpha->nValue, 1);
    EXPECT_EQ(alpha->dwReserved[0], 3u);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(KeyKeywordTest, WordsThatAreNoNumbersReadZero) {
    // Parsing stops at the first character that doesn't fit: "abc" gives 0 and "7x" gives 7.
    Run("SCRIPT_CREATEDRAWKEY Body abc 7x");
    KeyInfo* draw = *m_tracks[0].DrawKey.GetAt(0);
    EXPECT_EQ(draw->nFrame, 0);
    EXPECT_EQ(draw->nValue, 7);
    // Non-finite words and 1e99, which is too large for a float, also read as 0, so no colour
    // channel can become infinite or NaN.
    Run("SCRIPT_CREATEMATERIALKEY Body 1 red nan inf 1e99");
    KeyInfo* material = *m_tracks[0].MaterialKey.GetAt(0);
    for (float c : material->fColor) EXPECT_EQ(c, 0.f);
}

TEST_F(KeyKeywordTest, AmbientKeywordPacksEveryChannelAndClampsIt) {
    Run("SCRIPT_CREATELIGHTAMBKEY 0 255 128 64");
    // The channels are packed red first: 255, 128, 64 become FF, 80, 40.
    for (const ObjectInfo& info : m_objectInfo) EXPECT_EQ(info.dwAmbient, 0xFF8040u);
    Run("SCRIPT_CREATELIGHTAMBKEY 9 300 -5 12.9");
    // 300 is clamped to 255 (FF), -5 to 0 (00), and 12.9 is truncated to 12 (0C).
    for (const ObjectInfo& info : m_objectInfo) EXPECT_EQ(info.dwAmbient, 0xFF000Cu);
    // Ambient lines write straight into the object infos and append no key.
    EXPECT_EQ(KeyCount(), 0u);
}

TEST_F(KeyKeywordTest, RangeKeywordSetsTheNamedLightOrEveryLightForAnUnknownName) {
    Run("SCRIPT_CREATELIGHTRANGEAKEY sun 0 20");
    EXPECT_EQ(m_lightInfo[0].D3DLightCurrent.dvRange, D3DLIGHT_RANGE_MAX);
    EXPECT_EQ(m_lightInfo[1].D3DLightCurrent.dvRange, 20.f);
    // An unknown name is no error for this keyword: it sets both lights to 50 and shows no box,
    // unlike the key-making keywords, which report it.
    Run("SCRIPT_CREATELIGHTRANGEAKEY Nobody 0 50");
    EXPECT_EQ(m_lightInfo[0].D3DLightCurrent.dvRange, 50.f);
    EXPECT_EQ(m_lightInfo[1].D3DLightCurrent.dvRange, 50.f);
    EXPECT_EQ(KeyCount(), 0u);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(KeyKeywordTest, NamesThatMatchNothingAreReportedAndAppendNothing) {
    struct Case {
        const char* line;
        const char* box;
    } cases[] = {
        {"SCRIPT_CREATEMATERIALKEY Tail 1 1 1 1 1", "Error(0)SCRIPT_CreateMaterialKey : 无法找到模型 Tail"},
        {"SCRIPT_CREATEALPHAKEY Tail 1 1", "Error(0)SCRIPT_CreateAlphaKey : 无法找到模型 Tail"},
        {"SCRIPT_CREATEDRAWKEY Tail 1 1", "Error(0)SCRIPT_CreateDrawKey : 无法找到模型 Tail"},
        {"SCRIPT_CREATESWITCHKEY Side 3", "Error(0)SCRIPT_CreateSwitchKey : 无法找到摄影机 Side"},
        {"SCRIPT_CREATETURNONKEY Moon 3 1", "Error(0)SCRIPT_CreateTurnOnKey : 无法找到灯光 Moon"},
        // A damaged key file's name: its bytes shown escaped, not as noise in the box.
        {"SCRIPT_CREATEDRAWKEY T\x01\xAE\xAF 1 1", "Error(0)SCRIPT_CreateDrawKey : 无法找到模型 T\\x01\\xAE\\xAF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
    }
    EXPECT_EQ(KeyCount(), 0u);
    // Checks the records as well as the lists, since a record allocated before the failed name
    // lookup would be in no list for teardown to free.
    EXPECT_EQ(LiveKeys(), m_liveBefore);
}

TEST_F(KeyKeywordTest, LinesShortOfWordsAreReportedWithTheLineAndAppendNothing) {
    const char* lines[] = {
        "SCRIPT_CREATEMATERIALKEY -1 10 1 0.5 0.5",
        "SCRIPT_CREATEALPHAKEY Head 20",
        "SCRIPT_CREATEDRAWKEY Head",
        "SCRIPT_CREATESWITCHKEY Top",
        "SCRIPT_CREATETURNONKEY Sun 20",
        "SCRIPT_CREATEMODELMATERIALKEY 3 2.5 1 0.2 0.4",
        "SCRIPT_CREATEMODELALPHAKEY 3",
        "SCRIPT_CREATELIGHTAMBKEY 0 255 128",
        "SCRIPT_CREATELIGHTRANGEAKEY Sun 0",
    };
    // A damaged line shows escaped.
    Run("SCRIPT_CREATEDRAWKEY H\x02\xC4");
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Error(0)SCRIPT_CREATEDRAWKEY : 关键帧参数不足 - SCRIPT_CREATEDRAWKEY H\\x02\\xC4"});
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Run(line);
        // Takes the text before the first blank, the keyword as it was typed, which the expected
        // box shows before the whole line.
        const std::string keyword(line, std::strchr(line, ' '));
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Error(0)" + keyword + " : 关键帧参数不足 - " + line});
    }
    EXPECT_EQ(KeyCount(), 0u);
    // A short line must change nothing, not even from the words it does have.
    for (const ObjectInfo& info : m_objectInfo) EXPECT_EQ(info.dwAmbient, 0xFFFFFFu);
    for (const LightInfo& l : m_lightInfo) EXPECT_EQ(l.D3DLightCurrent.dvRange, D3DLIGHT_RANGE_MAX);
}

TEST_F(KeyKeywordTest, KeywordsNeedingWhatTheObjectLacksAreRefusedByName) {
    // The text after the dash is the name word where the keyword takes a name. Object-wide
    // keywords show their whole argument text, whose own leading blank makes two spaces after the
    // dash.
    CM3DObject bare;  // a model, but no tracks, camera set or light set
    bare.m_lpModel = &m_model;
    struct Case {
        const char* line;
        const char* box;
    } cases[] = {
        {"SCRIPT_CREATESWITCHKEY Front 3", "Error(0)SCRIPT_CREATESWITCHKEY : 物体没有连接摄影机 - Front"},
        {"SCRIPT_CREATETURNONKEY Lamp 3 1", "Error(0)SCRIPT_CREATETURNONKEY : 物体没有连接灯光 - Lamp"},
        {"SCRIPT_CREATELIGHTRANGEAKEY Lamp 0 5", "Error(0)SCRIPT_CREATELIGHTRANGEAKEY : 物体没有连接灯光 - Lamp"},
        {"SCRIPT_CREATEALPHAKEY Body 1 1", "Error(0)SCRIPT_CREATEALPHAKEY : 物体没有关键帧轨迹 - Body"},
        {"SCRIPT_CREATEMATERIALKEY -1 1 1 1 1 1", "Error(0)SCRIPT_CREATEMATERIALKEY : 物体没有关键帧轨迹 - -1"},
        {"SCRIPT_CREATEMODELALPHAKEY 1 1", "Error(0)SCRIPT_CREATEMODELALPHAKEY : 物体没有关键帧轨迹 -  1 1"},
        {"SCRIPT_CREATELIGHTAMBKEY 0 1 2 3", "Error(0)SCRIPT_CREATELIGHTAMBKEY : 物体没有子模型 -  0 1 2 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line, &bare);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.box});
    }
    EXPECT_EQ(LiveKeys(), m_liveBefore);
}

TEST_F(KeyKeywordTest, ObjectWideHandlersWithoutAnObjectShowTheirBox) {
    for (const char* line : {"SCRIPT_CREATEMODELMATERIALKEY 3 2.5 1 0.2 0.4 0.6", "SCRIPT_CREATELIGHTAMBKEY 0 1 2 3"}) {
        SCOPED_TRACE(line);
        Run(line, nullptr);
        std::vector<std::string> boxes = TakeBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        // rfind with position 0 tests only the start of the text, so whatever the assertion box
        // adds after the condition doesn't matter.
        EXPECT_EQ(boxes[0].rfind("Assert(lpParam != NULL);", 0), 0u) << boxes[0];
        EXPECT_EQ(boxes[1], std::string("Error(0)SCRIPT_CreateModelMaterialKey : lpParam ") + std::strchr(line, ' '));
    }
    EXPECT_EQ(KeyCount(), 0u);
}

TEST_F(KeyKeywordTest, AKeyHeldBySeveralListsIsFreedWithItsLastHolder) {
    Run("SCRIPT_CREATEMODELALPHAKEY 4 1");
    KeyInfo* key = *m_tracks[0].AlphaKey.GetAt(0);
    SCRIPT_EmptyKeyList(m_tracks[0].AlphaKey);
    SCRIPT_EmptyKeyList(m_tracks[1].AlphaKey);
    // The holder count goes 3, 2, 1 as two lists are emptied, so the one record must still be
    // allocated.
    EXPECT_EQ(LiveKeys(), m_liveBefore + 1);
    EXPECT_EQ(key->dwReserved[0], 1u);
    EXPECT_EQ(key->nFrame, 4);  // still readable through the last list
    SCRIPT_EmptyKeyList(m_tracks[2].AlphaKey);
    EXPECT_EQ(LiveKeys(), m_liveBefore);
}

}  // namespace

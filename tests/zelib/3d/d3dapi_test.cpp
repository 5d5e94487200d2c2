#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "3d/d3dstate.h"
#include "graph3d_fixture.h"
#include "support/scratch_dir.h"

namespace {

using graph3d::Graph3DTest;
namespace hl = plat::headless;
using DDCall = plat::ddtest::Call;
using D3DCall = plat::d3dtest::Call;

TEST_F(Graph3DTest, StartFillsTheDisplayAndThreeDGlobalsAndQuitEmptiesThem) {
    Start();
    EXPECT_NE(D3D_GetD3D(), nullptr);
    EXPECT_NE(D3D_GetDevice(), nullptr);
    EXPECT_NE(D3D_GetZBuffer(), nullptr);
    EXPECT_NE(DD_GetFrontScreen(), nullptr);
    EXPECT_NE(DD_GetBackScreen(), nullptr);
    EXPECT_TRUE(DD_IfGraphInitialized());
    EXPECT_TRUE(DD_IsDoubleBuffer());
    int w = 0, h = 0, bpp = 0;
    DD_GetGraphMode(&w, &h, &bpp);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(bpp, 16);
    D3DVIEWPORT7 vp = D3D_GetViewport();
    EXPECT_EQ(vp.dwWidth, 640u);
    EXPECT_EQ(vp.dwHeight, 480u);
    // The keyword list is filled by the start and emptied by the quit; the check for 0 further
    // down is the other half of this one.
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 9u);
    EXPECT_NE(g_M3D_dwHighQualityStateBlock, 0u);
    EXPECT_TRUE(TakeBoxes().empty());

    D3D_QuitGraph();
    EXPECT_EQ(D3D_GetD3D(), nullptr);
    EXPECT_EQ(D3D_GetDevice(), nullptr);
    EXPECT_EQ(D3D_GetZBuffer(), nullptr);
    EXPECT_EQ(DD_GetFrontScreen(), nullptr);
    EXPECT_EQ(DD_GetBackScreen(), nullptr);
    EXPECT_EQ(DD_GetDirectDraw(), nullptr);
    EXPECT_FALSE(DD_IfGraphInitialized());
    EXPECT_FALSE(DD_IsDoubleBuffer());
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 0u);
    EXPECT_EQ(g_M3D_dwHighQualityStateBlock, 0u);
    // A null getter would not show a device that was forgotten without being released; the count
    // of live devices does.
    EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
}

// Each failing step shows the boxes that name it, leaves graph mode and answers 0.
TEST_F(Graph3DTest, FailedStepsShowTheirBoxes) {
    // Where a row lists two numbers, the first belongs to the call that failed and the second to
    // the step around it: a primary surface that cannot be made shows 212, then 210. Primary, back
    // buffer and Z buffer all come from CreateSurface, so the last argument of FailCall (absent, 1
    // or 2) picks which of them fails. The two EnumDevices rows are told apart the same way.
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*inject)();
        std::vector<int> boxes;  // start-up numbers, in order
    } cases[] = {
        {"DirectDraw", [] { plat::ddtest::FailCall(DDCall::DirectDrawCreate, DDERR_GENERIC); }, {203}},
        {"desktop mode", [] { plat::ddtest::FailCall(DDCall::GetDisplayMode, DDERR_GENERIC); }, {208}},
        {"cooperative level", [] { plat::ddtest::FailCall(DDCall::SetCooperativeLevel, DDERR_GENERIC); }, {209}},
        {"primary", [] { plat::ddtest::FailCall(DDCall::CreateSurface, DDERR_OUTOFMEMORY); }, {212, 210}},
        {"clipper", [] { plat::ddtest::FailCall(DDCall::CreateClipper, DDERR_GENERIC); }, {213, 210}},
        {"back buffer", [] { plat::ddtest::FailCall(DDCall::CreateSurface, DDERR_OUTOFMEMORY, 1, 1); }, {216, 210}},
        {"Direct3D", [] { plat::ddtest::FailCall(DDCall::QueryDirect3D, E_NOINTERFACE); }, {207}},
        {"Z device choice", [] { plat::d3dtest::FailCall(D3DCall::EnumDevices, DDERR_GENERIC); }, {219, 211}},
        {"Z buffer", [] { plat::ddtest::FailCall(DDCall::CreateSurface, DDERR_OUTOFMEMORY, 1, 2); }, {234, 211}},
        {"Z attach", [] { plat::ddtest::FailCall(DDCall::AddAttachedSurface, DDERR_CANNOTATTACHSURFACE); }, {235, 211}},
        {"device choice", [] { plat::d3dtest::FailCall(D3DCall::EnumDevices, DDERR_GENERIC, 1, 1); }, {226, 223}},
        {"no EGL", [] { plat::d3dtest::SetGlAvailable(false); }, {228, 223}},
        {"viewport", [] { plat::d3dtest::FailCall(D3DCall::SetViewport, DDERR_INVALIDPARAMS); }, {230, 223}},
        {"palette", [] { plat::ddtest::FailCall(DDCall::CreatePalette, DDERR_GENERIC); }, {137, 222}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets have to come before the injection. An unused failure from the row before
        // would hit the wrong step, and the "no EGL" row would leave GL switched off for the
        // palette row, which has to get past the device step to reach 137.
        plat::ddtest::ClearFailures();
        plat::d3dtest::Reset();
        c.inject();
        // After width, height and colour depth come the wish for a Z buffer and the wish for a
        // window; 0 in the last place asks for full screen.
        EXPECT_EQ(D3D_InitGraph(640, 480, 16, 1, 1), 0);
        std::vector<std::string> boxes;
        for (const auto& box : hl::MessageBoxes()) {
            EXPECT_EQ(box.caption, "DirectX ERROR");
            boxes.push_back(box.text);
        }
        // Emptied here so that the check at the end of the loop sees just what quitting adds.
        hl::ClearMessageBoxes();
        // A different count ends the whole test, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(boxes.size(), c.boxes.size()) << Boxes();
        // The steps that make no DirectX call of their own name themselves, not a result.
        const std::map<int, std::string> stepTexts = {{210, "Initialize graph mode."},
                                                      {211, "Initialize ZBuffer."},
                                                      {223, "Initialize 3D devices."},
                                                      {222, "Initialize other devices."}};
        for (size_t i = 0; i < boxes.size(); ++i) {
            const std::string head = "DirectDraw init FAILED (" + std::to_string(c.boxes[i]) + "): ";
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The text after the number stays open for steps that report a DirectX
            // result, and is compared in full for the four in stepTexts.
            EXPECT_EQ(boxes[i].rfind(head, 0), 0u) << boxes[i];
            if (stepTexts.count(c.boxes[i])) {
                EXPECT_EQ(boxes[i], head + stepTexts.at(c.boxes[i]));
            }
        }
        // Checked before the quit below: the failed start must have cleaned up after itself.
        EXPECT_FALSE(DD_IfGraphInitialized());
        EXPECT_EQ(DD_GetDirectDraw(), nullptr);
        // Quitting after a failed start has to be harmless, with no box shown and no device left
        // alive.
        D3D_QuitGraph();
        EXPECT_EQ(D3D_GetD3D(), nullptr);
        EXPECT_EQ(D3D_GetDevice(), nullptr);
        EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
        EXPECT_TRUE(TakeBoxes().empty());
    }
    // After every failure a clean start still works.
    plat::ddtest::ClearFailures();
    plat::d3dtest::Reset();
    Start();
}

// A state block that cannot be recorded is not fatal, unlike the steps in the table above: the
// start still answers 1 and graph mode stays on.
TEST_F(Graph3DTest, AFailedStateBlockCallIsReportedAndTheStartGoesOn) {
    plat::d3dtest::FailCall(D3DCall::BeginStateBlock, D3DERR_INBEGINSTATEBLOCK);
    EXPECT_EQ(D3D_InitGraph(640, 480, 16, 1, 1), 1);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    // The box quotes the failed call as source text, so the blanks inside it matter. The
    // comparison stops after "File: " and leaves what follows open.
    EXPECT_EQ(boxes[0].rfind("Error(0)D3D_TRY ( D3D_GetDevice()->BeginStateBlock ( ) );\n"
                             "The call is not allowed while a state block is being recorded.\nFile: ",
                             0),
              0u)
        << boxes[0];
    EXPECT_TRUE(DD_IfGraphInitialized());
}

TEST_F(Graph3DTest, ASecondStartIsRefusedAndChangesNothing) {
    Start();
    // Kept so that the check below can tell the same device from a new one: the refusal must come
    // before anything is torn down or rebuilt.
    LPDIRECT3DDEVICE7 device = D3D_GetDevice();
    EXPECT_EQ(D3D_InitGraph(640, 480, 16, 1, 1), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "DirectDraw init FAILED (202): InitGraph 3D - <INITGRAPH> Cannot initialize graph mode twice.");
    EXPECT_EQ(D3D_GetDevice(), device);
    EXPECT_TRUE(DD_IfGraphInitialized());
    EXPECT_NE(DD_GetBackScreen(), nullptr);
    EXPECT_NE(DD_GetDirectDraw(), nullptr);
}

TEST_F(Graph3DTest, NoWindowNoStart) {
    HWND window = DD_GetMainWindow();
    DD_SetMainWindow(nullptr);
    EXPECT_EQ(D3D_InitGraph(640, 480, 16, 1, 1), 0);
    // The window is put back before the ASSERT below, which could otherwise leave the test with
    // the global still null.
    DD_SetMainWindow(window);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "DirectDraw init FAILED (201): InitGraph 3D - <INITGRAPH> Cannot initialize graph before window created.");
}

TEST_F(Graph3DTest, DeviceChoice) {
    // Automatic: the HAL device.
    Start();
    char caps[128];
    D3D_GetDeviceCaps(caps, sizeof caps);
    EXPECT_STREQ(caps, "HAL");
    // The full name goes to the debug output, while the caps string holds the short form.
    EXPECT_NE(hl::DebugOutput().find("Choose Display Device : Rasteriser over OpenGL (Direct3D HAL)\n"), std::string::npos);
    D3D_QuitGraph();

    // A name that matches a full name chooses that device and keeps its name up to the blank.
    D3D_SetDeviceName("Software rasteriser over OpenGL (RGB Emulation)");
    // The wished name is read during the start, so each choice here is set after a quit and before
    // the next start.
    Start();
    D3D_GetDeviceCaps(caps, sizeof caps);
    EXPECT_STREQ(caps, "RGB");
    D3D_QuitGraph();

    // No match: the device listed last, and the caps name stays as it was.
    std::strcpy(D3D_strDeviceCaps, "EARLIER");
    D3D_SetDeviceName("Voodoo (Glide)");
    // The automatic start above has already written a "Choose Display Device" line; without
    // clearing it, the check for its absence would fail.
    hl::ClearDebugOutput();
    Start();
    EXPECT_STREQ(D3D_strDeviceCaps, "EARLIER");
    EXPECT_EQ(hl::DebugOutput().find("Choose Display Device"), std::string::npos);
    EXPECT_NE(D3D_GetDevice(), nullptr);
}

TEST_F(Graph3DTest, WithoutTheZBufferWishNoZBufferIsMade) {
    ASSERT_EQ(D3D_InitGraph(640, 480, 16, 0, 1), 1);
    // A missing Z buffer is no error when none was asked for: the start answered 1 and shows no
    // box.
    EXPECT_EQ(D3D_GetZBuffer(), nullptr);
    EXPECT_TRUE(TakeBoxes().empty());
}

// The display mode is set on the full-screen path, which the windowed cases above do not take. The
// windowed failures under step 210 show a box for the call first; here the step box stands alone.
TEST_F(Graph3DTest, FullScreenWhoseModeIsRefusedShowsOnlyTheStepBox) {
    plat::ddtest::FailCall(DDCall::SetDisplayMode, DDERR_INVALIDMODE);
    EXPECT_EQ(D3D_InitGraph(640, 480, 16, 1, 0), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("DirectDraw init FAILED (210): ", 0), 0u);
}

TEST_F(Graph3DTest, FullScreenStartFlipsAChain) {
    ASSERT_EQ(D3D_InitGraph(640, 480, 16, 1, 0), 1) << Boxes();
    EXPECT_FALSE(DD_IsWindowMode());
    EXPECT_NE(DD_GetBackScreen(), nullptr);
    D3D_QuitGraph();
    // Taken after the quit, so it covers boxes from both the start and the shutdown.
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Graph3DTest, RestartRegistersTheKeywordsAgainWithoutADuplicate) {
    Start();
    D3D_QuitGraph();
    hl::ClearDebugOutput();
    Start();
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 9u);
    // The searched text says that the action list already holds this keyword. The count alone
    // could not tell: a list that was never emptied and refused the repeats would also hold 9.
    EXPECT_EQ(hl::DebugOutput().find("当前动作列表中已经包含此关键字"), std::string::npos);
}

TEST_F(Graph3DTest, NamesAreCutToTheCallersBuffer) {
    // 255 characters and the terminator fill a 256-byte buffer exactly.
    const std::string longName(255, 'N');
    D3D_SetDriverName(longName.c_str());
    // 263 characters go in; the first 255 are what comes back below.
    D3D_SetDeviceName((longName + "overflow").c_str());
    char small[128];
    // Filled with a visible character, so that a missing terminator would show up as extra text in
    // the comparison.
    std::memset(small, 'x', sizeof small);
    D3D_GetDriverName(small, sizeof small);
    // 128 bytes leave room for 127 characters and the terminator.
    EXPECT_EQ(std::string(small), std::string(127, 'N'));
    char exact[256];
    D3D_GetDeviceName(exact, sizeof exact);
    EXPECT_EQ(std::string(exact), longName);
    // One byte has room for the terminator alone, so the result is an empty string.
    char tiny[1] = {'x'};
    D3D_GetDeviceCaps(tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], 0);
    // The names live in globals, so the long ones are replaced before the test ends.
    D3D_SetDriverName("");
    D3D_SetDeviceName("");
}

TEST_F(Graph3DTest, ErrorNamesAndTheirNumbers) {
    struct Case {
        HRESULT hr;
        int number;
        const char* name;
    } cases[] = {
        {D3DERR_BADMAJORVERSION, 201, "<3D BADMAJORVERSION>"},
        {D3DERR_TEXTURE_GETSURF_FAILED, 250, "<3D TEXTURE_GETSURF_FAILE>"},
        {D3DERR_ZBUFFER_NOTPRESENT, 274, "<3D ZBUFFER_NOTPRESENT>"},
        {DDERR_INVALIDOBJECT, 276, "<3D INVALIDOBJECT>"},
        {E_INVALIDARG, 277, "<3D INVALIDPARAMS>"},
        {D3DERR_INVALIDSTATEBLOCK, -1, "<3D UNKNOW> Unknow error, the error is not in error list."},
    };
    for (const Case& c : cases) {
        const char* name = nullptr;
        // The number and the name come from one lookup; a code that is not listed gives -1 and
        // still sets a name.
        EXPECT_EQ(D3D_ErrorNumber(c.hr, &name), c.number) << c.name;
        EXPECT_STREQ(name, c.name);
    }
    // Every number from 201 to 274 names one code, then 276 and 277.
    std::vector<int> seen;
    // Walks 4096 consecutive DirectDraw codes and collects the numbers they give. The name pointer
    // may be null when just the number is wanted.
    for (HRESULT code = MAKE_DDHRESULT(0); code < MAKE_DDHRESULT(4096); ++code) {
        const int n = D3D_ErrorNumber(code, nullptr);
        // Unlisted codes give -1 and drop out here.
        if (n > 0) seen.push_back(n);
    }
    // E_INVALIDARG is not a DirectDraw facility code, so the walk cannot meet it and it is added
    // by hand. It is number 277, in place after sorting.
    seen.push_back(D3D_ErrorNumber(E_INVALIDARG, nullptr));
    std::sort(seen.begin(), seen.end());
    std::vector<int> want;
    for (int n = 201; n <= 274; ++n) want.push_back(n);
    want.push_back(276);
    want.push_back(277);
    // Comparing whole lists catches gaps and repeats alike: a number given by two codes would
    // stand twice in seen. The list has 74 + 2 = 76 entries, without 275.
    EXPECT_EQ(seen, want);
}

TEST_F(Graph3DTest, LogErrorWritesTheNamedLineAndHandsBackTheErrorText) {
    // The text is both input and output, so it must be a writable array with room for the error
    // string, not a literal.
    char text[256] = "D3D SetRenderState Error - ";
    hl::ClearDebugOutput();
    D3D_LogError(D3DERR_INVALIDMATRIX, text);
    const std::string log = testsupport::ReadBytes("DDApi.log");
    // The line is built from the error number, the caller's text and the error name; a second line
    // with the number alone follows it.
    EXPECT_NE(log.find("<220>D3D SetRenderState Error - <3D INVALIDMATRIX>\n<220>\n"), std::string::npos) << log;
    EXPECT_NE(hl::DebugOutput().find("<220>D3D SetRenderState Error - <3D INVALIDMATRIX>\n<220>\n"), std::string::npos);
    // The caller's text now holds the error string (and the DirectDraw naming after it).
    EXPECT_EQ(std::string(text).find("D3D SetRenderState"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("INVALIDMATRIX"), std::string::npos) << text;
}

TEST_F(Graph3DTest, RestoreBringsBackLostScreens) {
    Start();
    plat::ddtest::LoseSurfaces();
    // Shows that the loss took effect, so the checks after the restore prove something.
    EXPECT_EQ(DD_GetBackScreen()->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(D3D_RestoreSurfaces(), 1);
    EXPECT_EQ(DD_GetFrontScreen()->IsLost(), DD_OK);
    EXPECT_EQ(DD_GetBackScreen()->IsLost(), DD_OK);
    EXPECT_EQ(D3D_GetZBuffer()->IsLost(), DD_OK);
}

TEST_F(Graph3DTest, AFailedRestoreIsLogged) {
    Start();
    plat::ddtest::LoseSurfaces();
    plat::ddtest::FailCall(DDCall::Restore, DDERR_GENERIC);
    EXPECT_EQ(D3D_RestoreSurfaces(), 0);
    // Compared as a whole, so the log must hold this one line and nothing from an earlier step.
    EXPECT_EQ(testsupport::ReadBytes("ddapi.log"), "Restore 1 error!\n");
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Assert(hResult == DD_OK);", 0), 0u);
}

TEST_F(Graph3DTest, ViewportRoundTrip) {
    Start();
    D3D_SetViewport(D3DVIEWPORT7{10, 20, 300, 200, 0.f, 1.f});
    D3DVIEWPORT7 vp = D3D_GetViewport();
    EXPECT_EQ(vp.dwX, 10u);
    EXPECT_EQ(vp.dwY, 20u);
    EXPECT_EQ(vp.dwWidth, 300u);
    EXPECT_EQ(vp.dwHeight, 200u);

    // A refused viewport is named in the log; 3D mode and the viewport it had stay.
    plat::d3dtest::FailCall(D3DCall::SetViewport, DDERR_INVALIDPARAMS);
    // The setter hands nothing back; a refusal can be seen in the log and by reading the viewport
    // again.
    D3D_SetViewport(D3DVIEWPORT7{0, 0, 5000, 5000, 0.f, 1.f});
    plat::d3dtest::FailCall(D3DCall::GetViewport, DDERR_INVALIDPARAMS);
    const D3DVIEWPORT7 failed = D3D_GetViewport();
    // A failed read gives a zeroed viewport, not the last known one.
    EXPECT_EQ(failed.dwWidth, 0u);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(DD_IfGraphInitialized());
    ASSERT_NE(D3D_GetDevice(), nullptr);
    // The injected read failure has been used up, so this call reaches the device and finds the
    // first viewport still in place.
    vp = D3D_GetViewport();
    EXPECT_EQ(vp.dwX, 10u);
    EXPECT_EQ(vp.dwWidth, 300u);
    const std::string log = testsupport::ReadBytes("DDApi.log");
    EXPECT_NE(log.find("Direct3D Device Set Viewport - "), std::string::npos) << log;
    EXPECT_NE(log.find("Direct3D Device Get Viewport - "), std::string::npos) << log;
}

}  // namespace

// Message boxes and debug output on the headless host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "support/scratch_dir.h"
#include "platform/win.h"

namespace hl = plat::headless;

namespace {

class Boxes : public ::testing::Test {
protected:
    void SetUp() override { hl::Reset(); }
};

TEST_F(Boxes, UnscriptedBoxesGiveTheCarefulAnswer) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},          {MB_OKCANCEL, IDOK},     {MB_ABORTRETRYIGNORE | MB_ICONERROR, IDIGNORE},
        {MB_YESNO, IDNO},       {MB_YESNOCANCEL, IDNO},  {MB_RETRYCANCEL, IDCANCEL},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageBox(nullptr, "t", "c", c.type), c.answer) << c.type;
    EXPECT_EQ(hl::MessageBoxes().size(), std::size(cases));
}

TEST_F(Boxes, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    hl::PushMessageBoxAnswer(IDYES);
    hl::PushMessageBoxAnswer(IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, "全屏?", "问题", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Assert(x);", nullptr, MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(MessageBox(nullptr, nullptr, "ERROR", MB_OK), IDOK);  // script used up: default

    auto boxes = hl::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "问题");  // GBK bytes as the program passed them
    EXPECT_EQ(plat::GbkToUtf8(boxes[0].text.c_str()), reinterpret_cast<const char*>(u8"全屏?"));
    EXPECT_EQ(boxes[0].type, (UINT)MB_YESNO);
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[1].answer, IDRETRY);
    EXPECT_EQ(boxes[2].text, "");

    hl::ClearMessageBoxes();
    EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST_F(Boxes, DebugOutputIsCapturedAsGbk) {
    hl::SetDebugEcho(false);
    OutputDebugString("line one\n");
    OutputDebugString(">>>>>地图错误>>>>>\n");
    OutputDebugString(nullptr);
    EXPECT_EQ(hl::DebugOutput(), "line one\n>>>>>地图错误>>>>>\n");
    hl::ClearDebugOutput();
    EXPECT_EQ(hl::DebugOutput(), "");
    hl::SetDebugEcho(true);
}

// The real program keeps the terminal for errors and boxes: its debug lines go to the log
// of the run, and to stderr only when asked.
TEST(DebugLog, TheSdlHostWritesDebugLinesToTheLogUnlessStderrIsAsked) {
    testsupport::ScratchDir dir;
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string savedState = oldState ? oldState : "";
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    unsetenv("KEL_DEBUG_OUTPUT");
    plat::SelectHost(plat::HostKind::Sdl);

    testing::internal::CaptureStderr();
    OutputDebugString("video memory test\n");
    OutputDebugString("地图\n");
    const std::string quiet = testing::internal::GetCapturedStderr();
    setenv("KEL_DEBUG_OUTPUT", "stderr", 1);
    testing::internal::CaptureStderr();
    OutputDebugString("asked for\n");
    const std::string asked = testing::internal::GetCapturedStderr();
    unsetenv("KEL_DEBUG_OUTPUT");
    plat::SelectHost(plat::HostKind::Headless);

    EXPECT_EQ(quiet, "");
    EXPECT_EQ(asked, "asked for\n");
    EXPECT_EQ(testsupport::ReadBytes((dir.Path() / "kelvarin" / "debug.log").string()),
              reinterpret_cast<const char*>(u8"video memory test\n地图\n"));
    if (oldState)
        setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST(Gbk, ConvertsBothWaysAndMarksBadBytes) {
    const char* utf8 = reinterpret_cast<const char*>(u8"存档 Save1");
    std::string gbk = plat::Utf8ToGbk(utf8);
    EXPECT_EQ(gbk, "存档 Save1");
    EXPECT_EQ(plat::GbkToUtf8(gbk.c_str()), utf8);
    // A lone lead byte at the end (a cut double-byte character) and a character GBK lacks.
    EXPECT_EQ(plat::GbkToUtf8("ab\xB4"), "ab?");
    EXPECT_EQ(plat::Utf8ToGbk(reinterpret_cast<const char*>(u8"a\U0001F600b")), "a?b");
    EXPECT_EQ(plat::GbkToUtf8("存档", 2), reinterpret_cast<const char*>(u8"存"));
}

// Objects that end after the conversions of their thread (on the window thread: static
// objects, which are destroyed after the thread's own objects) still convert.
TEST(Gbk, ConvertsWhileAThreadsObjectsEnd) {
    static std::string seen;
    struct Late {
        ~Late() { seen = plat::GbkToUtf8("存档") + "|" + plat::Utf8ToGbk(reinterpret_cast<const char*>(u8"存档")); }
    };
    std::thread([] {
        thread_local Late late;  // made first, so it ends after the converters
        (void)&late;
        EXPECT_EQ(plat::GbkToUtf8("存"), reinterpret_cast<const char*>(u8"存"));
        EXPECT_EQ(plat::Utf8ToGbk(reinterpret_cast<const char*>(u8"存")), "存");
    }).join();
    EXPECT_EQ(seen, std::string(reinterpret_cast<const char*>(u8"存档")) + "|存档");
}

}  // namespace

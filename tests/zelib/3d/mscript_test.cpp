/*
 * Checks the keyword table that maps the first word of a script line to a handler. Two recording
 * handlers append what they receive to a global call log, so a test can register keywords,
 * dispatch a line and then see which handler ran and with what. Failed lookups are observed
 * through captured message boxes, refused registrations through return values, the entry count and
 * debug output. The table and the log are both global, so the fixture clears them before each
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/mscript.h"
#include "platform/headless.h"

namespace {

namespace hl = plat::headless;

// Keeps its own copy of the argument text, so it can be compared after the dispatched line is
// gone. The parameter is kept as a bare pointer and compared by address only.
struct Call {
    std::string handler;
    std::string arguments;
    void* param;
};
// Global because the handlers are plain functions with no other place to record a call.
std::vector<Call> g_calls;

void First(const char* args, void* param) { g_calls.push_back({"first", args, param}); }
void Second(const char* args, void* param) { g_calls.push_back({"second", args, param}); }

class KeywordTableTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        g_MSC_ActionList.Clear();
        g_calls.clear();
    }
    void TearDown() override {
        g_MSC_ActionList.Clear();
        hl::Reset();
    }

    // Empties the capture as it reads, so each size check counts only the boxes since the last
    // call.
    static std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : hl::MessageBoxes()) texts.push_back(box.text);
        hl::ClearMessageBoxes();
        return texts;
    }

    // Walks the full capacity, not GetCount, because a removal leaves a gap: with K3 gone the
    // count is 4, yet K4 is still in slot 4. Free slots give null and are skipped.
    static int SlotOf(const char* keyword) {
        for (DWORD i = 0; i < MSC_MAX_ACTION; ++i) {
            const MSC_ActionItem* item = g_MSC_ActionList.GetPtr(i);
            if (item && std::string(item->szName) == keyword) return int(i);
        }
        return -1;
    }
};

TEST_F(KeywordTableTest, LineRunsHandlerOfFirstWordWithTheRestAndTheParameter) {
    ASSERT_EQ(MSC_AddAction("SCRIPT_CREATEALPHAKEY", Second), 1);
    ASSERT_EQ(MSC_AddAction("SCRIPT_CREATEDRAWKEY", First), 1);
    int object = 0;
    EXPECT_EQ(MSC_Action("SCRIPT_CREATEDRAWKEY Body 12 0", &object), 1);
    EXPECT_EQ(MSC_Action("  \tSCRIPT_CREATEALPHAKEY\tHead 3 1", nullptr), 1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].handler, "first");
    // The separator stays at the front of the argument text, so handlers must skip leading blanks
    // themselves. Blanks before the keyword are dropped.
    EXPECT_EQ(g_calls[0].arguments, " Body 12 0");
    EXPECT_EQ(g_calls[0].param, &object);
    EXPECT_EQ(g_calls[1].handler, "second");
    EXPECT_EQ(g_calls[1].arguments, "\tHead 3 1");
    // A keyword alone hands on an empty argument text.
    EXPECT_EQ(MSC_Action("SCRIPT_CREATEDRAWKEY", nullptr), 1);
    EXPECT_EQ(g_calls.back().arguments, "");
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(KeywordTableTest, LinesWithoutAnEntryShowTheBoxAndRunNothing) {
    ASSERT_EQ(MSC_AddAction("SCRIPT_CREATEDRAWKEY", First), 1);
    // The long damaged word is split into two literals because a hex escape takes in all hex
    // digits that follow, and the D of DRAWKEY is one.
    struct Case {
        const char* line;
        const char* word;
    } cases[] = {
        {"script_createdrawkey Body 12 0", "script_createdrawkey"},  // letter case counts
        {"SCRIPT_CREATEDRAWKEYS Body", "SCRIPT_CREATEDRAWKEYS"},
        {"", ""},
        {"   \t  ", ""},
        // A damaged key file's word: its bytes shown escaped, not as noise in the box.
        {"SCRIPT\x01\x1B\xAE\xAF" "DRAWKEY head 0 1", "SCRIPT\\x01\\x1B\\xAE\\xAFDRAWKEY"},
        {"\xC4\xE3\x7F 1", "\\xC4\\xE3\\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A result of 0 tells the caller that no handler ran.
        EXPECT_EQ(MSC_Action(c.line, nullptr), 0);
        std::vector<std::string> boxes = TakeBoxes();
        // A key file's line, not the program's fault: the box alone, no assertion's.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string("Error(0)MSC_Action : 当前动作列表中未包含此关键字 - ") + c.word);
    }
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KeywordTableTest, AFirstWordLongerThanTheBufferIsCutNotOverflowed) {
    // Registering the single letter shows that a long run of it is not matched by its beginning.
    ASSERT_EQ(MSC_AddAction("K", First), 1);
    const std::string longWord(400, 'K');
    EXPECT_EQ(MSC_Action((longWord + " 1 2").c_str(), nullptr), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    // The reported word is the first 255 of the 400 characters.
    EXPECT_EQ(boxes[0], "Error(0)MSC_Action : 当前动作列表中未包含此关键字 - " + std::string(255, 'K'));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(KeywordTableTest, DuplicateKeywordIsRefusedAndTheFirstHandlerStays) {
    ASSERT_EQ(MSC_AddAction("SCRIPT_CREATEDRAWKEY", First), 1);
    // Earlier output is dropped so that the text found below must come from the refused call.
    hl::ClearDebugOutput();
    EXPECT_EQ(MSC_AddAction("SCRIPT_CREATEDRAWKEY", Second), 0);
    EXPECT_NE(hl::DebugOutput().find("MSC_AddAction : 当前动作列表中已经包含此关键字 - SCRIPT_CREATEDRAWKEY"),
              std::string::npos);
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 1u);
    // Only a dispatch can show which handler the entry kept; the count would be 1 either way.
    MSC_Action("SCRIPT_CREATEDRAWKEY x", nullptr);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].handler, "first");
    // Another letter case is another keyword.
    EXPECT_EQ(MSC_AddAction("script_createdrawkey", Second), 1);
}

TEST_F(KeywordTableTest, RemovedSlotIsTakenByTheNextKeyword) {
    const char* names[] = {"K0", "K1", "K2", "K3", "K4"};
    for (const char* n : names) ASSERT_EQ(MSC_AddAction(n, First), 1);
    MSC_DelAction("K3");
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 4u);
    EXPECT_EQ(SlotOf("K3"), -1);
    MSC_DelAction("K3");  // absent: nothing happens
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 4u);
    ASSERT_EQ(MSC_AddAction("NEW", Second), 1);
    // The new entry goes into the gap at slot 3, not behind K4 in slot 5, and the other entries
    // don't move.
    EXPECT_EQ(SlotOf("NEW"), 3);
    // Entries after the freed slot are still found.
    EXPECT_EQ(MSC_Action("K4", nullptr), 1);
    EXPECT_EQ(MSC_Action("K3", nullptr), 0);
    // Discards the box raised by the failed K3 lookup.
    TakeBoxes();
}

TEST_F(KeywordTableTest, KeywordsThatTheRecordCannotHoldAreRefused) {
    // These lengths sit on either side of the limit: 31 characters are accepted, 32 are refused
    // and not shortened.
    const std::string k31(31, 'A'), k32(32, 'B');
    hl::ClearDebugOutput();
    EXPECT_EQ(MSC_AddAction(k32.c_str(), First), 0);
    EXPECT_NE(hl::DebugOutput().find(k32), std::string::npos);
    EXPECT_EQ(MSC_AddAction("", First), 0);
    EXPECT_EQ(MSC_AddAction(nullptr, First), 0);
    EXPECT_EQ(MSC_AddAction("NOHANDLER", nullptr), 0);
    // None of the four refused calls may leave a partly filled entry behind.
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 0u);
    EXPECT_EQ(MSC_AddAction(k31.c_str(), First), 1);
    EXPECT_EQ(MSC_Action((k31 + " a").c_str(), nullptr), 1);
    // The cut 32-character word must not reach the 31-character keyword.
    EXPECT_EQ(MSC_Action((k31 + "A a").c_str(), nullptr), 0);
    // The one box belongs to the 32-character word; the 31-character line before it ran its
    // handler.
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(KeywordTableTest, FullTableRefusesTheNextKeyword) {
    // Fills the slots with KEY0 to KEY255, each name distinct so that none is refused as a
    // duplicate.
    for (int i = 0; i < MSC_MAX_ACTION; ++i) {
        std::string name = "KEY" + std::to_string(i);
        ASSERT_EQ(MSC_AddAction(name.c_str(), First), 1) << name;
    }
    EXPECT_EQ(MSC_AddAction("ONEMORE", First), 0);
    EXPECT_EQ(g_MSC_ActionList.GetCount(), 256u);
    // The last entry must still be found, which an off-by-one in the search bound would prevent.
    EXPECT_EQ(MSC_Action("KEY255 x", nullptr), 1);
    EXPECT_TRUE(TakeBoxes().empty());
}

}  // namespace

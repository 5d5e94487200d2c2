// The string sheet: labels fetched forward through "Pictures\StringSheet.ini".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/stringsheet.h"
#include "support/scratch_dir.h"

namespace {

// Runs the case in a folder of its own holding the sheet (or none).
class StringSheet : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories("Pictures"); }
    void TearDown() override { g_StringSheet.Close(); }
    static void WriteSheet(const std::string& text) { testsupport::WriteBytes("Pictures/StringSheet.ini", text); }
    testsupport::ScratchDir scratch;
};

}  // namespace

TEST_F(StringSheet, RepeatedKeyYieldsItsValuesInFileOrder) {
    WriteSheet("[Menu]\r\nTitle=新游戏\r\nTitle=读取进度\r\nOther=x\r\nTitle=离开\r\nHelp=帮助\r\n");
    ASSERT_TRUE(g_StringSheet.Open());
    EXPECT_EQ(g_StringSheet.GetString(""), nullptr);
    EXPECT_STREQ(g_StringSheet.GetString("Title"), "新游戏");
    EXPECT_STREQ(g_StringSheet.GetString("title"), "读取进度");
    EXPECT_STREQ(g_StringSheet.GetString("Title"), "离开");
    EXPECT_STREQ(g_StringSheet.GetString("Help"), "帮助");
    EXPECT_STREQ(g_StringSheet.GetString("Title"), "");  // none left behind the position
    EXPECT_STREQ(g_StringSheet.GetString("Nothing"), "");
    g_StringSheet.Close();

    // A new opening starts from the top again.
    ASSERT_TRUE(g_StringSheet.Open());
    EXPECT_STREQ(g_StringSheet.GetString("Title"), "新游戏");
}

TEST_F(StringSheet, LongValueIsCutTo63Characters) {
    const std::string value70(70, 'v');
    WriteSheet("Long=" + value70 + "\r\nNext=ok\r\n");
    ASSERT_TRUE(g_StringSheet.Open());
    EXPECT_EQ(std::string(g_StringSheet.GetString("Long")), value70.substr(0, 63));
    EXPECT_STREQ(g_StringSheet.GetString("Next"), "ok");

    // A cut inside a double-byte character leaves none of it.
    std::string han;
    for (int i = 0; i < 35; ++i) han += "字";  // 70 bytes: 63 would end inside the 32nd
    WriteSheet("Han=" + han + "\r\n");
    g_StringSheet.Close();
    ASSERT_TRUE(g_StringSheet.Open());
    EXPECT_EQ(std::string(g_StringSheet.GetString("Han")), han.substr(0, 62));
}

TEST_F(StringSheet, MissingSheetGivesEmptyTexts) {
    EXPECT_FALSE(g_StringSheet.Open());
    const char* text = g_StringSheet.GetString("Title");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
}

// The menus' INI values: only the named section's own lines are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/bmpbag_writer.h"
#include "menukit/menuini.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace {

class MenuIni : public testing::Test {
protected:
    void SetUp() override {
        plat::headless::SetDebugEcho(false);
        std::filesystem::create_directories("Pictures");
    }
    static void Write(const std::string& text) {
        testsupport::WriteBytes("Pictures/QEL_Menu.INI", text);
        plat::FlushPathCache();
    }
    // Reads n buffers of the given size; the values as strings.
    static std::vector<std::string> Read(const char* section, const char* key, int n, int size, int* count) {
        std::vector<char> buffers(static_cast<size_t>(n * size), 'x');
        *count = MENU_ReadIniValues(section, key, buffers.data(), size, n);
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.emplace_back(buffers.data() + i * size);
        return out;
    }
    testsupport::ScratchDir dir;
};

}  // namespace

TEST_F(MenuIni, ASectionLendsNoValueToTheOneBefore) {
    Write("[START_BMP]\nNAME=a.bmp\nNAME=b.bmp\n[SAVE_BMP]\nNAME=save.bmp\nNAME=item.bmp\n");
    int count = -1;
    EXPECT_EQ(Read("START_BMP", "NAME", 3, 16, &count), (std::vector<std::string>{"a.bmp", "b.bmp", ""}));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Read("SAVE_BMP", "NAME", 3, 16, &count), (std::vector<std::string>{"save.bmp", "item.bmp", ""}));
    EXPECT_EQ(count, 2);
}

TEST_F(MenuIni, KeysOfTheSectionInFileOrder) {
    struct Case {
        const char* file;
        const char* section;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        // other keys are passed over, the key's letter case does not matter, CR LF ends lines
        {"[WORKGROUP]\r\nTEXT=one\r\nOTHER=no\r\ntext=two\r\n\r\nTEXT=three\r\n", "WORKGROUP", {"one", "two", "three"}},
        // the last section needs no line end; a value may be empty or hold '='
        {"[A]\nTEXT=x\n[WORKGROUP]\nTEXT=\nTEXT=p=q", "WORKGROUP", {"", "p=q", ""}},
        // a missing section reads nothing, not the next one's keys
        {"[OTHER]\nTEXT=wrong\n", "WORKGROUP", {"", "", ""}},
        // a longer value is cut to the buffer
        {"[WORKGROUP]\nTEXT=0123456789ABCDEFGHIJ\n", "WORKGROUP", {"0123456789ABCDE", "", ""}},
    };
    for (const Case& c : cases) {
        Write(c.file);
        int count = -1;
        EXPECT_EQ(Read(c.section, "TEXT", 3, 16, &count), c.values) << c.file;
    }
}

TEST_F(MenuIni, MissingFileLeavesEveryBufferEmpty) {
    int count = -1;
    EXPECT_EQ(Read("START_BMP", "NAME", 2, 8, &count), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(count, 0);
}

// The picture pack the menus draw from: missing, empty, with a header not its own or without
// a picture, the start-up is told which; a pack with a picture passes.
TEST_F(MenuIni, PicturePackMissingOrDamagedIsTold) {
    kt::BmpBagDesc one;
    one.pictures.push_back({"menu\\bk.bmp", kt::Picture(2, 2), 16});
    const kt::Bytes good = kt::MakeBmpBag(one), none = kt::MakeBmpBag(kt::BmpBagDesc{});
    std::string header(good.begin(), good.end());
    header.replace(0, 9, "BmpBag9.9");
    const struct {
        const char* what;
        bool present;
        std::string bytes;
        const char* why;  // empty: the pack passes
    } cases[] = {
        {"missing", false, "", "文件不见了"},
        {"empty", true, "", "文件已损坏"},
        {"header changed", true, header, "文件已损坏"},
        {"no picture", true, std::string(none.begin(), none.end()), "文件已损坏"},
        {"cut in its index", true, std::string(good.begin(), good.begin() + 100), "文件已损坏"},
        {"sound", true, std::string(good.begin(), good.end()), ""},
    };
    plat::headless::ClearMessageBoxes();
    for (const auto& c : cases) {
        std::filesystem::remove("Pictures/bitmap.gd");
        if (c.present) testsupport::WriteBytes("Pictures/bitmap.gd", c.bytes);
        plat::FlushPathCache();
        char why[64] = "unchanged";
        EXPECT_EQ(MENU_CheckPicturePack(why, sizeof why), c.why[0] == 0) << c.what;
        if (c.why[0] != 0) {
            EXPECT_STREQ(why, c.why) << c.what;
        }
        EXPECT_TRUE(plat::headless::MessageBoxes().empty()) << c.what;
    }
}

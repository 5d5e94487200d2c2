// The menus' INI values: only the named section's own lines are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

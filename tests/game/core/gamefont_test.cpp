// The twelve global fonts: what FONT_CreateAll and FONT_ReleaseAll give and take back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/gamefont.h"
#include "support/ddraw_fixture.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

CTTFFont* const kAll[] = {&g_FontFZCQ24, &g_FontFZZQ24, &g_FontGGTR24, &g_Font24, &g_Font22, &g_Font20,
                          &g_Font18,     &g_Font16,     &g_Font14,     &g_Font12, &g_Font10, &g_FontArial14};

// A folder holding the game's font files (copies of the CJK font) as the current directory.
class GameFonts : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        fs::create_directories("Misc");
        for (const char* name : {"FZCQJW.TTF", "FZZQJW.TTF", "GGTR00U.TTF", "font2.TTF"})
            fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", fs::path("Misc") / name);
        Open();
    }
    // The fonts are left as the game leaves them: the globals release them while the
    // program ends, into the font-file table and the text layer, which must still be there.

    bool Draws(CTTFFont& font) {
        IDirectDrawSurface7* s = Make(64, 32);
        Fill(s, 0);
        font.SetSurface(s);
        font.DrawText("字", nullptr, 0xFFFFFF, 1);
        font.SetSurface(nullptr);
        for (uint16_t p : Pixels(s))
            if (p) return true;
        return false;
    }

    testsupport::ScratchDir scratch;
};

}  // namespace

TEST_F(GameFonts, CreateAllCountsTheFilesAndReleaseAllGivesBackTheBodyFonts) {
    FONT_CreateAll();
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\font2.TTF"), 8);
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\FZCQJW.TTF"), 1);
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\FZZQJW.TTF"), 1);
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\GGTR00U.TTF"), 1);
    EXPECT_EQ(TTF_GetFontFileCount("Arial"), -1) << "an installed face adds no file";
    for (CTTFFont* f : kAll) EXPECT_TRUE(Draws(*f));

    FONT_ReleaseAll();
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\font2.TTF"), -1);
    // The first three and the Arial font keep their fonts until the program ends.
    for (CTTFFont* f : {&g_FontFZCQ24, &g_FontFZZQ24, &g_FontGGTR24, &g_FontArial14}) EXPECT_TRUE(Draws(*f));

    FONT_RecreateBodyFonts();
    EXPECT_EQ(TTF_GetFontFileCount("Misc\\GGTR00U.TTF"), 9);
    EXPECT_TRUE(Draws(g_Font10));
}

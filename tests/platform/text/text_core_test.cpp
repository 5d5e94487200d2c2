// The text core below the device contexts: GBK decoding, face lookup, and layout drawn
// into small 16-bit surfaces whose pixels are read back.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text_test.h"
#include "support/scratch_dir.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../platform/src/text/gbk_decode.h"
#include "../../../platform/src/text/font_face.h"
#include "../../../platform/src/text/text_render.h"

namespace fs = std::filesystem;
using namespace plat::text;
namespace dd = plat::dd;
namespace gdi = plat::gdi;

namespace {

constexpr std::uint32_t kPaper = 0x1234;

// A small surface with row padding, filled with a paper value no text colour produces.
struct Surface {
    int w, h, bytes, pitch;
    dd::PixelFormat format;
    std::vector<std::uint8_t> mem;
    Surface(int w_, int h_, dd::PixelFormat f = dd::PixelFormat::Rgb565())
        : w(w_), h(h_), bytes(f.bytes), pitch((w_ + 3) * f.bytes), format(f), mem((size_t)pitch * h_) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w + 3; ++x) Put(x, y, kPaper);
    }
    gdi::Target Target() {
        gdi::Target t;
        t.bits = mem.data();
        t.width = w;
        t.height = h;
        t.pitch = pitch;
        t.format = format;
        return t;
    }
    void Put(int x, int y, std::uint32_t v) { std::memcpy(&mem[(size_t)y * pitch + x * bytes], &v, bytes); }
    std::uint32_t At(int x, int y) const {
        std::uint32_t v = 0;
        std::memcpy(&v, &mem[(size_t)y * pitch + x * bytes], bytes);
        return v;
    }
    // Bounding box of every pixel that is no longer paper; right < left when none.
    RECT Ink() const {
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(x, y) != kPaper) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    bool PaddingUntouched() const {
        for (int y = 0; y < h; ++y)
            for (int x = w; x < w + 3; ++x)
                if (At(x, y) != kPaper) return false;
        return true;
    }
};

void ExpectSameBox(const RECT& a, const RECT& b) {
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

FontRequest Request(const char* face, int height, int weight = 0) {
    FontRequest r;
    r.face = face;
    r.height = height;
    r.weight = weight;
    return r;
}

std::u32string Decode(const std::string& gbk) {
    std::u32string out;
    DecodeGbk(gbk.data(), gbk.size(), out);
    return out;
}

}  // namespace

TEST(GbkDecode, CharactersAndCutBuffers) {
    struct Case {
        std::string gbk;
        std::u32string expected;
    } cases[] = {
        {"", U""},
        {"Ab 1", U"Ab 1"},
        {"中文", U"中文"},  // literals are GBK bytes in this build
        {"A\xD6", U"A"},                // a lead byte cut off from its trail byte is dropped
        {"中\xD6", U"中"},
        {"\xD6", U""},
        {"\xD6" "1", U"?1"},            // a lead byte before a byte that cannot trail it
        {"\x80" "A\xFF", U"?A?"},       // bytes that start no character
        {"\xA1\xA1", U"\u3000"},        // the ideographic space
        {"A\xA3\xA0" "B", U"A\u3000B"},  // the wide space of the full-width row
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.gbk), c.expected) << c.gbk;
}

namespace {
std::string PathOf(const char* face) {
    FaceChoice c = FindFace(face, 0);
    return c.face ? c.face->path : std::string();
}
}  // namespace

TEST(FaceLookup, RegisteredFilesThenFontconfigThenDefaultCjk) {
    testsupport::ScratchDir scratch;
    fs::create_directories("Misc");
    fs::create_symlink("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", "Misc/Serif.TTF");
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "Misc/Hei.ttc");
    const std::string serifSystem = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    const std::string cjk = DefaultCjkFace()->path;
    EXPECT_EQ(cjk, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");

    // Known to fontconfig by its own family, or as a metric alias of a Windows family.
    EXPECT_EQ(PathOf("Liberation Serif"), serifSystem);
    EXPECT_EQ(PathOf("arial"), "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    // Unknown to everyone: the default CJK font, not fontconfig's last-resort sans-serif.
    EXPECT_EQ(PathOf("方正粗倩简体"), cjk);
    EXPECT_EQ(PathOf("GGTR00U.TTF"), cjk);
    EXPECT_EQ(PathOf(""), cjk);

    // A registered file wins over fontconfig, found by any of its names in any language,
    // and every face of a collection is registered.
    ASSERT_EQ(AddFontFile("Misc\\Serif.TTF"), 1);
    ASSERT_EQ(AddFontFile("Misc\\Hei.ttc"), 2);
    const std::string serifCopy = (scratch.Path() / "Misc/Serif.TTF").string();
    const std::string heiCopy = (scratch.Path() / "Misc/Hei.ttc").string();
    EXPECT_EQ(PathOf("LIBERATION SERIF"), serifCopy);
    EXPECT_EQ(PathOf("文泉驿微米黑"), heiCopy);
    EXPECT_EQ(FindFace("WenQuanYi Micro Hei Mono", 0).face->index, 1);

    // Added twice, so one removal keeps it; the second forgets it.
    ASSERT_EQ(AddFontFile("Misc\\Serif.TTF"), 1);
    EXPECT_TRUE(RemoveFontFile("misc/SERIF.ttf"));
    EXPECT_EQ(PathOf("Liberation Serif"), serifCopy);
    EXPECT_TRUE(RemoveFontFile("Misc\\Serif.TTF"));
    EXPECT_EQ(PathOf("Liberation Serif"), serifSystem);
    EXPECT_FALSE(RemoveFontFile("Misc\\Serif.TTF"));
    EXPECT_TRUE(RemoveFontFile("Misc\\Hei.ttc"));
    EXPECT_EQ(AddFontFile("Misc\\Missing.TTF"), 0);
}

// A system where fontconfig offers no font (a bare configuration, as on a machine without
// Chinese fonts): the game's own files under Misc draw its text, the same family first; with
// none of them readable the missing file is named once on the terminal.
TEST(FaceLookup, WithoutSystemFontsTheDataFoldersFontsDrawChinese) {
    testsupport::ScratchDir scratch;
    fs::create_directories("Misc");
    const fs::path bare = scratch.Path() / "bare.conf";
    std::ofstream(bare) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    FontInstance before(Request("创艺简中圆", 24));  // made with the system's fonts
    const Glyph systemGlyph = before.Get(U'中');
    ASSERT_GT(systemGlyph.width, 0);

    plat::headless::SetDebugEcho(false);
    plat::texttest::UseFontconfigFile(bare.c_str());
    EXPECT_EQ(PathOf("Arial"), "");
    EXPECT_EQ(AddFontFile("Misc\\font2.TTF"), 0);
    FontInstance early(Request("创艺简中圆", 24));
    testing::internal::CaptureStderr();
    EXPECT_EQ(early.Get(U'中').width, 0);
    EXPECT_EQ(early.Get(U'国').width, 0);
    FontInstance(Request("Arial", 14)).Get(U'7');
    // One line, naming the file (and any other the process failed to add before).
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("Kelvarin found no font for Chinese text: fontconfig offers none and the data folder's ", 0),
              0u)
        << said;
    EXPECT_NE(said.find("Misc\\font2.TTF"), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with(" missing or unreadable; the game's words stay blank. Installing a Chinese font "
                               "(Debian: fonts-wqy-microhei) mends it.\n"))
        << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;

    // The demo's copies: a Kai font added first, the system's default family second.
    fs::create_symlink("/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf", "Misc/FZCQJW.TTF");
    fs::create_symlink("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "Misc/font2.TTF");
    ASSERT_EQ(AddFontFile("Misc\\FZCQJW.TTF"), 1);
    ASSERT_EQ(AddFontFile("Misc\\font2.TTF"), 2);
    testing::internal::CaptureStderr();
    const std::string hei = (scratch.Path() / "Misc/font2.TTF").string();
    for (const char* face : {"创艺简中圆", "方正粗倩简体", "Arial", ""}) EXPECT_EQ(PathOf(face), hei) << face;
    FontInstance after(Request("创艺简中圆", 24));
    EXPECT_EQ(after.Get(U'中').coverage, systemGlyph.coverage);
    EXPECT_GT(after.Get(U'8').width, 0);
    // A font made while no face was there finds one when it next draws.
    EXPECT_EQ(early.Get(U'文').coverage, after.Get(U'文').coverage);
    EXPECT_GT(early.Get(U'文').width, 0);
    // Latin letters of a font fontconfig no longer finds come from the same face.
    EXPECT_GT(FontInstance(Request("Arial", 14)).Get(U'A').width, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_TRUE(RemoveFontFile("Misc\\FZCQJW.TTF"));
    EXPECT_TRUE(RemoveFontFile("Misc\\font2.TTF"));
    plat::texttest::UseFontconfigFile(nullptr);
    plat::headless::SetDebugEcho(true);
    EXPECT_EQ(PathOf("Arial"), "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
}

TEST(FaceWeight, BoldTakesTheBoldFaceOrEmboldens) {
    auto PathOf = [](const char* face, int weight, bool* embolden) {
        FaceChoice c = FindFace(face, weight);
        *embolden = c.embolden;
        return c.face ? c.face->path : std::string();
    };
    bool embolden = true;
    EXPECT_EQ(PathOf("Arial", 800, &embolden), "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf");
    EXPECT_FALSE(embolden);
    EXPECT_EQ(PathOf("Arial", 699, &embolden), "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    EXPECT_FALSE(embolden);
    // The CJK font has no bold face: bold is drawn by emboldening, which widens the strokes.
    EXPECT_EQ(PathOf("黑体", 700, &embolden), DefaultCjkFace()->path);
    EXPECT_TRUE(embolden);
    FontInstance regular(Request("黑体", 24)), bold(Request("黑体", 24, 700));
    const Glyph& r = regular.Get(U'国');
    const Glyph& b = bold.Get(U'国');
    EXPECT_GT(b.width, r.width);
    EXPECT_GE(b.advance, r.advance);
}

TEST(TextMetrics, HeightIsTheCellAndMissingGlyphsComeFromTheCjkFont) {
    for (int h : {10, 16, 24}) {
        FontInstance f(Request("Arial", h));
        EXPECT_EQ(f.CellHeight(), h);
        EXPECT_GT(f.Ascent(), h / 2);
        EXPECT_LT(f.Ascent(), h);
        // Liberation Sans has no Chinese: the glyph comes from the CJK font, not a box.
        FontInstance cjk(Request("", h));
        const Glyph& borrowed = f.Get(U'国');
        const Glyph& own = cjk.Get(U'国');
        EXPECT_EQ(borrowed.width, own.width);
        EXPECT_EQ(borrowed.coverage, own.coverage);
    }
    FontInstance em(Request("Arial", -20));
    EXPECT_GT(em.CellHeight(), 20);  // a negative height is the em; the cell is taller
}

TEST(TextPixels, FullCoverageIsTheTruncatedColourInEveryLayout) {
    FontInstance font(Request("Arial", 24));
    const TextStyle green{0x00FF00, false, 0};
    Surface s565(30, 30), s555(30, 30, dd::PixelFormat::Rgb555()), s32(30, 30, dd::PixelFormat::Xrgb8888());
    for (Surface* s : {&s565, &s555, &s32}) DrawTextOn(s->Target(), font, "I", -1, RECT{2, 2, 30, 30}, 0, green);
    ExpectSameBox(s555.Ink(), s565.Ink());
    ExpectSameBox(s32.Ink(), s565.Ink());
    // The stem of the I is fully covered somewhere in its middle row.
    const RECT ink = s32.Ink();
    const int y = (ink.top + ink.bottom) / 2;
    bool found = false;
    for (int x = ink.left; x < ink.right; ++x)
        if (s32.At(x, y) == 0x00FF00) {
            found = true;
            EXPECT_EQ(s565.At(x, y), 0x07E0u);
            EXPECT_EQ(s555.At(x, y), 0x03E0u);
        }
    EXPECT_TRUE(found);
}

class TextLayout : public ::testing::Test {
protected:
    FontInstance font{Request("Arial", 16)};
    TextStyle style{0xFFFFFF, false, 0};
};

TEST_F(TextLayout, AlignsLeftRightAndCentre) {
    const RECT rc{10, 4, 90, 24};
    Surface left(100, 30), right(100, 30), centre(100, 30);
    DrawTextOn(left.Target(), font, "Hi", -1, rc, 0, style);
    DrawTextOn(right.Target(), font, "Hi", -1, rc, 2, style);
    DrawTextOn(centre.Target(), font, "Hi", -1, rc, 1, style);
    RECT l = left.Ink(), r = right.Ink(), c = centre.Ink();
    const int width = font.Get(U'H').advance + font.Get(U'i').advance;
    EXPECT_GE(l.left, 10);
    EXPECT_LE(l.left, 12);
    EXPECT_LE(r.right, 90);
    EXPECT_GE(r.right, 88);
    EXPECT_EQ(r.left - l.left, 80 - width);  // the same drawing, moved
    EXPECT_EQ(c.left - l.left, (80 - width) / 2);
    EXPECT_GE(l.top, 4);
    EXPECT_LT(l.bottom, 4 + 16);
}

TEST_F(TextLayout, ClipsToTheRectangleAndTheSurface) {
    Surface s(40, 20);
    const RECT rc{5, 3, 30, 12};  // narrower than the text and shorter than a line
    DrawTextOn(s.Target(), font, "WWWWWWWW", -1, rc, 0, style);
    RECT ink = s.Ink();
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 3);
    EXPECT_EQ(ink.right, 30);   // the text runs on past the right edge and is cut there
    EXPECT_LE(ink.bottom, 12);

    // Rectangles hanging over every edge of the surface, right-aligned text past the left
    // edge: nothing is written outside the surface, the row padding included.
    Surface t(20, 10);
    for (RECT r : {RECT{-50, -8, 70, 40}, RECT{-100, 0, 5, 10}, RECT{15, 5, 200, 200}}) {
        for (UINT fmt : {0u, 2u}) DrawTextOn(t.Target(), font, "WWWW\r\nWWWW", -1, r, fmt, style);
    }
    EXPECT_TRUE(t.PaddingUntouched());
    EXPECT_NE(t.Ink().right, -1);
}

TEST_F(TextLayout, LineBreaksAtCrLfCrAndLf) {
    Surface s(30, 80);
    const int h = DrawTextOn(s.Target(), font, "I\r\nI\nI\rI", -1, RECT{0, 0, 30, 80}, 0, style);
    EXPECT_EQ(h, 4 * 16);
    // One band of ink in each 16-pixel line, nothing in the fifth.
    for (int line = 0; line < 5; ++line) {
        bool ink = false;
        for (int y = line * 16; y < line * 16 + 16 && y < 80; ++y)
            for (int x = 0; x < 30; ++x) ink |= s.At(x, y) != kPaper;
        EXPECT_EQ(ink, line < 4) << line;
    }
}

TEST_F(TextLayout, AmpersandPrefix) {
    const RECT rc{0, 0, 60, 20};
    auto draw = [&](const char* text, UINT fmt) {
        Surface s(60, 20);
        DrawTextOn(s.Target(), font, text, -1, rc, fmt, style);
        return s.mem;
    };
    EXPECT_EQ(draw("a&&b", 0), draw("a&b", 0x800));  // "&&" is one "&"
    EXPECT_EQ(draw("ab&", 0), draw("ab", 0x800));    // a lone "&" at the end draws nothing
    EXPECT_NE(draw("a&b", 0x800), draw("ab", 0x800));

    // "&b" underlines b below the baseline, across its advance, and nothing else.
    Surface s(60, 20);
    DrawTextOn(s.Target(), font, "a&b", -1, rc, 0, style);
    Surface plain(60, 20);
    DrawTextOn(plain.Target(), font, "ab", -1, rc, 0x800, style);
    const int row = font.Ascent() + 1;
    const int b0 = font.Get(U'a').advance, b1 = b0 + font.Get(U'b').advance;
    const std::uint32_t white = 0xFFFF;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool underline = y == row && x >= b0 && x < b1;
            EXPECT_EQ(s.At(x, y), underline ? white : plain.At(x, y)) << x << "," << y;
        }
}

TEST_F(TextLayout, HalfCharacterAtTheEndIsDropped) {
    auto draw = [&](const char* text, int len) {
        Surface s(80, 20);
        DrawTextOn(s.Target(), font, text, len, RECT{0, 0, 80, 20}, 0, style);
        return s.mem;
    };
    EXPECT_EQ(draw("A中\xD6", -1), draw("A中", -1));
    EXPECT_EQ(draw("中文", 3), draw("中", -1));  // a length that cuts the second character
    EXPECT_EQ(draw("\xD6", 1), Surface(80, 20).mem);
}

TEST_F(TextLayout, OpaqueBackgroundFillsTheTextCells) {
    Surface s(60, 30, dd::PixelFormat::Rgb555());
    TextStyle opaque{0xFFFFFF, true, 0x0000FF};
    DrawTextOn(s.Target(), font, "ab", -1, RECT{5, 5, 60, 30}, 0, opaque);
    const int w = font.Get(U'a').advance + font.Get(U'b').advance;
    const std::uint32_t red = 0x7C00;
    EXPECT_EQ(s.At(5, 5), red);
    EXPECT_EQ(s.At(5 + w - 1, 5 + 15), red);
    EXPECT_EQ(s.At(5 + w, 5), kPaper);
    EXPECT_EQ(s.At(5, 5 + 16), kPaper);
    ExpectSameBox(s.Ink(), RECT{5, 5, 5 + w, 21});
}

TEST_F(TextLayout, TextOutDrawsOneLineAtItsCellTop) {
    Surface a(60, 40), b(60, 40);
    TextOutOn(a.Target(), font, 7, 9, "Ab\r\nc", 3, style);  // the length stops before the break
    DrawTextOn(b.Target(), font, "Ab", -1, RECT{7, 9, 60, 40}, 0x800, style);
    EXPECT_EQ(a.mem, b.mem);
}

// Message boxes drawn by SDL take the user's locale: in a C locale they must still get a
// UTF-8 one, and the user's setting comes back afterwards.
TEST(Utf8Locale, ANonUtf8LocaleIsReplacedWhileTheScopeLives) {
    auto codeset = [] {
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        std::string set = loc != static_cast<locale_t>(0) ? nl_langinfo_l(CODESET, loc) : "";
        if (loc != static_cast<locale_t>(0)) freelocale(loc);
        return set;
    };
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old != nullptr ? old : "";
    setenv("LC_ALL", "C", 1);
    {
        plat::ScopedUtf8Locale scope;
        EXPECT_EQ(codeset(), "UTF-8");
    }
    EXPECT_STREQ(std::getenv("LC_ALL"), "C");
    if (old != nullptr)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

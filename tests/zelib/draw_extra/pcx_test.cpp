// The PCX image packer: pictures from the data builders' packers and single files decoded
// into 16-bit surfaces of both layouts, and damaged files refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "draw/mpcxfile.h"
#include "lib/pcx_writer.h"
#include "tools/pakio.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using drawtest::ReadPixelAt;
using testsupport::WriteBytes;

std::string Str(const kt::Bytes& b) { return std::string(b.begin(), b.end()); }

// Few colours (so the 256-colour kind can hold them), all different per pixel in a row.
kt::Picture Sample(int w, int h) {
    kt::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = {static_cast<std::uint8_t>(255 - 50 * x), static_cast<std::uint8_t>(60 * y + 8),
                          static_cast<std::uint8_t>(0xC7 + 8 * x)};
    return p;
}

void PutLe32(std::string& b, std::size_t at, std::uint32_t v) { PAK_PutLE32(reinterpret_cast<BYTE*>(b.data() + at), v); }

class PcxTest : public drawtest::DisplayTest {
protected:
    void TearDown() override {
        if (g_MPCXF_fPackerFile) MPCXF_ClosePacker();
        drawtest::DisplayTest::TearDown();
    }

    // A surface of the caller's making to decode into.
    LPDIRECTDRAWSURFACE7 Raw(CDDSurface& surface, int w, int h) {
        EXPECT_TRUE(surface.Create(w, h, 0, DDSURF_SYSTEMMEMORY));
        EXPECT_TRUE(surface.Erase(0x1234));
        return surface.GetSurface();
    }

    void ExpectPicture(const CDDSurface& surface, const kt::Picture& pic, bool is555) {
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                EXPECT_EQ(ReadPixelAt(surface, x, y), is555 ? kt::ToPixel555(pic.At(x, y)) : kt::ToPixel565(pic.At(x, y)))
                    << x << "," << y;
    }

    // A damaged or missing file is the data's fault: its box names it, and no box is an
    // assertion's (which would offer Abort, Retry and Ignore over a source line).
    bool HasBox(const std::string& head) {
        bool found = false;
        for (const auto& t : TakeBoxes()) {
            EXPECT_EQ(t.find("Assert("), std::string::npos) << t;
            found = found || t.find(head) != std::string::npos;
        }
        return found;
    }
};

TEST_F(PcxTest, SingleFilesOfBothKindsInBothLayouts) {
    const kt::Picture pic = Sample(3, 2);  // odd width: a dropped byte ends each line
    WriteBytes("pal.pcx", Str(kt::MakePcx(pic, true)));
    WriteBytes("true.pcx", Str(kt::MakePcx(pic, false)));
    for (bool is555 : {false, true}) {
        if (is555) RestartGraph(plat::ddtest::Layout::Rgb555);
        for (const char* name : {"PAL.PCX", "true.pcx"}) {
            CDDSurface surface;
            ASSERT_EQ(MPCXF_Load(name, nullptr, 0, 1, Raw(surface, 3, 2), 0, CLR_INVALID), 1) << name;
            ExpectPicture(surface, pic, is555);
        }
    }
    // Pure red of a palette: 0x7C00 on this 555 display.
    WriteBytes("red.pcx", Str(kt::MakePcx(kt::Picture(2, 2, {255, 0, 0}), true)));
    CDDSurface surface;
    ASSERT_EQ(MPCXF_Load("red.pcx", nullptr, 0, 1, Raw(surface, 2, 2), 0, CLR_INVALID), 1);
    EXPECT_EQ(ReadPixelAt(surface, 1, 1), 0x7C00);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(PcxTest, TextureIsMadeAtThePictureSize) {
    const kt::Picture pic = Sample(4, 4);
    WriteBytes("tex.pcx", Str(kt::MakePcx(pic, false)));
    CMDSurface texture;
    ASSERT_EQ(MPCXF_Load("tex.pcx", &texture, 0, 0, nullptr, 0, CLR_INVALID), 1);
    ASSERT_NE(texture.GetSurface(), nullptr);
    EXPECT_STREQ(texture.GetName(), "tex.pcx");
    ExpectPicture(texture, pic, false);
    // Restoring a texture decodes into the surface it has.
    texture.Erase(0);
    ASSERT_EQ(MPCXF_LoadTexture("tex.pcx", &texture, 0, 0, nullptr, 0, CLR_INVALID), 1);
    ExpectPicture(texture, pic, false);
    EXPECT_EQ(MPCXF_LoadTexture(nullptr, &texture, 0, 0, nullptr, 0, CLR_INVALID), 0);
    texture.Release();

    // A picture that cannot be a texture (not square) fails, and nothing is decoded.
    WriteBytes("wide.pcx", Str(kt::MakePcx(Sample(4, 2), false)));
    CMDSurface wide;
    EXPECT_EQ(MPCXF_Load("wide.pcx", &wide, 0, 0, nullptr, 0, CLR_INVALID), 0);
    EXPECT_EQ(wide.GetSurface(), nullptr);
    EXPECT_TRUE(HasBox("Error(182)"));
}

TEST_F(PcxTest, PackerFirstThenSingleFiles) {
    const kt::Picture wall = Sample(5, 3), sky = Sample(2, 2), own = Sample(3, 3);
    kt::PcxPackerDesc packer;
    packer.pictures.push_back({"tex\\wall.pcx", wall, true});
    packer.pictures.push_back({"tex\\sky.pcx", sky, false});
    WriteBytes("tex.pak", Str(kt::MakePcxPacker(packer)));
    WriteBytes("own.pcx", Str(kt::MakePcx(own, true)));

    ASSERT_EQ(MPCXF_OpenPacker("tex.pak"), 1);
    CDDSurface a, b, c;
    ASSERT_EQ(MPCXF_Load("TEX\\WALL.PCX", nullptr, 0, 1, Raw(a, 5, 3), 0, CLR_INVALID), 1);
    ExpectPicture(a, wall, false);
    ASSERT_EQ(MPCXF_Load("tex\\sky.pcx", nullptr, 0, 1, Raw(b, 2, 2), 0, CLR_INVALID), 1);
    ExpectPicture(b, sky, false);
    hl::ClearDebugOutput();
    ASSERT_EQ(MPCXF_Load("own.pcx", nullptr, 0, 1, Raw(c, 3, 3), 0, CLR_INVALID), 1);
    ExpectPicture(c, own, false);
    EXPECT_NE(hl::DebugOutput().find("MPCXF_Load : 无法打开图像文件 - own.pcx"), std::string::npos);
    MPCXF_ClosePacker();
    EXPECT_EQ(g_MPCXF_fPackerFile, nullptr);
    EXPECT_TRUE(TakeBoxes().empty());

    // A file that is no packer leaves none open.
    WriteBytes("not.pak", std::string(200, 'x'));
    EXPECT_EQ(MPCXF_OpenPacker("not.pak"), 0);
    EXPECT_EQ(g_MPCXF_fPackerFile, nullptr);
    EXPECT_TRUE(HasBox("MPCXF_OpenPacker : 无法识别图像打包文件格式 - not.pak"));
    EXPECT_EQ(MPCXF_OpenPacker("none.pak"), 0);
    EXPECT_TRUE(HasBox("MPCXF_OpenPacker : 无法打开图像打包文件 - none.pak"));
}

TEST_F(PcxTest, TargetSmallerThanThePictureIsNotOverrun) {
    const kt::Picture pic = Sample(6, 5);
    WriteBytes("big.pcx", Str(kt::MakePcx(pic, true)));
    CDDSurface surface;
    ASSERT_EQ(MPCXF_Load("big.pcx", nullptr, 0, 1, Raw(surface, 3, 2), 0, CLR_INVALID), 1);
    kt::Picture part(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) part.At(x, y) = pic.At(x, y);
    ExpectPicture(surface, part, false);
}

TEST(PcxDecode, RunsLiteralsAndTheEndOfData) {
    // Pixels in the 565 layout, whatever graph mode an earlier test left behind.
    const int was555 = DD_bIs555;
    DD_bIs555 = 0;
    BYTE palette[1024] = {};
    palette[0x80 * 4] = 255;  // index 0x80 is pure red
    struct Case {
        const char* what;
        std::vector<BYTE> data;
        int lines;                  // lines decoded
        std::vector<WORD> pixels;   // 6 x 2 target, 0x1111 where nothing was written
    } cases[] = {
        {"a run of five and a literal", {0xC5, 0x80, 0x00, 0xC6, 0x00}, 2,
         {0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0, 0, 0, 0, 0, 0, 0}},
        {"a run crossing the end of the line is cut there", {0xC8, 0x80, 0xC6, 0x00}, 2,
         {0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0, 0, 0, 0, 0, 0}},
        {"data ending inside a line", {0xC6, 0x80, 0xC2}, 1,
         {0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111, 0x1111}},
    };
    for (const Case& c : cases) {
        FILE* fp = std::tmpfile();
        ASSERT_NE(fp, nullptr);
        std::fwrite(c.data.data(), 1, c.data.size(), fp);
        std::rewind(fp);
        std::vector<WORD> pixels(12, 0x1111);
        EXPECT_EQ(MPCXF_DecodePCXLines(fp, pixels.data(), 6, MPCXF_PALETTE, 6, 2, 6, palette, 6, 2), c.lines) << c.what;
        EXPECT_EQ(pixels, c.pixels) << c.what;
        std::fclose(fp);
    }
    DD_bIs555 = was555;
}

TEST_F(PcxTest, DamagedFilesAreRefused) {
    const kt::Picture pic = Sample(4, 2);
    const std::string pal = Str(kt::MakePcx(pic, true)), tru = Str(kt::MakePcx(pic, false));
    auto with = [](std::string b, auto change) {
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"neither PCX manufacturer nor version", with(pal, [](std::string& b) { b[0] = 9; b[1] = 3; })},
        {"4 bits per pixel", with(pal, [](std::string& b) { b[3] = 4; })},
        {"two planes", with(tru, [](std::string& b) { b[65] = 2; })},
        {"256 colours without the palette block", pal.substr(0, pal.size() - 769)},
        {"palette block mark missing", with(pal, [](std::string& b) { b[b.size() - 769] = 0; })},
        {"window upside down", with(pal, [](std::string& b) { b[8] = 0; b[9] = 0; b[4] = 3; })},
        {"bytes per line below the width", with(tru, [](std::string& b) { b[66] = 2; b[67] = 0; })},
        {"lines cut short", tru.substr(0, 140)},
        {"header cut short", tru.substr(0, 60)},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.pcx", c.bytes);
        CDDSurface surface;
        EXPECT_EQ(MPCXF_Load("bad.pcx", nullptr, 0, 1, Raw(surface, 4, 2), 0, CLR_INVALID), 0) << c.what;
        EXPECT_TRUE(HasBox("MPCXF_Load : 无法识别图像文件格式 - bad.pcx")) << c.what;
    }
    CDDSurface surface;
    EXPECT_EQ(MPCXF_Load("missing.pcx", nullptr, 0, 1, Raw(surface, 4, 2), 0, CLR_INVALID), 0);
    EXPECT_TRUE(HasBox("MPCXF_Load : 无法打开图像文件 - missing.pcx"));

    // Packer entries: the count, the entry's place and a palette test that stays inside.
    kt::PcxPackerDesc desc;
    desc.pictures.push_back({"p", pic, false});
    const std::string packer = Str(kt::MakePcxPacker(desc));
    const Case packers[] = {
        {"offset past the end", with(packer, [](std::string& b) { PutLe32(b, 8 + 260, 100000); })},
        {"size past the end", with(packer, [](std::string& b) { PutLe32(b, 8 + 264, 100000); })},
        {"lines cut short", with(packer, [](std::string& b) { PutLe32(b, 8 + 264, 10); })},
    };
    for (const Case& c : packers) {
        WriteBytes("bad.pak", c.bytes);
        ASSERT_EQ(MPCXF_OpenPacker("bad.pak"), 1) << c.what;
        CDDSurface target;
        EXPECT_EQ(MPCXF_Load("p", nullptr, 0, 1, Raw(target, 4, 2), 0, CLR_INVALID), 0) << c.what;
        EXPECT_TRUE(HasBox("MPCXF_Load : 无法识别图像文件格式 - p（图像打包文件 bad.pak 已损坏）")) << c.what;
        MPCXF_ClosePacker();
    }

    // A packer whose count or entry table does not lie in the file (cut after its mark) is
    // refused when it opens, naming the packer, and leaves none open.
    const Case indexes[] = {
        {"cut to its mark", packer.substr(0, 1)},
        {"cut inside the count", packer.substr(0, 6)},
        {"negative count", with(packer, [](std::string& b) { PutLe32(b, 4, 0xFFFFFFFF); })},
        {"count past the end", with(packer, [](std::string& b) { PutLe32(b, 4, 1000); })},
        {"entry table cut", packer.substr(0, 8 + 200)},
    };
    for (const Case& c : indexes) {
        WriteBytes("bad.pak", c.bytes);
        EXPECT_EQ(MPCXF_OpenPacker("bad.pak"), 0) << c.what;
        EXPECT_EQ(g_MPCXF_fPackerFile, nullptr) << c.what;
        EXPECT_TRUE(HasBox("MPCXF_OpenPacker : 无法识别图像打包文件格式 - bad.pak")) << c.what;
    }
}

}  // namespace

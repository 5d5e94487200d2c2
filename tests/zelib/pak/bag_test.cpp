// Bitmap bags made by the data builders: lookups, both 16-bit copies, clipping into
// buffers and surfaces, and damaged bags refused without reading outside what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/bmpbag_writer.h"
#include "pak/bmptrue.h"
#include "tools/pakio.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "zelib/draw/display_fixture.h"

namespace {

namespace hl = plat::headless;
using testsupport::WriteBytes;

// A picture whose pixels are all different: (x, y) -> (40x + 8, 30y + 4, 100 + 8x + 8y).
kt::Picture Sample(int w, int h) {
    kt::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.At(x, y) = {static_cast<std::uint8_t>(40 * x + 8), static_cast<std::uint8_t>(30 * y + 4),
                          static_cast<std::uint8_t>(100 + 8 * x + 8 * y)};
    return p;
}

// "menu\bk.bmp" 3 x 2 (16 bits), "enemy" 2 x 2 (24 bits), "MENU\BK.BMP" 1 x 1 (16 bits).
kt::BmpBagDesc SampleBag() {
    kt::BmpBagDesc bag;
    bag.pictures.push_back({"menu\\bk.bmp", Sample(3, 2), 16});
    bag.pictures.push_back({"enemy", Sample(2, 2), 24});
    bag.pictures.push_back({"MENU\\BK.BMP", Sample(1, 1), 16});
    return bag;
}

std::string Str(const kt::Bytes& b) { return std::string(b.begin(), b.end()); }

void PutLe32(std::string& b, std::size_t at, std::uint32_t v) { PAK_PutLE32(reinterpret_cast<BYTE*>(b.data() + at), v); }

WORD Word(const std::vector<BYTE>& b, std::size_t at) { return static_cast<WORD>(b[at] | b[at + 1] << 8); }

std::vector<std::string> TakeBoxes() {
    std::vector<std::string> texts;
    for (const auto& box : hl::MessageBoxes()) texts.push_back(box.text);
    hl::ClearMessageBoxes();
    return texts;
}

bool HasAssert(const std::vector<std::string>& boxes, const std::string& expression) {
    for (const auto& b : boxes)
        if (b.rfind("Assert(" + expression, 0) == 0) return true;
    return false;
}

class BagTest : public testing::Test {
protected:
    void SetUp() override {
        hl::Reset();
        hl::SetDebugEcho(false);
        Bag_Mark = 0;
        WriteBytes("bag.gd", Str(kt::MakeBmpBag(SampleBag())));
    }
    void TearDown() override {
        EXPECT_EQ(Bag_Mark, 0) << "a bag was left open";
        Bag_Mark = 0;
        hl::SetDebugEcho(true);
    }
    testsupport::ScratchDir m_dir;
};

TEST_F(BagTest, LookupsByNumberAndName) {
    CBmpBag bag;
    ASSERT_EQ(bag.Open("BAG.GD"), 3);
    EXPECT_EQ(Bag_Mark, 1);
    Compress_Info_Data info;
    ASSERT_EQ(bag.GetInfo(&info, 2), 1);
    EXPECT_STREQ(info.szName, "enemy");
    EXPECT_EQ(info.nBits, 24);
    // The first of two names that differ only in case.
    ASSERT_EQ(bag.GetInfoByName(&info, "Menu\\Bk.bmp"), 1);
    EXPECT_EQ(info.nWidth, 3);
    EXPECT_EQ(info.Dat_address, 40 + 3 * 284);
    EXPECT_EQ(bag.GetIndexByName("menu\\BK.bmp"), 1);
    EXPECT_EQ(bag.GetIndexByName("nothing"), 0);
    EXPECT_TRUE(TakeBoxes().empty());

    // A number out of range is the caller's fault; a name the bag lacks is the bag's, named
    // in the debug log with the picture and no box.
    EXPECT_EQ(bag.GetInfo(&info, 0), 0);
    EXPECT_EQ(bag.GetInfo(&info, 4), 0);
    EXPECT_EQ(TakeBoxes().size(), 2u);
    hl::ClearDebugOutput();
    EXPECT_EQ(bag.GetInfoByName(&info, "nothing"), 0);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_NE(hl::DebugOutput().find("<BAG.GD> holds no picture <nothing>"), std::string::npos) << hl::DebugOutput();

    // A second bag while one is open is reported, and opens all the same.
    CBmpBag other;
    EXPECT_EQ(other.Open("bag.gd"), 3);
    EXPECT_TRUE(HasAssert(TakeBoxes(), "!Bag_Mark"));
    // Opening the same object again gives up the first file and index (no leak).
    EXPECT_EQ(other.Open("bag.gd"), 3);
    TakeBoxes();
    other.Close();
    Bag_Mark = 1;
    EXPECT_EQ(bag.Close(), 1);
}

TEST_F(BagTest, BufferLoadsPickTheCopyAndClip) {
    CBmpBag bag;
    ASSERT_EQ(bag.Open("bag.gd"), 3);
    const kt::Picture pic = Sample(3, 2);

    // Exact rows: the pitch equals the row bytes, so rows go straight in.
    for (int is555 : {0, 1}) {
        std::vector<BYTE> buf(12, 0xEE);
        ASSERT_EQ(bag.LoadToBufferExactByName(6, buf.data(), "menu\\bk.bmp", is555), 1);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Word(buf, y * 6 + x * 2), is555 ? kt::ToPixel555(pic.At(x, y)) : kt::ToPixel565(pic.At(x, y)));
    }
    // Another pitch copies nothing and still succeeds.
    std::vector<BYTE> untouched(16, 0xEE);
    EXPECT_EQ(bag.LoadToBufferExact(8, untouched.data(), 1, 0), 1);
    EXPECT_EQ(untouched, std::vector<BYTE>(16, 0xEE));

    // Plain loads take the first (555) copy; x is in bytes, y in rows.
    struct Case {
        int x, y;
        SIZE dims;
        int rowsCopied, bytesCopied;
    } cases[] = {
        {0, 0, {6, 2}, 2, 6},   // exact fit
        {2, 1, {10, 4}, 2, 6},  // inside, wider pitch
        {6, 3, {10, 4}, 1, 4},  // cut at the right and the bottom
        {10, 0, {10, 4}, 0, 0}, // at the right edge: nothing
        {0, 4, {10, 4}, 0, 0},  // at the bottom edge: nothing
    };
    for (const Case& c : cases) {
        std::vector<BYTE> buf(static_cast<std::size_t>(c.dims.cx * c.dims.cy), 0xEE);
        ASSERT_EQ(bag.LoadToBuffer(c.x, c.y, c.dims, buf.data(), 1), 1);
        for (int row = 0; row < c.dims.cy; ++row)
            for (int col = 0; col < c.dims.cx; ++col) {
                const int py = row - c.y, bx = col - c.x;
                const bool inside = py >= 0 && py < c.rowsCopied && bx >= 0 && bx < c.bytesCopied;
                const BYTE got = buf[static_cast<std::size_t>(row * c.dims.cx + col)];
                if (!inside) {
                    EXPECT_EQ(got, 0xEE) << c.x << "," << c.y << " at " << col << "," << row;
                    continue;
                }
                const WORD px = kt::ToPixel555(pic.At(bx / 2, py));
                EXPECT_EQ(got, bx % 2 ? px >> 8 : px & 0xFF) << c.x << "," << c.y << " at " << col << "," << row;
            }
    }

    // A 24-bit picture is copied as its blue-green-red bytes.
    std::vector<BYTE> bgr(12, 0);
    ASSERT_EQ(bag.LoadToBufferByName(0, 0, SIZE{6, 2}, bgr.data(), "ENEMY"), 1);
    const kt::Picture enemy = Sample(2, 2);
    EXPECT_EQ(bgr[0], enemy.At(0, 0).b);
    EXPECT_EQ(bgr[5], enemy.At(1, 0).r);
    EXPECT_EQ(bgr[6 + 4], enemy.At(1, 1).g);
    EXPECT_TRUE(TakeBoxes().empty());
    bag.Close();
}

TEST_F(BagTest, EmptyBagOpensButAnswersNothing) {
    WriteBytes("empty.gd", Str(kt::MakeBmpBag(kt::BmpBagDesc{})));
    CBmpBag bag;
    EXPECT_EQ(bag.Open("empty.gd"), 0);
    EXPECT_EQ(Bag_Mark, 1);
    bag.Close();
    // A missing, empty, cut or foreign file refuses the bag and is named in the debug log,
    // never in an assertion box; the caller's Close after it has nothing to close.
    WriteBytes("wrong.gd", "BmpBag1.0" + std::string(100, '\0'));
    WriteBytes("zero.gd", "");
    WriteBytes("short.gd", std::string("BmpBag2.0\0\0\0\0\0\0\0", 16));
    const struct {
        const char* file;
        const char* said;
    } refused[] = {
        {"wrong.gd", "<wrong.gd> is not a bitmap pack"},
        {"zero.gd", "<zero.gd> is too short for its header"},
        {"short.gd", "<short.gd> is too short for its header"},
        {"missing.gd", "<missing.gd> is missing"},
    };
    for (const auto& r : refused) {
        hl::ClearDebugOutput();
        CBmpBag bag;
        EXPECT_EQ(bag.Open(r.file), 0) << r.file;
        EXPECT_EQ(Bag_Mark, 0) << r.file;
        Compress_Info_Data info;
        EXPECT_EQ(bag.GetInfoByName(&info, "menu\\bk.bmp"), 0) << r.file;
        EXPECT_EQ(bag.Close(), 0) << r.file;
        EXPECT_TRUE(TakeBoxes().empty()) << r.file;
        EXPECT_NE(hl::DebugOutput().find(r.said), std::string::npos) << hl::DebugOutput();
    }
}

TEST_F(BagTest, DamagedBagsAreRefused) {
    const std::string good = Str(kt::MakeBmpBag(SampleBag()));
    const std::size_t rec = 40;  // record of picture 1
    auto with = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;  // the header and index are sound; the picture is not
    } cases[] = {
        {"negative count", with([](std::string& b) { PutLe32(b, 20, 0xFFFFFFFF); }), false},
        {"index smaller than the records", with([](std::string& b) { PutLe32(b, 32, 284 * 2); }), false},
        {"negative index size", with([](std::string& b) { PutLe32(b, 32, 0x80000000); }), false},
        {"index past the end", with([](std::string& b) { PutLe32(b, 32, 100000); }), false},
        {"cut in the index", good.substr(0, 300), false},
        {"width 0", with([&](std::string& b) { PutLe32(b, rec + 4, 0); }), true},
        {"negative height", with([&](std::string& b) { PutLe32(b, rec + 8, 0xFFFFFFFF); }), true},
        {"size below the rows", with([&](std::string& b) { PutLe32(b, rec + 276, 11); }), true},
        {"pixels past the end", with([&](std::string& b) { PutLe32(b, rec + 268, static_cast<std::uint32_t>(good.size() - 4)); }), true},
        {"negative address", with([&](std::string& b) { PutLe32(b, rec + 268, 0xFFFFFF00); }), true},
        {"huge picture", with([&](std::string& b) { PutLe32(b, rec + 4, 0x40000000); PutLe32(b, rec + 276, 0x7FFFFFFF); }), true},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.gd", c.bytes);
        CBmpBag bag;
        const int opened = bag.Open("bad.gd");
        EXPECT_EQ(opened != 0, c.opens) << c.what;
        if (c.opens) {
            std::vector<BYTE> buf(64, 0xEE);
            EXPECT_EQ(bag.LoadToBuffer(0, 0, SIZE{8, 8}, buf.data(), 1), 0) << c.what;
            EXPECT_EQ(bag.LoadToBufferExact(6, buf.data(), 1, 0), 0) << c.what;
            EXPECT_EQ(buf, std::vector<BYTE>(64, 0xEE)) << c.what;
        }
        bag.Close();
        EXPECT_TRUE(TakeBoxes().empty()) << c.what;
        EXPECT_NE(hl::DebugOutput().find("<bad.gd> is "), std::string::npos) << c.what;
        hl::ClearDebugOutput();
        Bag_Mark = 0;
    }
}

// Loads into surfaces of the display, as the widgets and the battle screen do.
class BagSurfaceTest : public drawtest::DisplayTest {
protected:
    void SetUp() override {
        drawtest::DisplayTest::SetUp();
        Bag_Mark = 0;
        WriteBytes("bag.gd", Str(kt::MakeBmpBag(SampleBag())));
    }
};

TEST_F(BagSurfaceTest, SurfaceGetsTheChosenCopyAtItsPitch) {
    const kt::Picture pic = Sample(3, 2);
    for (int is555 : {0, 1}) {
        CBmpBag bag;
        ASSERT_EQ(bag.Open("bag.gd"), 3);
        Compress_Info_Data info;
        ASSERT_EQ(bag.GetInfoByName(&info, "menu\\bk.bmp"), 1);
        CDDSurface surface;
        ASSERT_TRUE(surface.Create(info.nWidth, info.nHeight, 0, DDSURF_SYSTEMMEMORY));
        // The surface's rows are further apart than the picture's.
        ASSERT_EQ(bag.LoadToSurfaceByName(0, 0, &surface, "menu\\bk.bmp", is555), 1);
        bag.Close();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(drawtest::ReadPixelAt(surface, x, y),
                          is555 ? kt::ToPixel555(pic.At(x, y)) : kt::ToPixel565(pic.At(x, y)));
    }
    // Partly outside: only the part inside lands; the rest of the surface keeps its pixels.
    CBmpBag bag;
    ASSERT_EQ(bag.Open("bag.gd"), 3);
    CDDSurface surface;
    ASSERT_TRUE(surface.Create(4, 2, 0, DDSURF_SYSTEMMEMORY));
    ASSERT_TRUE(surface.Erase(0x1234));
    ASSERT_EQ(bag.LoadToSurface(4, 1, &surface, 1, 0), 1);
    EXPECT_EQ(drawtest::ReadPixelAt(surface, 1, 0), 0x1234);
    EXPECT_EQ(drawtest::ReadPixelAt(surface, 2, 1), kt::ToPixel565(pic.At(0, 0)));
    EXPECT_EQ(drawtest::ReadPixelAt(surface, 3, 1), kt::ToPixel565(pic.At(1, 0)));
    EXPECT_EQ(drawtest::ReadPixelAt(surface, 1, 1), 0x1234);
    // Without a surface the lock fails.
    CDDSurface none;
    EXPECT_EQ(bag.LoadToSurfacePlain(0, 0, &none, 1), 0);
    EXPECT_TRUE(HasAssert(TakeBoxes(), "DD_Surface->Lock( &ddsd )"));
    bag.Close();
}

}  // namespace

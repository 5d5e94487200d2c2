/*
 * Checks that bitmaps reach GDI with the right pixels, whether from a BMP file or from memory. The
 * files are built byte by byte by MakeBmp from a function giving each pixel's value, written to a
 * directory of the test's own and loaded through LoadImage. Results are read back with GetPixel
 * through a memory DC, or from a DirectDraw surface after a blit, and compared with the colours
 * the picture was made from. The malformed files start as a good one with one thing spoiled, so a
 * refusal can be traced to that change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/ddraw_fixture.h"

namespace {

namespace fs = std::filesystem;

// BMP fields are little-endian: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped,
// and the caller must leave room for both bytes.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A BMP file of the given depth. value(x, y) is a palette index (1 to 8 bits), a 555 word
// (16 bits) or 0x00RRGGBB (24 and 32 bits).
std::vector<uint8_t> MakeBmp(int w, int h, int bits, const std::vector<uint32_t>& palette,
                             const std::function<uint32_t(int, int)>& value, bool topDown) {
    const size_t table = palette.size() * 4;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and fill 16, and
    // 5 pixels of 1 bit fill 4.
    const size_t rowBytes = size_t((w * bits + 31) / 32 * 4);
    const size_t off = 14 + 40 + table;
    // Starting from zeros covers the row padding and the fields not written below, among them the
    // compression field, where zero means uncompressed.
    std::vector<uint8_t> b(off + rowBytes * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(off));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    // A negative height, stored in two's complement, marks a picture whose top row comes first.
    Put32(b, 22, uint32_t(topDown ? -h : h));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 46, uint32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        b[54 + 4 * i] = uint8_t(palette[i]);            // blue
        b[54 + 4 * i + 1] = uint8_t(palette[i] >> 8);   // green
        b[54 + 4 * i + 2] = uint8_t(palette[i] >> 16);  // red
    }
    for (int y = 0; y < h; ++y) {
        // Bottom-up files hold the last row first: with h = 3, y = 0 goes to stored row 2.
        uint8_t* row = b.data() + off + rowBytes * size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = value(x, y);
            switch (bits) {
                // The leftmost pixel takes the highest bit of its byte, and at 4 bits the high
                // half. Pixels are ORed in, which relies on the buffer starting at zero.
                case 1: row[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = uint8_t(v); break;
                case 16:
                    row[2 * x] = uint8_t(v);
                    row[2 * x + 1] = uint8_t(v >> 8);
                    break;
                default:
                    // Lowest byte first puts blue, green and red in the order the format wants;
                    // the fourth byte of a 32-bit pixel stays 0.
                    for (int k = 0; k < bits / 8; ++k) row[x * (bits / 8) + k] = uint8_t(k < 3 ? v >> (8 * k) : 0);
            }
        }
    }
    return b;
}

// COLORREF keeps red in the low byte, the reverse of the 0xRRGGBB values here: 0x123456 becomes
// 0x563412. RGB cuts each argument to its low byte, so the shifts need no masks.
COLORREF ToColorRef(uint32_t rgb) { return RGB(rgb >> 16, rgb >> 8, rgb); }

class BitmapTest : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        // The process id keeps test processes running side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("kel_gdi_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        DDrawTest::TearDown();
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir_ / name).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    // Zero for both sizes keeps the picture's own. The caller owns the handle and frees it with
    // DeleteObject.
    static HBITMAP Load(const std::string& path, int cx = 0, int cy = 0) {
        return static_cast<HBITMAP>(
            LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, cx, cy, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    }

    fs::path dir_;
};

TEST_F(BitmapTest, LoadsEveryUncompressedDepthInBothRowOrders) {
    // A 5 x 3 picture: odd width, so rows of the small depths need padding.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0x808080};
    // The index moves by one across and by two down, so neighbouring pixels differ and a flipped
    // or shifted row shows up.
    auto colourAt = [&](int x, int y) { return colours[(x + 2 * y) % 6]; };
    std::vector<uint32_t> pal16(16), pal256(256), pal2 = {0x000000, 0xFFFFFF};
    for (int i = 0; i < 6; ++i) pal16[size_t(i)] = pal256[size_t(i)] = colours[i];
    auto index = [](int x, int y) { return uint32_t((x + 2 * y) % 6); };
    auto to555 = [&](int x, int y) {
        // Keeps the top five bits of each channel: 0x123456 gives 2, 6 and 10, packed as 0x08CA.
        const uint32_t c = colourAt(x, y);
        return ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
    };
    struct Depth {
        int bits;
        std::vector<uint32_t> palette;
        std::function<uint32_t(int, int)> value;
        std::function<uint32_t(int, int)> expect;
    } depths[] = {
        {1, pal2, [](int x, int y) { return uint32_t((x + y) % 2); },
         [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }},
        {4, pal16, index, colourAt},
        {8, pal256, index, colourAt},
        {16, {}, to555, [&](int x, int y) {
             const uint32_t v = to555(x, y);
             // The top bits are repeated below, so 31 widens to 255 and not 248. 0x123456 is
             // therefore expected back as 0x103152, the low bits having been lost in the file.
             auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
             return widen(v >> 10 & 31) << 16 | widen(v >> 5 & 31) << 8 | widen(v & 31);
         }},
        {24, {}, colourAt, colourAt},
        {32, {}, colourAt, colourAt},
    };
    HDC mem = CreateCompatibleDC(nullptr);
    for (const Depth& d : depths)
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(d.bits) + (topDown ? " bits top-down" : " bits bottom-up"));
            HBITMAP bm = Load(Write("pic.bmp", MakeBmp(5, 3, d.bits, d.palette, d.value, topDown)));
            ASSERT_NE(bm, nullptr);
            BITMAP info{};
            ASSERT_EQ(GetObject(bm, sizeof info, &info), int(sizeof info));
            EXPECT_EQ(info.bmWidth, 5);
            EXPECT_EQ(info.bmHeight, 3);
            HGDIOBJ old = SelectObject(mem, bm);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixel(mem, x, y), ToColorRef(d.expect(x, y))) << x << "," << y;
            // A bitmap must be out of the DC before it is deleted, so the DC's first one is put
            // back each round.
            SelectObject(mem, old);
            DeleteObject(bm);
        }
    DeleteDC(mem);
}

TEST_F(BitmapTest, RefusesMalformedFiles) {
    auto good = [] { return MakeBmp(4, 2, 8, std::vector<uint32_t>(256), [](int, int) { return 1u; }, false); };
    // The offsets are those MakeBmp writes: 10 for the start of the pixels, 14 header size, 18
    // width, 22 height, 26 planes, 28 depth, 30 compression and 46 colours used.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"last byte missing", [](auto& b) { b.pop_back(); }},
        {"only the file header", [](auto& b) { b.resize(14); }},
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"pixels past the end", [](auto& b) { Put32(b, 10, uint32_t(b.size())); }},
        {"colour table larger than the depth", [](auto& b) { Put32(b, 46, 257); }},
        {"colour table past the end", [](auto& b) { Put32(b, 46, 256); b.resize(14 + 40 + 100); }},
        {"zero width", [](auto& b) { Put32(b, 18, 0); }},
        {"zero height", [](auto& b) { Put32(b, 22, 0); }},
        {"width overflowing the row size", [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }},
        {"run-length compressed", [](auto& b) { Put32(b, 30, BI_RLE8); }},
        {"two planes", [](auto& b) { Put16(b, 26, 2); }},
        {"old core header", [](auto& b) { Put32(b, 14, 12); }},
        {"unknown depth", [](auto& b) { Put16(b, 28, 7); }},
    };
    // The unspoiled file must load, or the refusals below would prove nothing.
    ASSERT_NE(Load(Write("good.bmp", good())), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = good();
        c.spoil(b);
        EXPECT_EQ(Load(Write("bad.bmp", b)), nullptr);
    }
    EXPECT_EQ(Load((dir_ / "missing.bmp").string()), nullptr);
    EXPECT_EQ(LoadImage(nullptr, Write("res.bmp", good()).c_str(), IMAGE_BITMAP, 0, 0, 0), nullptr)
        << "no resources to load from";
}

TEST_F(BitmapTest, LoadedBitmapsStretchOntoSurfaces) {
    Open();
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    HBITMAP bm = Load(Write("quad.bmp", MakeBmp(2, 2, 24, {}, [&](int x, int y) { return colours[x + 2 * y]; }, false)));
    ASSERT_NE(bm, nullptr);
    IDirectDrawSurface7* s = Make(4, 4);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // Each source pixel becomes a 2 x 2 block. px[5] is (1, 1), still in the red block, while
    // px[3], px[12] and px[15] are the corners in green, blue and white.
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 4, 4, mem, 0, 0, 2, 2, SRCCOPY));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    const std::vector<uint16_t> px = Pixels(s);
    EXPECT_EQ(px[0], 0xF800);
    EXPECT_EQ(px[3], 0x07E0);
    EXPECT_EQ(px[5], 0xF800);
    EXPECT_EQ(px[12], 0x001F);
    EXPECT_EQ(px[15], 0xFFFF);

    // Loading at a chosen size stretches the picture itself.
    HBITMAP sized = Load((dir_ / "quad.bmp").string(), 4, 2);
    BITMAP info{};
    ASSERT_EQ(GetObject(sized, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 2);
    DeleteObject(sized);
}

TEST_F(BitmapTest, CreateDIBitmapReadsBitsAndColourTableFromMemory) {
    Open();
    // The colour table has to follow the header directly in memory, because the struct is passed
    // as a BITMAPINFO.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = 40;
    info.header.biWidth = 3;
    info.header.biHeight = 2;  // bottom row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    // RGBQUAD stores blue, green, red and then a reserved byte.
    info.colours[1] = {0, 0, 255, 0};  // red
    info.colours[2] = {255, 0, 0, 0};  // blue
    // The second four bytes are the top row: red, black, red and one byte of padding.
    const uint8_t bits[8] = {2, 2, 2, 0, 1, 0, 1, 0};  // rows of 4 bytes: bottom all blue
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateDIBitmap(screen, &info.header, CBM_INIT, bits, reinterpret_cast<BITMAPINFO*>(&info),
                                DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bm, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bm);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, 2, 1), RGB(0, 0, 255));

    // Copied onto a surface of another format through BitBlt.
    IDirectDrawSurface7* s = Make(3, 2);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_TRUE(BitBlt(dc, 0, 0, 3, 2, mem, 0, 0, SRCCOPY));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(Pixels(s), (std::vector<uint16_t>{0xF800, 0, 0xF800, 0x001F, 0x001F, 0x001F}));
    // The bitmap is still selected into this DC, so the DC goes first and the bitmap can then be
    // deleted.
    DeleteDC(mem);
    DeleteObject(bm);
}

}  // namespace

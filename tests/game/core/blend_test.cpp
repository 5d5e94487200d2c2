// Pixel blends on surfaces of both 16-bit layouts, and surface areas saved as bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ddex.h"
#include "support/scratch_dir.h"
#include "zelib/draw/display_fixture.h"

namespace {

using drawtest::DisplayTest;
using Layout = plat::ddtest::Layout;

void Put(CDDSurface& s, const std::vector<WORD>& px) {
    int pitch = 0;
    WORD* p = static_cast<WORD*>(s.Lock(&pitch, nullptr));
    ASSERT_NE(p, nullptr);
    SIZE size = s.GetSize();
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) p[y * pitch + x] = px[y * size.cx + x];
    s.Unlock();
}

std::vector<WORD> Get(CDDSurface& s) {
    int pitch = 0;
    const WORD* p = static_cast<const WORD*>(s.Lock(&pitch, nullptr));
    SIZE size = s.GetSize();
    std::vector<WORD> out;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) out.push_back(p[y * pitch + x]);
    s.Unlock();
    return out;
}

class Blend : public DisplayTest {
protected:
    // Source and destination of w x h pixels filled with the values given.
    void Make(int w, int h, const std::vector<WORD>& src, const std::vector<WORD>& dst) {
        m_src.Release();
        m_dst.Release();
        ASSERT_TRUE(m_src.Create(w, h, 0, DDSURF_SYSTEMMEMORY));
        ASSERT_TRUE(m_dst.Create(w, h, 0, DDSURF_SYSTEMMEMORY));
        Put(m_src, src);
        Put(m_dst, dst);
    }
    void TearDown() override {
        m_src.Release();
        m_dst.Release();
        DisplayTest::TearDown();
    }
    CDDSurface m_src, m_dst;
};

enum Op { ADD, SUB, HALF, ALPHA };

}  // namespace

TEST_F(Blend, PixelValuesInBothLayouts) {
    struct Case {
        Op op;
        bool b555;
        WORD s, d;
        int alpha;
        WORD expect;
    } cases[] = {
        {ADD, false, 0xF800, 0x0800, 0, 0xF800},  // full red stays full
        {ADD, false, 0xF800, 0x001F, 0, 0xF81F},
        {ADD, false, 0x0400, 0x07E0, 0, 0x07E0},  // green saturates inside its 6 bits
        {ADD, true, 0x7C00, 0x0400, 0, 0x7C00},
        {ADD, true, 0x7C00, 0x001F, 0, 0x7C1F},
        {SUB, false, 0x0841, 0x0000, 0, 0x0000},
        {SUB, false, 0x0841, 0xFFFF, 0, 0xF7BE},
        {SUB, true, 0x0421, 0x7FFF, 0, 0x7BDE},
        {SUB, true, 0x0421, 0x0000, 0, 0x0000},
        {HALF, false, 0xFFFF, 0x0000, 0, 0x7BEF},
        {HALF, true, 0x7FFF, 0x0000, 0, 0x3DEF},
        {ALPHA, false, 0x001F, 0x0000, 128, 0x000F},  // blue 31 onto 0 gives 15
        {ALPHA, false, 0x0000, 0x001F, 128, 0x000F},  // floor(-15.5) = -16
        {ALPHA, false, 0x07E0, 0x0000, 128, 0x03E0},  // 6-bit green: 63 -> 31
        {ALPHA, true, 0x001F, 0x0000, 128, 0x000F},
        {ALPHA, true, 0x0000, 0x7C00, 128, 0x3C00},
        {ALPHA, false, 0x1234, 0xABCD, 256, 0x1234},  // source only
        {ALPHA, false, 0x1234, 0xABCD, 300, 0x1234},  // above 256 counts as 256
        {ALPHA, true, 0x1234, 0x2BCD, 0, 0x2BCD},     // destination kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << (c.b555 ? " 555 " : " 565 ") << std::hex << c.s << " on "
                                        << c.d);
        RestartGraph(c.b555 ? Layout::Rgb555 : Layout::Rgb565);
        Make(1, 1, {c.s}, {c.d});
        RECT r{0, 0, 1, 1};
        const DWORD key = 0xBEEF;  // no pixel of the table
        switch (c.op) {
            case ADD: EXPECT_EQ(DDEX_AdditiveBlt(m_src.GetSurface(), m_dst.GetSurface(), r, 0, 0, 0, key), 0); break;
            case SUB: EXPECT_EQ(DDEX_SubtractiveBlt(m_src.GetSurface(), m_dst.GetSurface(), r, 0, 0, 0, key), 0); break;
            case HALF: EXPECT_EQ(DDEX_HalfBlt(m_src.GetSurface(), m_dst.GetSurface(), r, 0, 0, 0, key), 0); break;
            case ALPHA:
                DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 0, 0, r, WORD(c.alpha), key, c.b555 ? 15 : 16);
                break;
        }
        EXPECT_EQ(Get(m_dst)[0], c.expect);
    }
    // The byte layouts' channel arithmetic.
    EXPECT_EQ(ddex::Blend8(255, 0, 128), 127);
    EXPECT_EQ(ddex::Blend8(0, 255, 128), 127);
    EXPECT_EQ(ddex::Blend8(200, 10, 256), 200);
}

// Rows wide enough for the routine's eight-pixel steps give what the per-channel formula
// gives pixel by pixel, key pixels included.
TEST_F(Blend, WideRowsFollowTheFormula) {
    for (bool b555 : {false, true}) {
        RestartGraph(b555 ? Layout::Rgb555 : Layout::Rgb565);
        const int w = 21, h = 2;
        const WORD key = b555 ? 0x03E0 : 0x07E0;
        std::vector<WORD> src(w * h), dst(w * h);
        unsigned seed = 12345;
        for (int i = 0; i < w * h; ++i) {
            seed = seed * 1103515245u + 12345u;
            src[i] = i % 5 == 3 ? key : WORD(seed >> 8);
            dst[i] = WORD(seed >> 16);
            if (b555) src[i] &= 0x7FFF, dst[i] &= 0x7FFF;
        }
        for (int alpha : {0, 1, 77, 128, 255, 256}) {
            SCOPED_TRACE(testing::Message() << (b555 ? "555 alpha " : "565 alpha ") << alpha);
            Make(w, h, src, dst);
            DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 0, 0, RECT{0, 0, w, h}, WORD(alpha), key, b555 ? 15 : 16);
            std::vector<WORD> got = Get(m_dst);
            const int gBits = b555 ? 5 : 6, rShift = b555 ? 10 : 11;
            for (int i = 0; i < w * h; ++i) {
                WORD expect = dst[i];
                if (src[i] != key) {
                    auto ch = [&](int shift, int bits) {
                        int sv = (src[i] >> shift) & ((1 << bits) - 1), dv = (dst[i] >> shift) & ((1 << bits) - 1);
                        int num = alpha * (sv - dv);
                        int q = num >= 0 ? num / 256 : -((-num + 255) / 256);  // floor
                        return (dv + q) << shift;
                    };
                    expect = WORD(ch(0, 5) | ch(5, gBits) | ch(rShift, 5));
                }
                ASSERT_EQ(got[i], expect) << "pixel " << i;
            }
        }
    }
}

TEST_F(Blend, KeyPixelsAndRectangles) {
    const WORD key = 0x07E0;
    // A pair whose second source pixel is the key: that destination pixel stays exactly.
    Make(3, 2, {0x001F, key, 0x001F, key, key, 0x001F}, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666});
    DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 0, 0, RECT{0, 0, 3, 2}, 256, key, 16);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{0x001F, 0x2222, 0x001F, 0x4444, 0x5555, 0x001F}));

    // Width 1 touches one pixel a row; the area starts at (x, y).
    Make(3, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0});
    DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 2, 0, RECT{1, 0, 2, 2}, 256, key, 16);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{0, 0, 2, 0, 0, 5}));

    // Key pixels are skipped by the additive routine too.
    Make(2, 1, {key, 0x0001}, {0x0800, 0x0800});
    DDEX_AdditiveBlt(m_src.GetSurface(), m_dst.GetSurface(), RECT{0, 0, 2, 1}, 0, 0, 0, key);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{0x0800, 0x0801}));

    // An area reaching past the destination draws only what lies on it.
    Make(3, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0});
    DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 2, 1, RECT{0, 0, 3, 2}, 256, key, 16);
    DDEX_AdditiveBlt(m_src.GetSurface(), m_dst.GetSurface(), RECT{0, 0, 3, 2}, -2, -1, 0, key);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{6, 0, 0, 0, 0, 1}));

    // A layout that is not the surfaces' depth draws nothing.
    DDEX_BlendBlt(m_src.GetSurface(), m_dst.GetSurface(), 0, 0, RECT{0, 0, 3, 2}, 256, key, 32);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{6, 0, 0, 0, 0, 1}));
}

TEST_F(Blend, DrawByModePlacesSourcePixelsAtTheirOwnOffset) {
    Make(3, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0});
    // Source pixel (sx, sy) lands on (x + sx, y + sy): (1, 0) of the source goes to (0, 0).
    EXPECT_EQ(DDEX_DrawByMode(m_src.GetSurface(), RECT{1, 0, 3, 2}, m_dst.GetSurface(), -1, 0, 256, 0xBEEF), 1);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{2, 3, 0, 5, 6, 0}));
    EXPECT_EQ(DDEX_DrawByMode(m_src.GetSurface(), RECT{0, 0, 3, 2}, m_dst.GetSurface(), 0, 0, -7, 0xBEEF), 1);
    EXPECT_EQ(Get(m_dst), (std::vector<WORD>{2, 3, 0, 5, 6, 0}));
}

TEST_F(Blend, SurfaceAreaSavedAsBottomUpBitmap) {
    Make(4, 3, {0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 0x0000, 0x8410, 0, 0, 0, 0, 0}, std::vector<WORD>(12, 0));
    ASSERT_EQ(SaveSurfaceToBmp(m_src.GetSurface(), 0, 0, 3, 2, "Area.bmp"), 1);
    std::string f = testsupport::ReadBytes("Area.bmp");
    ASSERT_EQ(f.size(), 78u);
    EXPECT_EQ(f.substr(0, 2), "BM");
    auto u8 = [&](size_t i) { return static_cast<unsigned char>(f[i]); };
    // Bottom row first: white, black, grey; then red, green, blue (BGR bytes).
    const unsigned char rows[24] = {248, 252, 248, 0, 0, 0, 128, 128, 128, 0, 0, 0,
                                    0,   0,   248, 0, 252, 0, 248, 0, 0,   0, 0, 0};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(u8(54 + i), rows[i]) << i;
    EXPECT_EQ(u8(22), 2);  // height, positive

    EXPECT_EQ(SaveSurfaceToBmp(m_src.GetSurface(), 2, 1, 5, 2, "Off.bmp"), 0);
    EXPECT_EQ(SaveSurfaceToBmp(m_src.GetSurface(), 0, 0, 1, 1, "No\\Such\\Dir\\A.bmp"), 0);
}

/*
 * Drives texture loading and whole-surface drawing on the headless display and reads the results
 * back pixel by pixel. Tests on TextureTest find the graph mode started and two small pictures on
 * disk; tests on Graph3DTest start the mode themselves. Loads go into the process-wide
 * g_DDSurfaceList, whose count shows what is still held, and loaded surfaces are noted in m_made
 * so that teardown can give them up before the graph mode closes. Offered formats, injected
 * failures and lost surfaces are process-wide too, and the base fixture resets the hosts around
 * each test.
 */
#include <string>
#include <type_traits>
#include <vector>

#include "3d/d3dtexture.h"
#include "draw/ddsurface.h"
#include "draw/mpcxfile.h"
#include "graph3d_fixture.h"
#include "lib/pcx_writer.h"
#include "support/scratch_dir.h"

namespace {

using graph3d::Graph3DTest;
using graph3d::PixelOf;
using graph3d::SetPixelOf;
namespace hl = plat::headless;
using Fmt = plat::d3dtest::TextureFormat;

// The next level of a mip chain (a reference the caller releases).
LPDIRECTDRAWSURFACE7 NextLevel(LPDIRECTDRAWSURFACE7 level) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    LPDIRECTDRAWSURFACE7 next = nullptr;
    // A failed call is recorded without ending the test, so next starts as null to give the caller
    // something to test.
    EXPECT_EQ(level->GetAttachedSurface(&caps, &next), DD_OK);
    return next;
}

// 8 x 8: the left half black, the right half a colour; the top-right 2 x 2 block white.
kt::Picture KeyedPicture() {
    kt::Picture p(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) p.At(x, y) = {200, 100, 48};
    // Painted last, as the block lies inside the right half. Its even position and size let it
    // shrink to exactly one pixel, (3, 0), at mip level 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 6; x < 8; ++x) p.At(x, y) = {255, 255, 255};
    return p;
}

// Keeps track of holds on textures, not of textures: each successful Load is one hold, even when
// sharing hands out the same pointer again.
class TextureTest : public Graph3DTest {
protected:
    void SetUp() override {
        Graph3DTest::SetUp();
        Start();
        ASSERT_TRUE(kt::WritePcx("keyed.pcx", KeyedPicture(), false));
        ASSERT_TRUE(kt::WritePcx("Wall.pcx", kt::Picture(8, 8, {10, 20, 30}), true));
        // Flushed after the writes, so that the loads look for the new files afresh.
        plat::FlushPathCache();
    }

    void TearDown() override {
        // Surfaces go before the base teardown ends the graph mode. A shared texture loaded twice
        // has two entries and is dropped twice.
        for (CDDSurface* s : m_made) Drop(s);
        m_made.clear();
        Graph3DTest::TearDown();
    }

    // The pointer starts as null because the loader asserts that it is given an empty one. A
    // failed load is recorded and returns null.
    CDDSurface* Load(const char* name, BOOL share, int mips = 0, DWORD key = CLR_INVALID) {
        CDDSurface* surface = nullptr;
        EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, name, share, 1, mips, key), 1) << Boxes();
        if (surface) m_made.push_back(surface);
        return surface;
    }

    // Gives up one holder's hold, as the model code does.
    static void Drop(CDDSurface* surface) {
        // Release gives up the hold but not the object, so whoever takes the count to zero deletes
        // it. The pointer is dead after that.
        surface->Release();
        if (surface->m_nRefCount == 0) delete surface;
    }

    // One entry per open hold. A test that drops a surface itself must take its entry out too, or
    // teardown would release a deleted object.
    std::vector<CDDSurface*> m_made;
};

// The red mask tells which layout won: 0xF800 is 5-6-5, 0x7C00 is 5-5-5 with or without alpha. In
// the second row Argb4444 is passed over although it is listed first.
TEST_F(Graph3DTest, TextureFormatsFollowTheDeviceList) {
    Start();
    struct Case {
        std::vector<Fmt> formats;
        DWORD plainRed, alphaRed, alphaMask;
    } cases[] = {
        {{Fmt::Rgb565, Fmt::Argb1555}, 0xF800, 0x7C00, 0x8000},
        {{Fmt::Argb4444, Fmt::Argb1555, Fmt::Rgb555, Fmt::Rgb565}, 0x7C00, 0x7C00, 0x8000},
        {{Fmt::Xrgb8888, Fmt::Rgb565}, 0xF800, 0xF800, 0},  // no alpha format: the plain one stays
        {{Fmt::Argb4444}, 0, 0, 0},                           // nothing usable: unchanged (empty)
    };
    for (const Case& c : cases) {
        // The setter is given its formats written out one by one, so each row length needs a case.
        // A row of any other length would run with the formats of the row before.
        switch (c.formats.size()) {
        case 1: plat::d3dtest::SetTextureFormats({c.formats[0]}); break;
        case 2: plat::d3dtest::SetTextureFormats({c.formats[0], c.formats[1]}); break;
        case 4: plat::d3dtest::SetTextureFormats({c.formats[0], c.formats[1], c.formats[2], c.formats[3]}); break;
        }
        DDPIXELFORMAT out{};
        // The last row expects zero masks right after a row that left 0xF800, so a choice must not
        // carry over the previous one.
        ChooseTexture(D3D_GetDevice(), 16, &out);
        EXPECT_EQ(D3D_TextureFormat.dwAlpha, 0u);
        EXPECT_EQ(D3D_TextureFormat.ddpf.dwRBitMask, c.plainRed);
        EXPECT_EQ(D3D_AlphaTextureFormat.dwAlpha, 1u);
        EXPECT_EQ(D3D_AlphaTextureFormat.dwBitCount, 16u);
        EXPECT_EQ(D3D_AlphaTextureFormat.ddpf.dwRBitMask, c.alphaRed);
        EXPECT_EQ(D3D_AlphaTextureFormat.ddpf.dwRGBAlphaBitMask, c.alphaMask);
        // The caller receives the alpha choice; the first row tells the two apart, 0x7C00 against
        // a plain 0xF800.
        EXPECT_EQ(out.dwRBitMask, c.alphaRed);
    }
    plat::d3dtest::SetTextureFormats({Fmt::Argb1555});
    // Cleared so that the search below can match only the line logged by the next call.
    hl::ClearDebugOutput();
    DDPIXELFORMAT out{};
    ChooseTexture(D3D_GetDevice(), 16, &out);
    EXPECT_NE(hl::DebugOutput().find("FindTexture: 16 ALPHA RGB  00007C00 000003E0 0000001F 00008000\n"),
              std::string::npos)
        << hl::DebugOutput();
}

TEST_F(TextureTest, SharedTexturesCountTheirHoldersAndNamesCompareWithCase) {
    CDDSurface* a = Load("Wall.pcx", 1);
    CDDSurface* b = Load("Wall.pcx", 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->m_nRefCount, 2);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 1u);
    EXPECT_STREQ(a->m_szName, "Wall.pcx");
    // Another letter case is another texture (the file is still found).
    CDDSurface* c = Load("WALL.PCX", 1);
    EXPECT_NE(c, a);
    // Without sharing every load is a surface of its own.
    CDDSurface* d = Load("Wall.pcx", 0);
    EXPECT_NE(d, a);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 3u);
    EXPECT_EQ(PixelOf(a->GetSurface(), 3, 3), PixelOf(d->GetSurface(), 3, 3));
}

// Textures are let go by address: another texture, or a plain picture, of the same name
// keeps its own hold and its own surface.
TEST_F(TextureTest, SurfacesOfOneNameReleaseOnlyThemselves) {
    CDDSurface* first = Load("Wall.pcx", 0);
    CDDSurface* second = Load("Wall.pcx", 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    LPDIRECTDRAWSURFACE7 firstSurface = first->GetSurface();

    Drop(second);
    m_made.pop_back();
    EXPECT_EQ(first->m_nRefCount, 1);
    EXPECT_EQ(first->GetSurface(), firstSurface);
    ASSERT_EQ(g_DDSurfaceList.GetCount(), 1u);
    bool listed = false;
    // The survivor may stand at any of the 256 places after the removal, and GetPtr can answer
    // null, so the whole range is searched.
    for (DWORD i = 0; i < 256; ++i)
        if (CDDSurface** entry = g_DDSurfaceList.GetPtr(i)) listed = listed || *entry == first;
    EXPECT_TRUE(listed);

    // Made by Create and not by the loader, it only shares the name. Its Release must leave the
    // listed texture's hold and entry alone.
    CDDSurface plain;
    ASSERT_TRUE(plain.Create(8, 8, 0, DDSURF_SYSTEMMEMORY));
    plain.SetName("Wall.pcx");
    plain.Release();
    EXPECT_FALSE(plain.IsCreated());
    EXPECT_EQ(first->m_nRefCount, 1);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 1u);

    // A texture goes through the surface pointer the list holds: the whole object.
    EXPECT_TRUE(std::has_virtual_destructor_v<CDDSurface>);
}

TEST_F(TextureTest, AFailedLoadLeavesNothingAndMayBeRetried) {
    CDDSurface* surface = nullptr;
    EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, "missing.pcx", 1, 1, 0, CLR_INVALID), 0);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 0u);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("MPCXF_Load : 无法打开图像文件 - missing.pcx"), std::string::npos);
    // The retry meets an empty pointer: no assertion, the same refusal.
    EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, "missing.pcx", 1, 1, 0, CLR_INVALID), 0);
    for (const std::string& box : TakeBoxes()) EXPECT_EQ(box.find("*lpSurface == NULL"), std::string::npos) << box;
    // A picture that is no square power of two is refused by the texture's size rules.
    ASSERT_TRUE(kt::WritePcx("odd.pcx", kt::Picture(6, 4), false));
    plat::FlushPathCache();
    EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, "odd.pcx", 1, 1, 0, CLR_INVALID), 0);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    // A picture whose coded lines stop short: the texture made for it goes again.
    const kt::Bytes whole = kt::MakePcx(kt::Picture(8, 8, {1, 2, 3}), false);
    // A PCX header takes 128 bytes, so 140 leaves 12 bytes of coded pixels: the header reads well
    // and the failure comes later, in the lines.
    testsupport::WriteBytes("short.pcx", std::string(whole.begin(), whole.begin() + 140));
    EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, "short.pcx", 1, 1, 0, CLR_INVALID), 0);
    EXPECT_EQ(surface, nullptr);
    std::vector<std::string> refused = TakeBoxes();
    ASSERT_FALSE(refused.empty());
    EXPECT_NE(refused.back().find("MPCXF_Load : 无法识别图像文件格式 - short.pcx"), std::string::npos);
    EXPECT_EQ(g_DDSurfaceList.GetCount(), 0u);
    // The list can be empty while an object is still allocated, so the tracked blocks are counted
    // as well, after all four refused loads.
    EXPECT_EQ(graph3d::LiveBlocksOf("d3dtexture.cpp"), 0);
}

TEST_F(TextureTest, AFullTextureListRefusesTheNewTexture) {
    // One real texture fills the list: its pointer is added again until 256 places are taken.
    CDDSurface* first = Load("Wall.pcx", 0);
    ASSERT_NE(first, nullptr);
    while (g_DDSurfaceList.GetCount() < 256) g_DDSurfaceList.Add(first);
    CDDSurface* surface = nullptr;
    EXPECT_EQ(MD_CreateSurfaceFromPCX(&surface, "keyed.pcx", 0, 1, 0, CLR_INVALID), 0);
    EXPECT_EQ(surface, nullptr);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("keyed.pcx"), std::string::npos);
    // The filler entries have no holds behind them. One entry for the one hold is what teardown's
    // Drop expects to find.
    g_DDSurfaceList.Clear();
    g_DDSurfaceList.Add(first);
}

TEST_F(TextureTest, KeyedTexturesTakeTheAlphaFormatWithAlphaFromTheKey) {
    // Black is a real key here; CLR_INVALID is the value for no key.
    CDDSurface* black = Load("keyed.pcx", 0, 0, 0x000000);
    ASSERT_NE(black, nullptr);
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    ASSERT_EQ(black->GetSurface()->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBAlphaBitMask, 0x8000u);
    EXPECT_EQ(pf.dwRBitMask, 0x7C00u);
    EXPECT_EQ(PixelOf(black->GetSurface(), 1, 5), 0x0000) << "the key colour is transparent";
    // 200, 100, 48 in 5-5-5 with the alpha bit.
    EXPECT_EQ(PixelOf(black->GetSurface(), 5, 5), 0x8000 | (200 >> 3) << 10 | (100 >> 3) << 5 | (48 >> 3));
    EXPECT_EQ(PixelOf(black->GetSurface(), 7, 0), 0xFFFF);

    CDDSurface* white = Load("keyed.pcx", 0, 0, 0xFFFFFF);
    // A keyed pixel loses the alpha bit but keeps its colour, which keyed black at 0x0000 could
    // not show.
    EXPECT_EQ(PixelOf(white->GetSurface(), 7, 0), 0x7FFF);
    EXPECT_EQ(PixelOf(white->GetSurface(), 1, 5), 0x8000);

    // A texture without a key keeps the display's layout.
    CDDSurface* plain = Load("Wall.pcx", 0);
    ASSERT_EQ(plain->GetSurface()->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBAlphaBitMask, 0u);
    EXPECT_EQ(PixelOf(plain->GetSurface(), 0, 0), kt::ToPixel565({10, 20, 30}));
}

TEST_F(TextureTest, MipLevelsAreMadeFromTheTopLevel) {
    CDDSurface* t = Load("keyed.pcx", 0, 2, 0x000000);
    ASSERT_NE(t, nullptr);
    LPDIRECTDRAWSURFACE7 level1 = NextLevel(t->GetSurface());
    ASSERT_NE(level1, nullptr);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(level1->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 4u);
    // Level 1 (4 x 4): left half black and clear, (3, 0) the white block, (2, 2) the colour.
    EXPECT_EQ(PixelOf(level1, 0, 0), 0x0000);
    EXPECT_EQ(PixelOf(level1, 3, 0), 0xFFFF);
    EXPECT_EQ(PixelOf(level1, 2, 2), 0x8000 | (200 >> 3) << 10 | (100 >> 3) << 5 | (48 >> 3));
    LPDIRECTDRAWSURFACE7 level2 = NextLevel(level1);
    ASSERT_NE(level2, nullptr);
    // Level 2 (2 x 2): (1, 0) the mean of white and three colour pixels, rounded, opaque.
    const int r = ((31 + 3 * (200 >> 3)) + 2) / 4, g = ((31 + 3 * (100 >> 3)) + 2) / 4, b = ((31 + 3 * (48 >> 3)) + 2) / 4;
    // Adding 2 before dividing by 4 rounds to nearest: red 108 / 4 = 27, green 69 / 4 = 17, blue
    // 51 / 4 = 12, giving 0xEE2C. Without it green would come out as 16.
    EXPECT_EQ(PixelOf(level2, 1, 0), 0x8000 | r << 10 | g << 5 | b);
    EXPECT_EQ(PixelOf(level2, 0, 1), 0x0000);
    level2->Release();
    level1->Release();
}

TEST_F(TextureTest, RestoreReloadsEveryTextureAfterALoss) {
    CDDSurface* t = Load("keyed.pcx", 0, 1, 0x000000);
    ASSERT_NE(t, nullptr);
    // Scribbled over, then the display lost: the restore brings the picture back, alpha and
    // mips (managed textures keep their memory, so they are reloaded lost or not).
    SetPixelOf(t->GetSurface(), 5, 5, 0x1234);
    plat::ddtest::LoseSurfaces();
    // Restoring a surface brings back its memory, not its picture, so the textures are reloaded
    // after it.
    EXPECT_EQ(D3D_RestoreSurfaces(), 1);
    D3D_RestoreTextures();
    EXPECT_EQ(t->GetSurface()->IsLost(), DD_OK);
    EXPECT_EQ(PixelOf(t->GetSurface(), 5, 5), 0x8000 | (200 >> 3) << 10 | (100 >> 3) << 5 | (48 >> 3));
    EXPECT_EQ(PixelOf(t->GetSurface(), 1, 1), 0x0000);
    LPDIRECTDRAWSURFACE7 level1 = NextLevel(t->GetSurface());
    EXPECT_EQ(PixelOf(level1, 3, 0), 0xFFFF);
    level1->Release();
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Graph3DTest, WholeSurfaceOperations) {
    Start();
    CDDSurface s;
    ASSERT_TRUE(s.Create(3, 3, 0, DDSURF_SYSTEMMEMORY));
    // Each value names its place: (2, 1) holds 1 + 2 + 10 = 13. The operations work in place,
    // hence the refills.
    auto fill = [&] {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) SetPixelOf(s.GetSurface(), x, y, WORD(1 + x + 10 * y));
    };
    fill();
    MD_MirrorSurface(&s);
    EXPECT_EQ(PixelOf(s.GetSurface(), 0, 1), 13);
    EXPECT_EQ(PixelOf(s.GetSurface(), 1, 1), 12);
    EXPECT_EQ(PixelOf(s.GetSurface(), 2, 1), 11);
    fill();
    MD_FlipSurface(&s);
    EXPECT_EQ(PixelOf(s.GetSurface(), 0, 0), 21);
    EXPECT_EQ(PixelOf(s.GetSurface(), 0, 1), 11);
    EXPECT_EQ(PixelOf(s.GetSurface(), 2, 2), 3);
    fill();
    // Only pixels whose x + y is even are painted; the others keep their value, as 2 at (1, 0)
    // does.
    MD_DitherFill(0x7777, &s);
    EXPECT_EQ(PixelOf(s.GetSurface(), 0, 0), 0x7777);
    EXPECT_EQ(PixelOf(s.GetSurface(), 1, 0), 2);
    EXPECT_EQ(PixelOf(s.GetSurface(), 1, 1), 0x7777);
    EXPECT_EQ(PixelOf(s.GetSurface(), 0, 1), 11);
    // A null surface is the back buffer.
    DD_EraseBackScreen(0, nullptr);
    MD_DitherFill(0xFFFF, nullptr);
    // 639 + 479 is even, so the corner is painted; its left neighbour is odd and keeps the erased
    // 0.
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 639, 479), 0xFFFF);
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 638, 479), 0);
    SetPixelOf(DD_GetBackScreen(), 0, 0, 0x1111);
    MD_FlipSurface(nullptr);
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 0, 479), 0x1111);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Graph3DTest, BackBufferLockAndLayout) {
    Start();
    int pitch = 0;
    WORD* pixels = D3D_LockBackScreen(&pitch, nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GE(pitch, 640);
    // The pitch counts pixels, not bytes, as it steps a WORD pointer: this is column 3 of row 2.
    pixels[pitch * 2 + 3] = 0xABCD;
    D3D_UnlockBackScreen(nullptr);
    EXPECT_EQ(PixelOf(DD_GetBackScreen(), 3, 2), 0xABCD);
    // The answer has three values: 0 for 5-6-5, 1 for 5-5-5 and -1 when the surface cannot be
    // described.
    EXPECT_EQ(D3D_If555(DD_GetBackScreen()), 0);

    plat::ddtest::FailCall(plat::ddtest::Call::GetSurfaceDesc, DDERR_GENERIC);
    EXPECT_EQ(D3D_If555(DD_GetBackScreen()), -1);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Error(233)Get Surface desc error!"});

    D3D_QuitGraph();
    // Set while the graph mode is closed, so that the next Start makes its back buffer in the new
    // layout.
    plat::ddtest::SetLayout(plat::ddtest::Layout::Rgb555);
    Start();
    EXPECT_EQ(D3D_If555(DD_GetBackScreen()), 1);
}

}  // namespace

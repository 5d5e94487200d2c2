// The surface object: loading pixel buffers, locks, the surface table, textures, and
// what it does with missing surfaces.
#include <memory>

#include "display_fixture.h"

using drawtest::DisplayTest;
using drawtest::ReadPixelAt;
using plat::ddtest::Call;
using plat::ddtest::Layout;

namespace {

// Adds a counter of assertion boxes to the display fixture, so a test can tell how many calls
// complained without comparing their texts.
class SurfaceTest : public DisplayTest {
protected:
    // Counts the boxes whose text starts with "Assert(", since rfind with position 0 can match
    // just at the start. It then clears the whole list, other boxes included, so each count covers
    // what came up since the last clearing and a second call in a row gives 0.
    int AssertionBoxes() {
        int n = 0;
        for (const auto& box : plat::headless::MessageBoxes()) n += box.text.rfind("Assert(", 0) == 0;
        plat::headless::ClearMessageBoxes();
        return n;
    }
};

TEST_F(SurfaceTest, LoadBufferConvertsABottomUpPictureInBothLayouts) {
    // Rows of 12 bytes (9 rounded up), the bottom row first, blue-green-red; the padding
    // bytes must not be taken for pixels.
    const BYTE picture[24] = {
        255, 0, 0, /**/ 8, 4, 8, /**/ 0, 0, 0, /**/ 0xEE, 0xEE, 0xEE,           // bottom row
        255, 255, 255, /**/ 0, 0, 255, /**/ 0, 255, 0, /**/ 0xEE, 0xEE, 0xEE,  // top row
    };
    // The expected values are indexed [y][x] with the top row first, the reverse of the row order
    // in the picture. The pixel 8, 4, 8 shows the bits each layout keeps: in 565 green is 4 >> 2 =
    // 1, giving 0x0800 + 0x0020 + 0x0001 = 0x0821; in 555 green is 4 >> 3 = 0, giving 0x0400 +
    // 0x0001 = 0x0401.
    struct Case {
        Layout layout;
        WORD expected[2][3];
    } cases[] = {
        {Layout::Rgb565, {{0xFFFF, 0xF800, 0x07E0}, {0x001F, 0x0821, 0x0000}}},
        {Layout::Rgb555, {{0x7FFF, 0x7C00, 0x03E0}, {0x001F, 0x0401, 0x0000}}},
    };
    for (const Case& c : cases) {
        // The restart comes before the surface is declared, so the surface is created in the
        // layout under test and is destroyed before the next restart.
        RestartGraph(c.layout);
        CDDSurface surface;
        ASSERT_TRUE(surface.LoadBuffer(3, 2, picture, 0, DDSURF_ANYMEMORY));
        EXPECT_EQ(surface.GetSize().cx, 3);
        EXPECT_EQ(surface.GetSize().cy, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) EXPECT_EQ(ReadPixelAt(surface, x, y), c.expected[y][x]) << x << "," << y;
        }
        // The colour matcher gives the same values as the conversion.
        EXPECT_EQ(DDColorMatch(surface.GetSurface(), RGB(0, 255, 0)), c.expected[0][2]);
        // Reading the first pixel again shows that the colour match left the picture as it was.
        EXPECT_EQ(ReadPixelAt(surface, 0, 0), c.expected[0][0]);
    }
}

TEST_F(SurfaceTest, LockGivesThePitchInPixelsAndUnlockNeedsALock) {
    CDDSurface surface;
    ASSERT_TRUE(surface.Create(3, 2, 0, DDSURF_ANYMEMORY));
    surface.Erase(0);

    int pitch = 0;
    WORD* pixels = static_cast<WORD*>(surface.Lock(&pitch, nullptr));
    ASSERT_NE(pixels, nullptr);
    // A row may be padded, so the pitch can exceed the width of 3; pixels must be addressed
    // through it, as in the write to (2, 1) below.
    EXPECT_GE(pitch, 3);
    EXPECT_EQ(surface.m_bLocked, 1);
    pixels[pitch * 1 + 2] = 0x1234;
    surface.Unlock();

    // With a rectangle the pointer starts at its top-left corner (1, 1), so corner[1] is the pixel
    // (2, 1) written above.
    RECT rc = {1, 1, 3, 2};
    WORD* corner = static_cast<WORD*>(surface.Lock(&pitch, &rc));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner[1], 0x1234);
    surface.Unlock();

    DDSURFACEDESC2 desc;
    ASSERT_TRUE(surface.Lock(&desc));
    // The descriptor gives the pitch in bytes and the other lock gives it in 16-bit pixels, hence
    // the factor 2. It also shows that locking a rectangle reports the pitch of the whole surface.
    EXPECT_EQ(desc.lPitch, pitch * 2);
    EXPECT_EQ(reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) + desc.lPitch)[2], 0x1234);
    surface.Unlock();

    // Emptied first so that the message found below can come just from the unlock without a lock.
    plat::headless::ClearDebugOutput();
    surface.Unlock();
    EXPECT_NE(plat::headless::DebugOutput().find("CDDSurface::Unlock - surface has not been locked.\n"),
              std::string::npos);
    EXPECT_EQ(ReadPixelAt(surface, 2, 1), 0x1234);
}

TEST_F(SurfaceTest, SurfaceTableHoldsOneThousandAndTwentyFourSurfaces) {
    // One object more than the table has slots; the last one is for the creation that must be
    // refused.
    auto surfaces = std::make_unique<CDDSurface[]>(DD_MAX_SURFACES + 1);
    for (int i = 0; i < DD_MAX_SURFACES; ++i) ASSERT_TRUE(surfaces[i].Create(1, 1, 0, DDSURF_SYSTEMMEMORY)) << i;
    EXPECT_EQ(DD_nSurfaceCounter, DD_MAX_SURFACES);
    EXPECT_EQ(DD_nSurfacePeak, DD_MAX_SURFACES);

    EXPECT_EQ(surfaces[DD_MAX_SURFACES].Create(1, 1, 0, DDSURF_SYSTEMMEMORY), 0);
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "DirectX ERROR|DirectDraw init FAILED (142): CDDSurface Create - <CREATE> Surface list is full.");
    // Graph mode is over and every surface went with it.
    EXPECT_EQ(DD_IfGraphInitialized(), 0);
    EXPECT_EQ(DD_nSurfaceCounter, 0);
    // The loop runs up to and including DD_MAX_SURFACES, so the refused object is checked along
    // with those that were registered.
    for (int i = 0; i <= DD_MAX_SURFACES; ++i) EXPECT_FALSE(surfaces[i].IsCreated()) << i;
}

TEST_F(SurfaceTest, ReleaseLowersTheCounterOnlyForASlotItCleared) {
    CDDSurface a, b;
    ASSERT_TRUE(a.Create(2, 2, 0, DDSURF_ANYMEMORY));
    ASSERT_TRUE(b.Create(2, 2, 0, DDSURF_ANYMEMORY));
    EXPECT_EQ(DD_nSurfaceCounter, 2);
    // A new start of the tables (the 3D engine's graph start does this) forgets what was
    // registered before; releasing those objects must not count anything out.
    ASSERT_TRUE(DD_CreatePrimaryPalette());
    EXPECT_EQ(DD_nSurfaceCounter, 0);
    // Registered after the restart so that the counter stands at 1 while a and b are released.
    // Counting either of them out would bring it to 0 or below.
    CDDSurface c;
    ASSERT_TRUE(c.Create(2, 2, 0, DDSURF_ANYMEMORY));
    a.Release();
    b.Release();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_EQ(DD_nSurfaceCounter, 1);
    c.Release();
    // The second release finds nothing to clear, so the counter stays at 0 and does not drop to
    // -1.
    c.Release();
    EXPECT_EQ(DD_nSurfaceCounter, 0);
}

TEST_F(SurfaceTest, MissingSurfacesAreReportedAndAnsweredWithZero) {
    CDDSurface empty, picture;
    DDSURFACEDESC2 desc;
    int pitch;
    EXPECT_EQ(empty.Erase(0), 0);
    EXPECT_EQ(empty.BltToBack(0, 0), 0);
    EXPECT_EQ(empty.BltToFront(0, 0), 0);
    EXPECT_EQ(empty.Lock(&desc), 0);
    EXPECT_EQ(empty.Lock(&pitch, nullptr), nullptr);
    // One box for each of the five calls above; counting also clears them, so the next count
    // starts from 0.
    EXPECT_EQ(AssertionBoxes(), 5);
    ASSERT_TRUE(picture.Create(4, 4, 0, DDSURF_ANYMEMORY));
    EXPECT_EQ(picture.BltSurface(0, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(AssertionBoxes(), 1);
    EXPECT_EQ(empty.BltFast(0, 0, &picture, nullptr, nullptr), 0);

    // A fatal report during play ends graph mode; drawing then does nothing.
    DD_InitFail(DD_GetMainWindow(), 144, "test");
    TakeBoxes();
    EXPECT_FALSE(picture.IsCreated());
    EXPECT_EQ(picture.Erase(0), 0);
    EXPECT_EQ(picture.BltToBack(0, 0), 0);
    EXPECT_EQ(picture.BltFast(0, 0, nullptr, nullptr, nullptr), 0);
    // The result is dropped on purpose: the call just clears the boxes, and the number of
    // assertions after the end of graph mode is not part of this test.
    AssertionBoxes();
    RECT rc = {0, 0, 4, 4};
    EXPECT_EQ(DD_BltSurface(DD_GetBackScreen(), 0, 0, picture.GetSurface(), nullptr, 0), 0);
    EXPECT_EQ(DD_BltSurfaceRect(DD_GetBackScreen(), rc, DD_GetFrontScreen(), rc, 0), 0);
    EXPECT_EQ(DD_BltSurfaceBlend(DD_GetBackScreen(), 0, 0, DD_GetFrontScreen(), nullptr, 0), 0);
    EXPECT_EQ(DD_EraseBackScreen(0, nullptr), 0);
    EXPECT_EQ(DD_EraseFrontScreen(0, nullptr), 0);
    EXPECT_EQ(DD_LockBackScreen(&desc), 0);
    EXPECT_EQ(DD_LockSurface(DD_GetBackScreen(), &desc), 0);
    EXPECT_EQ(DD_FlipScreen(), 0);
    // There is no result to compare; the test just requires that the call returns.
    DD_UnlockSurface(DD_GetBackScreen());
    EXPECT_EQ(DD_GetDCBackScreen(), nullptr);
    AssertionBoxes();
}

// Each refused size breaks a different rule. 1024 gets error 181 for exceeding the mode, 4 x 8
// fails for unequal sides although both are powers of two, and 3 x 3 is square but no power of
// two. 512 x 512 is both and still gets 183, so that check has an upper limit too.
TEST_F(SurfaceTest, TexturesAreSquarePowersOfTwoAndStayOutOfTheTable) {
    struct Case {
        int width, height;
        BOOL result;
        const char* box;
    } cases[] = {
        {1024, 1024, 0, "Error(181)CMDSurface::Create : 平面尺寸不能宽于图形模式"},
        {4, 8, 0, "Error(182)CMDSurface::Create : 3D 平面必须为矩形"},
        {3, 3, 0, "Error(183)CMDSurface::Create : 3D 平面尺寸错误"},
        {512, 512, 0, "Error(183)CMDSurface::Create : 3D 平面尺寸错误"},
        {8, 8, 1, nullptr},
    };
    for (const auto& c : cases) {
        CMDSurface texture;
        EXPECT_EQ(texture.Create("tex", c.width, c.height, 0, CLR_INVALID, 1), c.result);
        std::vector<std::string> boxes = TakeBoxes();
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], std::string("ERROR|") + c.box);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(texture.m_bTexture, 1);
            EXPECT_STREQ(texture.GetName(), "tex");
            // Checked while the texture still exists, so the 0 means it was not registered, not
            // that it was already released.
            EXPECT_EQ(DD_nSurfaceCounter, 0);
        }
    }
    // A refused creation is a failure, not a texture without a surface.
    CMDSurface texture;
    plat::ddtest::FailCall(Call::CreateSurface, DDERR_OUTOFMEMORY);
    EXPECT_EQ(texture.Create("tex", 8, 8, 2, CLR_INVALID, 0), 0);
    EXPECT_FALSE(texture.IsCreated());
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("MD_TRY ( DD_lpDD->CreateSurface"), std::string::npos);
}

TEST_F(SurfaceTest, ColourKeysComeFromTheColourOrTheFirstPixel) {
    CDDSurface surface;
    ASSERT_TRUE(surface.Create(1, 1, 1, DDSURF_ANYMEMORY));
    EXPECT_EQ(surface.m_dwDrawFlag, 1u);
    EXPECT_EQ(surface.m_dwColorKey, 0u);
    surface.Erase(0x07E0);
    ASSERT_TRUE(surface.SetColorKeyRGB(RGB(255, 0, 0)));
    // The member keeps the colour as it was given, while GetColorKey returns it in the surface's
    // pixel format: pure red is 0xF800 in 565.
    EXPECT_EQ(surface.m_dwColorKey, RGB(255, 0, 0));
    EXPECT_EQ(surface.GetColorKey(), 0xF800u);
    EXPECT_EQ(ReadPixelAt(surface, 0, 0), 0x07E0);  // the probe pixel is put back
    // A surface of one 16-bit pixel: the key is that pixel, nothing read behind it.
    ASSERT_TRUE(surface.SetColorKeyDEF());
    EXPECT_EQ(surface.GetColorKey(), 0x07E0u);
    // Taking the key from the pixel changes the surface's key but not the stored colour, so from
    // here the two no longer describe the same colour.
    EXPECT_EQ(surface.m_dwColorKey, RGB(255, 0, 0));
}

}  // namespace

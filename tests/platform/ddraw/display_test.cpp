/*
 * Checks what DirectDraw shows on the display and when, along with display modes, surface loss,
 * video memory limits, palettes, mipmaps and refused requests. Pictures written to the primary end
 * up in a headless host, where the tests read the last frame and count how often one was shown.
 * The desktop mode and the memory limit are set before Open, since the display is opened with
 * them. Simulated losses and injected failures come afterwards and act on the calls that follow.
 */
#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/present.h"
#include "support/ddraw_fixture.h"

namespace {

using plat::ddtest::Call;

// A made-up, non-null handle; the tests here create no window.
HWND FakeWindow() { return reinterpret_cast<HWND>(uintptr_t(0x1234)); }

// Reads one pixel of the last shown frame as 0xRRGGBB. The frame's rows have no padding, so the
// index is y * width + x, and at() throws if the index is past the end, for example when the frame
// is empty.
uint32_t ShownPixel(int x, int y) {
    const plat::headless::Frame f = plat::headless::LastFrame();
    return f.pixels.at(size_t(y) * size_t(f.width) + size_t(x));
}

TEST_F(DDrawTest, WindowedDisplayReportsTheDesktopDepth) {
    struct Case {
        int bpp;
        plat::ddtest::Layout layout;
        // The red mask tells the two 16-bit layouts apart. At 32 bits the layout passed to Open
        // makes no difference.
        DWORD bits, red;
    } cases[] = {
        {16, plat::ddtest::Layout::Rgb565, 16, 0xF800},
        {16, plat::ddtest::Layout::Rgb555, 16, 0x7C00},
        {32, plat::ddtest::Layout::Rgb565, 32, 0xFF0000},
    };
    for (const Case& c : cases) {
        plat::ddtest::SetDesktopMode(640, 480, c.bpp);
        Open(c.layout);
        DDSURFACEDESC2 mode{};
        mode.dwSize = 124;
        ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
        EXPECT_EQ(mode.dwWidth, 640u);
        EXPECT_EQ(mode.dwHeight, 480u);
        EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, c.bits);
        // Surfaces follow the display.
        IDirectDrawSurface7* back = Make(640, 480);
        DDPIXELFORMAT pf{};
        ASSERT_EQ(back->GetPixelFormat(&pf), DD_OK);
        EXPECT_EQ(pf.dwRGBBitCount, c.bits);
        EXPECT_EQ(pf.dwRBitMask, c.red);
        // Closes the display so that the next case can open it at another depth. The framework
        // runs TearDown once more at the end, so it has to cope with nothing being open.
        TearDown();
    }
}

TEST_F(DDrawTest, WritesToThePrimaryAreShownThroughTheGammaRamp) {
    Open();
    IDirectDrawSurface7* primary = MakePrimary();
    IDirectDrawSurface7* back = Make(640, 480);
    Fill(back, 0xF800);
    EXPECT_EQ(plat::ddtest::ShowCount(), 0) << "back buffer writes are not shown";

    ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(plat::ddtest::ShowCount(), 1);
    EXPECT_EQ(plat::headless::LastFrame().width, 640);
    // Full five-bit red is widened to a full 0xFF, not to 0xF8.
    EXPECT_EQ(ShownPixel(10, 10), 0xFF0000u);

    // Halving the ramp shows at once, without another present.
    IDirectDrawGammaControl* gamma = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma)), S_OK);
    DDGAMMARAMP ramp{};
    // Ramp entries are 16 bits wide, so j * 128 is half brightness: entry 255 gives 32640 =
    // 0x7F80, whose top byte 0x7F is what is shown.
    for (int j = 0; j < 256; ++j) ramp.red[j] = ramp.green[j] = ramp.blue[j] = WORD(j * 128);
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
    EXPECT_EQ(ShownPixel(10, 10), 0x7F0000u);
    gamma->Release();

    // A lock, a device context and a fast blit of the primary each show on release.
    const int before = plat::ddtest::ShowCount();
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    ASSERT_EQ(primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    static_cast<uint16_t*>(d.lpSurface)[0] = 0x001F;
    // The pixel is already in memory, but nothing is shown until Unlock.
    EXPECT_EQ(plat::ddtest::ShowCount(), before);
    ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
    EXPECT_EQ(ShownPixel(0, 0), 0x00007Fu);
    HDC dc = nullptr;
    ASSERT_EQ(primary->GetDC(&dc), DD_OK);
    SetPixel(dc, 1, 0, RGB(255, 255, 255));
    ASSERT_EQ(primary->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(ShownPixel(1, 0), 0x7F7F7Fu);
    // Covers the blue and the white pixel with red again. The picture has to change here, since an
    // unchanged one would not be counted.
    ASSERT_EQ(primary->BltFast(0, 0, back, nullptr, 0), DD_OK);
    EXPECT_EQ(plat::ddtest::ShowCount(), before + 3);

    // Only the primary takes a gamma interface.
    void* none = nullptr;
    EXPECT_EQ(back->QueryInterface(IID_IDirectDrawGammaControl, &none), E_NOINTERFACE);
}

// A game presents every frame; the host gets a picture only when it differs from the last.
TEST_F(DDrawTest, AnUnchangedPictureIsNotShownAgain) {
    Open();
    // The test releases this primary itself, because it has to be gone halfway through.
    IDirectDrawSurface7* primary = MakeLoosePrimary();
    ASSERT_NE(primary, nullptr);
    IDirectDrawSurface7* back = Make(640, 480);
    Fill(back, 0x07E0);
    for (int frame = 0; frame < 5; ++frame) ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(plat::ddtest::ShowCount(), 1);
    EXPECT_EQ(ShownPixel(3, 3), 0x00FF00u);

    Fill(back, 0x001F);
    ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(plat::ddtest::ShowCount(), 2);
    EXPECT_EQ(ShownPixel(3, 3), 0x0000FFu);
    // A new primary (graph mode started again, perhaps in a new window) shows its first
    // picture whatever the last one was.
    primary->Release();
    primary = MakeLoosePrimary();
    ASSERT_NE(primary, nullptr);
    // The back buffer is still blue, so only the new primary accounts for the third show.
    ASSERT_EQ(primary->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(plat::ddtest::ShowCount(), 3);
    primary->Release();
}

TEST_F(DDrawTest, FullScreenFlipChainShowsTheBackBuffer) {
    Open();
    // DirectDraw wants exclusive full-screen access before the display mode may be changed.
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT), DD_OK);
    EXPECT_TRUE(plat::IsFullScreen());
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    IDirectDrawSurface7* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
    Keep(front);
    DDSCAPS2 caps{};
    // Selects the back buffer among the surfaces attached to the front one.
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    Keep(back);

    Fill(back, 0x07E0);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(plat::headless::LastFrame().width, 320);
    EXPECT_EQ(ShownPixel(5, 5), 0x00FF00u);
    // After the flip the front surface itself reads as the picture drawn into the back buffer.
    EXPECT_EQ(Pixels(front)[0], 0x07E0);

    // Only the front surface of a chain can be flipped.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
    EXPECT_FALSE(plat::IsFullScreen());
}

TEST_F(DDrawTest, LossSparesSystemMemoryAndRestoreGivesGarbage) {
    Open();
    IDirectDrawSurface7* video = Make(4, 2);
    IDirectDrawSurface7* system = Make(4, 2, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    Fill(video, 0x1111);
    Fill(system, 0x2222);
    // Takes the memory of the video surface but not of the system one. The calls below check that
    // locking, drawing, device contexts and even setting a key report the loss.
    plat::ddtest::LoseSurfaces();

    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    HDC dc = nullptr;
    DDCOLORKEY key{0, 0};
    DDBLTFX fx{};
    fx.dwSize = 100;
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(video->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(video->SetColorKey(DDCKEY_SRCBLT, &key), DDERR_SURFACELOST);
    EXPECT_EQ(video->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    // The destination is intact, so the error can only come from the source.
    EXPECT_EQ(system->BltFast(0, 0, video, nullptr, 0), DDERR_SURFACELOST) << "a lost source fails the blit";
    EXPECT_EQ(system->IsLost(), DD_OK);
    EXPECT_EQ(Pixels(system)[0], 0x2222);

    ASSERT_EQ(dd->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    EXPECT_NE(Pixels(video)[0], 0x1111) << "restored memory does not keep the picture";

    // Loses the surface again to try the other way back, restoring a single surface instead of all
    // of them.
    plat::ddtest::LoseSurfaces();
    EXPECT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
}

TEST_F(DDrawTest, InjectedFailuresAnswerTheChosenCallsThenStop) {
    Open();
    IDirectDrawSurface7* s = Make(2, 2);
    // The last argument is how many calls fail. The loop therefore counts two failures, and the
    // third call succeeds; its limit of 10 keeps a fault in the injection from hanging the test.
    plat::ddtest::FailCall(Call::Lock, DDERR_WASSTILLDRAWING, 2);
    DDSURFACEDESC2 d{};
    d.dwSize = 124;
    int tries = 0;
    HRESULT hr;
    while ((hr = s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)) == DDERR_WASSTILLDRAWING && tries < 10) ++tries;
    EXPECT_EQ(hr, DD_OK);
    EXPECT_EQ(tries, 2);
    // Failed calls are counted as well: two failures and one success.
    EXPECT_EQ(plat::ddtest::CallCount(Call::Lock), 3);
    s->Unlock(nullptr);

    // Let one call through, then fail every one.
    plat::ddtest::FailCall(Call::Blt, DDERR_SURFACELOST, -1, 1);
    DDBLTFX fx{};
    fx.dwSize = 100;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    plat::ddtest::ClearFailures();
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);

    plat::ddtest::FailCall(Call::DirectDrawCreate, DDERR_NODIRECTDRAWHW);
    void* other = nullptr;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &other, IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
    // A failed creation leaves the caller's pointer null.
    EXPECT_EQ(other, nullptr);
}

TEST_F(DDrawTest, VideoMemoryRunsOutForExplicitRequestsOnly) {
    plat::ddtest::SetVideoMemory(4096);
    Open();
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 64;
    desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface7* s = nullptr;
    // 64 * 64 pixels of 2 bytes need 8192 bytes, twice what there is, and a request that names
    // video memory does not fall back.
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(s, nullptr);

    // The same size without naming video memory succeeds, but lands in system memory, which is
    // also why the loss below does not touch it.
    IDirectDrawSurface7* any = Make(64, 64);
    DDSCAPS2 caps{};
    ASSERT_EQ(any->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    plat::ddtest::LoseSurfaces();
    EXPECT_EQ(any->IsLost(), DD_OK);

    // 8 * 8 * 2 = 128 bytes fit. The surface is still held when the free amount is read, so that
    // amount has to be below the total.
    IDirectDrawSurface7* small = Make(8, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    ASSERT_EQ(small->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
    DWORD total = 0, free = 0;
    ASSERT_EQ(dd->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
    EXPECT_EQ(total, 4096u);
    EXPECT_LT(free, 4096u);
}

TEST_F(DDrawTest, PalettesAttachToEightBitSurfacesOnly) {
    Open();
    PALETTEENTRY entries[256] = {};
    entries[1] = {255, 0, 0, 0};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal, nullptr), DD_OK);
    Keep(pal);

    IDirectDrawSurface7* high = Make(4, 4);
    // The display is 16 bits deep here, so its surfaces hold colours and not palette indices.
    EXPECT_EQ(high->SetPalette(pal), DDERR_INVALIDPIXELFORMAT);
    IDirectDrawPalette* got = nullptr;
    EXPECT_EQ(high->GetPalette(&got), DDERR_NOPALETTEATTACHED);

    // An 8-bit full-screen mode shows palette colours.
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
    IDirectDrawSurface7* primary = MakePrimary();
    ASSERT_EQ(primary->SetPalette(pal), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = 100;
    // In an 8-bit mode the fill value is a palette index, here the red entry.
    fx.dwFillColor = 1;
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(ShownPixel(3, 3), 0xFF0000u);
    PALETTEENTRY blue = {0, 0, 255, 0};
    // Replaces one entry starting at 1. The pixels keep their index, and no blit follows before
    // the new colour is checked.
    ASSERT_EQ(pal->SetEntries(0, 1, 1, &blue), DD_OK);
    EXPECT_EQ(ShownPixel(3, 3), 0x0000FFu) << "palette changes show at once";
    PALETTEENTRY read[2];
    // Two entries from 255 would run to 256, one past the last.
    EXPECT_EQ(pal->GetEntries(0, 255, 2, read), DDERR_INVALIDPARAMS);
    ASSERT_EQ(primary->SetPalette(nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK);
}

TEST_F(DDrawTest, MipMappedTexturesChainSmallerLevels) {
    Open();
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT;
    desc.dwWidth = 8;
    desc.dwHeight = 8;
    // Three levels counting the top one: 8, 4 and 2.
    desc.dwMipMapCount = 3;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    IDirectDrawSurface7* level = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &level, nullptr), DD_OK);
    Keep(level);
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    // Each turn steps from one level to the next smaller one, so after the loop level is the 2 x 2
    // surface, which has nothing attached below it.
    for (DWORD side : {4u, 2u}) {
        IDirectDrawSurface7* next = nullptr;
        ASSERT_EQ(level->GetAttachedSurface(&caps, &next), DD_OK);
        Keep(next);
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(next->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.dwWidth, side);
        EXPECT_EQ(d.dwHeight, side);
        level = next;
    }
    IDirectDrawSurface7* none = nullptr;
    EXPECT_EQ(level->GetAttachedSurface(&caps, &none), DDERR_NOTFOUND);
}

TEST_F(DDrawTest, CreationRefusesWhatItCannotMake) {
    Open();
    DDSURFACEDESC2 desc{};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH;
    desc.dwWidth = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPARAMS) << "no height";
    // With the height flag now set, the size itself is the only thing left to refuse.
    desc.dwFlags |= DDSD_HEIGHT;
    desc.dwHeight = 100000;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_TOOBIGSIZE);

    // From here on a primary exists, so both a plain second one and one with a flip chain are
    // refused.
    MakePrimary();
    desc = {};
    desc.dwSize = 124;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(s, nullptr);

    void* obj = nullptr;
    // Names no known display device, so creation is refused before any object is made.
    GUID other = {1, 2, 3, {4}};
    EXPECT_EQ(DirectDrawCreateEx(&other, &obj, IID_IDirectDraw7, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 24, 0, 0), DDERR_INVALIDMODE);
}

}  // namespace

// A DirectDraw object on the headless host and small surfaces to test pixels on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ddraw.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"

// Gives each test a freshly reset headless host and a DirectDraw object that it opens itself, and
// checks at the end that nothing was leaked. A test calls Open first, since the surface makers
// call through dd. Surfaces made by Make or MakePrimary go into owned_, which TearDown releases
// before it expects dd's own reference count to reach zero. The pixel helpers are static and work
// on 16-bit surfaces, so a test can write a known pattern, run an operation and compare the result
// as a plain vector.
class DDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ddtest::Reset();
        plat::headless::Reset();
    }

    void TearDown() override {
        // Newest first, and before dd, so that objects still held here cannot keep its count above
        // 0.
        for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
        owned_.clear();
        // dd stays null in a test that never called Open.
        if (dd) {
            EXPECT_EQ(dd->Release(), 0u) << "a surface or palette was left alive";
        }
        dd = nullptr;
        plat::ddtest::Reset();
    }

    // Opens DirectDraw in windowed mode (after any display settings of the test).
    void Open(plat::ddtest::Layout layout = plat::ddtest::Layout::Rgb565) {
        plat::ddtest::SetLayout(layout);
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }

    template <class T>
    T* Keep(T* obj) {
        // No AddRef: the list takes over the caller's reference, so a test must not also release a
        // kept object.
        owned_.push_back(obj);
        return obj;
    }

    IDirectDrawSurface7* Make(int w, int h, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        // A failed creation is recorded as a test failure but yields null, which must not enter
        // the list that TearDown dereferences.
        return s ? Keep(s) : nullptr;
    }

    IDirectDrawSurface7* MakePrimary() {
        IDirectDrawSurface7* s = MakeLoosePrimary();
        return s ? Keep(s) : nullptr;
    }
    // A primary the test releases itself.
    IDirectDrawSurface7* MakeLoosePrimary() {
        DDSURFACEDESC2 desc{};
        desc.dwSize = 124;
        // No width or height: a primary surface takes its size from the display.
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }

    // 16-bit pixels of a whole surface, row after row (pitch removed).
    static std::vector<uint16_t> Pixels(IDirectDrawSurface7* s) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint16_t> out(size_t(d.dwWidth) * d.dwHeight);
        // Rows are copied singly because the pitch may exceed the pixel bytes: with width 5 and
        // pitch 16, row 2 starts at byte 32 while 10 bytes are copied.
        for (DWORD y = 0; y < d.dwHeight; ++y)
            std::memcpy(&out[y * d.dwWidth], static_cast<uint8_t*>(d.lpSurface) + long(y) * d.lPitch, d.dwWidth * 2);
        s->Unlock(nullptr);
        return out;
    }

    static void SetPixels(IDirectDrawSurface7* s, const std::vector<uint16_t>& px) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        ASSERT_EQ(px.size(), size_t(d.dwWidth) * d.dwHeight);
        for (DWORD y = 0; y < d.dwHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(d.lpSurface) + long(y) * d.lPitch, &px[y * d.dwWidth], d.dwWidth * 2);
        s->Unlock(nullptr);
    }

    // Pixel i of a w-wide surface holds base + i, so every pixel is told apart.
    static void Number(IDirectDrawSurface7* s, int w, int h, uint16_t base) {
        std::vector<uint16_t> px(size_t(w) * h);
        // The value wraps at 16 bits: from base 0xFFFF, pixel 1 holds 0.
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(base + i);
        SetPixels(s, px);
    }

    static void Fill(IDirectDrawSurface7* s, uint16_t value) {
        DDBLTFX fx{};
        fx.dwSize = 100;
        // A raw pixel in the surface's own format: under Rgb565, 0xF800 fills with pure red.
        fx.dwFillColor = value;
        ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    }

    IDirectDraw7* dd = nullptr;

private:
    std::vector<IUnknown*> owned_;
};

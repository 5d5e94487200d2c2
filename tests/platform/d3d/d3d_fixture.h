// A Direct3D device on a 16-bit back buffer with a Z buffer, and helpers to read its
// pixels as 8-bit channels.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/d3d.h"
#include "platform/d3d_test.h"
#include "platform/d3dx.h"
#include "support/ddraw_fixture.h"

// Base for tests that draw or inspect device state. A test calls OpenDevice first; until then the
// pointers are null, and TearDown copes with whatever was or was not created.
class D3DTest : public DDrawTest {
protected:
    void SetUp() override {
        DDrawTest::SetUp();
        plat::d3dtest::Reset();
    }

    void TearDown() override {
        if (device) {
            // Release returns the references that remain, so 0 shows that the test leaked none.
            // The device goes before the Direct3D object, whose own count is checked next.
            EXPECT_EQ(device->Release(), 0u);
        }
        device = nullptr;
        // A test that detaches the Z buffer itself sets the pointer to null, which skips this
        // step.
        if (zbuffer && target) target->DeleteAttachedSurface(0, zbuffer);
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u) << "a device or vertex buffer was left alive";
        }
        d3d = nullptr;
        DDrawTest::TearDown();
        plat::d3dtest::Reset();
    }

    // DirectDraw, a back buffer of w x h (with a 16-bit Z buffer when zBits is 16), the
    // HAL device on it.
    void OpenDevice(int w = 64, int h = 64, int zBits = 16,
                    plat::ddtest::Layout layout = plat::ddtest::Layout::Rgb565) {
        Open(layout);
        target = Make(w, h, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
        ASSERT_TRUE(target);
        // With zBits 0 no Z buffer is made and the pointer stays null, which ClearTo relies on.
        if (zBits) {
            DDSURFACEDESC2 zd{};
            zd.dwSize = 124;
            zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            zd.dwWidth = DWORD(w);
            zd.dwHeight = DWORD(h);
            zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
            zd.ddpfPixelFormat.dwSize = 32;
            zd.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
            zd.ddpfPixelFormat.dwZBufferBitDepth = DWORD(zBits);
            ASSERT_EQ(dd->CreateSurface(&zd, &zbuffer, nullptr), DD_OK);
            Keep(zbuffer);
            // The Z buffer is attached before the device is created on the target, so the device
            // has it from the start.
            ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
        }
        ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), S_OK);
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
        // The viewport covers the whole target and the full depth range from 0 to 1.
        D3DVIEWPORT7 vp{0, 0, DWORD(w), DWORD(h), 0.f, 1.f};
        ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
        width = w;
        height = h;
    }

    // The target's pixel at (x, y) widened to 0x00RRGGBB (low bits zero).
    uint32_t Pixel(int x, int y) {
        DDSURFACEDESC2 d{};
        d.dwSize = 124;
        EXPECT_EQ(target->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        // The pitch is in bytes and may be larger than the pixels of a row need, so the row is
        // found by byte address before the pointer becomes one to 16-bit pixels.
        const uint16_t p = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + long(y) * d.lPitch)[x];
        target->Unlock(nullptr);
        // A red mask of 0x7C00 means five bits for green as well; otherwise green has six. White,
        // 0xFFFF in the six-bit layout, comes out as 0xF8FCF8.
        const bool five = d.ddpfPixelFormat.dwRBitMask == 0x7C00;
        const uint32_t r = five ? (p >> 10 & 31) << 3 : (p >> 11 & 31) << 3;
        const uint32_t g = five ? (p >> 5 & 31) << 3 : (p >> 5 & 63) << 2;
        const uint32_t b = (p & 31) << 3;
        return r << 16 | g << 8 | b;
    }

    // Compares a pixel with an expected 8-bit colour, one step of the 16-bit channel apart
    // at most.
    ::testing::AssertionResult Near(int x, int y, uint32_t want) {
        const uint32_t got = Pixel(x, y);
        // This follows Use555 and not the surface, so a test that opens the 5-5-5 layout calls
        // Use555 to have green compared in steps of 8.
        const bool five = last555_;
        const int steps[3] = {8, five ? 8 : 4, 8};
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            // The wanted channel is first rounded down to what 16 bits can hold. With a step of 8,
            // 0xBF becomes 0xB8, and values from 0xB0 to 0xC0 pass.
            const int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF) & ~(steps[c] - 1);
            if (std::abs(g - w) > steps[c])
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                                     << ", wanted " << want;
        }
        return ::testing::AssertionSuccess();
    }

    void Use555() { last555_ = true; }

    void ClearTo(D3DCOLOR color) {
        // Clearing a Z buffer that is not there is an error, so the flag is added only when one
        // exists.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | (zbuffer ? D3DCLEAR_ZBUFFER : 0), color, 1.f, 0), D3D_OK);
    }

    IDirect3D7* d3d = nullptr;
    IDirect3DDevice7* device = nullptr;
    IDirectDrawSurface7* target = nullptr;
    IDirectDrawSurface7* zbuffer = nullptr;
    int width = 0, height = 0;

private:
    bool last555_ = false;
};

// A game window and graph mode on the headless host, in a scratch folder (the display
// log is written to the current directory), with helpers to read and write pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/ddglobals.h"
#include "draw/ddsurface.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"

namespace drawtest {

inline LRESULT TestWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// The module instance the game passes (Windows loads programs at this address).
inline HINSTANCE GameInstance() { return reinterpret_cast<HINSTANCE>(0x400000); }

// The game's own window record: a popup with its procedure and class name.
inline DDAPI_WindowClass GameWindowClass() {
    DDAPI_WindowClass wc;
    wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_ICON | DDWC_CLASSNAME;
    wc.nStyle = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = "DrawTestWindow";
    return wc;
}

// Messages of one number waiting for the window thread; they are taken off the queue.
inline int TakeMessages(UINT msg) {
    int n = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, msg, msg, PM_REMOVE)) ++n;
    return n;
}

inline WORD ReadPixel(LPDIRECTDRAWSURFACE7 surface, int x, int y) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    EXPECT_EQ(surface->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr), DD_OK);
    WORD v = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch)[x];
    surface->Unlock(nullptr);
    return v;
}

inline WORD ReadPixelAt(const CDDSurface& surface, int x, int y) { return ReadPixel(surface.GetSurface(), x, y); }

// Fills a surface so that every pixel tells where it came from: 1 + x + 64 * y.
inline void FillPattern(LPDIRECTDRAWSURFACE7 surface) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ASSERT_EQ(surface->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < ddsd.dwHeight; ++y) {
        WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(ddsd.lpSurface) + y * ddsd.lPitch);
        for (DWORD x = 0; x < ddsd.dwWidth; ++x) row[x] = static_cast<WORD>(1 + x + 64 * y);
    }
    surface->Unlock(nullptr);
}

class DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        plat::ddtest::Reset();
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        ConfigureDisplay();
        DDAPI_WindowClass wc = GameWindowClass();
        ASSERT_NE(DD_InitMainWindow(GameInstance(), SW_SHOW, &wc, 640, 480), nullptr);
        if (StartGraph()) {
            ASSERT_TRUE(DD_InitGraph(640, 480, 16, 1));
        }
        TakeMessages(WM_DD_SURFACELOST);
    }

    void TearDown() override {
        // No assertion may fire unless the test looked for it (and took its box).
        for (const auto& box : plat::headless::MessageBoxes()) {
            EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
        }
        plat::headless::ClearMessageBoxes();
        DD_QuitGraph();
        for (const auto& box : plat::headless::MessageBoxes()) {
            EXPECT_NE(box.text.rfind("Assert(", 0), 0u) << box.text;
        }
        DD_DestroyWindow(DD_GetMainWindow());
        TakeMessages(WM_DD_SURFACELOST);
        plat::ddtest::Reset();
        plat::headless::Reset();
    }

    // Graph mode again in another pixel layout or presentation.
    void RestartGraph(plat::ddtest::Layout layout, BOOL windowed = 1) {
        DD_QuitGraph();
        plat::ddtest::SetLayout(layout);
        ASSERT_TRUE(DD_InitGraph(640, 480, 16, windowed));
    }

    // Hooks for fixtures that need another display or start graph mode themselves.
    virtual void ConfigureDisplay() {}
    virtual bool StartGraph() { return true; }

    // Texts of the boxes shown since the last call.
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : plat::headless::MessageBoxes()) texts.push_back(box.caption + "|" + box.text);
        plat::headless::ClearMessageBoxes();
        return texts;
    }

    testsupport::ScratchDir m_dir;
};

}  // namespace drawtest

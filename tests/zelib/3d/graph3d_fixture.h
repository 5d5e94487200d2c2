// The game window and the 3D graph mode on the headless host (the software renderer), in a
// scratch folder that takes the display logs, with helpers for boxes and pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/d3dapi.h"
#include "3d/mscript.h"
#include "draw/ddglobals.h"
#include "platform/d3d_test.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "tools/debugapi.h"

namespace graph3d {

inline LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

// Blocks of the tracked allocator still held that were allocated in the named source file.
inline int LiveBlocksOf(const char* sourceFile) {
    plat::headless::ClearDebugOutput();
    MEM_ReportLeaks();
    const std::string out = plat::headless::DebugOutput();
    plat::headless::ClearDebugOutput();
    int n = 0;
    for (size_t at = out.find(sourceFile); at != std::string::npos; at = out.find(sourceFile, at + 1)) ++n;
    return n;
}

inline WORD PixelOf(LPDIRECTDRAWSURFACE7 surface, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const WORD v = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch)[x];
    surface->Unlock(nullptr);
    return v;
}

inline void SetPixelOf(LPDIRECTDRAWSURFACE7 surface, int x, int y, WORD v) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    reinterpret_cast<WORD*>(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch)[x] = v;
    surface->Unlock(nullptr);
}

class Graph3DTest : public testing::Test {
protected:
    void SetUp() override {
        plat::ddtest::Reset();
        plat::d3dtest::Reset();
        plat::headless::Reset();
        plat::headless::SetDebugEcho(false);
        g_MSC_ActionList.Clear();
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_STYLE | DDWC_WNDPROC | DDWC_CLASSNAME;
        wc.nStyle = CS_VREDRAW | CS_HREDRAW;
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = "Graph3DTestWindow";
        ASSERT_NE(DD_InitMainWindow(reinterpret_cast<HINSTANCE>(0x400000), SW_SHOW, &wc, 640, 480), nullptr);
    }

    void TearDown() override {
        for (const std::string& box : TakeBoxes()) EXPECT_NE(box.find("Assert("), 0u) << box;
        D3D_QuitGraph();
        for (const std::string& box : TakeBoxes()) EXPECT_NE(box.find("Assert("), 0u) << box;
        EXPECT_EQ(plat::d3dtest::LiveDevices(), 0);
        DD_DestroyWindow(DD_GetMainWindow());
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_MSC_ActionList.Clear();
        plat::d3dtest::Reset();
        plat::ddtest::Reset();
        plat::headless::Reset();
    }

    // Windowed 640 x 480 with a Z buffer, as the viewer starts.
    void Start() { ASSERT_EQ(D3D_InitGraph(640, 480, 16, 1, 1), 1) << Boxes(); }

    // Texts of the boxes since the last call, taken off the record.
    static std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        for (const auto& box : plat::headless::MessageBoxes()) texts.push_back(box.text);
        plat::headless::ClearMessageBoxes();
        return texts;
    }

    static std::string Boxes() {
        std::string all;
        for (const auto& box : plat::headless::MessageBoxes()) all += box.text + "\n";
        return all;
    }

    testsupport::ScratchDir m_dir;
};

}  // namespace graph3d

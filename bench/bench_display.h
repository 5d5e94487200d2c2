// Graph mode on the headless host for the life of the object, for the benchmarks that
// draw through the display layer (the program's main selects the headless host).
#pragma once

#include "draw/ddapi.h"
#include "platform/ddraw_test.h"
#include "platform/headless.h"

namespace benchdisplay {

inline LRESULT BenchWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

struct Display {
    Display() {
        plat::ddtest::Reset();
        plat::headless::SetDebugEcho(false);
        DDAPI_WindowClass wc;
        wc.dwFlags = DDWC_WNDPROC | DDWC_CLASSNAME;
        wc.lpfnWndProc = BenchWndProc;
        wc.lpszClassName = "DisplayBench";
        ok = DD_InitMainWindow(nullptr, SW_SHOW, &wc, 640, 480) && DD_InitGraph(640, 480, 16, 1);
    }
    ~Display() {
        DD_QuitGraph();
        DD_DestroyWindow(DD_GetMainWindow());
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    bool ok = false;
};

}  // namespace benchdisplay

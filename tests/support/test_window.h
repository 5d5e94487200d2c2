// A shown popup window of the game's size on the headless host, for tests whose input
// must reach a window (injected input goes nowhere without one). Messages left queued
// are dropped when it goes.
#pragma once

#include <gtest/gtest.h>

#include "platform/win.h"

namespace testsupport {

class TestWindow {
public:
    explicit TestWindow(const char* className, WNDPROC proc = DefWindowProc) : m_class(className) {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        EXPECT_NE(RegisterClass(&wc), 0);
        m_wnd = CreateWindowEx(0, className, "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(m_wnd, nullptr);
        ShowWindow(m_wnd, SW_SHOW);
        Drain();
    }
    ~TestWindow() {
        if (IsWindow(m_wnd)) DestroyWindow(m_wnd);
        Drain();
        UnregisterClass(m_class, nullptr);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return m_wnd; }

    static void Drain() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

private:
    const char* m_class;
    HWND m_wnd = nullptr;
};

}  // namespace testsupport

// Temporary entry: opens the game window through the platform layer and runs a message
// loop until Esc or the window's close button. The game's own start-up replaces it.
#include <cstdint>
#include <vector>

#include "platform/present.h"
#include "platform/win.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr UINT_PTR kFrameTimer = 1;

std::vector<uint32_t> g_picture(kWidth * kHeight);
int g_frame = 0;

// A dusk sky with a band of light moving across it: proof that frames reach the window.
void DrawFrame() {
    for (int y = 0; y < kHeight; ++y) {
        uint32_t r = 20 + y * 60 / kHeight, g = 24 + y * 40 / kHeight, b = 90 + y * 100 / kHeight;
        for (int x = 0; x < kWidth; ++x) {
            int d = (x + y / 2 - g_frame * 4) % kWidth;
            if (d < 0) d += kWidth;
            uint32_t glow = d < 48 ? (48 - d) * 3 : 0;
            g_picture[y * kWidth + x] = ((r + glow) << 16) | ((g + glow) << 8) | (b + glow / 2);
        }
    }
    // A frame around the picture shows where the 640x480 client area ends.
    for (int x = 0; x < kWidth; ++x) g_picture[x] = g_picture[(kHeight - 1) * kWidth + x] = 0xE0C060;
    for (int y = 0; y < kHeight; ++y) g_picture[y * kWidth] = g_picture[y * kWidth + kWidth - 1] = 0xE0C060;
    plat::ShowFrame(g_picture.data(), kWidth, kHeight);
}

LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            ++g_frame;
            DrawFrame();
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
            return 0;
        case WM_SYSCOMMAND:
            if (wParam == SC_CLOSE) {
                DestroyWindow(hWnd);
                return 0;
            }
            break;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

}  // namespace

int main() {
    HANDLE instance = CreateMutex(nullptr, FALSE, "Kelvarin");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance);
        return 0;
    }

    WNDCLASS wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "Kelvarin";
    RegisterClass(&wc);
    HWND wnd = CreateWindowEx(0, "Kelvarin", "Kelvarin", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              wc.hInstance, nullptr);
    if (!wnd) {
        MessageBox(nullptr, "The game window could not be opened.", "ERROR", MB_OK | MB_ICONERROR);
        CloseHandle(instance);
        return 1;
    }
    ShowWindow(wnd, SW_SHOW);
    DrawFrame();
    SetTimer(wnd, kFrameTimer, 33, nullptr);

    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    CloseHandle(instance);
    return static_cast<int>(msg.wParam);
}

// The one game window and the optional child windows.
#include <cstring>

#include "draw/ddinternal.h"

// Creates and destroys the main window and up to DD_MAX_CHILDWINDOWS child windows, each with a
// window class of its own. Both kinds are made by DD_InitWindow, which registers the class and
// creates the window. The main window must come first, because children take their parent and
// instance from the globals set with it. The class names are saved beside the handles so that
// DD_DestroyWindow can unregister them.
HWND DD_hwndGame = nullptr;
HINSTANCE DD_hInstance = nullptr;
HWND DD_hwndChild[DD_MAX_CHILDWINDOWS] = {};

namespace {

// Class names of the windows made here, so that destroying a window can unregister its
// class: the main window's and one for each child slot.
char g_szMainClass[256];
// Indexed by the same slot as DD_hwndChild.
char g_szChildClass[DD_MAX_CHILDWINDOWS][256];

const char kDefaultClassName[] = "[Quillfen Studio]";

// strncpy adds no end mark when src has 255 characters or more, so the last byte is set by hand.
// Longer names are cut the same way for registering and unregistering, so the two still match.
void CopyName(char* dst, const char* src) {
    std::strncpy(dst, src, 255);
    dst[255] = 0;
}

// The class name DD_InitWindow registers for a record.
void ClassNameOf(const DDAPI_WindowClass* pClass, char* out) {
    // A set flag with a null name still falls back to the default.
    if ((pClass->dwFlags & DDWC_CLASSNAME) && pClass->lpszClassName) {
        CopyName(out, pClass->lpszClassName);
    } else {
        CopyName(out, kDefaultClassName);
    }
}

}  // namespace

// With dwFlags zero, DD_InitWindow uses its own defaults, so a caller who changes a field must
// also set its DDWC_ bit. bFramed and lpszMenuName have no such bit and count at once.
DDAPI_WindowClass::DDAPI_WindowClass()
    : dwFlags(0),
      nStyle(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS),
      lpfnWndProc(DefWindowProc),
      hIcon(LoadIcon(nullptr, IDI_APPLICATION)),
      hCursor(LoadCursor(nullptr, IDC_ARROW)),
      hbrBackground(GetStockObject(BLACK_BRUSH)),
      lpszClassName(nullptr),
      bFramed(0),
      lpszMenuName(nullptr) {}

HWND DD_InitWindow(HINSTANCE hInstance, int nCmdShow, const DDAPI_WindowClass* pClass, DWORD dwStyle,
                   DWORD dwExStyle, HWND hWndParent, int x, int y, int nWidth, int nHeight) {
    if (nWidth < 0 || nHeight < 0 || !pClass) return nullptr;

    char szClass[256];
    ClassNameOf(pClass, szClass);

    WNDCLASS wc{};
    wc.style = (pClass->dwFlags & DDWC_STYLE) ? pClass->nStyle : (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    wc.lpfnWndProc = (pClass->dwFlags & DDWC_WNDPROC) && pClass->lpfnWndProc ? pClass->lpfnWndProc : DefWindowProc;
    wc.hInstance = hInstance;
    wc.hIcon = (pClass->dwFlags & DDWC_ICON) ? pClass->hIcon : LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = (pClass->dwFlags & DDWC_CURSOR) ? pClass->hCursor : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (pClass->dwFlags & DDWC_BACKGROUND) ? pClass->hbrBackground : GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = pClass->lpszMenuName;
    // The local buffer is enough, since RegisterClass keeps its own copy of the name.
    wc.lpszClassName = szClass;
    // Registration fails for a name this instance already has registered, so windows that exist
    // together need different class names; two records left at the default name cannot both
    // succeed.
    if (!RegisterClass(&wc)) return nullptr;

    HWND hWnd = CreateWindowEx(dwExStyle, szClass, szClass, dwStyle, x, y, nWidth, nHeight, hWndParent, nullptr,
                               hInstance, nullptr);
    if (!hWnd) {
        // Without this the name would stay taken and a later attempt would fail at registration.
        UnregisterClass(szClass, hInstance);
        DD_FAIL(nullptr, 100, "DirectDraw InitWindow - <INITWINDOW> Create window error.");
        return nullptr;
    }
    SetCursor(nullptr);
    ShowWindow(hWnd, nCmdShow);
    return hWnd;
}

HWND DD_InitMainWindow(HINSTANCE hInstance, int nCmdShow, const DDAPI_WindowClass* pClass, int nWidth,
                       int nHeight) {
    // Each run's log starts empty, even when an earlier run left it read-only.
    SetFileAttributes("ddapi.log", FILE_ATTRIBUTE_NORMAL);
    // Windows ignores case in file names, so this is the same file whose attributes were just
    // reset.
    DeleteFile("DDapi.log");

    if (DD_hInstance || DD_hwndGame) {
        DD_FAIL(nullptr, 180, "DirectDraw InitMainWindow - <INITWINDOW> Window has been created.");
        return nullptr;
    }
    DEBUG_Assert(nWidth > 0 && nHeight > 0);
    if (!pClass) return nullptr;

    RECT rc = {0, 0, nWidth, nHeight};
    DWORD dwStyle;
    if (pClass->bFramed) {
        dwStyle = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
        // The requested size is that of the client area, so the frame, and the menu bar if there
        // is one, is added around it. The corner turns negative: {-4, -23, 644, 484} for 640 x 480
        // would make a window of 648 x 507, which is why differences are passed on below.
        AdjustWindowRectEx(&rc, dwStyle, pClass->lpszMenuName != nullptr, 0);
    } else {
        dwStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    }

    HWND hWnd = DD_InitWindow(hInstance, nCmdShow, pClass, dwStyle, 0, nullptr, 0, 0, rc.right - rc.left,
                              rc.bottom - rc.top);
    if (!hWnd) {
        DD_FAIL(nullptr, 101, "DirectDraw InitMainWindow - <INITWINDOW> Create window error.");
        return nullptr;
    }
    ClassNameOf(pClass, g_szMainClass);
    // Assertion boxes hide this window while they are up.
    DEBUG_SetMainWindowFunc(DD_GetMainWindow);
    // Set only after creation succeeded, so messages sent to the window procedure during creation
    // still find both globals null.
    DD_hInstance = hInstance;
    DD_hwndGame = hWnd;
    ShowWindow(hWnd, nCmdShow);
    return hWnd;
}

HWND DD_InitChildWindow(int nCmdShow, const DDAPI_WindowClass* pClass, int x, int y, int nWidth, int nHeight) {
    if (!DD_hInstance || !DD_hwndGame) return nullptr;

    // The first free slot is taken, so slots emptied by DD_DestroyWindow are used again.
    int slot = 0;
    while (slot < DD_MAX_CHILDWINDOWS && DD_hwndChild[slot]) ++slot;
    if (slot == DD_MAX_CHILDWINDOWS) {
        DD_FAIL(nullptr, 102, "DirectDraw InitChildWindow - <INITCHILDWINDOW> Window list is full.");
        return nullptr;
    }

    RECT rc{};
    GetWindowRect(DD_hwndGame, &rc);
    // Each negative argument is replaced on its own by the main window's value, so position and
    // size can be defaulted separately.
    if (x < 0) x = rc.left;
    if (y < 0) y = rc.top;
    if (nWidth < 0) nWidth = rc.right - rc.left;
    if (nHeight < 0) nHeight = rc.bottom - rc.top;

    HWND hWnd = DD_InitWindow(DD_hInstance, nCmdShow, pClass, WS_CHILD | WS_CLIPSIBLINGS, 0, DD_hwndGame, x, y,
                              nWidth, nHeight);
    if (!hWnd) {
        DD_FAIL(nullptr, 103, "DirectDraw InitChildWindow - <INITWINDOW> Create window error.");
        return nullptr;
    }
    // The slot is claimed only after success; a failed creation leaves it free.
    DD_hwndChild[slot] = hWnd;
    ClassNameOf(pClass, g_szChildClass[slot]);
    return hWnd;
}

BOOL DD_DestroyWindow(HWND hWnd) {
    if (hWnd && hWnd == DD_hwndGame) {
        // Destroying the main window would take its children along, but their classes and slots
        // would remain. Each window goes before its class, because a class cannot be unregistered
        // while a window of it exists.
        for (int i = 0; i < DD_MAX_CHILDWINDOWS; ++i) {
            if (!DD_hwndChild[i]) continue;
            DestroyWindow(DD_hwndChild[i]);
            UnregisterClass(g_szChildClass[i], DD_hInstance);
            DD_hwndChild[i] = nullptr;
        }
        DestroyWindow(hWnd);
        UnregisterClass(g_szMainClass, DD_hInstance);
        // Cleared last, as the unregistering above needs the instance. With both globals null
        // DD_InitMainWindow can run again.
        DD_hInstance = nullptr;
        DD_hwndGame = nullptr;
        return 1;
    }
    // The test of hWnd keeps a null handle from matching an empty slot.
    for (int i = 0; hWnd && i < DD_MAX_CHILDWINDOWS; ++i) {
        if (DD_hwndChild[i] != hWnd) continue;
        DestroyWindow(hWnd);
        UnregisterClass(g_szChildClass[i], DD_hInstance);
        DD_hwndChild[i] = nullptr;
        return 1;
    }
    return 0;
}

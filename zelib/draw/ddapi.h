// The display layer: the one game window, graph mode and its shared state, the texts of
// DirectDraw failures, bitmap loading, and the whole-screen and raw-surface operations.
// Everything runs on the window thread. Results are 1 for success and 0 for failure
// unless a line says otherwise.
#pragma once

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/win.h"

class CDDSurface;
class CDDPalette;

// ================================================================ game window

// Bits of DDAPI_WindowClass::dwFlags: which fields the caller supplies.
#define DDWC_STYLE 0x01
#define DDWC_WNDPROC 0x02
#define DDWC_ICON 0x04
#define DDWC_CURSOR 0x08
#define DDWC_BACKGROUND 0x10
#define DDWC_CLASSNAME 0x20

// The caller's settings for one window class. A field whose flag bit is clear is
// ignored and the default is used; bFramed and lpszMenuName are always taken.
struct DDAPI_WindowClass {
    DDAPI_WindowClass();

    DWORD dwFlags;
    UINT nStyle;
    WNDPROC lpfnWndProc;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszClassName;  // also the window's title
    BOOL bFramed;          // overlapped window with caption and frame; 0 = bare popup
    LPCSTR lpszMenuName;
};

#define DD_MAX_CHILDWINDOWS 256

HWND DD_InitWindow(HINSTANCE hInstance, int nCmdShow, const DDAPI_WindowClass* pClass, DWORD dwStyle,
                   DWORD dwExStyle, HWND hWndParent, int x, int y, int nWidth, int nHeight);
HWND DD_InitMainWindow(HINSTANCE hInstance, int nCmdShow, const DDAPI_WindowClass* pClass, int nWidth,
                       int nHeight);
HWND DD_InitChildWindow(int nCmdShow, const DDAPI_WindowClass* pClass, int x, int y, int nWidth, int nHeight);
BOOL DD_DestroyWindow(HWND hWnd);

// ================================================================ graph mode and display state

// Posted to the game window when lost surfaces were restored: the screens must be
// drawn again from scratch.
#define WM_DD_SURFACELOST 9999

#define DD_MAX_SURFACES 1024
#define DD_MAX_PALETTES 16

// The driver choice of one graph start.
class CDDDriverInfo {
public:
    CDDDriverInfo();
    void SetName(const char* name);
    const char* GetName() const { return m_szDescription; }
    void SetGUID(const GUID* guid);
    GUID* GetGUID() { return &m_Guid; }

private:
    char m_szDescription[256];
    GUID m_Guid;
};

HWND DD_GetMainWindow();
HWND DD_SetMainWindow(HWND hWnd);
LPDIRECTDRAW7 DD_GetDirectDraw();
LPDIRECTDRAWSURFACE7 DD_GetFrontScreen();
LPDIRECTDRAWSURFACE7 DD_GetBackScreen();
LPDIRECTDRAWPALETTE DD_GetPalette();
void DD_GetGraphMode(int* pWidth, int* pHeight, int* pBpp);
BOOL DD_IfGraphInitialized();
BOOL DD_IsDoubleBuffer();
BOOL DD_IsWindowMode();
BOOL DD_SetPrimaryDriverOnly(BOOL bFlag);
BOOL DD_GetPrimaryDriverOnly();
void DD_SetDriverName(const char* name);
void DD_GetDriverName(char* buffer, int size);

BOOL DD_InitGraph(int nWidth, int nHeight, int nBpp, BOOL bWindowMode);
BOOL DD_InitGraphEx(int nWidth, int nHeight, int nBpp, BOOL bWindowMode);
BOOL DD_InitGraphDoubleBuffered(int nWidth, int nHeight, int nBpp, BOOL bWindowMode);
void DD_QuitGraph();
BOOL DD_CreatePrimaryPalette();
void DD_ReleaseAllObjects();
// Called by DD_ReleaseAllObjects once the surfaces are gone, for the layers above that keep
// lists of what drew on them (the widgets set it when the first widget is made); null for
// none.
void DD_SetReleaseAllHook(void (*pfnReleased)());
BOOL DD_EnumDriverLogCallback(GUID* lpGUID, LPSTR lpDriverDescription, LPSTR lpDriverName, LPVOID lpContext,
                                     HMONITOR hMonitor);
void DD_TestVideoMemory();
// 1 for 5-5-5 pixels, 0 for any other layout, -1 without a surface or on error.
int DD_If555(LPDIRECTDRAWSURFACE7 lpSurface);
// Restores every lost surface and reloads the pictures that came from files; 1 when
// the surfaces are usable again, so the caller may repeat what it was doing.
BOOL DD_RestoreLostSurfaces();

// ================================================================ failure texts and the log

// Appends the result's code and description to the message (which holds the failing
// site's prefix), writes the line to the debugger output and to "DDApi.log"; returns
// the error number (1 to 108), or -1 for a result not in the table.
int DD_ErrorText(HRESULT hr, char* message);
// Leaves graph mode and shows the start-up error box; always 0.
int DD_InitFail(HWND hWnd, int nStep, const char* message);
// The error box of a failed DirectX call written as an expression; 0.
int MD_TryFailed(const char* expression, HRESULT hr, const char* file, int line);

// ================================================================ bitmap loading

LPDIRECTDRAWSURFACE7 DDLoadBitmap(LPDIRECTDRAW7 lpDD, LPCSTR szBitmap, int dx, int dy, int* pMemory);
LPDIRECTDRAWSURFACE7 DDLoadBitmapEx(LPDIRECTDRAW7 lpDD, const BITMAPINFO* pInfo, const void* pBits, int dx, int dy,
                                    int* pMemory);
HRESULT DDReLoadBitmap(LPDIRECTDRAWSURFACE7 lpSurface, LPCSTR szBitmap);
HRESULT DDCopyBitmap(LPDIRECTDRAWSURFACE7 lpSurface, HBITMAP hBitmap, int x, int y, int dx, int dy);
LPDIRECTDRAWPALETTE DDLoadPalette(LPDIRECTDRAW7 lpDD, LPCSTR szBitmap);
DWORD DDColorMatch(LPDIRECTDRAWSURFACE7 lpSurface, COLORREF rgb);
HRESULT DDColorMatchKey(LPDIRECTDRAWSURFACE7 lpSurface, COLORREF rgb);
// Palette readers: copy at most min(nCount, colours in the file, 256) entries.
// DD_LoadPalFile returns 1, or 0 when the file cannot be opened or holds fewer entries.
BOOL DD_LoadPalFile(LPCSTR szName, PALETTEENTRY* pBuffer, int nCount);
void DD_LoadBitmapPalette(LPCSTR szName, PALETTEENTRY* pBuffer, int nCount);
// Library blit flags (bit 0 source key, bit 1 destination key, bit 4 wait) to Blt flags.
DWORD DD_BltFlags(DWORD dwFlags);

// ================================================================ screens and raw surfaces

BOOL DD_FlipScreen();
BOOL DD_UpdateScreen(const RECT* pArea);
BOOL DD_EraseFrontScreen(DWORD dwColor, const RECT* pRect);
BOOL DD_EraseBackScreen(DWORD dwColor, const RECT* pRect);
BOOL DD_EraseSurface(LPDIRECTDRAWSURFACE7 lpSurface, DWORD dwColor);
BOOL DD_LockBackScreen(DDSURFACEDESC2* pDesc);
void DD_UnlockBackScreen();
BOOL DD_LockFrontScreen(DDSURFACEDESC2* pDesc);
void DD_UnlockFrontScreen();
HDC DD_GetDCFrontScreen();
HDC DD_GetDCBackScreen();
void ReleaseDCFrontScreen(HDC hdc);
void ReleaseDCBackScreen(HDC hdc);
BOOL DD_BltSurface(LPDIRECTDRAWSURFACE7 lpDest, int x, int y, LPDIRECTDRAWSURFACE7 lpSrc, const RECT* pSrcRect,
                   DWORD dwFlags);
BOOL DD_BltSurfaceRect(LPDIRECTDRAWSURFACE7 lpDest, RECT destRect, LPDIRECTDRAWSURFACE7 lpSrc, RECT srcRect,
                       DWORD dwFlags);
BOOL DD_BltSurfaceBlend(LPDIRECTDRAWSURFACE7 lpDest, int x, int y, LPDIRECTDRAWSURFACE7 lpSrc, const RECT* pSrcRect,
                        DWORD dwKey);
BOOL DD_LockSurface(LPDIRECTDRAWSURFACE7 lpSurface, DDSURFACEDESC2* pDesc);
void DD_UnlockSurface(LPDIRECTDRAWSURFACE7 lpSurface);

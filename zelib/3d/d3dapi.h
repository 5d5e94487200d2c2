// The Direct3D graph mode: entering and leaving it on the game window, the chosen device and
// its Z buffer, the restore of lost screens, and the naming of Direct3D results for every
// module of the 3D engine. It fills the display globals of the 2D layer, so that surfaces,
// presents and restores of the 2D layer work in 3D mode too. Window thread only.
#pragma once

#include "platform/d3d.h"
#include "platform/ddraw.h"

extern LPDIRECT3D7 D3D_lpD3D;
extern LPDIRECT3DDEVICE7 D3D_lpDevice;
extern LPDIRECTDRAWSURFACE7 D3D_lpDDSZBuffer;
extern char D3D_strDeviceCaps[128];   // "HAL", or the chosen device's name up to its first blank
extern char D3D_strDeviceName[256];   // device asked for; empty: automatic choice
extern char D3D_strDriverName[256];   // DirectDraw driver asked for; empty: automatic choice
extern BOOL D3D_bZBuffer;             // whether the start-up wants a Z buffer

// The device choice handed to the device enumeration.
class CD3DDeviceInfo {
public:
    CD3DDeviceInfo();
    void SetName(const char* name);
    const char* GetName() const { return m_szName; }
    void SetGUID(const GUID* guid);
    void GetGUID(GUID* out) const;

private:
    char m_szName[256];
    GUID m_Guid;
};

// windowMode 1 windowed, anything else full screen; 1 on success, 0 after the failure box.
BOOL D3D_InitGraph(int nWidth, int nHeight, int nBpp, BOOL bZBuffer, BOOL bWindowMode);
// Leaves 3D mode, releasing only what exists.
void D3D_QuitGraph();
// The front and back screens and the Z buffer back after a loss; 0 when one stays lost.
BOOL D3D_RestoreSurfaces();

LPDIRECT3D7 D3D_GetD3D();
LPDIRECT3DDEVICE7 D3D_GetDevice();
LPDIRECTDRAWSURFACE7 D3D_GetZBuffer();

// At most 255 characters are kept.
void D3D_SetDriverName(const char* name);
void D3D_SetDeviceName(const char* name);
// Copy at most size - 1 characters and a terminator into the caller's buffer.
void D3D_GetDeviceCaps(char* buffer, int size);
void D3D_GetDriverName(char* buffer, int size);
void D3D_GetDeviceName(char* buffer, int size);

void D3D_SetViewport(D3DVIEWPORT7 viewport);
D3DVIEWPORT7 D3D_GetViewport();

// Start-up steps, each 1 or 0 (after its own failure box where it has one).
BOOL D3D_InitGraphMode();
BOOL D3D_InitZBuffer();
BOOL D3D_Init3DDevice();
void D3D_ReleaseZBuffer();
void D3D_ReleaseDevice();
void D3D_QuitGraphMode();

// Enumeration callbacks of the device and Z-buffer choice.
HRESULT D3D_EnumDeviceCallback(LPSTR description, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context);
HRESULT D3D_EnumZBufferCallback(LPDDPIXELFORMAT format, LPVOID context);

// Names the result in the debugger output and "DDApi.log", replaces text (a buffer of at
// least 256 bytes) with the result's error string and the DirectDraw naming of it, and
// returns the DirectDraw error number.
int D3D_LogError(HRESULT result, char* text);
// The number and name of a Direct3D result as D3D_LogError writes them ("<3D ...>"); -1 and
// the unknown-error name for a result outside the table.
int D3D_ErrorNumber(HRESULT result, const char** name);
// The error box of a failed checked call: the call's text, the result's description, the
// source file and line. Returns the result.
HRESULT D3D_TryFailed(const char* callText, HRESULT result, const char* file, int line);

// A checked device call: reported with its own text when it fails.
#define D3D_TRY(call)                                                            \
    do {                                                                         \
        HRESULT d3dTryResult_ = (call);                                          \
        if (FAILED(d3dTryResult_)) D3D_TryFailed(#call, d3dTryResult_, __FILE__, __LINE__); \
    } while (0)

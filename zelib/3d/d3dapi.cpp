// Entering and leaving the Direct3D graph mode.
#include "3d/d3dapi.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "3d/d3dstate.h"
#include "3d/d3dtexture.h"
#include "3d/m3dscript.h"
#include "3d/mscript.h"
#include "draw/ddfade.h"
#include "draw/ddinternal.h"

#ifndef DDSDM_STANDARDVGAMODE
// Supplies the SetDisplayMode flag when the DirectDraw header does not define it.
#define DDSDM_STANDARDVGAMODE 0x00000001
#endif

// These three hold owned COM references, and null means the object does not exist. The release
// code relies on that, so a failed creation call sets its pointer back to null.
LPDIRECT3D7 D3D_lpD3D = nullptr;
LPDIRECT3DDEVICE7 D3D_lpDevice = nullptr;
LPDIRECTDRAWSURFACE7 D3D_lpDDSZBuffer = nullptr;
// Filled by the device enumeration with a short kind such as "HAL", and emptied by D3D_QuitGraph.
char D3D_strDeviceCaps[128] = "";
char D3D_strDeviceName[256] = "";
char D3D_strDriverName[256] = "";
// Overwritten by each D3D_InitGraph call that gets past its first checks; D3D_InitZBuffer reads it
// to decide whether a depth buffer is made.
BOOL D3D_bZBuffer = 1;

namespace {

// Composed texts are cut to 255 characters.
constexpr int kTextSize = 256;

// Names the result behind the step's prefix, then leaves graph mode through the start-up
// failure box; always 0.
BOOL Fail(int step, const char* prefix, HRESULT hr) {
    // D3D_LogError works on this buffer in place, so it must be writable and larger than the
    // prefix.
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%s", prefix);
    D3D_LogError(hr, text);
    return DD_InitFail(DD_hwndGame, step, text);
}

// A start-up step that makes no DirectX call of its own (its inner call has already shown
// the box naming the cause): the box names the step, not a result it never had.
BOOL FailStep(int step, const char* text) { return DD_InitFail(DD_hwndGame, step, text); }

// A failed viewport call while 3D mode runs: named in the log; graph mode stays on and the
// device keeps the viewport it had.
void ReportViewport(const char* prefix, HRESULT hr) {
    char text[kTextSize];
    std::snprintf(text, sizeof text, "%s", prefix);
    DEBUG_OutputFileLine(__FILE__, __LINE__);
    D3D_LogError(hr, text);
}

// Cuts a long value to size - 1 characters and terminates it. A null buffer or a size of 0 or less
// does nothing.
void CopyOut(char* buffer, int size, const char* value) {
    if (buffer == nullptr || size <= 0) return;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", value);
}

// The fixed 256 is the size of the driver and device name arrays; the 128-byte D3D_strDeviceCaps
// must not be passed here. A null name is stored as an empty one.
void CopyIn(char* global, const char* name) { std::snprintf(global, 256, "%s", name ? name : ""); }

// Chooses the device as the enumeration callback decides; the enumeration's result.
HRESULT ChooseDevice(CD3DDeviceInfo* info) {
    // The Z-buffer step and the device step both choose through here, so the depth format is
    // looked up for a device picked by the same rule as the one created later.
    char name[256];
    D3D_GetDeviceName(name, sizeof name);
    info->SetName(name);
    return D3D_lpD3D->EnumDevices(D3D_EnumDeviceCallback, info);
}

}  // namespace

// ---------------------------------------------------------------- device record

CD3DDeviceInfo::CD3DDeviceInfo() : m_Guid{} { std::strcpy(m_szName, "Auto Detect"); }

// Null becomes the empty name, which D3D_EnumDeviceCallback treats like "Auto Detect".
void CD3DDeviceInfo::SetName(const char* name) { std::snprintf(m_szName, sizeof m_szName, "%s", name ? name : ""); }

// A null pointer leaves the earlier GUID in place.
void CD3DDeviceInfo::SetGUID(const GUID* guid) {
    if (guid) std::memcpy(&m_Guid, guid, sizeof m_Guid);
}

void CD3DDeviceInfo::GetGUID(GUID* out) const {
    if (out) std::memcpy(out, &m_Guid, sizeof m_Guid);
}

// ---------------------------------------------------------------- accessors

LPDIRECT3D7 D3D_GetD3D() { return D3D_lpD3D; }
// Hands out the global pointer without AddRef: a caller must not release it or keep it past
// D3D_ReleaseDevice. The other two getters work the same way.
LPDIRECT3DDEVICE7 D3D_GetDevice() { return D3D_lpDevice; }
LPDIRECTDRAWSURFACE7 D3D_GetZBuffer() { return D3D_lpDDSZBuffer; }

// The driver and device names are read while graph mode starts and cleared by D3D_QuitGraph, so
// they have to be set again before each new start.
void D3D_SetDriverName(const char* name) { CopyIn(D3D_strDriverName, name); }
void D3D_SetDeviceName(const char* name) { CopyIn(D3D_strDeviceName, name); }
void D3D_GetDeviceCaps(char* buffer, int size) { CopyOut(buffer, size, D3D_strDeviceCaps); }
void D3D_GetDriverName(char* buffer, int size) { CopyOut(buffer, size, D3D_strDriverName); }
void D3D_GetDeviceName(char* buffer, int size) { CopyOut(buffer, size, D3D_strDeviceName); }

void D3D_SetViewport(D3DVIEWPORT7 viewport) {
    DEBUG_Assert(D3D_lpDevice != NULL);
    if (!D3D_lpDevice) return;
    HRESULT hr = D3D_lpDevice->SetViewport(&viewport);
    if (hr != D3D_OK) ReportViewport("Direct3D Device Set Viewport - ", hr);
}

// Without a device, or when the call fails, the result is all zeros, so a width of 0 tells the
// caller that there is no usable viewport.
D3DVIEWPORT7 D3D_GetViewport() {
    D3DVIEWPORT7 viewport{};
    DEBUG_Assert(D3D_lpDevice != NULL);
    if (!D3D_lpDevice) return viewport;
    HRESULT hr = D3D_lpDevice->GetViewport(&viewport);
    if (hr != D3D_OK) {
        ReportViewport("Direct3D Device Get Viewport - ", hr);
        return D3DVIEWPORT7{};
    }
    return viewport;
}

// ---------------------------------------------------------------- device and Z-buffer choice

HRESULT D3D_EnumDeviceCallback(LPSTR description, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context) {
    // Called once per device until it returns D3DENUMRET_CANCEL; the context is the record
    // ChooseDevice passed in, and the chosen GUID is left there.
    auto* info = static_cast<CD3DDeviceInfo*>(context);
    if (!info || !desc) return D3DENUMRET_OK;
    const char* deviceName = name ? name : "";
    char full[256];
    // The description and the name together form the text a wanted name has to equal: "Card" and
    // "Direct3D HAL" give "Card (Direct3D HAL)".
    std::snprintf(full, sizeof full, "%s (%s)", description ? description : "", deviceName);
    OutputDebugStringA("Found Display Device : ");
    OutputDebugStringA(full);
    OutputDebugStringA("\n");

    const char* wanted = info->GetName();
    const bool automatic = wanted[0] == 0 || std::strcmp(wanted, "Auto Detect") == 0;
    // The automatic choice takes the first device with exactly this name and stops the
    // enumeration.
    if (automatic && std::strcmp(deviceName, "Direct3D HAL") == 0) {
        OutputDebugStringA("Choose Display Device : ");
        OutputDebugStringA(full);
        OutputDebugStringA("\n");
        info->SetGUID(&desc->deviceGUID);
        std::strcpy(D3D_strDeviceCaps, "HAL");
        return D3DENUMRET_CANCEL;
    }
    // Without a match the device listed last stays chosen.
    info->SetGUID(&desc->deviceGUID);
    // In automatic mode the comparison normally fails and the enumeration goes on, so a later HAL
    // device can still replace the GUID stored above.
    if (std::strcmp(wanted, full) != 0) return D3DENUMRET_OK;
    OutputDebugStringA("Choose Display Device : ");
    OutputDebugStringA(full);
    OutputDebugStringA("\n");
    std::snprintf(D3D_strDeviceCaps, sizeof D3D_strDeviceCaps, "%s", deviceName);
    // Keeps only the first word of the device name, so "RGB Emulation" becomes "RGB".
    if (char* blank = std::strchr(D3D_strDeviceCaps, ' ')) *blank = 0;
    return D3DENUMRET_CANCEL;
}

HRESULT D3D_EnumZBufferCallback(LPDDPIXELFORMAT format, LPVOID context) {
    auto* chosen = static_cast<DDPIXELFORMAT*>(context);
    // The flags must equal DDPF_ZBUFFER exactly, so formats that also carry a stencil flag are
    // passed over.
    if (!format || !chosen || format->dwFlags != DDPF_ZBUFFER) return D3DENUMRET_OK;
    *chosen = *format;
    // A 16-bit format ends the search. Otherwise each accepted format replaces the one before:
    // with depths 24 and 32 listed and no 16, the 32-bit one stays.
    return format->dwZBufferBitDepth == 16 ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

// ---------------------------------------------------------------- start-up steps

BOOL D3D_InitGraphMode() {
    // Needs DD_lpDD, the graph size and depth, and the window flag to be set already. It makes the
    // front and back surfaces that the Z-buffer and device steps build on.
    HRESULT hr;
    if (DD_bWindowMode != 1) {
        // For 320 x 200 at 8 bits the flag asks for the standard VGA mode 13h instead of Mode X.
        const DWORD flags = DD_nGraphWidth == 320 && DD_nGraphHeight == 200 && DD_nGraphBpp == 8 ? DDSDM_STANDARDVGAMODE : 0;
        hr = DD_lpDD->SetDisplayMode(DD_nGraphWidth, DD_nGraphHeight, DD_nGraphBpp, 0, flags);
        if (hr != DD_OK) {
            // Above 8 bits this path shows no box of its own; the caller's step 210 reports the
            // failure. The cooperative level goes back to normal before the object is released,
            // and the pointer is cleared so that later code does not use it.
            if (DD_nGraphBpp > 8) {
                DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_NORMAL);
                DD_lpDD->Release();
                DD_lpDD = nullptr;
                return 0;
            }
            char text[kTextSize];
            std::snprintf(text, sizeof text, "Set Display Mode - ");
            D3D_LogError(hr, text);
            char tail[64];
            std::snprintf(tail, sizeof tail, " : %d X %d X %d", DD_nGraphWidth, DD_nGraphHeight, DD_nGraphBpp);
            // The limit is the room left in the buffer minus the terminator. The finished text
            // ends with the mode, such as " : 320 X 200 X 8".
            std::strncat(text, tail, sizeof text - std::strlen(text) - 1);
            return DD_InitFail(DD_hwndGame, 211, text);
        }
    }
    DD_TestVideoMemory();
    if (DD_bWindowMode == 1) {
        DDSURFACEDESC2 ddsd{};
        ddsd.dwSize = sizeof ddsd;
        ddsd.dwFlags = DDSD_CAPS;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        hr = DD_lpDD->CreateSurface(&ddsd, &DD_lpDDSFront, nullptr);
        if (hr != DD_OK) return Fail(212, "Create Primary Surface - ", hr);
        // In window mode the primary surface is the whole desktop, so a clipper tied to the game
        // window keeps blits inside its visible area.
        LPDIRECTDRAWCLIPPER clipper = nullptr;
        hr = DD_lpDD->CreateClipper(0, &clipper, nullptr);
        if (hr != DD_OK) return Fail(213, "Create Clipper - ", hr);
        hr = clipper->SetHWnd(0, DD_hwndGame);
        if (hr != DD_OK) {
            clipper->Release();
            return Fail(214, "Associate Clipper with Widnow - ", hr);
        }
        hr = DD_lpDDSFront->SetClipper(clipper);
        // The surface holds its own reference once SetClipper succeeds, so the local one is
        // dropped before the result is tested and neither outcome leaks it.
        clipper->Release();
        if (hr != DD_OK) return Fail(215, "Attach the Clipper to Surface Widnow - ", hr);

        // A windowed primary surface cannot flip, so the back buffer is a separate off-screen
        // surface. DDSCAPS_3DDEVICE lets the device render into it.
        DDSURFACEDESC2 back{};
        back.dwSize = sizeof back;
        back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        back.dwWidth = DD_nGraphWidth;
        back.dwHeight = DD_nGraphHeight;
        hr = DD_lpDD->CreateSurface(&back, &DD_lpDDSBack, nullptr);
        if (hr != DD_OK) return Fail(216, "Create Secondary Surface - ", hr);
    } else {
        DDSURFACEDESC2 ddsd{};
        ddsd.dwSize = sizeof ddsd;
        ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // In full screen a single call makes the front surface and one back buffer as a flip
        // chain; the back buffer is then fetched from the chain.
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        ddsd.dwBackBufferCount = 1;
        hr = DD_lpDD->CreateSurface(&ddsd, &DD_lpDDSFront, nullptr);
        if (hr != DD_OK) return Fail(217, "Create Primary Surface - ", hr);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        hr = DD_lpDDSFront->GetAttachedSurface(&caps, &DD_lpDDSBack);
        if (hr != DD_OK) return Fail(218, "Create Secondary Surface - ", hr);
    }
    DD_TestVideoMemory();
    DD_bDoubleBuffer = 1;
    // The 2D layer's pixel work follows the back buffer's layout in 3D mode too.
    DD_bIs555 = DD_If555(DD_lpDDSBack);
    return 1;
}

// Runs before D3D_Init3DDevice during start-up, because Direct3D 7 takes up the depth buffer
// attached to the render target when the device is created. Returning 1 does not promise a buffer:
// it is also the result when none is needed or wanted.
BOOL D3D_InitZBuffer() {
    HRESULT hr;
    if (D3D_lpDevice) {
        // Only an existing device can be asked this. One that removes hidden surfaces without a
        // Z-buffer needs none.
        D3DDEVICEDESC7 desc{};
        if (D3D_lpDevice->GetCaps(&desc) == D3D_OK && (desc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR))
            return 1;
    }
    if (!D3D_bZBuffer) return 1;

    CD3DDeviceInfo device;
    hr = ChooseDevice(&device);
    if (hr != D3D_OK) return Fail(219, "Enum 3D Devices - ", hr);
    GUID guid;
    device.GetGUID(&guid);
    // Starts zeroed, so dwSize stays 0 when the callback accepts no format, and the assertion
    // below catches that.
    DDPIXELFORMAT ddpfZBuffer{};
    D3D_lpD3D->EnumZBufferFormats(guid, D3D_EnumZBufferCallback, &ddpfZBuffer);
    DEBUG_Assert(sizeof(DDPIXELFORMAT) == ddpfZBuffer.dwSize);

    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    ddsd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    // A HAL device gets its depth buffer in video memory; software rasterisers need theirs in
    // system memory.
    ddsd.ddsCaps.dwCaps |= IsEqualGUID(guid, IID_IDirect3DHALDevice) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    // The depth buffer takes the size of the back buffer it is attached to.
    ddsd.dwWidth = DD_nGraphWidth;
    ddsd.dwHeight = DD_nGraphHeight;
    ddsd.ddpfPixelFormat = ddpfZBuffer;
    hr = DD_lpDD->CreateSurface(&ddsd, &D3D_lpDDSZBuffer, nullptr);
    if (hr != DD_OK) {
        D3D_lpDDSZBuffer = nullptr;
        return Fail(234, "Create Z Buffer - ", hr);
    }
    hr = DD_lpDDSBack->AddAttachedSurface(D3D_lpDDSZBuffer);
    if (hr != DD_OK) return Fail(235, "Attach Z Buffer - ", hr);
    // A device that already exists has to be given its render target again before it uses the
    // newly attached buffer.
    if (D3D_lpDevice) {
        hr = D3D_lpDevice->SetRenderTarget(DD_lpDDSBack, 0);
        if (hr != D3D_OK) return Fail(236, "SetRenderTarget - failed after attaching zbuffer - ", hr);
    }
    return 1;
}

// Expects D3D_lpD3D and the back buffer to exist, with any Z-buffer already attached.
BOOL D3D_Init3DDevice() {
    HRESULT hr;
    if (DD_nGraphBpp == 8 && DD_lpDDPal) {
        DD_lpDDSFront->SetPalette(DD_lpDDPal);
        DD_lpDDSBack->SetPalette(DD_lpDDPal);
    }
    CD3DDeviceInfo device;
    hr = ChooseDevice(&device);
    if (hr != D3D_OK) return Fail(226, "Init 3D Device - ", hr);
    GUID guid;
    device.GetGUID(&guid);
    hr = D3D_lpD3D->CreateDevice(guid, DD_lpDDSBack, &D3D_lpDevice);
    if (hr != D3D_OK) {
        D3D_lpDevice = nullptr;
        return Fail(228, "D3D Create Device - ", hr);
    }
    // Covers the whole back buffer with the full depth range from 0 to 1.
    D3DVIEWPORT7 viewport = {0, 0, static_cast<DWORD>(DD_nGraphWidth), static_cast<DWORD>(DD_nGraphHeight), 0.f, 1.f};
    hr = D3D_lpDevice->SetViewport(&viewport);
    if (hr != D3D_OK) return Fail(230, "Direct3D Device Set Viewport - ", hr);
    return 1;
}

// ---------------------------------------------------------------- start-up

BOOL D3D_InitGraph(int nWidth, int nHeight, int nBpp, BOOL bZBuffer, BOOL bWindowMode) {
    // Returns 1 only when each step succeeded. The order matters: DirectDraw, desktop mode,
    // cooperative level, surfaces, Direct3D object, Z-buffer, device, palette.
    if (!DD_hwndGame)
        return DD_FAIL(DD_hwndGame, 201, "InitGraph 3D - <INITGRAPH> Cannot initialize graph before window created.");
    if (DD_bGraphInitialized) {
        // The start-up failure box would leave the graph mode that runs: only the box.
        DEBUG_OutputFileLine(__FILE__, __LINE__);
        ShowWindow(DD_hwndGame, SW_HIDE);
        MessageBox(DD_hwndGame, "DirectDraw init FAILED (202): InitGraph 3D - <INITGRAPH> Cannot initialize graph mode twice.",
                   "DirectX ERROR", MB_OK);
        ShowWindow(DD_hwndGame, SW_SHOW);
        return 0;
    }

    // What a failed start left behind goes now: the new start makes all of it again.
    D3D_ReleaseZBuffer();
    D3D_ReleaseDevice();
    if (D3D_lpD3D) {
        D3D_lpD3D->Release();
        D3D_lpD3D = nullptr;
    }
    D3D_ForgetCurrentTexture();
    // The counters are the current frame's: a new device has drawn none yet.
    D3D_Statistics = {};

    // Step 3: the driver and DirectDraw.
    DD_bWindowMode = bWindowMode == 1 ? 1 : 0;
    // Stored early because D3D_InitZBuffer reads the global, not the argument.
    D3D_bZBuffer = bZBuffer;
    CDDDriverInfo driver;
    char name[128];
    D3D_GetDriverName(name, sizeof name);
    driver.SetName(name);
    if (!DD_bPrimaryDriverOnly) {
        DirectDrawEnumerateExA(DD_EnumDriverLogCallback, &driver, DDENUM_NONDISPLAYDEVICES);
    } else {
        GUID zero{};
        driver.SetGUID(&zero);
    }
    HRESULT hr =
        DirectDrawCreateEx(driver.GetGUID(), reinterpret_cast<void**>(&DD_lpDD), IID_IDirectDraw7, nullptr);
    if (hr != DD_OK) {
        DD_lpDD = nullptr;
        char prefix[kTextSize];
        std::snprintf(prefix, sizeof prefix, "Create direct Draw error using this driver : <%s> - ", driver.GetName());
        return Fail(203, prefix, hr);
    }

    // Step 4: the desktop mode.
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    // The desktop mode has to be read before D3D_InitGraphMode changes it, since D3D_QuitGraphMode
    // sets these values again.
    hr = DD_lpDD->GetDisplayMode(&ddsd);
    if (hr != DD_OK) return Fail(208, "DirectDraw Get Display Mode - ", hr);
    DD_nDesktopWidth = ddsd.dwWidth;
    DD_nDesktopHeight = ddsd.dwHeight;
    DD_nDesktopBpp = ddsd.ddpfPixelFormat.dwRGBBitCount;
    DD_nGraphWidth = nWidth;
    DD_nGraphHeight = nHeight;

    // Step 5: the cooperative level.
    if (DD_bWindowMode == 1) {
        // A window shares the desktop's colour depth, so nBpp is ignored here.
        DD_nGraphBpp = DD_nDesktopBpp;
        DD_bModeChanged = 0;
        // DDSCL_FPUSETUP lets Direct3D keep the FPU in single precision, so double arithmetic on
        // this thread can lose digits.
        hr = DD_lpDD->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FPUSETUP);
    } else {
        DD_nGraphBpp = nBpp;
        // Set before the mode really changes, so D3D_QuitGraphMode also restores the desktop after
        // a start that stopped halfway.
        DD_bModeChanged = 1;
        hr = DD_lpDD->SetCooperativeLevel(
            DD_hwndGame, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP);
    }
    if (hr != DD_OK) return Fail(209, "Set Cooperative Level - ", hr);

    // Steps 6 to 10; 6, 8 and 9 show their own box first when they fail.
    if (!D3D_InitGraphMode()) return FailStep(210, "Initialize graph mode.");
    // Both following steps enumerate devices through D3D_lpD3D, so it must exist before them.
    hr = DD_lpDD->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&D3D_lpD3D));
    if (hr != DD_OK) {
        D3D_lpD3D = nullptr;
        return Fail(207, "DirectDraw Create D3D - ", hr);
    }
    if (!D3D_InitZBuffer()) return FailStep(211, "Initialize ZBuffer.");
    if (!D3D_Init3DDevice()) return FailStep(223, "Initialize 3D devices.");
    if (!DD_CreatePrimaryPalette()) return FailStep(222, "Initialize other devices.");

    // Step 11.
    D3D_InitStateBlocks();
    // Set only after the steps that can fail, so a failed start does not block the next attempt
    // with the "twice" box.
    DD_bGraphInitialized = 1;
    // The same keyword table drives the removal in D3D_QuitGraph, which keeps both sides in step.
    for (const SCRIPT_Keyword& keyword : SCRIPT_Keywords) MSC_AddAction(keyword.szName, keyword.lpHandler);
    DDPIXELFORMAT format{};
    ChooseTexture(D3D_lpDevice, 16, &format);
    DD_FadeSaveGama();
    return 1;
}

// ---------------------------------------------------------------- shutdown

void D3D_ReleaseZBuffer() {
    // Must run while the back buffer still exists, so that the attachment can be undone before the
    // reference is released. With no Z-buffer it does nothing, so it can be called repeatedly.
    if (!D3D_lpDDSZBuffer) return;
    if (DD_lpDDSBack) DD_lpDDSBack->DeleteAttachedSurface(0, D3D_lpDDSZBuffer);
    D3D_lpDDSZBuffer->Release();
    D3D_lpDDSZBuffer = nullptr;
}

void D3D_ReleaseDevice() {
    if (D3D_lpDevice) D3D_lpDevice->Release();
    D3D_lpDevice = nullptr;
}

// Undoes the display mode, palette, clipper and screens but keeps the DirectDraw object, which
// D3D_QuitGraph releases later. Without that object it does nothing.
void D3D_QuitGraphMode() {
    if (!DD_lpDD) return;
    DD_lpDD->RestoreDisplayMode();
    if (DD_bModeChanged == 1) {
        char text[kTextSize];
        // Failures here are only logged, so the rest of the shutdown still runs. The mode is set
        // back before exclusive access is given up below.
        HRESULT hr = DD_lpDD->SetDisplayMode(DD_nDesktopWidth, DD_nDesktopHeight, DD_nDesktopBpp, 0, 0);
        if (hr != DD_OK) {
            std::strcpy(text, "DirectDraw QuitGraphMode(1) - ");
            D3D_LogError(hr, text);
        }
        hr = DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_NORMAL);
        if (hr != DD_OK) {
            std::strcpy(text, "DirectDraw QuitGraphMode(2) - ");
            D3D_LogError(hr, text);
        }
        // Cleared so that a second call does not set the desktop mode again.
        DD_bModeChanged = 0;
    }
    if (DD_lpDDPal) {
        DD_lpDDPal->Release();
        DD_lpDDPal = nullptr;
    }
    if (DD_lpDDSFront) {
        LPDIRECTDRAWCLIPPER clipper = nullptr;
        // GetClipper hands out a reference of its own.
        if (DD_lpDDSFront->GetClipper(&clipper) == DD_OK && clipper) {
            // Detaching drops the surface's own reference, and the Release below returns the one
            // GetClipper added.
            DD_lpDDSFront->SetClipper(nullptr);
            clipper->Release();
        }
    }
    DD_ReleaseScreens();
    DD_bDoubleBuffer = 0;
}

// Takes things down in reverse dependency order: objects, Z-buffer and device while the surfaces
// exist, then the surfaces, and last the Direct3D and DirectDraw objects.
void D3D_QuitGraph() {
    DD_ReleaseAllObjects();
    D3D_ReleaseZBuffer();
    D3D_ReleaseDevice();
    D3D_QuitGraphMode();
    if (D3D_lpD3D) {
        // Release returns the number of references left; anything above 0 means other code still
        // holds the object. It is only reported, and the pointer is cleared either way.
        if (D3D_lpD3D->Release() > 0) {
            DEBUG_OutputFileLine(__FILE__, __LINE__);
            OutputDebugStringA("QuitGraph - <QUITGRAPH> Direct3D Draw object is still referenced!\n");
        }
        D3D_lpD3D = nullptr;
    }
    if (DD_lpDD) {
        DD_bModeChanged = 0;
        DD_lpDD->Release();
        DD_lpDD = nullptr;
    }
    D3D_strDriverName[0] = 0;
    // With an empty device name the next start chooses automatically, unless D3D_SetDeviceName is
    // called first.
    D3D_strDeviceName[0] = 0;
    D3D_strDeviceCaps[0] = 0;
    DD_bGraphInitialized = 0;
    DD_bDoubleBuffer = 0;
    DD_ForgetScreenLocks();
    D3D_ForgetStateBlocks();
    D3D_ForgetCurrentTexture();
    for (const SCRIPT_Keyword& keyword : SCRIPT_Keywords) MSC_DelAction(keyword.szName);
}

// ---------------------------------------------------------------- lost surfaces

BOOL D3D_RestoreSurfaces() {
    // The front surface comes first: in full screen, restoring it also restores the back buffer of
    // its flip chain.
    if (DD_lpDDSFront && DD_lpDDSFront->IsLost() == DDERR_SURFACELOST) {
        HRESULT hResult = DD_lpDDSFront->Restore();
        DEBUG_Assert(hResult == DD_OK);
        if (hResult != DD_OK) {
            DEBUG_AppendText("ddapi.log", "Restore 1 error!\n");
            return 0;
        }
        // Restore brings back the memory but not the picture, so both screens are erased.
        DD_EraseBackScreen(0, nullptr);
        DD_EraseFrontScreen(0, nullptr);
    }
    for (LPDIRECTDRAWSURFACE7 surface : {DD_lpDDSBack, D3D_lpDDSZBuffer}) {
        // A surface that does not exist, such as an unused Z-buffer, or one that is not lost is
        // skipped.
        if (!surface || surface->IsLost() != DDERR_SURFACELOST) continue;
        if (surface->Restore() != DD_OK) {
            DEBUG_AppendText("ddapi.log", "Restore 1 error!\n");
            return 0;
        }
    }
    // Also the result when nothing was lost; 0 means a surface could not be restored.
    return 1;
}

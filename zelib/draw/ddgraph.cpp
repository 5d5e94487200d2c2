// Graph mode: the DirectDraw object, the front and back buffers, the registries of
// surfaces and palettes, and the recovery of lost surfaces.
#include <cstdio>
#include <cstring>

#include "draw/ddhold.h"
#include "draw/ddinternal.h"
#include "draw/ddpalette.h"
#include "draw/ddsurface.h"

// Null means that the object does not exist. The routines below test these pointers before use, so
// each release also sets its pointer back to null.
LPDIRECTDRAW7 DD_lpDD = nullptr;
LPDIRECTDRAWSURFACE7 DD_lpDDSFront = nullptr;
LPDIRECTDRAWSURFACE7 DD_lpDDSBack = nullptr;
LPDIRECTDRAWPALETTE DD_lpDDPal = nullptr;

BOOL DD_bGraphInitialized = 0;
BOOL DD_bDoubleBuffer = 0;
BOOL DD_bWindowMode = 0;
BOOL DD_bPrimaryDriverOnly = 0;
char DD_strDriverName[256] = "";
// The mode found by CreateDirectDraw before any change; DD_QuitGraph goes back to it.
int DD_nDesktopWidth = 0, DD_nDesktopHeight = 0, DD_nDesktopBpp = 0;
int DD_nGraphWidth = 0, DD_nGraphHeight = 0, DD_nGraphBpp = 0;
// Set only after SetDisplayMode has succeeded, and cleared by DD_QuitGraph. It decides whether the
// desktop mode is set explicitly on leaving.
BOOL DD_bModeChanged = 0;
int DD_bIs555 = 0;

// Slots may be empty anywhere in the table, so every loop over it here runs to DD_MAX_SURFACES and
// skips null entries instead of stopping at the counter.
CDDSurface* DD_SurfaceTable[DD_MAX_SURFACES] = {};
int DD_nSurfaceCounter = 0;
int DD_nSurfacePeak = 0;
CDDPalette* DD_PaletteTable[DD_MAX_PALETTES] = {};
int DD_nPaletteCounter = 0;

CContainer<CDDSurface*, 256> g_DDSurfaceList;

D3DTextureFormat D3D_TextureFormat = {};
D3DTextureFormat D3D_AlphaTextureFormat = {};
LPDIRECTDRAWSURFACE7 D3D_lpCurrentTexture = nullptr;

// ---------------------------------------------------------------- driver record

CDDDriverInfo::CDDDriverInfo() : m_Guid{} { std::strcpy(m_szDescription, "Auto Detect"); }

// Too long a name is cut to the field and still terminated; null gives an empty name.
void CDDDriverInfo::SetName(const char* name) {
    std::snprintf(m_szDescription, sizeof m_szDescription, "%s", name ? name : "");
}

// Null leaves the GUID that is already there.
void CDDDriverInfo::SetGUID(const GUID* guid) {
    if (guid) std::memcpy(&m_Guid, guid, sizeof m_Guid);
}

// Returning 1 asks DirectDraw to go on, so the callback runs for each device and the record ends
// with the name of the last one. A device reported without a GUID changes the name but keeps the
// earlier GUID.
BOOL DD_EnumDriverLogCallback(GUID* lpGUID, LPSTR lpDriverDescription, LPSTR lpDriverName, LPVOID lpContext,
                                     HMONITOR) {
    auto* info = static_cast<CDDDriverInfo*>(lpContext);
    if (!info) return 1;
    if (lpGUID) info->SetGUID(lpGUID);
    char name[256];
    std::snprintf(name, sizeof name, "%s (%s)", lpDriverDescription ? lpDriverDescription : "",
                  lpDriverName ? lpDriverName : "");
    OutputDebugString("Create Direct Draw using Driver : ");
    OutputDebugString(name);
    OutputDebugString("\n");
    info->SetName(name);
    return 1;
}

// ---------------------------------------------------------------- accessors

HWND DD_GetMainWindow() { return DD_hwndGame; }
// Needed before any graph start: CreateDirectDraw refuses to go on without a window.
HWND DD_SetMainWindow(HWND hWnd) { return DD_hwndGame = hWnd; }
LPDIRECTDRAW7 DD_GetDirectDraw() { return DD_lpDD; }
LPDIRECTDRAWSURFACE7 DD_GetFrontScreen() { return DD_lpDDSFront; }
LPDIRECTDRAWSURFACE7 DD_GetBackScreen() { return DD_lpDDSBack; }
LPDIRECTDRAWPALETTE DD_GetPalette() { return DD_lpDDPal; }

// Each pointer may be null when the caller does not need that value. In a window the depth is that
// of the desktop, not the one asked for.
void DD_GetGraphMode(int* pWidth, int* pHeight, int* pBpp) {
    if (pWidth) *pWidth = DD_nGraphWidth;
    if (pHeight) *pHeight = DD_nGraphHeight;
    if (pBpp) *pBpp = DD_nGraphBpp;
}

BOOL DD_IfGraphInitialized() { return DD_bGraphInitialized; }
BOOL DD_IsDoubleBuffer() { return DD_bDoubleBuffer; }
BOOL DD_IsWindowMode() { return DD_bWindowMode; }
// Read while the DirectDraw object is being created, so a change takes effect at the next graph
// start.
BOOL DD_SetPrimaryDriverOnly(BOOL bFlag) { return DD_bPrimaryDriverOnly = bFlag; }
BOOL DD_GetPrimaryDriverOnly() { return DD_bPrimaryDriverOnly; }

// Keeps up to 255 characters, of which CreateDirectDraw takes the first 127.
void DD_SetDriverName(const char* name) {
    std::snprintf(DD_strDriverName, sizeof DD_strDriverName, "%s", name ? name : "");
}

void DD_GetDriverName(char* buffer, int size) {
    DEBUG_Assert(size >= (int)strlen(DD_strDriverName));
    if (!buffer || size <= 0) return;
    std::snprintf(buffer, size, "%s", DD_strDriverName);
}

// ---------------------------------------------------------------- graph start

namespace {

// What the three graph starts do differently.
struct GraphStart {
    DWORD enumFlags;
    bool viaOldInterface;  // DirectDrawCreate, then ask for the version 7 interface
    // Numbers passed on with a failure report to tell which step of the start failed.
    int stepNoWindow, stepTwice, stepCreate, stepDisplayMode, stepNormalLevel;
    int stepExclusiveLevel;  // 0: a refused exclusive level falls back to a window
    int stepModeChange;
    const char* noWindowText;
    const char* twiceText;
    const char* normalLevelPrefix;
};

// The values are matched to the fields by position. The 0 before 111 is stepExclusiveLevel, so a
// refused exclusive level is not fatal here.
const GraphStart kInitGraph = {DDENUM_ATTACHEDSECONDARYDEVICES, false, 104, 105, 106, 108, 109, 0, 111,
                               "InitGraph - <INITGRAPH> Cannot initialize graph before window created.",
                               "InitGraph - <INITGRAPH> Cannot initialize graph mode twice.",
                               "Set Cooperative Level Normal - "};
const GraphStart kInitGraphEx = {DDENUM_NONDISPLAYDEVICES, false, 104, 105, 106, 108, 109, 0, 111,
                                 "InitGraph - <INITGRAPH> Cannot initialize graph before window created.",
                                 "InitGraph - <INITGRAPH> Cannot initialize graph mode twice.",
                                 "Set Cooperative Level Normal - "};
// The only start that takes the old-interface path, which is why that path can carry its failure
// steps 119 and 120 as plain numbers.
const GraphStart kInitGraphDouble = {
    DDENUM_NONDISPLAYDEVICES, true, 117, 118, 119, 121, 122, 123, 124,
    "InitGraph Double Buffered - <INITGRAPH> Cannot initialize graph before window created.",
    "InitGraph Double Buffered - <INITGRAPH> Cannot initialize graph mode twice.", "Set Cooperative Level - "};

// Steps 1 to 6 of every graph start: checks, the DirectDraw object, the desktop mode.
// 1 to go on; 0 after a reported failure.
BOOL CreateDirectDraw(const GraphStart& start) {
    if (!DD_hwndGame) return DD_FAIL(DD_hwndGame, start.stepNoWindow, start.noWindowText);
    if (DD_bGraphInitialized) return DD_FAIL(DD_hwndGame, start.stepTwice, start.twiceText);

    CDDDriverInfo driver;
    // The name is read into a buffer of 128 characters.
    char name[128];
    // strncpy writes no terminator when the source fills the whole count, so the last byte is set
    // by hand.
    std::strncpy(name, DD_strDriverName, sizeof name - 1);
    name[sizeof name - 1] = 0;
    driver.SetName(name);
    // The enumeration overwrites the record prepared above, name and GUID, through the callback.
    // With the primary-only flag set no device is enumerated and the name stays.
    if (!DD_bPrimaryDriverOnly) {
        DirectDrawEnumerateExA(DD_EnumDriverLogCallback, &driver, start.enumFlags);
    } else {
        GUID zero{};
        driver.SetGUID(&zero);
    }

    HRESULT hr;
    if (start.viaOldInterface) {
        LPDIRECTDRAW lpOld = nullptr;
        hr = DirectDrawCreate(driver.GetGUID(), &lpOld, nullptr);
        if (hr != DD_OK) return DD_REPORT_FATAL("DirectDraw Create - ", hr, 119);
        hr = lpOld->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&DD_lpDD));
        // The version 7 interface holds its own reference, so the old one is released whether or
        // not the query succeeded.
        lpOld->Release();
        if (hr != DD_OK) {
            DD_lpDD = nullptr;
            return DD_REPORT_FATAL("DirectDraw Create Query - ", hr, 120);
        }
    } else {
        hr = DirectDrawCreateEx(driver.GetGUID(), reinterpret_cast<void**>(&DD_lpDD), IID_IDirectDraw7, nullptr);
        if (hr != DD_OK) {
            // A failed start must leave null here, since DD_QuitGraph and the other routines take
            // any other value for a live object.
            DD_lpDD = nullptr;
            return DD_REPORT_FATAL("DirectDraw Create - ", hr, start.stepCreate);
        }
    }
    // From here on a further start is refused as a second one. A failure in a later step leaves
    // the flag set; DD_QuitGraph and AbandonStart clear it.
    DD_bGraphInitialized = 1;

    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    // This has to run before the mode change in EnterMode; afterwards it would return the game's
    // own mode and the desktop's would be lost.
    hr = DD_lpDD->GetDisplayMode(&ddsd);
    if (hr != DD_OK) return DD_REPORT_FATAL("DirectDraw Get Display Mode - ", hr, start.stepDisplayMode);
    DD_nDesktopWidth = ddsd.dwWidth;
    DD_nDesktopHeight = ddsd.dwHeight;
    DD_nDesktopBpp = ddsd.ddpfPixelFormat.dwRGBBitCount;
    return 1;
}

// Gives up a full-screen start whose display mode was refused at more than 8 bits per
// pixel, leaving the report to the caller.
void AbandonStart() {
    // The exclusive hold on the screen is given up while the object still exists. Clearing the
    // flag at the end lets the caller start again, for example with another depth.
    DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_NORMAL);
    DD_lpDD->Release();
    DD_lpDD = nullptr;
    DD_bGraphInitialized = 0;
}

// The display-mode change of a full-screen start. 1 to go on, 0 to stop (reported, or
// abandoned without a report at more than 8 bits).
BOOL ChangeDisplayMode(int nWidth, int nHeight, int nBpp, int step) {
    HRESULT hr = DD_lpDD->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
    if (hr != DD_OK) {
        // A refusal above 8 bits is silent and undoes the start, so a caller sees only the 0 and
        // may try another mode. At 8 bits or less it is reported as a failed start.
        if (nBpp > 8) {
            AbandonStart();
            return 0;
        }
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("Set Display Mode - ", hr, message);
        char tail[64];
        std::snprintf(tail, sizeof tail, " : %d X %d X %d", nWidth, nHeight, nBpp);
        // The count is the room left in the message less one for the terminator, so a long error
        // text shortens the tail and does not overrun the buffer.
        std::strncat(message, tail, sizeof message - std::strlen(message) - 1);
        return DD_InitFail(DD_hwndGame, step, message);
    }
    DD_nGraphWidth = nWidth;
    DD_nGraphHeight = nHeight;
    DD_nGraphBpp = nBpp;
    // Tells DD_QuitGraph that the desktop mode has to be set again.
    DD_bModeChanged = 1;
    return 1;
}

// The DirectDraw object, the cooperative level and the graph mode of a start; 1 to go on.
BOOL EnterMode(const GraphStart& start, int nWidth, int nHeight, int nBpp, BOOL bWindowMode) {
    if (!CreateDirectDraw(start)) return 0;
    DD_bWindowMode = bWindowMode;
    HRESULT hr;
    // Only the value 1 selects a window; any other value goes on to the full-screen path.
    if (bWindowMode == 1) {
        hr = DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_NORMAL);
        if (hr != DD_OK) return DD_REPORT_FATAL(start.normalLevelPrefix, hr, start.stepNormalLevel);
        DD_nGraphWidth = nWidth;
        DD_nGraphHeight = nHeight;
        // A window cannot choose its own depth: a request for 800 x 600 at 8 bits on a 16-bit
        // desktop is recorded as 800 x 600 at 16.
        DD_nGraphBpp = DD_nDesktopBpp;
        DD_bModeChanged = 0;
        return 1;
    }
    hr = DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE);
    if (hr != DD_OK) {
        if (start.stepExclusiveLevel) return DD_REPORT_FATAL("Set Cooperative Level - ", hr, start.stepExclusiveLevel);
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("Set Cooperative Level - ", hr, message);
        DD_bWindowMode = 1;
    }
    return ChangeDisplayMode(nWidth, nHeight, nBpp, start.stepModeChange);
}

// The result is the HRESULT of CreateSurface carried in a BOOL. Success is DD_OK, which is 0, so
// callers compare it with DD_OK and must not test it for truth. No pixel format is given, so the
// surface takes the display's.
BOOL CreatePlainSurface(DWORD caps, int nWidth, int nHeight, LPDIRECTDRAWSURFACE7* out) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = caps;
    ddsd.dwWidth = nWidth;
    ddsd.dwHeight = nHeight;
    return DD_lpDD->CreateSurface(&ddsd, out, nullptr);
}

// A primary surface is the display itself, so only its capabilities are given; its size comes from
// the current mode. In a window it therefore covers the whole desktop.
HRESULT CreatePrimary(DWORD caps) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    ddsd.dwFlags = DDSD_CAPS;
    ddsd.ddsCaps.dwCaps = caps;
    return DD_lpDD->CreateSurface(&ddsd, &DD_lpDDSFront, nullptr);
}

// DD_InitGraph and DD_InitGraphEx differ only in the devices they enumerate and in the
// capabilities of their two surfaces.
BOOL InitGraphSingle(const GraphStart& start, DWORD primaryCaps, DWORD backCaps, bool showWindow, int nWidth,
                     int nHeight, int nBpp, BOOL bWindowMode) {
    // The order is fixed: the surfaces need the DirectDraw object and the final display mode, and
    // the erasing needs both surfaces. A failure returns at once and leaves what was already made
    // to DD_QuitGraph.
    if (!EnterMode(start, nWidth, nHeight, nBpp, bWindowMode)) return 0;
    HRESULT hr;
    DD_TestVideoMemory();
    hr = CreatePrimary(primaryCaps);
    if (hr != DD_OK) return DD_REPORT_FATAL("Create Primary Surface - ", hr, 112);
    DD_TestVideoMemory();
    hr = CreatePlainSurface(backCaps, nWidth, nHeight, &DD_lpDDSBack);
    if (hr != DD_OK) return DD_REPORT_FATAL("Create Secondary Surface - ", hr, 115);
    // This also empties the surface and palette tables, so it has to come before the program
    // registers any picture.
    if (!DD_CreatePrimaryPalette()) return 0;

    if (DD_bWindowMode == 1) DD_EraseFrontScreen(0, nullptr);
    DD_EraseBackScreen(0, nullptr);
    if (showWindow) ShowWindow(DD_hwndGame, SW_SHOW);
    DD_bDoubleBuffer = 1;
    // Read from the finished back buffer, whose format follows the display mode. The value can
    // also be -1 when the description cannot be read.
    DD_bIs555 = DD_If555(DD_lpDDSBack);
    return 1;
}

}  // namespace

BOOL DD_InitGraph(int nWidth, int nHeight, int nBpp, BOOL bWindowMode) {
    return InitGraphSingle(kInitGraph, DDSCAPS_PRIMARYSURFACE, DDSCAPS_OFFSCREENPLAIN, false, nWidth, nHeight, nBpp,
                           bWindowMode);
}

BOOL DD_InitGraphEx(int nWidth, int nHeight, int nBpp, BOOL bWindowMode) {
    return InitGraphSingle(kInitGraphEx, DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE,
                           DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, true, nWidth, nHeight, nBpp, bWindowMode);
}

BOOL DD_InitGraphDoubleBuffered(int nWidth, int nHeight, int nBpp, BOOL bWindowMode) {
    if (!EnterMode(kInitGraphDouble, nWidth, nHeight, nBpp, bWindowMode)) return 0;
    HRESULT hr;
    DD_TestVideoMemory();
    if (DD_bWindowMode == 1) {
        hr = CreatePrimary(DDSCAPS_PRIMARYSURFACE);
        if (hr != DD_OK) return DD_REPORT_FATAL("Create Primary Surface - ", hr, 125);
        LPDIRECTDRAWCLIPPER lpClipper = nullptr;
        hr = DD_lpDD->CreateClipper(0, &lpClipper, nullptr);
        if (hr != DD_OK) return DD_REPORT_FATAL("Create Clipper - ", hr, 127);
        // The front surface is the whole desktop here. Tying the clipper to the window keeps blits
        // within the window's visible part, also after it is moved or covered.
        hr = lpClipper->SetHWnd(0, DD_hwndGame);
        if (hr != DD_OK) {
            lpClipper->Release();
            return DD_REPORT_FATAL("Associate Clipper with Widnow - ", hr, 128);
        }
        hr = DD_lpDDSFront->SetClipper(lpClipper);
        // The surface took its own reference in SetClipper, so the local one is dropped before the
        // result is checked, and no path leaks it.
        lpClipper->Release();
        if (hr != DD_OK) return DD_REPORT_FATAL("Attach the Clipper to Surface Widnow - ", hr, 129);
        hr = CreatePlainSurface(DDSCAPS_OFFSCREENPLAIN, nWidth, nHeight, &DD_lpDDSBack);
        if (hr != DD_OK) return DD_REPORT_FATAL("Create Secondary Surface - ", hr, 130);
    } else {
        DDSURFACEDESC2 ddsd{};
        ddsd.dwSize = sizeof ddsd;
        ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // A flip chain is made in one call: the front surface brings its single back buffer with
        // it, and both can be exchanged by a flip instead of a copy.
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ddsd.dwBackBufferCount = 1;
        hr = DD_lpDD->CreateSurface(&ddsd, &DD_lpDDSFront, nullptr);
        if (hr != DD_OK) return DD_REPORT_FATAL("Create Primary Surface - ", hr, 132);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        // The back buffer already exists as part of the chain and is only looked up. The lookup
        // adds a reference, which DD_ReleaseScreens gives back.
        hr = DD_lpDDSFront->GetAttachedSurface(&caps, &DD_lpDDSBack);
        if (hr != DD_OK) return DD_REPORT_FATAL("Create Secondary Surface - ", hr, 134);
    }
    DD_TestVideoMemory();
    if (!DD_CreatePrimaryPalette()) return 0;
    ShowWindow(DD_hwndGame, SW_SHOW);
    DD_bDoubleBuffer = 1;
    return 1;
}

// ---------------------------------------------------------------- leaving graph mode

void DD_ReleaseScreens() {
    // The back buffer goes first because in a flip chain it belongs to the front surface. Each
    // surface is forgotten before its release, while the address still stands for it alone.
    if (DD_lpDDSBack) {
        DD_ForgetSurface(DD_lpDDSBack);
        DD_lpDDSBack->Release();
        DD_lpDDSBack = nullptr;
    }
    if (DD_lpDDSFront) {
        DD_ForgetSurface(DD_lpDDSFront);
        DD_lpDDSFront->Release();
        DD_lpDDSFront = nullptr;
    }
}

// Works from the outside in: display mode, registered objects, screens, and the DirectDraw object
// last, since the others were made from it. Errors in the mode change are reported but do not stop
// the release.
void DD_QuitGraph() {
    if (DD_lpDD) DD_lpDD->RestoreDisplayMode();
    if (DD_bModeChanged == 1 && DD_lpDD) {
        char message[DD_MESSAGE_SIZE];
        HRESULT hr = DD_lpDD->SetDisplayMode(DD_nDesktopWidth, DD_nDesktopHeight, DD_nDesktopBpp, 0, 0);
        if (hr != DD_OK) DD_REPORT("DirectDraw QuitGraph(1) - ", hr, message);
        // Only after the mode change, because setting a display mode needs the exclusive level.
        hr = DD_lpDD->SetCooperativeLevel(DD_hwndGame, DDSCL_NORMAL);
        if (hr != DD_OK) DD_REPORT("DirectDraw QuitGraph(2) - ", hr, message);
    }
    DD_bModeChanged = 0;
    DD_ReleaseAllObjects();

    DD_ReleaseScreens();
    if (DD_lpDD) {
        // Release returns the references that remain. Above 0 some other holder has not let go; it
        // is only traced, and the pointer is cleared either way.
        if (DD_lpDD->Release() > 0) DD_TRACE("QuitGraph - <QUITGRAPH> Direct Draw object is still referenced!");
        DD_lpDD = nullptr;
    }
    DD_bGraphInitialized = 0;
    DD_bDoubleBuffer = 0;
    DD_ForgetScreenLocks();
}

BOOL DD_CreatePrimaryPalette() {
    if (!DD_lpDD) return 1;
    // The tables start empty, and their counts with them: a count that went on counting
    // the forgotten entries could never come back to zero.
    std::memset(DD_SurfaceTable, 0, sizeof DD_SurfaceTable);
    std::memset(DD_PaletteTable, 0, sizeof DD_PaletteTable);
    DD_nSurfaceCounter = 0;
    DD_nPaletteCounter = 0;
    // A palette left from an earlier start is released first. Clearing the pointer also matters
    // for the check after CreatePalette, which takes null as failure.
    if (DD_lpDDPal) {
        DD_lpDDPal->Release();
        DD_lpDDPal = nullptr;
    }

    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
        // The index is split into 3 bits red, 3 bits green and 2 bits blue, each stretched to 0 to
        // 255. Index 182 has the parts 5, 5 and 2 and gives (182, 182, 170).
        entries[i].peRed = static_cast<BYTE>(((i >> 5) & 7) * 255 / 7);
        entries[i].peGreen = static_cast<BYTE>(((i >> 2) & 7) * 255 / 7);
        entries[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
        entries[i].peFlags = 0;
    }
    // DDPCAPS_ALLOW256 opens all 256 entries; without it the first and last stay fixed as black
    // and white, and the palette fades could not darken the last one.
    HRESULT hr = DD_lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &DD_lpDDPal, nullptr);
    if (!DD_lpDDPal) return DD_REPORT_FATAL("Create Primary Palette - ", hr, 137);
    return 1;
}

namespace {
void (*g_pfnReleaseAllHook)() = nullptr;
}  // namespace

// There is room for one hook: a new one replaces the old, and null switches it off.
void DD_SetReleaseAllHook(void (*pfnReleased)()) { g_pfnReleaseAllHook = pfnReleased; }

void DD_ReleaseAllObjects() {
    // The objects are released but not deleted, so they remain with their owners. Clearing each
    // slot keeps a later call from releasing the same object again.
    for (int i = 0; i < DD_MAX_SURFACES; ++i) {
        if (!DD_SurfaceTable[i]) continue;
        DD_SurfaceTable[i]->Release();
        DD_SurfaceTable[i] = nullptr;
    }
    // The widgets' pictures went with the surfaces: nothing is left to restore.
    if (g_pfnReleaseAllHook != nullptr) g_pfnReleaseAllHook();
    // Nothing in this function lowers the counter; the check relies on each object's Release
    // having done so. The palette counter below is held to the same rule.
    DEBUG_Assert(DD_nSurfaceCounter == 0);
    for (int i = 0; i < DD_MAX_PALETTES; ++i) {
        if (!DD_PaletteTable[i]) continue;
        DD_PaletteTable[i]->Release();
        DD_PaletteTable[i] = nullptr;
    }
    DEBUG_Assert(DD_nPaletteCounter == 0);
    if (DD_lpDDPal) {
        DD_lpDDPal->Release();
        DD_lpDDPal = nullptr;
    }
}

// ---------------------------------------------------------------- probes

void DD_TestVideoMemory() {
    // Only writes total and free video memory to the debugger and changes nothing. The graph
    // starts call it around the creation of surfaces, so the difference between lines shows what
    // they took.
    if (!DD_lpDD) {
        DD_TRACE("DD_TestVideoMemory - did not init graph before update screen!\n");
        return;
    }
    DDCAPS driver{}, emulation{};
    driver.dwSize = sizeof driver;
    emulation.dwSize = sizeof emulation;
    if (DD_lpDD->GetCaps(&driver, &emulation) != DD_OK) return;
    char line[64];
    std::snprintf(line, sizeof line, "DD_TestVideoMemory: %d, %d\n", static_cast<int>(driver.dwVidMemTotal),
                  static_cast<int>(driver.dwVidMemFree));
    OutputDebugString(line);
}

// Three answers: 1 for 555, 0 for any other layout and -1 when there is no surface or no
// description. As -1 counts as true, compare the result with 1.
int DD_If555(LPDIRECTDRAWSURFACE7 lpSurface) {
    if (!lpSurface) return -1;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    if (lpSurface->GetSurfaceDesc(&ddsd) != DD_OK) {
        DD_TRACE("DD_If555() Error : Get surface description error!\n");
        DEBUG_Error(DD_hwndGame, 177, "Get Surface desc error!", nullptr);
        return -1;
    }
    const DDPIXELFORMAT& pf = ddsd.ddpfPixelFormat;
    // All three masks must match. A 565 surface has 0xF800 for red and fails on the first.
    return pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x03E0 && pf.dwBBitMask == 0x001F ? 1 : 0;
}

// ---------------------------------------------------------------- lost surfaces

BOOL DD_RestoreLostSurfaces() {
    // Posted, not sent, so this routine does not wait for the window to handle it. The message
    // goes out even when the restore below fails.
    PostMessage(DD_hwndGame, WM_DD_SURFACELOST, 0, 0);
    // Without DirectDraw nothing can be brought back.
    if (!DD_lpDD) return 0;

    // Which surfaces lose their contents: after the restore none reports it any more.
    bool lost[DD_MAX_SURFACES] = {};
    // The state is noted for every slot before the restore, and a true entry also guarantees that
    // the object had a surface to fill later.
    for (int i = 0; i < DD_MAX_SURFACES; ++i) {
        CDDSurface* surface = DD_SurfaceTable[i];
        lost[i] = surface && surface->m_lpSurface && surface->m_lpSurface->IsLost() == DDERR_SURFACELOST;
    }
    HRESULT hr = DD_lpDD->RestoreAllSurfaces();
    // The restore can be refused, for instance while another program holds the screen. Nothing has
    // been filled or reloaded yet, so a later call starts afresh.
    if (hr != DD_OK) {
        char message[DD_MESSAGE_SIZE];
        DD_REPORT("DD_RestoreLostSurfaces - ", hr, message);
        return 0;
    }
    // Restored memory holds no picture: surfaces come back black, and every picture that
    // came from a file is loaded again. The fill is made directly, not through the retry
    // rule, which would come back here.
    DDBLTFX fx{};
    // The rest of the structure stays 0, which makes the fill colour black.
    fx.dwSize = sizeof fx;
    for (int i = 0; i < DD_MAX_SURFACES; ++i) {
        CDDSurface* surface = DD_SurfaceTable[i];
        if (!surface) continue;
        if (lost[i]) surface->m_lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
        // Called for each registered surface, not just the lost ones. The first picture that fails
        // ends the loop with 0, and the slots after it are neither filled nor reloaded in this
        // call.
        if (!surface->ReloadPicture()) return 0;
    }
    OutputDebugString("PostMessage( DD_hwndGame, WM_DD_SURFACELOST, 0, 0 );\n");
    return 1;
}

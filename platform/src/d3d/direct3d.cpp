/*
 * Serves the Direct3D 7 root interface from an OpenGL renderer: it lists devices and depth formats
 * and creates devices and vertex buffers. One process-wide TestState steers it. The control
 * functions at the end write that state, and the interface methods read it when they run. The
 * enumeration and creation methods first go through Inject, which counts the call and may replace
 * its outcome with a planned failure. Device lookup passes through Describe, so enumeration, depth
 * formats and creation agree on which device ids exist.
 */
#include <cstring>

#include "../gl/gl_thread.h"
#include "d3d_internal.h"

// Interface and device ids: the documented DirectX values.
const IID IID_IDirect3D7 = {0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
const IID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const IID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}};
const IID IID_IDirect3DTnLHalDevice = {0xF5049E78, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
const IID IID_IDirect3DRefDevice = {0x50936643, 0x13E9, 0x11D1, {0x89, 0xAA, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};

namespace plat::d3d {

using d3dtest::Call;
using d3dtest::TextureFormat;

// ---------------------------------------------------------------- test state

TestState::TestState()
    : textureFormats{TextureFormat::Rgb565, TextureFormat::Rgb555, TextureFormat::Argb1555, TextureFormat::Argb4444,
                     TextureFormat::Xrgb8888},
      zDepths{16, 32} {}

// The call is counted before the failure plan is asked, so a call that is made to fail still shows
// up in CallCount. Callers read result only when this returns true.
bool TestState::Inject(Call call, HRESULT& result) {
    ++calls[size_t(call)];
    return failures[size_t(call)].Take(result);
}

// Never destroyed, like the display: devices may be released during exit.
TestState& Tests() {
    // Built on first use, so code that runs during static initialisation can call this in any
    // order.
    static TestState* state = new TestState;
    return *state;
}

// ---------------------------------------------------------------- devices

namespace {

// The hardware flag does two jobs: it picks which test switch (hal or rgb) governs the entry, and
// it decides whether Describe reports hardware rasterisation.
struct DeviceEntry {
    const GUID* guid;
    const char* description;
    const char* name;
    bool hardware;
};

// Table order is enumeration order, so a callback that cancels at once sees just the first enabled
// entry.
const DeviceEntry kDevices[] = {
    {&IID_IDirect3DRGBDevice, "Software rasteriser over OpenGL", "RGB Emulation", false},
    {&IID_IDirect3DHALDevice, "Rasteriser over OpenGL", "Direct3D HAL", true},
};

// Returns null both for an id that is not in the table, such as the T&L HAL and reference ids
// defined above, and for one that is switched off. After SetDevices(true, false) the RGB id is
// found and the HAL id is not.
const DeviceEntry* FindDevice(const GUID& guid) {
    const TestState& t = Tests();
    for (const DeviceEntry& e : kDevices) {
        if (!IsEqualGUID(guid, *e.guid)) continue;
        if ((e.hardware && !t.hal) || (!e.hardware && !t.rgb)) return nullptr;
        return &e;
    }
    return nullptr;
}

// Sets only the fields listed here and relies on the caller having zeroed the rest.
void FillPrimCaps(D3DPRIMCAPS& c) {
    c.dwSize = sizeof(D3DPRIMCAPS);
    c.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGRANGE;
    c.dwZCmpCaps = 0xFF;
    c.dwSrcBlendCaps = 0x1FFF;
    c.dwDestBlendCaps = 0x1FFF;
    c.dwAlphaCmpCaps = 0xFF;
    c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
}

}  // namespace

// Doubles as the test for whether a device exists; CreateDevice and EnumZBufferFormats call it for
// the return value alone. On false, d is left as it was.
bool Direct3D::Describe(const GUID& guid, D3DDEVICEDESC7& d) {
    const DeviceEntry* e = FindDevice(guid);
    if (!e) return false;
    // Clearing first makes every capability that is not set below read as zero, whatever the
    // caller's memory held.
    d = D3DDEVICEDESC7{};
    d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                  D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                  (e->hardware ? D3DDEVCAPS_HWRASTERIZATION : 0);
    FillPrimCaps(d.dpcLineCaps);
    FillPrimCaps(d.dpcTriCaps);
    d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_32;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
    d.dwMaxTextureRepeat = 2048;
    d.dwMaxTextureAspectRatio = 2048;
    d.dwMaxAnisotropy = 1;
    d.wMaxTextureBlendStages = 1;
    d.wMaxSimultaneousTextures = 1;
    d.dwMaxActiveLights = 128;
    d.dvMaxVertexW = 1e10f;
    d.deviceGUID = *e->guid;
    return true;
}

IDirect3D7* CreateDirect3D(dd::DirectDraw* owner) { return new Direct3D(owner); }

// The reference keeps the DirectDraw object alive for as long as this interface exists; the
// destructor gives it back.
Direct3D::Direct3D(dd::DirectDraw* owner) : owner_(owner) { owner_->AddRef(); }
Direct3D::~Direct3D() { owner_->Release(); }

HRESULT Direct3D::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(riid, IID_IDirect3D7)) return E_NOINTERFACE;
    // This reference belongs to the caller, who must release it. The out pointer was nulled before
    // the id check, so a refused id leaves null behind.
    AddRef();
    *out = static_cast<IDirect3D7*>(this);
    return S_OK;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, LPVOID context) {
    HRESULT hr;
    // A planned failure wins over argument checks, so it is returned even when the callback is
    // null.
    if (Tests().Inject(Call::EnumDevices, hr)) return hr;
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DeviceEntry& e : kDevices) {
        D3DDEVICEDESC7 desc;
        if (!Describe(*e.guid, desc)) continue;
        // The callback's string parameters are not const, so it gets local copies instead of the
        // table's literals. They last only until the callback returns.
        char description[128], name[64];
        std::snprintf(description, sizeof description, "%s", e.description);
        std::snprintf(name, sizeof name, "%s", e.name);
        // Cancelling ends the enumeration early but still counts as success.
        if (callback(description, name, &desc, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Direct3D::EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
    HRESULT hr;
    if (Tests().Inject(Call::EnumZBufferFormats, hr)) return hr;
    if (!callback) return DDERR_INVALIDPARAMS;
    // The description itself is not used; the call only rejects unknown or disabled devices.
    D3DDEVICEDESC7 desc;
    if (!Describe(device, desc)) return D3DERR_INVALID_DEVICE;
    for (int bits : Tests().zDepths) {
        DDPIXELFORMAT pf{};
        pf.dwSize = sizeof(DDPIXELFORMAT);
        pf.dwFlags = DDPF_ZBUFFER;
        pf.dwZBufferBitDepth = DWORD(bits);
        // Shifting a 32-bit value by 32 is undefined, so that depth is handled apart. For 16 bits
        // the result is (1 << 16) - 1 = 0xFFFF.
        pf.dwZBitMask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        if (callback(&pf, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

// Each check has its own error code, so their order decides what a caller sees when several things
// are wrong at once. Once past the null check on out, *out is null on every failure.
HRESULT Direct3D::CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE7 targetIface, LPDIRECT3DDEVICE7* out) {
    HRESULT hr;
    if (Tests().Inject(Call::CreateDevice, hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    D3DDEVICEDESC7 desc;
    if (!Describe(guid, desc)) return D3DERR_INVALID_DEVICE;
    // The cast also turns away a surface object that is not this library's own class, since the
    // device needs its internals.
    auto* target = targetIface ? dynamic_cast<dd::Surface*>(targetIface) : nullptr;
    if (!target) return DDERR_INVALIDPARAMS;
    if (!(target->Caps() & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    if (target->Format().bytes != 2) return DDERR_INVALIDPIXELFORMAT;
    if (target->Lost()) return DDERR_SURFACELOST;
    // When the test switch is off, the GL thread is not even asked for.
    if (!Tests().glAvailable || !gl::Thread::Get()) return D3DERR_INITFAILED;
    auto* device = new Device(this, guid, target);
    // A constructor cannot return an error, so Ready reports whether setup worked. A device that
    // is not ready is given up through Release, and *out stays null.
    if (!device->Ready()) {
        device->Release();
        return D3DERR_INITFAILED;
    }
    *out = device;
    return D3D_OK;
}

HRESULT Direct3D::CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER7* out, DWORD) {
    HRESULT hr;
    if (Tests().Inject(Call::CreateVertexBuffer, hr)) return hr;
    if (!desc || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    FvfLayout layout;
    // Parsing both validates the vertex format and yields the offsets that the new buffer is
    // given.
    if (!layout.Parse(desc->dwFVF)) return D3DERR_INVALIDVERTEXFORMAT;
    // D3D's own limit on a vertex buffer.
    if (desc->dwNumVertices == 0 || desc->dwNumVertices > 65536) return DDERR_INVALIDPARAMS;
    *out = new VertexBuffer(this, *desc, layout);
    return D3D_OK;
}

HRESULT Direct3D::EvictManagedTextures() { return D3D_OK; }

}  // namespace plat::d3d

// ---------------------------------------------------------------- test control

namespace plat::d3dtest {

// Everything returns to its defaults except the live device count. Devices created before the
// reset still exist, so zeroing the count would make it wrong.
void Reset() {
    d3d::TestState& t = d3d::Tests();
    const int live = t.liveDevices;
    t = d3d::TestState{};
    t.liveDevices = live;
}

void SetGlAvailable(bool available) { d3d::Tests().glAvailable = available; }

void SetDevices(bool rgb, bool hal) {
    d3d::Tests().rgb = rgb;
    d3d::Tests().hal = hal;
}

void SetTextureFormats(std::initializer_list<TextureFormat> formats) { d3d::Tests().textureFormats = formats; }
// The order given is the order EnumZBufferFormats reports. With an empty list it makes no callback
// and still succeeds.
void SetZBufferDepths(std::initializer_list<int> depths) { d3d::Tests().zDepths = depths; }

// Replaces any earlier plan for the same call; plans for other calls stay.
void FailCall(Call call, HRESULT result, int times, int skip) { d3d::Tests().failures[size_t(call)] = {result, times, skip}; }
// Drops the failure plans but leaves the call counters running.
void ClearFailures() { d3d::Tests().failures = {}; }
int CallCount(Call call) { return d3d::Tests().calls[size_t(call)]; }
ProcessCounts Processed() { return d3d::Tests().processed; }

// A null pointer or a device of another class gives 0, which cannot be told from a state whose
// value is 0.
DWORD GetRenderState(LPDIRECT3DDEVICE7 device, D3DRENDERSTATETYPE state) {
    auto* d = dynamic_cast<d3d::Device*>(device);
    return d ? d->RenderState(state) : 0;
}

DWORD GetTextureStageState(LPDIRECT3DDEVICE7 device, DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    auto* d = dynamic_cast<d3d::Device*>(device);
    return d ? d->StageState(stage, type) : 0;
}

int TextureUploads() { return d3d::Tests().textureUploads; }
int TargetReadBacks() { return d3d::Tests().readBacks; }
int TargetUploads() { return d3d::Tests().targetUploads; }
int LiveDevices() { return d3d::Tests().liveDevices; }

}  // namespace plat::d3dtest

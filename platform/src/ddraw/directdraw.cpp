/*
 * Implements the DirectDraw object, its palette, clipper and gamma control, the creation functions
 * and the test controls, all on top of one process-wide Display. The mode held there decides the
 * size of the primary surface and the default format of the others, and its video budget decides
 * where CreateSurface places them. Calls that tests may fail go through Display::Inject first,
 * before their arguments are checked. Changes to the gamma ramp or to the primary's palette show
 * the picture again at once. The test controls at the end edit the same Display, so their effect
 * reaches every DirectDraw object.
 */
#include <algorithm>
#include <cstring>

#include "ddraw_internal.h"
#include "platform/present.h"
#include "../d3d/d3d_internal.h"

// Interface ids: the documented DirectX values.
const IID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawSurface7 = {0x06675A80, 0x3B9B, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirectDrawPalette = {0x6C14DB84, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDrawClipper = {0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectDrawGammaControl = {0x69C11C3E, 0xB46B, 0x11D1, {0xAD, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x9B, 0x4E}};

namespace plat::dd {

using ddtest::Call;

namespace {

int g_liveObjects = 0;  // DirectDraw objects alive; the display mode resets with the first

// Checked before a requested side is cast to int. At 4 bytes per pixel the largest surface has a
// pitch of 65552 bytes and takes about 1 GiB.
constexpr int kMaxSurfaceSide = 16384;

// Answers for exactly one interface id. A match adds a reference that the caller must release; a
// mismatch leaves *out null and the count unchanged.
template <class I>
HRESULT QuerySelf(I* self, REFIID riid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(riid, own)) return E_NOINTERFACE;
    self->AddRef();
    *out = self;
    return S_OK;
}

bool ZeroGuid(const GUID* g) {
    static const GUID zero{};
    return !g || IsEqualGUID(*g, zero);
}

// The pixel format a creation asks for explicitly; false when it is not one we hold.
bool FormatFromDesc(const DDPIXELFORMAT& pf, PixelFormat& out) {
    // Tested before DDPF_RGB because an 8-bit description may carry both flags, as the one from
    // GetDisplayMode does; the RGB branch would reject its bit count.
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
        out = PixelFormat::Indexed8();
        return true;
    }
    if (pf.dwFlags & DDPF_ZBUFFER) {
        if (pf.dwZBufferBitDepth != 16 && pf.dwZBufferBitDepth != 32) return false;
        // A depth format has only a pixel size, 2 or 4 bytes, and no colour masks.
        out = {int(pf.dwZBufferBitDepth / 8), 0, 0, 0, 0};
        return true;
    }
    if (!(pf.dwFlags & DDPF_RGB)) return false;
    if (pf.dwRGBBitCount == 16)
        out = PixelFormat::Rgb565();
    else if (pf.dwRGBBitCount == 32)
        out = PixelFormat::Xrgb8888();
    else
        return false;
    // Masks replace the default as a set. A 16-bit request with 0x7C00, 0x03E0 and 0x001F becomes
    // 5-5-5, while three zero masks keep 5-6-5.
    if (pf.dwRBitMask | pf.dwGBitMask | pf.dwBBitMask) {
        out.rMask = pf.dwRBitMask;
        out.gMask = pf.dwGBitMask;
        out.bMask = pf.dwBBitMask;
    }
    // Without DDPF_ALPHAPIXELS the caller's alpha mask is ignored, whatever it holds.
    out.aMask = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- display

Display::Display() {
    // The high byte of each entry equals its index, so entry 255 is 0xFF00.
    for (int j = 0; j < 256; ++j) gamma.red[j] = gamma.green[j] = gamma.blue[j] = WORD(j * 256);
}

// Never destroyed: surfaces held by static objects may be released during exit, after
// function-local statics are gone.
Display& TheDisplay() {
    static Display* display = new Display;
    return *display;
}

// The layout matters only at 16 bits; 8-bit and 32-bit modes have one format each.
PixelFormat Display::ModeFormat() const {
    if (modeBpp == 8) return PixelFormat::Indexed8();
    if (modeBpp == 32) return PixelFormat::Xrgb8888();
    return layout == ddtest::Layout::Rgb555 ? PixelFormat::Rgb555() : PixelFormat::Rgb565();
}

bool Display::Inject(Call call, HRESULT& result) {
    ++calls[size_t(call)];
    // Take counts down skip before times: with skip 1 and times 2, the first call passes, the next
    // two fail and later ones pass again.
    return failures[size_t(call)].Take(result);
}

// ---------------------------------------------------------------- palette, clipper, gamma

Palette::Palette(DWORD caps, int size, const PALETTEENTRY* entries) : caps_(caps), size_(size) {
    // Reads exactly `size` entries from the caller; the rest of the 256 stay zero.
    std::copy(entries, entries + size, entries_.begin());
}

HRESULT Palette::QueryInterface(REFIID riid, void** out) {
    return QuerySelf<IDirectDrawPalette>(this, riid, IID_IDirectDrawPalette, out);
}

HRESULT Palette::GetCaps(LPDWORD caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = caps_;
    return DD_OK;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY entries) {
    // Checking count against what is left after base cannot overflow: in a 16-entry palette, base
    // 10 allows a count of up to 6.
    if (!entries || base > DWORD(size_) || count > DWORD(size_) - base) return DDERR_INVALIDPARAMS;
    std::copy(entries_.begin() + base, entries_.begin() + base + count, entries);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) {
    if (!entries || start > DWORD(size_) || count > DWORD(size_) - start) return DDERR_INVALIDPARAMS;
    std::copy(entries, entries + count, entries_.begin() + start);
    Display& d = TheDisplay();
    // Only the palette attached to the primary affects the visible picture, so other palettes
    // change without a show.
    if (d.primary && d.primary->AttachedPalette() == this) d.Show();
    return DD_OK;
}

HRESULT Clipper::QueryInterface(REFIID riid, void** out) {
    return QuerySelf<IDirectDrawClipper>(this, riid, IID_IDirectDrawClipper, out);
}

HRESULT Clipper::SetHWnd(DWORD, HWND hWnd) {
    hwnd_ = hWnd;
    return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* hWnd) {
    if (!hWnd) return DDERR_INVALIDPARAMS;
    *hWnd = hwnd_;
    return DD_OK;
}

// The reference keeps the primary alive while its gamma control exists, even if the program has
// released the surface itself.
GammaControl::GammaControl(Surface* primary) : primary_(primary) { primary_->AddRef(); }
GammaControl::~GammaControl() { primary_->Release(); }

HRESULT GammaControl::QueryInterface(REFIID riid, void** out) {
    return QuerySelf<IDirectDrawGammaControl>(this, riid, IID_IDirectDrawGammaControl, out);
}

HRESULT GammaControl::GetGammaRamp(DWORD, LPDDGAMMARAMP ramp) {
    if (!ramp) return DDERR_INVALIDPARAMS;
    *ramp = TheDisplay().gamma;
    return DD_OK;
}

HRESULT GammaControl::SetGammaRamp(DWORD, LPDDGAMMARAMP ramp) {
    if (!ramp) return DDERR_INVALIDPARAMS;
    Display& d = TheDisplay();
    d.gamma = *ramp;
    // Raised before Show, so that a conversion table kept for the old ramp can be told from a
    // current one.
    ++d.gammaVersion;
    d.Show();
    return DD_OK;
}

// ---------------------------------------------------------------- DirectDraw

DirectDraw::DirectDraw() {
    Display& d = TheDisplay();
    // Only the first live object starts from the desktop mode; later ones join whatever mode is
    // already set.
    if (g_liveObjects++ == 0) {
        d.modeWidth = d.desktopWidth;
        d.modeHeight = d.desktopHeight;
        d.modeBpp = d.desktopBpp;
    }
}

DirectDraw::~DirectDraw() {
    --g_liveObjects;
    Display& d = TheDisplay();
    // An object that dies while exclusive gives up ownership and restores the desktop mode, so the
    // display is not left held by a dead owner.
    if (exclusive_) {
        d.exclusiveOwner = nullptr;
        d.modeWidth = d.desktopWidth;
        d.modeHeight = d.desktopHeight;
        d.modeBpp = d.desktopBpp;
        plat::SetFullScreen(false);
    }
}

HRESULT DirectDraw::QueryInterface(REFIID riid, void** out) {
    // Direct3D comes from CreateDirect3D, not from this object's own interfaces, so it must be
    // handled before QuerySelf, which would answer E_NOINTERFACE.
    if (out && IsEqualGUID(riid, IID_IDirect3D7)) {
        *out = nullptr;
        HRESULT hr;
        if (TheDisplay().Inject(Call::QueryDirect3D, hr)) return hr;
        *out = d3d::CreateDirect3D(this);
        return S_OK;
    }
    // The older id yields the same IDirectDraw7 pointer. A null out falls through to the last
    // line, where QuerySelf returns E_POINTER.
    if (out && IsEqualGUID(riid, IID_IDirectDraw)) return QuerySelf<IDirectDraw7>(this, riid, IID_IDirectDraw, out);
    return QuerySelf<IDirectDraw7>(this, riid, IID_IDirectDraw7, out);
}

HRESULT DirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::CreateClipper, hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    *out = new Clipper;
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::CreatePalette, hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!entries) return DDERR_INVALIDPARAMS;
    // Sizes are tested from the largest down, so the largest wins if several flags are set. The
    // caller's array must hold that many entries, since the constructor reads them all.
    int size = 0;
    if (flags & DDPCAPS_8BIT)
        size = 256;
    else if (flags & DDPCAPS_4BIT)
        size = 16;
    else if (flags & DDPCAPS_2BIT)
        size = 4;
    else if (flags & DDPCAPS_1BIT)
        size = 2;
    else
        return DDERR_INVALIDPARAMS;
    *out = new Palette(flags, size, entries);
    return DD_OK;
}

// Settles size, format and placement first, then builds the surface with its back buffers or mip
// levels. Every refusal comes before the first allocation, so a failed call has nothing to undo. A
// whole chain counts as one call for Inject.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* out, IUnknown* outer) {
    Display& d = TheDisplay();
    HRESULT hr;
    if (d.Inject(Call::CreateSurface, hr)) return hr;
    if (!desc || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (desc->dwFlags & DDSD_LPSURFACE) return DDERR_INVALIDPARAMS;  // client memory is not offered

    DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : DWORD(DDSCAPS_OFFSCREENPLAIN);
    const bool primary = caps & DDSCAPS_PRIMARYSURFACE;
    int width, height;
    // The mode's format is the default. A primary always uses it, along with the mode's size, and
    // ignores those fields of the description.
    PixelFormat format = d.ModeFormat();
    int backCount = 0;
    if (primary) {
        // The primary belongs to the shared display, so a second one is refused even from another
        // DirectDraw object.
        if (d.primary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        width = d.modeWidth;
        height = d.modeHeight;
        if (caps & DDSCAPS_FLIP) {
            if (!(desc->dwFlags & DDSD_BACKBUFFERCOUNT) || desc->dwBackBufferCount < 1 ||
                !(caps & DDSCAPS_COMPLEX))
                return DDERR_INVALIDPARAMS;
            if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
            // Larger requests are cut down without an error: asking for 5 back buffers gives 3.
            backCount = int(std::min<DWORD>(desc->dwBackBufferCount, 3));
        }
        caps |= DDSCAPS_VISIBLE | (backCount ? DDSCAPS_FRONTBUFFER : 0);
    } else {
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth > DWORD(kMaxSurfaceSide) || desc->dwHeight > DWORD(kMaxSurfaceSide))
            return DDERR_TOOBIGSIZE;
        width = int(desc->dwWidth);
        height = int(desc->dwHeight);
        if ((desc->dwFlags & DDSD_PIXELFORMAT) && !FormatFromDesc(desc->ddpfPixelFormat, format))
            return DDERR_INVALIDPIXELFORMAT;
    }

    // Placement: system memory when asked (or for managed textures, which survive a loss),
    // video memory while the budget lasts.
    const size_t bytes = size_t(PitchFor(width, format.bytes)) * size_t(height) * size_t(backCount + 1);
    // The first test keeps the subtraction from wrapping when SetVideoMemory has lowered the total
    // below what is in use. As an example of the size, a 640 x 480 surface at 16 bits has a pitch
    // of 1296 and takes 622080 bytes, or 1244160 with one back buffer.
    const bool fits = d.videoUsed <= d.videoTotal && bytes <= size_t(d.videoTotal - d.videoUsed);
    bool video;
    // System memory wins if both kinds are requested. An explicit video request fails when it does
    // not fit, while an unspecified one falls back to system memory, except for the primary, which
    // is placed in video memory regardless.
    if ((caps & DDSCAPS_SYSTEMMEMORY) || (desc->ddsCaps.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE))) {
        video = false;
    } else if (caps & DDSCAPS_VIDEOMEMORY) {
        if (!fits) return DDERR_OUTOFVIDEOMEMORY;
        video = true;
    } else {
        video = fits || primary;
    }
    // The caller's placement bits are replaced by the actual outcome, so the surface's caps tell
    // where it really is.
    caps &= ~DWORD(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
    caps |= video ? DWORD(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM) : DWORD(DDSCAPS_SYSTEMMEMORY);

    Surface* s = new Surface(this, width, height, format, caps, video);
    // Back buffers inherit the front's caps without the bits that mark the visible surface.
    // DDSCAPS_BACKBUFFER is dropped after the first pass, so with two back buffers only the first
    // carries it.
    DWORD backCaps = (caps & ~DWORD(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
    for (int i = 0; i < backCount; ++i) {
        s->AttachBackBuffer(new Surface(this, width, height, format, backCaps, video));
        backCaps &= ~DWORD(DDSCAPS_BACKBUFFER);
    }
    // Mip-map levels, each half the size of the one before, down to 1 x 1 at the least.
    if (!primary && (caps & DDSCAPS_MIPMAP) && (desc->dwFlags & DDSD_MIPMAPCOUNT)) {
        Surface* level = s;
        int w = width, h = height;
        // The count includes the top level, hence the start at 1. An 8 x 2 texture asking for 10
        // levels gets 4 x 1, 2 x 1 and 1 x 1, then stops; the max keeps the shorter side from
        // reaching 0.
        for (DWORD i = 1; i < desc->dwMipMapCount && (w > 1 || h > 1); ++i) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            Surface* next = new Surface(this, w, h, format, caps, video);
            level->AttachMipLevel(next);
            level = next;
        }
    }
    // Keys go on the front or top surface alone; back buffers and smaller levels get none here.
    if (desc->dwFlags & DDSD_CKSRCBLT) s->SetColorKey(DDCKEY_SRCBLT, &desc->ddckCKSrcBlt);
    if (desc->dwFlags & DDSD_CKDESTBLT) s->SetColorKey(DDCKEY_DESTBLT, &desc->ddckCKDestBlt);
    *out = s;
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2, LPDWORD total, LPDWORD free) {
    const Display& d = TheDisplay();
    if (total) *total = d.videoTotal;
    // Reports 0 rather than a wrapped, huge value when the budget has been lowered below what is
    // in use.
    if (free) *free = d.videoTotal - std::min(d.videoUsed, d.videoTotal);
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::GetCaps, hr)) return hr;
    if (!driverCaps && !helCaps) return DDERR_INVALIDPARAMS;
    for (DDCAPS* caps : {driverCaps, helCaps}) {
        if (!caps) continue;
        // Clearing the structure would also wipe the caller's dwSize, so it is saved and put back.
        const DWORD size = caps->dwSize;
        *caps = DDCAPS{};
        caps->dwSize = size;
        caps->dwCaps2 = DDCAPS2_PRIMARYGAMMA;
    }
    // Only the driver's caps report video memory; in the other structure these fields stay zero.
    if (driverCaps) GetAvailableVidMem(nullptr, &driverCaps->dwVidMemTotal, &driverCaps->dwVidMemFree);
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
    const Display& d = TheDisplay();
    HRESULT hr;
    if (TheDisplay().Inject(Call::GetDisplayMode, hr)) return hr;
    if (!desc) return DDERR_INVALIDPARAMS;
    const DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->dwWidth = DWORD(d.modeWidth);
    desc->dwHeight = DWORD(d.modeHeight);
    const PixelFormat f = d.ModeFormat();
    // This is the padded pitch: a 640-wide 16-bit mode reports 1296, not 1280.
    desc->lPitch = LONG(PitchFor(d.modeWidth, f.bytes));
    desc->dwRefreshRate = 60;
    DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB | (f.Indexed() ? DDPF_PALETTEINDEXED8 : 0);
    pf.dwRGBBitCount = DWORD(f.Bits());
    pf.dwRBitMask = f.rMask;
    pf.dwGBitMask = f.gMask;
    pf.dwBBitMask = f.bMask;
    return DD_OK;
}

HRESULT DirectDraw::RestoreAllSurfaces() {
    Display& d = TheDisplay();
    HRESULT hr;
    if (d.Inject(Call::RestoreAllSurfaces, hr)) return hr;
    // The display lists the surfaces of all DirectDraw objects, so the owner test keeps this call
    // to its own.
    for (Surface* s : d.surfaces)
        if (s->Owner() == this) s->Revive();
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    Display& d = TheDisplay();
    d.modeWidth = d.desktopWidth;
    d.modeHeight = d.desktopHeight;
    d.modeBpp = d.desktopBpp;
    return DD_OK;
}

// Exclusive use needs both the full-screen flag and a window, and one object at a time can hold
// it. The host is told only when the state changes, so repeating a request is harmless.
HRESULT DirectDraw::SetCooperativeLevel(HWND hWnd, DWORD flags) {
    Display& d = TheDisplay();
    HRESULT hr;
    if (d.Inject(Call::SetCooperativeLevel, hr)) return hr;
    if (flags & DDSCL_EXCLUSIVE) {
        if (!(flags & DDSCL_FULLSCREEN) || !hWnd) return DDERR_INVALIDPARAMS;
        if (d.exclusiveOwner && d.exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
        if (!exclusive_) {
            exclusive_ = true;
            d.exclusiveOwner = this;
            plat::SetFullScreen(true);
        }
        return DD_OK;
    }
    if (!(flags & DDSCL_NORMAL)) return DDERR_INVALIDPARAMS;
    // Leaving exclusive use does not touch the display mode; RestoreDisplayMode does that.
    if (exclusive_) {
        exclusive_ = false;
        d.exclusiveOwner = nullptr;
        plat::SetFullScreen(false);
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
    Display& d = TheDisplay();
    HRESULT hr;
    if (d.Inject(Call::SetDisplayMode, hr)) return hr;
    // While one object is exclusive, the others cannot change the mode; with no exclusive owner,
    // any object may.
    if (d.exclusiveOwner && d.exclusiveOwner != this) return DDERR_NOEXCLUSIVEMODE;
    if ((bpp != 8 && bpp != 16 && bpp != 32) || width == 0 || height == 0 || width > 4096 || height > 4096)
        return DDERR_INVALIDMODE;
    // Only the mode numbers change. Existing surfaces keep their size and format, and the new mode
    // applies to surfaces created afterwards.
    d.modeWidth = int(width);
    d.modeHeight = int(height);
    d.modeBpp = int(bpp);
    return DD_OK;
}

// Returns at once, so a loop cannot rely on it for its pace.
HRESULT DirectDraw::WaitForVerticalBlank(DWORD, HANDLE) { return DD_OK; }

}  // namespace plat::dd

// ---------------------------------------------------------------- creation

HRESULT DirectDrawEnumerateEx(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD) {
    if (!callback) return DDERR_INVALIDPARAMS;
    char description[] = "Primary Display Driver";
    char name[] = "display";
    // The callback runs once, so its return value has nothing to stop. The null GUID it receives
    // is one that DirectDrawCreateEx accepts, and the two strings live only until this function
    // returns.
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* out, REFIID iid, IUnknown* outer) {
    HRESULT hr;
    if (plat::dd::TheDisplay().Inject(plat::ddtest::Call::DirectDrawCreate, hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!IsEqualGUID(iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    if (!plat::dd::ZeroGuid(guid)) return DDERR_INVALIDDIRECTDRAWGUID;
    *out = static_cast<IDirectDraw7*>(new plat::dd::DirectDraw);
    return DD_OK;
}

HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    // Starts null, so a failed creation stores null through out.
    void* obj = nullptr;
    HRESULT hr = DirectDrawCreateEx(guid, &obj, IID_IDirectDraw7, outer);
    if (out) *out = static_cast<LPDIRECTDRAW>(obj);
    return hr;
}

// ---------------------------------------------------------------- test control

namespace plat::ddtest {

// Returns settings, counters and injected failures to their defaults. The current mode is left
// alone while DirectDraw objects are alive, and so are the surface list and the video memory in
// use, which belong to live surfaces.
void Reset() {
    dd::Display& d = dd::TheDisplay();
    d.desktopWidth = 640;
    d.desktopHeight = 480;
    d.desktopBpp = 16;
    d.layout = Layout::Rgb565;
    if (dd::g_liveObjects == 0) {
        d.modeWidth = 640;
        d.modeHeight = 480;
        d.modeBpp = 16;
    }
    d.videoTotal = 32u << 20;
    d.failures = {};
    d.calls = {};
    d.shows = 0;
    // Drops the picture shown last, so the next show has nothing earlier to compare with.
    d.ForgetShown();
    for (int j = 0; j < 256; ++j) d.gamma.red[j] = d.gamma.green[j] = d.gamma.blue[j] = WORD(j * 256);
    ++d.gammaVersion;
}

// Affects 16-bit formats chosen from now on; existing surfaces keep theirs.
void SetLayout(Layout layout) { dd::TheDisplay().layout = layout; }

void SetDesktopMode(int width, int height, int bpp) {
    dd::Display& d = dd::TheDisplay();
    d.desktopWidth = width;
    d.desktopHeight = height;
    d.desktopBpp = bpp;
    // With objects alive, the new desktop size waits until the mode is next restored to the
    // desktop's.
    if (dd::g_liveObjects == 0) {
        d.modeWidth = width;
        d.modeHeight = height;
        d.modeBpp = bpp;
    }
}

// Moves no existing surface; a total below the current use only means that nothing new fits.
void SetVideoMemory(DWORD totalBytes) { dd::TheDisplay().videoTotal = totalBytes; }

void FailCall(Call call, HRESULT result, int times, int skip) {
    // Replaces any earlier setting for this call; times 0 disarms it and a negative value fails
    // every call after the skipped ones.
    dd::TheDisplay().failures[size_t(call)] = {result, times, skip};
}

void ClearFailures() { dd::TheDisplay().failures = {}; }

// Includes calls that failed by injection, since Inject counts before it decides.
int CallCount(Call call) { return dd::TheDisplay().calls[size_t(call)]; }

// Surfaces in system memory are unaffected. The others are only marked here, and Revive gives them
// their memory back.
void LoseSurfaces() {
    for (dd::Surface* s : dd::TheDisplay().surfaces)
        if (s->InVideoMemory()) s->MarkLost();
}

int ShowCount() { return dd::TheDisplay().shows; }

}  // namespace plat::ddtest

// The objects behind the DirectDraw interfaces and the one display they share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "blit.h"
#include "pixel.h"
#include "platform/ddraw.h"
#include "platform/ddraw_test.h"
#include "platform/present.h"

namespace plat::dd {

class DirectDraw;
class Surface;
class Palette;

// A failure a test asked for: after letting `skip` calls through, the next `times` calls
// (every call when negative) fail with `result`.
struct InjectedFailure {
    HRESULT result = DD_OK;
    int times = 0;
    int skip = 0;

    bool Take(HRESULT& out) {
        if (times == 0) return false;
        if (skip > 0) {
            --skip;
            return false;
        }
        out = result;
        if (times > 0) --times;
        return true;
    }
};

// A second copy of a surface's picture kept elsewhere (the 3D device's framebuffer). The
// surface asks it to bring the memory up to date before the CPU reads or writes it, and
// tells it when the CPU has written.
class SurfaceMirror {
public:
    virtual void BeforeCpuAccess(Surface* surface) = 0;
    virtual void AfterCpuWrite(Surface* surface) = 0;

protected:
    ~SurfaceMirror() = default;
};

// Reference counting shared by every object: a COM object frees itself at zero.
template <class Interface>
class RefCounted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    ULONG refs_ = 1;
};

class Palette final : public RefCounted<IDirectDrawPalette> {
public:
    Palette(DWORD caps, int size, const PALETTEENTRY* entries);
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetCaps(LPDWORD caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    const PALETTEENTRY* Entries() const { return entries_.data(); }

private:
    DWORD caps_;
    int size_;
    std::array<PALETTEENTRY, 256> entries_{};
};

class Clipper final : public RefCounted<IDirectDrawClipper> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT SetHWnd(DWORD flags, HWND hWnd) override;
    HRESULT GetHWnd(HWND* hWnd) override;

private:
    HWND hwnd_ = nullptr;
};

// The primary surface's gamma ramp; one per display.
class GammaControl final : public RefCounted<IDirectDrawGammaControl> {
public:
    explicit GammaControl(Surface* primary);
    ~GammaControl() override;
    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;
    HRESULT SetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;

private:
    Surface* primary_;
};

class Surface final : public RefCounted<IDirectDrawSurface7> {
public:
    Surface(DirectDraw* owner, int width, int height, const PixelFormat& format, DWORD caps, bool video);
    ~Surface() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) override;
    HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 attached) override;
    HRESULT GetBltStatus(DWORD flags) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 src, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 src, LPRECT srcRect, DWORD trans) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE7 target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* out) override;
    HRESULT GetCaps(LPDDSCAPS2 caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* out) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* hdc) override;
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* out) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC hdc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT Unlock(LPRECT rect) override;

    // The flip chain: the primary owns its back buffers (one reference each). A mip-mapped
    // texture owns its next smaller level the same way.
    void AttachBackBuffer(Surface* back);
    void AttachMipLevel(Surface* next);

    int Width() const { return width_; }
    int Height() const { return height_; }
    long Pitch() const { return pitch_; }
    const PixelFormat& Format() const { return format_; }
    const uint8_t* Bits() const { return memory_.data(); }
    uint8_t* Bits() { return memory_.data(); }
    bool IsPrimary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
    bool InVideoMemory() const { return video_; }
    size_t Bytes() const { return memory_.size(); }
    bool Lost() const { return lost_; }
    void MarkLost() { lost_ = true; }
    // Gives a lost surface (and its back buffers) its memory back, contents undefined.
    void Revive();
    const Palette* AttachedPalette() const { return palette_; }
    DirectDraw* Owner() const { return owner_; }
    DWORD Caps() const { return caps_; }
    Surface* MipNext() const { return mipNext_; }
    // The Z buffer given to AddAttachedSurface, if any.
    Surface* AttachedZ() const { return attachedZ_; }
    // Moves whenever the CPU changes the picture (Unlock, Blt, ReleaseDC, Flip, Restore).
    unsigned Version() const { return version_; }
    // Unique over the run, so a cache keyed by it never mistakes a new surface at a freed
    // address for the old one.
    uint64_t Serial() const { return serial_; }
    bool HasSrcKey() const { return hasSrcKey_; }
    void SetMirror(SurfaceMirror* mirror) { mirror_ = mirror; }
    SurfaceMirror* Mirror() const { return mirror_; }

private:
    bool Busy() const { return locked_ || dc_ != nullptr; }
    void CpuAccess() {
        if (mirror_) mirror_->BeforeCpuAccess(this);
    }
    HRESULT Copy(const RECT& dest, Surface* src, const RECT& srcRect, const CopyKeys& keys);
    void FillDesc(DDSURFACEDESC2* desc) const;
    void Written();

    DirectDraw* owner_;
    int width_;
    int height_;
    long pitch_;
    PixelFormat format_;
    DWORD caps_;
    bool video_;
    std::vector<uint8_t> memory_;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
    bool hasSrcKey_ = false;
    bool hasDestKey_ = false;
    DDCOLORKEY srcKey_{};
    DDCOLORKEY destKey_{};
    Palette* palette_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    std::vector<Surface*> backBuffers_;  // primary of a flip chain only
    Surface* mipNext_ = nullptr;
    Surface* attachedZ_ = nullptr;
    SurfaceMirror* mirror_ = nullptr;
    bool lockReadOnly_ = false;
    unsigned version_ = 0;
    uint64_t serial_ = 0;
};

class DirectDraw final : public RefCounted<IDirectDraw7> {
public:
    DirectDraw();
    ~DirectDraw() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* out, IUnknown* outer) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT RestoreAllSurfaces() override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;

private:
    bool exclusive_ = false;
};

// The one display behind every DirectDraw object: its mode, video memory, live surfaces,
// gamma ramp, and the showing of the primary surface.
struct Display {
    int desktopWidth = 640, desktopHeight = 480, desktopBpp = 16;
    ddtest::Layout layout = ddtest::Layout::Rgb565;
    int modeWidth = 640, modeHeight = 480, modeBpp = 16;
    DWORD videoTotal = 32u << 20;
    DWORD videoUsed = 0;
    DirectDraw* exclusiveOwner = nullptr;
    Surface* primary = nullptr;
    std::vector<Surface*> surfaces;
    // Called as each surface dies (the 3D layer drops what it kept for it).
    void (*surfaceGone)(Surface* surface) = nullptr;
    uint64_t nextSerial = 1;
    DDGAMMARAMP gamma{};
    unsigned gammaVersion = 0;

    std::array<InjectedFailure, size_t(ddtest::Call::Count_)> failures{};
    std::array<int, size_t(ddtest::Call::Count_)> calls{};
    int shows = 0;

    // Show's work buffers: the picture shown last (forgotten when the primary changes, so
    // a new window always gets its first picture), the one being converted, and every
    // 16-bit value's XRGB for the format and gamma ramp it was built for.
    std::vector<uint32_t> shown;
    int shownWidth = 0;
    std::vector<uint32_t> next;
    std::vector<uint16_t> source16;  // the 16-bit pixels `shown` was made from, when kept
    std::vector<plat::FrameRect> changedRects;
    std::vector<uint32_t> table16;
    PixelFormat table16Format;
    unsigned table16Gamma = ~0u;

    Display();
    PixelFormat ModeFormat() const;
    // Counts the call; true (with the result to return) when a failure is injected.
    bool Inject(ddtest::Call call, HRESULT& result);
    // Converts the primary to XRGB8888 through the gamma ramp and hands it to the host.
    void Show();
    bool ShowChangedTiles16(Surface& s);
    void ForgetShown() {
        shown.clear();
        source16.clear();
        shownWidth = 0;
    }
};

Display& TheDisplay();

// Bytes per row: the row's bytes rounded up to 16, plus 16, so that code which assumes
// pitch == width * bytes per pixel shows its fault.
long PitchFor(int width, int bytes);

}  // namespace plat::dd

/*
 * Keeps each surface's pixels in ordinary memory and carries out DirectDraw copies, fills, flips,
 * locks and device contexts on them with the CPU. Blt and BltFast check their arguments, work out
 * the colour keys and hand over to Copy, which clips or scales. Paths that change pixels end in
 * Written, which raises the version, tells the mirror and shows the primary; Flip and Revive do
 * part of that by hand for other surfaces in the chain. Many interface methods first ask
 * Display::Inject, which can end the call with a result of its own. Surfaces register with the
 * shared Display for as long as they live.
 */
#include <algorithm>
#include <cstring>

#include "../gdi/gdi_internal.h"
#include "ddraw_internal.h"

namespace plat::dd {

using ddtest::Call;

namespace {

// Zero width or height passes here and only reversed edges fail, so an empty rectangle gets as far
// as Copy, which does nothing and reports success.
bool Ordered(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

// Covers the bits one pixel occupies: 0xFF for 1 byte, 0xFFFF for 2. Four bytes are handled apart
// because shifting a 32-bit value by 32 is undefined.
uint32_t PixelMask(const PixelFormat& f) { return f.bytes >= 4 ? 0xFFFFFFFFu : (1u << (f.Bits())) - 1; }

// Contents of a restored surface: what was there is gone.
constexpr uint8_t kGarbage = 0xCD;

// Maps destination offsets [0, dw) onto source offsets of a span of sw pixels, sampling
// the middle of each destination pixel.
int64_t MapNearest(int64_t i, int64_t sw, int64_t dw) { return ((2 * i + 1) * sw) / (2 * dw); }

}  // namespace

// Rounds the row up to 16 bytes and adds 16 more, so the pitch is always larger than width times
// bytes. With 100 pixels of 2 bytes, 200 rounds to 208 and the pitch is 224. Code that walks rows
// must step by the pitch, never by the width.
long PitchFor(int width, int bytes) { return ((long(width) * bytes + 15) & ~15L) + 16; }

// memory_ is sized from pitch_, so pitch_ has to be declared before it in the class; members are
// initialized in declaration order. The pixels start as zero.
Surface::Surface(DirectDraw* owner, int width, int height, const PixelFormat& format, DWORD caps, bool video)
    : owner_(owner),
      width_(width),
      height_(height),
      pitch_(PitchFor(width, format.bytes)),
      format_(format),
      caps_(caps),
      video_(video),
      memory_(size_t(pitch_) * size_t(height), 0) {
    // Keeps the owner alive as long as the surface; the destructor gives this reference back as
    // its last step.
    owner_->AddRef();
    Display& d = TheDisplay();
    serial_ = d.nextSerial++;
    d.surfaces.push_back(this);
    // Counts the row padding too: a 100 by 50 surface of 2-byte pixels takes 224 * 50 = 11200
    // bytes.
    if (video_) d.videoUsed += DWORD(memory_.size());
    if (IsPrimary()) {
        d.primary = this;
        d.ForgetShown();
    }
}

Surface::~Surface() {
    Display& d = TheDisplay();
    // Runs first, while the surface still has its pixels and attachments, so the callback is given
    // a whole object.
    if (d.surfaceGone) d.surfaceGone(this);
    if (attachedZ_) attachedZ_->Release();
    std::erase(d.surfaces, this);
    // Show returns early on a null primary, so clearing the pointer keeps it from reading a
    // destroyed surface.
    if (d.primary == this) {
        d.primary = nullptr;
        d.ForgetShown();
    }
    // The subtraction is capped at the current total, since an unsigned counter would otherwise
    // wrap round to a huge value.
    if (video_) d.videoUsed -= std::min<DWORD>(d.videoUsed, DWORD(memory_.size()));
    if (dc_) gdi::DestroySurfaceDC(dc_);
    for (Surface* b : backBuffers_) b->Release();
    if (mipNext_) mipNext_->Release();
    if (palette_) palette_->Release();
    if (clipper_) clipper_->Release();
    owner_->Release();
}

// Takes over the caller's reference: nothing is added here, yet the destructor releases every back
// buffer. The same holds for the next mip level.
void Surface::AttachBackBuffer(Surface* back) { backBuffers_.push_back(back); }
void Surface::AttachMipLevel(Surface* next) { mipNext_ = next; }

// To be called after each finished change to the pixels, or to how they are seen, as with a new
// palette. On the primary it shows the picture at once, so the contents must be complete by then.
void Surface::Written() {
    ++version_;
    if (mirror_) mirror_->AfterCpuWrite(this);
    if (IsPrimary()) TheDisplay().Show();
}

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE7 attachedIface) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::AddAttachedSurface, hr)) return hr;
    // The cast tells this class's own surfaces from foreign implementations of the interface,
    // which yield null. A null argument and a foreign object get different error codes.
    Surface* z = attachedIface ? dynamic_cast<Surface*>(attachedIface) : nullptr;
    if (!z) return attachedIface ? DDERR_INVALIDOBJECT : DDERR_INVALIDPARAMS;
    // Only a Z buffer of the target's size attaches; flip chains and mip levels are built
    // at creation.
    if (!(z->caps_ & DDSCAPS_ZBUFFER) || z == this) return DDERR_CANNOTATTACHSURFACE;
    if (z->width_ != width_ || z->height_ != height_) return DDERR_CANNOTATTACHSURFACE;
    if (attachedZ_) return DDERR_SURFACEALREADYATTACHED;
    // The reference taken here is returned by DeleteAttachedSurface or by the destructor.
    z->AddRef();
    attachedZ_ = z;
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, LPDIRECTDRAWSURFACE7 attachedIface) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::DeleteAttachedSurface, hr)) return hr;
    Surface* z = attachedIface ? dynamic_cast<Surface*>(attachedIface) : nullptr;
    // A null interface detaches whichever Z buffer is attached; a non-null one must be that very
    // buffer.
    if (!attachedZ_ || (attachedIface && z != attachedZ_)) return DDERR_SURFACENOTATTACHED;
    // The field is cleared before the release, because the release may destroy the buffer and no
    // stale pointer may remain.
    Surface* old = attachedZ_;
    attachedZ_ = nullptr;
    old->Release();
    return DD_OK;
}

// Copies finish before Blt returns, so there is no "still drawing" answer; only a lost surface is
// reported.
HRESULT Surface::GetBltStatus(DWORD flags) {
    if (!(flags & (DDGBS_CANBLT | DDGBS_ISBLTDONE))) return DDERR_INVALIDPARAMS;
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(riid, IID_IDirectDrawSurface7)) {
        AddRef();
        *out = static_cast<IDirectDrawSurface7*>(this);
        return S_OK;
    }
    if (IsEqualGUID(riid, IID_IDirectDrawGammaControl)) {
        HRESULT hr;
        if (TheDisplay().Inject(Call::QueryGammaControl, hr)) return hr;
        // Gamma acts on the picture as it is shown, so just the primary offers this interface.
        if (!IsPrimary()) return E_NOINTERFACE;
        *out = static_cast<IDirectDrawGammaControl*>(new GammaControl(this));
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Expects rectangles with ordered edges and both surfaces using the same number of bytes per
// pixel; Blt and BltFast check this. Parts outside either surface are dropped without an error,
// and Written is called only if something may have been copied.
HRESULT Surface::Copy(const RECT& d, Surface* src, const RECT& s, const CopyKeys& keys) {
    // Sizes are taken in 64 bits because the difference of two LONG coordinates can overflow 32.
    const int64_t dw = int64_t(d.right) - d.left, dh = int64_t(d.bottom) - d.top;
    const int64_t sw = int64_t(s.right) - s.left, sh = int64_t(s.bottom) - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return DD_OK;
    const int bytes = format_.bytes;

    // A copy of a surface onto itself reads from a snapshot, so overlapping areas come out
    // as if read before written.
    std::vector<uint8_t> snapshot;
    const uint8_t* srcBits = src->memory_.data();
    if (src == this) {
        snapshot = memory_;
        srcBits = snapshot.data();
    }

    if (dw == sw && dh == sh) {
        // Destination x for source x = 0 is d.left - s.left; keep both inside their surfaces.
        const int64_t x0 = std::max({int64_t(d.left), int64_t(0), int64_t(d.left) - s.left});
        // Example: d.left = -10 and s.left = 0 with 50 columns gives x0 = 0, x1 = 40 and sx = 10,
        // so the ten columns off the left edge are skipped in the source as well. With d.left = 20
        // and s.left = -5, x0 becomes 25 and sx becomes 0.
        const int64_t x1 = std::min({int64_t(d.right), int64_t(width_), int64_t(d.left) - s.left + src->width_});
        const int64_t y0 = std::max({int64_t(d.top), int64_t(0), int64_t(d.top) - s.top});
        const int64_t y1 = std::min({int64_t(d.bottom), int64_t(height_), int64_t(d.top) - s.top + src->height_});
        if (x0 >= x1 || y0 >= y1) return DD_OK;
        const int64_t sx = s.left + (x0 - d.left), sy = s.top + (y0 - d.top);
        PixelArea to{memory_.data() + y0 * pitch_ + x0 * bytes, pitch_};
        PixelArea from{const_cast<uint8_t*>(srcBits) + sy * src->pitch_ + sx * bytes, src->pitch_};
        CopyArea(to, from, int(x1 - x0), int(y1 - y0), bytes, keys);
    } else {
        // Nearest pixel. The mapping is monotonic, so the columns and rows whose source lies
        // inside the source surface form one run each.
        auto span = [](int64_t dLo, int64_t dLen, int64_t limit, int64_t sLo, int64_t sLen, int64_t srcLimit,
                       std::vector<int>& map) -> int64_t {
            // Collects the source index of each usable destination pixel in map and returns the
            // first such destination. It returns -1 when there is none, so the map must be tested
            // for empty before that result is used.
            int64_t first = -1;
            for (int64_t x = std::max<int64_t>(dLo, 0); x < std::min<int64_t>(dLo + dLen, limit); ++x) {
                // Stretching 2 pixels to 4 reads sources 0, 0, 1, 1; shrinking 4 to 2 reads 1 and
                // 3. The offset counts from the unclipped left edge, so clipping does not shift
                // the picture.
                int64_t sx = sLo + MapNearest(x - dLo, sLen, dLen);
                if (sx < 0 || sx >= srcLimit) {
                    // Once the run has begun, the first source outside the surface ends it, since
                    // later ones lie further out.
                    if (first >= 0) break;
                    continue;
                }
                if (first < 0) first = x;
                map.push_back(int(sx));
            }
            return first;
        };
        std::vector<int> xs, ys;
        const int64_t x0 = span(d.left, dw, width_, s.left, sw, src->width_, xs);
        const int64_t y0 = span(d.top, dh, height_, s.top, sh, src->height_, ys);
        if (xs.empty() || ys.empty()) return DD_OK;
        PixelArea to{memory_.data() + y0 * pitch_ + x0 * bytes, pitch_};
        // Starts at the surface's origin, unlike the unscaled case, because xs and ys already hold
        // absolute source coordinates.
        PixelArea from{const_cast<uint8_t*>(srcBits), src->pitch_};
        StretchArea(to, from, xs, ys, bytes, keys);
    }
    Written();
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 srcIface, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::Blt, hr)) return hr;
    Surface* src = srcIface ? dynamic_cast<Surface*>(srcIface) : nullptr;
    if (srcIface && !src) return DDERR_INVALIDOBJECT;
    if (lost_ || (src && src->lost_)) return DDERR_SURFACELOST;
    if (Busy() || (src && src->Busy())) return DDERR_SURFACEBUSY;
    const RECT d = destRect ? *destRect : RECT{0, 0, width_, height_};
    if (!Ordered(d)) return DDERR_INVALIDRECT;
    if (src) src->CpuAccess();
    CpuAccess();

    // A fill needs no source and ignores one that is given. The rectangle is clipped to the
    // surface, and a fill that falls wholly outside succeeds without touching the version.
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        const LONG x0 = std::max<LONG>(d.left, 0), x1 = std::min<LONG>(d.right, width_);
        const LONG y0 = std::max<LONG>(d.top, 0), y1 = std::min<LONG>(d.bottom, height_);
        if (x0 < x1 && y0 < y1) {
            FillArea({memory_.data() + long(y0) * pitch_ + long(x0) * format_.bytes, pitch_}, x1 - x0, y1 - y0,
                     format_.bytes, fx->dwFillColor & PixelMask(format_));
            Written();
        }
        return DD_OK;
    }

    if (!src) return DDERR_INVALIDPARAMS;
    if (src->format_.bytes != format_.bytes) return DDERR_INVALIDPIXELFORMAT;
    const RECT s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    if (!Ordered(s)) return DDERR_INVALIDRECT;

    CopyKeys keys;
    // Keys are cut to the pixel's width so they can equal a stored pixel: for 2-byte pixels
    // 0xFFFFF81F becomes 0xF81F. Only the low value of a key range is used.
    const uint32_t mask = PixelMask(format_);
    // A key passed in fx takes precedence over the one stored on the surface. Asking for the
    // stored key when none is set gives a plain copy, not an error.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        if (!fx) return DDERR_INVALIDPARAMS;
        keys.useSrcKey = true;
        keys.srcKey = fx->ddckSrcColorkey.dwColorSpaceLowValue & mask;
    } else if ((flags & DDBLT_KEYSRC) && src->hasSrcKey_) {
        keys.useSrcKey = true;
        keys.srcKey = src->srcKey_.dwColorSpaceLowValue & mask;
    }
    if (flags & DDBLT_KEYDESTOVERRIDE) {
        if (!fx) return DDERR_INVALIDPARAMS;
        keys.useDestKey = true;
        keys.destKey = fx->ddckDestColorkey.dwColorSpaceLowValue & mask;
    } else if ((flags & DDBLT_KEYDEST) && hasDestKey_) {
        keys.useDestKey = true;
        keys.destKey = destKey_.dwColorSpaceLowValue & mask;
    }
    return Copy(d, src, s, keys);
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE7 srcIface, LPRECT srcRect, DWORD trans) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::BltFast, hr)) return hr;
    Surface* src = srcIface ? dynamic_cast<Surface*>(srcIface) : nullptr;
    if (!src) return srcIface ? DDERR_INVALIDOBJECT : DDERR_INVALIDPARAMS;
    if (lost_ || src->lost_) return DDERR_SURFACELOST;
    if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;
    if (src->format_.bytes != format_.bytes) return DDERR_INVALIDPIXELFORMAT;
    const RECT s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    if (!Ordered(s)) return DDERR_INVALIDRECT;
    src->CpuAccess();
    CpuAccess();
    // The position arrives as DWORD; callers pass negative values through it.
    const LONG dx = LONG(x), dy = LONG(y);
    // The destination takes its size from the source rectangle, so Copy always uses its unscaled
    // path here. An x of 0xFFFFFFF6 arrives as -10 and is clipped there.
    const RECT d{dx, dy, LONG(int64_t(dx) + s.right - s.left), LONG(int64_t(dy) + s.bottom - s.top)};

    CopyKeys keys;
    const uint32_t mask = PixelMask(format_);
    if ((trans & DDBLTFAST_SRCCOLORKEY) && src->hasSrcKey_) {
        keys.useSrcKey = true;
        keys.srcKey = src->srcKey_.dwColorSpaceLowValue & mask;
    }
    if ((trans & DDBLTFAST_DESTCOLORKEY) && hasDestKey_) {
        keys.useDestKey = true;
        keys.destKey = destKey_.dwColorSpaceLowValue & mask;
    }
    return Copy(d, src, s, keys);
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE7, DWORD) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::Flip, hr)) return hr;
    if (backBuffers_.empty()) return DDERR_NOTFLIPPABLE;
    if (lost_) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    // The whole chain is checked before anything moves, so a refused flip leaves every buffer as
    // it was. A pointer handed out by Lock would belong to another surface after the swap.
    for (Surface* b : backBuffers_) {
        if (b->lost_) return DDERR_SURFACELOST;
        if (b->Busy()) return DDERR_SURFACEBUSY;
    }
    CpuAccess();
    for (Surface* b : backBuffers_) b->CpuAccess();
    // The front takes the first back buffer's picture; the buffers move up the chain.
    std::swap(memory_, backBuffers_.front()->memory_);
    // With front F and back buffers A and B, the first swap gives A in front and F, B behind; this
    // loop then gives B, F. The old front ends up last. Only the vectors' storage changes hands,
    // so no pixels are copied and each surface object keeps its identity.
    for (size_t i = 0; i + 1 < backBuffers_.size(); ++i) std::swap(backBuffers_[i]->memory_, backBuffers_[i + 1]->memory_);
    // Back buffers need their version and mirror updated as well, since the Written below covers
    // the front alone.
    for (Surface* b : backBuffers_) {
        ++b->version_;
        if (b->mirror_) b->mirror_->AfterCpuWrite(b);
    }
    Written();
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* out) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::GetAttachedSurface, hr)) return hr;
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Gives the nearest link only, with a reference the caller must release. Deeper mip levels are
    // reached by asking each returned level in turn.
    if ((caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) && !backBuffers_.empty()) {
        backBuffers_.front()->AddRef();
        *out = backBuffers_.front();
        return DD_OK;
    }
    if ((caps->dwCaps & DDSCAPS_MIPMAP) && mipNext_) {
        mipNext_->AddRef();
        *out = mipNext_;
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = DDSCAPS2{};
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = clipper_;
    if (!clipper_) return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
    // The new clipper is referenced before the old one is released, so setting the same clipper
    // again cannot destroy it in between.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::SetColorKey, hr)) return hr;
    if (lost_) return DDERR_SURFACELOST;
    const uint32_t mask = PixelMask(format_);
    // A null key removes the stored one. If both the source and destination flags are given, the
    // source key alone is set.
    auto set = [&](bool& has, DDCOLORKEY& slot) {
        has = key != nullptr;
        if (key) slot = {key->dwColorSpaceLowValue & mask, key->dwColorSpaceHighValue & mask};
    };
    if (flags & DDCKEY_SRCBLT)
        set(hasSrcKey_, srcKey_);
    else if (flags & DDCKEY_DESTBLT)
        set(hasDestKey_, destKey_);
    else if (flags & (DDCKEY_SRCOVERLAY | DDCKEY_DESTOVERLAY))
        return DDERR_NOOVERLAYHW;
    else
        return DDERR_INVALIDPARAMS;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (!key) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (flags & DDCKEY_SRCBLT) {
        if (!hasSrcKey_) return DDERR_NOCOLORKEY;
        *key = srcKey_;
        return DD_OK;
    }
    if (flags & DDCKEY_DESTBLT) {
        if (!hasDestKey_) return DDERR_NOCOLORKEY;
        *key = destKey_;
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT Surface::GetDC(HDC* hdc) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::GetDC, hr)) return hr;
    if (!hdc) return DDERR_INVALIDPARAMS;
    *hdc = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    if (dc_) return DDERR_DCALREADYCREATED;
    if (locked_) return DDERR_SURFACEBUSY;
    CpuAccess();
    gdi::Target t;
    // The device context draws straight into this surface's pixels, with no copy to bring back, so
    // memory_ must stay in place until ReleaseDC.
    t.bits = memory_.data();
    t.width = width_;
    t.height = height_;
    t.pitch = pitch_;
    t.format = format_;
    t.palette = palette_ ? palette_->Entries() : nullptr;
    t.keyed = hasSrcKey_;
    t.key = srcKey_.dwColorSpaceLowValue;
    dc_ = gdi::CreateSurfaceDC(t, this);
    *hdc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
    if (!dc_) return DDERR_NODC;
    if (hdc != dc_) return DDERR_INVALIDPARAMS;
    gdi::DestroySurfaceDC(dc_);
    dc_ = nullptr;
    // What was drawn through the context is not tracked, so every release counts as a write. dc_
    // is already cleared at this point.
    Written();
    return DD_OK;
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_) return DDERR_NOPALETTEATTACHED;
    palette_->AddRef();
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE paletteIface) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::SetPalette, hr)) return hr;
    if (lost_) return DDERR_SURFACELOST;
    Palette* p = paletteIface ? dynamic_cast<Palette*>(paletteIface) : nullptr;
    if (paletteIface && !p) return DDERR_INVALIDOBJECT;
    // Palettes belong to 8-bit surfaces only.
    if (!format_.Indexed()) return DDERR_INVALIDPIXELFORMAT;
    if (p) p->AddRef();
    if (palette_) palette_->Release();
    palette_ = p;
    // The indices are unchanged but their colours are not; Show reads the attached palette anew,
    // so a primary appears in the new colours straight away.
    Written();
    return DD_OK;
}

void Surface::FillDesc(DDSURFACEDESC2* desc) const {
    // The caller's dwSize is saved across the reset of the structure, which clears everything
    // else.
    const DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width_);
    desc->dwHeight = DWORD(height_);
    desc->lPitch = LONG(pitch_);
    desc->ddsCaps.dwCaps = caps_;
    if (caps_ & DDSCAPS_MIPMAP) {
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        // The count includes this level: a surface with two smaller levels below it reports 3.
        desc->dwMipMapCount = 1;
        for (const Surface* m = mipNext_; m; m = m->mipNext_) ++desc->dwMipMapCount;
    }
    if (!backBuffers_.empty()) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = DWORD(backBuffers_.size());
    }
    if (hasSrcKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = srcKey_;
    }
    if (hasDestKey_) {
        desc->dwFlags |= DDSD_CKDESTBLT;
        desc->ddckCKDestBlt = destKey_;
    }
    // GetPixelFormat is not const but only reads the surface, so casting const away changes
    // nothing.
    const_cast<Surface*>(this)->GetPixelFormat(&desc->ddpfPixelFormat);
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT pf) {
    if (!pf) return DDERR_INVALIDPARAMS;
    *pf = DDPIXELFORMAT{};
    pf->dwSize = sizeof(DDPIXELFORMAT);
    pf->dwRGBBitCount = DWORD(format_.Bits());
    // Tested before the colour cases, so a Z buffer reports a depth mask and no colour masks.
    if (caps_ & DDSCAPS_ZBUFFER) {
        pf->dwFlags = DDPF_ZBUFFER;
        pf->dwZBitMask = format_.bytes >= 4 ? 0xFFFFFFFFu : 0xFFFFu;
        return DD_OK;
    }
    if (format_.Indexed()) {
        pf->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        return DD_OK;
    }
    pf->dwFlags = DDPF_RGB | (format_.aMask ? DDPF_ALPHAPIXELS : 0);
    pf->dwRBitMask = format_.rMask;
    pf->dwGBitMask = format_.gMask;
    pf->dwBBitMask = format_.bMask;
    pf->dwRGBAlphaBitMask = format_.aMask;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::GetSurfaceDesc, hr)) return hr;
    if (!desc) return DDERR_INVALIDPARAMS;
    FillDesc(desc);
    return DD_OK;
}

HRESULT Surface::IsLost() { return lost_ ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) {
    HRESULT hr;
    if (TheDisplay().Inject(Call::Lock, hr)) return hr;
    if (!desc) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (Busy()) return DDERR_SURFACEBUSY;
    RECT r = rect ? *rect : RECT{0, 0, width_, height_};
    // Unlike Blt, nothing is clipped: the caller writes through a raw pointer, so the rectangle
    // must lie wholly inside the surface.
    if (!Ordered(r) || r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_) return DDERR_INVALIDRECT;
    CpuAccess();
    FillDesc(desc);
    // Has to follow FillDesc, which resets the flags and the pointer.
    desc->dwFlags |= DDSD_LPSURFACE;
    lockReadOnly_ = (flags & DDLOCK_READONLY) != 0;
    // Points at the rectangle's top left pixel. For left 10 and top 2 with 2-byte pixels and a
    // pitch of 224, the offset is 2 * 224 + 20 = 468 bytes.
    desc->lpSurface = memory_.data() + long(r.top) * pitch_ + long(r.left) * format_.bytes;
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPRECT) {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    // A read-only lock leaves the version, the mirror and the screen alone. The flag was stored by
    // Lock, as the rectangle passed here is ignored.
    if (!lockReadOnly_) Written();
    return DD_OK;
}

HRESULT Surface::Restore() {
    HRESULT hr;
    if (TheDisplay().Inject(Call::Restore, hr)) return hr;
    Revive();
    return DD_OK;
}

// Goes down the back buffers and mip levels, so restoring the front restores its chain. Surfaces
// that were not lost keep their pixels. Written is not called, so the filler is not shown from
// here; a later write to the primary brings up the next picture.
void Surface::Revive() {
    if (lost_) {
        std::fill(memory_.begin(), memory_.end(), kGarbage);
        lost_ = false;
        ++version_;
        if (mirror_) mirror_->AfterCpuWrite(this);
    }
    for (Surface* b : backBuffers_) b->Revive();
    if (mipNext_) mipNext_->Revive();
}

}  // namespace plat::dd

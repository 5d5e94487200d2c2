/*
 * Combines pixels of two locked surfaces in software and saves a surface area as a bitmap file.
 * The additive, subtractive and half blits pass a per-pixel function to Frame16, while
 * DDEX_BlendBlt does its own locking and hands the rows to BlendRows. Both routes cut the
 * rectangle with ClipArea before touching a pixel, and both leave the destination alone where the
 * source equals the colour key. DDEX_DrawByMode clips to the destination and then picks one of
 * these routines or a plain keyed copy. Each routine that locks a surface also unlocks it on its
 * failure paths.
 */
#include "core/ddex.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "platform/files.h"
#include "tools/debugapi.h"

// ---------------------------------------------------------------- one pixel

namespace ddex {

WORD Additive(WORD s, WORD d, DWORD rMask, DWORD gMask, DWORD bMask) {
    // Channels are added in place under their masks, in 32 bits, so a carry shows up as a sum
    // above the mask. For red in 5-6-5, 0x8000 + 0x9000 = 0x11000 exceeds 0xF800 and becomes
    // 0xF800.
    DWORD out = 0;
    for (DWORD m : {rMask, gMask, bMask}) {
        DWORD r = (s & m) + (d & m);
        out |= r > m ? m : r;
    }
    return static_cast<WORD>(out);
}

WORD Subtractive(WORD s, WORD d, bool b555) {
    const int gBits = b555 ? 5 : 6, rShift = b555 ? 10 : 11;
    const unsigned gMax = (1u << gBits) - 1;
    // The operands are unsigned, so a plain difference below 0 would wrap to a huge value and
    // spill into the other channels; 4 - 10 gives 0 here.
    auto sub = [](unsigned dv, unsigned sv) { return dv >= sv ? dv - sv : 0u; };
    unsigned b = sub(d & 31, s & 31);
    unsigned g = sub((d >> 5) & gMax, (s >> 5) & gMax);
    unsigned r = sub((d >> rShift) & 31, (s >> rShift) & 31);
    return static_cast<WORD>(b | g << 5 | r << rShift);
}

WORD Half(WORD s, WORD d, bool b555) {
    // The mask clears the lowest bit of each channel, so the shift cannot push it into the channel
    // below. The price is rounding down twice: 31 and 31 give 15 + 15 = 30.
    const WORD m = b555 ? 0x7BDE : 0xF7DE;
    return static_cast<WORD>(((s & m) >> 1) + ((d & m) >> 1));
}

// d + floor(a (s - d) / 256) = floor((a s + (256 - a) d) / 256): no negative products.
WORD Blend16(WORD s, WORD d, unsigned a, bool b555) {
    const unsigned gMask = b555 ? 0x1F : 0x3F, rShift = b555 ? 10 : 11;
    // Needs a in 0..256, since a larger weight would wrap na. 256 gives exactly s and 0 exactly d;
    // with a = 128, s = 31 and d = 0 the result is 3968 >> 8 = 15.
    const unsigned na = 256 - a;
    unsigned b = (a * (s & 31u) + na * (d & 31u)) >> 8;
    unsigned g = (a * ((s >> 5) & gMask) + na * ((d >> 5) & gMask)) >> 8;
    unsigned r = (a * ((s >> rShift) & 31u) + na * ((d >> rShift) & 31u)) >> 8;
    return static_cast<WORD>(b | g << 5 | r << rShift);
}

// ---------------------------------------------------------------- areas

namespace {

// The part of a source rectangle drawn at (x, y) that lies on both surfaces.
struct Area {
    int sx, sy, dx, dy, w, h;
};

bool ClipArea(const RECT& rc, int x, int y, int srcW, int srcH, int dstW, int dstH, Area* out) {
    // Writes the result only when something is left to draw. A 32-pixel-wide source at x = -10 has
    // 10 columns cut: sx becomes 10, dx becomes 0 and w becomes 22.
    int sx = rc.left, sy = rc.top, dx = x, dy = y;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Cut what lies before the start of either surface, then what passes either end.
    int cut = std::max({0, -sx, -dx});
    // Source and destination start move by the same amount, so each source pixel still lands where
    // it would have without the cut.
    sx += cut, dx += cut, w -= cut;
    cut = std::max({0, -sy, -dy});
    sy += cut, dy += cut, h -= cut;
    // A start beyond either surface makes its remaining width negative, which the test below
    // rejects.
    w = std::min({w, srcW - sx, dstW - dx});
    h = std::min({h, srcH - sy, dstH - dy});
    if (w <= 0 || h <= 0) return false;
    *out = Area{sx, sy, dx, dy, w, h};
    return true;
}

}  // namespace
}  // namespace ddex

namespace {

using ddex::Area;
using ddex::ClipArea;

// The layout is asked of the back screen, not of the surfaces being drawn, so callers rely on
// those sharing its format.
bool BackIs555() { return DD_If555(DD_GetBackScreen()) == 1; }

BYTE* Row(const DDSURFACEDESC2& d, int y, int x, int bytes) {
    // lPitch is the distance between rows in bytes and can be larger than the width times the
    // pixel size, so rows must be reached through it.
    return static_cast<BYTE*>(d.lpSurface) + static_cast<long>(y) * d.lPitch + static_cast<long>(x) * bytes;
}

// The frame of the additive, subtractive and half routines: both surfaces locked, the
// destination 16 bits per pixel, every non-key source pixel turned into its result.
template <class F>
HRESULT Frame16(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, const RECT& rc, int x, int y, DWORD key,
                F pixel) {
    DDSURFACEDESC2 dd{}, sd{};
    dd.dwSize = sd.dwSize = sizeof(DDSURFACEDESC2);
    // Both locks are tried before either result is judged; the unlock helper then releases just
    // those that succeeded, in reverse order.
    bool destLocked = DD_LockSurface(lpDest, &dd) != 0;
    bool srcLocked = DD_LockSurface(lpSrc, &sd) != 0;
    auto unlock = [&] {
        if (srcLocked) DD_UnlockSurface(lpSrc);
        if (destLocked) DD_UnlockSurface(lpDest);
    };
    // Tested before the asserts, so a destination of another depth fails quietly and the asserts
    // are left for missing pixel memory.
    if (destLocked && dd.ddpfPixelFormat.dwRGBBitCount != 16) {
        unlock();
        return E_FAIL;
    }
    void* pSrc = srcLocked ? sd.lpSurface : nullptr;
    void* pDst = destLocked ? dd.lpSurface : nullptr;
    DEBUG_Assert(pSrc != NULL);
    DEBUG_Assert(pDst != NULL);
    if (pSrc == nullptr || pDst == nullptr || sd.ddpfPixelFormat.dwRGBBitCount != 16) {
        unlock();
        return E_FAIL;
    }
    Area a;
    // A rectangle that is clipped away entirely is no error: nothing is drawn and the result is
    // still 0.
    if (ClipArea(rc, x, y, int(sd.dwWidth), int(sd.dwHeight), int(dd.dwWidth), int(dd.dwHeight), &a)) {
        for (int r = 0; r < a.h; ++r) {
            const WORD* s = reinterpret_cast<const WORD*>(Row(sd, a.sy + r, a.sx, 2));
            WORD* d = reinterpret_cast<WORD*>(Row(dd, a.dy + r, a.dx, 2));
            // The key is compared at its full 32 bits, so a key above 0xFFFF matches no pixel and
            // every pixel is drawn.
            for (int i = 0; i < a.w; ++i)
                if (s[i] != key) d[i] = pixel(s[i], d[i]);
        }
    }
    unlock();
    return 0;
}

// Eight 16-bit pixels at a time in vector lanes: every channel product fits in 16 bits
// (63 * 256), so each lane computes (a s + (256 - a) d) >> 8 exactly as one pixel does.
typedef uint16_t Lanes __attribute__((vector_size(16)));

void BlendEight(const WORD* src, WORD* dst, unsigned alpha, WORD key, bool b555) {
    Lanes s, d;
    // Copied in and out with memcpy because a row may start at an address that is not a multiple
    // of 16.
    std::memcpy(&s, src, sizeof s);
    std::memcpy(&d, dst, sizeof d);
    const uint16_t gMask = b555 ? 0x1F : 0x3F, rShift = b555 ? 10 : 11;
    const uint16_t a = static_cast<uint16_t>(alpha), na = static_cast<uint16_t>(256 - alpha);
    // The two weights add up to 256, so the sum of both products stays within the lane too, at
    // most 63 * 256 = 16128.
    Lanes b = ((s & 31) * a + (d & 31) * na) >> 8;
    Lanes g = (((s >> 5) & gMask) * a + ((d >> 5) & gMask) * na) >> 8;
    Lanes r = (((s >> rShift) & 31) * a + ((d >> rShift) & 31) * na) >> 8;
    Lanes blended = b | (g << 5) | (r << rShift);
    Lanes keep = (Lanes)(s == key);  // all ones where the source is the key
    // Selects without a branch: lanes whose source is the key take the old destination, the others
    // the blend.
    Lanes out = (blended & ~keep) | (d & keep);
    std::memcpy(dst, &out, sizeof out);
}

// Alpha blend rows of one layout over the locked surfaces.
void BlendRows(const DDSURFACEDESC2& sd, const DDSURFACEDESC2& dd, const Area& a, unsigned alpha, DWORD key,
               int layout) {
    if (layout == 15 || layout == 16) {
        const bool b555 = layout == 15;
        // Cut to 16 bits to compare with whole pixels; bits above that in the key have no effect
        // here.
        const WORD k = static_cast<WORD>(key);
        for (int r = 0; r < a.h; ++r) {
            const WORD* s = reinterpret_cast<const WORD*>(Row(sd, a.sy + r, a.sx, 2));
            WORD* d = reinterpret_cast<WORD*>(Row(dd, a.dy + r, a.dx, 2));
            int i = 0;
            // Full groups of eight go through the lanes and the rest one by one: a width of 21
            // takes two groups and 5 single pixels. Both paths must round alike, or a seam would
            // show where they meet.
            for (; i + 8 <= a.w; i += 8) BlendEight(s + i, d + i, alpha, k, b555);
            for (; i < a.w; ++i)
                if (s[i] != k) d[i] = ddex::Blend16(s[i], d[i], alpha, b555);
        }
        return;
    }
    const int bytes = layout == 24 ? 3 : 4;
    for (int r = 0; r < a.h; ++r) {
        const BYTE* s = Row(sd, a.sy + r, a.sx, bytes);
        BYTE* d = Row(dd, a.dy + r, a.dx, bytes);
        for (int i = 0; i < a.w; ++i, s += bytes, d += bytes) {
            // Only the three colour bytes are compared, so a fourth byte in the pixel or the key
            // does not matter.
            DWORD p = DWORD(s[0]) | DWORD(s[1]) << 8 | DWORD(s[2]) << 16;
            if (p == (key & 0xFFFFFF)) continue;
            // Stops at three channels, which leaves the fourth byte of a 32-bit destination pixel
            // untouched.
            for (int c = 0; c < 3; ++c) d[c] = ddex::Blend8(s[c], d[c], alpha);
        }
    }
}

}  // namespace

HRESULT DDEX_AdditiveBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y, WORD,
                         DWORD dwColorKey) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    if (lpDest == nullptr || FAILED(lpDest->GetPixelFormat(&pf))) return E_FAIL;
    // The masks come from the destination and are applied to the source as well, so both must have
    // the same channel layout.
    const DWORD rm = pf.dwRBitMask, gm = pf.dwGBitMask, bm = pf.dwBBitMask;
    return Frame16(lpSrc, lpDest, rcSrc, x, y, dwColorKey, [=](WORD s, WORD d) { return ddex::Additive(s, d, rm, gm, bm); });
}

HRESULT DDEX_SubtractiveBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y, WORD,
                            DWORD dwColorKey) {
    const bool b555 = BackIs555();
    return Frame16(lpSrc, lpDest, rcSrc, x, y, dwColorKey, [=](WORD s, WORD d) { return ddex::Subtractive(s, d, b555); });
}

HRESULT DDEX_HalfBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, RECT rcSrc, int x, int y, WORD,
                     DWORD dwColorKey) {
    const bool b555 = BackIs555();
    return Frame16(lpSrc, lpDest, rcSrc, x, y, dwColorKey, [=](WORD s, WORD d) { return ddex::Half(s, d, b555); });
}

void DDEX_BlendBlt(LPDIRECTDRAWSURFACE7 lpSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, RECT rcSrc, WORD wAlpha,
                   DWORD dwColorKey, int nLayout) {
    if (lpSrc == nullptr || lpDest == nullptr) return;
    if (nLayout != 15 && nLayout != 16 && nLayout != 24 && nLayout != 32) return;
    // Without the limit, 256 - alpha would wrap for a weight such as 300.
    const unsigned alpha = std::min<unsigned>(wAlpha, 256);
    DDSURFACEDESC2 sd{}, dd{};
    sd.dwSize = dd.dwSize = sizeof(DDSURFACEDESC2);
    if (FAILED(lpSrc->Lock(nullptr, &sd, DDLOCK_WAIT, nullptr))) return;
    if (FAILED(lpDest->Lock(nullptr, &dd, DDLOCK_WAIT, nullptr))) {
        // The source is already locked at this point and must be released before leaving.
        lpSrc->Unlock(nullptr);
        return;
    }
    // The layout must be the surfaces' own depth, or rows would be walked past their end.
    const DWORD bits = nLayout == 15 ? 16 : DWORD(nLayout);
    Area a;
    if (sd.ddpfPixelFormat.dwRGBBitCount == bits && dd.ddpfPixelFormat.dwRGBBitCount == bits &&
        ClipArea(rcSrc, x, y, int(sd.dwWidth), int(sd.dwHeight), int(dd.dwWidth), int(dd.dwHeight), &a))
        BlendRows(sd, dd, a, alpha, dwColorKey, nLayout);
    lpDest->Unlock(nullptr);
    lpSrc->Unlock(nullptr);
}

int DDEX_DrawByMode(LPDIRECTDRAWSURFACE7 lpSrc, RECT rcSrc, LPDIRECTDRAWSURFACE7 lpDest, int x, int y, int nMode,
                    DWORD dwColorKey) {
    DEBUG_Assert(lpSrc);
    DEBUG_Assert(lpDest);
    if (lpSrc == nullptr || lpDest == nullptr) return -1;
    DDSURFACEDESC2 dd{};
    dd.dwSize = sizeof dd;
    // Locked only to learn the size and to report a surface that cannot be locked. It is released
    // at once because the drawing routines take their own locks.
    if (FAILED(lpDest->Lock(nullptr, &dd, DDLOCK_WAIT, nullptr))) return -1;
    lpDest->Unlock(nullptr);
    // Source pixel (sx, sy) lands on (x + sx, y + sy).
    RECT c = rcSrc;
    // The rectangle's own offset counts in the position here, unlike in the blits, which put its
    // corner at (x, y). With left = 10, right = 50 and x = -20, left becomes 20 and px becomes 0.
    c.left = std::max<LONG>(c.left, -x);
    c.top = std::max<LONG>(c.top, -y);
    c.right = std::min<LONG>(c.right, LONG(dd.dwWidth) - x);
    c.bottom = std::min<LONG>(c.bottom, LONG(dd.dwHeight) - y);
    // Nothing visible still counts as success.
    if (c.right <= c.left || c.bottom <= c.top) return 1;
    const int px = x + c.left, py = y + c.top;
    // Modes of 1 and above are the alpha weight itself. The keyed copy for mode 0 is not given
    // dwColorKey, so that argument matters only to the blended and additive modes.
    if (nMode >= 1)
        DDEX_BlendBlt(lpSrc, lpDest, px, py, c, static_cast<WORD>(nMode), dwColorKey, 16);
    else if (nMode == 0)
        DD_BltSurface(lpDest, px, py, lpSrc, &c, DDBLTFAST_SRCCOLORKEY);
    else if (nMode == -1)
        DDEX_AdditiveBlt(lpSrc, lpDest, c, px, py, static_cast<WORD>(nMode), dwColorKey);
    return 1;
}

int SaveSurfaceToBmp(LPDIRECTDRAWSURFACE7 lpSurface, int left, int top, int right, int bottom, const char* szFile) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    // This first lock only reads size and format for the checks; the pixels are read under a
    // second lock, after the headers are written.
    if (lpSurface == nullptr || FAILED(lpSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) {
        OutputDebugString("SaveSurfaceToBmp Error(11): error in lock buffer!\n");
        return 0;
    }
    lpSurface->Unlock(nullptr);
    const int w = right - left, h = bottom - top;
    // An area off the surface would be read from memory that is not the picture.
    if (w <= 0 || h <= 0 || left < 0 || top < 0 || right > int(d.dwWidth) || bottom > int(d.dwHeight) ||
        d.ddpfPixelFormat.dwRGBBitCount != 16) {
        OutputDebugString("SaveSurfaceToBmp Error(1): the area does not lie on the surface!\n");
        return 0;
    }
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored as
    // 16.
    const int L = (w * 3 + 3) & ~3;
    BYTE* row = static_cast<BYTE*>(MEM_ALLOC(static_cast<DWORD>(L)));
    FILE* fp = plat::OpenFile(szFile, "wb");
    // Common exit for failures once the file has been tried: closes and frees what exists and
    // returns 0. It does not delete a file already begun.
    auto fail = [&](const char* text) {
        OutputDebugString(text);
        if (fp != nullptr) std::fclose(fp);
        if (row != nullptr) MEM_FREE(row);
        return 0;
    };
    if (fp == nullptr) {
        OutputDebugString("SaveSurfaceToBmp Error(0): Cannot open file named: ");
        OutputDebugString(szFile);
        return fail("\n");
    }
    auto put32 = [](BYTE* p, DWORD v) {
        // Writes the lowest byte first, as the format requires, whatever the byte order of the
        // machine.
        for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
    };
    BYTE fileHeader[14] = {'B', 'M'};
    // The file size is 14 + 40 header bytes plus the rows: a picture of 5 by 2 gives 54 + 16 * 2 =
    // 86.
    put32(fileHeader + 2, 54 + DWORD(L) * h);
    put32(fileHeader + 10, 54);
    if (std::fwrite(fileHeader, 1, sizeof fileHeader, fp) != sizeof fileHeader)
        return fail("SaveSurfaceToBmp Error(2): error in writing file header!\n");
    BYTE info[40] = {};
    put32(info, 40);
    put32(info + 4, DWORD(w));
    // A positive height declares the rows bottom-up, which is why the loop below starts at the
    // last row.
    put32(info + 8, DWORD(h));
    info[12] = 1;
    info[14] = 24;
    put32(info + 20, DWORD(L) * h);
    if (std::fwrite(info, 1, sizeof info, fp) != sizeof info)
        return fail("SaveSurfaceToBmp Error(3): error in writing bitmap info header!\n");
    if (row == nullptr) return fail("DRAW_CopyScreen Error(5): Not enought memory to create temp buffer!\n");
    if (FAILED(lpSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
        return fail("DRAW_CopyScreen Error(4): error in lock back buffer!\n");
    const bool b555 = BackIs555();
    // Clears the padding bytes once; the loop writes only the 3 * w colour bytes.
    std::memset(row, 0, static_cast<size_t>(L));
    bool written = true;
    for (int y = bottom - 1; y >= top && written; --y) {
        const WORD* src = reinterpret_cast<const WORD*>(Row(d, y, left, 2));
        for (int i = 0; i < w; ++i) {
            WORD p = src[i];
            BYTE* o = row + 3 * i;
            if (b555) {
                // Bytes go out as blue, green, red. Scaling by 8 fills the low bits with zeros, so
                // full intensity 31 becomes 248, and a 6-bit green of 63 becomes 252.
                o[0] = static_cast<BYTE>((p & 31) * 8);
                o[1] = static_cast<BYTE>(((p >> 5) & 31) * 8);
                o[2] = static_cast<BYTE>(((p >> 10) & 31) * 8);
            } else {
                o[0] = static_cast<BYTE>((p & 31) * 8);
                o[1] = static_cast<BYTE>(((p >> 5) & 63) * 4);
                o[2] = static_cast<BYTE>((p >> 8) & 0xF8);
            }
        }
        written = std::fwrite(row, 1, static_cast<size_t>(L), fp) == static_cast<size_t>(L);
    }
    lpSurface->Unlock(nullptr);
    MEM_FREE(row);
    row = nullptr;
    // Closing flushes buffered data, so a failure here means the picture is incomplete and counts
    // like a failed write.
    bool closed = std::fclose(fp) == 0;
    fp = nullptr;
    if (!written || !closed) {
        OutputDebugString("SaveSurfaceToBmp Error(6): error in writing the picture!\n");
        return 0;
    }
    return 1;
}

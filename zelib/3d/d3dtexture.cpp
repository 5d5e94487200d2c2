// Texture formats, textures from PCX pictures, their restore, and raw pixel work.
#include "3d/d3dtexture.h"

#include <cstdio>
#include <cstring>

#include "3d/d3dapi.h"
#include "draw/ddinternal.h"
#include "draw/ddsurface.h"
#include "draw/mpcxfile.h"
#include "tools/debugapi.h"

// ---------------------------------------------------------------- texture formats

HRESULT FindTexture(LPDDPIXELFORMAT pixelFormat, LPVOID context) {
    // The context is the request itself: its bit count and alpha flag are read, and the format
    // that matches is written back into it.
    auto* wanted = static_cast<D3DTextureFormat*>(context);
    if (!pixelFormat || !wanted) return D3DENUMRET_OK;
    const DDPIXELFORMAT& pf = *pixelFormat;
    char line[160];
    std::snprintf(line, sizeof line, "FindTexture: %d %s%s%s %08X %08X %08X %08X\n", static_cast<int>(pf.dwRGBBitCount),
                  (pf.dwFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? "ALPHA " : "", (pf.dwFlags & DDPF_RGB) ? "RGB " : "",
                  (pf.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) ? "PAL " : "",
                  static_cast<unsigned>(pf.dwRBitMask), static_cast<unsigned>(pf.dwGBitMask),
                  static_cast<unsigned>(pf.dwBBitMask), static_cast<unsigned>(pf.dwRGBAlphaBitMask));
    DEBUG_OutputFileLine(__FILE__, __LINE__);
    OutputDebugStringA(line);

    if (pf.dwFlags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV)) return D3DENUMRET_OK;
    if (pf.dwRGBBitCount < 16 || pf.dwFourCC != 0) return D3DENUMRET_OK;
    // The 4-4-4-4 layout is never taken.
    if (pf.dwRGBAlphaBitMask == 0xF000) return D3DENUMRET_OK;
    const bool hasAlpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
    // A strict match both ways: a request without alpha refuses formats that have it, so the
    // opaque pass cannot pick up 1-5-5-5.
    if (wanted->dwAlpha ? !hasAlpha : hasAlpha) return D3DENUMRET_OK;
    if (pf.dwRGBBitCount != wanted->dwBitCount) return D3DENUMRET_OK;
    wanted->ddpf = pf;
    // Cancelling stops the enumeration, so the first match in the device's order wins.
    return D3DENUMRET_CANCEL;
}

// Runs the enumeration twice with one request record, first without alpha and then with it. The
// second result is stored last, so the caller's record ends up with the outcome of the alpha pass.
void ChooseTexture(LPDIRECT3DDEVICE7 device, DWORD dwBitCount, DDPIXELFORMAT* format) {
    if (!device || !format) return;
    D3DTextureFormat context{};
    context.dwBitCount = dwBitCount;
    device->EnumTextureFormats(FindTexture, &context);
    if (!(format->dwFlags & (DDPF_ALPHAPIXELS | DDPF_ALPHA))) {
        *format = context.ddpf;
        D3D_TextureFormat = context;
    }
    context.dwAlpha = 1;
    device->EnumTextureFormats(FindTexture, &context);
    *format = context.ddpf;
    D3D_AlphaTextureFormat = context;
}

// ---------------------------------------------------------------- pictures

namespace {

// Where a channel lies in a pixel.
struct ChannelBits {
    // Position of the lowest set bit and length of the run above it: mask 0x07E0 gives low 5 and
    // bits 6, mask 0xF800 gives low 11 and bits 5.
    int low = 0, bits = 0;
    explicit ChannelBits(DWORD mask) {
        // A zero mask would give the search below no set bit to stop at. With bits left at 0, Get
        // and Put yield 0 for a missing channel.
        if (!mask) return;
        while (!(mask >> low & 1)) ++low;
        while (low + bits < 32 && (mask >> (low + bits) & 1)) ++bits;
    }
    DWORD Get(DWORD pixel) const { return bits ? (pixel >> low) & ((1u << bits) - 1) : 0; }
    DWORD Put(DWORD value) const { return bits ? (value & ((1u << bits) - 1)) << low : 0; }
};

struct Locked {
    BYTE* bits = nullptr;
    LONG pitch = 0;
    DWORD width = 0, height = 0;
};

// On true the caller owes the level an Unlock; on false *out is left untouched.
bool LockLevel(LPDIRECTDRAWSURFACE7 level, Locked* out) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    if (level->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    out->bits = static_cast<BYTE*>(ddsd.lpSurface);
    out->pitch = ddsd.lPitch;
    out->width = ddsd.dwWidth;
    out->height = ddsd.dwHeight;
    return true;
}

// One mip level from the one above it: each pixel the rounded mean of a 2 x 2 block, every
// channel (alpha included) on its own.
void ShrinkInto(const Locked& src, const Locked& dst, const DDPIXELFORMAT& pf) {
    const ChannelBits channels[4] = {ChannelBits(pf.dwRBitMask), ChannelBits(pf.dwGBitMask),
                                     ChannelBits(pf.dwBBitMask), ChannelBits(pf.dwRGBAlphaBitMask)};
    for (DWORD y = 0; y < dst.height; ++y) {
        WORD* out = reinterpret_cast<WORD*>(dst.bits + y * dst.pitch);
        // Source rows and columns are clamped to the last one, since a chain goes on after one
        // side has shrunk to 1: from 8 x 1 to 4 x 1, y0 and y1 are both 0 and the single row is
        // counted twice.
        const DWORD y0 = y * 2 < src.height ? y * 2 : src.height - 1;
        const DWORD y1 = y0 + 1 < src.height ? y0 + 1 : y0;
        const WORD* row0 = reinterpret_cast<const WORD*>(src.bits + y0 * src.pitch);
        const WORD* row1 = reinterpret_cast<const WORD*>(src.bits + y1 * src.pitch);
        for (DWORD x = 0; x < dst.width; ++x) {
            const DWORD x0 = x * 2 < src.width ? x * 2 : src.width - 1;
            const DWORD x1 = x0 + 1 < src.width ? x0 + 1 : x0;
            const WORD block[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            DWORD pixel = 0;
            for (const ChannelBits& c : channels) {
                const DWORD sum = c.Get(block[0]) + c.Get(block[1]) + c.Get(block[2]) + c.Get(block[3]);
                // Adding 2 before the division rounds to nearest, halves going up: 31, 31, 0, 0
                // sum to 62 and give 16. With one-bit alpha, two opaque pixels of four make the
                // result opaque, (2 + 2) / 4 = 1, while one does not, (1 + 2) / 4 = 0.
                pixel |= c.Put((sum + 2) / 4);
            }
            out[x] = static_cast<WORD>(pixel);
        }
    }
}

// Each level of the texture's mip chain from the level above it.
void BuildMipLevels(CDDSurface* texture) {
    LPDIRECTDRAWSURFACE7 upper = texture->GetSurface();
    if (!upper || texture->m_nMipMaps <= 0) return;
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    // ShrinkInto reads and writes WORDs, so other pixel sizes are left alone.
    if (upper->GetPixelFormat(&pf) != DD_OK || pf.dwRGBBitCount != 16) return;
    // The loop releases each level once it is done with it. GetAttachedSurface hands out the lower
    // levels with a reference, but the top one comes from the texture and needs one of its own, or
    // the texture's would be lost.
    upper->AddRef();
    for (;;) {
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        LPDIRECTDRAWSURFACE7 lower = nullptr;
        if (upper->GetAttachedSurface(&caps, &lower) != DD_OK || !lower) break;
        Locked src, dst;
        if (LockLevel(upper, &src)) {
            if (LockLevel(lower, &dst)) {
                ShrinkInto(src, dst, pf);
                lower->Unlock(nullptr);
            }
            upper->Unlock(nullptr);
        }
        upper->Release();
        upper = lower;
    }
    upper->Release();
}

// What every load and every reload of a picture is followed by.
void FinishTexture(CDDSurface* texture) {
    // The colour key step comes first because the smaller levels are averaged from the top one,
    // alpha included, and would otherwise miss its changes. The cast requires an object created as
    // a CMDSurface, as MD_CreateSurfaceFromPCX does.
    static_cast<CMDSurface*>(texture)->AlphaFromColorKey(texture->m_dwColorKey);
    BuildMipLevels(texture);
}

}  // namespace

BOOL MD_CreateSurfaceFromPCX(CDDSurface** lpSurface, const char* name, BOOL share, BOOL textureFlag, int mipLevels,
                             DWORD colourKey) {
    if (!lpSurface || !name) return 0;
    DEBUG_Assert(*lpSurface == NULL);
    if (*lpSurface != nullptr) return 0;
    // Only the value 1 asks for sharing. The list may have holes, so the walk goes by slot and
    // ends once as many entries have been seen as the list holds.
    if (share == 1) {
        DWORD seen = 0;
        for (DWORD i = 0; i < 256 && seen < g_DDSurfaceList.GetCount(); ++i) {
            CDDSurface** entry = g_DDSurfaceList.GetPtr(i);
            if (!entry) continue;
            ++seen;
            // Name (case counts) and texture flag decide; mip count and colour key are not
            // compared, so a sharer gets those of the first load.
            if (std::strcmp((*entry)->m_szName, name) != 0 || (*entry)->m_bTexture != textureFlag) continue;
            ++(*entry)->m_nRefCount;
            *lpSurface = *entry;
            return 1;
        }
    }
    auto* surface = ZE_NEW CMDSurface;
    if (!surface) {
        DEBUG_Error(nullptr, 0, "MD_CreateSurfaceFromPCX : 没有足够的内存来创建平面", nullptr);
        return 0;
    }
    *lpSurface = surface;
    if (!MPCXF_Load(name, surface, textureFlag, 0, nullptr, mipLevels, colourKey)) {
        // A retry must find the pointer empty, and nothing may stay behind.
        delete surface;
        *lpSurface = nullptr;
        return 0;
    }
    FinishTexture(surface);
    // The name serves more than sharing: D3D_RestoreTextures loads the picture again by it.
    std::snprintf(surface->m_szName, sizeof surface->m_szName, "%s", name);
    surface->m_nRefCount = 1;
    if (g_DDSurfaceList.Add(surface) < 0) {
        char text[512];
        std::snprintf(text, sizeof text, "MD_CreateSurfaceFromPCX : 纹理列表已满，无法加入平面 - %s", name);
        DEBUG_Error(nullptr, 0, text, nullptr);
        delete surface;
        *lpSurface = nullptr;
        return 0;
    }
    return 1;
}

// Walks the list as the sharing search does and reloads each picture with the parameters stored in
// its surface. The objects stay the same, so pointers to them remain good.
void D3D_RestoreTextures() {
    DWORD seen = 0;
    for (DWORD i = 0; i < 256 && seen < g_DDSurfaceList.GetCount(); ++i) {
        CDDSurface** entry = g_DDSurfaceList.GetPtr(i);
        if (!entry) continue;
        ++seen;
        CDDSurface* texture = *entry;
        // The memory comes back here; the picture is loaded again below in any case.
        if (texture->GetSurface() && texture->GetSurface()->IsLost() == DDERR_SURFACELOST) texture->GetSurface()->Restore();
        BOOL bok = MPCXF_LoadTexture(texture->m_szName, static_cast<CMDSurface*>(texture), texture->m_bTexture, 0,
                                     nullptr, texture->m_nMipMaps, texture->m_dwColorKey);
        DEBUG_Assert(bok == TRUE);
        if (bok) FinishTexture(texture);
    }
}

// ---------------------------------------------------------------- raw pixels

WORD* D3D_LockBackScreen(int* pitch, RECT* rect) {
    // On success the back buffer stays locked until D3D_UnlockBackScreen is called with the same
    // rectangle.
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (!back) return nullptr;
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    HRESULT hr = back->Lock(rect, &ddsd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
    if (hr != DD_OK) {
        MD_TryFailed("DD_GetBackScreen()->Lock ( lpDestRect, &DDSurfaceDescCurrent, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, NULL )",
                     hr, __FILE__, __LINE__);
        return nullptr;
    }
    // Bytes to 16-bit pixels: 1280 becomes 640. Step rows by this value, not by the width, since a
    // row may be padded.
    if (pitch) *pitch = ddsd.lPitch / 2;
    return static_cast<WORD*>(ddsd.lpSurface);
}

void D3D_UnlockBackScreen(RECT* rect) {
    LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
    if (!back) return;
    HRESULT hr = back->Unlock(rect);
    if (hr != DD_OK) MD_TryFailed("DD_GetBackScreen()->Unlock ( lpDestRect )", hr, __FILE__, __LINE__);
}

// The failure value -1 also counts as true, so compare the result with 1. The alpha bit is not
// looked at: 1-5-5-5 gives 1 too, while 5-6-5 with red mask 0xF800 gives 0.
int D3D_If555(LPDIRECTDRAWSURFACE7 surface) {
    DDSURFACEDESC2 ddsd{};
    ddsd.dwSize = sizeof ddsd;
    if (!surface || surface->GetSurfaceDesc(&ddsd) != DD_OK) {
        OutputDebugStringA("D3D_If555() Error : Get surface description error!\n");
        DEBUG_Error(DD_GetMainWindow(), 233, "Get Surface desc error!", nullptr);
        return -1;
    }
    const DDPIXELFORMAT& pf = ddsd.ddpfPixelFormat;
    return pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x03E0 && pf.dwBBitMask == 0x001F ? 1 : 0;
}

namespace {

// The 16-bit pixels of a surface (null: the back buffer) for the length of one operation.
class PixelLock {
public:
    // The lock is taken here and given back in the destructor, so the early returns of the
    // functions below cannot leave the surface locked.
    explicit PixelLock(CDDSurface* surface) : m_surface(surface) {
        if (surface) {
            m_pixels = static_cast<WORD*>(surface->Lock(&m_pitch, nullptr));
            m_width = surface->m_nWidth;
            m_height = surface->m_nHeight;
        } else {
            m_pixels = D3D_LockBackScreen(&m_pitch, nullptr);
            DD_GetGraphMode(&m_width, &m_height, nullptr);
        }
    }
    ~PixelLock() {
        // Tests the pointer rather than Ok(), because a surface that was locked but has no width
        // or height must be unlocked as well.
        if (!m_pixels) return;
        if (m_surface) {
            m_surface->Unlock();
        } else {
            D3D_UnlockBackScreen(nullptr);
        }
    }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;

    bool Ok() const { return m_pixels != nullptr && m_width > 0 && m_height > 0; }
    WORD* Row(int y) const { return m_pixels + static_cast<long>(y) * m_pitch; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    CDDSurface* m_surface;
    WORD* m_pixels = nullptr;
    int m_pitch = 0;
    int m_width = 0, m_height = 0;
};

}  // namespace

void MD_MirrorSurface(CDDSurface* surface) {
    PixelLock lock(surface);
    if (!lock.Ok()) return;
    auto* temp = static_cast<WORD*>(MEM_ALLOC(static_cast<DWORD>(lock.Width()) * 2));
    if (!temp) return;
    for (int y = 0; y < lock.Height(); ++y) {
        WORD* row = lock.Row(y);
        // Mirroring in place would overwrite pixels still to be read, so the row is copied first:
        // at width 4, row[0] takes temp[3] and row[3] takes temp[0].
        std::memcpy(temp, row, static_cast<size_t>(lock.Width()) * 2);
        for (int x = 0; x < lock.Width(); ++x) row[x] = temp[lock.Width() - 1 - x];
    }
    MEM_FREE(temp);
}

void MD_FlipSurface(CDDSurface* surface) {
    PixelLock lock(surface);
    if (!lock.Ok()) return;
    const size_t bytes = static_cast<size_t>(lock.Width()) * 2;
    auto* temp = static_cast<WORD*>(MEM_ALLOC(static_cast<DWORD>(bytes)));
    if (!temp) return;
    // Half the height is enough, as each pass swaps two rows; going on would swap them back. With
    // 5 rows, 0 and 4, then 1 and 3 change places and row 2 stays.
    for (int y = 0; y < lock.Height() / 2; ++y) {
        WORD* top = lock.Row(y);
        WORD* bottom = lock.Row(lock.Height() - 1 - y);
        std::memcpy(temp, top, bytes);
        std::memcpy(top, bottom, bytes);
        std::memcpy(bottom, temp, bytes);
    }
    MEM_FREE(temp);
}

void MD_DitherFill(WORD colour, CDDSurface* surface) {
    PixelLock lock(surface);
    if (!lock.Ok()) return;
    for (int y = 0; y < lock.Height(); ++y) {
        WORD* row = lock.Row(y);
        // Even rows start at x 0 and odd rows at x 1, which keeps x + y even; the other pixels
        // keep their colour.
        for (int x = y % 2; x < lock.Width(); x += 2) row[x] = colour;
    }
}

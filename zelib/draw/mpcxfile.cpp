#include "draw/mpcxfile.h"

#include <cstring>

#include "draw/ddglobals.h"
#include "draw/ddshot.h"
#include "draw/ddsurface.h"
#include "tools/pakio.h"
#include "platform/files.h"
#include "tools/debugapi.h"
#include "tools/zestring.h"

FILE* g_MPCXF_fPackerFile = nullptr;

namespace {

// The picture the lines are decoded from.
struct PcxSource {
    FILE* fp = nullptr;
    bool ownFile = false;  // a single file, closed after the load
    long linesAt = 0;      // offset of the coded lines
    long linesBytes = 0;   // bytes they may take
    int width = 0, height = 0, bytesPerLine = 0;
    int kind = MPCXF_TRUECOLOR;
    BYTE palette[256 * 4] = {};
};

// Where the lines are decoded to.
struct PcxTarget {
    WORD* pixels = nullptr;
    int pitch = 0;  // 16-bit pixels
    int width = 0, height = 0;
    DDPIXELFORMAT format = {};
};

// An 8-bit channel value truncated into its mask, as the GDI colour conversion does.
DWORD IntoMask(BYTE value, DWORD mask) {
    if (!mask) return 0;
    int low = 0, bits = 0;
    while (!(mask >> low & 1)) ++low;
    while (low + bits < 32 && (mask >> (low + bits) & 1)) ++bits;
    const DWORD v = bits <= 8 ? DWORD(value) >> (8 - bits) : DWORD(value) << (bits - 8);
    return (v << low) & mask;
}

enum class Found { Yes, No, Damaged };

// The open packer's name, for the reports of its damaged pictures.
char g_szPackerName[260] = {};

// A missing or damaged file is the data's fault, not the program's: the box names the file
// and the caller goes on without the picture, with no assertion in between. The name may
// come from a damaged file (a model's slot): its bytes show escaped.
void ReportBox(const char* format, const char* name, const char* packer = "") {
    char shownName[260], shownPacker[260];
    StrPrintable(shownName, sizeof shownName, name);
    StrPrintable(shownPacker, sizeof shownPacker, packer);
    char message[768];
    std::snprintf(message, sizeof message, format, shownName, shownPacker);
    DEBUG_Error(DD_GetMainWindow(), 0, message, nullptr);
}

void RefuseFormat(const char* name) { ReportBox("MPCXF_Load : 无法识别图像文件格式 - %s", name); }

void RefusePackerPicture(const char* name) {
    ReportBox("MPCXF_Load : 无法识别图像文件格式 - %s（图像打包文件 %s 已损坏）", name, g_szPackerName);
}

// The count and the entry table lie inside the file.
bool PackerIndexFits(FILE* fp) {
    const long length = PAK_FileLength(fp);
    BYTE word[4];
    if (std::fseek(fp, 4, SEEK_SET) != 0 || std::fread(word, 1, 4, fp) != 4) return false;
    const long long count = static_cast<int>(PAK_GetLE32(word));
    return count >= 0 && 8 + count * MPCXF_ENTRY_SIZE <= length;
}

// The palette block's 768 colour bytes into 4-byte entries, when the display is 16-bit.
bool ReadPalette(FILE* fp, BYTE* palette) {
    int w = 0, h = 0, d = 0;
    DD_GetGraphMode(&w, &h, &d);
    if (d != 16) return true;
    BYTE rgb[768];
    if (std::fread(rgb, 1, sizeof rgb, fp) != sizeof rgb) return false;
    for (int i = 0; i < 256; ++i) std::memcpy(palette + i * 4, rgb + i * 3, 3);
    return true;
}

// Looks the name up in the open packer.
Found FindInPacker(const char* name, PcxSource* src) {
    FILE* fp = g_MPCXF_fPackerFile;
    const long length = PAK_FileLength(fp);
    BYTE word[4];
    if (std::fseek(fp, 4, SEEK_SET) != 0 || std::fread(word, 1, 4, fp) != 4) return Found::Damaged;
    const long long count = static_cast<int>(PAK_GetLE32(word));
    const long long dataArea = 8 + count * MPCXF_ENTRY_SIZE;
    if (count < 0 || dataArea > length) return Found::Damaged;
    BYTE entry[MPCXF_ENTRY_SIZE];
    for (long long i = 0; i < count; ++i) {
        if (std::fread(entry, 1, sizeof entry, fp) != sizeof entry) return Found::Damaged;
        entry[4 + 255] = 0;
        if (!StrSameNoCase(reinterpret_cast<const char*>(entry + 4), name)) continue;

        const long long offset = static_cast<int>(PAK_GetLE32(entry + 260));
        const long long size = static_cast<int>(PAK_GetLE32(entry + 264));
        const long long position = dataArea + offset;
        if (offset < 0 || size < 6 || position + size > length) return Found::Damaged;
        BYTE head[6];
        if (std::fseek(fp, static_cast<long>(position), SEEK_SET) != 0 || std::fread(head, 1, 6, fp) != 6)
            return Found::Damaged;
        src->fp = fp;
        src->width = PAK_GetLE16(head);
        src->height = PAK_GetLE16(head + 2);
        src->bytesPerLine = PAK_GetLE16(head + 4);
        src->linesAt = static_cast<long>(position + 6);
        // Packer pictures carry no header that names their kind: a palette block at the
        // entry's end tells it, where the entry is long enough to hold one behind its
        // 6-byte header.
        if (size >= 6 + MPCXF_PALETTE_BLOCK) {
            BYTE mark = 0;
            if (std::fseek(fp, static_cast<long>(position + size - MPCXF_PALETTE_BLOCK), SEEK_SET) != 0 ||
                std::fread(&mark, 1, 1, fp) != 1)
                return Found::Damaged;
            if (mark == 12) {
                src->kind = MPCXF_PALETTE;
                if (!ReadPalette(fp, src->palette)) return Found::Damaged;
            }
        }
        src->linesBytes = static_cast<long>(size - 6 - (src->kind == MPCXF_PALETTE ? MPCXF_PALETTE_BLOCK : 0));
        return Found::Yes;
    }
    return Found::No;
}

// Opens a single PCX file and reads its header; the kind comes from its bits per pixel
// and planes. False (with the file closed and the failure shown) when it cannot be used.
bool OpenSingle(const char* name, PcxSource* src) {
    FILE* fp = plat::OpenFile(name, "rb");
    if (!fp) {
        ReportBox("MPCXF_Load : 无法打开图像文件 - %s", name);
        return false;
    }
    const long length = PAK_FileLength(fp);
    BYTE h[128];
    bool valid = std::fread(h, 1, sizeof h, fp) == sizeof h && (h[0] == 10 || h[1] == 5 || h[1] == 1);
    if (valid) {
        const int xMin = PAK_GetLE16(h + 4), yMin = PAK_GetLE16(h + 6);
        const int xMax = PAK_GetLE16(h + 8), yMax = PAK_GetLE16(h + 10);
        src->width = xMax - xMin + 1;
        src->height = yMax - yMin + 1;
        src->bytesPerLine = PAK_GetLE16(h + 66);
        const int bits = h[3], planes = h[65];
        if (bits == 8 && planes == 1) {
            // 256 colours: the palette block must end the file.
            BYTE mark = 0;
            src->kind = MPCXF_PALETTE;
            valid = length >= 128 + MPCXF_PALETTE_BLOCK &&
                    std::fseek(fp, length - MPCXF_PALETTE_BLOCK, SEEK_SET) == 0 && std::fread(&mark, 1, 1, fp) == 1 &&
                    mark == 12 && ReadPalette(fp, src->palette);
        } else {
            valid = bits == 8 && planes == 3;
            src->kind = MPCXF_TRUECOLOR;
        }
        valid = valid && src->width > 0 && src->height > 0 && src->bytesPerLine >= src->width;
    }
    if (!valid) {
        std::fclose(fp);
        RefuseFormat(name);
        return false;
    }
    src->fp = fp;
    src->ownFile = true;
    src->linesAt = 128;
    src->linesBytes = length - 128 - (src->kind == MPCXF_PALETTE ? MPCXF_PALETTE_BLOCK : 0);
    return true;
}

bool Is16Bit(LPDIRECTDRAWSURFACE7 lpSurface, PcxTarget* target) {
    DDSURFACEDESC2 ddsd;
    std::memset(&ddsd, 0, sizeof ddsd);
    ddsd.dwSize = sizeof ddsd;
    if (lpSurface->GetSurfaceDesc(&ddsd) != DD_OK || ddsd.ddpfPixelFormat.dwRGBBitCount != 16) return false;
    target->width = static_cast<int>(ddsd.dwWidth);
    target->height = static_cast<int>(ddsd.dwHeight);
    // Pictures are decoded into the surface's own layout (a texture may hold alpha bits).
    target->format = ddsd.ddpfPixelFormat;
    return true;
}

// Decodes into the surface object's surface, or into the raw surface: 1 done, 0 no usable
// (16-bit, lockable) target, -1 the data ran out before the last line.
int DecodeInto(PcxSource& src, CMDSurface* pSurface, BOOL bRaw, LPDIRECTDRAWSURFACE7 lpRaw) {
    PcxTarget target;
    DDSURFACEDESC2 ddsd;
    if (bRaw) {
        if (!lpRaw || !Is16Bit(lpRaw, &target)) return 0;
        std::memset(&ddsd, 0, sizeof ddsd);
        ddsd.dwSize = sizeof ddsd;
        HRESULT hr = lpRaw->Lock(nullptr, &ddsd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
        if (hr != DD_OK) {
            MD_TryFailed("lpDDSurface->Lock ( NULL, &DDSurfaceDescCurrent, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, NULL )", hr,
                         __FILE__, __LINE__);
            return 0;
        }
        target.pixels = static_cast<WORD*>(ddsd.lpSurface);
        target.pitch = ddsd.lPitch / 2;
    } else {
        if (!pSurface || !pSurface->GetSurface() || !Is16Bit(pSurface->GetSurface(), &target)) return 0;
        target.pixels = static_cast<WORD*>(pSurface->Lock(&target.pitch, nullptr));
        if (!target.pixels) return 0;
    }

    const bool whole = std::fseek(src.fp, src.linesAt, SEEK_SET) == 0 &&
                       MPCXF_DecodePCXLines(src.fp, target.pixels, target.pitch, src.kind, src.width, src.height,
                                            src.bytesPerLine, src.palette, target.width, target.height,
                                            src.linesBytes, &target.format) == src.height;
    if (bRaw) {
        HRESULT hr = lpRaw->Unlock(nullptr);
        if (hr != DD_OK) MD_TryFailed("lpDDSurface->Unlock ( NULL )", hr, __FILE__, __LINE__);
    } else {
        pSurface->Unlock();
    }
    return whole ? 1 : -1;
}

BOOL LoadPicture(const char* name, CMDSurface* pSurface, BOOL bRaw, LPDIRECTDRAWSURFACE7 lpRaw, int nCreate,
                 DWORD dwColorKey, bool bCreate) {
    int w = 0, h = 0, d = 0;
    DD_GetGraphMode(&w, &h, &d);
    DEBUG_Assert(w != 0);
    DEBUG_Assert(h != 0);
    DEBUG_Assert(d != 0);

    PcxSource src;
    Found found = Found::No;
    if (g_MPCXF_fPackerFile) {
        found = FindInPacker(name, &src);
        if (found == Found::Damaged) {
            RefusePackerPicture(name);
            return 0;
        }
        if (found == Found::No) {
            char line[512];
            std::snprintf(line, sizeof line, "MPCXF_Load : 无法打开图像文件 - %s", name);
            DEBUG_OutputFileLine(__FILE__, __LINE__);
            OutputDebugString(line);
        }
    }
    if (found == Found::No && !OpenSingle(name, &src)) return 0;

    auto done = [&](BOOL result) {
        if (src.ownFile) std::fclose(src.fp);
        return result;
    };
    if (!bRaw && bCreate && (!pSurface || !pSurface->Create(name, src.width, src.height, nCreate, dwColorKey, 0)))
        return done(0);
    const int decoded = DecodeInto(src, pSurface, bRaw, lpRaw);
    if (decoded < 0) {
        if (src.ownFile)
            RefuseFormat(name);
        else
            RefusePackerPicture(name);
    }
    return done(decoded > 0 ? 1 : 0);
}

}  // namespace

int MPCXF_DecodePCXLines(FILE* fp, WORD* pPixels, int nPitch, int nKind, int nWidth, int nHeight,
                         int nBytesPerLine, const BYTE* pPalette, int nTargetWidth, int nTargetHeight,
                         long nDataBytes, const DDPIXELFORMAT* pFormat) {
    if (nBytesPerLine <= 0) return 0;
    auto next = [&]() {
        if (nDataBytes == 0) return EOF;
        if (nDataBytes > 0) --nDataBytes;
        return std::fgetc(fp);
    };
    const int lineBytes = nKind == MPCXF_PALETTE ? nBytesPerLine : 3 * nBytesPerLine;
    const int columns = nWidth < nTargetWidth ? nWidth : nTargetWidth;
    const bool is555 = DD_bIs555 == 1;
    const bool masked = pFormat != nullptr && pFormat->dwRBitMask != 0;
    auto pixel = [is555, masked, pFormat](BYTE r, BYTE g, BYTE b) -> WORD {
        if (masked)
            return static_cast<WORD>(IntoMask(r, pFormat->dwRBitMask) | IntoMask(g, pFormat->dwGBitMask) |
                                     IntoMask(b, pFormat->dwBBitMask));
        const DWORD colour = DWORD(r) | DWORD(g) << 8 | DWORD(b) << 16;
        return is555 ? RGBTo555(&colour) : RGBTo565(&colour);
    };
    for (int row = 0; row < nHeight; ++row) {
        WORD* dst = row < nTargetHeight ? pPixels + static_cast<long>(row) * nPitch : nullptr;
        for (int n = 0; n < lineBytes;) {
            int c = next();
            if (c == EOF) return row;
            int count = 1;
            if ((c & 0xC0) == 0xC0) {
                count = c & 0x3F;
                c = next();
                if (c == EOF) return row;
            }
            // A run that would cross the end of the line is cut there.
            for (; count > 0 && n < lineBytes; --count, ++n) {
                const int plane = n / nBytesPerLine, column = n % nBytesPerLine;
                if (!dst || column >= columns) continue;
                const BYTE v = static_cast<BYTE>(c);
                if (nKind == MPCXF_PALETTE) {
                    const BYTE* e = pPalette + v * 4;
                    dst[column] = pixel(e[0], e[1], e[2]);
                } else if (plane == 0) {
                    dst[column] = pixel(v, 0, 0);
                } else {
                    dst[column] = static_cast<WORD>(dst[column] + (plane == 1 ? pixel(0, v, 0) : pixel(0, 0, v)));
                }
            }
        }
    }
    return nHeight;
}

BOOL MPCXF_OpenPacker(const char* name) {
    // A packer still open is given up first: one is open at a time.
    if (g_MPCXF_fPackerFile) MPCXF_ClosePacker();
    g_MPCXF_fPackerFile = plat::OpenFile(name, "rb");
    if (!g_MPCXF_fPackerFile) {
        ReportBox("MPCXF_OpenPacker : 无法打开图像打包文件 - %s", name);
        return 0;
    }
    BYTE head[128] = {};
    if (std::fread(head, 1, sizeof head, g_MPCXF_fPackerFile) < 1 || head[0] != MPCXF_PACKER_MARK ||
        !PackerIndexFits(g_MPCXF_fPackerFile)) {
        std::fclose(g_MPCXF_fPackerFile);
        g_MPCXF_fPackerFile = nullptr;
        ReportBox("MPCXF_OpenPacker : 无法识别图像打包文件格式 - %s", name);
        return 0;
    }
    std::snprintf(g_szPackerName, sizeof g_szPackerName, "%s", name);
    return 1;
}

void MPCXF_ClosePacker() {
    DEBUG_Assert(g_MPCXF_fPackerFile != NULL);
    if (g_MPCXF_fPackerFile) std::fclose(g_MPCXF_fPackerFile);
    g_MPCXF_fPackerFile = nullptr;
}

BOOL MPCXF_Load(const char* name, CMDSurface* pSurface, DWORD dwUnused, BOOL bRaw, LPDIRECTDRAWSURFACE7 lpRaw,
                int nCreate, DWORD dwColorKey) {
    if (pSurface && !bRaw && pSurface->GetSurface() != NULL) {
        (DEBUG_Assert)("lpCDDSurface->GetSurface() == NULL", __FILE__, __LINE__, nullptr);
    }
    return LoadPicture(name, pSurface, bRaw, lpRaw, nCreate, dwColorKey, true);
}

BOOL MPCXF_LoadTexture(const char* name, CMDSurface* pSurface, DWORD dwUnused, BOOL bRaw,
                       LPDIRECTDRAWSURFACE7 lpRaw, int nCreate, DWORD dwColorKey) {
    if (!name) {
        OutputDebugString("Filename is NULL \n");
        return 0;
    }
    OutputDebugString("Restroe Texture !\n");
    return LoadPicture(name, pSurface, bRaw, lpRaw, nCreate, dwColorKey, false);
}

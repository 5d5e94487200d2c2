#include "draw/ddshot.h"

#include <cstdio>
#include <cstring>

#include "draw/ddapi.h"
#include "tools/pakio.h"
#include "platform/files.h"
#include "tools/debugapi.h"

namespace {

// The number of the last screenshot written in this run.
int g_nScreenShotCounter = 0;

constexpr int kMaxScreenShots = 10000;

void ShotName(char* out, std::size_t size, int number) {
    std::snprintf(out, size, "ScreenShot\\Scn%04d.bmp", number);
}

bool Exists(const char* name) {
    FILE* fp = plat::OpenFile(name, "rb");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

// Bytes of one stored row: BMP rows are padded to a multiple of four bytes (at the graph
// mode's width of 640 they need none).
DWORD RowBytes(DWORD width) { return (width * 3 + 3) / 4 * 4; }

void PutLE16(BYTE* p, WORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void FileHeader(BYTE* b, DWORD imageSize) {
    std::memset(b, 0, 14);
    PutLE16(b, 0x4D42);
    PAK_PutLE32(b + 2, imageSize + 54);
    PAK_PutLE32(b + 10, 54);
}

void InfoHeader(BYTE* b, DWORD width, DWORD height, DWORD imageSize) {
    std::memset(b, 0, 40);
    PAK_PutLE32(b, 40);
    PAK_PutLE32(b + 4, width);
    PAK_PutLE32(b + 8, height);
    PutLE16(b + 12, 1);
    PutLE16(b + 14, 24);
    PAK_PutLE32(b + 20, imageSize);
}

// Blue, green and red bytes of one pixel, each channel shifted up to the top of its byte.
void PixelToBgr(WORD p, bool is555, BYTE* out) {
    out[0] = BYTE((p & 0x1F) << 3);
    if (is555) {
        out[1] = BYTE(((p >> 5) & 0x1F) << 3);
        out[2] = BYTE(((p >> 10) & 0x1F) << 3);
    } else {
        out[1] = BYTE(((p >> 5) & 0x3F) << 2);
        out[2] = BYTE(((p >> 11) & 0x1F) << 3);
    }
}

DWORD BgrToColor(const BYTE* bgr) { return DWORD(bgr[2]) | DWORD(bgr[1]) << 8 | DWORD(bgr[0]) << 16; }

}  // namespace

WORD RGBTo555(const DWORD* pColor) {
    const DWORD c = *pColor;
    return WORD(((c & 0xFF) >> 3) << 10 | (((c >> 8) & 0xFF) >> 3) << 5 | ((c >> 16) & 0xFF) >> 3);
}

WORD RGBTo565(const DWORD* pColor) {
    const DWORD c = *pColor;
    return WORD(((c & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c >> 16) & 0xFF) >> 3);
}

DWORD Pixel555ToRGB(const DWORD* pPixel) {
    BYTE bgr[3];
    PixelToBgr(WORD(*pPixel), true, bgr);
    return BgrToColor(bgr);
}

DWORD Pixel565ToRGB(const DWORD* pPixel) {
    BYTE bgr[3];
    PixelToBgr(WORD(*pPixel), false, bgr);
    return BgrToColor(bgr);
}

void DRAW_CopyScreen() {
    DDSURFACEDESC2 ddsd;
    std::memset(&ddsd, 0, sizeof ddsd);
    if (!DD_LockBackScreen(&ddsd)) {
        OutputDebugString("DRAW_CopyScreen Error(11): error in lock back buffer!");
        return;
    }
    const DWORD width = ddsd.dwWidth, height = ddsd.dwHeight;
    DD_UnlockBackScreen();

    // The search goes on from the last number of the run, and from 0 once that file is gone.
    char name[64];
    int number = g_nScreenShotCounter;
    ShotName(name, sizeof name, number);
    if (!Exists(name)) number = 0;
    for (ShotName(name, sizeof name, number); Exists(name); ShotName(name, sizeof name, number)) {
        if (++number >= kMaxScreenShots) {
            OutputDebugString("DRAW_CopyScreen Error(7): Too many bitmaps already in the directory!");
            return;
        }
    }
    g_nScreenShotCounter = number;

    FILE* fp = plat::OpenFile(name, "wb");
    if (!fp) {
        OutputDebugString("DRAW_CopyScreen Error(0): Cannot open file named: ");
        OutputDebugString(name);
        OutputDebugString("\n");
        return;
    }
    // A screenshot that cannot be finished is taken off the disk again rather than left
    // behind as a damaged picture.
    auto fail = [&](const char* text) {
        OutputDebugString(text);
        std::fclose(fp);
        DeleteFile(name);
    };

    const DWORD rowBytes = RowBytes(width);
    const DWORD imageSize = rowBytes * height;
    BYTE header[40];
    FileHeader(header, imageSize);
    if (std::fwrite(header, 14, 1, fp) != 1) return fail("DRAW_CopyScreen Error(2): error in writing file header!");
    InfoHeader(header, width, height, imageSize);
    if (std::fwrite(header, 40, 1, fp) != 1)
        return fail("DRAW_CopyScreen Error(3): error in writing bitmap info header!");

    const bool is555 = DD_If555(DD_GetBackScreen()) != 0;
    BYTE* row = static_cast<BYTE*>(MEM_ALLOC(rowBytes));
    if (!row) return fail("DRAW_CopyScreen Error(5): Not enought memory to create temp buffer!");
    std::memset(&ddsd, 0, sizeof ddsd);
    if (!DD_LockBackScreen(&ddsd)) {
        MEM_FREE(row);
        return fail("DRAW_CopyScreen Error(4): error in lock back buffer!");
    }
    // Rows are read at the lock's pitch, which may be wider than the picture.
    const DWORD rows = ddsd.dwHeight < height ? ddsd.dwHeight : height;
    const DWORD columns = ddsd.dwWidth < width ? ddsd.dwWidth : width;
    bool written = true;
    for (DWORD y = height; y-- > 0 && written;) {
        std::memset(row, 0, rowBytes);
        if (y < rows) {
            const WORD* src = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(ddsd.lpSurface) +
                                                            static_cast<long>(y) * ddsd.lPitch);
            for (DWORD x = 0; x < columns; ++x) PixelToBgr(src[x], is555, row + x * 3);
        }
        written = std::fwrite(row, 1, rowBytes, fp) == rowBytes;
    }
    DD_UnlockBackScreen();
    MEM_FREE(row);
    if (!written) return fail("DRAW_CopyScreen Error(6): error in writing bitmap data!");
    if (std::fclose(fp) != 0) {
        OutputDebugString("DRAW_CopyScreen Error(6): error in writing bitmap data!");
        DeleteFile(name);
    }
}

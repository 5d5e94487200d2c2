// Bitmaps: BMP files and device-independent bits turned into GDI bitmaps, and stretched
// copies between device contexts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi_internal.h"
#include "platform/files.h"

using namespace plat::gdi;

namespace {

// Bounding each side to 16384 lets sizes be held in plain int later on, and keeps products such as
// width times bit depth far from overflow.
constexpr int64_t kMaxSide = 16384;
// 2^26 pixels, for example 8192 x 8192 or 16384 x 4096. Decoded pixels take four bytes each, so
// one picture needs at most 256 MiB.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr size_t kMaxFile = size_t(1) << 28;

// Building the value from single bytes works at any alignment and on any host byte order: the
// bytes 42 4D give 0x4D42.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The fields of an information header that decoding needs, read byte by byte.
struct DibHeader {
    int64_t width = 0;
    int64_t height = 0;  // positive: bottom row first
    int bits = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t planes = 0;
};

// The caller must provide at least 36 readable bytes at p. Width and height go through int32_t to
// keep their sign, then widen to 64 bits, so that negating even the lowest 32-bit height cannot
// overflow.
DibHeader ReadHeader(const uint8_t* p) {
    DibHeader h;
    h.width = int32_t(Le32(p + 4));
    h.height = int32_t(Le32(p + 8));
    h.planes = Le16(p + 12);
    h.bits = int(Le16(p + 14));
    h.compression = Le32(p + 16);
    h.colorsUsed = Le32(p + 32);
    return h;
}

// Rows are padded to a multiple of four bytes. Three pixels of 24 bits are 72 bits: (72 + 31) / 32
// is 3, so the row takes 12 bytes, not 9.
int64_t RowBytes(const DibHeader& h) { return ((h.width * h.bits + 31) / 32) * 4; }

// The header describes a picture we decode: uncompressed 1, 4, 8, 16 (555), 24 or 32 bits,
// of a sane size.
bool Supported(const DibHeader& h) {
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    if (h.width <= 0 || rows == 0 || h.width > kMaxSide || rows > kMaxSide || h.width * rows > kMaxPixels)
        return false;
    if (h.planes != 1 || h.compression != BI_RGB) return false;
    return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
}

// Colours the palette-indexed depths may use: the count in the header, or all of them.
int64_t TableSize(const DibHeader& h) {
    if (h.bits > 8) return 0;
    // A count of zero stands for the full table, so 16 entries at 4 bits. A nonzero count is
    // passed on unchecked; both callers refuse one above 2^bits before they decode.
    return h.colorsUsed ? int64_t(h.colorsUsed) : int64_t(1) << h.bits;
}

// Decodes the rows; table holds tableCount RGBQUADs (indices past it read as black).
std::unique_ptr<Bitmap> Decode(const DibHeader& h, const uint8_t* table, int64_t tableCount, const uint8_t* bits) {
    const int w = int(h.width);
    const int rows = int(h.height < 0 ? -h.height : h.height);
    const int64_t stride = RowBytes(h);
    auto bm = std::make_unique<Bitmap>(w, rows);
    uint32_t colors[256] = {};
    for (int64_t i = 0; i < tableCount && i < 256; ++i) {
        const uint8_t* q = table + i * 4;
        // Table entries are stored blue, green, red, so the bytes 10 20 30 (hex) become 0x302010,
        // the red-high layout of the bitmap's pixels.
        colors[i] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
    for (int y = 0; y < rows; ++y) {
        // The output is always top row first. With three rows and a positive height, output row 0
        // comes from file row 2; a negative height means the file is already in that order.
        const int fileRow = h.height < 0 ? y : rows - 1 - y;
        const uint8_t* src = bits + fileRow * stride;
        uint32_t* out = bm->pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            switch (h.bits) {
                // The highest bit is the leftmost pixel: x = 10 reads byte 1 and shifts it right
                // by 5.
                case 1: out[x] = colors[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                // The high half of each byte holds the left pixel of the pair, so even x shifts by
                // 4.
                case 4: out[x] = colors[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
                case 8: out[x] = colors[src[x]]; break;
                case 16: {
                    const uint32_t v = Le16(src + 2 * x);
                    // Copying the top bits into the low ones stretches 0..31 over the whole
                    // 0..255: 31 gives 248 | 7 = 255, where a plain shift would stop at 248.
                    auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
                    out[x] = widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
                    break;
                }
                case 24: out[x] = uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x]; break;
                default: out[x] = Le32(src + 4 * x) & 0xFFFFFF; break;
            }
        }
    }
    return bm;
}

// Finds the size by seeking to the end and checks it against the limit before allocating. An empty
// file succeeds with an empty vector, which ParseBmp then refuses; a short read fails.
bool ReadFile(const char* name, std::vector<uint8_t>& out) {
    FILE* f = plat::OpenFile(name, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size_t(size) <= kMaxFile && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(size_t(size));
        ok = out.empty() || std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

// A whole BMP file; null when it is not one we read or is cut short.
std::unique_ptr<Bitmap> ParseBmp(const std::vector<uint8_t>& file) {
    const size_t size = file.size();
    // 14 bytes of file header and 40 of information header. This check must come first: it keeps
    // the fixed-offset reads below inside the buffer and size - 14 from wrapping.
    if (size < 14 + 40 || Le16(file.data()) != 0x4D42) return nullptr;
    const uint32_t offBits = Le32(file.data() + 10);
    const uint32_t infoSize = Le32(file.data() + 14);
    if (infoSize < 40 || infoSize > size - 14) return nullptr;
    const DibHeader h = ReadHeader(file.data() + 14);
    if (!Supported(h)) return nullptr;
    const int64_t tableCount = TableSize(h);
    if (tableCount > (int64_t(1) << h.bits)) return nullptr;
    // The table follows the whole information header, which may be longer than 40 bytes. With 40
    // bytes and 256 colours it ends at 14 + 40 + 1024 = 1078.
    const uint64_t tableEnd = 14ull + infoSize + uint64_t(tableCount) * 4;
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    // The offBits comparison has to precede the unsigned subtraction, which would otherwise wrap
    // to a huge value and let any row data pass.
    if (tableEnd > size || offBits > size || uint64_t(RowBytes(h)) * uint64_t(rows) > size - offBits) return nullptr;
    return Decode(h, file.data() + 14 + infoSize, tableCount, file.data() + offBits);
}

// Nearest-pixel scaling, sampled at pixel centres: widening 2 pixels to 4 takes source columns 0,
// 0, 1, 1. Both w and h must be positive; the result then stays below the source size, so no clamp
// is needed.
std::unique_ptr<Bitmap> Resize(const Bitmap& src, int w, int h) {
    auto out = std::make_unique<Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        const int sy = int((2 * int64_t(y) + 1) * src.height / (2 * int64_t(h)));
        for (int x = 0; x < w; ++x) {
            const int sx = int((2 * int64_t(x) + 1) * src.width / (2 * int64_t(w)));
            out->pixels[size_t(y) * size_t(w) + size_t(x)] = src.pixels[size_t(sy) * size_t(src.width) + size_t(sx)];
        }
    }
    return out;
}

}  // namespace

HANDLE LoadImage(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    // The program carries no bitmap resources; only files load.
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name) return nullptr;
    std::vector<uint8_t> file;
    if (!ReadFile(name, file)) return nullptr;
    std::unique_ptr<Bitmap> bm = ParseBmp(file);
    if (!bm) return nullptr;
    if (cx < 0 || cy < 0 || cx > kMaxSide || cy > kMaxSide) return nullptr;
    // A zero cx or cy keeps the picture's own size on that axis, so the other axis may be
    // stretched alone.
    if ((cx && cx != bm->width) || (cy && cy != bm->height))
        bm = Resize(*bm, cx ? cx : bm->width, cy ? cy : bm->height);
    return Adopt(bm.release());
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header) return nullptr;
    const DibHeader h = ReadHeader(reinterpret_cast<const uint8_t*>(header));
    // Without CBM_INIT only the size in the header counts; bits, info and the colour depth are
    // ignored.
    if (!(init & CBM_INIT)) {
        if (h.width <= 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide || h.height < -kMaxSide)
            return nullptr;
        return Adopt(new Bitmap(int(h.width), int(h.height < 0 ? -h.height : h.height)));
    }
    if (!bits || !info || usage != DIB_RGB_COLORS || !Supported(h)) return nullptr;
    // Size and depth come from header, but the colour table and its count come from info. The
    // count is therefore checked against the depth in header, which decides how Decode indexes the
    // table.
    const DibHeader hi = ReadHeader(reinterpret_cast<const uint8_t*>(&info->bmiHeader));
    const int64_t tableCount = TableSize(hi);
    if (tableCount > (int64_t(1) << h.bits)) return nullptr;
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
    return Adopt(Decode(h, table, tableCount, static_cast<const uint8_t*>(bits)).release());
}

BOOL StretchBlt(HDC destDC, int x, int y, int width, int height, HDC srcDC, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
    DeviceContext* dst = FromHandle(destDC);
    DeviceContext* src = FromHandle(srcDC);
    if (!dst || !src || rop != SRCCOPY) return FALSE;
    // Mirroring through negative sizes is not offered.
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    const Target& d = dst->target;
    const Target& s = src->target;
    // Nothing to copy counts as success. Returning here also keeps the divisions by width and
    // height below from dividing by zero.
    if (!width || !height || !srcWidth || !srcHeight || !d.bits || !s.bits) return TRUE;
    // Equal formats can copy pixel values unchanged. Indexed ones cannot, since the same index may
    // mean another colour in the other palette; they go through a colour.
    const bool raw = d.format == s.format && !d.format.Indexed();
    for (int j = 0; j < height; ++j) {
        const int64_t dy = int64_t(y) + j;
        if (dy < 0 || dy >= d.height) continue;
        // Samples at row centres, as Resize does: shrinking 4 rows to 2 takes source rows 1 and 3.
        // Clipping skips single pixels instead of trimming the rectangles, so a partly hidden copy
        // keeps its scale.
        const int64_t sy = srcY + (2 * int64_t(j) + 1) * srcHeight / (2 * int64_t(height));
        if (sy < 0 || sy >= s.height) continue;
        for (int i = 0; i < width; ++i) {
            const int64_t dx = int64_t(x) + i;
            if (dx < 0 || dx >= d.width) continue;
            const int64_t sx = srcX + (2 * int64_t(i) + 1) * srcWidth / (2 * int64_t(width));
            if (sx < 0 || sx >= s.width) continue;
            if (raw)
                d.WriteRaw(int(dx), int(dy), s.ReadRaw(int(sx), int(sy)));
            else
                d.WriteColor(int(dx), int(dy), s.ReadColor(int(sx), int(sy)));
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    // With equal sizes the centre formula gives (2j + 1) / 2 = j, so every pixel maps to its own
    // counterpart.
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

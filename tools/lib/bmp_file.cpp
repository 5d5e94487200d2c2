/*
 * Converts between pictures and uncompressed 16- or 24-bit BMP data. BmpRowBytes sets the padded
 * row length for both directions, so writer and reader agree on where each row starts. MakeBmp
 * puts a 54-byte header before the rows from BmpPixelRows, and DecodeBmp checks every header field
 * it relies on before it touches a pixel.
 */
#include "lib/bmp_file.h"

#include <cstring>
#include <stdexcept>

namespace kt {

namespace {

void CheckDepth(int bpp) {
    if (bpp != 16 && bpp != 24) throw std::invalid_argument("BMP depth must be 16 or 24 bits");
}

// The top byte is widened to unsigned before its shift, since a value of 128 or more shifted by 24
// would not fit a signed int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::size_t BmpRowBytes(int width, int bpp) {
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4. Width 13 takes 39 bytes
    // at 24 bits, stored as 40, and 26 bytes at 16 bits, stored as 28.
    return (static_cast<std::size_t>(width) * (bpp / 8) + 3) & ~static_cast<std::size_t>(3);
}

Bytes BmpPixelRows(const Picture& pic, int bpp, bool topDown) {
    CheckPicture(pic, "BMP picture");
    CheckDepth(bpp);
    const std::size_t rowBytes = BmpRowBytes(pic.width, bpp);
    // The buffer starts as zeros and the loops write only pixel bytes, which leaves the padding
    // zero.
    Bytes rows(rowBytes * pic.height, 0);
    for (int stored = 0; stored < pic.height; ++stored) {
        // Maps the stored row to a picture row: with height 16 and bottom-up order, stored row 0
        // is picture row 15.
        const int y = topDown ? stored : pic.height - 1 - stored;
        std::uint8_t* out = rows.data() + stored * rowBytes;
        for (int x = 0; x < pic.width; ++x) {
            const Rgb c = pic.At(x, y);
            if (bpp == 24) {
                *out++ = c.b;
                *out++ = c.g;
                *out++ = c.r;
            } else {
                const std::uint16_t w = ToPixel555(c);
                *out++ = static_cast<std::uint8_t>(w);
                *out++ = static_cast<std::uint8_t>(w >> 8);
            }
        }
    }
    return rows;
}

Bytes MakeBmp(const Picture& pic, int bpp, bool topDown) {
    // Built before any header field because this call also refuses a bad picture or depth, and the
    // file size depends on its length.
    const Bytes rows = BmpPixelRows(pic, bpp, topDown);
    Bytes file;
    ByteSink s(file);
    s.U8('B');
    s.U8('M');
    s.U32(static_cast<std::uint32_t>(54 + rows.size()));
    s.U32(0);   // reserved
    s.U32(54);  // pixel data offset
    s.U32(40);  // information header size
    s.I32(pic.width);
    // A negative height is how a BMP marks rows stored top down; DecodeBmp reads the sign the same
    // way.
    s.I32(topDown ? -pic.height : pic.height);
    s.U16(1);  // planes
    s.U16(static_cast<std::uint16_t>(bpp));
    s.U32(0);  // BI_RGB
    s.U32(static_cast<std::uint32_t>(rows.size()));
    s.I32(2835);  // 72 dpi
    s.I32(2835);
    s.U32(0);  // colours used
    s.U32(0);  // important colours
    s.Raw(rows);
    return file;
}

bool WriteBmp(const std::string& hostPath, const Picture& pic, int bpp) {
    return WriteFile(hostPath, MakeBmp(pic, bpp));
}

bool DecodeBmp(const Bytes& file, Picture& out, std::string& error) {
    // The 54 bytes cover both headers, so the fixed-offset reads below stay inside the file.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        error = "not a BMP file";
        return false;
    }
    const std::uint32_t dataOffset = Le32(file, 10);
    const std::uint32_t infoSize = Le32(file, 14);
    const auto width = static_cast<std::int32_t>(Le32(file, 18));
    const auto rawHeight = static_cast<std::int32_t>(Le32(file, 22));
    const int bpp = Le16(file, 28);
    const std::uint32_t compression = Le32(file, 30);
    if (infoSize < 40 || compression != 0 || (bpp != 24 && bpp != 16)) {
        error = "only uncompressed 16- and 24-bit BMP files are read";
        return false;
    }
    // Limiting the height on both sides also makes its negation below fit an int; the lowest
    // 32-bit value could not be negated.
    if (width <= 0 || width > 0xFFFF || rawHeight == 0 || rawHeight < -0xFFFF || rawHeight > 0xFFFF) {
        error = "bad BMP size";
        return false;
    }
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const std::size_t rowBytes = BmpRowBytes(width, bpp);
    // The offset is compared first so that the unsigned subtraction cannot wrap round. Bytes
    // beyond the last row are accepted.
    if (dataOffset > file.size() || file.size() - dataOffset < rowBytes * height) {
        error = "BMP file is shorter than its pixels";
        return false;
    }
    // The caller's picture is replaced only here, so a refused file leaves it as it was.
    out = Picture(width, height);
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        const std::uint8_t* in = file.data() + dataOffset + stored * rowBytes;
        for (int x = 0; x < width; ++x) {
            Rgb c;
            if (bpp == 24) {
                c.b = in[0];
                c.g = in[1];
                c.r = in[2];
                in += 3;
            } else {
                const unsigned w = in[0] | (in[1] << 8);
                in += 2;
                // Each 5-bit channel moves to the top of its byte with zeros below, so the
                // brightest value 31 becomes 248, not 255.
                c.r = static_cast<std::uint8_t>(((w >> 10) & 31) << 3);
                c.g = static_cast<std::uint8_t>(((w >> 5) & 31) << 3);
                c.b = static_cast<std::uint8_t>((w & 31) << 3);
            }
            out.At(x, y) = c;
        }
    }
    return true;
}

}  // namespace kt

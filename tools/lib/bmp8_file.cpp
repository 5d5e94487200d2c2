/*
 * Reduces a true-colour picture to palette indices and serialises such indexed pictures as BMP
 * bytes in memory. ToBmp8 yields the tightly packed, top-down form that MakeBmp8 expects, and
 * MakeBmp8 adds the row padding and reverses the row order.
 */
#include "lib/bmp8_file.h"

#include <algorithm>
#include <stdexcept>

namespace kt {

Bytes MakeBmp8(const Bmp8& bmp) {
    if (bmp.width <= 0 || bmp.height <= 0 || bmp.indices.size() != std::size_t(bmp.width) * bmp.height)
        throw std::invalid_argument("8-bit bitmap: the indices do not match the size");
    if (bmp.palette.size() > 256) throw std::invalid_argument("8-bit bitmap: more than 256 colours");
    // Rounds up to a multiple of 4: width 13 gives 16, so each row ends in 3 zero bytes, while
    // width 12 stays 12.
    const std::size_t row = (std::size_t(bmp.width) + 3) / 4 * 4;
    const std::size_t pixels = row * bmp.height;
    const std::size_t offset = 14 + 40 + 256 * 4;

    Bytes file;
    ByteSink s(file);
    s.U8('B');
    s.U8('M');
    s.U32(static_cast<std::uint32_t>(offset + pixels));
    s.U32(0);
    s.U32(static_cast<std::uint32_t>(offset));
    s.U32(40);
    s.I32(bmp.width);
    s.I32(bmp.height);
    s.U16(1);
    s.U16(8);
    s.U32(0);  // BI_RGB
    s.U32(static_cast<std::uint32_t>(pixels));
    s.I32(2835);
    s.I32(2835);
    s.U32(256);
    s.U32(0);
    for (std::size_t i = 0; i < 256; ++i) {
        // The table is filled to 256 entries whatever the palette holds, because the pixel offset
        // and the colour count in the header are fixed.
        const Rgb c = i < bmp.palette.size() ? bmp.palette[i] : Rgb{};
        s.U8(c.b);
        s.U8(c.g);
        s.U8(c.r);
        s.U8(0);
    }
    for (int y = bmp.height - 1; y >= 0; --y) {
        s.Raw(bmp.indices.data() + std::size_t(y) * bmp.width, std::size_t(bmp.width));
        s.Zeros(row - std::size_t(bmp.width));
    }
    return file;
}

Bmp8 ToBmp8(const Picture& pic) {
    CheckPicture(pic, "8-bit bitmap");
    Bmp8 out;
    out.width = pic.width;
    out.height = pic.height;
    out.indices.reserve(pic.pixels.size());
    for (const Rgb& c : pic.pixels) {
        auto it = std::find(out.palette.begin(), out.palette.end(), c);
        if (it == out.palette.end()) {
            // Refusing the 257th colour before it is added keeps every index within 0 to 255, so
            // the cast to a byte below loses nothing.
            if (out.palette.size() == 256) throw std::invalid_argument("8-bit bitmap: the picture has more than 256 colours");
            out.palette.push_back(c);
            it = out.palette.end() - 1;
        }
        out.indices.push_back(static_cast<std::uint8_t>(it - out.palette.begin()));
    }
    return out;
}

}  // namespace kt

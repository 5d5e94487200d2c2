/*
 * Builds and checks the pixel grid that the image writers take, and packs single colours into
 * 16-bit words or a COLORREF.
 */
#include "lib/picture.h"

#include <stdexcept>
#include <string>

namespace kt {

Picture::Picture(int w, int h, Rgb fill) : width(w), height(h) {
    if (w < 0 || h < 0) throw std::invalid_argument("picture size is negative");
    // Both sides are widened before multiplying, so a large picture does not overflow int; a zero
    // side gives an empty picture, which only CheckPicture refuses.
    pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
}

void CheckPicture(const Picture& pic, const char* what) {
    if (pic.width <= 0 || pic.height <= 0)
        throw std::invalid_argument(std::string(what) + " has no pixels (" +
                                    std::to_string(pic.width) + "x" + std::to_string(pic.height) + ")");
    if (pic.width > 0xFFFF || pic.height > 0xFFFF)
        throw std::invalid_argument(std::string(what) + " is larger than 65535 pixels a side");
    // The fields are public, so a caller may have changed the size without the pixels.
    if (pic.pixels.size() != static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height))
        throw std::invalid_argument(std::string(what) + " holds a pixel count that does not match its size");
}

std::uint16_t ToPixel565(Rgb c) {
    // Red 255, green 128, blue 8 become 31, 32 and 1, giving 0xFC01.
    return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

std::uint16_t ToPixel555(Rgb c) {
    return static_cast<std::uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

std::uint32_t ToColorRef(Rgb c) {
    return static_cast<std::uint32_t>(c.r) | (static_cast<std::uint32_t>(c.g) << 8) |
           (static_cast<std::uint32_t>(c.b) << 16);
}

}  // namespace kt

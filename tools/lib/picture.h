// The picture every image writer takes: true-colour pixels, top row first.
//
// Writers turn it into the layout their format stores (bottom-up BMP rows, 555 and 565
// words, PCX planes); callers draw into it or fill it from generated art.
#pragma once

#include <cstdint>
#include <vector>

namespace kt {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row-major, top row first

    Picture() = default;
    Picture(int w, int h, Rgb fill = {});

    Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Refuses a picture with no pixels or whose pixel vector does not match its size.
void CheckPicture(const Picture& pic, const char* what);

// 16-bit pixel words as the display stores them; the low bits are cut off (truncation),
// the same rule the display uses for colour keys.
std::uint16_t ToPixel565(Rgb c);
std::uint16_t ToPixel555(Rgb c);

// The COLORREF form 0x00BBGGRR that records store colour keys in.
std::uint32_t ToColorRef(Rgb c);

}  // namespace kt

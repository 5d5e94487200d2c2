// Showing the primary surface: its pixels become XRGB8888 through the gamma ramp, and
// the host puts them in the window (or, headless, in its memory screen). A picture equal
// to the one shown last is not handed over again: a game that presents the same frame
// thirty times a second (a menu waiting for a key) costs the host nothing.
#include <vector>

#include "ddraw_internal.h"
#include "platform/dshow.h"
#include "platform/present.h"

namespace plat::dd {

namespace {

// A channel field widened to 8 bits by repeating its top bits, so that full intensity
// shows as 255.
uint32_t Widen(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits) out |= (v << (8 - bits)) >> filled;
    return out & 0xFF;
}

uint32_t Ramp(const DDGAMMARAMP& g, uint32_t r, uint32_t gr, uint32_t b) {
    return uint32_t(g.red[r] >> 8) << 16 | uint32_t(g.green[gr] >> 8) << 8 | uint32_t(g.blue[b] >> 8);
}

}  // namespace

void Display::Show() {
    Surface* s = primary;
    if (!s || s->Lost()) return;
    const int w = s->Width(), h = s->Height();
    std::vector<uint32_t>& frame = next;
    frame.resize(size_t(w) * size_t(h));
    const PixelFormat& f = s->Format();

    if (f.bytes == 2) {
        if (table16Gamma != gammaVersion || !(table16Format == f)) {
            table16Format = f;
            table16Gamma = gammaVersion;
            table16.resize(65536);
            for (uint32_t p = 0; p < 65536; ++p)
                table16[p] = Ramp(gamma, Widen(p, f.rMask), Widen(p, f.gMask), Widen(p, f.bMask));
        }
        const uint32_t* lut = table16.data();
        for (int y = 0; y < h; ++y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(s->Bits() + y * s->Pitch());
            uint32_t* out = frame.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x) out[x] = lut[row[x]];
        }
    } else if (f.bytes == 4) {
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(s->Bits() + y * s->Pitch());
            uint32_t* out = frame.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = Ramp(gamma, Widen(row[x], f.rMask), Widen(row[x], f.gMask), Widen(row[x], f.bMask));
        }
    } else {
        // Palette indices: without a palette the picture shows in grey levels.
        uint32_t lut[256];
        const Palette* pal = s->AttachedPalette();
        for (uint32_t i = 0; i < 256; ++i) {
            if (pal) {
                const PALETTEENTRY& e = pal->Entries()[i];
                lut[i] = Ramp(gamma, e.peRed, e.peGreen, e.peBlue);
            } else {
                lut[i] = Ramp(gamma, i, i, i);
            }
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = s->Bits() + y * s->Pitch();
            uint32_t* out = frame.data() + size_t(y) * w;
            for (int x = 0; x < w; ++x) out[x] = lut[row[x]];
        }
    }
    // A media graph's video window lies over the game's picture.
    plat::ComposeVideoWindows(frame.data(), w, h);
    if (w == shownWidth && frame == shown) return;
    shown.swap(next);
    shownWidth = w;
    ++shows;
    plat::ShowFrame(shown.data(), w, h);
}

}  // namespace plat::dd

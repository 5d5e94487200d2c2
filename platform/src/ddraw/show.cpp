// Showing the primary surface: its pixels become XRGB8888 through the gamma ramp, and
// the host puts them in the window (or, headless, in its memory screen). A picture equal
// to the one shown last is not handed over again: a game that presents the same frame
// thirty times a second (a menu waiting for a key) costs the host nothing.
#include <algorithm>
#include <cstring>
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

// A 16-bit picture with no video over it, shown before through the same table: only the
// tiles whose 16-bit pixels changed are converted and handed over, each row of tiles as
// runs of changed tiles. False when the whole picture must be converted (first picture,
// new size, format or gamma, a video window).
bool Display::ShowChangedTiles16(Surface& s) {
    constexpr int kTileW = 32, kTileH = 16;
    const int w = s.Width(), h = s.Height();
    const size_t count = size_t(w) * size_t(h);
    const bool sameTable = table16Gamma == gammaVersion && table16Format == s.Format() && table16.size() == 65536;
    if (!sameTable || w != shownWidth || shown.size() != count || source16.size() != count || plat::VideoWindowsShown())
        return false;
    auto source = [&](int y) { return reinterpret_cast<const uint16_t*>(s.Bits() + y * s.Pitch()); };
    const uint32_t* lut = table16.data();
    changedRects.clear();
    for (int ty = 0; ty < h; ty += kTileH) {
        const int th = std::min(kTileH, h - ty);
        // Whole rows first: most of a standing picture is as it was.
        uint32_t rowsChanged = 0;
        for (int y = ty; y < ty + th; ++y)
            if (std::memcmp(source(y), &source16[size_t(y) * w], size_t(w) * 2) != 0) rowsChanged |= 1u << (y - ty);
        if (rowsChanged == 0) continue;
        int runStart = -1;
        for (int tx = 0;; tx += kTileW) {
            bool changed = false;
            const int tw = std::min(kTileW, w - tx);
            for (int y = ty; tw > 0 && y < ty + th && !changed; ++y)
                changed = (rowsChanged >> (y - ty) & 1) != 0 &&
                          std::memcmp(source(y) + tx, &source16[size_t(y) * w + tx], size_t(tw) * 2) != 0;
            if (changed && runStart < 0) runStart = tx;
            if (!changed && runStart >= 0) {
                changedRects.push_back(FrameRect{runStart, ty, std::min(tx, w) - runStart, th});
                runStart = -1;
            }
            if (tw <= 0) break;
        }
    }
    if (changedRects.empty()) return true;
    for (const FrameRect& r : changedRects) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            const uint16_t* in = source(y) + r.x;
            std::memcpy(&source16[size_t(y) * w + r.x], in, size_t(r.w) * 2);
            uint32_t* out = shown.data() + size_t(y) * w + r.x;
            for (int x = 0; x < r.w; ++x) out[x] = lut[in[x]];
        }
    }
    ++shows;
    plat::ShowFrame(shown.data(), w, h, changedRects.data(), int(changedRects.size()));
    return true;
}

void Display::Show() {
    Surface* s = primary;
    if (!s || s->Lost()) return;
    const int w = s->Width(), h = s->Height();
    std::vector<uint32_t>& frame = next;
    frame.resize(size_t(w) * size_t(h));
    const PixelFormat& f = s->Format();

    if (f.bytes == 2 && ShowChangedTiles16(*s)) return;
    source16.clear();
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
    // The 16-bit source of this picture, for the next one to be compared with.
    if (f.bytes == 2 && !plat::VideoWindowsShown()) {
        source16.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(&source16[size_t(y) * w], s->Bits() + y * s->Pitch(), size_t(w) * sizeof(uint16_t));
    }
    // Only the rows that changed are handed over as changed: on a map where the water or a
    // walker moves, the host redraws a band of the window, not all of it.
    int first = 0, last = h;
    if (w == shownWidth && frame.size() == shown.size()) {
        const size_t row = size_t(w) * sizeof(uint32_t);
        auto same = [&](int y) { return std::memcmp(&frame[size_t(y) * w], &shown[size_t(y) * w], row) == 0; };
        while (first < h && same(first)) ++first;
        if (first == h) return;
        while (last > first && same(last - 1)) --last;
    }
    shown.swap(next);
    shownWidth = w;
    ++shows;
    const FrameRect band{0, first, w, last - first};
    plat::ShowFrame(shown.data(), w, h, &band, 1);
}

}  // namespace plat::dd

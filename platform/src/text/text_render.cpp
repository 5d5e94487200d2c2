#include "text_render.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gbk_decode.h"

namespace plat::text {

namespace {

struct Clip {
    int left, top, right, bottom;  // right and bottom excluded
    bool Empty() const { return left >= right || top >= bottom; }
};

Clip TargetClip(const gdi::Target& t) { return {0, 0, t.bits ? t.width : 0, t.bits ? t.height : 0}; }

Clip Intersect(Clip a, const RECT& r) {
    a.left = std::max<int>(a.left, r.left);
    a.top = std::max<int>(a.top, r.top);
    a.right = std::min<int>(a.right, r.right);
    a.bottom = std::min<int>(a.bottom, r.bottom);
    return a;
}

// Writing a colour at a coverage into one pixel layout. 16-bit layouts blend every
// channel at once: the channels are spread over a 32-bit word with room for the product.
struct Ink16 {
    using Pixel = std::uint16_t;
    Pixel pixel;
    std::uint32_t mask;
    Ink16(const dd::PixelFormat& f, COLORREF c)
        : pixel((Pixel)dd::ColorToPixel(f, c)), mask(f.gMask << 16 | f.rMask | f.bMask) {}
    Pixel Blend(Pixel dst, unsigned a) const {
        const std::uint32_t a5 = (a + 4) >> 3;  // 0..32
        const std::uint32_t d = (dst | (std::uint32_t)dst << 16) & mask;
        const std::uint32_t s = (pixel | (std::uint32_t)pixel << 16) & mask;
        const std::uint32_t r = ((s * a5 + d * (32 - a5)) >> 5) & mask;
        return (Pixel)(r | r >> 16);
    }
};

// 32-bit layouts with 8-bit channels: two channels at a time.
struct Ink32 {
    using Pixel = std::uint32_t;
    Pixel pixel;
    Ink32(const dd::PixelFormat& f, COLORREF c) : pixel(dd::ColorToPixel(f, c)) {}
    Pixel Blend(Pixel dst, unsigned a) const {
        const std::uint32_t a8 = a + (a >> 7);  // 0..256
        const std::uint32_t rb = ((pixel & 0xFF00FF) * a8 + (dst & 0xFF00FF) * (256 - a8)) >> 8;
        const std::uint32_t g = ((pixel & 0x00FF00) * a8 + (dst & 0x00FF00) * (256 - a8)) >> 8;
        return (rb & 0xFF00FF) | (g & 0x00FF00) | (dst & 0xFF000000);
    }
};

template <class Ink>
typename Ink::Pixel* Row(const gdi::Target& t, int y) {
    return reinterpret_cast<typename Ink::Pixel*>(t.Row(y));
}

template <class Ink>
void FillBox(const gdi::Target& t, const Clip& clip, int x0, int x1, int y0, int y1, const Ink& ink) {
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    y0 = std::max(y0, clip.top);
    y1 = std::min(y1, clip.bottom);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) std::fill(Row<Ink>(t, y) + x0, Row<Ink>(t, y) + x1, ink.pixel);
}

// Over the target's colour key an edge pixel is either the key or the ink (half coverage
// decides): the surface is later blitted with that key, and a mix of ink and key colour
// would show as a rim of the key's colour. Everywhere else edges are blended.
template <class Ink>
void DrawGlyph(const gdi::Target& t, const Clip& clip, const Glyph& g, int x, int y, const Ink& ink) {
    const int gx = x + g.left, gy = y - g.top;
    const int x0 = std::max(gx, clip.left), x1 = std::min(gx + g.width, clip.right);
    const int y0 = std::max(gy, clip.top), y1 = std::min(gy + g.rows, clip.bottom);
    for (int py = y0; py < y1; ++py) {
        const std::uint8_t* cov = g.coverage.data() + (size_t)(py - gy) * g.width - gx;
        auto* row = Row<Ink>(t, py);
        for (int px = x0; px < x1; ++px) {
            const unsigned a = cov[px];
            if (a == 0) continue;
            if (a == 255)
                row[px] = ink.pixel;
            else if (t.keyed && row[px] == t.key)
                row[px] = a >= 128 ? ink.pixel : row[px];
            else
                row[px] = ink.Blend(row[px], a);
        }
    }
}

// A line of laid-out text, as a range of the decoded characters.
struct Line {
    size_t begin = 0, end = 0;  // into the decoded text
};

int LineWidth(FontInstance& font, const std::u32string& text, const Line& line) {
    int w = 0;
    for (size_t i = line.begin; i < line.end; ++i) w += font.Get(text[i]).advance;
    return w;
}

template <class Ink>
void DrawLineAs(const gdi::Target& t, const Clip& clip, FontInstance& font, const std::u32string& text,
                const std::vector<bool>* underlined, const Line& line, int x, int top, const TextStyle& style) {
    const Ink ink(t.format, style.color);
    if (style.opaque)
        FillBox(t, clip, x, x + LineWidth(font, text, line), top, top + font.CellHeight(), Ink(t.format, style.background));
    const int baseline = top + font.Ascent();
    for (size_t i = line.begin; i < line.end; ++i) {
        const Glyph& g = font.Get(text[i]);
        DrawGlyph(t, clip, g, x, baseline, ink);
        if (underlined && (*underlined)[i]) FillBox(t, clip, x, x + g.advance, baseline + 1, baseline + 2, ink);
        x += g.advance;
    }
}

// Palette-indexed targets get no text: nothing in the program draws text on them.
void DrawLine(const gdi::Target& t, const Clip& clip, FontInstance& font, const std::u32string& text,
              const std::vector<bool>* underlined, const Line& line, int x, int top, const TextStyle& style) {
    if (clip.Empty()) return;
    if (t.format.bytes == 2)
        DrawLineAs<Ink16>(t, clip, font, text, underlined, line, x, top, style);
    else if (t.format.bytes == 4)
        DrawLineAs<Ink32>(t, clip, font, text, underlined, line, x, top, style);
}

}  // namespace

int DrawTextOn(const gdi::Target& target, FontInstance& font, const char* gbk, int len, const RECT& rect,
               UINT format, const TextStyle& style) {
    if (!gbk) return 0;
    const size_t n = len < 0 ? std::strlen(gbk) : (size_t)len;
    std::u32string decoded;
    decoded.reserve(n);
    DecodeGbk(gbk, n, decoded);

    // "&x" draws x underlined, "&&" draws one "&", a lone "&" at the end draws nothing.
    std::u32string text;
    std::vector<bool> underlined;
    const bool prefix = !(format & DT_NOPREFIX) && decoded.find(U'&') != std::u32string::npos;
    if (prefix) {
        text.reserve(decoded.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] != U'&') {
                text.push_back(decoded[i]);
                underlined.push_back(false);
            } else if (i + 1 < decoded.size()) {
                ++i;
                text.push_back(decoded[i]);
                underlined.push_back(decoded[i] != U'&' && decoded[i] != U'\r' && decoded[i] != U'\n');
            }
        }
    } else {
        text.swap(decoded);
    }

    // CR LF, a lone CR and a lone LF each end a line.
    std::vector<Line> lines;
    Line cur;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'\r' && text[i] != U'\n') continue;
        cur.end = i;
        lines.push_back(cur);
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        cur.begin = i + 1;
    }
    cur.end = text.size();
    lines.push_back(cur);

    const Clip clip = Intersect(TargetClip(target), rect);
    const int cell = font.CellHeight();
    if (!clip.Empty()) {
        int top = rect.top;
        for (const Line& line : lines) {
            if (top >= clip.bottom) break;
            if (top + cell > clip.top) {
                int x = rect.left;
                if (format & (DT_RIGHT | DT_CENTER)) {
                    const int w = LineWidth(font, text, line);
                    x = (format & DT_RIGHT) ? rect.right - w : rect.left + (rect.right - rect.left - w) / 2;
                }
                DrawLine(target, clip, font, text, prefix ? &underlined : nullptr, line, x, top, style);
            }
            top += cell;
        }
    }
    return cell * (int)lines.size();
}

void TextOutOn(const gdi::Target& target, FontInstance& font, int x, int y, const char* gbk, int len,
               const TextStyle& style) {
    if (!gbk || len <= 0) return;
    std::u32string text;
    text.reserve((size_t)len);
    DecodeGbk(gbk, (size_t)len, text);
    DrawLine(target, TargetClip(target), font, text, nullptr, Line{0, text.size()}, x, y, style);
}

}  // namespace plat::text

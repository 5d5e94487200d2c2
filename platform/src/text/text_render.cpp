#include "text_render.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gbk_decode.h"

namespace plat::text {

namespace {

constexpr UINT kCenter = 0x0001;
constexpr UINT kRight = 0x0002;
constexpr UINT kNoPrefix = 0x0800;

struct Clip {
    int left, top, right, bottom;  // right and bottom excluded
    bool Empty() const { return left >= right || top >= bottom; }
};

Clip TargetClip(const PixelTarget& t) { return {0, 0, t.width, t.height}; }

Clip Intersect(Clip a, const RECT& r) {
    a.left = std::max<int>(a.left, r.left);
    a.top = std::max<int>(a.top, r.top);
    a.right = std::min<int>(a.right, r.right);
    a.bottom = std::min<int>(a.bottom, r.bottom);
    return a;
}

std::uint16_t* Row(const PixelTarget& t, int y) {
    return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(t.pixels) + (std::ptrdiff_t)y * t.pitch);
}

// dst + (src - dst) * a / 255 on every channel at once: the channels are spread over a
// 32-bit word with room for the product, as the 565 and 555 layouts allow.
inline std::uint16_t Blend(std::uint16_t dst, std::uint16_t src, unsigned a, std::uint32_t mask) {
    const std::uint32_t a5 = (a + 4) >> 3;  // 0..32
    const std::uint32_t d = (dst | (std::uint32_t)dst << 16) & mask;
    const std::uint32_t s = (src | (std::uint32_t)src << 16) & mask;
    const std::uint32_t r = ((s * a5 + d * (32 - a5)) >> 5) & mask;
    return (std::uint16_t)(r | r >> 16);
}

void FillSpan(const PixelTarget& t, const Clip& clip, int x0, int x1, int y0, int y1, std::uint16_t pixel) {
    x0 = std::max(x0, clip.left);
    x1 = std::min(x1, clip.right);
    y0 = std::max(y0, clip.top);
    y1 = std::min(y1, clip.bottom);
    for (int y = y0; y < y1; ++y) std::fill(Row(t, y) + x0, Row(t, y) + std::max(x0, x1), pixel);
}

void DrawGlyph(const PixelTarget& t, const Clip& clip, const Glyph& g, int x, int y, std::uint16_t pixel,
               std::uint32_t mask) {
    const int gx = x + g.left, gy = y - g.top;
    const int x0 = std::max(gx, clip.left), x1 = std::min(gx + g.width, clip.right);
    const int y0 = std::max(gy, clip.top), y1 = std::min(gy + g.rows, clip.bottom);
    for (int py = y0; py < y1; ++py) {
        const std::uint8_t* cov = g.coverage.data() + (size_t)(py - gy) * g.width - gx;
        std::uint16_t* row = Row(t, py);
        for (int px = x0; px < x1; ++px) {
            const unsigned a = cov[px];
            if (a == 0) continue;
            row[px] = a == 255 ? pixel : Blend(row[px], pixel, a, mask);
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

void DrawLine(const PixelTarget& t, const Clip& clip, FontInstance& font, const std::u32string& text,
              const std::vector<bool>* underlined, const Line& line, int x, int top, const TextStyle& style) {
    const std::uint16_t pixel = ColorToPixel(style.color, t.is555);
    const std::uint32_t mask = t.is555 ? 0x03E07C1Fu : 0x07E0F81Fu;
    if (style.opaque) {
        FillSpan(t, clip, x, x + LineWidth(font, text, line), top, top + font.CellHeight(),
                 ColorToPixel(style.background, t.is555));
    }
    const int baseline = top + font.Ascent();
    for (size_t i = line.begin; i < line.end; ++i) {
        const Glyph& g = font.Get(text[i]);
        DrawGlyph(t, clip, g, x, baseline, pixel, mask);
        if (underlined && (*underlined)[i]) FillSpan(t, clip, x, x + g.advance, baseline + 1, baseline + 2, pixel);
        x += g.advance;
    }
}

}  // namespace

std::uint16_t ColorToPixel(COLORREF c, bool is555) {
    const unsigned r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
    if (is555) return (std::uint16_t)((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return (std::uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

int DrawTextOn(const PixelTarget& target, FontInstance& font, const char* gbk, int len, const RECT& rect,
               UINT format, const TextStyle& style) {
    if (!gbk) return 0;
    const size_t n = len < 0 ? std::strlen(gbk) : (size_t)len;
    std::u32string decoded;
    decoded.reserve(n);
    DecodeGbk(gbk, n, decoded);

    // "&x" draws x underlined, "&&" draws one "&", a lone "&" at the end draws nothing.
    std::u32string text;
    std::vector<bool> underlined;
    const bool prefix = !(format & kNoPrefix) && decoded.find(U'&') != std::u32string::npos;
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
                if (format & (kRight | kCenter)) {
                    const int w = LineWidth(font, text, line);
                    x = (format & kRight) ? rect.right - w : rect.left + (rect.right - rect.left - w) / 2;
                }
                DrawLine(target, clip, font, text, prefix ? &underlined : nullptr, line, x, top, style);
            }
            top += cell;
        }
    }
    return cell * (int)lines.size();
}

void TextOutOn(const PixelTarget& target, FontInstance& font, int x, int y, const char* gbk, int len,
               const TextStyle& style) {
    if (!gbk || len <= 0) return;
    std::u32string text;
    text.reserve((size_t)len);
    DecodeGbk(gbk, (size_t)len, text);
    DrawLine(target, TargetClip(target), font, text, nullptr, Line{0, text.size()}, x, y, style);
}

}  // namespace plat::text

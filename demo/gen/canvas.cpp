/*
 * Paints shapes, scaled pictures and text on a canvas of floating-point colours with separate
 * alpha, then turns it into 8-bit pictures. The shape methods work out how much of each pixel they
 * cover and leave clipping and mixing to Blend. ToPicture flattens the result onto black, ToSprite
 * onto a key colour. The noise functions are pure functions of position and seed, so the same
 * arguments give the same texture. Text goes from FreeType glyphs to a mask, from which DrawText
 * stamps shadow, outline and fill.
 */
#include "gen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace demo {

Col Mix(Col x, Col y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Canvas::Canvas(int w, int h, Col fill) : m_w(w), m_h(h), m_px(static_cast<std::size_t>(w) * h, fill) {
    // DrawText's padding keeps its work canvases above zero even for an empty text.
    if (w <= 0 || h <= 0) throw std::invalid_argument("empty canvas");
}

// Lays a colour over the pixel, its alpha scaled by `cover`. Points outside are dropped, so
// callers may draw across the edges.
void Canvas::Blend(int x, int y, Col c, float cover) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    const float sa = std::clamp(c.a * cover, 0.f, 1.f);
    if (sa <= 0) return;
    Col& d = m_px[Index(x, y)];
    const float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    const float k = d.a * (1 - sa);
    // Colours are stored unmultiplied, hence the division by the new alpha. Half-transparent white
    // over opaque black gives 0.5 grey at alpha 1; over an empty pixel it stays white at alpha
    // 0.5.
    d = {(c.r * sa + d.r * k) / oa, (c.g * sa + d.g * k) / oa, (c.b * sa + d.b * k) / oa, oa};
}

// Replaces the pixels, alpha included, instead of blending.
void Canvas::Fill(Col c) { std::fill(m_px.begin(), m_px.end(), c); }

void Canvas::FillRect(double x0, double y0, double x1, double y1, Col c) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(m_w, static_cast<int>(std::ceil(x1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(m_h, static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        const float cy = static_cast<float>(std::min<double>(y + 1, y1) - std::max<double>(y, y0));
        for (int x = ix0; x < ix1; ++x) {
            const float cx = static_cast<float>(std::min<double>(x + 1, x1) - std::max<double>(x, x0));
            // The weight is the area of the pixel inside the rectangle: with x0 = 1.25, column 1
            // gets 0.75. The clamp turns a reversed rectangle into no coverage.
            Blend(x, y, c, std::clamp(cx, 0.f, 1.f) * std::clamp(cy, 0.f, 1.f));
        }
    }
}

void Canvas::VerticalGradient(double y0, double y1, const std::vector<Col>& stops) {
    if (stops.empty()) return;
    for (int y = std::max(0, static_cast<int>(y0)); y < std::min<double>(m_h, y1); ++y) {
        // Maps the row's centre onto the stops. With three stops from 0 to 100, row 74 gives 0.745
        // * 2 = 1.49, which is stop 1 mixed 49% towards stop 2.
        const double t = std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0) * (stops.size() - 1);
        const std::size_t i = std::min(static_cast<std::size_t>(t), stops.size() - 1);
        const Col c = i + 1 < stops.size() ? Mix(stops[i], stops[i + 1], static_cast<float>(t - i)) : stops[i];
        for (int x = 0; x < m_w; ++x) Blend(x, y, c);
    }
}

// Fills by the even-odd rule, so parts that overlap themselves twice stay open. Coverage is
// gathered for a whole row before blending, so a translucent colour goes on each pixel once.
void Canvas::FillPolygon(const std::vector<Pt>& pts, Col c) {
    if (pts.size() < 3) return;
    double minY = pts[0].y, maxY = pts[0].y;
    for (const Pt& p : pts) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    const int y0 = std::max(0, static_cast<int>(std::floor(minY))), y1 = std::min(m_h - 1, static_cast<int>(std::ceil(maxY)));
    constexpr int kSub = 4;
    std::vector<float> cover(static_cast<std::size_t>(m_w) + 2);
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
        std::fill(cover.begin(), cover.end(), 0.f);
        for (int s = 0; s < kSub; ++s) {
            // Four sample lines per row, at 0.125, 0.375, 0.625 and 0.875.
            const double sy = y + (s + 0.5) / kSub;
            xs.clear();
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Pt& a = pts[i];
                const Pt& b = pts[(i + 1) % pts.size()];
                // One end counts and the other does not, so a corner shared by two edges is not
                // counted twice. Level edges fail the test, which also rules out a division by
                // zero.
                if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                const double l = std::max(0.0, xs[i]), r = std::min<double>(m_w, xs[i + 1]);
                for (int x = static_cast<int>(std::floor(l)); x < r && x < m_w; ++x) {
                    const double part = std::min<double>(x + 1, r) - std::max<double>(x, l);
                    // Each sample line adds at most a quarter; half a pixel covered on all four
                    // gives 0.5.
                    if (part > 0) cover[x] += static_cast<float>(part / kSub);
                }
            }
        }
        for (int x = 0; x < m_w; ++x)
            if (cover[x] > 0) Blend(x, y, c, std::min(1.f, cover[x]));
    }
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Col c) {
    if (rx <= 0 || ry <= 0) return;
    for (int y = std::max(0, static_cast<int>(cy - ry - 1)); y <= std::min<double>(m_h - 1, cy + ry + 1); ++y)
        for (int x = std::max(0, static_cast<int>(cx - rx - 1)); x <= std::min<double>(m_w - 1, cx + rx + 1); ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            // Exact for a circle, an approximation for other ellipses.
            const double d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);  // ~pixels outside
            // Softens the edge over one pixel: full at -0.5, half on the outline, nothing from 0.5
            // outwards.
            if (d < 0.5) Blend(x, y, c, static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)));
        }
}

// Colours by distance to the segment, which gives the line round ends.
void Canvas::Line(Pt a, Pt b, double width, Col c) {
    const double hw = width / 2;
    const int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - hw - 1));
    const int x1 = std::min(m_w - 1, static_cast<int>(std::max(a.x, b.x) + hw + 1));
    const int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - hw - 1));
    const int y1 = std::min(m_h - 1, static_cast<int>(std::max(a.y, b.y) + hw + 1));
    const double vx = b.x - a.x, vy = b.y - a.y, len2 = vx * vx + vy * vy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
            // The nearest point on the segment, as a fraction of its length. Equal end points give
            // a dot instead of a division by zero.
            const double t = len2 > 0 ? std::clamp((px * vx + py * vy) / len2, 0.0, 1.0) : 0;
            const double dx = px - t * vx, dy = py - t * vy;
            const double d = std::sqrt(dx * dx + dy * dy) - hw;
            if (d < 0.5) Blend(x, y, c, static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)));
        }
}

void Canvas::Glow(double cx, double cy, double radius, Col c) {
    for (int y = std::max(0, static_cast<int>(cy - radius)); y <= std::min<double>(m_h - 1, cy + radius); ++y)
        for (int x = std::max(0, static_cast<int>(cx - radius)); x <= std::min<double>(m_w - 1, cx + radius); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
            // Falls off with the square: a quarter of the strength at half the radius.
            if (d < 1) Blend(x, y, c, static_cast<float>((1 - d) * (1 - d)));
        }
}

namespace {
// Signed distance from a point to a rounded rectangle (negative inside).
double RoundRectDistance(double x, double y, double x0, double y0, double x1, double y1, double r) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Half the size of the box that remains when the corner radius is taken off each side.
    const double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    // The first term counts outside that inner box, the second inside it. For a box from 0 to 10
    // with r = 2, the centre gives 0 - 3 - 2 = -5, its distance to the edge.
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}
}  // namespace

void Canvas::RoundRect(double x0, double y0, double x1, double y1, double radius, Col c) {
    for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min<double>(m_h - 1, y1); ++y)
        for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min<double>(m_w - 1, x1); ++x) {
            const double d = RoundRectDistance(x + 0.5, y + 0.5, x0, y0, x1, y1, radius);
            if (d < 0.5) Blend(x, y, c, static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)));
        }
}

void Canvas::RoundFrame(double x0, double y0, double x1, double y1, double radius, double width, Col c) {
    for (int y = std::max(0, static_cast<int>(y0) - 1); y <= std::min<double>(m_h - 1, y1); ++y)
        for (int x = std::max(0, static_cast<int>(x0) - 1); x <= std::min<double>(m_w - 1, x1); ++x) {
            // Turns the filled shape into a band lying inside its outline. With width 2, distances
            // 0 and -2 are the band's edges and -1 its middle.
            const double d = std::abs(RoundRectDistance(x + 0.5, y + 0.5, x0, y0, x1, y1, radius) + width / 2) - width / 2;
            if (d < 0.5) Blend(x, y, c, static_cast<float>(std::clamp(0.5 - d, 0.0, 1.0)));
        }
}

// Keeps the source's own alpha, times `alpha`; a negative offset cuts off the left or top.
void Canvas::Draw(const Canvas& src, int dx, int dy, float alpha) {
    for (int y = 0; y < src.m_h; ++y)
        for (int x = 0; x < src.m_w; ++x) Blend(dx + x, dy + y, src.Get(x, y), alpha);
}

// Puts the source point (sx, sy) at (dx, dy), enlarged by `scale`. It goes through the target's
// pixels and looks each one up in the source, so enlarging leaves no gaps.
void Canvas::DrawScaled(const Canvas& src, double sx, double sy, double scale, double dx, double dy) {
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            // The halves convert between pixel centres and indexes.
            const double u = (x + 0.5 - dx) / scale + sx - 0.5, v = (y + 0.5 - dy) / scale + sy - 0.5;
            const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
            // -1 is let through because its right or lower neighbour is still inside.
            if (u0 < -1 || v0 < -1 || u0 >= src.m_w || v0 >= src.m_h) continue;
            const float fu = static_cast<float>(u - u0), fv = static_cast<float>(v - v0);
            Col acc{0, 0, 0, 0};
            float wsum = 0;
            for (int k = 0; k < 4; ++k) {
                const int px = u0 + (k & 1), py = v0 + (k >> 1);
                if (px < 0 || py < 0 || px >= src.m_w || py >= src.m_h) continue;
                const float w = ((k & 1) ? fu : 1 - fu) * ((k >> 1) ? fv : 1 - fv);
                const Col s = src.Get(px, py);
                // Colours are weighted by alpha, so the hidden colour of empty pixels does not
                // bleed into the edges.
                acc.r += s.r * s.a * w, acc.g += s.g * s.a * w, acc.b += s.b * s.a * w, acc.a += s.a * w;
                wsum += w;
            }
            if (acc.a <= 0 || wsum <= 0) continue;
            // Dividing by wsum makes up for neighbours outside the source, so an opaque picture
            // stays opaque up to its border.
            Blend(x, y, {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a / wsum}, 1);
        }
}

void Canvas::ClipRound(double radius) {
    Canvas mask(m_w, m_h);
    mask.RoundRect(0, 0, m_w, m_h, radius, {1, 1, 1, 1});
    // Multiplies instead of replacing, so see-through parts stay so.
    for (std::size_t i = 0; i < m_px.size(); ++i) m_px[i].a *= mask.m_px[i].a;
}

// Puts frames below each other: heights 32 and 48 give 80, the second starting at row 32. The
// first frame sets the width and wider ones are cut. An empty list throws from at(0).
Canvas Stack(const std::vector<Canvas>& frames) {
    int h = 0;
    for (const Canvas& f : frames) h += f.Height();
    Canvas out(frames.at(0).Width(), h);
    int y = 0;
    for (const Canvas& f : frames) {
        for (int yy = 0; yy < f.Height(); ++yy)
            for (int x = 0; x < f.Width() && x < out.Width(); ++x) out.Set(x, y + yy, f.Get(x, yy));
        y += f.Height();
    }
    return out;
}

namespace {
// Out-of-range values are clamped before rounding; 0.5 becomes 128.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }
}  // namespace

kt::Picture Canvas::ToPicture() const {
    kt::Picture pic(m_w, m_h);
    for (std::size_t i = 0; i < m_px.size(); ++i) {
        const Col& c = m_px[i];
        // Multiplying by alpha is the same as laying the canvas over black.
        pic.pixels[i] = {Byte(c.r * c.a), Byte(c.g * c.a), Byte(c.b * c.a)};
    }
    return pic;
}

kt::Picture Canvas::ToSprite(kt::Rgb key) const {
    kt::Picture pic(m_w, m_h, key);
    // Compared in 16 bits because packing drops low bits: a colour that differs from the key in 24
    // bits may equal it there.
    const std::uint16_t key565 = kt::ToPixel565(key), key555 = kt::ToPixel555(key);
    for (std::size_t i = 0; i < m_px.size(); ++i) {
        const Col& c = m_px[i];
        // A sprite pixel is either drawn or not, so alpha is cut at one half. Drawn pixels keep
        // their full colour, without darkened edges.
        if (c.a < 0.5f) continue;
        kt::Rgb v{Byte(c.r), Byte(c.g), Byte(c.b)};
        // Keep drawn pixels visible in both 16-bit layouts.
        while (kt::ToPixel565(v) == key565 || kt::ToPixel555(v) == key555) v.r = static_cast<std::uint8_t>(v.r + 8);
        pic.pixels[i] = v;
    }
    return pic;
}

// Scrambles an integer into 0 to 1. The unsigned overflow is intended and well defined, and the
// top bit is masked off before the division.
double Hash01(unsigned n) {
    n = (n << 13) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return (n & 0x7fffffffu) / 2147483647.0;
}

namespace {
// Flat at 0 and 1, so neighbouring noise cells join without a crease.
double Smooth(double t) { return t * t * (3 - 2 * t); }
}  // namespace

// Blends the random values at the two whole numbers around x; floor keeps this right for negative
// x.
double Noise1(double x, unsigned seed) {
    const double f = std::floor(x);
    const auto i = static_cast<int>(f);
    const double a = Hash01(static_cast<unsigned>(i) * 7919u + seed * 104729u);
    const double b = Hash01(static_cast<unsigned>(i + 1) * 7919u + seed * 104729u);
    return a + (b - a) * Smooth(x - f);
}

double Noise2(double x, double y, unsigned seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<unsigned>(static_cast<int>(fx)), iy = static_cast<unsigned>(static_cast<int>(fy));
    // A corner's value depends only on its coordinates and the seed, so neighbouring cells agree
    // on shared corners.
    auto h = [&](unsigned ax, unsigned ay) { return Hash01(ax * 73856093u ^ ay * 19349663u ^ seed * 83492791u); };
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    const double top = h(ix, iy) + (h(ix + 1, iy) - h(ix, iy)) * tx;
    const double bot = h(ix, iy + 1) + (h(ix + 1, iy + 1) - h(ix, iy + 1)) * tx;
    return top + (bot - top) * ty;
}

// Adds layers of doubled frequency and halved strength. Three weigh 0.5 + 0.25 + 0.125 = 0.875,
// and dividing by that keeps the range at 0 to 1. Needs at least one octave.
double Fbm1(double x, unsigned seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o, x *= 2, amp /= 2) sum += amp * Noise1(x, seed + o), norm += amp;
    return sum / norm;
}

double Fbm2(double x, double y, unsigned seed, int octaves) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o, x *= 2, y *= 2, amp /= 2) sum += amp * Noise2(x, y, seed + o), norm += amp;
    return sum / norm;
}

// Keeps the FreeType types inside this source file.
struct Font::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& path, int faceIndex) : m(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&m->lib) != 0) throw std::runtime_error("FreeType did not start");
    if (FT_New_Face(m->lib, path.c_str(), faceIndex, &m->face) != 0) {
        // The destructor does not run when a constructor throws, so the library is released here.
        FT_Done_FreeType(m->lib);
        throw std::runtime_error("cannot open the font " + path);
    }
}

Font::~Font() {
    // The face belongs to the library and goes first.
    FT_Done_Face(m->face);
    FT_Done_FreeType(m->lib);
}

// Measures in FreeType's units of 1/64 pixel and drops the fraction after summing. Characters that
// fail to load are skipped, as in Draw.
int Font::Advance(const std::u32string& text, int px) const {
    FT_Set_Pixel_Sizes(m->face, 0, static_cast<FT_UInt>(px));
    long adv = 0;
    for (char32_t ch : text)
        if (FT_Load_Char(m->face, ch, FT_LOAD_DEFAULT) == 0) adv += m->face->glyph->advance.x;
    return static_cast<int>(adv >> 6);
}

void Font::Draw(Canvas& c, double x, double y, const std::u32string& text, int px, Col col) const {
    // The size is state of the shared face, so it is set again before each use.
    FT_Set_Pixel_Sizes(m->face, 0, static_cast<FT_UInt>(px));
    double pen = x;
    for (char32_t ch : text) {
        if (FT_Load_Char(m->face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = m->face->glyph;
        const int ox = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        // y is the baseline, and bitmap_top counts upwards from it.
        const int oy = static_cast<int>(std::lround(y)) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned k = 0; k < g->bitmap.width; ++k) {
                // Rows are pitch bytes apart, which may be more than the width.
                const std::uint8_t v = g->bitmap.buffer[r * g->bitmap.pitch + k];
                if (v) c.Blend(ox + static_cast<int>(k), oy + static_cast<int>(r), col, v / 255.f);
            }
        pen += g->advance.x / 64.0;
    }
}

// Composes the text on a work canvas and then draws that onto `c`. x is the left end, middle or
// right end, depending on the alignment; y is the baseline.
void DrawText(Canvas& c, const Font& font, double x, double y, const std::u32string& text, const TextStyle& st) {
    const int adv = font.Advance(text, st.px);
    if (st.align == Align::Centre) x -= adv / 2.0;
    if (st.align == Align::Right) x -= adv;
    // Leaves room on each side for the outline and the shifted shadow.
    const int pad = st.outlineWidth + st.shadowOffset + 4;
    const int ascent = st.px + pad;  // room above the baseline in the work canvas
    Canvas work(adv + 2 * pad, st.px * 2 + 2 * pad);
    const double wx = pad, wy = ascent;
    Canvas mask(work.Width(), work.Height());
    // The glyphs are rendered once; each layer reuses their alpha.
    font.Draw(mask, wx, wy, text, st.px, Rgb(255, 255, 255));
    auto stamp = [&](int ox, int oy, Col col, float alpha) {
        for (int yy = 0; yy < mask.Height(); ++yy)
            for (int xx = 0; xx < mask.Width(); ++xx) {
                const float a = mask.Get(xx, yy).a;
                if (a > 0) work.Blend(xx + ox, yy + oy, col, a * alpha);
            }
    };
    // Shadow, outline, fill: each layer covers the one before, so the order matters.
    if (st.shadow.a > 0) stamp(st.shadowOffset, st.shadowOffset, st.shadow, 1);
    // Stamps the mask at each offset within a rough disc: 9 copies for width 1, 21 for width 2.
    if (st.outline.a > 0)
        for (int oy = -st.outlineWidth; oy <= st.outlineWidth; ++oy)
            for (int ox = -st.outlineWidth; ox <= st.outlineWidth; ++ox)
                if (ox * ox + oy * oy <= st.outlineWidth * st.outlineWidth + 1) stamp(ox, oy, st.outline, 1);
    // The fill, with its vertical gradient over the glyphs' height.
    for (int yy = 0; yy < mask.Height(); ++yy) {
        // At 20 pixels the gradient starts 16 above the baseline and ends 2 below it.
        const float t = std::clamp(static_cast<float>((yy - (wy - st.px * 0.8)) / (st.px * 0.9)), 0.f, 1.f);
        // A fillBottom with zero alpha means a single colour.
        const Col fill = st.fillBottom.a > 0 ? Mix(st.fill, st.fillBottom, t) : st.fill;
        for (int xx = 0; xx < mask.Width(); ++xx) {
            const float a = mask.Get(xx, yy).a;
            if (a > 0) work.Blend(xx, yy, fill, a);
        }
    }
    // Shifts the canvas so that its own baseline start lands on (x, y).
    c.Draw(work, static_cast<int>(std::lround(x - wx)), static_cast<int>(std::lround(y - wy)));
}

}  // namespace demo

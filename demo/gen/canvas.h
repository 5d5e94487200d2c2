// A small painter for the demo's generated art: a float RGBA canvas with source-over
// drawing (gradients, polygons, ellipses, thick lines, soft glows, value noise) and text
// through FreeType, turned at the end into an opaque picture or a colour-keyed sprite.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/picture.h"

namespace demo {

struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Col Rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
Col Mix(Col x, Col y, float t);

struct Pt {
    double x = 0, y = 0;
};

class Canvas {
public:
    Canvas(int w, int h, Col fill = {0, 0, 0, 0});

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    Col Get(int x, int y) const { return m_px[Index(x, y)]; }
    void Set(int x, int y, Col c) { m_px[Index(x, y)] = c; }

    // Source-over one pixel with coverage `cover` (0..1); outside the canvas nothing.
    void Blend(int x, int y, Col c, float cover = 1);

    void Fill(Col c);
    void FillRect(double x0, double y0, double x1, double y1, Col c);
    void VerticalGradient(double y0, double y1, const std::vector<Col>& stops);
    // Even-odd polygon with 4x vertical supersampling for soft edges.
    void FillPolygon(const std::vector<Pt>& pts, Col c);
    void FillEllipse(double cx, double cy, double rx, double ry, Col c);
    void Line(Pt a, Pt b, double width, Col c);
    // A radial glow: `c` at the centre fading to nothing at `radius`.
    void Glow(double cx, double cy, double radius, Col c);
    // A rounded rectangle, filled.
    void RoundRect(double x0, double y0, double x1, double y1, double radius, Col c);
    // A rounded outline `width` wide.
    void RoundFrame(double x0, double y0, double x1, double y1, double radius, double width, Col c);
    void Draw(const Canvas& src, int dx, int dy, float alpha = 1);
    // `src` scaled by `scale` about its point (sx, sy), which lands on (dx, dy); bilinear.
    void DrawScaled(const Canvas& src, double sx, double sy, double scale, double dx, double dy);
    // Keeps only what lies inside the canvas's own outline rounded by `radius`.
    void ClipRound(double radius);

    // Every pixel opaque (blended over black).
    kt::Picture ToPicture() const;
    // Pixels at least half covered become opaque; the rest the key colour. A drawn pixel
    // that would land on the key's 16-bit value is nudged off it.
    kt::Picture ToSprite(kt::Rgb key = {0, 255, 0}) const;

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * m_w + x; }
    int m_w, m_h;
    std::vector<Col> m_px;
};

// Frames of equal width one above the other, the first on top.
Canvas Stack(const std::vector<Canvas>& frames);

// Smooth 1D and 2D value noise in 0..1, repeatable by seed.
double Noise1(double x, unsigned seed);
double Noise2(double x, double y, unsigned seed);
// Fractal sums of the above (octaves halving in size).
double Fbm1(double x, unsigned seed, int octaves = 4);
double Fbm2(double x, double y, unsigned seed, int octaves = 4);
// A repeatable pseudo-random number in 0..1 from an integer.
double Hash01(unsigned n);

// A TrueType face through FreeType. Text is UTF-32.
class Font {
public:
    Font(const std::string& path, int faceIndex = 0);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int Advance(const std::u32string& text, int px) const;
    // Draws with the baseline's left end at (x, y).
    void Draw(Canvas& c, double x, double y, const std::u32string& text, int px, Col col) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

enum class Align { Left, Centre, Right };

struct TextStyle {
    int px = 24;
    Col fill = Rgb(255, 255, 255);
    Col outline = {0, 0, 0, 0};  // a = 0: none
    int outlineWidth = 2;
    Col shadow = {0, 0, 0, 0};   // a = 0: none
    int shadowOffset = 2;
    Align align = Align::Left;
    // A top-to-bottom gradient of the fill: a = 0 keeps the flat fill.
    Col fillBottom = {0, 0, 0, 0};
};

// Text with optional shadow, outline and gradient fill, its baseline at y; x is the left,
// centre or right end by the style's alignment.
void DrawText(Canvas& c, const Font& font, double x, double y, const std::u32string& text, const TextStyle& st);

}  // namespace demo

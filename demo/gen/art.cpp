/*
 * Paints the demo's graphics in code and returns them in memory; nothing here writes to disk. The
 * functions that return a Canvas draw a single picture or a strip of states, while
 * ProgramAnimations, EmotionAnimations and PortraitAnimations turn such canvases into pictures and
 * wrap them as animation descriptions through Ani and AddFrame. TitleScene and MenuBackground
 * serve as bases that other screens darken or tint and then draw on. Painting runs from back to
 * front, so the order of calls within a function decides what stays visible. Fonts come in through
 * ArtFonts, except that EmotionAnimations opens its own.
 */
#include "gen/art.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace demo {

// Absolute paths, so the three fonts have to be installed at exactly these places on the machine
// that generates the art.
const char* const kKaiFontFile = "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf";
const char* const kHeiFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kSerifFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";

// Opens all three fonts at once; one ArtFonts is then passed by reference to each painter that
// needs lettering. Here kai serves the large headings and story cards, hei the captions, prompts
// and digits, and serif the Latin line under the title.
ArtFonts::ArtFonts() : kai(kKaiFontFile), hei(kHeiFontFile), serif(kSerifFontFile) {}

namespace {

const Col kGold = Rgb(236, 200, 110);
const Col kGoldDark = Rgb(150, 104, 40);
const Col kInk = Rgb(20, 22, 48);

// A silhouette ridge: the area below y(x) down to the canvas bottom.
void Ridge(Canvas& c, const std::function<double(double)>& y, Col col) {
    // The outline is sampled every 4 pixels and runs 4 pixels past both sides and 1 past the
    // bottom, so the polygon's own edges fall outside the canvas. A smaller y(x) means a higher
    // ridge.
    std::vector<Pt> pts;
    for (int x = -4; x <= c.Width() + 4; x += 4) pts.push_back({double(x), y(x)});
    pts.push_back({c.Width() + 4.0, c.Height() + 1.0});
    pts.push_back({-4, c.Height() + 1.0});
    c.FillPolygon(pts, col);
}

// Fourteen overlapping ellipses whose centres run evenly from x - w/2 to x + w/2. The hash indices
// fall into three separate ranges, seed + 0..13, + 50..63 and + 90..103, so width, height and
// vertical offset vary independently; more than 40 puffs would make the last two ranges overlap.
void Cloud(Canvas& c, double x, double y, double w, Col col, unsigned seed) {
    for (int i = 0; i < 14; ++i) {
        const double t = i / 13.0;
        const double rx = w * (0.12 + 0.1 * Hash01(seed + i));
        const double ry = rx * (0.35 + 0.15 * Hash01(seed + 50 + i));
        c.FillEllipse(x + (t - 0.5) * w, y - ry * 0.4 + 6 * Hash01(seed + 90 + i), rx, ry, col);
    }
}

// The roof's eaves hang 4 pixels over each side and start 1 pixel below the wall's top, which
// leaves no gap between the two shapes. roofH is measured upward from top, so the tip is at top -
// roofH.
void Tower(Canvas& c, double x0, double x1, double top, double bottom, double roofH, Col body, Col roof) {
    c.FillRect(x0, top, x1, bottom, body);
    c.FillPolygon({{x0 - 4, top + 1}, {(x0 + x1) / 2, top - roofH}, {x1 + 4, top + 1}}, roof);
}

// Teeth 5 wide and 6 high with gaps of 5, standing on top of y. The x + 5 <= x1 test drops a tooth
// that would stick out past the wall: from 392 to 572 there are 18, the last from 562 to 567.
void Crenels(Canvas& c, double x0, double x1, double y, Col col) {
    for (double x = x0; x + 5 <= x1; x += 10) c.FillRect(x, y - 6, x + 5, y, col);
}

// The glow goes down first so that the bright pane covers its centre and only the halo shows
// around it.
void Window(Canvas& c, double x, double y, double w, double h) {
    c.Glow(x + w / 2, y + h / 2, 9, Rgb(255, 190, 90, 0.45f));
    c.FillRect(x, y, x + w, y + h, Rgb(255, 214, 128));
}

// Painted at fixed coordinates on a 640 x 480 canvas of its own, which TitleScene then shrinks as
// a whole. The walls share one colour, so overlapping parts melt into a single silhouette; the
// windows and the gate must come after them or the walls would hide them.
void Castle(Canvas& c) {
    const Col body = Rgb(30, 24, 48), roof = Rgb(22, 18, 38);
    // The hill the castle stands on.
    c.FillPolygon({{300, 380}, {380, 318}, {440, 300}, {520, 298}, {580, 312}, {660, 350}, {700, 400}, {300, 400}}, Rgb(34, 30, 56));
    c.FillRect(392, 262, 572, 312, body);  // curtain wall
    Crenels(c, 392, 572, 262, body);
    Tower(c, 380, 406, 228, 312, 40, body, roof);
    Tower(c, 558, 584, 236, 312, 36, body, roof);
    c.FillRect(432, 196, 528, 300, body);  // keep
    Crenels(c, 432, 528, 196, body);
    Tower(c, 418, 440, 176, 300, 34, body, roof);
    Tower(c, 520, 542, 184, 300, 32, body, roof);
    // The top at 128 and a roof of 56 put the tip at (480, 72), which is where the flagpole below
    // starts. Moving this tower means moving the pole and the flag too.
    Tower(c, 466, 494, 128, 200, 56, body, roof);  // the high spire
    c.Line({480, 72}, {480, 56}, 1.5, body);
    c.FillPolygon({{481, 56}, {500, 61}, {481, 66}}, Rgb(170, 40, 40));
    // Lit windows.
    Window(c, 476, 148, 8, 12);
    Window(c, 452, 214, 6, 10);
    Window(c, 500, 214, 6, 10);
    Window(c, 426, 200, 5, 9);
    Window(c, 528, 206, 5, 9);
    Window(c, 389, 250, 6, 10);
    Window(c, 567, 256, 6, 10);
    Window(c, 476, 240, 8, 14);
    c.FillPolygon({{470, 300}, {470, 272}, {480, 264}, {490, 272}, {490, 300}}, Rgb(14, 10, 24));  // gate
}

// Each tree takes its position and height from its own hash indices, i * 3 and i * 3 + 1, so a
// given seed fixes the whole row. The ground function must be the one the ridge was drawn with, or
// the trees float or sink.
void Pines(Canvas& c, const std::function<double(double)>& ground, Col col, unsigned seed) {
    for (int i = 0; i < 26; ++i) {
        const double x = 640 * Hash01(seed + i * 3);
        if (x > 420 && x < 640) continue;  // leave the castle's hill clear
        const double h = 26 + 30 * Hash01(seed + i * 3 + 1), w = h * 0.32;
        // The foot is sunk 4 pixels below the ridge line so that no gap shows on a slope.
        const double gy = ground(x) + 4;
        c.FillPolygon({{x - w, gy}, {x, gy - h}, {x + w, gy}}, col);
        // A second, narrower tier that overlaps the first. For h = 40 the lower triangle reaches
        // from the foot to 40 pixels up, and this one from 14 to 46.
        c.FillPolygon({{x - w * 0.8, gy - h * 0.35}, {x, gy - h * 1.15}, {x + w * 0.8, gy - h * 0.35}}, col);
    }
}

}  // namespace

namespace {

// Centred lettering with a gradient fill, a dark outline and a drop shadow: headings.
TextStyle Heading(int px, Col top, Col bottom, Col outline) {
    // shadowOffset is left at its default here; TitleLettering raises it afterwards for its larger
    // letters.
    TextStyle st;
    st.px = px;
    st.fill = top;
    st.fillBottom = bottom;
    st.outline = outline;
    st.outlineWidth = 3;
    st.shadow = Rgb(0, 0, 0, 0.6f);
    st.align = Align::Centre;
    return st;
}

// Centred plain text with a soft shadow: captions and lines under headings.
TextStyle Caption(int px, Col fill) {
    TextStyle st;
    st.px = px;
    st.fill = fill;
    st.shadow = Rgb(0, 0, 0, 0.75f);
    st.align = Align::Centre;
    return st;
}

}  // namespace

// Painted on a canvas of its own because it is used twice: TitleScene draws it at (0, 6), and
// ProgramAnimations trims it into the intro's title. Both have to use the same 6 pixels of offset,
// or the title would stand at different heights on the two screens.
Canvas TitleLettering(const ArtFonts& f) {
    Canvas c(640, 200);
    TextStyle title = Heading(96, Rgb(255, 244, 190), Rgb(222, 150, 48), Rgb(58, 30, 12));
    title.shadowOffset = 5;
    DrawText(c, f.kai, 320, 128, U"凯尔瓦林", title);
    TextStyle sub;
    sub.px = 26;
    sub.fill = Rgb(246, 226, 176);
    sub.outline = Rgb(40, 24, 12);
    sub.outlineWidth = 2;
    sub.align = Align::Centre;
    DrawText(c, f.serif, 320, 172, U"K E L V A R I N   I I", sub);
    // The ornament mirrors around x 320: the lines end 170 pixels to either side, the dots sit 30
    // away and the diamond spans 310 to 330.
    c.Line({150, 186}, {280, 186}, 2, kGold);
    c.Line({360, 186}, {490, 186}, 2, kGold);
    c.FillPolygon({{320, 178}, {330, 186}, {320, 194}, {310, 186}}, kGold);
    c.FillEllipse(290, 186, 3, 3, kGold);
    c.FillEllipse(350, 186, 3, 3, kGold);
    return c;
}

// Layers go from the far sky to the front hill, each covering the foot of the one behind it.
// Passing false for withTitle gives the bare landscape, which the intro needs because its title
// fades in as a separate animation; the credits and the game over screen use it too.
Canvas TitleScene(const ArtFonts& f, bool withTitle) {
    Canvas c(640, 480, Rgb(0, 0, 0));
    c.VerticalGradient(0, 340, {Rgb(10, 12, 40), Rgb(40, 34, 96), Rgb(120, 70, 126), Rgb(226, 128, 100), Rgb(252, 196, 128)});
    // Continues with the gradient's last colour, so there is no seam at y 340 should a ridge leave
    // some sky open below it.
    c.FillRect(0, 340, 640, 480, Rgb(252, 196, 128));
    for (unsigned i = 0; i < 220; ++i) {  // stars, fading toward the glow of the horizon
        // Multiplying two hashes for y crowds the stars toward the top. As y stays under 240, the
        // brightness factor 1 - y / 240 never turns negative; at y 120 it halves a star, and near
        // 230 almost nothing is left.
        const double x = 640 * Hash01(i * 2 + 1), y = 230 * Hash01(i * 2 + 2) * Hash01(i + 999);
        const float b = static_cast<float>((0.4 + 0.6 * Hash01(i + 5000)) * (1 - y / 240));
        c.Blend(static_cast<int>(x), static_cast<int>(y), Rgb(255, 250, 235), b);
        if (Hash01(i + 7000) > 0.93) c.Glow(x + 0.5, y + 0.5, 4, Rgb(255, 250, 235, b * 0.8f));
    }
    c.Glow(112, 96, 90, Rgb(255, 236, 200, 0.22f));  // the moon
    c.FillEllipse(112, 96, 24, 24, Rgb(255, 246, 222));
    c.FillEllipse(104, 90, 6, 5, Rgb(226, 214, 196, 0.6f));
    c.FillEllipse(120, 104, 4, 4, Rgb(226, 214, 196, 0.5f));
    Cloud(c, 180, 150, 260, Rgb(236, 150, 160, 0.16f), 11);
    Cloud(c, 520, 120, 220, Rgb(220, 140, 170, 0.14f), 23);
    Cloud(c, 380, 232, 300, Rgb(255, 180, 150, 0.18f), 37);
    // The exponential lifts one peak by 30 pixels at x 250 and fades out to the sides; at x 310,
    // one width of 60 away, about 11 pixels remain. The lambda is kept in a variable because the
    // snow below has to follow the same line.
    auto far = [](double x) { return 232 + 80 * Fbm1(x / 110, 3) - 30 * std::exp(-std::pow((x - 250) / 60, 2)); };
    Ridge(c, far, Rgb(104, 74, 128));
    // Snow on the far peaks: a lighter band just under the ridge.
    for (int x = 0; x < 640; ++x) {
        const double top = far(x);
        // The band is half as deep as the peak rises above y 250, so it thins out to nothing at
        // the snow line. A column whose top is at 210 gets snow down to 230.
        if (top < 250)
            for (int y = static_cast<int>(top); y < top + (250 - top) * 0.5; ++y) c.Blend(x, y, Rgb(236, 206, 226), 0.55f);
    }
    // A haze that thickens downward over the far range only; the middle ridge is drawn after it
    // and stays clear.
    c.VerticalGradient(250, 330, {Rgb(255, 190, 160, 0), Rgb(255, 190, 160, 0.25f)});
    auto mid = [](double x) { return 292 + 46 * Fbm1(x / 70 + 9, 7); };
    Ridge(c, mid, Rgb(64, 50, 96));
    // The castle gets a canvas of its own so that hill, walls and windows can be scaled by 0.78
    // together. It goes in after the middle ridge and before the mist and the near ridge, which
    // therefore lie over its foot.
    Canvas castle(640, 480);
    Castle(castle);
    c.DrawScaled(castle, 480, 312, 0.78, 548, 334);
    // Transparent at both ends, so the mist has no visible upper or lower edge.
    c.VerticalGradient(320, 372, {Rgb(255, 200, 200, 0), Rgb(200, 150, 190, 0.22f), Rgb(255, 200, 200, 0)});  // mist
    auto near = [](double x) { return 372 + 36 * Fbm1(x / 120 + 3, 11); };
    Ridge(c, near, Rgb(38, 34, 64));
    auto front = [](double x) { return 424 + 30 * Fbm1(x / 80 + 5, 13); };
    // The pines on the near hill are drawn before the front ridge, which can then cover them; the
    // front ridge's own pines come last of all.
    Pines(c, near, Rgb(30, 28, 54), 300);
    Ridge(c, front, Rgb(18, 18, 36));
    Pines(c, front, Rgb(14, 14, 28), 500);
    if (withTitle) {
        c.Glow(320, 100, 220, Rgb(255, 220, 150, 0.16f));
        c.Draw(TitleLettering(f), 0, 6);
    }
    return c;
}

// The common base of the save, inn and shop screens, which lay a translucent tint over the whole
// of it before adding their own parts.
Canvas MenuBackground(const ArtFonts& f) {
    Canvas c(640, 480, Rgb(0, 0, 0));
    c.VerticalGradient(0, 480, {Rgb(14, 16, 40), Rgb(30, 26, 62), Rgb(12, 12, 30)});
    // Low-frequency noise turned into an alpha, so the flat gradient gets a faint cloudy texture.
    // One step of the noise spans 60 pixels.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) c.Blend(x, y, Rgb(120, 100, 180), static_cast<float>(0.12 * Fbm2(x / 60.0, y / 60.0, 5)));
    c.RoundFrame(12, 12, 628, 468, 14, 2, Rgb(236, 200, 110, 0.6f));
    c.RoundFrame(20, 20, 620, 460, 10, 1, Rgb(236, 200, 110, 0.35f));
    c.Glow(320, 240, 150, Rgb(255, 220, 150, 0.08f));
    // A square of 200 with a corner radius of 100 comes out as a circle, centred on (320, 240)
    // like the glow before it and holding the large character drawn last.
    c.RoundFrame(220, 140, 420, 340, 100, 3, Rgb(236, 200, 110, 0.25f));
    TextStyle st;
    st.px = 140;
    st.fill = Rgb(236, 200, 110, 0.22f);
    st.align = Align::Centre;
    DrawText(c, f.kai, 320, 290, U"凯", st);
    return c;
}

namespace {

// A horizontal bar with rounded ends: the look of menu rows.
void Bar(Canvas& c, double y0, double h, Col top, Col bottom, Col border, double borderW) {
    // The bar is first drawn in white on a canvas of its own, which serves only as a mask: its
    // alpha tells how far each pixel is covered. The gradient is then blended through that alpha,
    // which keeps the rounded corners smooth.
    Canvas bar(c.Width(), static_cast<int>(h));
    bar.RoundRect(1, 1, c.Width() - 1, h - 1, h / 3, Rgb(255, 255, 255));
    for (int y = 0; y < bar.Height(); ++y) {
        // Runs from the top colour in the first row to almost the bottom one in the last; with 34
        // rows the last step is 33/34.
        const Col fill = Mix(top, bottom, y / float(bar.Height()));
        for (int x = 0; x < bar.Width(); ++x) {
            const float a = bar.Get(x, y).a;
            if (a > 0) c.Blend(x, static_cast<int>(y0) + y, fill, a);
        }
    }
    c.RoundFrame(1.5, y0 + 1.5, c.Width() - 1.5, y0 + h - 1.5, h / 3, borderW, border);
}

}  // namespace

// One frame for each state of a row, handed to Stack in the order normal, selected, hover. All
// three have the same size and differ in colours, border width and the diamond on the left, which
// the normal row lacks.
Canvas StartMenuListRows() {
    const int h = 34;
    Canvas normal(260, h), selected(260, h), hover(260, h);
    Bar(normal, 0, h, Rgb(34, 36, 78), Rgb(18, 20, 46), Rgb(236, 200, 110, 0.55f), 1.5);
    Bar(selected, 0, h, Rgb(150, 64, 36), Rgb(80, 26, 18), Rgb(255, 226, 130), 2.5);
    selected.Glow(130, 17, 90, Rgb(255, 200, 120, 0.12f));
    selected.FillPolygon({{40, 17}, {50, 9}, {60, 17}, {50, 25}}, Rgb(255, 230, 140));
    Bar(hover, 0, h, Rgb(60, 56, 110), Rgb(32, 30, 70), Rgb(236, 200, 110, 0.8f), 2);
    hover.FillPolygon({{42, 17}, {50, 11}, {58, 17}, {50, 23}}, Rgb(236, 200, 110, 0.8f));
    // The selected row's glow has a radius of 90 in a canvas 34 high and so spills into the
    // corners; clipping cuts it back. h is an int here, so dividing by 3.0 matters: it gives the
    // same radius of 11.33 that Bar gets from its double h.
    for (Canvas* fr : {&normal, &selected, &hover}) fr->ClipRound(h / 3.0);
    return Stack({normal, selected, hover});
}

// Only the size is set; nothing is painted on it.
Canvas StartMenuListBackground() { return Canvas(260, 210); }

Canvas SaveMenuBackground(const ArtFonts& f) {
    Canvas c = MenuBackground(f);
    // A radius of 0 makes this a plain veil over the whole screen, which dims the frame and the
    // emblem behind the save rows.
    c.RoundRect(0, 0, 640, 480, 0, Rgb(6, 8, 22, 0.5f));
    return c;
}

// Two frames of 630 x 116, the plain row first and the selected one second. Both use the same
// geometry, so a change of selection alters colours and the border's width but moves nothing.
Canvas SaveMenuRows() {
    const int h = 116;
    std::vector<Canvas> frames;
    for (int frame = 0; frame < 2; ++frame) {
        Canvas c(630, h);
        const double y0 = 0;
        const bool sel = frame == 1;
        c.RoundRect(1, y0 + 1, 629, y0 + h - 1, 12, sel ? Rgb(86, 38, 28) : Rgb(22, 26, 58));
        // The sheen spans the full canvas width, corners included. The ClipRound at the end of the
        // pass removes what lies outside the rounded row, so it has to stay after all the
        // painting.
        c.VerticalGradient(y0 + 1, y0 + h / 2.0, {Rgb(255, 255, 255, sel ? 0.10f : 0.05f), Rgb(255, 255, 255, 0)});
        // The stage where the party stands, left of the texts.
        c.RoundRect(12, y0 + 10, 276, y0 + h - 10, 8, sel ? Rgb(60, 24, 18) : Rgb(14, 16, 40));
        // A ground shadow centred under the stage: x 144 is the middle of 12 to 276.
        c.FillEllipse(144, y0 + 92, 118, 10, Rgb(0, 0, 0, 0.35f));
        c.Line({284, y0 + 16}, {284, y0 + h - 16}, 1, Rgb(236, 200, 110, 0.5f));
        c.RoundFrame(1.5, y0 + 1.5, 628.5, y0 + h - 1.5, 12, sel ? 3 : 1.5, sel ? Rgb(255, 226, 130) : Rgb(236, 200, 110, 0.6f));
        c.ClipRound(12);
        frames.push_back(std::move(c));
    }
    return Stack(frames);
}

Canvas InnBackground(const ArtFonts& f) {
    Canvas c = MenuBackground(f);
    c.FillRect(0, 0, 640, 480, Rgb(30, 14, 6, 0.45f));
    DrawText(c, f.kai, 470, 90, U"客 栈", Heading(56, Rgb(255, 236, 190), Rgb(220, 140, 60), Rgb(50, 24, 8)));
    return c;
}

// The tint and the dark strip go over the shared background, and the caption comes last so that it
// stays at full strength on the strip.
Canvas ShopBackground(const ArtFonts& f) {
    Canvas c = MenuBackground(f);
    c.FillRect(0, 0, 640, 480, Rgb(6, 20, 30, 0.45f));
    c.RoundRect(12, 280, 628, 318, 8, Rgb(10, 12, 32, 0.8f));
    DrawText(c, f.hei, 560, 300, U"文", Caption(18, Rgb(236, 200, 110)));
    return c;
}

// The start menu's row style for any size, with the same colours but without a hover state or
// diamonds. Stack gets the normal row first, then the selected one.
Canvas MenuListRows(int w, int h) {
    Canvas normal(w, h), selected(w, h);
    Bar(normal, 0, h, Rgb(34, 36, 78), Rgb(18, 20, 46), Rgb(236, 200, 110, 0.55f), 1.5);
    Bar(selected, 0, h, Rgb(150, 64, 36), Rgb(80, 26, 18), Rgb(255, 226, 130), 2.5);
    for (Canvas* fr : {&normal, &selected}) fr->ClipRound(h / 3.0);
    return Stack({normal, selected});
}

Canvas ListThumb() {
    Canvas c(12, 12);
    c.FillPolygon({{6, 0}, {12, 6}, {6, 12}, {0, 6}}, Rgb(255, 226, 130));
    return c;
}

Canvas PromptPanel() {
    Canvas c(250, 250);
    c.RoundRect(1, 1, 249, 249, 16, Rgb(16, 18, 44, 0.95f));
    c.RoundFrame(2, 2, 248, 248, 16, 2.5, Rgb(236, 200, 110));
    return c;
}

Canvas ShopItemListBackground() {
    Canvas c(480, 260);
    c.RoundRect(1, 1, 479, 259, 12, Rgb(12, 14, 36, 0.92f));
    c.RoundFrame(1.5, 1.5, 478.5, 258.5, 12, 2, Rgb(236, 200, 110, 0.7f));
    c.Line({12, 38}, {468, 38}, 1, Rgb(236, 200, 110, 0.6f));
    return c;
}

// The canvas is filled edge to edge, so the corners outside the rounded frame stay opaque. The
// half-pixel inset centres the one-pixel border on the outermost pixels.
Canvas TextLine(int w, int h) {
    Canvas c(w, h, Rgb(10, 12, 32));
    c.RoundFrame(0.5, 0.5, w - 0.5, h - 0.5, 4, 1, Rgb(236, 200, 110, 0.5f));
    return c;
}

// Active and inactive panels share one shape; the active one has a warmer and slightly denser fill
// and a thicker, brighter border.
Canvas PartyPanel(bool active) {
    Canvas c(150, 100);
    c.RoundRect(1, 1, 149, 99, 10, active ? Rgb(96, 40, 24, 0.95f) : Rgb(16, 18, 44, 0.9f));
    c.RoundFrame(1.5, 1.5, 148.5, 98.5, 10, active ? 2.5 : 1.5, active ? Rgb(255, 226, 130) : Rgb(236, 200, 110, 0.6f));
    return c;
}

// Shades the given colour downward to a version mixed 40 percent with black, so a channel of 200
// ends at about 120.
Canvas PanelBar(kt::Rgb colour) {
    Canvas c(96, 8);
    c.VerticalGradient(0, 8, {Rgb(colour.r, colour.g, colour.b), Mix(Rgb(colour.r, colour.g, colour.b), Rgb(0, 0, 0), 0.4f)});
    return c;
}

Canvas PanelBarLabel() {
    Canvas c(8, 10);
    c.FillEllipse(4, 5, 3, 3, Rgb(236, 200, 110));
    return c;
}

Canvas PanelValue() { return Canvas(40, 14); }

Canvas RoleHead(int id) {
    Canvas c(64, 56);
    // 1 the hero, 2 the companion with long hair, 3 the sailor boy with his headband.
    const MemberLook& look = MemberLookOf(id);
    const Col skin = look.skin, hair = look.hair;
    c.FillEllipse(32, 30, 20, 22, skin);
    c.FillEllipse(32, 16, 22, 12, hair);
    // The comma keeps both side locks under the one condition. They and the headband come after
    // the hair cap, which would otherwise cover part of them.
    if (id == 2) c.FillRect(10, 16, 16, 50, hair), c.FillRect(48, 16, 54, 50, hair);
    if (id == 3) c.FillRect(11, 18, 53, 22, look.trim);
    c.FillEllipse(25, 31, 2.5, 3, Rgb(30, 20, 20));
    c.FillEllipse(39, 31, 2.5, 3, Rgb(30, 20, 20));
    c.Line({27, 42}, {37, 42}, 1.5, Rgb(170, 80, 70));
    return c;
}

// Four frames of 16 x 16 laid side by side in one strip. The arrow's top alternates between y 2
// and 3, and its tip between 12 and 13, so it bobs by a pixel without leaving its frame.
Canvas RolePointer() {
    std::vector<Canvas> frames;
    for (int i = 0; i < 4; ++i) {
        Canvas f(16, 16);
        const double y = 2 + (i % 2);
        f.FillPolygon({{2, y}, {14, y}, {8, y + 10}}, Rgb(255, 226, 130));
        frames.push_back(std::move(f));
    }
    Canvas c(64, 16);
    for (int i = 0; i < 4; ++i) c.Draw(frames[static_cast<size_t>(i)], 16 * i, 0);
    return c;
}

// Ten frames of 12 pixels fill the 120. The digit 7, for example, owns x 84 to 95 and is centred
// on 89.5, half a pixel left of the frame's middle.
Canvas FloatingDigits(const ArtFonts& f, kt::Rgb colour) {
    Canvas c(120, 18);
    TextStyle st;
    st.px = 17;
    st.fill = Rgb(colour.r, colour.g, colour.b);
    st.outline = Rgb(20, 10, 10);
    st.outlineWidth = 2;
    st.align = Align::Centre;
    // The number's places stand 120 / 11 pixels apart: each digit keeps to the left of its
    // frame so the next one does not cover it.
    for (int d = 0; d < 10; ++d) DrawText(c, f.hei, 12 * d + 5.5, 15, std::u32string(1, U'0' + d), st);
    return c;
}

// The landscape is dimmed by a veil so that the heading and the panel stand out; the faint line at
// x 320 splits the panel into two equal columns.
Canvas CreditsBackground(const ArtFonts& f) {
    Canvas c = TitleScene(f, false);
    c.FillRect(0, 0, 640, 480, Rgb(6, 6, 20, 0.55f));
    DrawText(c, f.kai, 320, 110, U"制 作 群", Heading(60, Rgb(255, 240, 190), Rgb(220, 150, 50), Rgb(50, 26, 10)));
    DrawText(c, f.hei, 320, 160, U"《凯尔瓦林 II》演示版", Caption(22, Rgb(240, 222, 180)));
    c.Line({170, 178}, {470, 178}, 1.5, Rgb(236, 200, 110, 0.8f));
    c.RoundRect(30, 200, 610, 446, 14, Rgb(10, 12, 32, 0.82f));
    c.RoundFrame(30, 200, 610, 446, 14, 2, Rgb(236, 200, 110, 0.8f));
    c.Line({320, 216}, {320, 430}, 1, Rgb(236, 200, 110, 0.35f));
    return c;
}

Canvas DialogBackground() {
    Canvas c(620, 130, Rgb(255, 0, 0));
    // The box is painted on a canvas of its own so that its alpha can decide which pixels replace
    // the red. The cut is at 0.5 and the copied pixels become fully opaque, since a half-covered
    // edge pixel blended with red would no longer match the key. The sheen also reaches the
    // corners, but with an alpha of at most 0.25 it stays below the cut.
    Canvas box(620, 130);
    box.RoundRect(0, 0, 620, 130, 14, Rgb(14, 18, 46));
    box.VerticalGradient(0, 130, {Rgb(60, 70, 140, 0.25f), Rgb(0, 0, 0, 0)});
    box.RoundFrame(3, 3, 617, 127, 12, 2, kGold);
    box.RoundFrame(8, 8, 612, 122, 8, 1, Rgb(236, 200, 110, 0.4f));
    // The two loops pair the x and y values into four studs, one near each corner.
    for (double x : {14.0, 606.0})
        for (double y : {14.0, 116.0}) box.FillPolygon({{x, y - 4}, {x + 4, y}, {x, y + 4}, {x - 4, y}}, kGold);
    // Only what the rounded box covers replaces the key colour; the corners stay red.
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 620; ++x)
            if (box.Get(x, y).a >= 0.5f) c.Set(x, y, {box.Get(x, y).r, box.Get(x, y).g, box.Get(x, y).b, 1});
    return c;
}

Canvas NamePlate() {
    // The game writes the speaker from 4 pixels in, in the text's gold, one character every
    // second cell: a dark field the gold reads on, a one-pixel gold edge that stays clear of
    // the name, and the ornament at the end the name never reaches (a name of three
    // characters ends near x 86).
    Canvas c(110, 26, Rgb(16, 20, 44));
    c.VerticalGradient(0, 26, {Rgb(26, 32, 66), Rgb(12, 14, 34)});
    c.FillRect(0, 0, 110, 1, kGold);
    c.FillRect(0, 25, 110, 26, kGold);
    c.FillRect(0, 0, 1, 26, kGold);
    c.FillRect(109, 0, 110, 26, kGold);
    // The diamond spans x 97 to 105, clear of the longest name expected and of the gold edge at
    // 109.
    const double x = 101;
    c.FillPolygon({{x, 9}, {x + 4, 13}, {x, 17}, {x - 4, 13}}, kGold);
    return c;
}

Canvas StepMarker() {
    Canvas c(16, 16);
    c.FillEllipse(6, 9, 3, 4.5, Rgb(200, 60, 50));
    c.FillEllipse(11, 5, 2.5, 3.5, Rgb(200, 60, 50));
    return c;
}

// Only the top and left edges are drawn. Cells laid next to each other then share one-pixel lines,
// where four edges would make them two pixels thick.
Canvas GridCell() {
    Canvas c(16, 16);
    c.FillRect(0, 0, 16, 1, Rgb(255, 255, 255));
    c.FillRect(0, 0, 1, 16, Rgb(255, 255, 255));
    return c;
}

namespace {

// Sets up an animation without frames, with green as its key colour; AddFrame appends the frames
// in playing order.
kt::AnimationDesc Ani(const std::string& name, int fps, const std::string& pack, const std::string& prefix) {
    kt::AnimationDesc a;
    a.name = name;
    a.framesPerSecond = fps;
    a.colorKey = kGreenKey;
    a.bitmapPack = pack;
    a.framePrefix = prefix;
    return a;
}

// The hot spot is the point of the picture that lands on the animation's position. Callers use
// negative values to shift a picture right and down: a hot spot of (-100, -50) draws it 100 right
// of and 50 below that position. The picture is copied, so one picture can serve many frames.
void AddFrame(kt::AnimationDesc& a, const kt::Picture& pic, int mode, int hx, int hy) {
    kt::AniFrame fr;
    fr.picture = pic;
    fr.drawMode = mode;
    fr.hotX = hx;
    fr.hotY = hy;
    a.frames.push_back(std::move(fr));
}

// The picture cut down to the rectangle that holds every pixel unlike its top-left one,
// plus a small margin; (dx, dy) receives the corner of the cut, to move hot spots by.
kt::Picture Trim(const kt::Picture& p, int& dx, int& dy) {
    // The top-left pixel stands for the background, so the picture must not be empty and nothing
    // may be drawn in that corner. x1 and y1 start at -1 to mark that no differing pixel has been
    // found.
    const kt::Rgb bg = p.At(0, 0);
    int x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (!(p.At(x, y) == bg)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // A picture of one colour comes back whole with no offset. Without this exit the margins would
    // give a negative size: at width 100, x0 would be 98 and x1 only 1.
    if (x1 < 0) return dx = dy = 0, p;
    // A margin of 2 pixels, held inside the picture. Content from x 100 to 300 gives a cut from 98
    // to 302, which is 205 wide, and dx = 98.
    x0 = std::max(0, x0 - 2), y0 = std::max(0, y0 - 2);
    x1 = std::min(p.width - 1, x1 + 2), y1 = std::min(p.height - 1, y1 + 2);
    kt::Picture out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.At(x - x0, y - y0) = p.At(x, y);
    dx = x0, dy = y0;
    return out;
}

// Two centred lines on black. The black is not the key colour, so it belongs to the card and is
// drawn along with the letters.
Canvas StoryCard(const ArtFonts& f, const std::u32string& a, const std::u32string& b) {
    Canvas c(560, 110, Rgb(0, 0, 0));
    TextStyle st;
    st.px = 26;
    st.fill = Rgb(246, 234, 206);
    st.fillBottom = Rgb(220, 190, 130);
    st.align = Align::Centre;
    DrawText(c, f.kai, 280, 44, a, st);
    DrawText(c, f.kai, 280, 88, b, st);
    return c;
}

// A card that fades in, holds and fades out (alpha draw modes 32..256).
kt::AnimationDesc FadingCard(const std::string& name, const kt::Picture& card, const std::string& pack) {
    // Trim shrinks the stored picture, and the negated offsets used as hot spots put the cut back
    // where it stood on the full card.
    int dx, dy;
    const kt::Picture pic = Trim(card, dx, dy);
    kt::AnimationDesc a = Ani(name, 8, pack, "Pictures\\Title\\" + name);
    // Eight steps up to 256, twenty frames held there, seven steps down from 224 and one hidden
    // frame make 36, or 4.5 seconds at 8 frames a second. The peak is not repeated on the way
    // down, and the hidden frame leaves nothing on screen at the end.
    for (int i = 1; i <= 8; ++i) AddFrame(a, pic, 32 * i, -dx, -dy);
    for (int i = 0; i < 20; ++i) AddFrame(a, pic, 256, -dx, -dy);
    for (int i = 7; i >= 1; --i) AddFrame(a, pic, 32 * i, -dx, -dy);
    AddFrame(a, pic, kt::kAniDrawHidden, -dx, -dy);
    return a;
}

// Each row of pos holds x, y and scale for one bird. Pose 0 lifts the wing tips above the body and
// any other pose lowers them: for the first bird, with s = 8, by 5.6 up or 2.8 down.
Canvas Birds(int pose) {
    Canvas c(64, 32);
    const Col ink = Rgb(24, 18, 36);
    const double pos[3][3] = {{10, 18, 1.0}, {30, 8, 0.85}, {48, 20, 0.75}};
    for (const auto& b : pos) {
        const double s = b[2] * 8, x = b[0], y = b[1];
        const double wing = pose == 0 ? -s * 0.7 : s * 0.35;
        c.Line({x - s, y + wing}, {x, y}, 1.8, ink);
        c.Line({x, y}, {x + s, y + wing}, 1.8, ink);
    }
    return c;
}

}  // namespace

// Pictures with surroundings to be seen through go through ToSprite, and those that fill the
// screen or bring their own backing through ToPicture. Each block makes one animation, except the
// title's, which makes the fade and the still that follows it.
std::vector<kt::AnimationDesc> ProgramAnimations(const ArtFonts& f, const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    // The intro's animations.
    out.push_back(FadingCard("IntroCard1", StoryCard(f, U"传说在遥远的北方，", U"凯尔瓦林王国守护着古老的星辰之石。").ToPicture(), pack));
    out.push_back(FadingCard("IntroCard2", StoryCard(f, U"直到那一夜，星石碎裂，黑暗降临……", U"一位少年的旅程，就此开始。").ToPicture(), pack));
    {
        kt::AnimationDesc a = Ani("IntroSky", 1, pack, "Pictures\\Title\\IntroSky");
        AddFrame(a, TitleScene(f, false).ToPicture(), 0, 0, 0);
        out.push_back(a);
    }
    {
        kt::AnimationDesc a = Ani("IntroBirds", 10, pack, "Pictures\\Title\\IntroBirds");
        const kt::Picture up = Birds(0).ToSprite(), down = Birds(1).ToSprite();
        for (int i = 0; i < 50; ++i) {
            // The flock crosses from right to left at 19 pixels a frame. By frame 39 it is at -81,
            // and as the sprite is 64 wide it has fully left the screen before the pause begins.
            const int x = i < 40 ? 660 - i * 19 : -200;  // ten frames out of sight: a pause
            const int y = 150 - i + static_cast<int>(6 * std::sin(i * 0.7));
            // Dividing by 2 holds each wing pose for two frames, while y climbs a pixel a frame
            // with a small sway on top.
            AddFrame(a, (i / 2) % 2 ? up : down, 0, -x, -y);
        }
        out.push_back(a);
    }
    {
        int dx, dy;
        const kt::Picture title = Trim(TitleLettering(f).ToSprite(), dx, dy);
        kt::AnimationDesc a = Ani("IntroTitle", 10, pack, "Pictures\\Title\\IntroTitle");
        // Fades in over 16 frames, 1.6 seconds, up to mode 256. The hot spot undoes the trim and
        // adds the 6 pixels at which TitleScene draws the same lettering. IntroTitleHold uses the
        // same picture and hot spot, so the change from one to the other makes no jump.
        for (int i = 1; i <= 16; ++i) AddFrame(a, title, 16 * i, -dx, -6 - dy);
        out.push_back(a);
        kt::AnimationDesc hold = Ani("IntroTitleHold", 1, pack, "Pictures\\Title\\IntroTitleHold");
        AddFrame(hold, title, 0, -dx, -6 - dy);
        out.push_back(hold);
    }
    {
        Canvas c(240, 40);
        TextStyle st;
        st.px = 24;
        st.fill = Rgb(255, 240, 200);
        st.outline = Rgb(40, 20, 10);
        st.align = Align::Centre;
        DrawText(c, f.hei, 120, 29, U"— 请按 ESC 键 —", st);
        const kt::Picture pic = c.ToSprite();
        kt::AnimationDesc a = Ani("PressStart", 10, pack, "Pictures\\Title\\PressStart");
        // One pulse of 1.2 seconds: full for three frames, down to 80 and back up. It ends on 224
        // so that a repeat runs smoothly into 256. The hot spot is the middle of the 240 x 40
        // picture.
        for (int mode : {256, 256, 256, 224, 176, 128, 96, 80, 96, 128, 176, 224}) AddFrame(a, pic, mode, 120, 20);
        out.push_back(a);
    }
    {
        Canvas c(44, 16);
        c.FillEllipse(22, 8, 20, 6.5, Rgb(0, 0, 0));
        kt::AnimationDesc a = Ani("人物影子", 1, pack, "Pictures\\Programm\\Shadow");
        // The ellipse is solid black and gets its softness from draw mode 96, on a scale where 256
        // is full. The hot spot at its middle centres it on the position.
        AddFrame(a, c.ToSprite(), 96, 22, 8);
        out.push_back(a);
    }
    {
        Canvas c = TitleScene(f, false);
        c.FillRect(0, 0, 640, 480, Rgb(40, 0, 0, 0.7f));
        c.Glow(320, 230, 260, Rgb(120, 0, 0, 0.3f));
        DrawText(c, f.kai, 320, 250, U"游戏结束", Heading(90, Rgb(255, 220, 200), Rgb(200, 40, 30), Rgb(30, 0, 0)));
        DrawText(c, f.hei, 320, 320, U"胜败乃兵家常事，请重新来过。", Caption(22, Rgb(240, 210, 190)));
        kt::AnimationDesc a = Ani("GAMEOVER", 1, pack, "Pictures\\Programm\\GameOver");
        AddFrame(a, c.ToPicture(), 0, 0, 0);
        out.push_back(a);
    }
    {
        Canvas c(18, 14);
        c.FillPolygon({{1, 2}, {17, 2}, {9, 13}}, Rgb(255, 224, 120));
        c.Line({1, 2}, {17, 2}, 1, Rgb(120, 70, 20));
        const kt::Picture pic = c.ToSprite();
        kt::AnimationDesc a = Ani("对话框按纽", 8, pack, "Pictures\\Programm\\GoOn");
        // Lowering the hot spot's y moves the arrow down, so it sinks 3 pixels and rises again.
        // Neither end of the move is listed twice, which keeps a repeated cycle even.
        for (int dy : {0, 1, 2, 3, 2, 1}) AddFrame(a, pic, 0, 9, 7 - dy);
        out.push_back(a);
    }
    {
        Canvas c = TitleScene(f, true);
        c.FillRect(0, 300, 640, 480, Rgb(0, 0, 0, 0.35f));
        c.RoundRect(110, 300, 530, 420, 14, Rgb(10, 12, 32, 0.85f));
        c.RoundFrame(110, 300, 530, 420, 14, 2, kGold);
        DrawText(c, f.kai, 320, 346, U"演示版到此结束", Heading(30, Rgb(255, 240, 190), Rgb(226, 170, 70), Rgb(40, 20, 8)));
        DrawText(c, f.hei, 320, 392, U"感谢您的游玩，敬请期待正式版！", Caption(22, Rgb(236, 226, 206)));
        kt::AnimationDesc a = Ani("正式版海报", 1, pack, "Pictures\\Programm\\Poster");
        AddFrame(a, c.ToPicture(), 0, 0, 0);
        out.push_back(a);
    }
    return out;
}

namespace {

// Two circles for the lobes and a triangle for the point. (x, y) is the line where they meet, not
// the middle of the shape: it reaches 0.75 s above y and 1.1 s below.
void Heart(Canvas& c, double x, double y, double s, Col col) {
    c.FillEllipse(x - s * 0.5, y - s * 0.2, s * 0.55, s * 0.55, col);
    c.FillEllipse(x + s * 0.5, y - s * 0.2, s * 0.55, s * 0.55, col);
    c.FillPolygon({{x - s * 1.02, y}, {x + s * 1.02, y}, {x, y + s * 1.1}}, col);
}

// Ten points 36 degrees apart, alternating between the full radius and 0.45 of it. Starting at -90
// degrees puts the first tip straight up, since y grows downward.
void Star(Canvas& c, double x, double y, double r, Col col) {
    std::vector<Pt> pts;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * 0.45 : r;
        pts.push_back({x + rr * std::cos(a), y + rr * std::sin(a)});
    }
    c.FillPolygon(pts, col);
}

// The baseline moves down with the size, by 0.38 of it, so a character that grows from frame to
// frame swells around the balloon's middle instead of only upward.
void Glyph(Canvas& c, const Font& font, const std::u32string& text, int px, Col col) {
    TextStyle st;
    st.px = px;
    st.fill = col;
    st.align = Align::Centre;
    DrawText(c, font, 16, 13 + px * 0.38, text, st);
}

// The emotion's symbol inside a 32x28 balloon centred at (16, 13); `t` is the frame.
void Symbol(Canvas& c, const Font& font, int n, int t) {
    // Set only in the middle frame, which gives a there-and-back beat over three frames. Symbols
    // that use t itself move on step by step instead. Cases that declare variables need their
    // braces, since a jump to a later case may not pass an initialisation in the same scope.
    const double wob = t == 1 ? 1 : 0;
    switch (n) {
        case 0: Heart(c, 16, 11 - wob, 6.5 + wob, Rgb(220, 40, 70)); break;
        case 1:  // music notes
            c.FillEllipse(11, 19, 3.5, 2.6, Rgb(40, 40, 90));
            c.FillEllipse(21, 16 - wob, 3.5, 2.6, Rgb(40, 40, 90));
            c.Line({14, 19}, {14, 5}, 1.6, Rgb(40, 40, 90));
            c.Line({24, 16 - wob}, {24, 3 - wob}, 1.6, Rgb(40, 40, 90));
            c.Line({14, 5}, {24, 3 - wob}, 2.5, Rgb(40, 40, 90));
            break;
        case 2:  // sweat drop
            c.FillPolygon({{20, 3 + wob}, {15, 13 + wob}, {25, 13 + wob}}, Rgb(80, 160, 240));
            c.FillEllipse(20, 14 + wob, 5, 5, Rgb(80, 160, 240));
            break;
        case 3:
            // The dots light up one after another: frame 0 shows one solid and two faint, frame 2
            // all three solid.
            for (int i = 0; i < 3; ++i) c.FillEllipse(9 + 7 * i, 14, 2.2, 2.2, Rgb(40, 40, 60, i <= t ? 1.f : 0.25f));
            break;
        case 4: {  // fire
            const Col outer = Rgb(240, 90, 30), inner = Rgb(255, 210, 60);
            c.FillPolygon({{9, 21}, {8, 13}, {12, 15 - wob}, {13, 5}, {17, 11}, {20, 3 + wob}, {24, 13}, {23, 21}}, outer);
            c.FillPolygon({{12, 21}, {13, 16}, {16, 11 + wob}, {19, 16}, {20, 21}}, inner);
            break;
        }
        case 5: {  // anger mark
            const Col red = Rgb(220, 40, 40);
            for (int k = 0; k < 4; ++k) {
                // Four short strokes on the diagonals, each at right angles to its own radius; in
                // the middle frame they move outward by a pixel.
                const double a = k * M_PI / 2 + M_PI / 4, s = 7 + wob;
                const double cx = 16 + s * std::cos(a), cy = 13 + s * std::sin(a);
                c.Line({cx - 3 * std::cos(a + M_PI / 2), cy - 3 * std::sin(a + M_PI / 2)},
                       {cx + 3 * std::cos(a + M_PI / 2), cy + 3 * std::sin(a + M_PI / 2)}, 2.2, red);
            }
            break;
        }
        case 6:  // light bulb
            c.Glow(16, 11, 12, Rgb(255, 240, 120, 0.5f + 0.3f * t));
            c.FillEllipse(16, 11, 6, 6, Rgb(255, 226, 80));
            c.FillRect(13, 16, 19, 21, Rgb(130, 130, 140));
            break;
        case 7: Glyph(c, font, t % 2 ? U"Zz" : U"zZ", 14, Rgb(60, 60, 140)); break;
        case 8:  // tears
            c.FillEllipse(11, 10, 2, 2, Rgb(40, 40, 60));
            c.FillEllipse(21, 10, 2, 2, Rgb(40, 40, 60));
            c.FillEllipse(11, 15 + 2 * t, 1.8, 2.6, Rgb(80, 160, 240));
            c.FillEllipse(21, 15 + 2 * t, 1.8, 2.6, Rgb(80, 160, 240));
            break;
        // The smile falls through on purpose and shares the face with the sad one; only k differs.
        // With wob at 0 the smile's mouth runs from y 15 down to 17.5 in the middle, the sad one's
        // from 17 up to 14.5.
        case 9:  // smile
        case 10: {  // sad
            c.FillEllipse(16, 13, 9, 9, Rgb(255, 214, 90));
            c.FillEllipse(13, 11, 1.4, 1.8, Rgb(60, 40, 20));
            c.FillEllipse(19, 11, 1.4, 1.8, Rgb(60, 40, 20));
            const double k = n == 9 ? 1 : -1;
            c.Line({12, 16 - k}, {16, 16 + k * (1.5 + wob)}, 1.3, Rgb(60, 40, 20));
            c.Line({16, 16 + k * (1.5 + wob)}, {20, 16 - k}, 1.3, Rgb(60, 40, 20));
            break;
        }
        case 11:  // broken heart
            Heart(c, 16, 11, 7, Rgb(180, 40, 60));
            c.Line({16, 5}, {14, 10}, 1.5, Rgb(255, 255, 255));
            c.Line({14, 10}, {18, 14 + wob}, 1.5, Rgb(255, 255, 255));
            c.Line({18, 14 + wob}, {16, 19}, 1.5, Rgb(255, 255, 255));
            break;
        case 12: Glyph(c, font, U"?", 20 + t, Rgb(40, 80, 200)); break;
        case 13:  // sparkle
            for (int k = 0; k < 4; ++k) {
                // Each line passes through the centre, so four lines at steps of 45 degrees make
                // eight rays. They turn by 0.3 radians a frame.
                const double a = k * M_PI / 4 + t * 0.3;
                c.Line({16 - 8 * std::cos(a), 13 - 8 * std::sin(a)}, {16 + 8 * std::cos(a), 13 + 8 * std::sin(a)}, k % 2 ? 1 : 2, Rgb(250, 190, 40));
            }
            break;
        case 14:  // gloom
            c.FillEllipse(12, 12, 6, 5, Rgb(90, 90, 110));
            c.FillEllipse(19, 11, 7, 6, Rgb(90, 90, 110));
            for (int k = 0; k < 3; ++k) c.Line({10 + 5.0 * k, 18.0 + t}, {9 + 5.0 * k, 22.0 + t}, 1.2, Rgb(80, 140, 220));
            break;
        case 15:  // stars
            Star(c, 10, 11 - wob, 5, Rgb(250, 200, 40));
            Star(c, 21, 9 + wob, 4, Rgb(250, 170, 40));
            Star(c, 18, 18, 3, Rgb(250, 220, 90));
            break;
        case 16: Glyph(c, font, U"!", 22 + t, Rgb(220, 40, 40)); break;
        case 17: {  // spiral
            Pt prev{16, 13};
            // Short segments with a steadily growing radius, about three turns in all. The radius
            // ends at 9.44, which keeps the spiral inside the balloon around (16, 13); t turns the
            // whole figure.
            for (int i = 1; i < 60; ++i) {
                const double a = i * 0.32 + t * 1.2, r = i * 0.16;
                const Pt p{16 + r * std::cos(a), 13 + r * std::sin(a)};
                c.Line(prev, p, 1.6, Rgb(110, 60, 170));
                prev = p;
            }
            break;
        }
        case 18:  // flower
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * M_PI / 5 + t * 0.2;
                c.FillEllipse(16 + 5 * std::cos(a), 13 + 5 * std::sin(a), 3.5, 3.5, Rgb(240, 130, 180));
            }
            c.FillEllipse(16, 13, 3, 3, Rgb(255, 220, 80));
            break;
        // Reached by 19, the last number EmotionAnimations asks for, and by any other number
        // without a case of its own.
        default:  // sun
            for (int k = 0; k < 8; ++k) {
                const double a = k * M_PI / 4 + t * 0.2;
                c.Line({16 + 7 * std::cos(a), 13 + 7 * std::sin(a)}, {16 + 10 * std::cos(a), 13 + 10 * std::sin(a)}, 1.6, Rgb(250, 160, 30));
            }
            c.FillEllipse(16, 13, 5.5, 5.5, Rgb(255, 200, 50));
            break;
    }
}

}  // namespace

// Builds twenty animations of three frames, named QETT000 to QETT019; the number is also the one
// Symbol switches on, so reordering its cases changes which name shows which picture.
std::vector<kt::AnimationDesc> EmotionAnimations(const std::string& pack) {
    const Font font(kHeiFontFile);
    std::vector<kt::AnimationDesc> out;
    for (int n = 0; n < 20; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QETT%03d", n);
        kt::AnimationDesc a = Ani(name, 6, pack, std::string("Pictures\\Emotion\\") + name + "_");
        // Each balloon is a dark shape with a light one set a pixel inside it, the rest of the
        // dark one forming the outline. The light tail starts at y 23, above the balloon's lower
        // border, and so opens that border toward the tail. The middle frame's hot spot is 2
        // larger in y, which lifts the whole bubble by 2 pixels.
        for (int t = 0; t < 3; ++t) {
            Canvas c(32, 34);
            c.RoundRect(1, 1, 31, 26, 8, Rgb(40, 30, 30));
            c.RoundRect(2, 2, 30, 25, 7, Rgb(255, 252, 240));
            c.FillPolygon({{11, 24}, {19, 24}, {13, 33}}, Rgb(40, 30, 30));
            c.FillPolygon({{12, 23}, {18, 23}, {13.5, 30}}, Rgb(255, 252, 240));
            Symbol(c, font, n, t);
            // The tail just above a figure's head (its top 34 pixels above the role's point,
            // the role drawing the bubble 80 above it), over the figure's middle.
            AddFrame(a, c.ToSprite(), 0, 5, -11 + (t == 1 ? 2 : 0));
        }
        out.push_back(a);
    }
    return out;
}

namespace {

// Filled by position in brace lists below. The five colours have the same type, so changing their
// order here would swap them in each portrait without any error from the compiler.
struct Look {
    Col hair, skin, eyes, cloth, trim;
    bool longHair;
    bool beard = false;
    bool kerchief = false;  // a cloth tied over the hair, in the trim's colour
};

// Takes a party member's colours from the same kind of record RoleHead uses. Beard and kerchief
// keep their default of false.
Look PartyLook(const MemberLook& m, bool longHair) { return {m.hair, m.skin, m.eyes, m.cloth, m.trim, longHair}; }

// 120 pixels wide and 114 high: with its foot (60, 110) where the box puts it, the shoulders end
// behind the name plate's bottom edge (4 pixels below the foot), inside the portrait's frame.
Canvas Portrait(const Look& k, bool blink) {
    // The two values of blink change nothing but the eyes, so switching between the pictures moves
    // nothing else. The cloth polygon runs down to y 120 on a canvas 114 high, which lets the edge
    // cut the shoulders off cleanly.
    Canvas c(120, 114);
    // Shoulders and collar.
    c.FillPolygon({{14, 120}, {22, 96}, {44, 86}, {76, 86}, {98, 96}, {106, 120}}, k.cloth);
    c.FillPolygon({{46, 86}, {60, 104}, {74, 86}}, k.trim);
    // Drawn after the shoulders but before the neck and face, so the long hair falls over the
    // cloth and behind the head.
    if (k.longHair) c.FillPolygon({{30, 40}, {26, 100}, {44, 96}, {76, 96}, {94, 100}, {90, 40}}, k.hair);
    c.FillRect(52, 70, 68, 90, k.skin);  // neck
    c.FillEllipse(60, 52, 24, 29, k.skin);
    // Hair on top, with a fringe.
    c.FillEllipse(60, 36, 27, 18, k.hair);
    c.FillPolygon({{34, 38}, {44, 52}, {50, 40}, {58, 54}, {64, 40}, {72, 52}, {78, 38}, {86, 46}, {86, 30}, {34, 30}}, k.hair);
    if (k.kerchief) {
        // Over the crown down to the fringe, its folded hem a shade darker, the knot at the side.
        c.FillEllipse(60, 29, 28.5, 13.5, k.trim);
        c.FillPolygon({{32, 33}, {88, 33}, {87, 38}, {60, 41}, {33, 38}}, Mix(k.trim, Rgb(0, 0, 0), 0.12f));
        c.FillEllipse(88, 37, 5, 4, k.trim);
        c.FillPolygon({{88, 38}, {95, 50}, {89, 48}}, Mix(k.trim, Rgb(0, 0, 0), 0.12f));
    }
    // Eyes, brows, mouth.
    for (double ex : {50.0, 70.0}) {
        // Closed eyes are a single line at about the height of the pupils. The brows are drawn in
        // both cases, in a darker shade of the hair.
        if (blink) {
            c.Line({ex - 5, 58}, {ex + 5, 58}, 1.6, Rgb(40, 24, 20));
        } else {
            c.FillEllipse(ex, 57, 4.5, 5, Rgb(255, 255, 255));
            c.FillEllipse(ex, 58, 3, 3.6, k.eyes);
            c.FillEllipse(ex + 1, 56.5, 1, 1, Rgb(255, 255, 255));
        }
        c.Line({ex - 6, 49}, {ex + 5, 48}, 1.8, Mix(k.hair, Rgb(0, 0, 0), 0.3f));
    }
    c.Line({56, 71}, {60, 73}, 1.4, Rgb(170, 80, 70));
    c.Line({60, 73}, {64, 71}, 1.4, Rgb(170, 80, 70));
    c.FillEllipse(45, 66, 4, 2, Rgb(240, 140, 130, 0.35f));
    c.FillEllipse(75, 66, 4, 2, Rgb(240, 140, 130, 0.35f));
    // The beard's upper edge dips to y 80 in the middle, below the mouth lines at 71 to 73, so
    // they stay visible although the beard is painted later.
    if (k.beard) {
        // A long beard from the cheeks down over the collar, the mouth showing through.
        c.FillPolygon({{38, 62}, {46, 76}, {60, 80}, {74, 76}, {82, 62}, {80, 84}, {68, 104}, {60, 110}, {52, 104}, {40, 84}},
                      k.hair);
        c.Line({55, 74}, {65, 74}, 1.6, Rgb(150, 80, 70));
    }
    return c;
}

}  // namespace

std::vector<kt::AnimationDesc> PortraitAnimations(const std::string& pack) {
    // The name becomes both the animation's name and the end of its picture prefix. The flags
    // after the colours are long hair, beard and kerchief, in that order: Elder and Capt end in
    // false, true for a beard, and Cook in false, false, true.
    const struct {
        const char* name;
        Look look;
    } people[] = {
        {"Aren", PartyLook(kHeroLook, false)},
        {"Lina", PartyLook(kCompanionLook, true)},
        {"Elder", {Rgb(214, 212, 206), Rgb(236, 200, 170), Rgb(60, 50, 40), Rgb(120, 84, 52), Rgb(210, 180, 110), false, true}},
        {"Hai", PartyLook(kGrandsonLook, false)},
        {"Capt", {Rgb(200, 200, 196), Rgb(206, 160, 124), Rgb(50, 60, 80), Rgb(40, 60, 110), Rgb(220, 190, 90), false, true}},
        // The harbour's cook: the hair and the yellow dress of her figure on the map, the hair
        // tied up under a kerchief.
        {"Cook", {Rgb(130, 60, 30), Rgb(250, 210, 175), Rgb(70, 45, 30), Rgb(240, 180, 60), Rgb(255, 255, 255), false, false, true}},
    };
    std::vector<kt::AnimationDesc> out;
    for (const auto& p : people) {
        kt::AnimationDesc a = Ani(p.name, 6, pack, std::string("Pictures\\Portrait\\") + p.name);
        const kt::Picture open = Portrait(p.look, false).ToSprite(), shut = Portrait(p.look, true).ToSprite();
        // Seventeen frames with open eyes and one with them shut make a blink of a sixth of a
        // second every three seconds. Each frame has the foot (60, 110) as its hot spot, so the
        // face keeps its place.
        for (int i = 0; i < 18; ++i) AddFrame(a, i == 17 ? shut : open, 0, 60, 110);
        out.push_back(a);
    }
    return out;
}

}  // namespace demo

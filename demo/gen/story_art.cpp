/*
 * Paints the ruins map, the chest and seal animations and the chapter film by laying shapes over
 * one another on canvases. RuinsBackground reads one character grid in three passes: ground
 * shading per pixel, details per cell, then the altar, so later passes cover earlier ones. Chest
 * draws both the closed chest of the background and the opened one of the animation, which keeps
 * the two pictures aligned. Positions come from cell coordinates, frame numbers and fixed hash
 * inputs, and the code here keeps no state between calls.
 */
#include "gen/story_art.h"

#include <algorithm>
#include <cmath>

#include "gen/world_art.h"

namespace demo {

namespace {

// The drawing code also writes this size out as plain 16 and 8, so the constant can't be changed
// alone.
constexpr int kCell = 16;

const Col kWall = Rgb(58, 54, 62), kFloor = Rgb(112, 106, 98), kMoss = Rgb(70, 96, 60);
const Col kChestWood = Rgb(128, 78, 40), kChestBand = Rgb(214, 176, 70);

// Anything off the grid, and the missing end of a short row, reads as rock. Uneven rows are thus
// filled up with wall, and a wall in the last row counts as having wall below it.
char At(const std::vector<std::string>& rows, int x, int y) {
    if (y < 0 || y >= static_cast<int>(rows.size()) || x < 0 || x >= static_cast<int>(rows[y].size())) return '#';
    return rows[y][x];
}

bool Solid(char k) { return k == '#'; }

// x and y are the top left corner of a 16 x 16 cell. The box and its bands are the same in both
// states and only the lid differs, so swapping the pictures doesn't shift the chest. The lid comes
// after the bands because the closed one must cover their tops.
void Chest(Canvas& c, double x, double y, bool open) {
    c.FillRect(x + 1, y + 6, x + 15, y + 15, kChestWood);
    c.FillRect(x + 1, y + 6, x + 15, y + 7, Mix(kChestWood, Rgb(0, 0, 0), 0.4f));
    for (double bx : {x + 3, x + 12}) c.FillRect(bx, y + 6, bx + 1.5, y + 15, kChestBand);
    if (open) {
        c.FillRect(x + 2, y + 7, x + 14, y + 10, Rgb(30, 20, 14));  // the empty inside
        c.FillRect(x + 1, y + 1, x + 15, y + 6, Mix(kChestWood, Rgb(255, 230, 200), 0.15f));
        c.FillRect(x + 1, y + 1, x + 15, y + 2, kChestBand);
    } else {
        c.FillRect(x + 1, y + 3, x + 15, y + 7, Mix(kChestWood, Rgb(255, 230, 200), 0.12f));
        c.FillRect(x + 7, y + 6, x + 9, y + 9, kChestBand);  // the lock
    }
}

}  // namespace

Canvas RuinsBackground(const std::vector<std::string>& rows) {
    std::size_t w = 0;
    for (const std::string& r : rows) w = std::max(w, r.size());
    Canvas c(static_cast<int>(w) * kCell, static_cast<int>(rows.size()) * kCell);
    // Flagstones and walls, shaded by noise; the walls darker the deeper they lie.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const char k = At(rows, x / kCell, y / kCell);
            // Sampled at pixel rather than cell coordinates, so the shading runs across cell
            // borders without seams.
            const double n = Fbm2(x / 24.0, y / 24.0, 41);
            Col col = Solid(k) ? kWall : kFloor;
            if (k == 'o') col = Mix(kFloor, Rgb(90, 80, 70), 0.5f);
            if (k == 'X') col = Mix(kFloor, Rgb(120, 90, 140), 0.35f);
            if (k == 'E') col = Mix(kFloor, Rgb(200, 190, 160), 0.35f);
            col = Mix(col, Rgb(0, 0, 0), float(n * 0.35));
            // Moss grows only in the floor's darker patches: at n = 0.62 the line above has
            // already mixed in about 0.22 of black. Mixing it afterwards keeps the green from
            // being darkened too.
            if (!Solid(k) && n > 0.62) col = Mix(col, kMoss, 0.45f);
            c.Set(x, y, col);
        }
    // Rows must go from top to bottom: a pillar rises 16 pixels into the cell above, and painting
    // that cell later would put its bricks or joints over the pillar's head.
    for (int cy = 0; cy < static_cast<int>(rows.size()); ++cy)
        for (int cx = 0; cx < static_cast<int>(w); ++cx) {
            const char k = At(rows, cx, cy);
            const double x0 = cx * kCell, y0 = cy * kCell;
            const double r = Hash01(unsigned(cx * 7919 + cy * 104729));
            if (Solid(k)) {
                // Bricks in staggered courses; a lit edge where a wall meets the floor below.
                for (int row = 0; row < 2; ++row) {
                    // The upper course has its joints at 0 and 8, the lower one at 4 and 12. As
                    // bricks are 8 wide and cells 16, the pattern runs on from cell to cell.
                    const double by = y0 + row * 8, shift = (cy * 2 + row) % 2 ? 4 : 0;
                    c.FillRect(x0, by, x0 + 16, by + 1, Mix(kWall, Rgb(0, 0, 0), 0.45f));
                    for (double bx = x0 + shift; bx < x0 + 16; bx += 8) c.FillRect(bx, by, bx + 1, by + 8, Mix(kWall, Rgb(0, 0, 0), 0.45f));
                }
                if (!Solid(At(rows, cx, cy + 1))) c.FillRect(x0, y0 + 12, x0 + 16, y0 + 16, Rgb(36, 32, 40));
                continue;
            }
            if (k == '.' || k == 'X' || k == 'E' || k == 'C') {  // joints of the flagstones
                c.FillRect(x0, y0, x0 + 16, y0 + 1, Mix(kFloor, Rgb(0, 0, 0), 0.3f));
                c.FillRect(x0, y0, x0 + 1, y0 + 16, Mix(kFloor, Rgb(0, 0, 0), 0.3f));
            }
            // The stone's number goes into both hashes, so the three stones of a cell get
            // different places, and the same grid gives the same rubble again.
            if (k == 'o')
                for (int i = 0; i < 3; ++i)
                    c.FillEllipse(x0 + 3 + Hash01(unsigned(cx * 31 + cy * 17 + i)) * 10, y0 + 4 + Hash01(unsigned(cx * 13 + cy * 37 + i)) * 9,
                                  2 + r * 1.5, 1.5 + r, Rgb(80, 74, 68));
            // Only even columns draw, centred on the cell's right edge, so a pair of cells shares
            // one rune: column 4 starts at x 64 and its rune spans 75 to 85.
            if (k == 'X' && cx % 2 == 0) c.FillEllipse(x0 + 16, y0 + 8, 5, 3, Rgb(170, 130, 220, 0.5f));  // runes
            if (k == 'P') {
                c.FillEllipse(x0 + 8, y0 + 14, 8, 3, Rgb(30, 28, 34, 0.6f));
                c.FillRect(x0 + 2, y0 - 14, x0 + 14, y0 + 13, Rgb(150, 146, 138));
                c.FillRect(x0 + 2, y0 - 14, x0 + 5, y0 + 13, Rgb(180, 176, 168));
                c.FillRect(x0, y0 - 16, x0 + 16, y0 - 12, Rgb(120, 116, 110));
            }
            // On the floor's own shading: the open chest's picture covers this one whole.
            if (k == 'C') Chest(c, x0, y0, false);
        }
    // The altar: a raised stone block over its cells with the moonstone glowing on top.
    int ax0 = 1 << 30, ay0 = 1 << 30, ax1 = -1, ay1 = -1;
    // Finds the box around all "A" cells, so separate groups would merge into one block. Cells in
    // columns 5 and 6 of row 3 give x 80 to 112 and y 48 to 64. Without an altar ax1 stays -1 and
    // nothing is drawn. It runs after the cells so that the glow falls over the neighbouring ones.
    for (int cy = 0; cy < static_cast<int>(rows.size()); ++cy)
        for (int cx = 0; cx < static_cast<int>(w); ++cx)
            if (At(rows, cx, cy) == 'A') ax0 = std::min(ax0, cx), ay0 = std::min(ay0, cy), ax1 = std::max(ax1, cx), ay1 = std::max(ay1, cy);
    if (ax1 >= 0) {
        const double x0 = ax0 * kCell, y0 = ay0 * kCell, x1 = (ax1 + 1) * kCell, y1 = (ay1 + 1) * kCell;
        c.FillRect(x0, y0 + 6, x1, y1, Rgb(96, 92, 104));
        c.FillRect(x0 + 2, y0 + 2, x1 - 2, y0 + 10, Rgb(150, 144, 160));
        c.Glow((x0 + x1) / 2, y0 + 8, 30, Rgb(190, 220, 255, 0.8f));
        c.FillEllipse((x0 + x1) / 2, y0 + 7, 6, 5, Rgb(220, 236, 255));
    }
    return c;
}

std::vector<kt::AnimationDesc> StoryAnimations(const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    kt::AnimationDesc chest = Animation("ChestOpen", 1, pack);
    {
        Canvas c(16, 16);
        Chest(c, 0, 0, true);
        Frame(chest, c, 0, 0);
    }
    out.push_back(chest);
    // The seal: a ring of light that swells and breaks into shards, the stone shining last.
    kt::AnimationDesc seal = Animation("SealBreak", 10, pack);
    // Fourteen frames at 10 a second last 1.4 seconds. The radius grows from 10 to 60, which still
    // fits the half width of 64; the ring is last drawn in frame 8, at about 41.
    for (int f = 0; f < 14; ++f) {
        Canvas c(128, 128);
        const double t = f / 13.0, r = 10 + t * 50;
        c.Glow(64, 64, 20 + t * 40, Rgb(200, 226, 255, float(0.9 - t * 0.5)));
        if (f < 9) c.RoundFrame(64 - r, 64 - r, 64 + r, 64 + r, r, 3, Rgb(230, 240, 255));
        for (int i = 0; i < 8 && f >= 5; ++i) {
            // Shards start in frame 5 at 7 pixels from the middle and reach 63 in frame 13, so
            // more frames would need a larger canvas. They overlap the ring in frames 5 to 8.
            const double a = i * M_PI / 4 + 0.3, d = (f - 4) * 7.0;
            const Pt p{64 + std::cos(a) * d, 64 + std::sin(a) * d};
            c.FillPolygon({{p.x - 3, p.y}, {p.x, p.y - 5}, {p.x + 3, p.y}, {p.x, p.y + 5}}, Rgb(170, 150, 230));
        }
        c.FillEllipse(64, 64, 6, 5, Rgb(235, 245, 255));
        Frame(seal, c, 64, 64);
    }
    out.push_back(seal);
    return out;
}

kt::VideoDesc ChapterVideo(const ArtFonts& fonts) {
    kt::VideoDesc v;
    v.width = 320;
    v.height = 240;
    v.fps = 25;
    const int frames = 100;
    for (int f = 0; f < frames; ++f) {
        // Dividing by frames - 1 makes t exactly 1 in the last of the 100 frames, which the
        // title's fade needs to end at zero.
        const double t = f / double(frames - 1);
        Canvas c(320, 240);
        c.VerticalGradient(0, 150, {Rgb(40, 50, 110), Rgb(230, 140, 90), Rgb(250, 200, 130)});
        c.Glow(250, 140, 60, Rgb(255, 220, 150, 0.8f));
        // The sea with its glints, moving with the frames.
        c.FillRect(0, 140, 320, 240, Rgb(40, 80, 130));
        for (int i = 0; i < 40; ++i) {
            // Each glint drifts at its own speed and fmod wraps it below 340; the -10 lets it
            // start left of the picture and run out past the right edge. Lower glints are longer,
            // as if nearer: about 8.6 pixels at y 146, 17.6 at y 236.
            const double gx = std::fmod(Hash01(unsigned(i)) * 360 + f * (0.5 + Hash01(unsigned(i + 99))), 340) - 10;
            const double gy = 146 + Hash01(unsigned(i + 7)) * 90;
            c.FillRect(gx, gy, gx + 8 + (gy - 140) / 10, gy + 1, Rgb(250, 210, 150, 0.7f));
        }
        // The harbour on the right, the boat sailing toward it.
        c.FillRect(270, 118, 320, 142, Rgb(60, 48, 44));
        for (int i = 0; i < 3; ++i) c.FillPolygon({{272.0 + i * 16, 118}, {280.0 + i * 16, 106}, {288.0 + i * 16, 118}}, Rgb(150, 60, 45));
        // The boat goes from x 30 to 200, so its bow ends at 226, short of the quay at 270. The
        // bobbing follows the frame number, one wave in about 21 frames.
        const double bx = 30 + t * 170, by = 160 + std::sin(f * 0.3) * 2;
        c.FillPolygon({{bx - 26, by}, {bx + 26, by}, {bx + 18, by + 10}, {bx - 18, by + 10}}, Rgb(100, 60, 30));
        c.FillRect(bx - 1, by - 40, bx + 1, by, Rgb(70, 50, 30));
        c.FillPolygon({{bx + 2, by - 38}, {bx + 24, by - 6}, {bx + 2, by - 6}}, Rgb(245, 240, 225));
        // The chapter's title fading in and out.
        const float alpha = float(std::clamp(std::min(t * 4, (1 - t) * 4), 0.0, 1.0));
        TextStyle st;
        st.px = 30;
        st.fill = Rgb(255, 246, 220, alpha);
        st.shadow = Rgb(0, 0, 0, alpha * 0.8f);
        st.align = Align::Centre;
        DrawText(c, fonts.kai, 160, 60, U"第二章　望海港", st);
        st.px = 16;
        DrawText(c, fonts.hei, 160, 88, U"月光石的下落", st);
        v.frames.push_back(c.ToPicture());
    }
    v.audio = kt::SynthTune({{392, 0.5}, {523, 0.5}, {659, 0.75}, {587, 0.5}, {523, 1.0}, {0, 0.2}, {392, 0.5}, {440, 1.0}});
    return v;
}

}  // namespace demo

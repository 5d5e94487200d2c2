/*
 * Draws the pictures of the game world: people, map objects, map backgrounds painted from a
 * character grid, and the world map with its moving markers. Animation starts a description and
 * Frame appends canvases to it with their hot spots; the other art code uses the pair as well, so
 * they stand outside the unnamed namespace. MapBackground lays ground, then cell details, then
 * houses, and the order matters because each step paints over the one before. People come from
 * Figure, which turns a Look, a direction and a step into one pose, for the maps and for the world
 * map's hero alike.
 */
#include "gen/world_art.h"

#include <algorithm>
#include <cmath>

#include "gen/art.h"

namespace demo {

// The frame prefix is built from the name, for instance "Pictures\World\Tree_", so two animations
// of the same name in one pack would share it. The description starts without frames; Frame adds
// them.
kt::AnimationDesc Animation(const std::string& name, int fps, const std::string& pack) {
    kt::AnimationDesc a;
    a.name = name;
    a.framesPerSecond = fps;
    a.colorKey = kGreenKey;
    a.bitmapPack = pack;
    a.framePrefix = "Pictures\\World\\" + name + "_";
    return a;
}

// Frames are kept in the order of the calls. hx and hy are pixels within this canvas, so a change
// to a drawing's size or position needs its hot spot changed with it.
void Frame(kt::AnimationDesc& a, const Canvas& c, int hx, int hy) {
    kt::AniFrame fr;
    fr.picture = c.ToSprite();
    fr.hotX = hx;
    fr.hotY = hy;
    a.frames.push_back(std::move(fr));
}

namespace {

// Shapes and hot spots below carry offsets written for a cell of 16, so changing this alone would
// pull them out of line with the grid.
constexpr int kCell = 16;

// ---------------------------------------------------------------- figures

struct Look {
    // Becomes the first part of the animation names, as in "HeroStand0" and "HeroWalk0".
    const char* name;
    Col hair, skin, cloth, trim, legs;
    // These switch shapes in Figure: longHair adds a block behind the head, beard a wedge below
    // the face, and skirt lowers the hem from 36 to 40.
    bool longHair, beard, skirt;
};

// The first entry must stay the hero, as WorldMapAnimations takes kLooks[0] for its walking
// figure.
const Look kLooks[] = {
    // The party: their looks as in every other picture of them.
    {"Hero", kHeroLook.hair, kHeroLook.skin, kHeroLook.cloth, kHeroLook.trim, Rgb(60, 50, 40), false, false, false},
    {"Maid", kCompanionLook.hair, kCompanionLook.skin, kCompanionLook.cloth, kCompanionLook.trim, Rgb(120, 40, 60), true, false, true},
    {"Elder", Rgb(225, 225, 220), Rgb(225, 185, 150), Rgb(120, 90, 60), Rgb(200, 170, 110), Rgb(90, 70, 50), false, true, true},
    {"Farmer", Rgb(90, 60, 30), Rgb(215, 165, 120), Rgb(110, 140, 70), Rgb(180, 150, 90), Rgb(80, 70, 50), false, false, false},
    {"Girl", Rgb(130, 60, 30), Rgb(250, 210, 175), Rgb(240, 180, 60), Rgb(255, 255, 255), Rgb(160, 100, 40), true, false, true},
    {"Sailor", kGrandsonLook.hair, kGrandsonLook.skin, kGrandsonLook.cloth, kGrandsonLook.trim, Rgb(40, 60, 110), false, false, false},
    {"Bandit", Rgb(20, 15, 15), Rgb(190, 140, 100), Rgb(70, 60, 55), Rgb(170, 40, 40), Rgb(45, 40, 35), true, true, false},
};

constexpr int kFigW = 32, kFigH = 48;
// Feet at (16, 46) of the frame; a figure drawn at a cell's corner stands in the cell.
constexpr int kFigHotX = 8, kFigHotY = 34;

// Column x goes to width - 1 - x. In a 32 pixel frame the figure's middle moves only from 16 to
// 15, so the mirrored picture can use the same hot spot.
Canvas Mirror(const Canvas& c) {
    Canvas out(c.Width(), c.Height());
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) out.Set(c.Width() - 1 - x, y, c.Get(x, y));
    return out;
}

// Facing right (0), down (1) or up (3); `step` 0..3 walks, -1 stands.
Canvas Figure(const Look& k, int dir, int step) {
    // Parts are laid from back to front: legs, body, arms, head. Most are drawn twice, first
    // larger in the outline colour and then smaller in their own, which leaves a dark rim. Left
    // (2) has no branch here; the caller must ask for 0 and mirror the result.
    Canvas c(kFigW, kFigH);
    // Steps 0 to 3 give 0, 3, 0 and -3, so the legs pass each other between two opposite strides
    // and step 3 leads back into step 0.
    const double swing = step < 0 ? 0 : std::sin(step * M_PI / 2) * 3;  // legs and arms
    // The body rises a pixel while the legs are spread. The feet are drawn without the bob, so
    // they stay on the ground.
    const double bob = step == 1 || step == 3 ? -1 : 0;
    const Col dark = Mix(k.cloth, Rgb(0, 0, 0), 0.35f);
    const Col outline = Rgb(30, 20, 20);
    // Legs.
    if (dir == 0) {
        // At step 1 the feet stand at about x 11 and 21. Both outlines come before both colours,
        // or the second leg's outline would cut across the first leg where they meet.
        c.Line({15 - swing, 36 + bob}, {15 - swing * 1.3, 46}, 5, outline);
        c.Line({17 + swing, 36 + bob}, {17 + swing * 1.3, 46}, 5, outline);
        c.Line({15 - swing, 36 + bob}, {15 - swing * 1.3, 45}, 3, k.legs);
        c.Line({17 + swing, 36 + bob}, {17 + swing * 1.3, 45}, 3, k.legs);
    } else {
        // Seen from the front or back a stride shows as a lifted foot: a swing of 3 shortens the
        // left leg in the picture by 3 pixels, a swing of -3 the right one.
        c.FillRect(11, 34 + bob, 15, 46 - std::max(0.0, swing), outline);
        c.FillRect(17, 34 + bob, 21, 46 - std::max(0.0, -swing), outline);
        c.FillRect(12, 34 + bob, 14, 45 - std::max(0.0, swing), k.legs);
        c.FillRect(18, 34 + bob, 20, 45 - std::max(0.0, -swing), k.legs);
    }
    // Body: a robe or a coat with a belt.
    const double hem = k.skirt ? 40 : 36;
    // The coat starts above and ends below the tops of the legs at 34, so it must follow them to
    // hide where they begin.
    c.FillPolygon({{9, 21 + bob}, {23, 21 + bob}, {25, hem + bob}, {7, hem + bob}}, outline);
    c.FillPolygon({{10, 22 + bob}, {22, 22 + bob}, {24, hem - 1 + bob}, {8, hem - 1 + bob}}, k.cloth);
    c.FillRect(9, 29 + bob, 23, 31 + bob, k.trim);
    if (dir == 1) c.FillPolygon({{14, 22 + bob}, {18, 22 + bob}, {16, 27 + bob}}, k.trim);
    // Arms.
    if (dir == 0) {
        c.Line({16, 23 + bob}, {16 + swing * 1.5, 33 + bob}, 5, outline);
        c.Line({16, 23 + bob}, {16 + swing * 1.5, 32 + bob}, 3, dark);
        c.FillEllipse(16 + swing * 1.5, 33 + bob, 2, 2, k.skin);
    } else {
        for (int side : {-1, 1}) {
            // One hand drops by up to 1.8 pixels while the other rises as much. The sign turns for
            // the back view, which exchanges the two sides.
            const double s = side * (dir == 1 ? swing : -swing) * 0.6;
            c.Line({16 + side * 7.5, 23 + bob}, {16 + side * 8.5, 32 + bob + s}, 4, outline);
            c.Line({16 + side * 7.5, 23 + bob}, {16 + side * 8.5, 31 + bob + s}, 2.5, dark);
            c.FillEllipse(16 + side * 8.5, 32.5 + bob + s, 1.8, 1.8, k.skin);
        }
    }
    // Head and hair.
    const double hy = 13 + bob;
    // Drawn before the head so that the face covers its middle and the hair shows only beside and
    // below it.
    if (k.longHair) c.FillRect(8, hy, dir == 0 ? 16 : 24, hy + 12, k.hair);  // in profile only behind
    c.FillEllipse(16, hy, 8.5, 9, outline);
    c.FillEllipse(16, hy, 7.5, 8, k.skin);
    // From behind, an ellipse slightly larger than the face and a pixel higher hides nearly all
    // the skin, and no features are drawn.
    if (dir == 3) {
        c.FillEllipse(16, hy - 1, 8, 8.5, k.hair);
    } else {
        c.FillEllipse(dir == 0 ? 14 : 16, hy - 5, 8, 5, k.hair);
        if (dir == 0) {
            // In profile: hair at the back, one eye and the nose toward the front.
            c.FillPolygon({{8, hy - 4}, {14, hy - 4}, {12, hy + 6}, {8, hy + 4}}, k.hair);
            c.FillEllipse(24, hy + 2, 1.6, 1.6, k.skin);
            c.FillRect(19, hy, 22, hy + 3, Rgb(20, 20, 30));
            if (k.beard) c.FillPolygon({{16, hy + 4}, {24, hy + 4}, {20, hy + 12}}, k.hair);
        } else {
            c.FillRect(12, hy, 14, hy + 2, Rgb(20, 20, 30));
            c.FillRect(18, hy, 20, hy + 2, Rgb(20, 20, 30));
            // In the front view a beard takes the place of the mouth.
            if (k.beard) c.FillPolygon({{11, hy + 4}, {21, hy + 4}, {16, hy + 13}}, k.hair);
            else c.FillRect(15, hy + 5, 17, hy + 6, Rgb(190, 90, 90));
        }
    }
    return c;
}

// ---------------------------------------------------------------- background

struct Grid {
    // Only a reference, so the rows must outlive the Grid.
    const std::vector<std::string>& rows;
    int w, h;
    char At(int x, int y) const {
        // Off the map or past the end of a short row the answer is 0, which matches no kind of
        // cell. Such ground is painted as grass, and the neighbour tests see a border there, so a
        // bridge at the map's edge still gets its rim.
        if (y < 0 || y >= h || x < 0 || x >= static_cast<int>(rows[y].size())) return 0;
        return rows[y][x];
    }
};

const Col kGrass = Rgb(104, 160, 72), kPath = Rgb(196, 170, 120), kStone = Rgb(176, 170, 158);
const Col kWater = Rgb(60, 120, 190), kWood = Rgb(130, 88, 50), kRoof = Rgb(150, 60, 45);

// The digits are steps. Counting them as stone together with "T" lets a terrace run into its
// stairs without an edge between them.
bool IsStone(char c) { return c == 'T' || (c >= '2' && c <= '4'); }

// Works pixel by pixel, so pixel (40, 20) takes its colour from cell (2, 1), while the noise
// follows pixel coordinates and hides the cell borders.
void PaintGround(Canvas& c, const Grid& g, unsigned seed) {
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const char k = g.At(x / kCell, y / kCell);
            const double n = Noise2(x * 0.08, y * 0.08, seed);
            Col col = kGrass;
            // Characters without a branch here, such as flowers and rocks, keep the grass;
            // PaintCell adds their shapes on top.
            if (k == '_' || k == 'G' || k == 'S' || k == 'E') col = kPath;
            else if (IsStone(k)) col = kStone;
            else if (k == 'W') col = kWater;
            else if (k == '=') col = kWood;
            else if (k == 'H' || k == 'F') col = Mix(kGrass, kPath, 0.3f);
            col = Mix(col, Rgb(255, 255, 240), float(n * 0.18));
            // The twelfth power narrows the sine's crests to thin glints, and the inner sine bends
            // them into waves. Negative values must be cut to 0 first, as an even power would turn
            // each trough into a second crest.
            if (k == 'W') col = Mix(col, Rgb(220, 240, 255), float(std::pow(std::max(0.0, std::sin(x * 0.35 + std::sin(y * 0.2) * 2)), 12) * 0.6));
            c.Set(x, y, col);
        }
    }
}

// Adds the details of one cell over the finished ground. Edges and rails depend on the
// neighbouring characters, read through Grid::At, so cells at the map's border need no special
// case.
void PaintCell(Canvas& c, const Grid& g, int cx, int cy, unsigned seed) {
    const char k = g.At(cx, cy);
    const double x0 = cx * kCell, y0 = cy * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
    // Used only for the flowers' colour. Their places hash the cell alone, so another seed
    // recolours them without moving them.
    const double r = Hash01(seed ^ unsigned(cx * 7919 + cy * 104729));
    switch (k) {
    case 'f':
        for (int i = 0; i < 3; ++i) {
            const double fx = x0 + 3 + Hash01(unsigned(cx * 31 + cy * 17 + i)) * 10, fy = y0 + 3 + Hash01(unsigned(cx * 13 + cy * 37 + i)) * 10;
            const Col petal = i % 2 ? Rgb(250, 240, 120) : (r < 0.5 ? Rgb(240, 120, 150) : Rgb(250, 250, 250));
            c.FillEllipse(fx, fy, 1.8, 1.8, petal);
            c.FillEllipse(fx, fy, 0.7, 0.7, Rgb(240, 170, 40));
        }
        break;
    case 'F': {
        const Col post = Mix(kWood, Rgb(0, 0, 0), 0.2f);
        c.FillRect(x0 + 6, y0 + 2, x0 + 10, y1 - 1, post);
        // Each fence cell draws rails only as far as its middle, and only toward neighbours that
        // are fences too. Two halves meet at the border, so corners, crossings and open ends need
        // no characters of their own.
        if (g.At(cx - 1, cy) == 'F') for (double ry : {5.0, 10.0}) c.FillRect(x0, y0 + ry, x0 + 8, y0 + ry + 2, kWood);
        if (g.At(cx + 1, cy) == 'F') for (double ry : {5.0, 10.0}) c.FillRect(x0 + 8, y0 + ry, x1, y0 + ry + 2, kWood);
        if (g.At(cx, cy - 1) == 'F') c.FillRect(x0 + 7, y0, x0 + 9, y0 + 8, kWood);
        if (g.At(cx, cy + 1) == 'F') c.FillRect(x0 + 7, y0 + 8, x0 + 9, y1, kWood);
        break;
    }
    case 'T':
        c.FillRect(x0, y0, x1, y0 + 1, Mix(kStone, Rgb(255, 255, 255), 0.3f));
        c.FillRect(x0, y0, x0 + 1, y1, Mix(kStone, Rgb(0, 0, 0), 0.15f));
        // The dark front appears only where the stone ends, not above further terrace or steps.
        if (!IsStone(g.At(cx, cy + 1))) c.FillRect(x0, y1 - 5, x1, y1, Mix(kStone, Rgb(0, 0, 0), 0.4f));
        break;
    case '2': case '3': case '4': {
        // "4" is unshaded, "3" is darkened by 0.12 and "2" by 0.24. The lines of the treads add
        // 0.25 to that, so they stand out on each of the three.
        const float shade = float('4' - k) * 0.12f;
        c.FillRect(x0, y0, x1, y1, Mix(kStone, Rgb(0, 0, 0), shade));
        for (double sy = y0 + 4; sy < y1; sy += 5) c.FillRect(x0, sy, x1, sy + 1, Mix(kStone, Rgb(0, 0, 0), shade + 0.25f));
        break;
    }
    case 'r':  // on the grass's own shading, as the cells around it
        c.FillEllipse(x0 + 8, y0 + 9, 8, 7, Rgb(90, 88, 84));
        c.FillEllipse(x0 + 7, y0 + 8, 6.5, 5.5, Rgb(140, 136, 128));
        c.FillEllipse(x0 + 5.5, y0 + 6, 2.5, 1.8, Rgb(185, 180, 170));
        break;
    case '=':
        for (double px = x0; px < x1; px += 4) c.FillRect(px, y0, px + 1, y1, Mix(kWood, Rgb(0, 0, 0), 0.35f));
        // The rims go only on sides without further planks, so a bridge several cells wide is
        // edged once and not along each row.
        if (g.At(cx, cy - 1) != '=') c.FillRect(x0, y0, x1, y0 + 2, Rgb(80, 50, 30));
        if (g.At(cx, cy + 1) != '=') c.FillRect(x0, y1 - 2, x1, y1, Rgb(80, 50, 30));
        break;
    case 'G':
        // Only the ends of a vertical run of "G" get a beam. For rows 3 to 5 they lie at y 42 to
        // 50 and 94 to 102, half outside the run or more; a single cell gets just the upper one.
        if (g.At(cx, cy - 1) != 'G' || g.At(cx, cy + 1) != 'G') {
            const double py = g.At(cx, cy - 1) != 'G' ? y0 - 6 : y1 - 2;
            c.FillRect(x0 + 3, py, x0 + 13, py + 8, Mix(kWood, Rgb(0, 0, 0), 0.3f));
        }
        break;
    default:
        break;
    }
}

// Each block of "H" cells (found by its top-left corner) becomes one house: walls with a
// door and windows in the lowest rows, a roof above.
void PaintHouses(Canvas& c, const Grid& g) {
    for (int cy = 0; cy < g.h; ++cy) {
        for (int cx = 0; cx < g.w; ++cx) {
            // Only a cell with no "H" to its left or above starts a house. The size is then
            // measured along its top row and left column alone, so a block must be a full
            // rectangle, and blocks that touch aren't told apart.
            if (g.At(cx, cy) != 'H' || g.At(cx - 1, cy) == 'H' || g.At(cx, cy - 1) == 'H') continue;
            int ex = cx, ey = cy;
            while (g.At(ex + 1, cy) == 'H') ++ex;
            while (g.At(cx, ey + 1) == 'H') ++ey;
            const double x0 = cx * kCell, y0 = cy * kCell, x1 = (ex + 1) * kCell, y1 = (ey + 1) * kCell;
            // Walls take 42 percent of the height but at least two cells: a block of 4 rows gets
            // 32 pixels, one of 6 rows about 40. It takes three rows or more to leave the roof any
            // height.
            const double wallTop = y1 - std::max(2.0 * kCell, (y1 - y0) * 0.42);
            c.FillRect(x0 + 2, wallTop, x1 - 2, y1, Rgb(235, 222, 196));
            for (double bx = x0 + 2; bx < x1 - 2; bx += 24) c.FillRect(bx, wallTop, bx + 3, y1, Rgb(120, 80, 50));
            const double mid = (x0 + x1) / 2;
            c.FillRect(mid - 7, y1 - 22, mid + 7, y1, Rgb(90, 55, 35));
            c.FillRect(mid - 5, y1 - 20, mid + 5, y1, Rgb(120, 75, 45));
            // Both windows keep 16 pixels from their side of the house. From five cells of width
            // they stand clear of the door: at 80 pixels the left one ends at 30 and the door
            // begins at 33.
            for (double wx : {x0 + 16.0, x1 - 30.0}) {
                c.FillRect(wx, wallTop + 8, wx + 14, wallTop + 20, Rgb(90, 60, 40));
                c.FillRect(wx + 2, wallTop + 10, wx + 12, wallTop + 18, Rgb(250, 220, 140));
            }
            // Roof: a ridge across the middle, eaves over the walls.
            const double ridge = y0 + (wallTop - y0) * 0.35;
            c.FillPolygon({{x0 - 4, wallTop + 4}, {x0 + 8, y0}, {x1 - 8, y0}, {x1 + 4, wallTop + 4}}, Mix(kRoof, Rgb(0, 0, 0), 0.35f));
            c.FillPolygon({{x0 - 2, wallTop + 2}, {x0 + 9, ridge}, {x1 - 9, ridge}, {x1 + 2, wallTop + 2}}, kRoof);
            for (double ty = ridge + 6; ty < wallTop; ty += 6) c.FillRect(x0 + 2, ty, x1 - 2, ty + 1, Mix(kRoof, Rgb(0, 0, 0), 0.25f));
            c.FillRect(x0 + 8, y0 + 1, x1 - 8, ridge, Mix(kRoof, Rgb(255, 230, 200), 0.15f));
        }
    }
}

}  // namespace

// Gives eight animations per look: for each direction the standing one and then the walking one,
// whose four frames at 8 a second make a half-second cycle.
std::vector<kt::AnimationDesc> HumanAnimations(const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    for (const Look& k : kLooks) {
        for (int d = 0; d < 4; ++d) {
            auto view = [&](int step) {
                const Canvas c = Figure(k, d == 2 ? 0 : d, step);
                return d == 2 ? Mirror(c) : c;
            };
            kt::AnimationDesc stand = Animation(std::string(k.name) + "Stand" + std::to_string(d), 1, pack);
            // The feet at (16, 46) lie 8 right of and 12 below this hot spot, which is the middle
            // of a cell's lower part when the figure is placed at the cell's corner.
            Frame(stand, view(-1), kFigHotX, kFigHotY);
            out.push_back(stand);
            kt::AnimationDesc walk = Animation(std::string(k.name) + "Walk" + std::to_string(d), 8, pack);
            for (int s = 0; s < 4; ++s) Frame(walk, view(s), kFigHotX, kFigHotY);
            out.push_back(walk);
        }
    }
    return out;
}

std::vector<kt::AnimationDesc> MapObjectAnimations(const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    kt::AnimationDesc tree = Animation("Tree", 3, pack);
    for (int f = 0; f < 4; ++f) {
        Canvas c(48, 64);
        // The frames sway by 0, 1.5, 0 and -1.5 pixels, so the last leads back into the first.
        // Higher leaves use larger factors, from 0.5 at the bottom to 1.3 at the top, and the
        // trunk stands still, so the tree seems to bend.
        const double sway = std::sin(f * M_PI / 2) * 1.5;
        c.FillPolygon({{20, 62}, {28, 62}, {27, 36}, {21, 36}}, Rgb(95, 62, 38));
        c.FillEllipse(24 + sway * 0.5, 30, 21, 18, Rgb(40, 95, 45));
        c.FillEllipse(20 + sway, 22, 15, 13, Rgb(60, 125, 55));
        c.FillEllipse(30 + sway, 26, 12, 11, Rgb(55, 115, 50));
        c.FillEllipse(22 + sway * 1.3, 16, 8, 6, Rgb(100, 165, 80));
        Frame(tree, c, 16, 52);
    }
    out.push_back(tree);
    kt::AnimationDesc well = Animation("Well", 4, pack);
    for (int f = 0; f < 4; ++f) {
        Canvas c(40, 44);
        c.FillRect(4, 2, 7, 24, kWood);
        c.FillRect(33, 2, 36, 24, kWood);
        c.FillRect(2, 0, 38, 4, Mix(kWood, Rgb(0, 0, 0), 0.3f));
        c.Line({20, 4}, {20, 16}, 1, Rgb(60, 40, 30));
        c.FillRect(17, 14, 23, 19, Rgb(110, 75, 45));
        c.FillEllipse(20, 30, 17, 9, Rgb(120, 118, 110));
        c.FillEllipse(20, 28, 14, 6, Rgb(40, 60, 90));
        // The glint moves 5 pixels a frame, from x 12 to 27, and then starts over. The front wall
        // is drawn after it and covers the lower part of the ring and of the water.
        c.FillEllipse(12 + f * 5, 28, 3, 1.2, Rgb(200, 230, 255));
        c.FillRect(3, 30, 37, 40, Rgb(140, 136, 128));
        for (double bx = 3; bx < 37; bx += 8) c.FillRect(bx, 30, bx + 1, 40, Rgb(100, 98, 92));
        Frame(well, c, 12, 32);
    }
    out.push_back(well);
    // The notice board stands on its cell as an object, as tall as a man: whoever stands in
    // the row above is drawn behind it, and its panel shows over the head of whoever reads
    // it from the cell below.
    kt::AnimationDesc board = Animation("Board", 1, pack);
    {
        Canvas c(28, 46);
        c.FillRect(8, 18, 10, 46, kWood);
        c.FillRect(18, 18, 20, 46, kWood);
        c.FillRect(0, 0, 28, 22, Mix(kWood, Rgb(0, 0, 0), 0.25f));
        c.FillRect(0, 0, 28, 2, Mix(kWood, Rgb(0, 0, 0), 0.45f));
        c.FillRect(3, 4, 13, 18, Rgb(245, 240, 220));
        c.FillRect(15, 5, 25, 13, Rgb(240, 230, 200));
        for (double ly : {7.0, 10.0, 13.0}) c.FillRect(5, ly, 11, ly + 1, Rgb(120, 110, 100));
        c.FillEllipse(20, 16, 2, 2, Rgb(200, 60, 50));
        // The posts end 16 pixels below the hot spot, on the lower edge of the cell, and the
        // board's middle lies 8 to its right.
        Frame(board, c, 6, 30);
    }
    out.push_back(board);
    return out;
}

// The longest row sets the width, and shorter rows are continued as grass. The seed reaches only
// the ground's shading and the flowers' colours.
Canvas MapBackground(const std::vector<std::string>& rows, unsigned seed) {
    std::size_t w = 0;
    for (const std::string& r : rows) w = std::max(w, r.size());
    const Grid g{rows, static_cast<int>(w), static_cast<int>(rows.size())};
    Canvas c(g.w * kCell, g.h * kCell);
    PaintGround(c, g, seed);
    for (int cy = 0; cy < g.h; ++cy)
        for (int cx = 0; cx < g.w; ++cx) PaintCell(c, g, cx, cy, seed);
    PaintHouses(c, g);
    return c;
}


// ---------------------------------------------------------------- world map

Canvas WorldMapBackground(const std::vector<WorldMapSpot>& spots, const std::vector<std::pair<int, int>>& roads) {
    // The layers follow one another: plains, hills, river, roads, places. Roads come after the
    // river, so they cross it unbroken, and the landmarks cover the roads' ends.
    Canvas c(640, 480);
    // Plains shaded by noise, darker toward the hills in the north.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double n = Fbm2(x / 90.0, y / 90.0, 17);
            const Col low = Rgb(104, 150, 74), high = Rgb(70, 112, 60);
            // The height term runs from about 0.27 at the top to -0.27 at the bottom, so the sum
            // can leave 0 to 1 and must be clamped before mixing.
            c.Set(x, y, Mix(low, high, static_cast<float>(std::clamp(n * 0.9 + (240 - y) / 900.0, 0.0, 1.0))));
        }
    // Hills along the top, a river from the north-west to the south.
    for (int i = 0; i < 9; ++i) {
        // The hills stand about 75 apart and are 140 wide, so they overlap into a range. The snow
        // starts at three quarters of the height, where the slope is 17.5 pixels from the middle;
        // the cap's 18 just covers it.
        const double cx = 30 + i * 75 + Hash01(i + 3) * 20, h = 50 + Hash01(i + 11) * 40;
        c.FillPolygon({{cx - 70, 90}, {cx, 90 - h}, {cx + 70, 90}}, Rgb(96, 104, 92));
        c.FillPolygon({{cx - 18, 90 - h * 0.75}, {cx, 90 - h}, {cx + 18, 90 - h * 0.75}}, Rgb(235, 238, 240));
    }
    // The river is a chain of 500 or so ellipses. A step moves 0.8 pixels down and at most about
    // 1.2 sideways, far less than their size, so they join into one band.
    for (double t = 0; t < 1.0; t += 0.002) {
        const double x = 40 + t * 320 + std::sin(t * 9) * 30, y = 80 + t * 400;
        c.FillEllipse(x, y, 9, 6, Rgb(70, 120, 190));
    }
    // Roads along the lines, with a lighter centre.
    for (const auto& [a, b] : roads) {
        // Roads name their places from 1, so the pair (1, 2) joins spots[0] and spots[1]. Both
        // numbers must lie between 1 and the number of spots.
        const Pt pa{double(spots[a - 1].x), double(spots[a - 1].y)}, pb{double(spots[b - 1].x), double(spots[b - 1].y)};
        c.Line(pa, pb, 9, Rgb(120, 92, 60));
        c.Line(pa, pb, 5, Rgb(186, 156, 108));
    }
    // Each place as the landmark of its kind.
    for (const WorldMapSpot& s : spots) {
        // The place's point is near the foot of its landmark: the shapes rise mostly above y,
        // while the roads run to the point itself.
        const double x = s.x, y = s.y;
        switch (s.kind) {
            case 'V':  // roofs of a village
                for (int i = 0; i < 3; ++i) {
                    const double hx = x - 26 + i * 20, hy = y - 16 - (i == 1 ? 6 : 0);
                    c.FillRect(hx - 7, hy, hx + 7, hy + 12, Rgb(225, 205, 170));
                    c.FillPolygon({{hx - 10, hy}, {hx, hy - 10}, {hx + 10, hy}}, Rgb(170, 60, 45));
                }
                break;
            case 'C':  // a signpost
                c.FillRect(x - 2, y - 30, x + 2, y - 6, Rgb(95, 62, 38));
                c.FillPolygon({{x - 14, y - 30}, {x + 12, y - 30}, {x + 18, y - 25}, {x + 12, y - 20}, {x - 14, y - 20}}, Rgb(200, 170, 110));
                break;
            case 'F':  // a field of crops in rows
                for (int r = 0; r < 4; ++r) c.FillRect(x - 30, y - 28 + r * 6, x + 30, y - 25 + r * 6, Rgb(220, 190, 70));
                break;
            case 'H':  // a harbour: a quay, a pier and a boat
                c.FillEllipse(x + 10, y - 10, 34, 14, Rgb(60, 110, 180));
                c.FillRect(x - 30, y - 24, x + 4, y - 18, Rgb(150, 110, 70));
                c.FillRect(x + 2, y - 24, x + 8, y - 4, Rgb(130, 90, 55));
                c.FillPolygon({{x + 14, y - 12}, {x + 36, y - 12}, {x + 32, y - 6}, {x + 18, y - 6}}, Rgb(110, 70, 40));
                c.FillPolygon({{x + 25, y - 34}, {x + 34, y - 14}, {x + 25, y - 14}}, Rgb(245, 240, 225));
                break;
            default:  // broken pillars of a ruin, around the place's point as the other landmarks
                for (int i = 0; i < 3; ++i) c.FillRect(x - 22 + i * 16, y - 26 + (i % 2) * 10, x - 14 + i * 16, y, Rgb(150, 146, 138));
                break;
        }
    }
    return c;
}

std::vector<kt::AnimationDesc> WorldMapAnimations(const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    kt::AnimationDesc marker = Animation("WmMarker", 1, pack);
    {
        Canvas c(16, 24);
        c.FillRect(7, 2, 9, 23, Rgb(80, 60, 40));
        c.FillPolygon({{9, 2}, {16, 6}, {9, 10}}, Rgb(220, 40, 40));
        // The hot spot is the foot of the pole, so the flag stands on the chosen point.
        Frame(marker, c, 8, 23);
    }
    out.push_back(marker);
    kt::AnimationDesc ring = Animation("WmSelect", 6, pack);
    for (int f = 0; f < 4; ++f) {
        Canvas c(40, 40);
        const double r = 13 + f * 1.5;
        // The ring is made of dots 0.05 radians apart. At the largest radius of 17.5 that is under
        // a pixel, so no gaps show, and with the dots' own 1.6 it still fits the half width of 20.
        for (double a = 0; a < 2 * M_PI; a += 0.05)
            c.FillEllipse(20 + std::cos(a) * r, 20 + std::sin(a) * r, 1.6, 1.6, Rgb(255, 230, 80));
        Frame(ring, c, 20, 20);
    }
    out.push_back(ring);
    kt::AnimationDesc hero = Animation("WmHero", 8, pack);
    // The hot spot is at the feet and not at a cell's corner as on the maps, since a place here is
    // a point.
    for (int f = 0; f < 4; ++f) Frame(hero, Figure(kLooks[0], 1, f), 16, 46);
    out.push_back(hero);
    kt::AnimationDesc clouds = Animation("WmClouds", 2, pack);
    for (int f = 0; f < 4; ++f) {
        Canvas c(200, 70);
        // The bank drifts 3 pixels a frame; in the last frame its right edge reaches 199 of the
        // canvas's 200, so a wider drift would be cut off.
        for (int i = 0; i < 5; ++i)
            c.FillEllipse(40 + i * 30 + f * 3, 35 + std::sin(i * 1.7) * 8, 30, 16, Rgb(245, 248, 252, 0.9f));
        Frame(clouds, c, 0, 0);
    }
    out.push_back(clouds);
    kt::AnimationDesc birds = Animation("WmBirds", 4, pack);
    for (int f = 0; f < 4; ++f) {
        Canvas c(80, 40);
        // The wing tips are 5 pixels above the body in even frames and 3 below in odd ones, while
        // the birds move on 2 pixels a frame.
        const double flap = f % 2 == 0 ? -5 : 3;
        for (int i = 0; i < 3; ++i) {
            const double bx = 14 + i * 24 + f * 2, by = 16 + (i % 2) * 8;
            c.Line({bx - 8, by + flap}, {bx, by}, 2, Rgb(40, 40, 50));
            c.Line({bx, by}, {bx + 8, by + flap}, 2, Rgb(40, 40, 50));
        }
        Frame(birds, c, 0, 0);
    }
    out.push_back(birds);
    return out;
}

Canvas WorldMapNamePanel() {
    Canvas c(220, 50);
    c.RoundRect(0, 0, 220, 50, 10, Rgb(60, 40, 28, 0.95f));
    // Set in by one pixel with a radius one smaller than the panel's, so the two curves stay
    // parallel at the corners.
    c.RoundFrame(1, 1, 219, 49, 9, 2, Rgb(210, 175, 100));
    return c;
}

}  // namespace demo

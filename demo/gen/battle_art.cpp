#include "gen/battle_art.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gen/canvas.h"

namespace demo {

namespace {

// The battle's backdrop behind the console and the fighters: a dusk field under a low sky,
// the ground darkening toward the panels along the bottom.
Canvas CombatBackground() {
    Canvas c(640, 480, Rgb(0, 0, 0));
    c.VerticalGradient(0, 240, {Rgb(28, 30, 70), Rgb(90, 64, 96), Rgb(196, 120, 80)});
    c.VerticalGradient(240, 480, {Rgb(70, 96, 52), Rgb(40, 62, 34), Rgb(16, 24, 14)});
    for (int y = 240; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            c.Blend(x, y, Rgb(120, 150, 80), static_cast<float>(0.18 * Fbm2(x / 40.0, y / 20.0, 11)));
    c.Glow(320, 236, 220, Rgb(255, 200, 140, 0.25f));
    c.FillEllipse(320, 300, 260, 40, Rgb(30, 40, 24, 0.5f));
    return c;
}

// ---------------------------------------------------------------- battlefields

// A battlefield of 640 x 480: sky above y = 200, the ground the fighters stand on (their
// feet at y = 300), darker toward the party's panels along the bottom.
Canvas Battlefield(unsigned seed, bool cave) {
    Canvas c(640, 480, Rgb(0, 0, 0));
    if (cave) {
        c.VerticalGradient(0, 230, {Rgb(14, 10, 22), Rgb(40, 28, 52), Rgb(70, 46, 60)});
        c.VerticalGradient(230, 480, {Rgb(62, 48, 44), Rgb(38, 28, 28), Rgb(12, 8, 10)});
        // Stalactites along the roof and a red glow from the depths.
        for (int i = 0; i < 22; ++i) {
            const double x = 15 + i * 29 + 10 * Hash01(seed + i), len = 40 + 70 * Hash01(seed * 7 + i);
            c.FillPolygon({{x - 12, 0}, {x + 12, 0}, {x, len}}, Rgb(28, 20, 34));
        }
        c.Glow(320, 250, 260, Rgb(220, 60, 40, 0.35f));
    } else {
        c.VerticalGradient(0, 230, {Rgb(60, 110, 190), Rgb(140, 180, 220), Rgb(230, 210, 170)});
        // Far hills.
        std::vector<Pt> hills{{0, 480}};
        for (int x = 0; x <= 640; x += 8) hills.push_back({double(x), 200 - 40 * Fbm1(x / 160.0, seed)});
        hills.push_back({640, 480});
        c.FillPolygon(hills, Rgb(80, 120, 90));
        c.VerticalGradient(230, 480, {Rgb(96, 140, 64), Rgb(64, 104, 44), Rgb(24, 40, 20)});
    }
    for (int y = 230; y < 480; ++y)
        for (int x = 0; x < 640; x += 1)
            c.Blend(x, y, cave ? Rgb(110, 90, 80) : Rgb(150, 180, 90), float(0.2 * Fbm2(x / 36.0, y / 18.0, seed)));
    // The place where the enemies stand.
    c.FillEllipse(320, 300, 280, 34, Rgb(0, 0, 0, 0.22f));
    return c;
}

// ---------------------------------------------------------------- boxes and bubbles

// A framed panel of w x h with rounded corners (keyed green outside).
Canvas Panel(int w, int h, Col fill, Col frame) {
    Canvas c(w, h);
    c.RoundRect(1, 1, w - 1, h - 1, 9, fill);
    c.RoundFrame(1.5, 1.5, w - 1.5, h - 1.5, 9, 2, frame);
    return c;
}

// A speech bubble: light, rounded, a small tail on its lower edge.
Canvas Bubble(int w, int h) {
    Canvas c(w, h);
    const Col fill = Rgb(250, 244, 226, 0.96f), edge = Rgb(90, 60, 40);
    c.RoundRect(1, 1, w - 1, h - 9, 12, fill);
    c.RoundFrame(1.5, 1.5, w - 1.5, h - 8.5, 12, 2, edge);
    c.FillPolygon({{w / 2.0 - 10, h - 10.0}, {w / 2.0 + 10, h - 10.0}, {w / 2.0 - 2, h - 1.0}}, fill);
    c.Line({w / 2.0 - 10, h - 9.0}, {w / 2.0 - 2, h - 1.0}, 2, edge);
    c.Line({w / 2.0 + 10, h - 9.0}, {w / 2.0 - 2, h - 1.0}, 2, edge);
    return c;
}

// A list's line: normal above, selected below.
Canvas ListLines(int w, int h) {
    Canvas normal(w, h), selected(w, h);
    normal.RoundRect(1, 1, w - 1, h - 1, 6, Rgb(24, 26, 60, 0.9f));
    selected.RoundRect(1, 1, w - 1, h - 1, 6, Rgb(150, 64, 36));
    selected.RoundFrame(1.5, 1.5, w - 1.5, h - 1.5, 6, 2, Rgb(255, 226, 130));
    return Stack({normal, selected});
}

// Four frames side by side of an arrow whose tip, at the frame's left edge, points up at
// the enemy above it: the battle places the frame's left edge under the enemy's middle.
Canvas EnemyPointer() {
    Canvas c(64, 16);
    for (int i = 0; i < 4; ++i) {
        const double x = 16 * i, y = i % 2;
        c.FillPolygon({{x, y}, {x + 12, y + 9}, {x + 6, y + 9}, {x + 9, y + 14}, {x + 6, y + 14}, {x + 3, y + 9},
                       {x, y + 12}},
                      Rgb(255, 90, 60));
        c.Line({x + 1, y + 2}, {x + 1, y + 9}, 1, Rgb(255, 220, 160));
    }
    return c;
}

// The beasts' heads: the grey wolf (1049) and the white fox (1050).
Canvas BeastHead(bool fox) {
    Canvas c(64, 56);
    const Col fur = fox ? Rgb(240, 236, 226) : Rgb(120, 124, 136), dark = fox ? Rgb(200, 120, 60) : Rgb(60, 62, 72);
    c.FillPolygon({{10, 4}, {24, 20}, {14, 26}}, dark);
    c.FillPolygon({{54, 4}, {40, 20}, {50, 26}}, dark);
    c.FillEllipse(32, 30, 22, 20, fur);
    c.FillPolygon({{20, 36}, {44, 36}, {32, 54}}, fur);
    c.FillEllipse(32, 50, 4, 3, Rgb(30, 20, 20));
    c.FillEllipse(24, 28, 3, 2.5, fox ? Rgb(180, 40, 40) : Rgb(250, 210, 60));
    c.FillEllipse(40, 28, 3, 2.5, fox ? Rgb(180, 40, 40) : Rgb(250, 210, 60));
    return c;
}

// ---------------------------------------------------------------- enemies

// The grey wolf, 130 x 96, facing left.
Canvas Wolf() {
    Canvas c(130, 96);
    const Col fur = Rgb(110, 112, 122), dark = Rgb(62, 62, 72);
    c.FillEllipse(72, 52, 44, 22, fur);                                  // body
    c.FillPolygon({{112, 44}, {128, 30}, {124, 52}}, dark);              // tail
    for (double x : {44.0, 58.0, 88.0, 100.0}) c.FillRect(x, 62, x + 8, 94, dark);  // legs
    c.FillEllipse(30, 40, 22, 17, fur);                                  // head
    c.FillPolygon({{10, 40}, {0, 50}, {18, 54}}, fur);                   // snout
    c.FillPolygon({{26, 20}, {34, 6}, {40, 26}}, dark);                  // ear
    c.FillEllipse(22, 36, 3, 2.5, Rgb(250, 210, 60));                   // eye
    c.Line({4, 50}, {16, 52}, 1.5, Rgb(240, 240, 240));                  // teeth
    return c;
}

// The bandit, 100 x 150: hooded, a club raised.
Canvas Bandit() {
    Canvas c(100, 150);
    c.FillRect(34, 100, 46, 148, Rgb(60, 44, 34));
    c.FillRect(54, 100, 66, 148, Rgb(60, 44, 34));
    c.FillPolygon({{24, 50}, {76, 50}, {70, 108}, {30, 108}}, Rgb(120, 60, 40));  // coat
    c.FillRect(28, 88, 72, 94, Rgb(40, 30, 20));                                   // belt
    c.FillEllipse(50, 34, 16, 18, Rgb(220, 180, 140));                              // face
    c.FillPolygon({{30, 30}, {50, 6}, {70, 30}, {66, 40}, {34, 40}}, Rgb(70, 50, 40));  // hood
    c.FillRect(36, 34, 64, 40, Rgb(30, 24, 20));                                    // mask
    c.Line({22, 60}, {8, 12}, 7, Rgb(110, 80, 50));                                 // club
    c.FillEllipse(8, 12, 8, 10, Rgb(110, 80, 50));
    return c;
}

// The boss, 240 x 200: a horned demon wrapped in dark flame.
Canvas DemonLord() {
    Canvas c(240, 200);
    c.Glow(120, 110, 110, Rgb(200, 40, 80, 0.6f));
    c.FillPolygon({{60, 196}, {90, 90}, {150, 90}, {180, 196}}, Rgb(60, 20, 50));           // robe
    c.FillPolygon({{90, 92}, {30, 70}, {20, 110}, {70, 120}}, Rgb(70, 24, 58));            // arms
    c.FillPolygon({{150, 92}, {210, 70}, {220, 110}, {170, 120}}, Rgb(70, 24, 58));
    c.FillEllipse(120, 62, 30, 34, Rgb(150, 60, 70));                                     // head
    c.FillPolygon({{96, 40}, {70, 2}, {104, 30}}, Rgb(230, 220, 200));                   // horns
    c.FillPolygon({{144, 40}, {170, 2}, {136, 30}}, Rgb(230, 220, 200));
    c.FillEllipse(108, 58, 6, 4, Rgb(255, 230, 60));
    c.FillEllipse(132, 58, 6, 4, Rgb(255, 230, 60));
    c.Line({104, 82}, {136, 82}, 3, Rgb(40, 10, 20));
    for (int i = 0; i < 9; ++i) {
        const double x = 40 + i * 20, h = 20 + 30 * Hash01(401 + i);
        c.FillPolygon({{x - 8, 199}, {x + 8, 199}, {x, 199 - h}}, Rgb(120, 40, 160, 0.8f));
    }
    return c;
}

// ---------------------------------------------------------------- animations

constexpr int kFx = 120;  // frames are kFx x kFx, the hot spot in the middle

struct FxDesc {
    const char* name;
    int frames;
    int fps;
    int mode;  // frame draw mode
    void (*draw)(Canvas& c, double t);  // t: 0 .. 1 over the animation
};

// The frames are keyed sprites (a pixel is drawn or not), so light is drawn as solid rings of
// colour rather than soft glows.
void Orb(Canvas& c, double x, double y, double r, Col outer, Col inner) {
    c.FillEllipse(x, y, r, r, outer);
    c.FillEllipse(x, y, r * 0.55, r * 0.55, inner);
}

void Burst(Canvas& c, double t) {  // the common hit: a star that flares and breaks up
    const double r = 14 + 40 * t;
    std::vector<Pt> star;
    for (int k = 0; k < 16; ++k) {
        const double ang = k * M_PI / 8 + t, rr = k % 2 ? r * (0.45 - 0.25 * t) : r;
        star.push_back({60 + rr * std::cos(ang), 60 + rr * std::sin(ang)});
    }
    c.FillPolygon(star, Rgb(255, 200, 80));
    Orb(c, 60, 60, r * 0.35 * (1 - t) + 3, Rgb(255, 240, 170), Rgb(255, 255, 240));
}

void Heal(Canvas& c, double t) {  // full heal: green sparkles rising
    for (int k = 0; k < 12; ++k) {
        const double x = 10 + 100 * Hash01(77 + k), y = 110 - std::fmod(t * 140 + 60 * Hash01(7 + k), 100);
        Orb(c, x, y, 6, Rgb(60, 200, 90), Rgb(220, 255, 220));
    }
}

void Guard(Canvas& c, double t) {  // guard: a blue ring closing in
    const double r = 54 - 24 * t;
    c.RoundFrame(60 - r, 60 - r, 60 + r, 60 + r, r, 7, Rgb(70, 150, 255));
    c.RoundFrame(60 - r + 6, 60 - r + 6, 60 + r - 6, 60 + r - 6, r - 6, 2, Rgb(200, 230, 255));
}

void Claws(Canvas& c, double t) {  // the wolf's claws: three red slashes drawn across
    const double len = std::min(1.0, 0.2 + t * 1.4);
    for (int k = 0; k < 3; ++k) {
        const Pt a{20.0 + 18 * k, 10}, b{a.x + 60 * len, 10 + 100 * len};
        c.Line(a, b, 7 - 4 * t, Rgb(230, 40, 40));
        c.Line(a, b, 2, Rgb(255, 200, 190));
    }
}

void FoxFire(Canvas& c, double t) {  // the fox's fire: violet flames circling in
    for (int k = 0; k < 5; ++k) {
        const double ang = k * 2 * M_PI / 5 + t * 4, r = 46 * (1 - t) + 8;
        Orb(c, 60 + r * std::cos(ang), 60 + r * std::sin(ang), 9, Rgb(160, 70, 240), Rgb(240, 210, 255));
    }
}

void Frost(Canvas& c, double t) {  // ice shards bursting out
    for (int k = 0; k < 8; ++k) {
        const double ang = k * M_PI / 4 + 0.3, r = 12 + 44 * t;
        c.Line({60, 60}, {60 + r * std::cos(ang), 60 + r * std::sin(ang)}, 6 * (1 - t) + 2, Rgb(160, 220, 255));
    }
    Orb(c, 60, 60, 16 * (1 - t) + 5, Rgb(170, 230, 255), Rgb(245, 255, 255));
}

void Slash(Canvas& c, double t) {  // the hero's sword: a bright arc sweeping down
    const double end = -M_PI / 2 + M_PI * std::min(1.0, 0.15 + t * 1.4);
    for (double ang = -M_PI / 2; ang < end; ang += 0.04)
        c.FillEllipse(60 + 44 * std::cos(ang), 60 + 44 * std::sin(ang), 5 - 3 * t, 5 - 3 * t, Rgb(255, 255, 220));
}

void Wind(Canvas& c, double t) {  // the maid's wind blades
    for (int k = 0; k < 3; ++k) {
        const double x = 20 + 80 * t - 10 * k, y = 36 + 24 * k;
        c.Line({x - 20, y + 6}, {x + 20, y - 6}, 4, Rgb(150, 240, 200));
    }
}

void Bite(Canvas& c, double t) {  // a wolf's bite: two jaws snapping shut
    const double gap = 40 * (1 - std::min(1.0, t * 1.5));
    for (int k = 0; k < 5; ++k) {
        const double x = 30 + 15 * k;
        c.FillPolygon({{x - 6, 60 - gap - 12}, {x + 6, 60 - gap - 12}, {x, 60 - gap}}, Rgb(250, 250, 250));
        c.FillPolygon({{x - 6, 60 + gap + 12}, {x + 6, 60 + gap + 12}, {x, 60 + gap}}, Rgb(250, 250, 250));
    }
}

void Club(Canvas& c, double t) {  // the bandit's club: an impact with dust
    for (int k = 0; k < 6; ++k) {
        const double ang = M_PI + k * M_PI / 5, r = 10 + 40 * t;
        Orb(c, 60 + r * std::cos(ang), 80 + 0.5 * r * std::sin(ang), 8 * (1 - t) + 3, Rgb(170, 140, 100), Rgb(220, 200, 160));
    }
    Orb(c, 60, 80, 14 * (1 - t) + 3, Rgb(250, 200, 110), Rgb(255, 250, 220));
}

void DarkWave(Canvas& c, double t) {  // the boss's dark wave
    const double r = 12 + 44 * t;
    c.RoundFrame(60 - r, 60 - r, 60 + r, 60 + r, r, 8, Rgb(110, 30, 150));
    c.RoundFrame(60 - r + 8, 60 - r + 8, 60 + r - 8, 60 + r - 8, std::max(1.0, r - 8), 3, Rgb(220, 120, 255));
    Orb(c, 60, 60, 10 * (1 - t) + 4, Rgb(60, 10, 80), Rgb(180, 80, 220));
}

const FxDesc kFxList[] = {
    {"GFC000", 6, 12, 0, Burst},   {"GFC077", 8, 10, -1, Heal},     {"GFC079", 6, 12, 0, Guard},
    {"gfc070", 7, 12, 0, Claws},   {"gfc033", 7, 12, -1, FoxFire},  {"gfc034", 7, 12, 0, Frost},
    {"HeroSlash", 6, 12, 0, Slash}, {"MaidWind", 6, 12, 0, Wind},   {"WolfBite", 6, 12, 0, Bite},
    {"BanditClub", 6, 12, 0, Club}, {"BossDark", 8, 10, 0, DarkWave},
};

}  // namespace

void AddBattlePictures(kt::BmpBagDesc& bag) {
    bag.pictures.push_back({"Menu\\CombatBK\\background.bmp", CombatBackground().ToPicture()});
}

void AddBattleScreenPictures(kt::BmpBagDesc& bag, const std::vector<std::string>& commandMenu,
                             const std::vector<std::string>& backgrounds) {
    if (commandMenu.size() != 5) throw std::invalid_argument("the command menu needs five pictures");
    unsigned seed = 31;
    for (const std::string& name : backgrounds) {
        // A name that speaks of a cave (洞) is the boss's lair; the others open ground.
        bag.pictures.push_back({name, Battlefield(seed++, name.find("洞") != std::string::npos).ToPicture()});
    }
    const Col box = Rgb(16, 18, 44, 0.94f), gold = Rgb(236, 200, 110);
    bag.pictures.push_back({"menu\\combatmenu\\Talkdlg.bmp", Bubble(214, 44).ToSprite()});
    bag.pictures.push_back({"menu\\combatmenu\\Talkdlg1.bmp", Bubble(214, 62).ToSprite()});
    bag.pictures.push_back({"menu\\combatmenu\\Talkdlg2.bmp", Bubble(214, 84).ToSprite()});
    bag.pictures.push_back({"menu\\combatmenu\\autocombatdlg.bmp", Panel(104, 34, box, gold).ToSprite()});
    // The end dialog is shown without a colour key: square corners, no green. The heading
    // (red) and the money (yellow) stand on navy; the rows of loot, written in blue from 55
    // pixels down and 22 apart (eight of them fit), on light parchment, where blue reads.
    Canvas end(200, 240, Rgb(16, 18, 44));
    end.FillRect(3, 54, 197, 237, Rgb(238, 228, 200));
    end.FillRect(3, 53, 197, 54, gold);
    end.RoundFrame(1.5, 1.5, 198.5, 238.5, 4, 2, gold);
    bag.pictures.push_back({"menu\\combatmenu\\CombatEnddlg.bmp", end.ToPicture()});
    bag.pictures.push_back({commandMenu[0], Panel(134, 7 * 30 + 20, box, gold).ToSprite()});
    bag.pictures.push_back({commandMenu[1], ListLines(114, 30).ToSprite()});
    bag.pictures.push_back({commandMenu[2], Panel(224, 6 * 30 + 20, box, gold).ToSprite()});
    bag.pictures.push_back({commandMenu[3], ListLines(204, 30).ToSprite()});
    bag.pictures.push_back({commandMenu[4], Panel(224, 70, box, gold).ToSprite()});
    bag.pictures.push_back({"menu\\blood\\EnemyPointer.bmp", EnemyPointer().ToSprite()});
    bag.pictures.push_back({"menu\\RolePic\\head_1049.bmp", BeastHead(false).ToSprite()});
    bag.pictures.push_back({"menu\\RolePic\\head_1050.bmp", BeastHead(true).ToSprite()});
    bag.pictures.push_back({"menu\\enemypic\\wolf.bmp", Wolf().ToSprite()});
    bag.pictures.push_back({"menu\\enemypic\\bandit.bmp", Bandit().ToSprite()});
    bag.pictures.push_back({"menu\\enemypic\\demonlord.bmp", DemonLord().ToSprite()});
}

std::vector<std::string> BattleAnimationNames() {
    std::vector<std::string> out;
    for (const FxDesc& fx : kFxList) out.push_back(fx.name);
    return out;
}

std::vector<kt::AnimationDesc> BattleAnimations(const std::string& pack) {
    std::vector<kt::AnimationDesc> out;
    for (const FxDesc& fx : kFxList) {
        kt::AnimationDesc ani;
        ani.name = fx.name;
        ani.framesPerSecond = fx.fps;
        ani.bitmapPack = pack;
        ani.framePrefix = std::string(fx.name) + "_";
        for (int i = 0; i < fx.frames; ++i) {
            Canvas c(kFx, kFx);
            fx.draw(c, double(i) / (fx.frames - 1));
            kt::AniFrame f;
            f.picture = c.ToSprite();
            f.drawMode = fx.mode;
            f.hotX = kFx / 2;
            f.hotY = kFx / 2;
            ani.frames.push_back(f);
        }
        out.push_back(std::move(ani));
    }
    return out;
}

}  // namespace demo

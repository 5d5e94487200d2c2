#include "gen/battle_art.h"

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

}  // namespace

void AddBattlePictures(kt::BmpBagDesc& bag) {
    bag.pictures.push_back({"Menu\\CombatBK\\background.bmp", CombatBackground().ToPicture()});
}

}  // namespace demo

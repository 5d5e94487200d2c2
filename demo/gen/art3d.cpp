#include "gen/art3d.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

kt::Rgb Mix(kt::Rgb a, kt::Rgb b, double t) {
    return {Byte(a.r + (b.r - a.r) * t), Byte(a.g + (b.g - a.g) * t), Byte(a.b + (b.b - a.b) * t)};
}

// Distance of the pixel centre from the picture's centre, 0 there and 1 at the rim.
double Radius(int x, int y, double cx, double cy, double r) {
    return std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
}

}  // namespace

kt::Picture CheckerTexture() {
    kt::Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p.At(x, y) = ((x / 16 + y / 16) % 2 == 0) ? kCheckerLight : kCheckerDark;
    return p;
}

// A soft dark shadow on white: drawn multiplied, white leaves what lies behind unchanged.
kt::Picture BlobTexture() {
    kt::Picture p(64, 64, {255, 255, 255});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double r = Radius(x, y, 32, 32, 28);
            if (r < 1.0) p.At(x, y) = Mix({40, 30, 60}, {250, 250, 250}, r * r);
        }
    return p;
}

// A warm glow on black: drawn added, black adds nothing.
kt::Picture GlowTexture() {
    kt::Picture p(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double r = Radius(x, y, 16, 16, 15);
            if (r < 1.0) p.At(x, y) = Mix({255, 240, 160}, {40, 12, 0}, std::sqrt(r));
        }
    return p;
}

// Eight cells of 32 x 64 (four across, two down): a spark that grows and cools.
kt::Picture ParticleSheet() {
    kt::Picture p(128, 128);
    for (int cell = 0; cell < 8; ++cell) {
        const int cx = (cell % 4) * 32, cy = (cell / 4) * 64;
        const double size = 4.0 + 1.5 * cell;
        const kt::Rgb core = Mix({255, 255, 220}, {255, 120, 40}, cell / 7.0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x) {
                const double r = Radius(x, y, 16, 32, size);
                if (r < 1.0) p.At(cx + x, cy + y) = Mix(core, {0, 0, 0}, r);
            }
    }
    return p;
}

kt::PcxPackerDesc TexturePacker() {
    kt::PcxPackerDesc packer;
    packer.pictures.push_back({kCheckerTexture, CheckerTexture(), false});
    packer.pictures.push_back({kBlobTexture, BlobTexture(), false});
    packer.pictures.push_back({kGlowTexture, GlowTexture(), false});
    packer.pictures.push_back({kParticleTexture, ParticleSheet(), false});
    return packer;
}

}  // namespace demo

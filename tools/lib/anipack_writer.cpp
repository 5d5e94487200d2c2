#include "lib/anipack_writer.h"

#include <stdexcept>

namespace kt {

std::string AniFrameName(const AnimationDesc& ani, int i) {
    return ani.framePrefix + std::to_string(i) + ".bmp";
}

namespace {

void CheckAnimation(const AnimationDesc& ani) {
    CheckFits(ani.name, 128, "animation name");
    if (ani.name.empty()) throw std::invalid_argument("animation without a name");
    CheckFits(ani.bitmapPack, 128, "animation bitmap pack name");
    CheckFits(ani.framePrefix, 128, "animation frame prefix");
    if (ani.framePrefix.empty()) throw std::invalid_argument("animation " + ani.name + " has no frame prefix");
    if (ani.frames.empty() || ani.frames.size() > static_cast<std::size_t>(kAniMaxFrames))
        throw std::invalid_argument("animation " + ani.name + " must have 1 to 50 frames");
    if (ani.framesPerSecond <= 0)
        throw std::invalid_argument("animation " + ani.name + " needs a frame rate above 0");
}

}  // namespace

Bytes MakeAniPack(const AniPackDesc& pack) {
    for (const AnimationDesc& ani : pack.animations) CheckAnimation(ani);

    Bytes file;
    ByteSink s(file);
    s.FixedText("Advance Bitmap Animation Package", 64, "magic");
    s.Zeros(64);
    s.I32(0);
    s.I32(static_cast<std::int32_t>(pack.animations.size()));
    for (const AnimationDesc& ani : pack.animations) {
        const auto n = static_cast<int>(ani.frames.size());
        s.FixedText(ani.name, 128, "animation name");
        s.I32(n);
        s.I32(ani.framesPerSecond);
        for (int i = 0; i < kAniMaxFrames; ++i) s.I32(i < n ? ani.frames[i].drawMode : 0);
        s.U32(ToColorRef(ani.colorKey));
        for (int i = 0; i < kAniMaxFrames; ++i) {
            s.I32(i < n ? ani.frames[i].hotX : 0);
            s.I32(i < n ? ani.frames[i].hotY : 0);
        }
        s.FixedText(ani.bitmapPack, 128, "animation bitmap pack name");
        s.FixedText(ani.framePrefix, 128, "animation frame prefix");
    }
    return file;
}

bool WriteAniPack(const std::string& hostPath, const AniPackDesc& pack) {
    return WriteFile(hostPath, MakeAniPack(pack));
}

void AddFramePictures(BmpPackDesc& pack, const AnimationDesc& ani) {
    CheckAnimation(ani);
    for (std::size_t i = 0; i < ani.frames.size(); ++i)
        pack.entries.push_back({AniFrameName(ani, static_cast<int>(i)), ani.frames[i].picture, 24});
}

AnimationDesc SolidAnimation(const std::string& name, const std::string& bitmapPack, int w, int h, Rgb colour) {
    AnimationDesc ani;
    ani.name = name;
    ani.framesPerSecond = 10;
    ani.colorKey = {0, 255, 0};
    ani.bitmapPack = bitmapPack;
    ani.framePrefix = name + "_";
    AniFrame f;
    f.picture = Picture(w, h, colour);
    f.hotX = w / 2;
    f.hotY = h - 1;
    ani.frames = {f};
    return ani;
}

}  // namespace kt

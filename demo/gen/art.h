// The demo's pictures, drawn by code: the title scene, menus, dialogue box, sprites.
#pragma once

#include <string>
#include <vector>

#include "lib/anipack_writer.h"
#include "gen/canvas.h"
#include "lib/picture.h"

namespace demo {

// The faces the art is drawn with (system fonts from the Debian font packages).
struct ArtFonts {
    Font kai;    // brush-like Kai face for titles
    Font hei;    // plain CJK face for body text
    Font serif;  // Latin serif for the English subtitle
    ArtFonts();
};

// Host paths of the font files the art uses and the data set copies.
extern const char* const kKaiFontFile;
extern const char* const kHeiFontFile;
extern const char* const kSerifFontFile;

inline const kt::Rgb kGreenKey{0, 255, 0};
inline const kt::Rgb kRedKey{255, 0, 0};

// 640x480 dusk landscape with the castle; the title on top when asked.
Canvas TitleScene(const ArtFonts& f, bool withTitle);
// The title lettering alone on a clear 640x200 canvas.
Canvas TitleLettering(const ArtFonts& f);

// Menu pictures (bitmap bag).
Canvas MenuBackground(const ArtFonts& f);
Canvas StartMenuListRows();           // 260 x 3*34: normal, selected, hover
Canvas StartMenuListBackground();     // 260 x 210, clear
Canvas SaveMenuBackground(const ArtFonts& f);
Canvas SaveMenuRows();                // 630 x 2*116: normal, selected
Canvas CreditsBackground(const ArtFonts& f);

// Dialogue box pictures and debug markers (bitmap pack).
Canvas DialogBackground();            // 620x130, corners in the box's red key
Canvas NamePlate(bool left);
Canvas StepMarker();
Canvas GridCell();

// Animations, each with its frames' pictures; `pack` names the bitmap pack of the frames.
std::vector<kt::AnimationDesc> ProgramAnimations(const ArtFonts& f, const std::string& pack);
std::vector<kt::AnimationDesc> EmotionAnimations(const std::string& pack);
std::vector<kt::AnimationDesc> PortraitAnimations(const std::string& pack);

}  // namespace demo

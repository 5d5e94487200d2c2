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

// One look for each party member, in every picture of him or her: the figure on the map,
// the dialogue portrait, the panel head of the menus and the battle, the status page's head.
struct MemberLook {
    Col hair, skin, eyes, cloth, trim;
};
inline constexpr MemberLook kHeroLook{Rgb(40, 30, 28), Rgb(240, 200, 160), Rgb(50, 90, 160), Rgb(50, 90, 170),
                                      Rgb(230, 200, 90)};
// 苏月: auburn hair, a rose dress with a cream trim.
inline constexpr MemberLook kCompanionLook{Rgb(90, 40, 30), Rgb(250, 215, 180), Rgb(40, 130, 80), Rgb(200, 70, 90),
                                           Rgb(250, 240, 220)};
// 海生, the captain's grandson: black hair, a white shirt with a blue band.
inline constexpr MemberLook kGrandsonLook{Rgb(30, 30, 40), Rgb(210, 160, 120), Rgb(40, 60, 90), Rgb(240, 240, 235),
                                          Rgb(40, 70, 150)};
// The look of role number 1, 2 or 3 (the hero for any other).
constexpr const MemberLook& MemberLookOf(int id) {
    return id == 2 ? kCompanionLook : id == 3 ? kGrandsonLook : kHeroLook;
}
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
// The inn and the shops (bitmap bag).
Canvas InnBackground(const ArtFonts& f);          // 640 x 480
Canvas ShopBackground(const ArtFonts& f);         // 640 x 480
Canvas MenuListRows(int w, int h);                // w x 2h: normal, selected
Canvas ListThumb();                               // 12 x 12
Canvas PromptPanel();                             // 250 x 250, corners keyed
Canvas ShopItemListBackground();                  // 480 x 260, the headings' band on top
Canvas TextLine(int w, int h);                    // a dark line for a text
// The party panels: slot backgrounds (normal and acting), bars, their label, the value
// texts' clear picture, heads by role number, the pointer (four frames side by side).
Canvas PartyPanel(bool active);                   // 150 x 100
Canvas PanelBar(kt::Rgb colour);                  // 96 x 8
Canvas PanelBarLabel();                           // 8 x 10
Canvas PanelValue();                              // 40 x 14, clear
Canvas RoleHead(int id);                          // 64 x 56
Canvas RolePointer();                             // 64 x 16
// The digits 0 to 9 that rise over a fighter, outlined, in one row of 12-wide frames.
Canvas FloatingDigits(const ArtFonts& f, kt::Rgb colour);  // 120 x 18

// Dialogue box pictures and debug markers (bitmap pack).
Canvas DialogBackground();            // 620x130, corners in the box's red key
Canvas NamePlate();                   // 110x26, the left and the right plate alike
Canvas StepMarker();
Canvas GridCell();

// Animations, each with its frames' pictures; `pack` names the bitmap pack of the frames.
std::vector<kt::AnimationDesc> ProgramAnimations(const ArtFonts& f, const std::string& pack);
std::vector<kt::AnimationDesc> EmotionAnimations(const std::string& pack);
std::vector<kt::AnimationDesc> PortraitAnimations(const std::string& pack);

}  // namespace demo

// The world-map builder: a description becomes the INI text with its keys in the order the
// game reads them, and what the game would refuse is refused here.
#include <gtest/gtest.h>

#include <string>

#include "lib/worldmap_text.h"

namespace {

TEST(WorldMapText, ADescriptionBecomesTheIniInReadingOrder) {
    const auto w = kt::WorldMapFromDesc(kt::ParseDesc(
        "[worldmap]\npicpack=P.GD\nanipack=A.GD\npointani=M\nselectani=R\nroleani=H\ndefaultroleani=H\n"
        "music=Music\\W.mp3\nbackground=B\nnamedialog=n.bmp\n"
        "[bgani]\nname=C\npos=1 2\n[topani]\nname=T\npos=3 4\n"
        "[point]\nname=Village\npos=10 20\nmap=Map\\V.map\nentry=2\nenter=1\n"
        "[point]\nname=Cross\npos=30 40\nvisible=0\nentryani=X\n"
        "[line]\npoints=1 2\n"));
    const kt::Bytes ini = kt::MakeWorldMapIni(w);
    EXPECT_EQ(std::string(ini.begin(), ini.end()),
              "[Package]\nUsePicPak=P.GD\nUseAniPak=A.GD\nUseSoundEffectPak=\n"
              "[Pictures]\nReachablePointDefaultAni=M\nSelectPointAni=R\nRoleAni1=H\nDefaultRoleAni=H\n"
              "[BackGround]\nBGMusic=Music\\W.mp3\nBackGroundPic=B\nSceneNameDialog=n.bmp\n"
              "BGAni1=C\nBGAniPos1=1,2\nTopAni1=T\nTopAniPos1=3,4\n"
              "[ReachablePoint]\nName1=Village\nPos1=10,20\nVisibleFlag1=1\nConnectedMap1=Map\\V.map\n"
              "ToSceneEntry1=2\nIfCanGoIn1=1\n"
              "Name2=Cross\nPos2=30,40\nVisibleFlag2=0\nEntryAni2=X\nToSceneEntry2=0\nIfCanGoIn2=0\n"
              "[Lines]\nLine1=1,2\n");
}

TEST(WorldMapText, RefusesWhatTheGameRefuses) {
    for (const char* text : {
             "[point]\nname=a\npos=10 20\nplace=1\n",           // unknown key
             "[river]\n",                                        // unknown section
             "[point]\nname=a\npos=10\n",                        // one number
             "[point]\nname=a\npos=700 20\n",                    // off the screen
             "[point]\nname=a\npos=1 1\nenter=1\n",              // enterable, no map
             "[point]\npos=1 1\n[point]\npos=2 2\n[line]\npoints=1 3\n",  // no place 3
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(kt::WorldMapFromDesc(kt::ParseDesc(text)), std::invalid_argument);
    }
}

}  // namespace

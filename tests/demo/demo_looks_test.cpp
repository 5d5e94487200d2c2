// One look for one character: the demo's pictures of 苏月 (the map figure, the dialogue
// portrait, the head on the menus' and the battle's panels, the status page's head) show the
// same hair and the same dress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/art.h"
#include "gen/sysmenu_art.h"
#include "gen/world_art.h"

namespace {

const kt::Picture& FirstFrame(const std::vector<kt::AnimationDesc>& anis, const std::string& name) {
    for (const kt::AnimationDesc& a : anis)
        if (a.name == name) return a.frames.at(0).picture;
    ADD_FAILURE() << "no animation " << name;
    static const kt::Picture none(1, 1);
    return none;
}

const kt::Picture* BagPicture(const kt::BmpBagDesc& bag, const std::string& name) {
    for (const auto& p : bag.pictures)
        if (p.name == name) return &p.picture;
    return nullptr;
}

std::string Str(kt::Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

}  // namespace

TEST(DemoLooks, TheCompanionLooksTheSameInEveryPicture) {
    const auto figures = demo::HumanAnimations("HumanPics.GD");
    const auto portraits = demo::PortraitAnimations("PortraitPics.GD");
    const kt::Picture head = demo::RoleHead(2).ToPicture();
    kt::BmpBagDesc bag;
    demo::AddSystemMenuPictures(bag, std::vector<std::string>(19, "x"), demo::ArtFonts());
    const kt::Picture* bigHead = BagPicture(bag, "menu\\RolePic\\bhead_2.bmp");
    ASSERT_NE(bigHead, nullptr);

    // Points inside the hair and inside the dress of each picture.
    struct Spot {
        const char* picture;
        const kt::Picture& pic;
        int hairX, hairY, clothX, clothY;  // clothX < 0: the picture shows no dress
    };
    const Spot spots[] = {
        {"map figure facing down", FirstFrame(figures, "MaidStand1"), 16, 6, 12, 35},
        {"dialogue portrait", FirstFrame(portraits, "Lina"), 60, 22, 30, 112},
        {"panel head", head, 32, 8, -1, -1},
        {"status head", *bigHead, 40, 14, 20, 76},
    };
    const kt::Rgb hair = spots[0].pic.At(spots[0].hairX, spots[0].hairY);
    const kt::Rgb cloth = spots[0].pic.At(spots[0].clothX, spots[0].clothY);
    for (const Spot& s : spots) {
        EXPECT_EQ(Str(s.pic.At(s.hairX, s.hairY)), Str(hair)) << s.picture << ": the hair";
        if (s.clothX >= 0) EXPECT_EQ(Str(s.pic.At(s.clothX, s.clothY)), Str(cloth)) << s.picture << ": the dress";
    }
}

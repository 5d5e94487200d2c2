// One look for one character: the demo's pictures of 苏月 (the map figure, the dialogue
// portrait, the head on the menus' and the battle's panels, the status page's head) show the
// same hair and the same dress; every speaker speaks with a portrait of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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
        if (s.clothX >= 0) {
            EXPECT_EQ(Str(s.pic.At(s.clothX, s.clothY)), Str(cloth)) << s.picture << ": the dress";
        }
    }
}

namespace {

// Every speaker of a page with a portrait in the story's scripts (UTF-8), with the portraits
// named.
std::map<std::string, std::set<std::string>> PortraitsBySpeaker() {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& e : std::filesystem::directory_iterator(KEL_DEMO_TEXT_DIR)) {
        if (e.path().extension() != ".scr") continue;
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            const size_t open = line.find("DIALOG(");
            const size_t comma = line.find(',', open);
            if (open == std::string::npos || comma == std::string::npos) continue;
            const std::string speaker = line.substr(open + 7, comma - open - 7);
            for (size_t tag = line.find("/P<", comma); tag != std::string::npos; tag = line.find("/P<", tag + 3)) {
                const size_t semi = line.find(';', tag), close = line.find('>', tag);
                const size_t nameAt = semi != std::string::npos && semi < close ? semi + 1 : tag + 3;
                out[speaker].insert(line.substr(nameAt, close - nameAt));
            }
        }
    }
    return out;
}

}  // namespace

// Nobody speaks with another's face: each portrait the story's pages name belongs to one
// speaker and is a picture of its own. The harbour's cook (厨娘) has her figure's hair and
// dress.
TEST(DemoLooks, EverySpeakerHasAPortraitOfTheirOwn) {
    const auto portraits = demo::PortraitAnimations("PortraitPics.GD");
    std::map<std::string, std::string> owner;
    for (const auto& [speaker, names] : PortraitsBySpeaker())
        for (const std::string& name : names) {
            EXPECT_TRUE(owner.emplace(name, speaker).second)
                << "the portrait " << name << " for two speakers (one of them " << speaker << ")";
            FirstFrame(portraits, name);
        }
    EXPECT_GE(owner.size(), 6u) << "the story's portraits";
    for (size_t i = 0; i < portraits.size(); ++i)
        for (size_t j = i + 1; j < portraits.size(); ++j)
            EXPECT_FALSE(portraits[i].frames.at(0).picture.pixels == portraits[j].frames.at(0).picture.pixels)
                << portraits[i].name << " and " << portraits[j].name << " are one picture";

    // The scripts' text is UTF-8.
    const auto cook = PortraitsBySpeaker()[reinterpret_cast<const char*>(u8"厨　娘")];
    ASSERT_EQ(cook.size(), 1u) << "the cook's portraits";
    const kt::Picture& face = FirstFrame(portraits, *cook.begin());
    const auto figures = demo::HumanAnimations("HumanPics.GD");
    const kt::Picture& figure = FirstFrame(figures, "GirlStand1");
    EXPECT_EQ(Str(face.At(43, 47)), Str(figure.At(16, 6))) << "the hair";
    EXPECT_EQ(Str(face.At(30, 112)), Str(figure.At(12, 35))) << "the dress";
}

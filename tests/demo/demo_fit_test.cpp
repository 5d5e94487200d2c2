// The demo's pictures where the game puts them: the ruins' chest on the floor's own shading,
// shut and open; the village's save stone on the grass's; every portrait inside its frame; every speaker's name on its plate, clear of
// the plate's edge, one character apart from the next and readable, beside a portrait on
// either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo/demo_display_fixture.h"
#include "draw/ddapi.h"
#include "gen/art.h"
#include "gen/story_art.h"
#include "gen/world_art.h"
#include "platform/headless.h"
#include "world/dialog.h"

namespace {

namespace hl = plat::headless;

std::vector<std::string> MapRows(const std::string& file) {
    std::ifstream in(std::string(KEL_DEMO_TEXT_DIR) + "/" + file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("row=", 0) == 0) rows.push_back(line.substr(4));
    return rows;
}

const kt::AnimationDesc& Named(const std::vector<kt::AnimationDesc>& anis, const std::string& name) {
    for (const kt::AnimationDesc& a : anis)
        if (a.name == name) return a;
    ADD_FAILURE() << "no animation " << name;
    static const kt::AnimationDesc none;
    return none;
}

// Pixels of a cell around the chest: its top and bottom rows, its left and right columns.
bool AroundTheChest(int x, int y) { return y == 0 || y == 15 || x == 0 || x == 15; }

}  // namespace

TEST(DemoFit, TheRuinsChestStandsOnTheFloorsOwnShadingShutAndOpen) {
    std::vector<std::string> rows = MapRows("Ruins.map.desc");
    int cx = -1, cy = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        if (const auto x = rows[y].find('C'); x != std::string::npos) cx = static_cast<int>(x), cy = y;
    ASSERT_GE(cx, 0) << "no chest in the ruins";
    const kt::Picture withChest = demo::RuinsBackground(rows).ToPicture();
    rows[cy][cx] = '.';
    const kt::Picture floor = demo::RuinsBackground(rows).ToPicture();
    // Shut, in the background: the cell around the chest is the floor it stands on.
    int chest = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool same = withChest.At(cx * 16 + x, cy * 16 + y) == floor.At(cx * 16 + x, cy * 16 + y);
            if (AroundTheChest(x, y)) {
                EXPECT_TRUE(same) << "shut chest's cell at " << x << "," << y;
            }
            chest += !same;
        }
    EXPECT_GT(chest, 12 * 10) << "the chest itself";
    // Open, over it: the same pixels of its frame are the colour key, so the floor shows there.
    const std::vector<kt::AnimationDesc> story = demo::StoryAnimations("StoryPics.GD");
    const kt::AnimationDesc& open = Named(story, "ChestOpen");
    ASSERT_EQ(open.frames.size(), 1u);
    const kt::AniFrame& f = open.frames[0];
    ASSERT_EQ(f.hotX, 0);
    ASSERT_EQ(f.hotY, 0);
    ASSERT_EQ(f.picture.width, 16);
    ASSERT_EQ(f.picture.height, 16);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool key = f.picture.At(x, y) == open.colorKey;
            if (AroundTheChest(x, y)) {
                EXPECT_TRUE(key) << "open chest at " << x << "," << y;
            }
            opaque += !key;
        }
    EXPECT_GT(opaque, 12 * 12) << "the open chest itself";
}

// The box puts a portrait's foot (its hot spot) 65 pixels left of the box and 110 below its
// top on the left, 60 beyond the box's right edge on the right, on a frame that reaches 120
// pixels beyond the box and is as high as the box (130). The frame's inner gold line lies 9
// pixels inside its outer end and 8 below its top; the name plate (110 x 26) stands 10
// pixels inside the frame's outer end and bottom. So every pixel of a portrait lies, from its
// foot, from 46 left (left frame: 55 - 9) to 50 right (right frame: 60 - 9 - 1) and from 101
// above (110 - 8 - 1); from 16 above the foot down, where the plate covers it, within the
// plate on either side: from 45 left (the left plate's left end, 55 - 10) to 49 right (the
// right plate's right end, 60 - 10 - 1), and at most 9 below the foot.
TEST(DemoFit, EveryPortraitStaysInsideItsFrame) {
    const std::vector<kt::AnimationDesc> portraits = demo::PortraitAnimations("RolePic.GD");
    ASSERT_FALSE(portraits.empty());
    for (const kt::AnimationDesc& a : portraits) {
        ASSERT_FALSE(a.frames.empty()) << a.name;
        for (size_t i = 0; i < a.frames.size(); ++i) {
            const kt::AniFrame& f = a.frames[i];
            int left = 1 << 20, right = -(1 << 20), top = 1 << 20, bottom = -(1 << 20);
            int plateLeft = 1 << 20, plateRight = -(1 << 20);
            for (int y = 0; y < f.picture.height; ++y)
                for (int x = 0; x < f.picture.width; ++x) {
                    if (f.picture.At(x, y) == a.colorKey) continue;
                    left = std::min(left, x - f.hotX);
                    right = std::max(right, x - f.hotX);
                    top = std::min(top, y - f.hotY);
                    bottom = std::max(bottom, y - f.hotY);
                    if (y - f.hotY >= -16) {
                        plateLeft = std::min(plateLeft, x - f.hotX);
                        plateRight = std::max(plateRight, x - f.hotX);
                    }
                }
            SCOPED_TRACE(a.name + " frame " + std::to_string(i));
            ASSERT_LE(left, right) << "an empty portrait";
            EXPECT_GE(left, -46);
            EXPECT_LE(right, 50);
            EXPECT_GE(top, -101);
            EXPECT_LE(bottom, 9) << "the portrait shows below its name plate";
            EXPECT_GE(plateLeft, -45) << "the portrait shows beside its name plate";
            EXPECT_LE(plateRight, 49) << "the portrait shows beside its name plate";
        }
    }
}

// The village's save stone stands on the grass's own shading: past the stone's round body
// (an ellipse from the cell's middle, 8 wide and 7 high either way, its centre 1 below the
// middle) its cell is the grass the cells around it show.
TEST(DemoFit, TheVillagesSaveStoneStandsOnTheGrassesOwnShading) {
    std::vector<std::string> rows = MapRows("Village.map.desc");
    int cx = -1, cy = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        if (const auto x = rows[y].find('r'); x != std::string::npos) cx = static_cast<int>(x), cy = y;
    ASSERT_GE(cx, 0) << "no save stone in the village";
    const kt::Picture withStone = demo::MapBackground(rows, 3).ToPicture();
    rows[cy][cx] = '.';
    const kt::Picture grass = demo::MapBackground(rows, 3).ToPicture();
    int stone = 0, around = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool same = withStone.At(cx * 16 + x, cy * 16 + y) == grass.At(cx * 16 + x, cy * 16 + y);
            const double ex = (x + 0.5 - 8) / 8, ey = (y + 0.5 - 9) / 7;
            if (ex * ex + ey * ey > 1.3) {
                EXPECT_TRUE(same) << "the stone's cell at " << x << "," << y;
                ++around;
            }
            stone += !same;
        }
    EXPECT_GT(around, 30) << "the cell's corners and top rows";
    EXPECT_GT(stone, 12 * 10) << "the stone itself";
}

namespace {

class DemoNamePlates : public demotest::DemoDisplayTest {
protected:
    // Every speaker of a page with a portrait in the story's scripts, with that portrait.
    static std::map<std::string, std::string> PortraitSpeakers() {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::directory_iterator("Script")) {
            std::ifstream in(e.path());
            for (std::string line; std::getline(in, line);) {
                const size_t open = line.find("DIALOG(");
                const size_t comma = line.find(',', open);
                const size_t tag = line.find("/P<", comma);
                if (open == std::string::npos || comma == std::string::npos || tag != comma + 1) continue;
                const size_t semi = line.find(';', tag), close = line.find('>', tag);
                const size_t nameAt = semi != std::string::npos && semi < close ? semi + 1 : tag + 3;
                out[line.substr(open + 7, comma - open - 7)] = line.substr(nameAt, close - nameAt);
            }
        }
        return out;
    }

    // The back buffer, locked once.
    static std::vector<WORD> Back() {
        LPDIRECTDRAWSURFACE7 back = DD_GetBackScreen();
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        std::vector<WORD> out(640 * 480);
        EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 480; ++y) {
            const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            std::copy(row, row + 640, out.begin() + y * 640);
        }
        back->Unlock(nullptr);
        return out;
    }

    // The box opened on the page and drawn once more over a black screen.
    static std::vector<WORD> Page(CDialog& box, const std::string& speaker, const std::string& text) {
        box.SetText(speaker.c_str(), text.c_str());
        for (int i = 0; i < 20 && box.GetState() == CDialog::OPENING; ++i) box.Run(0);
        EXPECT_EQ(box.GetState(), CDialog::SHOWING);
        EXPECT_EQ(box.GetMode(), CDialog::MODE_PORTRAIT) << text;
        DD_EraseBackScreen(0, nullptr);
        box.Run(0);
        return Back();
    }

    // Relative luminance of a 565 pixel and the contrast ratio of two (1 to 21).
    static double Luminance(WORD p) {
        auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin((p >> 11) / 31.0) + 0.7152 * lin(((p >> 5) & 63) / 63.0) + 0.0722 * lin((p & 31) / 31.0);
    }
    static double Contrast(WORD a, WORD b) {
        const double la = Luminance(a), lb = Luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
};

}  // namespace

TEST_F(DemoNamePlates, EverySpeakersNameStandsClearAndApartOnItsPlate) {
    const std::map<std::string, std::string> speakers = PortraitSpeakers();
    ASSERT_GE(speakers.size(), 6u) << "the story's speakers with portraits";
    CDialog box;
    box.Init();
    ASSERT_EQ(box.SetPortraitPack("RoleSpeani.GD"), 1);
    for (const auto& [speaker, portrait] : speakers) {
        for (const char side : {'L', 'R'}) {
            const std::string text = std::string("/P<") + side + ";" + portrait + ">好";
            SCOPED_TRACE(speaker + " " + text);
            const std::vector<WORD> named = Page(box, speaker, text);
            const POINT at = box.GetPosition();
            const int w = box.GetCurrentSize().cx;
            // The plate: 10 pixels inside the frame's outer end (120 beyond the box) and 10
            // above its bottom (the box's 130).
            const RECT plate = side == 'L' ? RECT{at.x - 120 + 10, at.y + 130 - 10 - 26, at.x - 120 + 10 + 110, at.y + 130 - 10}
                                           : RECT{at.x + w + 120 - 10 - 110, at.y + 130 - 10 - 26, at.x + w + 120 - 10, at.y + 130 - 10};
            // The name's colour and its characters (cells that are not blank).
            const WORD ink = static_cast<WORD>(DDColorMatch(DD_GetBackScreen(), box.GetSpeakerCell(0).crColor));
            int characters = 0;
            for (int i = 0; i < box.GetSpeakerLength(); ++i) {
                const std::string cell = box.GetSpeakerCell(i).szText;
                characters += cell != "　" && cell != "  " && !cell.empty();
            }
            const std::vector<WORD> unnamed = Page(box, "", text);
            // The name: what the speaker adds near the plate. Inside the plate's edge and a
            // pixel of room (2 pixels in), in one run of columns per character, each on
            // pixels of the plate that it stands out from (a contrast of 7 to 1 at least, as
            // small text wants).
            std::set<int> columns;
            int pixels = 0, outside = 0, faint = 0;
            for (int y = std::max<LONG>(plate.top - 12, 0); y < std::min<LONG>(plate.bottom + 12, 480); ++y)
                for (int x = std::max<LONG>(plate.left - 12, 0); x < std::min<LONG>(plate.right + 12, 640); ++x) {
                    if (named[y * 640 + x] == unnamed[y * 640 + x]) continue;
                    ++pixels;
                    columns.insert(x);
                    outside += x < plate.left + 2 || x >= plate.right - 2 || y < plate.top + 2 || y >= plate.bottom - 2;
                    faint += Contrast(ink, unnamed[y * 640 + x]) < 7;
                }
            ASSERT_GT(pixels, 0) << "no name on the plate";
            EXPECT_EQ(outside, 0) << "the name reaches the plate's edge";
            EXPECT_EQ(faint, 0) << "the name's colour is hard to read on the plate";
            int runs = 0;
            for (auto c = columns.begin(); c != columns.end(); ++c) runs += c == columns.begin() || *c != *std::prev(c) + 1;
            EXPECT_EQ(runs, characters) << "the characters touch or overlap";
        }
    }
    hl::ClearMessageBoxes();
}

// Beside a portrait the box and the portrait's frame read as one frame, on the left as on the
// right: from 22 pixels inside the frame's outer end to 22 inside the box's far end every
// column's top 14 rows and bottom 9 rows (the gold border, the inner line and the fill between
// them) are those of the box's middle column, so no border steps, stops or shows a corner at
// the seam, and the frame is as high as the box; the outer end's gold edge runs unbroken past
// the name plate, which stands inside the frame.
TEST_F(DemoNamePlates, TheBoxAndThePortraitsFrameAreOneFrameOnEitherSide) {
    CDialog box;
    box.Init();
    ASSERT_EQ(box.SetPortraitPack("RoleSpeani.GD"), 1);
    auto gold = [](WORD p) {
        const int r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
        return r >= 150 && g >= 120 && r > b + 60;
    };
    for (const char side : {'L', 'R'}) {
        SCOPED_TRACE(std::string("portrait side ") + side);
        const std::vector<WORD> back = Page(box, "村　长", std::string("/P<") + side + ";Elder>好");
        auto px = [&back](int x, int y) { return back[static_cast<size_t>(y) * 640 + x]; };
        const POINT at = box.GetPosition();
        const SIZE size = box.GetCurrentSize();
        ASSERT_EQ(size.cy, 130);
        // The box and its frame, 120 pixels beyond it on the portrait's side.
        const int left = side == 'L' ? at.x - 120 : at.x, right = side == 'L' ? at.x + size.cx : at.x + size.cx + 120;
        ASSERT_GE(left, 0);
        ASSERT_LE(right, 640);
        const int middle = at.x + size.cx / 2;
        std::vector<int> rows;
        for (int y = 0; y < 14; ++y) rows.push_back(y);
        for (int y = 130 - 9; y < 130; ++y) rows.push_back(y);
        int stepped = 0, firstStep = -1;
        for (int x = left + 22; x < right - 22; ++x)
            for (int y : rows)
                if (px(x, at.y + y) != px(middle, at.y + y)) {
                    if (stepped++ == 0) firstStep = x;
                    break;
                }
        EXPECT_EQ(stepped, 0) << "columns whose borders differ from the box's middle, the first at x " << firstStep
                              << " (the frame from " << left << " to " << right << ")";
        // The outer end's gold edge: its columns, gold at the box's middle row, stay gold from
        // row 20 to row 110.
        const int outer0 = side == 'L' ? left : right - 10;
        int edge = 0, broken = 0;
        for (int x = outer0; x < outer0 + 10; ++x) {
            if (!gold(px(x, at.y + 65))) continue;
            ++edge;
            for (int y = 20; y < 110; ++y) broken += !gold(px(x, at.y + y));
        }
        EXPECT_GT(edge, 0) << "no gold edge at the frame's outer end";
        EXPECT_EQ(broken, 0) << "pixels of the outer end's gold edge covered";
    }
    hl::ClearMessageBoxes();
}

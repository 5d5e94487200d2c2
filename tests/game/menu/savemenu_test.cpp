// The save and load list: slot headers read at their offsets into row texts and figures,
// broken and odd slot files, and the figures following the cursor.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/picture.h"
#include "menu_fixture.h"
#include "core/bmpani.h"

using namespace menutest;

namespace {

// Checks the load list by writing slot files to disk, building a menu over them and reading back
// its texts, states, figures and pixels. Files have to be written before Build, because the slots
// are read while the menu is being set up. A test that changes them later flushes the path cache
// and calls ReadSlots on the same menu. File numbers count from 1 and menu slots from 0, so
// SaveFile2 is slot 1.
class SaveMenuTest : public MenuTest {
protected:
    // A save menu of its own; the manager only provides the fonts and the picture pack.
    void Build() {
        menu = std::make_unique<CSaveMenu>();
        menu->Init(SAVE_MODE_LOAD);
        plat::headless::ClearDebugOutput();
    }

    void TearDown() override {
        // The menu uses the manager's fonts and pictures, so it goes before the base fixture is
        // torn down.
        menu.reset();
        MenuTest::TearDown();
    }

    // Whether anything was written onto the row's picture where the texts go.
    bool RowHasText(int row) {
        // The texts are drawn into the row's own surface, so the pixels are the only evidence of
        // them. One pixel that differs from the plain row colour is enough.
        CUIList* line = menu->GetList()->GetLine(row);
        const WORD plain = kt::ToPixel565(kRowNormal);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        LPDIRECTDRAWSURFACE7 s = line->GetSurface()->GetSurface();
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        bool found = false;
        for (int y = 15; y < 110 && !found; ++y) {
            // lPitch counts bytes, so the line's address is worked out on a BYTE pointer before
            // the cast to 16-bit pixels.
            const WORD* px = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + y * d.lPitch);
            for (int x = 285; x < 600 && !found; ++x) found = px[x] != plain;
        }
        // Both loops end through the found flag instead of returning early, so the surface is
        // unlocked on either outcome.
        s->Unlock(nullptr);
        return found;
    }

    // Counts pictures, not members: each loaded member has two, so two members give 4.
    int Figures(int slot) {
        int n = 0;
        for (int k = 0; k < SAVE_FIGURES; ++k)
            n += (menu->GetFigure(slot, k, 0) != nullptr) + (menu->GetFigure(slot, k, 1) != nullptr);
        return n;
    }

    std::unique_ptr<CSaveMenu> menu;
};

}  // namespace

TEST_F(SaveMenuTest, SlotHeadersFromTheirOffsets) {
    static constexpr const char* kDamaged = "存档已损坏，无法读取";
    struct Case {
        const char* what;
        SlotContents file;
        bool shown;
        // Pictures as counted by Figures, two for each member shown.
        int figures;
        const char* place;
    };
    SlotContents banner;
    banner.banner = "《Kelvarin一》存盘文件";
    SlotContents version;
    version.version = 2000;
    // Five members still give only 8 pictures, so the list shows the first four at most.
    SlotContents five;
    five.members = 5;
    SlotContents noMap;
    noMap.mapFile = "Map\\Gone.map";
    // The header promises three members but only one record follows: the slot stays good and shows
    // that one, 2 pictures.
    SlotContents truncated;
    truncated.members = 3;
    truncated.written = 1;
    SlotContents negative;
    negative.members = -3;
    negative.written = 0;
    // Names that leave the data folder, each naming a real file: the map of this very
    // folder reached from outside, or a file beside it.
    const std::string here = std::filesystem::current_path().filename().string();
    // Because these names lead to real files, a refusal must come from the form of the name. A map
    // that is merely missing leaves the slot good with a bare place label, as the "missing map"
    // case shows.
    const std::string absolute = (std::filesystem::current_path() / "Map" / "Town.map").string();
    SlotContents climbs;
    climbs.mapFile = "..\\" + here + "\\Map\\Town.map";
    // The first ".." only cancels "Map"; the second one leaves the data folder. Looking at the
    // start of the name alone would not catch this.
    SlotContents climbsInside;
    climbsInside.mapFile = "Map\\..\\..\\" + here + "\\Map\\Town.map";
    SlotContents rooted;
    rooted.mapFile = absolute;
    // Swaps the leading character for a backslash: /a/Map/Town.map becomes \a/Map/Town.map.
    SlotContents backslashRooted;
    backslashRooted.mapFile = "\\" + absolute.substr(1);
    SlotContents drive;
    drive.mapFile = "C:Map\\Town.map";
    SlotContents packClimbs;
    packClimbs.pack = "..\\" + here + "\\Figures.GD";
    const Case cases[] = {
        {"valid", SlotContents{}, true, 4, "存盘地点：青石镇"},
        {"map name climbing out", climbs, false, 0, kDamaged},
        {"map name climbing out from a folder", climbsInside, false, 0, kDamaged},
        {"absolute map name", rooted, false, 0, kDamaged},
        {"map name from the root", backslashRooted, false, 0, kDamaged},
        {"map name with a drive letter", drive, false, 0, kDamaged},
        {"animation pack climbing out", packClimbs, false, 0, kDamaged},
        {"bad banner", banner, false, 0, kDamaged},
        {"version 2000", version, false, 0, kDamaged},
        {"five members", five, true, 8, "存盘地点：青石镇"},
        {"missing map", noMap, true, 4, "存盘地点："},
        {"members cut short", truncated, true, 2, "存盘地点：青石镇"},
        {"negative member count", negative, true, 0, "存盘地点：青石镇"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A slot that is there but refused says so on its row, with no money or date.
        const bool damaged = std::string(c.place) == kDamaged;
        // Removes the previous case's file, so that slot 1 is the only one in use.
        std::filesystem::remove_all("Save");
        WriteSlot(2, c.file);
        // The files changed on disk, so cached path lookups are dropped before the menu reads
        // them.
        plat::FlushPathCache();
        Build();
        EXPECT_EQ(menu->GetList()->GetCount(), 4);
        // The line text is a single space even for a good slot, which is why RowHasText looks at
        // pixels.
        EXPECT_STREQ(menu->GetList()->GetLineText(1), " ");
        EXPECT_EQ(RowHasText(1), c.shown || damaged);
        EXPECT_EQ(menu->GetSlotState(1), damaged ? SAVE_SLOT_DAMAGED : SAVE_SLOT_GOOD);
        EXPECT_EQ(menu->GetSlotState(0), SAVE_SLOT_EMPTY);
        EXPECT_FALSE(RowHasText(0));
        EXPECT_EQ(Figures(1), c.figures);
        EXPECT_EQ(Figures(0), 0);
        EXPECT_STREQ(menu->GetSlotText(1, 0), c.place);
        EXPECT_STREQ(menu->GetSlotText(1, 1), c.shown ? "剩余钱数：350" : "");
        EXPECT_STREQ(menu->GetSlotText(1, 2), c.shown ? "2002 / 2 / 3　9 : 05" : "");
        // SlotExists takes the file number and asks only for presence: a damaged file still
        // counts.
        EXPECT_EQ(CSaveMenu::SlotExists(2), 1);
        EXPECT_EQ(CSaveMenu::SlotExists(1), 0);
        menu.reset();
    }
}

TEST_F(SaveMenuTest, AReadAgainFreesOldFiguresAndCleansEmptiedRows) {
    WriteSlot(1, SlotContents{});
    WriteSlot(3, SlotContents{});
    Build();
    EXPECT_EQ(Figures(0), 4);
    EXPECT_EQ(Figures(2), 4);
    EXPECT_TRUE(RowHasText(0));

    std::filesystem::remove("Save/SaveFile1");
    SlotContents later;
    later.members = 1;
    // Element 5 is the minute: the time shown changes from 9 : 05 to 9 : 42.
    later.time[5] = 42;
    WriteSlot(3, later);
    plat::FlushPathCache();
    menu->ReadSlots();
    EXPECT_EQ(Figures(0), 0);
    EXPECT_FALSE(RowHasText(0)) << "the row of a slot now empty is clean again";
    // One member is left of two, so the count falls from 4 to 2 and no old picture remains.
    EXPECT_EQ(Figures(2), 2);
    EXPECT_STREQ(menu->GetSlotText(2, 2), "2002 / 2 / 3　9 : 42");
    EXPECT_STREQ(menu->GetSlotText(0, 0), "");
}

TEST_F(SaveMenuTest, FiguresFollowTheCursorOnceTheListIsOpen) {
    WriteSlot(1, SlotContents{});
    WriteSlot(2, SlotContents{});
    Build();
    CBasicList* list = menu->GetList();
    list->HighlightCursor();
    list->Open();
    const WORD stand = kt::ToPixel565(kStandColour), walk = kt::ToPixel565(kWalkColour);
    // Samples a point 5 pixels inside a figure's corner: slot 1, member 1 is read at (125, 213).
    auto figureAt = [&](int slot, int member) { return BackPixel(60 + 60 * member + 5, 90 + 118 * slot + 5); };

    EXPECT_NE(figureAt(0, 0), walk);
    menu->Draw();  // the list shows at once, the figures with it
    EXPECT_EQ(figureAt(0, 0), walk);
    // The whole party of the slot under the cursor walks, not just its first member.
    EXPECT_EQ(figureAt(0, 1), walk);
    EXPECT_EQ(figureAt(1, 0), stand);
    EXPECT_NE(figureAt(0, 2), stand) << "no third member";

    list->CursorDown();
    menu->Draw();
    EXPECT_EQ(figureAt(0, 0), stand);
    EXPECT_EQ(figureAt(1, 0), walk);
    Pump();
}

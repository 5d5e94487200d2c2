// The story played through the whole game on the demo data set: New Game, a walk to the
// village elder, his conversation in dialogue boxes that grow open, type their text in
// colour (one body colour a page) and page on Space, the hero's answer at the notice board,
// the elder walking over while the script waits, and what the scripts give. Runs on the headless host; a driver
// holds the arrow keys frame by frame as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_fixture.h"
#include "draw/ddapi.h"
#include "platform/ddraw_test.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "app/gamemain.h"
#include "core/gamestate.h"
#include "support/demo_run.h"
#include "support/map_walk.h"
#include "support/pack_picture.h"
#include "support/timeline.h"
#include "world/gamemission.h"
#include "world/human.h"
#include "world/scene.h"
#include "world/scriptengine.h"

namespace fs = std::filesystem;
namespace hl = plat::headless;
using testsupport::Timeline;
using testsupport::To565;

namespace {

uint16_t FrontPixel(int x, int y) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (x < 0 || y < 0 || x >= 640 || y >= 480 || !DD_LockFrontScreen(&desc)) return 0;
    const uint16_t v = reinterpret_cast<const uint16_t*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
    DD_UnlockFrontScreen();
    return v;
}

int Flag(const char* name) {
    for (const SCRIPT_FLAG& f : g_ScriptFlags)
        if (std::string(f.szName) == name) return f.nValue;
    return -9999;
}

// What one dialogue box did, as seen from the frames it was drawn in.
struct BoxSeen {
    std::vector<int> openWidths, closeWidths;
    int defaultStart = -1, defaultEnd = 0;  // pixels of the text's first colour
    int redStart = -1, redEnd = 0;          // pixels of the /C colour
    bool portrait = false, plate = false;
    bool offScreen = false;  // a page with a portrait ran past the screen's edges
    int perRow = 0;
    int y = -1;
    bool yAsLeaderRow = true;
    int pages = 0;
    int rowSkip = -1;  // the revealed cell after a Space in the middle of the first row
    int whiteMost = 0;  // white text pixels in a frame: none, the body keeps its colour
    int afterDigits = 0;  // pixels from a lone digit's half cell to the next cell
};

using StoryRun = testsupport::DemoCopyRun;

TEST_F(StoryRun, TheElderAsksAndTheHeroAnswersAtTheBoard) {
    enum Phase { START, TO_ELDER, ELDER_TALK, TO_BOARD, BOARD_TALK, DONE };
    Phase phase = START;
    testsupport::Keys keys;
    int stage = 0;  // of a walk: 0 walking, 1 turning
    uint64_t phaseAt = 0, spaceAt = 0;
    auto next = [&](Phase p) {
        phase = p;
        phaseAt = hl::Now();
        stage = 0;
    };
    // Walks the leader onto the cell, turns it up and presses Space; true once pressed.
    auto walkAndTalk = [&](POINT cell) {
        CHuman* leader = g_pScene->GetRole(0);
        if (stage == 0) {
            if (testsupport::WalkLeaderTo(keys, cell)) stage = 1;
            return false;
        }
        if (leader->GetDirection() != 3) {
            keys.Hold(VK_UP);  // the cell above is taken or too high: the leader only turns
            return false;
        }
        keys.Hold(0);
        hl::PressKey(VK_SPACE);
        spaceAt = hl::Now();
        return true;
    };

    std::vector<BoxSeen> boxes;
    bool boxWasVisible = false;
    int lastWidth = -1, lastPage = -1;
    bool skippedMidRow = false;
    uint64_t rowSkipAt = 0;
    int moneyBefore = 0, swordsBefore = 0, moneyAfter = 0, swordsAfter = 0, mission = -1, focusAfter = 0;
    int answer2Seen = 0;
    bool waitedDuringWalk = false, focusOffDuringWalk = false, spriteFollowed = true;
    std::vector<POINT> elderCells;
    const uint16_t defaultColour = To565(216, 175, 83), redColour = To565(255, 96, 64), whiteColour = To565(255, 255, 255);
    const uint16_t plateColour = testsupport::LoadPackPicture("Programm.GD", "Pictures\\Programm\\LeftL.bmp").At(100, 4);
    const uint16_t skinColour = To565(236, 200, 170);

    // Watches the box every tick and presses Space on it as a player would.
    auto watchBox = [&](uint64_t now) {
        CDialog& box = g_pScene->GetDialog();
        if (!box.IsVisible()) {
            boxWasVisible = false;
            return;
        }
        if (!boxWasVisible) {
            boxes.emplace_back();
            lastWidth = -1;
            lastPage = -1;
        }
        boxWasVisible = true;
        BoxSeen& b = boxes.back();
        const SIZE size = box.GetCurrentSize();
        const POINT at = box.GetPosition();
        if (box.GetState() == CDialog::OPENING && size.cx != lastWidth) b.openWidths.push_back(size.cx);
        if (box.GetState() == CDialog::CLOSING && size.cx != lastWidth) b.closeWidths.push_back(size.cx);
        lastWidth = size.cx;
        if (box.GetState() != CDialog::SHOWING) return;
        // Fully open: where the box stands follows the leader's row.
        b.y = at.y;
        const POINT cell = g_pScene->GetRoleCell(0);
        const bool lower = g_pScene->GetFocus() && cell.y * 16 - g_pScene->GetScrollOrigin().y >= 240;
        if (at.y != (lower ? 0 : 345)) b.yAsLeaderRow = false;
        const RECT text{std::max<LONG>(at.x, 0), at.y, std::min<LONG>(at.x + 620, 640), at.y + 130};
        const int def = testsupport::CountFront(text.left, text.top, text.right, text.bottom, defaultColour);
        const int red = testsupport::CountFront(text.left, text.top, text.right, text.bottom, redColour);
        // The rows of cells alone: the go-on marker beside a right portrait may hold white.
        const int rowsRight = at.x + 30 + box.GetCellsPerRow() * 18 + 10;
        b.whiteMost = std::max(b.whiteMost, testsupport::CountFront(std::max<LONG>(at.x, 0), at.y + 20,
                                                                    std::min(rowsRight, 640), at.y + 112, whiteColour));
        for (int i = 0; i + 1 < box.GetLength(); ++i)
            if (std::string(box.GetCell(i).szText) == "0 ") b.afterDigits = box.GetCell(i + 1).nBaseX - box.GetCell(i).nBaseX;
        if (b.defaultStart < 0) b.defaultStart = def;
        if (b.redStart < 0) b.redStart = red;
        if (box.GetPage() == 0) {
            b.defaultEnd = std::max(b.defaultEnd, def);
            b.redEnd = std::max(b.redEnd, red);
        }
        if (box.GetMode() == CDialog::MODE_PORTRAIT) {
            // The box and the portrait's frame (120 pixels beyond the box) on the screen.
            const int frameLeft = box.GetPortraitSide() == 0 ? at.x - 120 : at.x;
            const int frameRight = box.GetPortraitSide() == 0 ? at.x + size.cx : at.x + size.cx + 120;
            b.offScreen |= frameLeft < 0 || frameRight > 640;
            b.perRow = box.GetCellsPerRow();
            // The plate (110 x 26): 10 pixels inside the frame's outer end and its bottom (the
            // frame is as high as the box, 130).
            const bool leftSide = box.GetPortraitSide() == 0;
            const POINT plateAt = leftSide ? POINT{frameLeft + 10, at.y + 94} : POINT{frameRight - 120, at.y + 94};
            b.plate |= FrontPixel(plateAt.x + 100, plateAt.y + 4) == plateColour;
            // The face in the middle of the portrait, whose foot is 65 pixels left of the box.
            if (std::string(box.GetPortraitName()) == "Elder") b.portrait |= FrontPixel(at.x - 65, at.y + 65) == skinColour;
        }
        if (box.GetPage() != lastPage) {
            lastPage = box.GetPage();
            ++b.pages;
        }
        if (now < spaceAt + 150) return;
        // Once, on the first box: Space in the middle of its first row.
        if (!skippedMidRow && box.GetSubState() == CDialog::TYPING && box.GetRevealed() >= 4 && box.GetRevealed() < 20) {
            hl::PressKey(VK_SPACE);
            skippedMidRow = true;
            rowSkipAt = now;
            spaceAt = now;
            return;
        }
        if (skippedMidRow && rowSkipAt != 0 && now >= rowSkipAt + 60 && boxes.size() == 1 && b.rowSkip < 0) {
            b.rowSkip = box.GetRevealed();
            if (box.GetSubState() != CDialog::TYPING) b.rowSkip = 1000;
        }
        if (box.GetSubState() == CDialog::PAGE_COMPLETE) {
            hl::PressKey(VK_SPACE);
            spaceAt = now;
        }
    };

    Timeline t;
    t.At(1500, [] { hl::PressKey(VK_ESCAPE); });
    t.At(3000, [] { hl::PressKey(VK_RETURN); });  // New Game
    t.Every(10, [&] {
        const uint64_t now = hl::Now();
        if (g_pScene == nullptr || g_GameState->GetState() != CGameState::SCENE) return;
        CScene& scene = *g_pScene;
        if (Flag("Answer") == 2) ++answer2Seen;
        const int elderSlot = 10;
        switch (phase) {
            case START:
                if (scene.GetScript().IsRunning() || scene.GetSwitch().IsRunning() ||
                    std::string(scene.GetMap().szMapFile) != "Map\\Village.map")
                    return;
                // The villagers stay where they are, off the walks.
                scene.StopAllWanderers();
                next(TO_ELDER);
                break;
            case TO_ELDER:
                if (walkAndTalk(POINT{31, 17})) next(ELDER_TALK);
                break;
            case ELDER_TALK:
                watchBox(now);
                if (now > phaseAt + 500 && !scene.GetScript().IsRunning()) {
                    scene.StopAllWanderers();
                    moneyBefore = scene.GetParty().GetMoney();
                    swordsBefore = scene.GetParty().CountItem(10001);
                    next(TO_BOARD);
                }
                break;
            case TO_BOARD:
                if (walkAndTalk(POINT{18, 21})) next(BOARD_TALK);
                break;
            case BOARD_TALK: {
                watchBox(now);
                const POINT e = scene.GetRoleCell(elderSlot);
                if (!scene.GetDialog().IsVisible() && Flag("Answer") == 1 && boxes.size() == 2) {
                    // The elder walks over while the script waits, with the camera let go.
                    if (elderCells.empty() || elderCells.back().x != e.x || elderCells.back().y != e.y) elderCells.push_back(e);
                    waitedDuringWalk |= scene.GetScript().IsWaiting();
                    focusOffDuringWalk |= scene.GetFocus() == 0;
                    CHuman* elder = scene.GetRole(elderSlot);
                    const RECT r = elder->GetLastDrawRect();
                    const int sx = e.x * 16 + 8 - scene.GetScrollOrigin().x;
                    if (r.right > r.left && (sx < r.left - 16 || sx > r.right + 16)) spriteFollowed = false;
                }
                if (now > phaseAt + 500 && !scene.GetScript().IsRunning()) {
                    moneyAfter = scene.GetParty().GetMoney();
                    swordsAfter = scene.GetParty().CountItem(10001);
                    if (MISSION_Struct* m = g_GameMission.Find(1)) mission = m->nState;
                    focusAfter = scene.GetFocus();
                    next(DONE);
                    PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0);
                }
                break;
            }
            default: break;
        }
    });
    t.At(150000, [] { PostMessage(DD_GetMainWindow(), WM_DESTROY, 0, 0); });
    t.Start();
    EXPECT_EQ(testsupport::RunGame(), 0);
    t.Stop();

    ASSERT_EQ(phase, DONE) << "stopped in phase " << phase;
    // The elder's two boxes, then the one at the board.
    ASSERT_EQ(boxes.size(), 3u);
    const BoxSeen& elder = boxes[0];
    // Beside his portrait the box is 520 wide, not the picture's 620.
    EXPECT_EQ(elder.openWidths, (std::vector<int>{120, 240, 360}));  // then 520, open
    EXPECT_EQ(elder.closeWidths, (std::vector<int>{400, 280, 160}));
    EXPECT_EQ(elder.perRow, 25);
    EXPECT_TRUE(elder.portrait) << "the elder's face beside the box";
    EXPECT_TRUE(elder.plate) << "the name plate under the portrait";
    EXPECT_EQ(elder.pages, 2);
    EXPECT_EQ(elder.y, 345);
    EXPECT_GT(elder.defaultEnd, 5 * std::max(elder.defaultStart, 1)) << "the text types out in its first colour";
    EXPECT_GT(elder.redEnd, elder.redStart) << "the /C words come in their colour";
    EXPECT_GE(elder.rowSkip, 24) << "Space completes the row";
    EXPECT_LE(elder.rowSkip, 26) << "but not the page";
    for (const BoxSeen& b : boxes) {
        EXPECT_TRUE(b.yAsLeaderRow);
        EXPECT_TRUE(b.plate);
        EXPECT_FALSE(b.offScreen) << "the box and the portrait's frame stay on the screen";
        EXPECT_EQ(b.closeWidths.size(), 3u);
    }
    EXPECT_EQ(boxes[1].pages, 1);
    // Each page in one body colour, the marked words in theirs: nothing turns white after a
    // marked word.
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].whiteMost, 0) << "box " << i;
    // The board's "和200文": the lone "0" takes half a cell, so 文 follows it without a gap.
    EXPECT_EQ(boxes[2].afterDigits, 9);

    // The answer: at the board, never at the well.
    EXPECT_EQ(Flag("ElderMet"), 1);
    EXPECT_EQ(Flag("Asked"), 1);
    EXPECT_EQ(Flag("BoardRead"), 1);
    EXPECT_EQ(Flag("Answer"), 1);
    EXPECT_EQ(answer2Seen, 0);
    // The elder walked cell by cell to the board while the script waited.
    EXPECT_TRUE(waitedDuringWalk);
    EXPECT_TRUE(focusOffDuringWalk);
    EXPECT_TRUE(spriteFollowed) << "his sprite stays with his cell";
    ASSERT_GE(elderCells.size(), 8u);
    for (size_t i = 1; i < elderCells.size(); ++i) {
        EXPECT_LE(std::abs(elderCells[i].x - elderCells[i - 1].x), 1) << i;
        EXPECT_LE(std::abs(elderCells[i].y - elderCells[i - 1].y), 1) << i;
    }
    EXPECT_EQ(elderCells.back().x, 18);  // behind the board, facing the hero across it
    EXPECT_EQ(elderCells.back().y, 19);
    // What the scripts gave: the mission, a sword and money; the camera follows again.
    EXPECT_EQ(mission, 0);
    EXPECT_EQ(swordsAfter, swordsBefore + 1);
    EXPECT_EQ(moneyAfter, moneyBefore + 200);
    EXPECT_EQ(focusAfter, 1);
}

}  // namespace

/*
 * Plays screen transitions from the old picture to the new one, one step per DrawFrame call. Begin
 * clears the shared effect state, copies the back buffer, which must still hold the old picture,
 * to g_SwitchSnapshot and runs the effect's init. Most steps then read the new picture from the
 * back buffer. The effects share global counters, tiles and work surfaces, so only one transition
 * runs at a time. Most of them write the front buffer themselves and keep g_bFlipEnable off until
 * Finish; RippleChange and ChaosFly do not clear it.
 */
#include "core/screenswitch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "draw/ddfade.h"
#include "draw/ddinternal.h"
#include "tools/zestring.h"

CDDSurface g_SwitchSnapshot;

namespace {

constexpr int kWidth = 640, kHeight = 480;

// ---------------------------------------------------------------- shared effect state

bool g_bRunning = false;
int g_nVar[8];                          // per-effect counters, cleared by Start
RECT g_rcZoom;                          // ZoomIn's growing rectangle
// CellRect uses the first 12 by 9 cells and ChaosFly the first 10 by 10; they can share the array
// because two effects never overlap.
CScreenSwitchCell g_Tiles[40][30];      // [column][row]
CRipple g_Ripple;
CDDSurface g_ChaosPicture;              // ChaosFly's new picture
CDDSurface g_ChaosWork;

// Helix's spiral.
struct {
    // The last column or row the spiral may still enter on each side, inclusive. Each bound moves
    // inward by one when the spiral turns at it.
    int right, bottom, left, top;
    int col, row;
    int dir;  // 0 right, 1 down, 2 left, 3 up
    bool revealed[5][5];
} g_Helix;

// g_Helix is not touched here; HelixInit clears it itself.
void ClearEffectState() {
    g_bRunning = false;
    std::memset(g_nVar, 0, sizeof g_nVar);
    g_rcZoom = RECT{0, 0, 0, 0};
    std::memset(static_cast<void*>(g_Tiles), 0, sizeof g_Tiles);
}

// A rectangle wholly off the screen collapses to no width or height, which Empty then reports:
// left 650 and right 714 both become 640.
RECT Clamp(RECT r) {
    r.left = std::clamp<LONG>(r.left, 0, kWidth);
    r.right = std::clamp<LONG>(r.right, 0, kWidth);
    r.top = std::clamp<LONG>(r.top, 0, kHeight);
    r.bottom = std::clamp<LONG>(r.bottom, 0, kHeight);
    return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Effects that put many pieces on the screen in one step compose them on a copy of the
// screen and show it once: every write to the front buffer is shown at once.
CDDSurface g_SwitchWork;

// The composition starts as the old picture, so whatever an effect has not yet revealed keeps
// showing it. The snapshot must therefore be taken before this call.
void BeginCompose() {
    if (!g_SwitchWork.IsCreated()) g_SwitchWork.Create(kWidth, kHeight, 0, DDSURF_SYSTEMMEMORY);
    g_SwitchWork.BltSurface(0, 0, g_SwitchSnapshot.GetSurface(), nullptr, 0);
}

void ShowCompose() {
    RECT all{0, 0, kWidth, kHeight};
    DD_BltSurface(DD_GetFrontScreen(), 0, 0, g_SwitchWork.GetSurface(), &all, 0);
}

// The back buffer's area onto the composed screen at its own place.
void BackToFront(const RECT& r) {
    // Empty areas do occur: ZigZag passes one for the full rows while row is 0, and one for the
    // current row while col is 0.
    if (!Empty(r)) g_SwitchWork.BltSurface(r.left, r.top, DD_GetBackScreen(), const_cast<RECT*>(&r), 0);
}

void SnapshotBack(CDDSurface& surface) { surface.BltSurface(0, 0, DD_GetBackScreen(), nullptr, 0); }

// Each step that returns false calls this first, so g_bFlipEnable is TRUE again whenever an effect
// ends, also after a failed lock.
void Finish() {
    g_bRunning = false;
    g_bFlipEnable = TRUE;
}

// The front buffer locked, with the game window's place on it (the front buffer of a
// windowed display is the desktop).
struct FrontLock {
    // The lock lasts as long as the object, so its scope decides when the front buffer is free
    // again. After a failed lock w and h stay 0.
    DDSURFACEDESC2 desc{};
    int x0 = 0, y0 = 0, w = 0, h = 0;
    bool ok = false;

    FrontLock() {
        desc.dwSize = sizeof desc;
        ok = DD_LockSurface(DD_GetFrontScreen(), &desc) != 0;
        if (!ok) return;
        if (DD_IsWindowMode()) {
            RECT rc = DD_ClientRectOnScreen();
            x0 = rc.left, y0 = rc.top;
        }
        // A window reaching past the right or bottom edge of the surface gets fewer columns or
        // rows: with a surface 1024 wide and x0 at 500, w is 524.
        w = std::clamp<int>(int(desc.dwWidth) - x0, 0, kWidth);
        h = std::clamp<int>(int(desc.dwHeight) - y0, 0, kHeight);
    }
    ~FrontLock() {
        if (ok) DD_UnlockSurface(DD_GetFrontScreen());
    }
    // lPitch counts bytes, so the row offset is added to a byte pointer; x0 counts 16-bit pixels
    // and is added after the cast.
    WORD* Row(int y) {
        return reinterpret_cast<WORD*>(static_cast<BYTE*>(desc.lpSurface) + long(y + y0) * desc.lPitch) + x0;
    }
};

// ---------------------------------------------------------------- ZigZag

bool ZigZagInit() {
    g_nVar[0] = 0;  // row
    g_nVar[1] = 0;  // column
    g_bFlipEnable = FALSE;
    BeginCompose();
    return true;
}

// Reveals the new picture in cells of 80 pixels, left to right and row by row. The counters
// advance after drawing, so the first step still shows the old picture alone; 6 rows of 8 cells
// take 48 steps.
bool ZigZagStep() {
    const int cell = 80, cols = 8, rows = 6;
    g_bRunning = true;
    int& row = g_nVar[0];
    int& col = g_nVar[1];
    // The finished rows go as one wide rectangle, then the cells already passed in the current row
    // as a second.
    BackToFront(RECT{0, 0, kWidth, row * cell});
    BackToFront(RECT{0, row * cell, col * cell, (row + 1) * cell});
    ShowCompose();
    if (++col >= cols) {
        ++row;
        col = 0;
    }
    if (row >= rows) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- ZoomIn

bool ZoomInInit() {
    g_bFlipEnable = FALSE;
    // Starts 40 by 10 pixels large, centred at (320, 230). Each step squeezes the whole back
    // buffer into the rectangle, so the new picture seems to approach.
    g_rcZoom = RECT{300, 225, 340, 235};
    return true;
}

bool ZoomInStep() {
    g_bRunning = true;
    if (!Empty(g_rcZoom))
        DD_BltSurfaceRect(DD_GetFrontScreen(), g_rcZoom, DD_GetBackScreen(), RECT{0, 0, kWidth, kHeight}, 0);
    g_rcZoom.left -= 20;
    g_rcZoom.right += 20;
    g_rcZoom.top -= 15;
    g_rcZoom.bottom += 15;
    // left starts at 300 and loses 20 a step, so it reaches 0 in the fifteenth step, which ends
    // the effect.
    if (g_rcZoom.left < 1) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- SinWave and LeftStreth

// Rows of the snapshot onto the front buffer, each front pixel (x, y) taking the snapshot's
// pixel (source(x, y), y); false when a lock fails.
template <class Source>
bool SnapshotToFront(int columns, Source source) {
    DDSURFACEDESC2 sd{};
    sd.dwSize = sizeof sd;
    if (!g_SwitchSnapshot.Lock(&sd)) return false;
    FrontLock front;
    if (!front.ok) {
        // FrontLock releases only its own surface, so the snapshot, locked first, has to be
        // unlocked by hand on this way out.
        g_SwitchSnapshot.Unlock();
        return false;
    }
    const int w = std::min(columns, front.w), h = std::min<int>(front.h, int(sd.dwHeight));
    for (int y = 0; y < h; ++y) {
        const WORD* s = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(sd.lpSurface) + long(y) * sd.lPitch);
        WORD* d = front.Row(y);
        // The source column is clamped to the snapshot's width, so a source function may return a
        // column outside it and gets the edge pixel.
        for (int x = 0; x < w; ++x) d[x] = s[std::clamp(source(x, y), 0, int(sd.dwWidth) - 1)];
    }
    // The front buffer stays locked a little longer, until front is destroyed at the return.
    g_SwitchSnapshot.Unlock();
    return true;
}

bool SinWaveInit() {
    g_bFlipEnable = FALSE;
    g_nVar[0] = 120;  // period
    g_nVar[1] = 80;   // amplitude
    return true;
}

bool SinWaveStep() {
    const int period = g_nVar[0], amplitude = g_nVar[1];
    int offset[kHeight];
    for (int y = 0; y < kHeight; ++y) {
        double s = std::sin((y % period) * (period / 6.2832)) * amplitude;
        // Negative values of the wave become 0, so those rows take the snapshot's leftmost pixel.
        offset[y] = std::clamp(static_cast<int>(s), 0, kWidth - 1);
    }
    // The source ignores x, so a whole row is filled with one colour, that of the snapshot's pixel
    // at offset[y].
    if (!SnapshotToFront(kWidth, [&](int, int y) { return offset[y]; })) {
        Finish();
        return false;
    }
    g_nVar[1] += 20;
    // The amplitude runs from 80 to 580 in steps of 20, which makes 26 drawn steps before it
    // reaches 600.
    if (g_nVar[1] >= 600) {
        Finish();
        return false;
    }
    return true;
}

bool LeftStrethInit() {
    g_bFlipEnable = FALSE;
    g_nVar[0] = 20;  // column
    return true;
}

bool LeftStrethStep() {
    const int column = g_nVar[0];
    // Each row's first column pixels all take the snapshot's pixel at column, smearing the old
    // picture to the left behind an edge that moves right. Pixels beyond the edge are not written.
    if (!SnapshotToFront(column, [&](int, int) { return column; })) {
        Finish();
        return false;
    }
    g_nVar[0] += 2;
    // The edge goes from 20 to 628 by twos, 305 steps in all.
    if (g_nVar[0] > 629) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- CellRect

constexpr int kCellCols = 12, kCellRows = 9, kCellSize = 53;

bool CellRectInit() {
    // Drawn once for the whole screen, so all cells open in the same way.
    const int kind = RandomRange(1, 4);
    for (int c = 0; c < kCellCols; ++c)
        for (int r = 0; r < kCellRows; ++r) {
            CScreenSwitchCell& t = g_Tiles[c][r];
            const RECT T{kCellSize * c, kCellSize * r, kCellSize * c + kCellSize, kCellSize * r + kCellSize};
            RECT start = T;
            switch (kind) {
                case 1: start.right = T.left + 1; break;                           // left column
                case 2: start.left = T.right - 1; break;                           // right column
                case 3: start.right = T.left + 1, start.bottom = T.top + 1; break;  // top-left pixel
                default: start.left = T.right - 1, start.top = T.bottom - 1; break;  // bottom-right pixel
            }
            t.SetRects(start, T);
            t.SetKind(kind);
            // Kinds 1 and 3 push the right and bottom edges outward by 2 pixels a step; kinds 2
            // and 4 pull the left and top edges back by 2. From 1 pixel to 53 takes 26 steps.
            t.SetSteps(kind == 1 || kind == 3 ? 2 : -2, kind == 1 || kind == 3 ? 2 : -2);
            t.bDoneX = t.bDoneY = 0;
        }
    BeginCompose();
    return true;
}

bool CellRectStep() {
    g_bRunning = true;
    g_bFlipEnable = FALSE;
    bool all = true;
    for (int c = 0; c < kCellCols; ++c)
        for (int r = 0; r < kCellRows; ++r) {
            CScreenSwitchCell& t = g_Tiles[c][r];
            RECT& cur = t.rcCurrent;
            const RECT& T = t.rcTarget;
            if (t.nKind == 1 || t.nKind == 3) {
                cur.right += t.nStepX;
                cur.bottom += t.nStepY;
                // The edge stops at the cell's border and marks its axis done. Kinds 1 and 2 start
                // at full height, so their vertical axis is done in the first step.
                if (cur.right >= T.right) cur.right = T.right, t.bDoneX = 1;
                if (cur.bottom >= T.bottom) cur.bottom = T.bottom, t.bDoneY = 1;
            } else {
                cur.left += t.nStepX;
                cur.top += t.nStepY;
                if (cur.left <= T.left) cur.left = T.left, t.bDoneX = 1;
                if (cur.top <= T.top) cur.top = T.top, t.bDoneY = 1;
            }
            BackToFront(cur);
            // The effect ends only when each cell is done on both axes; the full cells have then
            // already been composed and are shown below.
            all = all && t.bDoneX && t.bDoneY;
        }
    ShowCompose();
    if (all) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Helix

RECT HelixCell(int c, int r) { return RECT{128 * c, 96 * r, 128 * c + 128, 96 * r + 96}; }

bool HelixInit() {
    std::memset(&g_Helix, 0, sizeof g_Helix);
    g_Helix.right = 4;
    g_Helix.bottom = 4;
    g_Helix.left = 0;
    // Starts at 1, not 0, because the first run fills row 0: the run up column 0 must stop beneath
    // it.
    g_Helix.top = 1;
    BeginCompose();
    return true;
}

// Moves the spiral's current cell on to the next one, turning clockwise at each bound.
void HelixAdvance() {
    static const int dc[4] = {1, 0, -1, 0}, dr[4] = {0, 1, 0, -1};
    // Each pass either moves one cell or turns. Four turns without a move mean that every
    // direction is blocked, as at the centre (2, 2), and the cell stays where it is.
    for (int turns = 0; turns < 4; ++turns) {
        auto& h = g_Helix;
        bool atBound = (h.dir == 0 && h.col >= h.right) || (h.dir == 1 && h.row >= h.bottom) ||
                       (h.dir == 2 && h.col <= h.left) || (h.dir == 3 && h.row <= h.top);
        if (!atBound) {
            h.col += dc[h.dir];
            h.row += dr[h.dir];
            return;
        }
        // The line just walked is closed to later runs: after the top row right drops from 4 to 3,
        // because the run down now fills column 4.
        switch (h.dir) {
            case 0: --h.right; break;
            case 1: --h.bottom; break;
            case 2: ++h.left; break;
            default: ++h.top; break;
        }
        h.dir = (h.dir + 1) % 4;
    }
}

bool HelixStep() {
    g_bRunning = true;
    g_bFlipEnable = FALSE;
    auto& h = g_Helix;
    // Taken only in the first step, for cell (0, 0); later steps always leave the current cell
    // revealed.
    if (!h.revealed[h.col][h.row]) {
        h.revealed[h.col][h.row] = true;
        BackToFront(HelixCell(h.col, h.row));
        ShowCompose();
        return true;
    }
    int count = 0;
    for (auto& column : h.revealed)
        for (bool v : column) count += v ? 1 : 0;
    // Counted before this step reveals its cell. The 25th step shows the last cell and returns
    // true; the 26th finds all 25 revealed, draws them once more and ends.
    const bool allBefore = count == 25;
    if (!allBefore) {
        // The spiral passes over revealed cells to the next hidden one.
        for (int guard = 0; guard < 50 && h.revealed[h.col][h.row]; ++guard) HelixAdvance();
        h.revealed[h.col][h.row] = true;
    }
    // Redrawing the earlier cells too keeps them in step with a back buffer that may have changed
    // since.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
            if (h.revealed[c][r]) BackToFront(HelixCell(c, r));
    ShowCompose();
    if (allBefore) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Mosaic

constexpr int kDivisors[] = {2, 4, 5, 8, 10, 16, 20, 32, 40, 80};  // of both 640 and 480

bool MosaicInit() {
    g_nVar[0] = 60;  // blocks per side
    g_nVar[1] = 0;   // 0 coarsening, 1 refining
    g_nVar[2] = 0;   // block width
    g_nVar[3] = 0;   // block height
    return true;
}

bool MosaicStep() {
    int& n = g_nVar[0];
    int& phase = g_nVar[1];
    bool last = false;
    if (phase == 0) {
        // kDivisors ascends, so the loop ends on the largest divisor below n: 60 gives 40, then
        // 32, 20, 16, 10, 8, 5, 4 and 2.
        int next = kDivisors[0];
        for (int d : kDivisors)
            if (d < n) next = d;
        n = next;
        // The turning point. phase is read again below, so this same step already takes its
        // colours from the back buffer, the new picture.
        if (n < 3) phase = 1;
    } else {
        for (int d : kDivisors)
            if (d > n) {
                n = d;
                break;
            }
        if (n >= 60) last = true;
    }
    // Outside this range the previous block size stays: the final 80 keeps the 16 by 12 blocks of
    // 40.
    if (n >= 3 && n <= 59) {
        g_nVar[2] = kWidth / n;
        g_nVar[3] = kHeight / n;
    }
    const int bw = g_nVar[2], bh = g_nVar[3];
    g_bFlipEnable = FALSE;

    // Colours are read under the lock and filled after it, so the fill never meets a
    // buffer that is still locked.
    LPDIRECTDRAWSURFACE7 from = phase == 0 ? DD_GetFrontScreen() : DD_GetBackScreen();
    struct Block {
        RECT rc;
        WORD colour;
    };
    std::vector<Block> blocks;
    bool locked = false;
    if (from == DD_GetFrontScreen()) {
        // While coarsening, the source is the front buffer itself, so each step works on the
        // blocks left by the one before. The inner scope ends the lock before the fill.
        FrontLock front;
        locked = front.ok;
        for (int by = 0; locked && by < n && by * bh < front.h; ++by)
            for (int bx = 0; bx < n && bx * bw < front.w; ++bx)
                blocks.push_back({RECT{bx * bw, by * bh, std::min(bx * bw + bw, kWidth), std::min(by * bh + bh, kHeight)},
                                  front.Row(by * bh)[bx * bw]});
    } else {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        locked = DD_LockSurface(from, &d) != 0;
        for (int by = 0; locked && by < n && by * bh < int(d.dwHeight); ++by)
            for (int bx = 0; bx < n && bx * bw < int(d.dwWidth); ++bx) {
                // A block takes the colour of its top left pixel, not an average.
                const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(d.lpSurface) + long(by * bh) * d.lPitch);
                blocks.push_back({RECT{bx * bw, by * bh, std::min(bx * bw + bw, kWidth), std::min(by * bh + bh, kHeight)},
                                  row[bx * bw]});
            }
        if (locked) DD_UnlockSurface(from);
    }
    // A failed lock ends the transition at once instead of trying again, so g_bFlipEnable does not
    // stay off.
    if (!locked || bw <= 0 || bh <= 0) {
        Finish();
        return false;
    }
    // MosaicInit does not call BeginCompose, so the work surface may not exist yet.
    if (!g_SwitchWork.IsCreated()) g_SwitchWork.Create(kWidth, kHeight, 0, DDSURF_SYSTEMMEMORY);
    LPDIRECTDRAWSURFACE7 work = g_SwitchWork.GetSurface();
    for (const Block& b : blocks) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = b.colour;
        RECT rc = b.rc;
        HRESULT hr;
        if (work != nullptr)
            DD_CallWithRetry([&] { return work->Blt(&rc, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); }, &hr);
    }
    ShowCompose();
    if (last) {
        Finish();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- RippleChange

bool RippleChangeInit() {
    g_nVar[0] = 10;
    SnapshotBack(g_SwitchSnapshot);
    // The ripple works on the snapshot surface itself, which is why RippleChangeStep changes the
    // picture by refilling that surface.
    g_Ripple.Init(&g_SwitchSnapshot, 0);
    return true;
}

bool RippleChangeStep() {
    int& counter = g_nVar[0];
    ++counter;
    g_Ripple.SetParam(counter);
    // The change from old to new picture, in the middle of the ripple. The counter starts at 10
    // and is raised first, so the updates run from 11 to 120 and the step at 121 ends the effect.
    if (counter == 70) SnapshotBack(g_SwitchSnapshot);
    if (counter < 121) {
        g_Ripple.Update();
        return true;
    }
    SnapshotBack(g_SwitchSnapshot);
    Finish();
    return false;
}

// ---------------------------------------------------------------- ChaosFly

constexpr int kChaosTiles = 10, kTileW = 64, kTileH = 48;

bool ChaosFlyInit() {
    static const int kDir[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    std::memset(static_cast<void*>(g_Tiles), 0, sizeof g_Tiles);
    SnapshotBack(g_SwitchSnapshot);
    for (int c = 0; c < kChaosTiles; ++c)
        for (int r = 0; r < kChaosTiles; ++r) {
            CScreenSwitchCell& t = g_Tiles[c][r];
            // Gives -1, 0 or 1. Layer -1 shrinks before it flies and is drawn lowest, layer 0
            // flies at once, and layer 1 grows first and is drawn on top.
            t.nLayer = RandomRange(0, 2) - 1;
            t.nLayerCount = 0;
            t.bMoving = 0;
            const int d = RandomRange(0, 7);
            t.SetSteps(kDir[d][0], kDir[d][1]);
            RECT place{kTileW * c, kTileH * r, kTileW * c + kTileW, kTileH * r + kTileH};
            t.SetRects(place, place);
        }
    g_nVar[0] = 0;  // frame number
    return true;
}

void MoveTile(CScreenSwitchCell& t) { OffsetRect(&t.rcCurrent, t.nStepX, t.nStepY); }

// Draws the tile's area of the old picture onto the work surface; false when it is off
// the screen. A drawn tile speeds up.
bool DrawTile(CScreenSwitchCell& t) {
    RECT r = Clamp(t.rcCurrent);
    if (Empty(r)) return false;
    // Source and target are the same place, so a tile is a moving window onto the old picture; the
    // pixels do not travel with it.
    g_ChaosWork.BltSurface(r.left, r.top, g_SwitchSnapshot.GetSurface(), &r, 0);
    // The step grows away from zero and a zero part stays zero, so the tile speeds up without
    // changing direction.
    if (t.nStepX) t.nStepX += t.nStepX > 0 ? 1 : -1;
    if (t.nStepY) t.nStepY += t.nStepY > 0 ? 1 : -1;
    return true;
}

bool ChaosFlyStep() {
    // The new picture is fetched in the first step, not in the init, which still finds the old one
    // in the back buffer. It is copied only once because each step ends by writing its composed
    // frame over the back buffer.
    if (++g_nVar[0] == 1) {
        if (!g_ChaosPicture.IsCreated()) g_ChaosPicture.Create(kWidth, kHeight, 0, DDSURF_ANYMEMORY);
        SnapshotBack(g_ChaosPicture);
    }
    if (!g_ChaosWork.IsCreated()) g_ChaosWork.Create(kWidth, kHeight, 0, DDSURF_ANYMEMORY);
    g_ChaosWork.BltSurface(0, 0, g_ChaosPicture.GetSurface(), nullptr, 0);

    bool drawn = false;
    for (int c = 0; c < kChaosTiles; ++c)
        for (int r = 0; r < kChaosTiles; ++r) {
            CScreenSwitchCell& t = g_Tiles[c][r];
            if (!t.bMoving) {
                // The count moves by one a step towards twice the layer. Layer 1 thus grows for
                // two steps, from 64 by 48 to 72 by 56, and layer -1 shrinks to 56 by 40; layer 0
                // matches at once.
                if (t.nLayerCount == 2 * t.nLayer) {
                    t.bMoving = 1;
                } else {
                    const int grow = t.nLayer == 1 ? 2 : -2;
                    t.nLayerCount += t.nLayer == 1 ? 1 : -1;
                    t.rcCurrent.left -= grow;
                    t.rcCurrent.top -= grow;
                    t.rcCurrent.right += grow;
                    t.rcCurrent.bottom += grow;
                }
            }
            if (t.bMoving) {
                MoveTile(t);
                // DrawTile stands first on purpose: with drawn on the left, the short circuit
                // would skip every tile after the first one drawn.
                if (t.nLayer == -1) drawn = DrawTile(t) || drawn;
            }
        }
    // One pass per layer, so tiles of layer 1 cover those of layer 0, and both cover layer -1
    // drawn above.
    for (int layer = 0; layer <= 1; ++layer)
        for (int c = 0; c < kChaosTiles; ++c)
            for (int r = 0; r < kChaosTiles; ++r) {
                CScreenSwitchCell& t = g_Tiles[c][r];
                MoveTile(t);
                if (t.nLayer == layer) drawn = DrawTile(t) || drawn;
            }
    RECT all{0, 0, kWidth, kHeight};
    DD_BltSurface(DD_GetBackScreen(), 0, 0, g_ChaosWork.GetSurface(), &all, 0);
    // Each tile has a direction and gains speed while visible, so in the end all are off the
    // screen and only the new picture is left.
    if (!drawn) {
        g_ChaosWork.Release();
        g_ChaosPicture.Release();
        Finish();
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the switch

CScreenSwitch::CScreenSwitch() : m_nIndex(-1), m_bGamma(false), m_SavedRamp{}, m_Entries{} {
    if (!g_SwitchSnapshot.IsCreated()) g_SwitchSnapshot.Create(kWidth, kHeight, 0, DDSURF_SYSTEMMEMORY);
    g_bRunning = false;
    LPDIRECTDRAW7 dd = DD_GetDirectDraw();
    LPDIRECTDRAWSURFACE7 front = DD_GetFrontScreen();
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    IDirectDrawGammaControl* gamma = nullptr;
    if (dd != nullptr && front != nullptr && SUCCEEDED(dd->GetCaps(&caps, nullptr)) &&
        SUCCEEDED(front->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma)))) {
        // Both fades depend on this flag and do nothing without it. Only the success of GetCaps
        // counts; the caps themselves are not examined.
        m_bGamma = true;
        gamma->GetGammaRamp(0, &m_SavedRamp);
        gamma->Release();
        DD_FadeSaveGama();
    }
    // Slots fill in the order of these calls, and Start(int) takes the slot number: ZigZag is 0,
    // ZoomIn 1. Inserting an effect in between would shift the numbers after it.
    AddSwitch("ZigZag", ZigZagInit, ZigZagStep);
    AddSwitch("ZoomIn", ZoomInInit, ZoomInStep);
    AddSwitch("SinWave", SinWaveInit, SinWaveStep);
    AddSwitch("LeftStreth", LeftStrethInit, LeftStrethStep);
    AddSwitch("CellRect", CellRectInit, CellRectStep);
    AddSwitch("Helix", HelixInit, HelixStep);
    AddSwitch("Mosaic", MosaicInit, MosaicStep);
    AddSwitch("RippleChange", RippleChangeInit, RippleChangeStep);
    AddSwitch("ChaosFly", ChaosFlyInit, ChaosFlyStep);
}

// The surfaces are globals, not members, so destroying any CScreenSwitch releases them for all.
CScreenSwitch::~CScreenSwitch() {
    g_SwitchSnapshot.Release();
    g_SwitchWork.Release();
    g_ChaosWork.Release();
    g_ChaosPicture.Release();
}

bool CScreenSwitch::AddSwitch(const char* szName, SWITCH_Func pInit, SWITCH_Func pStep) {
    if (szName == nullptr || szName[0] == 0 || pInit == nullptr || pStep == nullptr) return false;
    for (Entry& e : m_Entries) {
        // A null pInit marks a free slot, which is why a null function is refused above. With no
        // slot free the result is false.
        if (e.pInit != nullptr) continue;
        // A name too long for szName is cut, and Start compares against the cut name.
        std::snprintf(e.szName, sizeof e.szName, "%s", szName);
        e.pInit = pInit;
        e.pStep = pStep;
        return true;
    }
    return false;
}

void CScreenSwitch::Start(const char* szName) {
    // A request made while a transition runs is dropped, not queued; an unknown name likewise
    // starts nothing.
    if (m_nIndex != -1 || szName == nullptr) return;
    for (int i = 0; i < MAX_SWITCHES; ++i)
        if (m_Entries[i].pInit != nullptr && StrSameNoCase(m_Entries[i].szName, szName)) {
            Begin(i);
            return;
        }
}

void CScreenSwitch::Start(int n) {
    if (m_nIndex != -1 || n < 0 || n >= MAX_SWITCHES || m_Entries[n].pInit == nullptr) return;
    Begin(n);
}

// The order matters: the init stores its counters in the state cleared first, and BeginCompose
// copies the snapshot taken second.
void CScreenSwitch::Begin(int n) {
    ClearEffectState();
    SnapshotBack(g_SwitchSnapshot);
    m_Entries[n].pInit();
    m_nIndex = n;
}

void CScreenSwitch::DrawFrame() {
    if (m_nIndex == -1) return;
    // Back to -1 once the step reports the end, which lets the next Start through.
    if (!m_Entries[m_nIndex].pStep()) m_nIndex = -1;
}

void CScreenSwitch::FadeIn() {
    if (m_bGamma) DD_FadeInScreenGamma(100, 20);
}

void CScreenSwitch::FadeOut() {
    if (m_bGamma) DD_FadeOutScreenGamma(100, 20);
}

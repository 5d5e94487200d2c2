// Lines, rectangles and single pixels on a device context's target.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gdi_internal.h"

using namespace plat::gdi;

namespace {

// Calls plot(x, y) for the points of the line from (x0, y0) towards (x1, y1): every step of
// the longer axis, the shorter one rounded. The end point is included only when asked.
// Steps whose longer-axis coordinate lies outside [lo, hi) are skipped without iterating
// them, so far-away end points cost nothing.
template <class Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool withEnd, int64_t loX, int64_t hiX, int64_t loY,
              int64_t hiY, Plot plot) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;  // steps before the end point
    const int64_t last = withEnd ? n : n - 1;
    if (n == 0) {
        if (withEnd) plot(x0, y0);
        return;
    }
    const int64_t m0 = xMajor ? x0 : y0, s = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int64_t lo = xMajor ? loX : loY, hi = xMajor ? hiX : hiY;
    // i such that lo <= m0 + s*i < hi
    int64_t first = 0, stop = last;
    if (s > 0) {
        first = std::max(first, lo - m0);
        stop = std::min(stop, hi - 1 - m0);
    } else {
        first = std::max(first, m0 - (hi - 1));
        stop = std::min(stop, m0 - lo);
    }
    const int64_t minorDelta = xMajor ? dy : dx, aMinor = xMajor ? ady : adx;
    const int64_t n0 = xMajor ? y0 : x0, ms = minorDelta >= 0 ? 1 : -1;
    for (int64_t i = first; i <= stop; ++i) {
        const int64_t major = m0 + s * i;
        const int64_t minor = n0 + ms * int64_t((__int128(2) * i * aMinor + n) / (2 * n));
        if (xMajor)
            plot(major, minor);
        else
            plot(minor, major);
    }
}

// Rows of a round pen tip of the given width, as [dx0, dx1] per dy, centred on the pixel
// (odd widths) or on its top-left corner (even widths).
struct Tip {
    int top;
    std::vector<std::pair<int, int>> rows;
};

Tip RoundTip(int width) {
    Tip tip;
    const int lo = -(width / 2), hi = (width - 1) / 2;
    const int even = width % 2 == 0 ? 1 : 0;
    tip.top = lo;
    for (int oy = lo; oy <= hi; ++oy) {
        int x0 = hi + 1, x1 = lo - 1;
        for (int ox = lo; ox <= hi; ++ox) {
            const int ex = 2 * ox + even, ey = 2 * oy + even;
            if (ex * ex + ey * ey <= width * width) {
                x0 = std::min(x0, ox);
                x1 = std::max(x1, ox);
            }
        }
        tip.rows.emplace_back(x0, x1);
    }
    return tip;
}

void StrokeLine(const DeviceContext& dc, int x0, int y0, int x1, int y1) {
    const Target& t = dc.target;
    const Pen* pen = dc.pen;
    if (!t.bits || !pen || pen->style == PS_NULL) return;
    const uint32_t pixel = t.ToPixel(pen->color);
    if (pen->width <= 1) {
        WalkLine(x0, y0, x1, y1, false, 0, t.width, 0, t.height, [&](int64_t x, int64_t y) {
            if (x >= 0 && y >= 0 && x < t.width && y < t.height) t.WriteRaw(int(x), int(y), pixel);
        });
        return;
    }
    // A wide pen is a round tip dragged along the line, both ends included (round caps).
    const Tip tip = RoundTip(pen->width);
    const int pad = pen->width;
    WalkLine(x0, y0, x1, y1, true, -pad, int64_t(t.width) + pad, -pad, int64_t(t.height) + pad,
             [&](int64_t x, int64_t y) {
                 for (size_t r = 0; r < tip.rows.size(); ++r) {
                     const int64_t row = y + tip.top + int64_t(r);
                     if (row < 0 || row >= t.height) continue;
                     t.FillSpan(int(std::max<int64_t>(x + tip.rows[r].first, -1)),
                                int(std::min<int64_t>(x + tip.rows[r].second + 1, t.width)), int(row), pixel);
                 }
             });
}

void FillArea(const Target& t, RECT r, uint32_t pixel) {
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, t.width);
    r.bottom = std::min<LONG>(r.bottom, t.height);
    for (LONG y = r.top; y < r.bottom; ++y) t.FillSpan(r.left, r.right, y, pixel);
}

const Brush* BrushOf(HBRUSH handle) {
    Object* o = FromHandle(handle);
    return o && o->kind == Kind::Brush ? static_cast<const Brush*>(o) : nullptr;
}

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    dc->position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    StrokeLine(*dc, dc->position.x, dc->position.y, x, y);
    dc->position = {x, y};
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = FromHandle(hdc);
    const Brush* brush = BrushOf(brushHandle);
    if (!dc || !rect || !brush) return 0;
    if (!brush->hollow && dc->target.bits) FillArea(dc->target, *rect, dc->target.ToPixel(brush->color));
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brushHandle) {
    DeviceContext* dc = FromHandle(hdc);
    const Brush* brush = BrushOf(brushHandle);
    if (!dc || !rect || !brush) return 0;
    const RECT& r = *rect;
    if (brush->hollow || !dc->target.bits || r.right <= r.left || r.bottom <= r.top) return 1;
    const Target& t = dc->target;
    const uint32_t pixel = t.ToPixel(brush->color);
    FillArea(t, {r.left, r.top, r.right, r.top + 1}, pixel);
    FillArea(t, {r.left, r.bottom - 1, r.right, r.bottom}, pixel);
    FillArea(t, {r.left, r.top, r.left + 1, r.bottom}, pixel);
    FillArea(t, {r.right - 1, r.top, r.right, r.bottom}, pixel);
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    if (right == left || bottom == top || !dc->target.bits) return TRUE;
    if (dc->brush && !dc->brush->hollow)
        FillArea(dc->target, {left, top, right, bottom}, dc->target.ToPixel(dc->brush->color));
    // The outline runs along the edge pixels; each segment leaves out its end point, which
    // the next one draws.
    const POINT corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    for (int i = 0; i < 4; ++i) {
        const POINT a = corners[i], b = corners[(i + 1) % 4];
        StrokeLine(*dc, a.x, a.y, b.x, b.y);
    }
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc || !dc->target.Contains(x, y)) return CLR_INVALID;
    dc->target.WriteColor(x, y, color & 0xFFFFFF);
    return dc->target.ReadColor(x, y);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = FromHandle(hdc);
    return dc ? dc->target.ReadColor(x, y) : CLR_INVALID;
}

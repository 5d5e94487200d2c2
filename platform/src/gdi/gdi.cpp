// Device contexts, GDI objects and their handles.
#include <array>
#include <cstring>
#include <unordered_set>

#include "gdi_internal.h"

namespace plat::gdi {

namespace {

// Live handles. Never destroyed, so handles stay checkable while statics go away at exit.
struct Registry {
    // A handle is the object's address. The sets are searched by that value alone, so a handle can
    // be checked without reading the memory it points to.
    std::unordered_set<const void*> objects;
    std::unordered_set<DeviceContext*> dcs;
};

// Built on first call, so static objects in other files can create GDI objects before this file's
// statics are set up.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

constexpr int kStockCount = 18;

// Makes and registers one stock object, or returns null for an index not listed. The stock mark is
// what makes DeleteObject leave it alone.
Object* MakeStock(int index) {
    Object* o = nullptr;
    switch (index) {
        case WHITE_BRUSH: o = new Brush(false, 0xFFFFFF); break;
        case LTGRAY_BRUSH: o = new Brush(false, 0xC0C0C0); break;
        case GRAY_BRUSH: o = new Brush(false, 0x808080); break;
        case DKGRAY_BRUSH: o = new Brush(false, 0x404040); break;
        case BLACK_BRUSH: o = new Brush(false, 0x000000); break;
        case NULL_BRUSH: o = new Brush(true, 0); break;
        case WHITE_PEN: o = new Pen(PS_SOLID, 1, 0xFFFFFF); break;
        case BLACK_PEN: o = new Pen(PS_SOLID, 1, 0x000000); break;
        case NULL_PEN: o = new Pen(PS_NULL, 1, 0); break;
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT: o = new Font; break;
        default: return nullptr;
    }
    o->stock = true;
    Reg().objects.insert(o);
    return o;
}

Object* Stock(int index) {
    static std::array<Object*, kStockCount> stock{};
    if (index < 0 || index >= kStockCount) return nullptr;
    // Created on first request and then shared by all callers. An index MakeStock does not know
    // leaves the slot null and gives null again next time.
    if (!stock[size_t(index)]) stock[size_t(index)] = MakeStock(index);
    return stock[size_t(index)];
}

// The bitmap every memory device context starts with.
Bitmap* DefaultBitmap() {
    // One 1 x 1 bitmap serves all memory contexts; its stock mark exempts it from SelectObject's
    // rule of one context per bitmap and from deletion.
    static Bitmap* b = [] {
        auto* bm = new Bitmap(1, 1);
        bm->stock = true;
        Reg().objects.insert(bm);
        return bm;
    }();
    return b;
}

// Makes the context draw straight into the bitmap's pixels. The target only borrows that memory,
// so bitmap and target must change together, and DeleteObject must move the context elsewhere
// before the bitmap goes.
void TargetBitmap(DeviceContext* dc, Bitmap* bm) {
    dc->bitmap = bm;
    // Starting from an empty target drops whatever the previous one held, such as a palette.
    dc->target = Target{};
    dc->target.bits = reinterpret_cast<uint8_t*>(bm->pixels.data());
    dc->target.width = bm->width;
    dc->target.height = bm->height;
    // The pitch is in bytes: a bitmap 100 pixels wide has rows of 400.
    dc->target.pitch = long(bm->width) * 4;
    dc->target.format = dd::PixelFormat::Xrgb8888();
}

// Each context starts with a stock pen, brush and font, and DeleteObject falls back to the same
// three. The target is left for the caller to set.
DeviceContext* NewDC(DeviceContext::Type type) {
    auto* dc = new DeviceContext(type);
    dc->pen = static_cast<Pen*>(Stock(BLACK_PEN));
    dc->brush = static_cast<Brush*>(Stock(WHITE_BRUSH));
    dc->font = static_cast<Font*>(Stock(SYSTEM_FONT));
    Reg().dcs.insert(dc);
    return dc;
}

// Leaves the registry first, so that the loops over all contexts in SelectObject and DeleteObject
// never meet a deleted one. Objects selected into it stay registered and still need DeleteObject.
void DestroyDC(DeviceContext* dc) {
    Reg().dcs.erase(dc);
    delete dc;
}

}  // namespace

DeviceContext* FromHandle(HDC hdc) {
    auto* dc = reinterpret_cast<DeviceContext*>(hdc);
    return hdc && Reg().dcs.count(dc) ? dc : nullptr;
}

Object* FromHandle(HGDIOBJ obj) {
    auto* o = reinterpret_cast<Object*>(obj);
    return obj && Reg().objects.count(o) ? o : nullptr;
}

// From here on the object lives until DeleteObject is called on its handle. Null passes through as
// a null handle.
HGDIOBJ Adopt(Object* obj) {
    if (!obj) return nullptr;
    Reg().objects.insert(obj);
    return ToHandle(obj);
}

// The target description is copied, but the pixels it points to are not, so they must outlive the
// context. It ends through DestroySurfaceDC, as DeleteDC and ReleaseDC refuse this type.
HDC CreateSurfaceDC(const Target& target, const void* owner) {
    DeviceContext* dc = NewDC(DeviceContext::Type::Surface);
    dc->target = target;
    dc->owner = owner;
    return ToHandle(dc);
}

void DestroySurfaceDC(HDC hdc) {
    if (DeviceContext* dc = FromHandle(hdc)) DestroyDC(dc);
}

// ---------------------------------------------------------------- Target

uint32_t Target::ReadRaw(int x, int y) const {
    // No bounds check here: callers test Contains or clip first. The offset is in bytes, so x = 10
    // at two bytes per pixel adds 20.
    const uint8_t* p = Row(y) + long(x) * format.bytes;
    switch (format.bytes) {
        case 1: return *p;
        case 2: {
            uint16_t v;
            // Copying bytes avoids a misaligned access, since the row address need not be a
            // multiple of the pixel size.
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void Target::WriteRaw(int x, int y, uint32_t pixel) const {
    uint8_t* p = Row(y) + long(x) * format.bytes;
    switch (format.bytes) {
        case 1: *p = uint8_t(pixel); break;
        case 2: {
            uint16_t v = uint16_t(pixel);
            std::memcpy(p, &v, 2);
            break;
        }
        default: std::memcpy(p, &pixel, 4); break;
    }
}

uint32_t Target::ToPixel(COLORREF color) const {
    if (!format.Indexed()) return dd::ColorToPixel(format, color);
    const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
    // Without a palette an index is treated as a grey level, the plain average: 30, 60, 90 gives
    // 60. ReadColor turns it back into the same grey.
    if (!palette) return uint32_t((r + g + b) / 3);
    // Nearest palette entry.
    uint32_t best = 0;
    // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first entry is
    // always taken as a start.
    int bestDist = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dr = palette[i].peRed - r, dg = palette[i].peGreen - g, db = palette[i].peBlue - b;
        const int dist = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when several entries are equally near.
        if (dist < bestDist) {
            bestDist = dist;
            best = uint32_t(i);
        }
    }
    return best;
}

COLORREF Target::ReadColor(int x, int y) const {
    if (!Contains(x, y)) return CLR_INVALID;
    const uint32_t p = ReadRaw(x, y);
    if (!format.Indexed()) return dd::PixelToColor(format, p);
    if (!palette) return RGB(p, p, p);
    return RGB(palette[p].peRed, palette[p].peGreen, palette[p].peBlue);
}

void Target::WriteColor(int x, int y, COLORREF color) const {
    if (Contains(x, y)) WriteRaw(x, y, ToPixel(color));
}

// Fills x0 up to but not including x1, clipped to the row: -5 to 3 writes pixels 0, 1 and 2, and a
// reversed span writes nothing. The value must already be in the target's format, from ToPixel.
void Target::FillSpan(int x0, int x1, int y, uint32_t pixel) const {
    if (!bits || y < 0 || y >= height) return;
    if (x0 < 0) x0 = 0;
    if (x1 > width) x1 = width;
    for (int x = x0; x < x1; ++x) WriteRaw(x, y, pixel);
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---------------------------------------------------------------- device contexts

HDC GetDC(HWND) { return ToHandle(NewDC(DeviceContext::Type::Screen)); }

int ReleaseDC(HWND, HDC hdc) {
    DeviceContext* dc = FromHandle(hdc);
    // Only contexts from GetDC are released here; memory ones end through DeleteDC.
    if (!dc || dc->type != DeviceContext::Type::Screen) return 0;
    DestroyDC(dc);
    return 1;
}

// Until a bitmap is selected, drawing reaches only the shared 1 x 1 default. The context passed in
// is not used, as memory bitmaps have one fixed format.
HDC CreateCompatibleDC(HDC) {
    DeviceContext* dc = NewDC(DeviceContext::Type::Memory);
    TargetBitmap(dc, DefaultBitmap());
    return ToHandle(dc);
}

BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc || dc->type == DeviceContext::Type::Surface) return FALSE;
    DestroyDC(dc);
    return TRUE;
}

// ---------------------------------------------------------------- objects

HGDIOBJ GetStockObject(int index) { return ToHandle(Stock(index)); }

// Swaps in one object of the kind the handle has and returns the one it replaces, so a caller can
// put it back. On failure the result is null and the context is unchanged.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    DeviceContext* dc = FromHandle(hdc);
    Object* o = FromHandle(handle);
    if (!dc || !o) return nullptr;
    Object* previous = nullptr;
    switch (o->kind) {
        case Kind::Pen:
            previous = dc->pen;
            dc->pen = static_cast<Pen*>(o);
            break;
        case Kind::Brush:
            previous = dc->brush;
            dc->brush = static_cast<Brush*>(o);
            break;
        case Kind::Font:
            previous = dc->font;
            dc->font = static_cast<Font*>(o);
            break;
        case Kind::Bitmap: {
            if (dc->type != DeviceContext::Type::Memory) return nullptr;
            auto* bm = static_cast<Bitmap*>(o);
            // A bitmap is selected into one device context at a time (the shared default aside).
            if (!bm->stock)
                for (DeviceContext* other : Reg().dcs)
                    if (other != dc && other->bitmap == bm) return nullptr;
            previous = dc->bitmap;
            TargetBitmap(dc, bm);
            break;
        }
    }
    return ToHandle(previous);
}

BOOL DeleteObject(HGDIOBJ handle) {
    Object* o = FromHandle(handle);
    if (!o) return FALSE;
    // Deleting a stock object reports success but does nothing, because contexts and the Stock
    // cache go on using it.
    if (o->stock) return TRUE;
    // An object may still be selected in several contexts. Each is switched to a stock replacement
    // before the delete, or its next drawing call would use freed memory.
    for (DeviceContext* dc : Reg().dcs) {
        if (dc->pen == o) dc->pen = static_cast<Pen*>(Stock(BLACK_PEN));
        if (dc->brush == o) dc->brush = static_cast<Brush*>(Stock(WHITE_BRUSH));
        if (dc->font == o) dc->font = static_cast<Font*>(Stock(SYSTEM_FONT));
        if (dc->bitmap == o) TargetBitmap(dc, DefaultBitmap());
    }
    Reg().objects.erase(o);
    delete o;
    return TRUE;
}

// Answers for bitmaps only. A null out asks for the size needed; a buffer smaller than that gets
// nothing and the result is 0.
int GetObject(HGDIOBJ handle, int size, LPVOID out) {
    Object* o = FromHandle(handle);
    if (!o || o->kind != Kind::Bitmap) return 0;
    if (!out) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    auto* bm = static_cast<Bitmap*>(o);
    BITMAP info{};
    info.bmWidth = bm->width;
    info.bmHeight = bm->height;
    info.bmWidthBytes = bm->width * 4;
    info.bmPlanes = 1;
    // Always 32, whatever depth the file had, since Decode expands each picture to four bytes a
    // pixel.
    info.bmBitsPixel = 32;
    // This is the live pixel memory, not a copy: writes through it change the bitmap, and it must
    // not be used after DeleteObject.
    info.bmBits = bm->pixels.data();
    std::memcpy(out, &info, sizeof info);
    return int(sizeof(BITMAP));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
    // Widths below 1, zero included, become 1, the thinnest line.
    return Adopt(new Pen(style, width < 1 ? 1 : width, color & 0xFFFFFF));
}

HBRUSH CreateSolidBrush(COLORREF color) { return Adopt(new Brush(false, color & 0xFFFFFF)); }

// ---------------------------------------------------------------- text state

namespace {
// The member pointer picks the field, so text and background colour share one body. Masking to 24
// bits means a stored colour can never equal CLR_INVALID, which keeps the failure result distinct
// from an old colour.
COLORREF ExchangeColor(HDC hdc, COLORREF DeviceContext::*field, COLORREF color) {
    DeviceContext* dc = FromHandle(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->*field;
    dc->*field = color & 0xFFFFFF;
    return old;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) { return ExchangeColor(hdc, &DeviceContext::textColor, color); }

COLORREF GetTextColor(HDC hdc) {
    DeviceContext* dc = FromHandle(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = FromHandle(hdc);
    // An unknown mode is refused and the old one kept. Zero marks failure, as neither valid mode
    // has that value.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) { return ExchangeColor(hdc, &DeviceContext::bkColor, color); }

// What lies behind HDC and HGDIOBJ, for the platform's own GDI code: the drawing code in
// gdi/, the surface device contexts made by ddraw/, and the text code (text/), which
// implements fonts (deriving from Font) and draws glyphs into a device context's Target.
#pragma once

#include <cstdint>
#include <vector>

#include "../ddraw/pixel.h"
#include "platform/gdi.h"

namespace plat::gdi {

enum class Kind : uint8_t { Pen, Brush, Bitmap, Font };

// Every GDI object. Handles are the objects' addresses; FromHandle checks them against the
// live objects, so a stale or foreign handle is refused instead of followed.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Kind kind;
    bool stock = false;  // stock objects live for the whole run and are never deleted
};

struct Pen : Object {
    Pen(int s, int w, COLORREF c) : Object(Kind::Pen), style(s), width(w), color(c) {}
    int style;
    int width;
    COLORREF color;
};

struct Brush : Object {
    Brush(bool h, COLORREF c) : Object(Kind::Brush), hollow(h), color(c) {}
    bool hollow;  // NULL_BRUSH: fills nothing
    COLORREF color;
};

// Pixels as 0x00RRGGBB, top row first, rows of width entries.
struct Bitmap : Object {
    Bitmap(int w, int h) : Object(Kind::Bitmap), width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// The text code derives its fonts from this; a plain Font is the stock (default) font.
struct Font : Object {
    Font() : Object(Kind::Font) {}
};

// The pixels a device context draws into. bits is null for window and screen contexts.
struct Target {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    long pitch = 0;  // bytes from one row to the next
    dd::PixelFormat format;
    const PALETTEENTRY* palette = nullptr;  // indexed targets: 256 entries, or null (grey)
    // The surface's source colour key: text is not blended into pixels of this value,
    // since the blit that drops them would show the mix as a rim of the key's colour.
    bool keyed = false;
    uint32_t key = 0;

    bool Contains(int x, int y) const { return bits && x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t* Row(int y) const { return bits + long(y) * pitch; }
    // Raw pixel values; the caller keeps (x, y) inside.
    uint32_t ReadRaw(int x, int y) const;
    void WriteRaw(int x, int y, uint32_t pixel) const;
    // COLORREF access with the format's truncation; outside the target: CLR_INVALID / nothing.
    uint32_t ToPixel(COLORREF color) const;
    COLORREF ReadColor(int x, int y) const;
    void WriteColor(int x, int y, COLORREF color) const;
    // Fills [x0, x1) of row y with a raw pixel value, clipped to the target.
    void FillSpan(int x0, int x1, int y, uint32_t pixel) const;
};

struct DeviceContext {
    enum class Type { Screen, Memory, Surface };
    explicit DeviceContext(Type t) : type(t) {}
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    const Type type;
    Target target;
    const void* owner = nullptr;  // surface contexts: the surface that handed it out
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Bitmap* bitmap = nullptr;  // memory contexts only
    Font* font = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    POINT position{0, 0};
};

DeviceContext* FromHandle(HDC hdc);
Object* FromHandle(HGDIOBJ obj);
inline HDC ToHandle(DeviceContext* dc) { return reinterpret_cast<HDC>(dc); }
inline HGDIOBJ ToHandle(Object* obj) { return reinterpret_cast<HGDIOBJ>(obj); }

// Takes ownership of an object made outside this folder (a font of the text code) and
// returns its handle; DeleteObject destroys it.
HGDIOBJ Adopt(Object* obj);

// Device contexts on surface memory, made and taken back by IDirectDrawSurface7::GetDC and
// ReleaseDC. The target must stay valid until the context is destroyed.
HDC CreateSurfaceDC(const Target& target, const void* owner);
void DestroySurfaceDC(HDC hdc);

}  // namespace plat::gdi

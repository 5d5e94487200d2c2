// A font made by CreateFont, realised at its size: metrics and a cache of rendered glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_face.h"

namespace plat::text {

// What CreateFont was asked for. The face name is GBK.
struct FontRequest {
    int height = 0;  // > 0 cell height, < 0 character (em) height, 0 the default size
    int weight = 0;  // >= 700 is bold
    std::string face;
};

// One rendered glyph: 8-bit coverage rows placed relative to the pen on the baseline.
struct Glyph {
    int left = 0;     // columns from the pen to the bitmap's first column
    int top = 0;      // rows from the bitmap's first row up to the baseline
    int width = 0, rows = 0;
    int advance = 0;  // pixels the pen moves on
    std::vector<std::uint8_t> coverage;  // width * rows, row after row
};

class FontInstance {
public:
    explicit FontInstance(const FontRequest& request);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    // Both are asked for by every draw.
    int CellHeight() {
        ResolveToDraw();
        return m_cell;
    }
    int Ascent() {
        ResolveToDraw();
        return m_primary.ascent;
    }

    // The glyph of a code point; drawn from the default CJK font when the face lacks it.
    const Glyph& Get(char32_t cp);

private:
    struct SizedFace {
        FaceRef face;
        FT_Size size = nullptr;
        int ascent = 0;  // pixels above the baseline in the cell
    };
    void Resolve();
    void ResolveToDraw();
    void ResolveFallback();
    void Realise(SizedFace& sf, FaceRef face);
    void Render(char32_t cp, Glyph& g);

    FontRequest m_request;
    SizedFace m_primary;
    SizedFace m_fallback;  // the default CJK font, when it is not the primary face
    int m_cell = 0;
    bool m_embolden = false;
    std::unordered_map<char32_t, Glyph> m_cache;
    const Glyph* m_ascii[128] = {};  // the common case without hashing
};

}  // namespace plat::text

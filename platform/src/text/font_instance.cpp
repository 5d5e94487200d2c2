#include "font_instance.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include FT_SIZES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plat::text {

namespace {
// The cell of a font created with height 0.
constexpr int kDefaultCell = 16;
}  // namespace

FontInstance::FontInstance(const FontRequest& request) {
    FaceChoice choice = FindFace(request.face.c_str(), request.weight);
    m_embolden = choice.embolden;
    FaceRef face = choice.face;
    if (!face) return;

    const int units = face->ascent + face->descent;
    if (request.height > 0)
        m_cell = request.height;
    else if (request.height < 0)
        m_cell = std::max(1, (int)std::lround((double)-request.height * units / face->face->units_per_EM));
    else
        m_cell = kDefaultCell;

    Realise(m_primary, face);
    FaceRef cjk = DefaultCjkFace();
    if (cjk && cjk != face) Realise(m_fallback, cjk);
}

FontInstance::~FontInstance() {
    if (m_primary.size) FT_Done_Size(m_primary.size);
    if (m_fallback.size) FT_Done_Size(m_fallback.size);
}

// Scales a face so that its Windows ascent plus descent fill the cell, as GDI does for a
// positive height.
void FontInstance::Realise(SizedFace& sf, FaceRef face) {
    if (FT_New_Size(face->face, &sf.size) != 0) return;
    sf.face = std::move(face);
    FT_Activate_Size(sf.size);
    const double scale = (double)m_cell / (sf.face->ascent + sf.face->descent);
    FT_Size_RequestRec req{};
    req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    req.height = std::lround(sf.face->face->units_per_EM * scale * 64.0);
    req.width = req.height;
    FT_Request_Size(sf.face->face, &req);
    sf.ascent = (int)std::lround(sf.face->ascent * scale);
}

const Glyph& FontInstance::Get(char32_t cp) {
    if (cp < 128 && m_ascii[cp]) return *m_ascii[cp];
    auto [it, added] = m_cache.try_emplace(cp);
    if (added) Render(cp, it->second);
    if (cp < 128) m_ascii[cp] = &it->second;
    return it->second;
}

void FontInstance::Render(char32_t cp, Glyph& g) {
    if (cp < 0x20 || !m_primary.face) return;  // control characters take no room

    SizedFace* sf = &m_primary;
    FT_UInt index = FT_Get_Char_Index(m_primary.face->face, cp);
    if (index == 0 && m_fallback.face) {
        if (FT_UInt fi = FT_Get_Char_Index(m_fallback.face->face, cp)) {
            sf = &m_fallback;
            index = fi;
        }
    }
    FT_Face face = sf->face->face;
    FT_Activate_Size(sf->size);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (m_embolden) FT_GlyphSlot_Embolden(slot);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;

    const FT_Bitmap& bm = slot->bitmap;
    g.advance = (int)((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = (int)bm.width;
    g.rows = (int)bm.rows;
    g.coverage.assign((size_t)g.width * g.rows, 0);
    for (int y = 0; y < g.rows; ++y) {
        const unsigned char* src = bm.buffer + (std::ptrdiff_t)y * bm.pitch;
        std::uint8_t* dst = g.coverage.data() + (size_t)y * g.width;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(dst, src, (size_t)g.width);
        }
    }
}

}  // namespace plat::text

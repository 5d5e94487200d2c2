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
// Where the CJK blocks (radicals, punctuation, kana, ideographs) begin.
constexpr char32_t kFirstCjk = 0x2E80;
}  // namespace

FontInstance::FontInstance(const FontRequest& request) : m_request(request) { Resolve(); }

// Fonts made before the game has added its own font files, on a system without fonts, find
// no face yet: they look again when they first draw.
void FontInstance::Resolve() {
    if (m_primary.face) return;
    FaceChoice choice = FindFace(m_request.face.c_str(), m_request.weight);
    m_embolden = choice.embolden;
    FaceRef face = choice.face;
    if (!face) return;

    const int units = face->ascent + face->descent;
    if (m_request.height > 0)
        m_cell = m_request.height;
    else if (m_request.height < 0)
        m_cell = std::max(1, (int)std::lround((double)-m_request.height * units / face->face->units_per_EM));
    else
        m_cell = kDefaultCell;

    Realise(m_primary, face);
    ResolveFallback();
}

// A draw with no face at all says so (once a run): nothing at all can be drawn.
void FontInstance::ResolveToDraw() {
    Resolve();
    if (!m_primary.face) SayNoChineseFont();
}

void FontInstance::ResolveFallback() {
    if (m_fallback.face || !m_primary.face) return;
    FaceRef cjk = DefaultCjkFace();
    if (cjk && cjk != m_primary.face) Realise(m_fallback, cjk);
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
    if (cp < 0x20) return;  // control characters take no room
    ResolveToDraw();
    if (!m_primary.face) return;

    SizedFace* sf = &m_primary;
    FT_UInt index = FT_Get_Char_Index(m_primary.face->face, cp);
    if (index == 0) ResolveFallback();
    if (index == 0 && m_fallback.face) {
        if (FT_UInt fi = FT_Get_Char_Index(m_fallback.face->face, cp)) {
            sf = &m_fallback;
            index = fi;
        }
    }
    if (index == 0 && cp >= kFirstCjk && !DrawsChinese(m_primary.face) && !DrawsChinese(m_fallback.face))
        SayNoChineseFont();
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

// The GDI text calls: fonts made by CreateFont and selected into device contexts, TextOut
// and DrawText with the context's text colour and background, and the registered font
// files of AddFontResource.
#include "../gdi/gdi_internal.h"
#include "font_instance.h"
#include "text_render.h"

namespace plat::text {

namespace {

// A font made by CreateFont: realised at once, so its glyph cache serves every draw.
struct TextFont : gdi::Font {
    explicit TextFont(const FontRequest& request) : instance(request) {}
    FontInstance instance;
};

// The stock font, and what a context without a font of ours draws with. Built on first use
// and never destroyed, as the rest of the text layer.
FontInstance& StockFont() {
    static auto* font = new FontInstance(FontRequest{});
    return *font;
}

FontInstance& SelectedFont(const gdi::DeviceContext& dc) {
    if (auto* f = dynamic_cast<TextFont*>(dc.font)) return f->instance;
    return StockFont();
}

TextStyle StyleOf(const gdi::DeviceContext& dc) { return {dc.textColor, dc.bkMode == OPAQUE, dc.bkColor}; }

}  // namespace

}  // namespace plat::text

using namespace plat;

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    gdi::DeviceContext* dc = gdi::FromHandle(hdc);
    if (!dc || !text || length < 0) return FALSE;
    text::TextOutOn(dc->target, text::SelectedFont(*dc), x, y, text, length, text::StyleOf(*dc));
    return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    gdi::DeviceContext* dc = gdi::FromHandle(hdc);
    if (!dc || !text || !rect) return 0;
    return text::DrawTextOn(dc->target, text::SelectedFont(*dc), text, length, *rect, format, text::StyleOf(*dc));
}

// Width, escapement, orientation, italic, underline, strike-out and the precisions are
// accepted and not drawn: the program asks for none of them. Every character set reads
// GBK, the code page the program's text is written in.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    text::FontRequest request;
    request.height = height;
    request.weight = weight;
    if (faceName) request.face = faceName;
    return gdi::Adopt(new text::TextFont(request));
}

int AddFontResource(LPCSTR fileName) { return text::AddFontFile(fileName); }

BOOL RemoveFontResource(LPCSTR fileName) { return text::RemoveFontFile(fileName) ? TRUE : FALSE; }

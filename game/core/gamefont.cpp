/*
 * Owns the shared font objects and fills them in groups. The body fonts go through two parallel
 * tables, so creating, binding and releasing them are plain loops, and recreating them swaps the
 * typeface while the pointers held by users stay good.
 */
#include "core/gamefont.h"

#include "draw/ddapi.h"

// Defined in this order so that they are built in it and destroyed in the reverse order.
CTTFFont g_FontFZCQ24;
CTTFFont g_FontFZZQ24;
CTTFFont g_FontGGTR24;
CTTFFont g_Font24;
CTTFFont g_Font22;
CTTFFont g_Font20;
CTTFFont g_Font18;
CTTFFont g_Font16;
CTTFFont g_Font14;
CTTFFont g_Font12;
CTTFFont g_Font10;
CTTFFont g_FontArial14;

namespace {

constexpr int kGB2312 = 134;

// Entry i here takes entry i of kBodyHeights: g_Font18 is entry 3 and gets height 18. Both tables
// must keep the same order and length.
CTTFFont* const kBodyFonts[] = {&g_Font24, &g_Font22, &g_Font20, &g_Font18,
                                &g_Font16, &g_Font14, &g_Font12, &g_Font10};
const int kBodyHeights[] = {24, 22, 20, 18, 16, 14, 12, 10};

void CreateFileFont(CTTFFont& font, const char* file, const char* face, int height) {
    font.Create(file, height, 0, 0, face, 1, kGB2312, 0, 0, 0, 0);
}

void CreateBodyFonts(const char* file, const char* face) {
    for (int i = 0; i < 8; ++i) CreateFileFont(*kBodyFonts[i], file, face, kBodyHeights[i]);
}

void BindBodyFonts() {
    // The back buffer must exist by now, as its pointer is fetched here.
    for (CTTFFont* font : kBodyFonts) font->SetSurface(DD_GetBackScreen());
}

}  // namespace

void FONT_CreateAll() {
    CreateFileFont(g_FontFZCQ24, "Misc\\FZCQJW.TTF", "方正粗倩简体", 24);
    CreateFileFont(g_FontFZZQ24, "Misc\\FZZQJW.TTF", "方正中倩简体", 24);
    CreateFileFont(g_FontGGTR24, "Misc\\GGTR00U.TTF", "文鼎特粗圆简", 24);
    CreateBodyFonts("Misc\\font2.TTF", "创艺简中圆");
    g_FontArial14.Create("Arial", 14, 0xFFFF, 1, "", 1, kGB2312, 800, 0, 0, 0);
    BindBodyFonts();
    g_FontArial14.SetSurface(DD_GetBackScreen());
}

void FONT_ReleaseAll() {
    for (CTTFFont* font : kBodyFonts) font->Release();
}

void FONT_RecreateBodyFonts() {
    CreateBodyFonts("Misc\\GGTR00U.TTF", "文鼎特粗圆简");
    BindBodyFonts();
}

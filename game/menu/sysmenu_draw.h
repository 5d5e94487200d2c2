// Drawing helpers shared by the system menu's source files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "draw/ttffont.h"
#include "ui/uimdialog.h"

class CUISurface;

inline int64_t SYS_Clamp32(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The page's picture back to its clean copy.
void SYS_CopyClean(CUIMDialog& page, CUISurface& clean);
// Black one pixel down and right, then the colour.
void SYS_DrawShadowText(CTTFFont& font, CUIMDialog& page, const char* text, int x, int y, COLORREF colour);
// A box's clean picture with the text in the 22-point font inside (10, 10)-(240, 240), or
// 10 pixels inside the edges of a smaller box, in lines broken where a reader expects them
// (MENU_BreakLines); a text too long for such lines is cut as full as its lines go
// (DrawTextRect), so that every line stands within the box.
void SYS_DrawBoxText(CUIMDialog& box, CUISurface& clean, const char* text);
// What Enter and Esc do in a yes-or-no question, and its line in the 16-point font.
#define SYS_KEY_HINT "Enter：是　　Esc：否"
void SYS_DrawKeyHint(CUIMDialog& box, int x, int y);
// A one-frame page keyed on the menus' green, shown and hidden at once, with its clean copy
// when asked for; false without its picture.
bool SYS_CreatePage(CUIMDialog& page, CUISurface* clean, const char* picture, int id, int x, int y);

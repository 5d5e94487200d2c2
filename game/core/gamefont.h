// The twelve fonts shared by every screen of the game. The objects exist from before the
// entry function to the end of the program; the menu manager gives them their fonts when
// it initialises (FONT_CreateAll) and takes the eight body fonts back when it is released
// (FONT_ReleaseAll). The other four keep theirs until the objects are destroyed at exit.
#pragma once

#include "draw/ttffont.h"

extern CTTFFont g_FontFZCQ24;
extern CTTFFont g_FontFZZQ24;
extern CTTFFont g_FontGGTR24;
extern CTTFFont g_Font24;
extern CTTFFont g_Font22;
extern CTTFFont g_Font20;
extern CTTFFont g_Font18;
extern CTTFFont g_Font16;
extern CTTFFont g_Font14;
extern CTTFFont g_Font12;
extern CTTFFont g_Font10;
extern CTTFFont g_FontArial14;

// Creates the twelve fonts and binds g_Font24 to g_Font10 and g_FontArial14 to the back
// buffer; the first three are bound to a surface by their users.
void FONT_CreateAll();
// Releases g_Font24 to g_Font10.
void FONT_ReleaseAll();
// Creates the eight body fonts again from "Misc\GGTR00U.TTF" and binds them to the back buffer.
void FONT_RecreateBodyFonts();

// The held-key flags and the menu key message. The window procedure sets a flag while its
// key is held (and clears them all when the application's activation changes); the
// scene's player control and the menu manager poll the flags and clear what they take.
// The menu manager turns held keys into WM_GAME_KEY once a frame; the window procedure
// sends Esc as WM_GAME_KEY the moment it is pressed.
#pragma once

// Menu key: wParam one of the GAMEKEY_ codes, lParam 0.
#define WM_GAME_KEY 0x8008
enum { GAMEKEY_LEFT = 0, GAMEKEY_RIGHT, GAMEKEY_UP, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_ESC };

extern int g_KeyEnter;
extern int g_KeyEsc;
extern int g_KeySpace;
extern int g_KeyLeft;
extern int g_KeyUp;
extern int g_KeyRight;
extern int g_KeyDown;

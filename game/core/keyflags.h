// The held-key flags and the menu key message. The window procedure sets a flag while its
// key is held (and clears them all when the application's activation changes); the
// scene's player control and the menu manager poll the flags and clear what they take.
// The menu manager turns held keys into WM_GAME_KEY once a frame; the window procedure
// sends Esc as WM_GAME_KEY the moment it is pressed. Each menu key says whether it stands
// for a new press or only for a held key's repeat, so that what a key opened can wait for a
// new press while no press is lost.
//
// A key pressed and released between two frames would leave no trace for the pollers, so
// its release waits: the flag stays set until the end of the first frame after the press.
// Each press is one: a second press before a frame has seen the first gets a frame of its
// own, so no press is lost however late the frames come. A held key's repeats set the flag
// again (a menu moves on, a page turns), but only while the key is still down: a repeat
// that comes with its key's release, as a busy machine delivers them, does nothing more.
#pragma once

#include "platform/wintypes.h"

// Menu key: wParam one of the GAMEKEY_ codes, lParam GAMEKEY_NEW_PRESS for a new press of
// the key (0: the key held down, repeating).
#define WM_GAME_KEY 0x8008
#define GAMEKEY_NEW_PRESS 1
enum { GAMEKEY_LEFT = 0, GAMEKEY_RIGHT, GAMEKEY_UP, GAMEKEY_DOWN, GAMEKEY_ENTER, GAMEKEY_ESC };

extern int g_KeyEnter;
extern int g_KeyEsc;
extern int g_KeySpace;
extern int g_KeyLeft;
extern int g_KeyUp;
extern int g_KeyRight;
extern int g_KeyDown;

// The window procedure's key-down and key-up; keys without a flag are ignored. `repeat`:
// the key-down is a held key's repeat (bit 30 of the message's lParam); a key-down of a
// key already down is one too. True for a new press of a key with a flag.
bool KEYFLAG_Press(WPARAM vk, bool repeat = false);
void KEYFLAG_Release(WPARAM vk);
// The key went down for the game and has not come up since (keys without a flag: never).
bool KEYFLAG_IsDown(WPARAM vk);
// The end of a frame: releases that waited for a frame to see their press take effect, and
// the next of the presses that came together gets the coming frame.
void KEYFLAG_EndFrame();
// The key's flag stands for a press no frame has seen yet, not only for the repeats of a
// key held down (each of presses that came together, in the frame it gets).
bool KEYFLAG_IsNewPress(WPARAM vk);
// Every flag cleared, nothing waiting (an activation change).
void KEYFLAG_ClearAll();

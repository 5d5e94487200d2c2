#pragma once

#include <SDL.h>

namespace plat::sdl {

// The virtual key of an SDL key (0 when it has none) and, for Shift, Ctrl and Alt, the
// left or right one.
int VirtualKey(const SDL_Keysym& key, int* sideVk);

// The DirectInput scan code (DIK_...) of a key's place; 0 for a key DirectInput has no code for.
int ScanCode(SDL_Scancode scan);

}  // namespace plat::sdl

#pragma once

#include <SDL.h>

namespace plat::sdl {

// The virtual key of an SDL key (0 when it has none) and, for Shift, Ctrl and Alt, the
// left or right one.
int VirtualKey(const SDL_Keysym& key, int* sideVk);

}  // namespace plat::sdl

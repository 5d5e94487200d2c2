/*
 * Turns an SDL key event into a Windows virtual key by trying the layout's keycode first and the
 * key's physical place second. Modifiers, letters, digits, function keys and the keypad are worked
 * out directly; two constant tables cover the rest. Nothing is kept between calls, so only the
 * order of the tests matters.
 */
#include "sdl_keys.h"

#include "platform/win.h"

namespace plat::sdl {

namespace {

struct KeyPair {
    SDL_Keycode key;
    int vk;
};

// Keys whose virtual key does not depend on the layout.
constexpr KeyPair kFixed[] = {
    {SDLK_BACKSPACE, VK_BACK},    {SDLK_TAB, VK_TAB},           {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},   {SDLK_ESCAPE, VK_ESCAPE},     {SDLK_SPACE, VK_SPACE},
    {SDLK_PAUSE, VK_PAUSE},       {SDLK_CAPSLOCK, VK_CAPITAL},  {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},     {SDLK_END, VK_END},           {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},         {SDLK_UP, VK_UP},             {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},         {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},     {SDLK_LGUI, VK_LWIN},         {SDLK_RGUI, VK_RWIN},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD},    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},  {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
};

// Punctuation keys by their place on the keyboard (Windows names them by the US layout).
struct ScanPair {
    SDL_Scancode scan;
    int vk;
};
constexpr ScanPair kOem[] = {
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},   {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},   {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},  {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},   {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
};

}  // namespace

// sideVk must not be null: it is written on every call, and stays 0 unless the key is Shift, Ctrl
// or Alt.
int VirtualKey(const SDL_Keysym& key, int* sideVk) {
    *sideVk = 0;
    SDL_Keycode k = key.sym;
    switch (k) {
        case SDLK_LSHIFT: *sideVk = VK_LSHIFT; return VK_SHIFT;
        case SDLK_RSHIFT: *sideVk = VK_RSHIFT; return VK_SHIFT;
        case SDLK_LCTRL: *sideVk = VK_LCONTROL; return VK_CONTROL;
        case SDLK_RCTRL: *sideVk = VK_RCONTROL; return VK_CONTROL;
        case SDLK_LALT: *sideVk = VK_LMENU; return VK_MENU;
        case SDLK_RALT: *sideVk = VK_RMENU; return VK_MENU;
        default: break;
    }
    // Virtual keys for letters are the uppercase ASCII codes, so SDLK_c gives 'A' + 2 = 'C'.
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    // SDL's codes for F13 to F24 do not follow F12, hence a second range; F13 gives VK_F1 + 12.
    if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F1 + 12 + (k - SDLK_F13);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    // SDL puts keypad 0 after 9, so the range above would have turned it into VK_NUMPAD0 + 10,
    // which is VK_MULTIPLY.
    if (k == SDLK_KP_0) return VK_NUMPAD0;
    for (const auto& p : kFixed)
        if (p.key == k) return p.vk;
    SDL_Scancode s = key.scancode;
    // Layouts whose letter keys give no ASCII letter still have the letters' places.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return 'A' + (s - SDL_SCANCODE_A);
    // Reached when the unshifted digit key types a symbol, as on a French layout, where the 1 key
    // gives '&'.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return '1' + (s - SDL_SCANCODE_1);
    if (s == SDL_SCANCODE_0) return '0';
    // Letters were matched by keycode earlier, so a French M, at the semicolon's place, never
    // becomes VK_OEM_1.
    for (const auto& p : kOem)
        if (p.scan == s) return p.vk;
    return 0;
}

}  // namespace plat::sdl

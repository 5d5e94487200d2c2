// Virtual keys to DIK scan codes by the places of the US layout, for input that names its
// keys by virtual key only (the headless host's injected keys).
#include "platform/dinput.h"
#include "platform/win.h"

namespace plat::dinput {

namespace {

// One row of the table below: a virtual key and the DIK code of the same place on the keyboard.
struct Pair {
    int vk;
    int dik;
};

// Searched from top to bottom for keys outside the ranges handled by arithmetic. VK_SHIFT,
// VK_CONTROL and VK_MENU name no side, so they share the DIK code of the left key.
constexpr Pair kKeys[] = {
    {VK_BACK, DIK_BACK},         {VK_TAB, DIK_TAB},           {VK_RETURN, DIK_RETURN},
    {VK_PAUSE, DIK_PAUSE},       {VK_CAPITAL, DIK_CAPITAL},   {VK_ESCAPE, DIK_ESCAPE},
    {VK_SPACE, DIK_SPACE},       {VK_PRIOR, DIK_PRIOR},       {VK_NEXT, DIK_NEXT},
    {VK_END, DIK_END},           {VK_HOME, DIK_HOME},         {VK_LEFT, DIK_LEFT},
    {VK_UP, DIK_UP},             {VK_RIGHT, DIK_RIGHT},       {VK_DOWN, DIK_DOWN},
    {VK_SNAPSHOT, DIK_SYSRQ},    {VK_INSERT, DIK_INSERT},     {VK_DELETE, DIK_DELETE},
    {VK_LWIN, DIK_LWIN},         {VK_RWIN, DIK_RWIN},         {VK_MULTIPLY, DIK_MULTIPLY},
    {VK_ADD, DIK_ADD},           {VK_SUBTRACT, DIK_SUBTRACT}, {VK_DECIMAL, DIK_DECIMAL},
    {VK_DIVIDE, DIK_DIVIDE},     {VK_NUMLOCK, DIK_NUMLOCK},   {VK_SCROLL, DIK_SCROLL},
    {VK_SHIFT, DIK_LSHIFT},      {VK_LSHIFT, DIK_LSHIFT},     {VK_RSHIFT, DIK_RSHIFT},
    {VK_CONTROL, DIK_LCONTROL},  {VK_LCONTROL, DIK_LCONTROL}, {VK_RCONTROL, DIK_RCONTROL},
    {VK_MENU, DIK_LMENU},        {VK_LMENU, DIK_LMENU},       {VK_RMENU, DIK_RMENU},
    {VK_OEM_1, DIK_SEMICOLON},   {VK_OEM_PLUS, DIK_EQUALS},   {VK_OEM_COMMA, DIK_COMMA},
    {VK_OEM_MINUS, DIK_MINUS},   {VK_OEM_PERIOD, DIK_PERIOD}, {VK_OEM_2, DIK_SLASH},
    {VK_OEM_3, DIK_GRAVE},       {VK_OEM_4, DIK_LBRACKET},    {VK_OEM_5, DIK_BACKSLASH},
    {VK_OEM_6, DIK_RBRACKET},    {VK_OEM_7, DIK_APOSTROPHE},
};

// Letters A..Z in the order of their virtual keys.
constexpr int kLetters[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                              DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                              DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
// A table is needed because DIK codes follow the rows of the keypad (7 8 9, 4 5 6, 1 2 3, 0),
// while the virtual keys count from 0 to 9.
constexpr int kNumpad[10] = {DIK_NUMPAD0, DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4,
                             DIK_NUMPAD5, DIK_NUMPAD6, DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD9};
// DIK_F11 does not follow DIK_F10, nor DIK_F13 DIK_F12, so adding an offset to DIK_F1 would go
// wrong after F10.
constexpr int kFunction[15] = {DIK_F1, DIK_F2, DIK_F3, DIK_F4,  DIK_F5,  DIK_F6,  DIK_F7, DIK_F8,
                               DIK_F9, DIK_F10, DIK_F11, DIK_F12, DIK_F13, DIK_F14, DIK_F15};

}  // namespace

// Takes virtual keys, not characters: 'A' is the A key, but the value of 'a' (0x61) is VK_NUMPAD1.
// A nonzero sideVk replaces vk, so VK_SHIFT with VK_RSHIFT gives DIK_RSHIFT.
int ScanCodeOfVirtualKey(int vk, int sideVk) {
    if (sideVk != 0) vk = sideVk;
    if (vk >= 'A' && vk <= 'Z') return kLetters[vk - 'A'];
    // The DIK codes of 1 to 9 are consecutive, so '3' becomes DIK_1 + 2. DIK_0 comes after DIK_9,
    // which is why zero has its own line.
    if (vk >= '1' && vk <= '9') return DIK_1 + (vk - '1');
    if (vk == '0') return DIK_0;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return kNumpad[vk - VK_NUMPAD0];
    if (vk >= VK_F1 && vk < VK_F1 + 15) return kFunction[vk - VK_F1];
    for (const auto& p : kKeys)
        if (p.vk == vk) return p.dik;
    // Zero is no DIK key, so it tells the caller that nothing matched.
    return 0;
}

}  // namespace plat::dinput

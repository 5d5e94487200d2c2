#include "core/keyflags.h"

#include "platform/win.h"

int g_KeyEnter = 0;
int g_KeyEsc = 0;
int g_KeySpace = 0;
int g_KeyLeft = 0;
int g_KeyUp = 0;
int g_KeyRight = 0;
int g_KeyDown = 0;

namespace {

constexpr int kSlots = 7;
// Presses kept for frames to come beyond the one waiting: a person does not press a key
// more often than this between two frames, however late they come.
constexpr int kMaxWaiting = 8;

// Bit n: the flag of slot n of FlagSlot.
unsigned s_down = 0;    // the key is down now
unsigned s_unseen = 0;  // a press waits for a frame to see it
int s_waiting[kSlots] = {};  // further presses, one frame each after that one

int* const kFlags[kSlots] = {&g_KeyEnter, &g_KeyEsc, &g_KeySpace, &g_KeyLeft, &g_KeyUp, &g_KeyRight, &g_KeyDown};

int FlagSlot(WPARAM vk) {
    switch (vk) {
        case VK_RETURN: return 0;
        case VK_ESCAPE: return 1;
        case VK_SPACE: return 2;
        case VK_LEFT: return 3;
        case VK_UP: return 4;
        case VK_RIGHT: return 5;
        case VK_DOWN: return 6;
        default: return -1;
    }
}

bool InSet(unsigned set, WPARAM vk) {
    const int slot = FlagSlot(vk);
    return slot >= 0 && (set & (1u << slot)) != 0;
}

}  // namespace

bool KEYFLAG_Press(WPARAM vk, bool repeat) {
    const int slot = FlagSlot(vk);
    if (slot < 0) return false;
    const unsigned bit = 1u << slot;
    *kFlags[slot] = 1;
    // A repeat, or a key-down of a key already down, is the press already counted, still
    // held: it waits for no frame.
    const bool again = repeat || (s_down & bit) != 0;
    s_down |= bit;
    if (again) return false;
    if (!(s_unseen & bit))
        s_unseen |= bit;
    else if (s_waiting[slot] < kMaxWaiting)
        ++s_waiting[slot];
    return true;
}

bool KEYFLAG_IsNewPress(WPARAM vk) { return InSet(s_unseen, vk); }

void KEYFLAG_Release(WPARAM vk) {
    const int slot = FlagSlot(vk);
    if (slot < 0) return;
    const unsigned bit = 1u << slot;
    s_down &= ~bit;
    if (!(s_unseen & bit)) *kFlags[slot] = 0;
}

bool KEYFLAG_IsDown(WPARAM vk) { return InSet(s_down, vk); }

void KEYFLAG_EndFrame() {
    for (int slot = 0; slot < kSlots; ++slot) {
        const unsigned bit = 1u << slot;
        if (!(s_unseen & bit)) continue;
        if (s_waiting[slot] > 0) {
            // The next press: the coming frame sees it, as if it had come after this one.
            --s_waiting[slot];
            *kFlags[slot] = 1;
            continue;
        }
        s_unseen &= ~bit;
        if (!(s_down & bit)) *kFlags[slot] = 0;
    }
}

void KEYFLAG_ClearAll() {
    for (int* flag : kFlags) *flag = 0;
    s_down = 0;
    s_unseen = 0;
    for (int& n : s_waiting) n = 0;
}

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

// Bit n: the flag of slot n of FlagSlot.
unsigned s_unseen = 0;          // pressed since the last frame ended
unsigned s_pendingRelease = 0;  // released before a frame saw the press

int* const kFlags[] = {&g_KeyEnter, &g_KeyEsc, &g_KeySpace, &g_KeyLeft, &g_KeyUp, &g_KeyRight, &g_KeyDown};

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

}  // namespace

void KEYFLAG_Press(WPARAM vk) {
    const int slot = FlagSlot(vk);
    if (slot < 0) return;
    *kFlags[slot] = 1;
    s_unseen |= 1u << slot;
    s_pendingRelease &= ~(1u << slot);
}

void KEYFLAG_Release(WPARAM vk) {
    const int slot = FlagSlot(vk);
    if (slot < 0) return;
    if (s_unseen & (1u << slot))
        s_pendingRelease |= 1u << slot;
    else
        *kFlags[slot] = 0;
}

void KEYFLAG_EndFrame() {
    for (int slot = 0; slot < 7; ++slot)
        if (s_pendingRelease & (1u << slot)) *kFlags[slot] = 0;
    s_pendingRelease = 0;
    s_unseen = 0;
}

void KEYFLAG_ClearAll() {
    for (int* flag : kFlags) *flag = 0;
    s_unseen = 0;
    s_pendingRelease = 0;
}

// The program: the game's entry on the real host.
#include "platform/host.h"
#include "platform/win.h"
#include "app/gamemain.h"

int main() {
    // Without a display nothing of the game can be shown, not even its first question:
    // the host has said that a graphical session is needed.
    if (!plat::HasDisplay()) return 1;
    return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}

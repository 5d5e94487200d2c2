// The program: the game's entry on the real host.
#include "platform/win.h"
#include "app/gamemain.h"

int main() { return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWNORMAL); }

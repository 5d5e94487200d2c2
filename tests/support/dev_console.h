// The developer console in a whole-game run: the day's phrase unlocks the developer keys,
// F1 opens the console, the statement runs, F1 closes it.
#pragma once

#include "platform/headless.h"
#include "platform/win.h"
#include "app/gamemain.h"

namespace testsupport {

// The day's phrase unlocks the developer keys; F1 opens the console.
inline void OpenConsole() {
    SYSTEMTIME today;
    GetLocalTime(&today);
    char phrase[32];
    GAME_UnlockPhrase(today, phrase, sizeof phrase);
    plat::headless::TypeText(phrase);
    plat::headless::PressKey(VK_F1);
}

inline void Console(const char* statement) {
    OpenConsole();
    plat::headless::TypeText(statement);
    plat::headless::PressKey(VK_RETURN);
    plat::headless::PressKey(VK_F1);
}

}  // namespace testsupport

// What is typed into a console that stands over the game is the console's alone: a command
// typed while the leader faces a stone, or a menu or a battle stands behind the console, must
// not also walk, talk, choose or save.
#pragma once

#include <bitset>

#include "platform/ime.h"
#include "platform/win.h"

class CKeptKeys {
public:
    // Whether the message is typing that belongs to the console, which the game must not act
    // on: while the console stands open (open), every key and character message; after it
    // has closed, the repeats, characters and key-up of a key that went down while it stood
    // open. Sees every message of the main window, in order (an activation change forgets
    // the keys held, whose key-ups go elsewhere).
    bool Keeps(UINT msg, WPARAM wParam, bool open);
    // A key that went down while the console stood open is still down.
    bool Any() const { return m_Held.any(); }

private:
    // Virtual keys that went down while the console stood open and have not come up.
    std::bitset<256> m_Held;
    // The last key-down was the console's: so is the character it typed.
    bool m_bLastKeyKept = false;
};

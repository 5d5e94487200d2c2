// The process a message box is shown by. SDL's X11 box forks: the child draws the box while
// the game waits for it. That child must end with the game, whatever ends the game (a
// SIGKILL included), and a signal that asks the game to end must not wait for someone to
// answer the box.
#pragma once

namespace plat::box {

// Around the host's call that shows a box: a process forked in between is the box's. It
// dies with the game (the kernel kills it when the game goes) and holds no lock of the game.
// While the box is up, a SIGINT or SIGTERM that nobody else takes ends the box's process and
// waits for it before the signal ends the game.
void BeginShow();
void EndShow();

// From a signal handler (async-signal-safe): when a box is up, its process ends at once,
// so the host's call returns and the game can end. True when a box was up.
bool EndOnSignal();

}  // namespace plat::box

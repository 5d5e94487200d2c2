// Choice of host. The real program runs on the sdl host (SDL2 window, audio, input);
// tests and scripted runs choose the headless host before anything else touches the
// platform (the test programs' main does so).
#pragma once

namespace plat {

enum class HostKind { Sdl, Headless };

void SelectHost(HostKind kind);
HostKind CurrentHost();
inline bool IsHeadless() { return CurrentHost() == HostKind::Headless; }

// Whether the shown window takes SIGINT and SIGTERM over while it exists, ending the program
// through WM_DESTROY at its next message (on by default). The test programs switch it off,
// so a test that hangs still ends on SIGTERM. Takes effect at once on a window already open.
void SetEndOnSignal(bool on);

// Whether the program can show its window: always on the headless host; on the sdl host
// only with a display (X11 or Wayland, or SDL's dummy driver asked for by name). When there
// is none it has said so on stderr, once: the program should end with an error.
bool HasDisplay();

}  // namespace plat

// Choice of host. The real program runs on the sdl host (SDL2 window, audio, input);
// tests and scripted runs choose the headless host before anything else touches the
// platform (the test programs' main does so).
#pragma once

namespace plat {

enum class HostKind { Sdl, Headless };

void SelectHost(HostKind kind);
HostKind CurrentHost();
inline bool IsHeadless() { return CurrentHost() == HostKind::Headless; }

}  // namespace plat

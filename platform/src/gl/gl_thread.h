// The one OpenGL context of the program, current on a thread of its own: the sdl host may
// hold another window-system API's context on the window thread, and a thread cannot hold
// both. Work is queued and runs in order; Run waits for it (and for all queued before).
// The context is made through EGL's surfaceless platform and is never terminated.
#pragma once

#include <functional>

namespace plat::gl {

class Thread {
public:
    // Starts the thread and the context on first use; null when either cannot be made.
    static Thread* Get();

    void Post(std::function<void()> work);
    void Run(const std::function<void()>& work);

private:
    Thread() = default;
    struct Impl;
    Impl* impl_ = nullptr;
};

}  // namespace plat::gl

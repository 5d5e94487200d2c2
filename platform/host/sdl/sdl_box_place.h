// Puts the X11 box that SDL shows over the game's window in the middle of that window.
// SDL counts the window's own offset twice when it places the box (once from the window's
// place in its parent, once more when it turns window coordinates into the screen's), so
// without a window manager the box stands off centre by as much as the window stands off
// the screen's corner. A watcher on a connection of its own puts the box in place: before it
// is mapped where no window manager runs, just after where one does.
#pragma once

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <thread>

namespace plat {

class BoxPlacer {
public:
    // Watches from before the box can map; does nothing where the window is not on X11.
    explicit BoxPlacer(SDL_Window* owner);
    ~BoxPlacer();
    BoxPlacer(const BoxPlacer&) = delete;
    BoxPlacer& operator=(const BoxPlacer&) = delete;

private:
    void Watch();
    bool IsBox(Window w);
    void Place(Window box);

    Display* m_display = nullptr;
    Window m_owner = 0;
    bool m_redirect = false;  // no window manager: the watcher maps and moves the screen's windows
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    int (*m_previousErrors)(Display*, XErrorEvent*) = nullptr;
};

}  // namespace plat

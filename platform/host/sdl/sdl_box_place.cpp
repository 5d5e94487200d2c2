#include "sdl_box_place.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace plat {

namespace {

Display* g_watching = nullptr;
int (*g_otherErrors)(Display*, XErrorEvent*) = nullptr;
bool g_redirectRefused = false;

// The box may be gone by the time the watcher touches it: that is no fault of anyone's, and
// Xlib's own handler would end the program for it. Errors on other connections go on as before.
int IgnoreWatcherErrors(Display* d, XErrorEvent* e) {
    if (d == g_watching) {
        if (e->error_code == BadAccess) g_redirectRefused = true;
        return 0;
    }
    return g_otherErrors != nullptr ? g_otherErrors(d, e) : 0;
}

}  // namespace

BoxPlacer::BoxPlacer(SDL_Window* owner) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner == nullptr || !SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11) return;
    m_display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (m_display == nullptr) return;
    m_owner = info.info.x11.window;
    // The game's thread only waits while the box is up, so nobody else's Xlib calls race the
    // handler's change.
    g_watching = m_display;
    g_redirectRefused = false;
    g_otherErrors = XSetErrorHandler(IgnoreWatcherErrors);
    m_previousErrors = g_otherErrors;
    // Heard before the box can be mapped: the watching starts before the box is asked for.
    // Where no window manager runs, the watcher stands in for one while the box is up, so the
    // box is in its place before it is first drawn (moved after, it would leave its first
    // picture on the game's window, which does not redraw while the box waits).
    const Window root = DefaultRootWindow(m_display);
    XSelectInput(m_display, root, SubstructureNotifyMask | SubstructureRedirectMask);
    XSync(m_display, False);
    m_redirect = !g_redirectRefused;
    if (!m_redirect) {
        XSelectInput(m_display, root, SubstructureNotifyMask);
        XSync(m_display, False);
    }
    m_thread = std::thread([this] { Watch(); });
}

BoxPlacer::~BoxPlacer() {
    if (m_display == nullptr) return;
    m_stop = true;
    m_thread.join();
    XCloseDisplay(m_display);
    XSetErrorHandler(m_previousErrors);
    g_watching = nullptr;
    g_otherErrors = nullptr;
}

bool BoxPlacer::IsBox(Window w) {
    Window owner = 0;
    return XGetTransientForHint(m_display, w, &owner) && owner == m_owner;
}

void BoxPlacer::Watch() {
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    while (!m_stop) {
        if (XPending(m_display) == 0) {
            poll(&fd, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(m_display, &e);
        switch (e.type) {
            case MapRequest:
                if (IsBox(e.xmaprequest.window)) Place(e.xmaprequest.window);
                XMapWindow(m_display, e.xmaprequest.window);
                break;
            case ConfigureRequest: {
                const XConfigureRequestEvent& r = e.xconfigurerequest;
                XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
                XConfigureWindow(m_display, r.window, static_cast<unsigned>(r.value_mask), &c);
                break;
            }
            case CirculateRequest:
                if (e.xcirculaterequest.place == PlaceOnTop)
                    XRaiseWindow(m_display, e.xcirculaterequest.window);
                else
                    XLowerWindow(m_display, e.xcirculaterequest.window);
                break;
            case MapNotify:
                if (!m_redirect && IsBox(e.xmap.window)) Place(e.xmap.window);
                break;
            default: break;
        }
        XFlush(m_display);
    }
}

void BoxPlacer::Place(Window box) {
    XWindowAttributes boxAttr, ownerAttr;
    if (!XGetWindowAttributes(m_display, box, &boxAttr) || !XGetWindowAttributes(m_display, m_owner, &ownerAttr))
        return;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(m_display, m_owner, DefaultRootWindow(m_display), 0, 0, &x, &y, &child)) return;
    XMoveWindow(m_display, box, x + (ownerAttr.width - boxAttr.width) / 2, y + (ownerAttr.height - boxAttr.height) / 2);
}

}  // namespace plat
